#pragma once
// The passive shapes of the window: the two theme-following panel backgrounds, plain and rounded
// rectangles, the focus highlight behind the readout column, separator lines and group
// backgrounds. None binds a parameter or takes mouse input.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class MeterAccess;

// A panel in the light (229, 229, 229) or dark (41, 43, 45) theme colour, fading over 0.6 s when
// the theme changes; it opens in the current theme's colour without fading.
class TopRoundedRect : public IControl
{
public:
  TopRoundedRect(MeterAccess& meter, const Rect& rect, double radius);
  void Draw(IGraphics* graphics) override;
  const AnimationNode& GetTheme() const { return mTheme; }

protected:
  // The panel's shape in the current theme colour.
  void DrawPanel(DrawContext* ctx);

private:
  MeterAccess& mMeter;
  double mRadius;
  AnimationNode mTheme;
  bool mStarted = false;
};

// The same panel drawn without antialiasing and without the control's clip.
class BottomRoundedRect : public TopRoundedRect
{
public:
  using TopRoundedRect::TopRoundedRect;
  void Draw(IGraphics* graphics) override;
};

class DrawRect : public IControl
{
public:
  DrawRect(const Rect& rect, const Color& colour, double radius);
  void Draw(IGraphics* graphics) override;

private:
  Color mColour;
  double mRadius;
};

// A rounded rectangle whose corners outside the rounded shape show the window background
// (26, 28, 32), whatever lies below.
class RoundedRect : public IControl
{
public:
  RoundedRect(const Rect& rect, const Color& colour, double radius);
  void Draw(IGraphics* graphics) override;

private:
  Color mColour;
  double mRadius;
};

// The highlight of the focused readout (parameter ReadoutFocus): one of five rows, the outer corners of the
// first and last rows rounded.
class FocusRect : public IControl
{
public:
  FocusRect(MeterAccess& meter, const Rect& rect, const Color& colour, double radius);
  void Draw(IGraphics* graphics) override;

private:
  MeterAccess& mMeter;
  Color mColour;
  double mRadius;
};

class Separator : public IControl
{
public:
  Separator(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
};

class GroupBackground : public IControl
{
public:
  GroupBackground(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
};
