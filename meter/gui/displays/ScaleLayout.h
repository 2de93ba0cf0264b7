#pragma once
// Which grid lines and numbers the meter's dB and LU scales show, as pure functions from the
// scale settings and the rectangle to lists of lines and labels. The loudness scale follows the
// layout choice, the range, the target and the colour-zone thresholds and keeps lines and labels
// from crowding each other or the target line; the true-peak scale follows its layout and range;
// the dynamics scale its range. ScaleDraw strokes and prints these lists.
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"

class MeterAccess;

// One row of a loudness segment table: values low..high get a line every `step` (0: none).
struct ScaleSegment
{
  int32_t low = 0;
  int32_t high = 0;
  int32_t step = 0;
};

struct LoudnessScaleLayout
{
  std::vector<ScaleSegment> segments;  // searched in order; empty: the scale draws nothing
  int32_t gap = 0;                     // dB kept free around drawn lines and the target
};

// One colour zone of the loudness scale (GRAY, PURPLE, BLUE, GREEN, YELLOW, ORANGE).
struct ScaleZone
{
  bool enabled = false;
  int32_t threshold = 0;
};

struct LoudnessScaleSettings
{
  int32_t scaleType = 0;          // parameter LoudnessScaleType
  bool relative = false;          // parameter RelativeScale
  int32_t target = -23;           // int(parameter LoudnessTarget)
  int32_t offset = 0;             // int(parameter LoudnessGraphOffset): value at the top edge
  int32_t range = 60;             // int(parameter LoudnessGraphRange): dB over the height
  bool thresholdsOnScale = false; // parameter LoudnessColorThreshOnScale
  ScaleZone zones[6];             // chain order
};

struct TruePeakScaleSettings
{
  int32_t scaleType = 2;   // parameter TruePeakScaleType: 0..3 the 4, 5, 6 and 7 dB layouts
  int32_t top = 0;         // int(parameter PeakMeterTop)
  int32_t range = 60;      // int(parameter PeakMeterRange)
  double target = -1.0;    // parameter TruePeakMaxTarget, unrounded
};

struct ScaleLine
{
  double y = 0.0;          // the line runs at y + 0.5 (lines) from left to right
  Color colour;
  int32_t value = 0;       // scale value of the line (display units)
};

struct ScaleLabel
{
  double y = 0.0;          // centre of the label box
  std::string text;
  Color colour;
};

inline constexpr Color kScaleTargetHighlight{255, 251, 198, 72};

// The settings as the meter's parameters give them now. Any thread.
LoudnessScaleSettings LoudnessScaleSettingsOf(MeterAccess& meter);
TruePeakScaleSettings TruePeakScaleSettingsOf(MeterAccess& meter);

// The segment table and gap of the settings' layout and range.
LoudnessScaleLayout LoudnessLayoutFor(const LoudnessScaleSettings& s);

// The colour of a forced threshold line at display value v: the colour of the next enabled zone
// after the one whose threshold it is; (191, 191, 86, 73) for the last one.
Color ThresholdLineColour(const LoudnessScaleSettings& s, int32_t v);

// Loudness grid lines in `rect` (line width w).
std::vector<ScaleLine> LoudnessScaleLines(const LoudnessScaleSettings& s, const Rect& rect, double lineWidth,
                                          const Color& lineColour, bool noTargetHighlight, bool targetAccent,
                                          bool thresholdLines);
// Loudness numbers in `rect`.
std::vector<ScaleLabel> LoudnessScaleLabels(const LoudnessScaleSettings& s, const Rect& rect, const Color& textColour);

// True-peak grid lines; opacity replaces the alpha of the line colour and of the highlight.
std::vector<ScaleLine> TruePeakScaleLines(const TruePeakScaleSettings& s, const Rect& rect, const Color& lineColour,
                                          double opacity, bool noTargetHighlight, bool targetAccent);
// True-peak numbers; the target's own label replaces the grid value it rounds to.
std::vector<ScaleLabel> TruePeakScaleLabels(const TruePeakScaleSettings& s, const Rect& rect, const Color& textColour);

// Dynamics lines and numbers (0 .. 70 LU) for a dynamics range; centred puts 0 in the middle
// and mirrors the values above and below.
std::vector<ScaleLine> PlrScaleLines(double dynamicsRange, const Rect& rect, double lineWidth, const Color& colour,
                                     bool centred);
std::vector<ScaleLabel> PlrScaleLabels(double dynamicsRange, const Rect& rect, const Color& colour, bool centred);
