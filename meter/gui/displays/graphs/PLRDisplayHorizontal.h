#pragma once
// The dynamics history graph: the peak-to-short-term ratio of each point as a band mirrored
// about the middle line, with the dynamic-range target lines. It shares the view, geometry,
// playhead, selection and hover of the loudness graph; a vertical drag zooms the dynamics
// range (faster the wider it already is).
#include "meter/gui/displays/graphs/LoggerDisplay.h"

class PLRDisplayHorizontal : public LoggerDisplay
{
public:
  using LoggerDisplay::LoggerDisplay;
  void Draw(IGraphics* graphics) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;

protected:
  void DrawContent(IGraphics* graphics, DrawContext& ctx, const Frame& f) override;
  void DrawReadoutBox(IGraphics* graphics, DrawContext& ctx, const Rect& r, int32_t pos) override;
  void DragScale(float dy, double height) override;

private:
  double mRangeAtPress = 30;
};
