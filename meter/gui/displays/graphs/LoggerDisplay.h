#pragma once
// The scrolling loudness history graph: short-term and momentary loudness over the view's
// window, with the colour-zone background, true-peak clip marks, dialogue bar, relative-gate
// line, paused shading, the loudness scale, the playhead, the selected range and a hover line
// with a readout box. Drag to scroll (or, vertically, to move the scale), wheel to zoom about
// the pointer (with control: to scroll), control- or right-drag to select a range, double click
// to return to the live edge. Draws from the view's display buffers. GUI thread.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/ScrollingLayer.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/plugin/ParamValues.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/ScaleDraw.h"
#include "meter/gui/displays/GraphsDraw.h"

class DisplayProperties;
class GraphSelection;
class MeterAccess;

// The drawn extent of a history graph over R for the view (first point, end of the range,
// playhead and the clip end of the curves).
struct HistoryGeometry
{
  double xs = 0, xe = 0, xp = 0, clipEnd = 0;
  int32_t pos = 0;
};
HistoryGeometry ComputeHistoryGeometry(const DisplayProperties& view, int32_t pos, bool timeCode, double left,
                                       double right);

// The hover row colours of a value.
enum HoverRowState : int32_t
{
  kHoverRowNormal = 0,
  kHoverRowOrange = 1,
  kHoverRowRed = 2,
};
// The "S" row: red at or above the short-term maximum alert; otherwise orange at or below the
// minimum alert while the value is above -70, the rule of the short-term readout, so a silent
// stretch ("-") never shows as an alert.
HoverRowState ShortTermHoverState(double value, double alertMax, double alertMin);
// The readout box's text of a value with its unit: "-" and the unit at or below -70 (tested on
// the value itself), else "%0.1f" of value - offset and the unit.
std::string HoverValueText(double value, double offset, const std::string& unit);

// The pointer time text of the hover box (seconds from the points k back from the live edge).
std::string HoverTimeText(int32_t mode, bool invert, int32_t k, int32_t liveEdge, int32_t length,
                          int32_t historyStart, int32_t timeOfDayStart);

class LoggerDisplay : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  LoggerDisplay(MeterAccess& meter, DisplayProperties& view, GraphSelection& selection, const Rect& rect);
  ~LoggerDisplay() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // The view's dirty flag, when the view or what this graph shows changed since its last draw.
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  void OnWindowClose() override
  {
    ReleaseCachedSurfaces();
    mCurveLayer.Drop();
  }
  void OnScaleChanged(float scale) override;

  // How far right of their exact place the curves stand on screen, in pixels: the layer they
  // scroll in keeps whole pixels (less than a pixel either way; 0 when drawn directly).
  double CurveOffset() const { return mCurveOffset; }
  // Curves drawn directly (without the layer) stand this many pixels right of their place: a
  // picture to hold against the layer's.
  void SetDirectCurveOffset(double pixels) { mDirectCurveOffset = pixels; }

  // How the loudness curves are drawn (2 units wide, from the entries themselves); the check
  // that leaves a still picture alone reads how far their ink reaches.
  LoudnessCurveStyle curveStyle = LoudnessCurveStyle::Of(2.0, kResampleNone, false);

  // The values read at the pointer (-120 outside the drawn range).
  float hoverMomentary = -120, hoverShortTerm = -120, hoverTruePeak = -120, hoverDynamics = -120;
  float hoverX = 0, hoverY = 0;
  bool hovering = false;

protected:
  // The frame shared by the history graphs: clip, geometry and selection view; then the
  // graph's own content (`content`), then playhead, selected range and hover line.
  struct Frame
  {
    Rect r;
    HistoryGeometry g;
    int32_t a = 0, b = 0;
    bool timeCode = false;
  };
  bool BeginFrame(IGraphics* graphics, Frame& f);
  // The frame's rect, geometry and range, through which the selection also maps the pointer.
  void PlaceFrame(Frame& f);
  static double PlayheadFraction(const Frame& f);
  static bool PlayheadShows(const Frame& f);
  // The selected range over the frame; all zero without one.
  GraphRect SelectionOf(const Frame& f) const;
  void DrawPlayheadSelectionAndHover(IGraphics* graphics, DrawContext& ctx, const Frame& f, bool writePlayhead);
  virtual void DrawContent(IGraphics* graphics, DrawContext& ctx, const Frame& f);
  virtual void DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& r, int32_t pos);
  // Draws a row (label left, value right) of a readout box and moves to the next.
  void DrawBoxRow(IGraphics* graphics, double x0, double x1, double& row, const char* label, const std::string& value,
                  const Color& c);
  // The box's frame; returns its left and right.
  void DrawBoxFrame(DrawContext& ctx, const Rect& r, double height, double& x0, double& x1);
  std::string PointerTimeText(const Rect& r, int32_t pos);
  // A vertical drag of dy over a target `height` high moves the graph's scale.
  virtual void DragScale(float dy, double height);
  void MoveScaleParameter(int index, double value);
  void SetParam(int index, double value);
  void ReadHoverValues(double xs, double xe, int32_t a, int32_t b);

  MeterAccess& mMeter;
  DisplayProperties& mView;
  GraphSelection& mSelection;
  int32_t mTop = 0, mSpan = 60;
  bool mFollow = true;
  bool mPressed = false, mDecided = false, mHorizontal = false, mVertical = false;
  float mPressX = 0, mPressY = 0, mLastReadX = -1;
  double mTopAtPress = 0;
  // The graph's own state that its draw shows.
  std::vector<double> OwnDrawnState() const;
  DrawnFromView mDrawn;

private:
  // The curves (and clip marks) of the graph through a layer that scrolls with them: while the
  // view only moves on along the history, the kept pixels move by whole pixels and only the
  // entries that changed or came in are drawn again. False when the layer cannot be used; the
  // caller then draws the curves directly.
  bool DrawCurvesThroughLayer(DrawContext& ctx, const Frame& f, const std::function<void(DrawContext&)>& curves);
  // What the curves' place on screen follows besides the view's position; the layer is kept
  // only while it holds from draw to draw.
  struct CurveLayerKey
  {
    double spacing = 0, ratio = 0;
    Rect r;
    const void* buffers = nullptr;
    bool operator==(const CurveLayerKey& o) const
    {
      // The spacing comes out of sums that round differently as the view moves on.
      return std::fabs(spacing - o.spacing) <= 1e-9 * std::fabs(spacing) && ratio == o.ratio && r == o.r &&
             buffers == o.buffers;
    }
  };
  // How a series' entries in view draw nothing that moves with them: all lie so far below
  // what the series draws (the graph's floor; the clip marks' threshold) that no line, fill or
  // mark of theirs reaches into the graph (a noise floor), or they hold one value throughout
  // (digital silence, when that draws no ink either). A series the graph does not draw counts
  // as below.
  struct SeriesStill
  {
    bool below = false;
    float value = 0;  // the one value, when not below
    bool operator==(const SeriesStill& o) const { return below == o.below && (below || value == o.value); }
    bool operator!=(const SeriesStill& o) const { return !(*this == o); }
  };
  // A picture with nothing in it that moves with the view: no curve ink over entries that
  // draw none wherever they move, no paused shading, playhead, selection or hover. While the
  // view only moves on over such entries, and the gate line stays where it is, the next frames
  // would draw the same picture, and the graph is not dirty.
  struct StillPicture
  {
    bool kept = false;
    SeriesStill series[3];  // momentary, short-term, true peak
    double gate = 0;        // the gate line's level
  };
  // The display-buffer entries the curves draw over a frame: `count` from `first` by the view,
  // `n` of them where the buffers end sooner; the series momentary, short-term, true peak.
  struct CurveEntries
  {
    int64_t first = 0, count = 0, n = 0;
    const std::vector<float>* series[3] = {};
  };
  CurveEntries CurveEntriesOf(const Frame& f) const;
  bool ShowsNothingThatMoves(const Frame& f, SeriesStill series[3]) const;
  bool StillPictureHolds();
  StillPicture mStill;

  ScrollingLayer mCurveLayer;
  CurveLayerKey mLastKey;
  // What the last draw showed, to tell a frame that moved on from a repaint of the same one.
  int64_t mSeenFirst = -1, mSeenCount = -1;
  // Draws in a row with the same spacing; the layer is used from kSteadyFrames on.
  static constexpr int kSteadyFrames = 30;
  int mSteadyFrames = 0;
  double mSeenXs = 0;
  ParamValues mLayerParams;
  // Layer column of display entry 0 (entries are `spacing` apart), the layer columns where the
  // curves' clip began and ended, and the entries drawn.
  double mLayerPhase = 0, mLayerLeftEdge = 0, mLayerRightEdge = 0;
  double mCurveOffset = 0, mDirectCurveOffset = 0;
  int64_t mLayerFirst = 0;
  std::vector<float> mLayerEntries[3];
};
