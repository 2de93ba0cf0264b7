// The route by which stored values (preset files, the app session, the global settings and the
// defaults the preset code restores) reach a parameter and the controls bound to it. Unlike a user
// gesture (IPlugBase::SetParamFromGui) it never tells the host, and the caller chooses the change
// source that the parameter-changed handler receives.
#include <algorithm>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

// GUI thread (or the meter's constructor). The value is stored with one atomic exchange because
// the audio thread reads parameters; the handler runs synchronously inside this call.
void IGraphics::SetParamFromNormalized(int paramIdx, double normalised, int source) {
  if (!mPlug) return;
  IParam* param = mPlug->GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalised);
  // The handler runs even when the value did not change: a restore must re-apply the layout,
  // groups and engine settings that hang on the parameter.
  mPlug->ParamChanged(paramIdx, source);
  for (IControl* control : mControls) {
    if (control->ParamIdx() != paramIdx || control->GetValue() == normalised) continue;
    control->SetValue(normalised);
    control->SetDirty(false);
  }
}

void IGraphics::SetControlValuesFromParams() {
  int controls = GetControlCount();
  // The resize corner and its handles are attached after the meter's own controls.
  if (mPlug && mPlug->GetResizeControl()) controls = std::max(0, controls - 3);
  for (int c = 0; c < controls; ++c) {
    IControl* control = GetControl(c);
    const IParam* p = mPlug ? mPlug->GetParam(control->ParamIdx()) : nullptr;
    control->SetValue(p ? p->GetNormalized() : 0.0);
  }
}
