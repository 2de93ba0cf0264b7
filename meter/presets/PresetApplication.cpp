// Applying a preset: the built-in presets' writers, user and legacy preset files, and the
// confirmation that protects a running measurement when a preset would change how it is
// computed (integrated gate, momentary window or channel layout).
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/StoredFileContainer.h"
#include "meter/presets/StoredParamValues.h"

using namespace ParameterIndex;

namespace {

// The parameters ResetAlertThresholds puts back, in its order.
constexpr int kAlertThresholdParams[] = {
    IntegratedAlertMin, IntegratedAlertMax, IntegratedDialAlertMin, IntegratedDialAlertMax,
    LoudnessRangeAlertMin, LoudnessRangeAlertMax, LoudnessRangeDialAlertMin, LoudnessRangeDialAlertMax,
    PlrAlertMin, PlrAlertMax, MomentaryMaxAlertMin, MomentaryMaxAlertMax, ShortTermMaxAlertMin,
    ShortTermMaxAlertMax, TruePeakMaxAlertMin, TruePeakMaxTarget, ShortTermAlertMin, ShortTermAlertMax,
    PsrAlertMin, PsrAlertMax, LoudnessColorPurpleEnabled, LoudnessColorBlueEnabled,
    LoudnessColorGreenEnabled, LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled};

}  // namespace

bool IsReadablePresetBytes(const std::string& bytes, std::string* name) {
  StoredFileParts parts;
  if (!SplitStoredFileText(bytes, parts) || !StoredFileCheckMatches(parts)) return false;
  const std::string& block = parts.payload;
  if (block.size() < 12 || block.size() > size_t(StateChunk::kMaxSize)) return false;
  StateChunk chunk;
  if (chunk.PutBytes(block.data(), static_cast<int>(block.size())) < 0) return false;
  int32_t leading = 0, count = 0, resize = 0;
  int pos = chunk.Get(leading, 0);
  if (pos >= 0) pos = chunk.Get(count, pos);
  if (pos >= 0) pos = chunk.Get(resize, pos);
  if (pos < 0 || leading < 0 || count < 0 || resize < 0) return false;
  const int64_t need = 12 + 8 * (int64_t(leading) + count + resize);
  if (int64_t(chunk.Size()) < need) return false;
  if (name) *name = parts.name;
  return true;
}

bool IsReadablePresetFile(const std::string& path) {
  std::string bytes;
  return ReadStoredFileBytes(path, bytes) && IsReadablePresetBytes(bytes, nullptr);
}

bool StandardDropDownMenu::ApplyPreset(int id) {
  IPlugBase& plug = *mPresetPlug;
  // 1. The snapshot that the confirmation restores.
  StateChunk snapshot(4096);
  plug.SerializeParams(snapshot);
  // Built-in presets also move defaults; a refused preset must leave them as they were too.
  std::vector<double> defaults(static_cast<size_t>(plug.NParams()));
  for (int i = 0; i < plug.NParams(); ++i) defaults[static_cast<size_t>(i)] = plug.GetParam(i)->GetDefault();
  auto intOf = [&plug](int index) { return static_cast<int>(plug.GetParam(index)->Value()); };
  const int oldWindow = intOf(MomentaryWindowMs);
  const int oldGate = intOf(IntegratedGate);
  const int oldLayout = intOf(ChannelLayout);
  mLook.CaptionOverride.clear();

  if (IsUserPresetId(id)) {
    // 2. A user preset. An unreadable file is found before anything is reset, so the current
    // settings (and the selection) stay as they are.
    const std::string path = PresetFilePath(id - kFirstUserPresetId);
    if (!IsReadablePresetFile(path)) {
      mConfirmationPending = false;
      mPendingPresetId = -1;
      ShowMessage("An error occurred while reading the preset.", "Error", kMBOk);
      return false;
    }
    ResetAllToDefaults();
    if (mStore.LoadParamsFile(path, kParamChangeFromHost)) {
      SetParameterValue(PresetIndex, id);
      FinishPresetLoad();
    } else {
      ShowMessage("An error occurred while reading the preset.", "Error", kMBOk);
    }
  } else {
    // 3. Every other id starts from the kept global settings and the alert defaults.
    GlobalSettings(plug).Load();
    ResetAlertThresholds();
    if (const BuiltInPreset* p = FindBuiltInPreset(id)) {
      SetLoudnessTarget(p->loudnessTarget);
      SetColorThresholdBlue(p->colorThresholdBlue);
      SetColorThresholdGray(p->colorThresholdGray);
      SetTruePeakMax(p->truePeakMax);
      SetRelativeGate(p->relativeGate);
      SetLkfsUnit(p->lkfsUnit);
      SetColorTransition(p->colorTransition);
      SetShortTermAlertMax(p->shortTermAlertMax);
      SetDynamicRangeTarget(p->dynamicRangeTarget);
      SetIntegratedAlertMax(p->integratedAlertMax);
      SetIntegratedAlertMin(p->integratedAlertMin);
      SetIntegratedDialAlertMax(p->integratedDialAlertMax);
      SetPlrAlertMax(p->plrAlertMax);
      SetDialMode(p->dialReadouts, p->dialRelativeGate);
      FinishBuiltInPreset();
    } else if (IsLegacyPresetId(id)) {
      mStore.LoadLegacyCustomPreset(id - kFirstLegacyPresetId + 1, kLegacyCustomPresetBase);
      FinishPresetLoad();
    }
  }

  // 4. Would the running measurement be computed differently?
  const bool changed = intOf(MomentaryWindowMs) != oldWindow || intOf(IntegratedGate) != oldGate ||
                       plug.ResolveChannelLayout(intOf(ChannelLayout)) != plug.ResolveChannelLayout(oldLayout);
  if (HasMeasurementHistory() && changed && !mConfirmationPending) {
    // 5. Undo, then ask.
    mConfirmationPending = true;
    mPendingPresetId = id;
    {
      PlugMutexLock lock(plug.GetMutex());
      for (int i = 0; i < plug.NParams(); ++i) plug.GetParam(i)->SetDefault(defaults[static_cast<size_t>(i)]);
      if (plug.UnserializeParams(snapshot, 0) > 0) {
        if (IGraphics* gui = plug.GetGUI()) {
          int count = gui->GetControlCount();
          if (plug.GetResizeControl()) count -= 3;
          for (int i = 0; i < count; ++i) {
            IControl* control = gui->GetControl(i);
            const IParam* p = plug.GetParam(control->ParamIdx());
            control->SetValue(p ? p->GetNormalized() : 0.0);
          }
        }
        for (int i = 0; i < plug.NParams(); ++i) {
          const bool fromGui = i == ShowDistributionGraph || i == ShowHistogramGraph ||
                               i == ShowReadouts || i == ShowPeakMeters;
          plug.ParamChanged(i, fromGui ? kParamChangeFromGui : kParamChangeRefresh);
        }
      }
    }
    const std::string text = "Applying \"" + ItemLabel(id) +
                             "\" preset requires clearing all measurements.\nConfirm reset and apply new preset?";
    ShowMessage(text.c_str(), "WARNING", kMBYesNo, [this](int result) { OnResetConfirmationAnswer(result); });
    return false;
  }
  // 6. Accepted.
  mLook.CaptionOverride.clear();
  mConfirmationPending = false;
  mPendingPresetId = -1;
  return true;
}

void StandardDropDownMenu::OnResetConfirmationAnswer(int result) {
  if (result != kMBResultYes) {
    mConfirmationPending = false;
    mPendingPresetId = -1;
    return;
  }
  const int id = mPendingPresetId;
  ApplyPreset(id);
  if (!IsUserPresetId(id)) SetParameterValue(PresetIndex, id);
  mPresetPlug->ParamChanged(ResetMeasurementsCommand, kParamChangeFromGui);
}

void StandardDropDownMenu::ResetAlertThresholds() {
  for (int index : kAlertThresholdParams) {
    const IParam* p = mPresetPlug->GetParam(index);
    ApplyStoredParamValue(*mPresetPlug, index, p->GetDefault(true), kParamChangeFromGui);
  }
}

void StandardDropDownMenu::ResetAllToDefaults() {
  for (int i = 0; i < mPresetPlug->NParams(); ++i) {
    if (i == PresetIndex || i == ResetMeasurementsCommand) continue;
    ApplyStoredParamValue(*mPresetPlug, i, mPresetPlug->GetParam(i)->GetDefault(true), kParamChangeFromGui);
  }
}

// ---- Writers ----

void StandardDropDownMenu::WritePresetValue(int index, double x) {
  IParam* p = mPresetPlug->GetParam(index);
  p->SetDefault(x);
  p->Set(x);
  mPresetPlug->ParamChanged(index, kParamChangeFromHost);
}

void StandardDropDownMenu::SetLoudnessTarget(double x) { WritePresetValue(LoudnessTarget, x); }
void StandardDropDownMenu::SetColorThresholdBlue(double x) { WritePresetValue(LoudnessColorThresholdBlue, x); }
void StandardDropDownMenu::SetColorThresholdGray(double x) { WritePresetValue(LoudnessColorThresholdGray, x); }
void StandardDropDownMenu::SetTruePeakMax(double x) { WritePresetValue(TruePeakMaxTarget, x); }
void StandardDropDownMenu::SetLkfsUnit(double x) { WritePresetValue(LkfsUnit, x); }
void StandardDropDownMenu::SetColorTransition(double x) { WritePresetValue(LoudnessColorTransition, x); }
void StandardDropDownMenu::SetIntegratedAlertMax(double x) { WritePresetValue(IntegratedAlertMax, x); }
void StandardDropDownMenu::SetIntegratedAlertMin(double x) { WritePresetValue(IntegratedAlertMin, x); }
void StandardDropDownMenu::SetIntegratedDialAlertMax(double x) { WritePresetValue(IntegratedDialAlertMax, x); }
void StandardDropDownMenu::SetPlrAlertMax(double x) { WritePresetValue(PlrAlertMax, x); }

void StandardDropDownMenu::SetRelativeGate(double g) {
  IParam* gate = mPresetPlug->GetParam(IntegratedGate);
  if (g == -10.0) {
    gate->SetDefault(2.0);
    gate->Set(2.0);
  } else if (g == -8.0) {
    gate->SetDefault(1.0);
    gate->Set(1.0);
  }
  mPresetPlug->GetParam(GateDisabled)->Set(0.0);
  IParam* relative = mPresetPlug->GetParam(RelativeGateLu);
  relative->SetDefault(g);
  relative->Set(g);
  mPresetPlug->ParamChanged(IntegratedGate, kParamChangeFromHost);
  mPresetPlug->ParamChanged(RelativeGateLu, kParamChangeFromHost);
}

void StandardDropDownMenu::SetShortTermAlertMax(double x) {
  for (int index : {ShortTermAlertMax, ShortTermMaxAlertMax}) {
    IParam* p = mPresetPlug->GetParam(index);
    p->SetDefault(x);
    p->Set(x);
  }
  mPresetPlug->ParamChanged(ShortTermAlertMax, kParamChangeFromHost);
  mPresetPlug->ParamChanged(ShortTermMaxAlertMax, kParamChangeFromHost);
}

void StandardDropDownMenu::SetDynamicRangeTarget(double x) {
  IParam* p = mPresetPlug->GetParam(DynamicRangeTarget);
  p->SetDefault(x);
  p->Set(x);
  mPresetPlug->HostParamChanged(DynamicRangeTarget, p->GetNormalized());
  mPresetPlug->ParamChanged(DynamicRangeTarget, kParamChangeFromGui);
  mPresetPlug->ParamChanged(DynamicRangeTarget, kParamChangeFromHost);
}

void StandardDropDownMenu::SetDialMode(bool readouts, bool relative) {
  IParam* dial = mPresetPlug->GetParam(DialReadouts);
  dial->SetDefault(readouts ? 1.0 : 0.0);
  dial->Set(readouts ? 1.0 : 0.0);
  mPresetPlug->HostParamChanged(DialReadouts, dial->GetNormalized());
  mPresetPlug->ParamChanged(DialReadouts, kParamChangeFromGui);
  mPresetPlug->ParamChanged(DialReadouts, kParamChangeFromHost);
  mPresetPlug->ParamChanged(DialReadouts, kParamChangeFromHost);
  IParam* gate = mPresetPlug->GetParam(DialGate);
  gate->SetDefault(relative ? 1.0 : 0.0);
  gate->Set(relative ? 1.0 : 0.0);
  IParam* threshold = mPresetPlug->GetParam(DialRelativeThreshold);
  threshold->Set(threshold->GetDefault());
  mPresetPlug->ParamChanged(DialGate, kParamChangeFromHost);
  mPresetPlug->ParamChanged(DialRelativeThreshold, kParamChangeFromHost);
}

void StandardDropDownMenu::FinishBuiltInPreset() {
  IParam* momentary = mPresetPlug->GetParam(MomentaryWindowMs);
  momentary->Set(400.0);
  mPresetPlug->HostParamChanged(MomentaryWindowMs, momentary->GetNormalized());
  mPresetPlug->ParamChanged(MomentaryWindowMs, kParamChangeFromGui);
  IParam* shortTerm = mPresetPlug->GetParam(ShortTermWindowMs);
  shortTerm->Set(3000.0);
  mPresetPlug->HostParamChanged(ShortTermWindowMs, shortTerm->GetNormalized());
  mPresetPlug->ParamChanged(ShortTermWindowMs, kParamChangeFromGui);
  FinishPresetLoad();
}

void StandardDropDownMenu::FinishPresetLoad() {
  mPresetPlug->GetParam(PresetModified)->Set(0.0);
  mPresetPlug->ParamChanged(PresetIndex, kParamChangeFromHost);
}
