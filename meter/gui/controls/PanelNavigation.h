#pragma once
// The overlay panels' switches and furniture and the page navigation of multi-page panels:
// the top-bar switches that open the view, export and settings panels (each hops once after
// the window first runs), the panel body with its header band that closes the panel on a click,
// the close cross, the soft side shadow, an invisible placeholder, the page name with its
// previous/next arrows, and the page dots.
//
// A page parameter outside 0..n-1 (hosts, states and presets can set one) is shown, stepped
// from and dotted as the nearest page; the parameter itself is left as it is.
//
// Threads: GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

// The page a page parameter selects among count pages: its value truncated, clamped to
// 0..count-1 (0 when count < 1).
int ClampedPage(double value, int count);

class PanelSwitch : public IControl
{
public:
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Hop() { return mHop; }
  AnimationNode& HoverNode() { return mHover; }
  // The icon colour for the current theme and panel state.
  Color IconColor() const;

protected:
  PanelSwitch(const Rect& rect, int paramIdx, bool hop, double hopDelay);
  virtual void DrawIcon(DrawContext& ctx, const Color& color) = 0;
  virtual Color Adjust(const Color& color) const { return color; }
  void Prepare();

  double mHopHeight;
  double mHopDelay;
  bool mHopStarted = false;
  AnimationNode mHover;
  AnimationNode mHop;
};

class ViewSelectorButton : public PanelSwitch, public VantrelIGraphicsGlobal
{
public:
  ViewSelectorButton(IPlugBase* plug, const Rect& rect, int paramIdx, bool hop);

protected:
  void DrawIcon(DrawContext& ctx, const Color& color) override;
  Color Adjust(const Color& color) const override { return ApplyToColor(color); }
};

class ExportSwitch : public PanelSwitch
{
public:
  ExportSwitch(IPlugBase* plug, const Rect& rect, int paramIdx, bool hop);

protected:
  void DrawIcon(DrawContext& ctx, const Color& color) override;
};

class SettingsSwitch : public PanelSwitch
{
public:
  SettingsSwitch(IPlugBase* plug, const Rect& rect, int paramIdx, bool hop);

protected:
  void DrawIcon(DrawContext& ctx, const Color& color) override;
  double mGearScale = 0.8;
};

class WindowBackground : public IControl
{
public:
  WindowBackground(IPlugBase* plug, const Rect& rect, int paramIdx);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Theme() { return mTheme; }

private:
  Rect mHeader;
  AnimationNode mTheme;
  bool mDrawn = false;
};

class WindowBackgroundExit : public IControl
{
public:
  WindowBackgroundExit(IPlugBase* plug, const Rect& rect, int paramIdx);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  bool IsDirty() override;
  void Draw(IGraphics* graphics) override;
  AnimationNode& Show() { return mShow; }
  AnimationNode& HoverNode() { return mHover; }

private:
  void Prepare();
  Rect mCross;
  AnimationNode mShow;
  AnimationNode mHover;
  bool mHoverSuppressed = false;
};

class WindowBackgroundShadow : public IControl
{
public:
  // panel: the panel rectangle; the control covers it widened by 40 on both sides.
  WindowBackgroundShadow(IPlugBase* plug, const Rect& panel);
  bool IsHit(float, float) override { return false; }
  void Draw(IGraphics* graphics) override;

private:
  float mBlur = 40.0f;
};

class BlankControl : public IControl
{
public:
  BlankControl(IPlugBase* plug, const Rect& rect);
};

class PageSwitcher : public IControl
{
public:
  PageSwitcher(IPlugBase* plug, const Rect& rect, int paramIdx, std::vector<std::string> names);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;
  // The page shown (clamped) and its name.
  int CurrentPage() const;
  const std::string& CurrentName() const;

private:
  void Prepare();
  std::vector<std::string> mNames;
  AnimationNode mLeft;
  AnimationNode mRight;
};

class PageSwitcherIndicator : public IControl
{
public:
  PageSwitcherIndicator(IPlugBase* plug, const Rect& rect, int paramIdx, int count);
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  // The centre x of dot i (a single page's dot sits at the centre).
  double DotX(int i) const;
  AnimationNode& Dot(int i) { return *mDots[static_cast<size_t>(i)]; }

private:
  void Prepare();
  int mCount;
  std::vector<std::unique_ptr<AnimationNode>> mDots;
};
