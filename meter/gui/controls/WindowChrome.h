#pragma once
// The window's chrome: the background, which paints every redrawn area in the window colour
// before any other control draws, and the look of the resize corner at the bottom right. The
// dragging, the Ctrl+Alt smooth scaling, the size limits and the remembered scale are the
// framework resize control's; the corner here adds its colour, hover fade and tooltip.
//
// Threads: GUI thread only.
#include <functional>
#include <utility>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"

class IGraphics;
class IPlugBase;

class VGraphicsBackground : public IControl
{
public:
  // Over the whole window in GUI units (pixel size / GUI scale / screen scale, truncated), no
  // parameter. The meter attaches it as the first control, so the graphics object sets its draw
  // rectangle to the area redrawn in each frame.
  VGraphicsBackground(IGraphics* graphics, const Color& color);
  // Fills the area being redrawn (its draw rectangle) with the colour at full opacity, as one
  // path filled once; never the whole window unless the whole window is redrawn.
  void Draw(IGraphics* graphics) override;
  const Color& GetColor() const { return mColor; }
  // Runs the action at the start of every GUI tick: the first control ticks before any other
  // control ticks or draws, so what the action changes is shown in the same frame.
  void SetTickAction(std::function<void()> action) { mTickAction = std::move(action); }
  void OnTimerTick() override;

private:
  Color mColor;
  std::function<void()> mTickAction;
};

class GUIResizeCustomized : public IGraphicsResize
{
public:
  static constexpr const char* kTooltip =
      "Resize the window. Hold CTRL + ALT key and click and drag to smoothly scale the GUI.";

  // The framework's resize control with Ctrl+Alt drag scaling switched on.
  GUIResizeCustomized(IPlugBase* plug, IGraphics* graphics);

  // The corner triangle: light while the dark theme is on or the tooltip bar is shown (the
  // corner then lies over the dark bar), dark otherwise; solid from the corner to the hover
  // value's share of the way to the centre, fading towards the centre.
  void DrawResizeCorner(IGraphics* graphics, const Rect& rect) override;
  // Pointer entered / left the corner: the hover fade in (0.3 s) or out (0.3 s).
  void OnHoverStart() override;
  void OnHoverEnd() override;

  // Mirrors the tooltip-bar option; written by the meter's parameter-changed handler.
  void SetTooltipsShown(bool shown) { mTooltipsShown = shown; SetDirty(false); }
  bool GetTooltipsShown() const { return mTooltipsShown; }
  AnimationNode& Hover() { return mHover; }

private:
  bool DarkTheme() const;

  AnimationNode mHover;
  bool mTooltipsShown = false;
};
