#pragma once
// The overview strip under the history graphs: the whole measured history of the graph shown
// above (chosen by HistogramView) drawn small, the visible window marked by a handle that can
// be dragged, chevrons where the window lies past either end of the strip, the selected range
// and the playhead. A click beside the handle centres the window on the clicked point; the
// wheel zooms the window (with control: scrolls it). Draws from the view's display buffers and
// redraws with the graphs. GUI thread.
#include <cstdint>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/GraphsDraw.h"

class DisplayProperties;
class GraphSelection;
class MeterAccess;

// Where the handle and the history sit in a strip (all x in the strip's coordinates).
struct OverviewGeometry
{
  int32_t first = 0, span = 0;                 // history start H0 and measured length
  double handleStart = 0, handleEnd = 0;       // the visible window
  double leftOverflow = 0, rightOverflow = 0;  // how far the history's ends lie outside the strip
  double pad = 0;                              // the history-start remainder in pixels
  GraphRect graph;                             // where the whole history is drawn
};
// The geometry for a strip from left to right (top, bottom) and the view values: window W,
// live edge P, history length L, history start H0, history-start remainder and scroll position.
OverviewGeometry ComputeOverviewGeometry(double left, double top, double right, double bottom, int32_t window,
                                         int32_t liveEdge, int32_t length, int32_t historyStart, int32_t remainder,
                                         int32_t pos);

class LoggerDisplayControl : public IControl, public GraphsDraw
{
public:
  LoggerDisplayControl(MeterAccess& meter, DisplayProperties& view, GraphSelection& selection, const Rect& rect);
  ~LoggerDisplayControl() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  void OnInit() override;

  // Recomputes the strip range, the handle and the overflow values from the view.
  void UpdateHandle();
  // Two thin brackets at the strip's ends.
  void DrawFrame(DrawContext& ctx);

  OverviewGeometry geometry;
  Rect handleRect, handleInner;
  float margin = 0;
  bool handleDrag = false;
  AnimationNode hover;

private:
  void SetParam(int index, double value);
  void DrawHistory(DrawContext& ctx, const Rect& r);
  void DrawChevrons(DrawContext& ctx, const Rect& r);
  void DrawHandle(DrawContext& ctx, const Rect& r);
  bool TimeCode() const;

  MeterAccess& mMeter;
  DisplayProperties& mView;
  GraphSelection& mSelection;
  bool mShortTermOn = true, mMomentaryOn = true, mClipMarksOn = true;
  DrawnFromView mDrawn;
};
