#pragma once
// The true-peak history graph: the highest true peak of each point on the peak-meter scale,
// with its colour-zone background and clip marks. It shares the view, geometry, mouse,
// playhead, selection and hover of the loudness graph; a vertical drag moves the peak scale.
#include "meter/gui/displays/graphs/LoggerDisplay.h"

class TruePeakDisplay : public LoggerDisplay
{
public:
  using LoggerDisplay::LoggerDisplay;
  void Draw(IGraphics* graphics) override;

protected:
  void DrawContent(IGraphics* graphics, DrawContext& ctx, const Frame& f) override;
  void DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& r, int32_t pos) override;
  void DragScale(float dy, double height) override;
};
