#pragma once
// The on/off check boxes of the settings pages: a rounded square that fills with blue and
// draws an animated white tick when on (MaterialCheckboxDesign), in four kinds:
// - ParameterCheckbox toggles a bool parameter as a GUI edit and keeps it in the global
//   settings;
// - ParameterCheckboxGlobal mirrors a key of the "Settings" store, which wins over the
//   parameter (the option is shared by every deliverable);
// - GUIHardwareAccerelation keeps the GPU rendering choice in the store, picks the window's
//   back end when attached and turns GPU rendering off after a failed GPU start;
// - TooltipsParameterCheckbox switches the tooltips and redraws the whole window.
//
// Threads: GUI thread only; parameters are exchanged atomically, the store has its own mutex.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class IParam;
class UserSettingsStore;

class MaterialCheckboxDesign
{
public:
  // The box and tick for the parameter state on, in rect (the animations are configured and
  // attached to owner at every draw).
  void DrawCheckbox(IControl& owner, DrawContext& ctx, const Rect& rect, bool on);
  void HoverIn(IControl& owner);
  void HoverOut(IControl& owner);

  AnimationNode& OnState() { return mOnState; }
  AnimationNode& Tick() { return mTick; }
  AnimationNode& Hover() { return mHover; }
  const Color& BoxColor() const { return mBoxColor; }

private:
  void Configure(IControl& owner);

  float mLineWidth = 2.0f;
  AnimationNode mOnState;
  AnimationNode mTick;
  AnimationNode mThird;
  AnimationNode mHover;
  Color mBoxColor{255, 250, 250, 250};
};

class ParameterCheckbox : public IControl, public MaterialCheckboxDesign
{
public:
  ParameterCheckbox(IPlugBase* plug, const Rect& rect, int paramIdx);
  void Draw(IGraphics* graphics) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

protected:
  IParam* Param() const;
  // Parameter to 0 when it was at least 0.5, else 1; the control value follows. Returns the
  // new state.
  bool Flip();
};

class ParameterCheckboxGlobal : public ParameterCheckbox
{
public:
  ParameterCheckboxGlobal(IPlugBase* plug, UserSettingsStore* store, const Rect& rect, int paramIdx, const char* key);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  // The parameter from the stored key (default false). The plug-in core calls it whenever the
  // parameter changes, so the store wins.
  virtual void SyncFromStore();
  const std::string& Key() const { return mKey; }

protected:
  UserSettingsStore* mStore;
  std::string mKey;
  bool mDefault = false;
};

class GUIHardwareAccerelation : public ParameterCheckboxGlobal
{
public:
  static constexpr const char* kKey = "GPU Rendering V1";
  GUIHardwareAccerelation(UserSettingsStore* store, IPlugBase* plug, IControl* label, const Rect& rect);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  // Sets the window's back end from the key: GPU when on (the default), the image surface
  // otherwise.
  void OnInit() override;
  // Reports a failed GPU start once per process and turns GPU rendering off for the next start.
  void OnPaint(bool surfaceReady) override;
  void SyncFromStore() override;
  // How many GPU start failures this process has reported (0 or 1).
  static int ReportedGpuErrors();

private:
  IControl* mLabel;
};

class TooltipsParameterCheckbox : public IControl, public MaterialCheckboxDesign
{
public:
  TooltipsParameterCheckbox(IPlugBase* plug, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
};
