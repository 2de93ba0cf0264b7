#pragma once
// The time axis under the history graphs: a label every few seconds (the step grows with the
// window length so that labels never crowd), written in the form of the histogram mode:
// elapsed time before the live edge (or since the history start when the count is inverted),
// the host's time code, or the time of day. Reads the shared view; redraws with the graphs.
// GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"

class DisplayProperties;
class IGraphics;
class MeterAccess;

// The label painters of the time axis.
class TimelineDraw
{
public:
  TimelineDraw(MeterAccess& meter, DisplayProperties& view) : mTimelineMeter(meter), mTimelineView(view) {}

  // Seconds between labels for a window of `window` points of 10 ms.
  static int32_t LabelStepFor(int32_t window);
  // The step for the window of parameters 3 and 209, which is also stored into the view.
  int32_t LabelStep();

  // One label: its left edge and its text.
  struct Label
  {
    double x = 0;
    std::string text;
  };
  enum LabelForm : int32_t
  {
    kElapsed = 0,           // time before the live edge, growing to the left
    kElapsedFromStart = 1,  // time since the history start
    kTimeCode = 2,          // the host position
    kSystemTime = 3,        // the time of day
  };
  // The labels from the right edge leftwards over [left, right] for the view's scroll position.
  std::vector<Label> Labels(LabelForm form, double left, double right);

  void DrawElapsedLabels(IGraphics* graphics, const Rect& r);
  void DrawElapsedLabelsFromStart(IGraphics* graphics, const Rect& r);
  void DrawTimeCodeLabels(IGraphics* graphics, const Rect& r);
  void DrawSystemTimeLabels(IGraphics* graphics, const Rect& r);

protected:
  void DrawLabels(IGraphics* graphics, const Rect& r, LabelForm form);

  MeterAccess& mTimelineMeter;
  DisplayProperties& mTimelineView;
};

class LoggerText : public IControl, public TimelineDraw
{
public:
  LoggerText(MeterAccess& meter, DisplayProperties& view, const Rect& rect);
  ~LoggerText() override;

  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;

private:
  DrawnFromView mDrawn;
};
