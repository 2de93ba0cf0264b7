/*
 * Draws an animated check box and keeps its switches in step with what they control. The plain and
 * tooltips boxes flip a plug-in parameter and save it as a global setting, while the store-backed
 * ones treat the user settings store as the authority and copy it into the parameter. The GPU
 * switch builds on the latter: OnInit applies the stored choice to the render target, and OnPaint
 * turns it off after a failed start. Drawing starts the on and off animations itself, so click
 * handlers only need to change values and request a redraw.
 */
#include "meter/gui/controls/ParameterCheckboxes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

// Shared by the plug-in instances in one process, so that a GPU failure is reported once among
// them.
std::atomic<int> gGpuErrorsReported{0};

void RoundedSquare(DrawContext& ctx, double x, double y, double w, double h, double r)
{
  ctx.RoundedRectangle(x, y, w, h, r, r, r, r);
}

}  // namespace

// ---- Look ----

void MaterialCheckboxDesign::Configure(IControl& owner)
{
  SetUpNode(mOnState, owner, 0.0, 1.0, kEaseLinear, 0.15, 0.15);
  SetUpNode(mTick, owner, 0.0, 1.0, kEaseLinear, 0.15, 0.15);
  SetUpNode(mThird, owner, 0.0, 1.0, kEaseLinear, 0.15, 0.15);
  // The hover range starts at 1 because DrawCheckbox uses the value directly as a scale factor.
  SetUpNode(mHover, owner, 1.0, 1.07, kEaseQuintOut, 0.3, 0.3);
}

void MaterialCheckboxDesign::HoverIn(IControl& owner)
{
  Configure(owner);
  SetControlCursor(owner, kCursorHand);
  StartInIfOut(mHover);
}

void MaterialCheckboxDesign::HoverOut(IControl& owner)
{
  Configure(owner);
  SetControlCursor(owner, kCursorArrow);
  StartOutIfIn(mHover);
}

void MaterialCheckboxDesign::DrawCheckbox(IControl& owner, DrawContext& ctx, const Rect& rect, bool on)
{
  Configure(owner);
  const double fade = owner.IsGrayed() ? 1.0 : 0.0;
  // A grayed box loses its colour and 30 percent of its brightness. This happens before Save and
  // is undone after the matching Restore, so both steps touch the same state.
  if (fade > 0.0 && !ctx.states.empty()) {
    ctx.Top().saturation *= 0.0;
    ctx.Top().brightness *= 0.7;
  }
  for (AnimationNode* n : {&mOnState, &mTick, &mThird}) {
    if (on)
      StartInIfOut(*n);
    else
      StartOutIfIn(*n);
  }
  const double c = mOnState.GetValue();
  // Fades from near white 250, 250, 250 to blue 101, 148, 245.
  mBoxColor = Color(255, static_cast<int>(250 - 149 * c), static_cast<int>(250 - 102 * c), static_cast<int>(250 - 5 * c));

  const double cx = (rect.L + rect.R) / 2.0, cy = (rect.T + rect.B) / 2.0;
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, cx, cy, 0.93);
  // Resting at 0.93 leaves room for the hover: 0.93 * 1.07 is about 0.995, so the enlarged box
  // still fits its rectangle.
  vtrdraw::ScaleAbout(ctx, cx, cy, mHover.GetValue());

  // A stroke is centred on its path, so insetting by half the line width keeps its outer edge
  // inside the rectangle.
  const double lw = mLineWidth, half = lw / 2.0;
  const double x = rect.L + half, y = rect.T + half, w = rect.W() - lw, h = rect.H() - lw;
  ctx.NewPath();
  RoundedSquare(ctx, x, y, w, h, 2.0);
  if (1.0 - c > 0.001) {
    // The hole shrinks as the box turns on: a thin frame when off, solid when on.
    const double s = 1.0 - c;
    // With w = 20 the hole is 18 wide when off, 9 halfway and gone when on. Fill rule 1 is what
    // makes the inner square a hole.
    const double iw = (w - 2.0) * s, ih = (h - 2.0) * s;
    RoundedSquare(ctx, cx - iw / 2.0, cy - ih / 2.0, iw, ih, 2.0);
    ctx.SetFillRule(1);
  }
  vtrdraw::SetSource(ctx, mBoxColor);
  ctx.Fill();
  ctx.SetFillRule(0);
  ctx.NewPath();
  RoundedSquare(ctx, x, y, w, h, 2.0);
  vtrdraw::SetLine(ctx, lw);
  vtrdraw::SetSource(ctx, mBoxColor);
  ctx.Stroke();

  const double t = mTick.GetValue();
  // The tick is drawn in two halves: b lowers the short leg while t goes from 0 to 0.5, then a
  // extends the long one. At t = 0.25, b is 0.5 and a is 0; at t = 0.75, b is 1 and a is 0.5.
  const double b = std::min(1.0, 2.0 * t);
  if (b >= 0.0001) {
    const double g = (rect.R - rect.L) / 6.0;
    const double x0 = rect.L + g + 2.0, y0 = rect.T + g, my = (rect.T + rect.B) / 2.0;
    const double a = std::min(1.0, std::max(0.0, 2.0 * (t - 0.5)));
    const double y1 = (1.0 - b) * (rect.T + g) + b * my;
    const double x2 = a * (rect.R - g) + (1.0 - a) * (rect.L + g + 2.0);
    ctx.Save();
    ctx.Translate(cx, cy);
    // The legs are laid out as an upright L; about an eighth of a turn around the box centre makes
    // it a tick.
    vtrdraw::Rotate(ctx, -0.7853);
    ctx.Translate(-cx, -cy);
    ctx.Translate(0.25 * g + 1.0, 0.25 * g);
    ctx.NewPath();
    ctx.MoveTo(x0, y0);
    ctx.LineTo(x0, y1);
    if (a > 0.0) ctx.LineTo(x2, y1);
    vtrdraw::SetLine(ctx, 2.0);
    ctx.SetSourceRGBA(250 / 255.0, 250 / 255.0, 250 / 255.0, 1.0);
    ctx.Stroke();
    ctx.Restore();
  }
  ctx.Restore();
  if (fade > 0.0 && !ctx.states.empty()) {
    ctx.Top().saturation = 1.0;
    ctx.Top().brightness = 1.0;
  }
}

// ---- ParameterCheckbox ----

ParameterCheckbox::ParameterCheckbox(IPlugBase*, const Rect& rect, int paramIdx) : IControl(rect, paramIdx) {}

IParam* ParameterCheckbox::Param() const { return (mPlug && mParamIdx >= 0) ? mPlug->GetParam(mParamIdx) : nullptr; }

// Returns the new state, but also false when there is no parameter, so callers check Param()
// first. It updates mValue without telling the plug-in, which is left to the caller.
bool ParameterCheckbox::Flip()
{
  IParam* p = Param();
  if (!p) return false;
  const double next = p->Value() >= 0.5 ? 0.0 : 1.0;
  p->Set(p->Constrain(next));
  mValue = p->ToNormalized(p->Value());
  return next >= 0.5;
}

void ParameterCheckbox::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  const IParam* p = Param();
  DrawCheckbox(*this, *mDrawContext, mDrawRect, p && p->Value() >= 0.5);
}

void ParameterCheckbox::OnMouseDown(float, float, const MouseMod&)
{
  if (!Param()) return;
  Flip();
  // True makes the control push mValue to the plug-in, so Flip has to set it first.
  SetDirty(true);
  SaveParamToGlobalSettings(*this, mParamIdx);
}

void ParameterCheckbox::OnMouseOver(float, float, const MouseMod&) { HoverIn(*this); }
void ParameterCheckbox::OnMouseOut() { HoverOut(*this); }

// ---- ParameterCheckboxGlobal ----

ParameterCheckboxGlobal::ParameterCheckboxGlobal(IPlugBase* plug, UserSettingsStore* store, const Rect& rect,
                                                 int paramIdx, const char* key)
    : ParameterCheckbox(plug, rect, paramIdx), mStore(store), mKey(key ? key : "")
{
}

void ParameterCheckboxGlobal::SyncFromStore()
{
  IParam* p = Param();
  if (!p || !mStore) return;
  const bool on = mStore->Store().GetBool(mKey, mDefault, kUserSettingsSection);
  p->Set(p->Constrain(on ? 1.0 : 0.0));
  mValue = p->ToNormalized(p->Value());
  SetDirty(false);
}

void ParameterCheckboxGlobal::OnMouseDown(float, float, const MouseMod&)
{
  if (!Param()) return;
  // Reading the store first makes the flip start from the saved value, which may have changed
  // since this box last read it. If the store says on while the box shows off, a click therefore
  // saves off. Without a store the parameter's own value is flipped.
  SyncFromStore();
  const bool on = Flip();
  if (mStore) mStore->Store().SetBool(mKey, on, kUserSettingsSection);
  SetDirty(false);
}

// ---- GPU switch ----

GUIHardwareAccerelation::GUIHardwareAccerelation(UserSettingsStore* store, IPlugBase* plug, IControl* label,
                                                 const Rect& rect)
    : ParameterCheckboxGlobal(plug, store, rect, GpuRendering, kKey), mLabel(label)
{
  // A missing entry counts as on, matching the fallback in this class's own reads; otherwise the
  // box could show off while OnInit selects the GPU.
  mDefault = true;
}

int GUIHardwareAccerelation::ReportedGpuErrors() { return gGpuErrorsReported.load(); }

void GUIHardwareAccerelation::SyncFromStore() { ParameterCheckboxGlobal::SyncFromStore(); }

void GUIHardwareAccerelation::OnMouseDown(float, float, const MouseMod&)
{
  if (mStore) {
    // The stored entry is inverted directly and the sync then copies it to the parameter. OnInit
    // applies the choice to the render target, hence the request to reload.
    const bool on = mStore->Store().GetBool(mKey, true, kUserSettingsSection);
    mStore->Store().SetBool(mKey, !on, kUserSettingsSection);
  }
  SyncFromStore();
  if (mGraphics)
    mGraphics->ShowMessageBox("Please reload the meter to initialize the new graphics backend.", "Info", kMBOk,
                              MessageBoxCallback());
}

void GUIHardwareAccerelation::OnInit()
{
  const bool gpu = mStore ? mStore->Store().GetBool(mKey, true, kUserSettingsSection) : true;
  if (WindowRenderTarget* target = mGraphics ? mGraphics->GetRenderTarget() : nullptr) {
    target->SetRenderMode(gpu ? kRenderModeGPU : kRenderModeImage);
    target->SetGpuActive(gpu);
  }
}

void GUIHardwareAccerelation::OnPaint(bool surfaceReady)
{
  if (surfaceReady || !mGraphics) return;
  const IParam* p = Param();
  // With the parameter off the GPU was not asked for, so a missing surface is not reported as a
  // GPU error.
  if (!p || p->Value() < 0.5) return;
  int expected = 0;
  // The exchange from 0 to 1 succeeds for one caller. Claiming it before the box opens also stops
  // repaints during the message from raising a second one.
  if (!gGpuErrorsReported.compare_exchange_strong(expected, 1)) return;
  // The in-window box needs the drawing that just failed: the system box reports it instead.
  const bool routed = mGraphics->GetUseMessageBoxControl();
  mGraphics->SetUseMessageBoxControl(false);
  mGraphics->ShowMessageBox(
      "An error has occurred while initializing GPU accelerated graphics. Please reload the meter to reset the graphics to software rendering mode.",
      "Error", kMBOk, MessageBoxCallback());
  // Saving off makes the next OnInit choose the image renderer, and the sync shows that choice in
  // the box now.
  if (mStore) mStore->Store().SetBool(mKey, false, kUserSettingsSection);
  SyncFromStore();
  mGraphics->SetUseMessageBoxControl(routed);
}

// ---- Tooltips switch ----

TooltipsParameterCheckbox::TooltipsParameterCheckbox(IPlugBase*, const Rect& rect) : IControl(rect, EnableTooltips) {}

void TooltipsParameterCheckbox::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  const IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  DrawCheckbox(*this, *mDrawContext, mDrawRect, p && p->Value() >= 0.5);
}

void TooltipsParameterCheckbox::OnMouseDown(float, float, const MouseMod&)
{
  IParam* p = mPlug ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!p) return;
  p->Set(p->Constrain(p->Value() >= 0.5 ? 0.0 : 1.0));
  mValue = p->ToNormalized(p->Value());
  // The plug-in is told here, after the new value is in place, so the SetDirty call below passes
  // false and does not push it a second time.
  mPlug->ParamChanged(mParamIdx, 0);
  if (mGraphics) mGraphics->SetAllControlsDirty(false);
  SetDirty(false);
  SaveParamToGlobalSettings(*this, mParamIdx);
}

void TooltipsParameterCheckbox::OnMouseOver(float, float, const MouseMod&) { HoverIn(*this); }
void TooltipsParameterCheckbox::OnMouseOut() { HoverOut(*this); }
