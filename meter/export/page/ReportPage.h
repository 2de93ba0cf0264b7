#pragma once
// The report page of the PDF, PNG and SVG exports: a title band with an optional logo, one to
// three history graphs (loudness, dynamics, true peak) with their scales, units and time axes,
// a band of readout boxes and a footer line, drawn by the same painters as the GUI's graphs.
//
// The page is drawn in two steps so that the audio thread never waits for the drawing:
// ReportPageSnapshot::Take copies what the page shows (the range, the readout values and the
// graph points, already reduced to the page's resolution) and DrawReportPage draws from that
// copy alone. Take holds the plug lock only while it reads the range and the readouts; the
// points are reduced from the histories afterwards inside a history read (the histories never
// move, and a measurement reset waits for the read). DrawReportPage takes no lock.
//
// Page units: the page is 1080 units high and 1080 x width / height units wide; the context
// is scaled by height / 1080. Threads: the exporting thread (GUI or command-line main thread).
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/core/ReadoutTable.h"
#include "meter/gui/displays/DisplayBuffers.h"

class DrawContext;
class FontFallbackList;
class LoudnessEngine;
class MeterAccess;

// The graphs of parameter ExportContent, top to bottom.
enum ReportGraph : int32_t
{
  kReportGraphLoudness = 0,
  kReportGraphDynamics = 1,
  kReportGraphTruePeak = 2,
};

// Where everything sits on a page of `pageWidth` units (1080 high), in page units.
struct ReportPageLayout
{
  struct Graph
  {
    ReportGraph kind = kReportGraphLoudness;
    Rect area;         // the curves
    Rect scale;        // the scale numbers, left of the graph
    Rect unit;         // the unit label, right of the graph
    bool timeAxis = false;
    Rect axis;         // the time axis under the graph (when timeAxis)
  };
  double pageWidth = 1920.0;  // P
  double contentRight = 1860.0;  // E
  Rect title;
  std::vector<Graph> graphs;
  // A time axis with no graph above it (an unknown content value).
  bool standaloneAxis = false;
  Rect axis;
  Rect readoutBand;
  Rect footer;
};

// The layout of a width x height pixel image whose unexpanded width was unexpandedWidth, for
// content value `content` (parameter ExportContent).
ReportPageLayout MakeReportPageLayout(int32_t width, int32_t height, int32_t unexpandedWidth, int content);

// The image width after parameter ExportExpandWidth (`expansion`): points is the number of 10 ms
// history points the page spans; the result never exceeds maxWidth.
int32_t ExpandedImageWidth(int32_t width, int expansion, int64_t points, int32_t maxWidth);

// The labels of a time axis `axisWidth` units wide under a range of `count` 10 ms points from
// startSeconds, on a page widened `widthFactor` times, in TIME CODE form (hours, minutes,
// seconds) or as short durations; widestAdvance is the advance width of the widest label. Label
// i sits at i x step from the axis's left edge.
struct ReportAxisLabel
{
  double x = 0.0;  // from the axis's left edge
  std::string text;
};
std::vector<ReportAxisLabel> ReportTimeAxisLabels(int64_t count, double startSeconds, double widthFactor, bool timeCode,
                                                  double axisWidth, double widestAdvance);
// The text of the widest label of such an axis (the range's length).
std::string ReportTimeAxisWidestLabel(int64_t count, bool timeCode);

// One readout box of the band: its label and its value text.
struct ReportReadoutBox
{
  std::string label;
  std::string value;
};

// What the page shows, copied from the meter.
struct ReportPageSnapshot
{
  // Range of the page: first 10 ms history index, number of points, axis start in seconds.
  int64_t start = 0;
  int64_t count = 0;
  double axisStartSeconds = 0.0;
  // Results the readout boxes show, by ReadoutId (the range's when a custom range is
  // exported), and the speech share in percent.
  ReadoutValues readouts;
  double speechPercent = 0.0;
  // Level of the relative gate (LUFS; -120 without gated blocks).
  double gateLevel = -120.0;
  // The points of the range reduced to at most `points` entries per series (the layout the
  // graph painters read: index 0 is the range's first point).
  DisplayBuffers buffers;

  // Copies the page's data from meter: the range (history start and length, or the custom
  // range of parameters ExportStartTimeCode .. ExportEndTimeCode), the readouts and
  // the seven series reduced to `points` entries. With a custom range the range results are
  // computed and the selection is cleared again before the function returns. Holds the plug
  // lock only to read the range and the results. Returns the longest time the lock was held,
  // in seconds, through lockSeconds when given.
  void Take(MeterAccess& meter, int32_t points, double* lockSeconds = nullptr);

  // The readout boxes in band order (parameters ExportAllMeasurements and DialReadouts).
  std::vector<ReportReadoutBox> ReadoutBoxes(MeterAccess& meter) const;
};

// Settings of one page besides the meter's parameters.
struct ReportPageSettings
{
  int32_t width = 1920;             // pixels
  int32_t height = 1080;
  int32_t unexpandedWidth = 1920;
  int32_t graphDensity = 1;
  std::string title;                // the export name
  std::string logoPath;             // empty: no logo
  bool drawGraphStrokes = true;     // parameter ExportGraphStroke
};

// The number of points a graph of the page draws: max(100, (E - 60) x 0.5 x density).
int32_t ReportGraphPoints(const ReportPageSettings& settings);

// Draws the whole page into context (pixels 0, 0 .. width, height) from the snapshot. The
// context must have the carried fonts registered. No lock.
void DrawReportPage(MeterAccess& meter, DrawContext& context, const ReportPageSettings& settings,
                    const ReportPageSnapshot& page);

// Registers the carried fonts (and, when the title needs them, the system fallback fonts of
// fallbacks, resolved on first use) with a context of the exporting thread. fallbacks must
// outlive every context that borrows its bytes; null: a list of the process's own.
void RegisterReportFonts(DrawContext& context, const std::string& title, FontFallbackList* fallbacks = nullptr);
