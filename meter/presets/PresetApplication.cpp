// Applying a preset: the built-in presets' writers, user and legacy preset files, and the
// confirmation that protects a running measurement when a preset would change how it is
// computed (integrated gate, momentary window or channel layout).
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/PresetCatalogue.h"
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

// Checks a preset's bytes without touching a parameter: first the container and its check, then
// whether the payload is long enough for the counts in its header. The name may be null and is
// written only on success.
bool IsReadablePresetBytes(const std::string& bytes, std::string* name) {
  StoredFileParts parts;
  if (!SplitStoredFileText(bytes, parts) || !StoredFileCheckMatches(parts)) return false;
  const std::string& block = parts.payload;
  // 12 bytes are the three int32 counts at the start. A block of exactly 12 bytes passes when all
  // three are zero.
  if (block.size() < 12 || block.size() > size_t(StateChunk::kMaxSize)) return false;
  StateChunk chunk;
  if (chunk.PutBytes(block.data(), static_cast<int>(block.size())) < 0) return false;
  int32_t leading = 0, count = 0, resize = 0;
  // Each read returns the next position or a negative value, so a failed read skips the later ones
  // and is caught by the single test below.
  int pos = chunk.Get(leading, 0);
  if (pos >= 0) pos = chunk.Get(count, pos);
  if (pos >= 0) pos = chunk.Get(resize, pos);
  // A negative count would make the needed size too small and let a short block pass.
  if (pos < 0 || leading < 0 || count < 0 || resize < 0) return false;
  // Each counted entry takes 8 bytes: counts of 0, 214 and 0 need 12 + 8 * 214 = 1724 bytes. The
  // sum is made in 64 bits because large counts would overflow 32. Extra bytes at the end are
  // accepted.
  const int64_t need = 12 + 8 * (int64_t(leading) + count + resize);
  if (int64_t(chunk.Size()) < need) return false;
  if (name) *name = parts.name;
  return true;
}

bool IsReadablePresetFile(const std::string& path) {
  std::string bytes;
  return ReadStoredFileBytes(path, bytes) && IsReadablePresetBytes(bytes, nullptr);
}

// Applies the preset first and compares afterwards, since only the finished result shows whether
// the measurement is affected. If it is, everything is rolled back and the user is asked; a yes
// calls this method again with mConfirmationPending still set, which lets the second pass keep its
// changes. False means that the file was unreadable or that an answer is awaited.
bool PresetCatalogue::ApplyPreset(int id) {
  IPlugBase& plug = mMeter.Plug();
  // The snapshot that the confirmation restores. Built-in presets also move defaults; a
  // refused preset must leave them as they were too.
  StateChunk snapshot(4096);
  plug.SerializeParams(snapshot);
  std::vector<double> defaults(static_cast<size_t>(plug.NParams()));
  for (int i = 0; i < plug.NParams(); ++i) defaults[static_cast<size_t>(i)] = plug.GetParam(i)->GetDefault();
  auto intOf = [&plug](int index) { return static_cast<int>(plug.GetParam(index)->Value()); };
  // These three are read before the first write below, as they are the reference for the
  // comparison at the end.
  const int oldWindow = intOf(MomentaryWindowMs);
  const int oldGate = intOf(IntegratedGate);
  const int oldLayout = intOf(ChannelLayout);
  for (PresetCatalogueView* view : mViews) view->OnCaptionMarkCleared(false);

  if (IsUserPresetId(id)) {
    // An unreadable file is found before anything is reset, so the current settings (and the
    // selection) stay as they are.
    const std::string path = PresetFilePath(id - kFirstUserPresetId);
    // The pending state is cleared here too. Otherwise a confirmed preset whose file has become
    // unreadable would leave the flag set, and the next preset would skip the question.
    if (!IsReadablePresetFile(path)) {
      mConfirmationPending = false;
      mPendingPresetId = -1;
      mMeter.ShowMessage("An error occurred while reading the preset.", "Error", kMBOk);
      return false;
    }
    ResetAllToDefaults();
    if (mStore.LoadParamsFile(path, kParamChangeFromHost)) {
      // The selection moves only after a successful load. For the other presets this method does
      // not write the index; after a confirmation, OnResetConfirmationAnswer does.
      WritePresetIndex(id);
      FinishPresetLoad();
    } else {
      mMeter.ShowMessage("An error occurred while reading the preset.", "Error", kMBOk);
    }
  } else {
    // Every other id starts from the kept global settings and the alert defaults.
    GlobalSettings(plug).Load();
    // Must run before the preset's writers, which set some of the same parameters, such as
    // TruePeakMaxTarget; the later write wins.
    ResetAlertThresholds();
    if (const BuiltInPreset* p = FindBuiltInPreset(id)) {
      ApplyBuiltInPreset(*p);
    } else if (IsLegacyPresetId(id)) {
      // Slots count from 1: the id kFirstLegacyPresetId + 2 loads slot 3.
      mStore.LoadLegacyCustomPreset(id - kFirstLegacyPresetId + 1, kLegacyCustomPresetBase);
      FinishPresetLoad();
    }
  }

  // Would the running measurement be computed differently? Then undo and ask.
  const bool changed = intOf(MomentaryWindowMs) != oldWindow || intOf(IntegratedGate) != oldGate ||
                       plug.ResolveChannelLayout(intOf(ChannelLayout)) != plug.ResolveChannelLayout(oldLayout);
  // Layouts were compared after resolving, so two settings that resolve to the same layout raise
  // no question. Without a measurement history there is nothing to lose, and the preset stays
  // applied.
  if (HasMeasurementHistory() && changed && !mConfirmationPending) {
    mConfirmationPending = true;
    mPendingPresetId = id;
    RestoreParameters(snapshot, defaults);
    const std::string text = "Applying \"" + EntryLabel(id) +
                             "\" preset requires clearing all measurements.\nConfirm reset and apply new preset?";
    // The answer handler uses this object, so the catalogue must outlive the message. Both pending
    // members are set before the message opens, so the handler finds them whenever it runs.
    mMeter.ShowMessage(text.c_str(), "WARNING", kMBYesNo, [this](int result) { OnResetConfirmationAnswer(result); });
    return false;
  }
  for (PresetCatalogueView* view : mViews) view->OnCaptionMarkCleared(false);
  mConfirmationPending = false;
  mPendingPresetId = -1;
  return true;
}

// Puts back what ApplyPreset saved, under the plug's mutex. The defaults must have one entry per
// parameter.
void PresetCatalogue::RestoreParameters(const StateChunk& snapshot, const std::vector<double>& defaults) {
  IPlugBase& plug = mMeter.Plug();
  PlugMutexLock lock(plug.GetMutex());
  for (int i = 0; i < plug.NParams(); ++i) plug.GetParam(i)->SetDefault(defaults[static_cast<size_t>(i)]);
  // The defaults are already back at this point. If the snapshot cannot be read, no change is
  // announced.
  if (plug.UnserializeParams(snapshot, 0) <= 0) return;
  if (plug.GetGUI()) {
    // Every control of the window shows its parameter again, the preset menu's own value
    // included.
    const IParam* index = plug.GetParam(PresetIndex);
    mChosenValue = index ? index->GetNormalized() : 0.0;
    for (PresetCatalogueView* view : mViews) view->OnParametersRestored();
  }
  // Announced only after all values are back, so a handler that reads other parameters sees the
  // restored set and no mixture.
  for (int i = 0; i < plug.NParams(); ++i) {
    const bool fromGui = i == ShowDistributionGraph || i == ShowHistogramGraph ||
                         i == ShowReadouts || i == ShowPeakMeters;
    plug.ParamChanged(i, fromGui ? kParamChangeFromGui : kParamChangeRefresh);
  }
}

// Writes the preset's values group by group; the helpers also set parameters that depend on the
// value, such as the gate selection. FinishBuiltInPreset must come last, because it clears the
// modified flag.
void PresetCatalogue::ApplyBuiltInPreset(const BuiltInPreset& p) {
  WritePresetValue(LoudnessTarget, p.loudnessTarget);
  WritePresetValue(LoudnessColorThresholdBlue, p.colorThresholdBlue);
  WritePresetValue(LoudnessColorThresholdGray, p.colorThresholdGray);
  WritePresetValue(TruePeakMaxTarget, p.truePeakMax);
  SetRelativeGate(p.relativeGate);
  WritePresetValue(LkfsUnit, p.lkfsUnit);
  WritePresetValue(LoudnessColorTransition, p.colorTransition);
  SetShortTermAlertMax(p.shortTermAlertMax);
  SetDynamicRangeTarget(p.dynamicRangeTarget);
  WritePresetValue(IntegratedAlertMax, p.integratedAlertMax);
  WritePresetValue(IntegratedAlertMin, p.integratedAlertMin);
  WritePresetValue(IntegratedDialAlertMax, p.integratedDialAlertMax);
  WritePresetValue(PlrAlertMax, p.plrAlertMax);
  SetDialMode(p.dialReadouts, p.dialRelativeGate);
  FinishBuiltInPreset();
}

void PresetCatalogue::OnResetConfirmationAnswer(int result) {
  // Nothing has to be undone on a no: the parameters were restored before the question was shown.
  if (result != kMBResultYes) {
    mConfirmationPending = false;
    mPendingPresetId = -1;
    return;
  }
  // Copied first, because ApplyPreset sets mPendingPresetId to -1 before it returns.
  const int id = mPendingPresetId;
  ApplyPreset(id);
  if (!IsUserPresetId(id)) WritePresetIndex(id);
  // Sent after the preset is applied, so that the new measurement starts with the new gate, window
  // and layout.
  mMeter.Plug().ParamChanged(ResetMeasurementsCommand, kParamChangeFromGui);
}

void PresetCatalogue::ResetAlertThresholds() {
  for (int index : kAlertThresholdParams) {
    const IParam* p = mMeter.Plug().GetParam(index);
    ApplyStoredParamValue(mMeter.Plug(), index, p->GetDefault(true), kParamChangeFromGui);
  }
}

void PresetCatalogue::ResetAllToDefaults() {
  for (int i = 0; i < mMeter.Plug().NParams(); ++i) {
    // The selection is left to the caller, and the command is skipped because announcing it would
    // clear the measurements before the user has agreed.
    if (i == PresetIndex || i == ResetMeasurementsCommand) continue;
    ApplyStoredParamValue(mMeter.Plug(), i, mMeter.Plug().GetParam(i)->GetDefault(true), kParamChangeFromGui);
  }
}

// ---- Writers ----

void PresetCatalogue::WritePresetValue(int index, double x) {
  IParam* p = mMeter.Plug().GetParam(index);
  // The default moves along with the value, so a later return to the default gives the preset's
  // value. This is why ApplyPreset saves the defaults as well.
  p->SetDefault(x);
  p->Set(x);
  mMeter.Plug().ParamChanged(index, kParamChangeFromHost);
}

void PresetCatalogue::SetRelativeGate(double g) {
  IParam* gate = mMeter.Plug().GetParam(IntegratedGate);
  // Translates the gate in LU into the selection value: -10 gives 2 and -8 gives 1. Any other
  // value leaves the selection as it is and reaches only RelativeGateLu.
  if (g == -10.0) {
    gate->SetDefault(2.0);
    gate->Set(2.0);
  } else if (g == -8.0) {
    gate->SetDefault(1.0);
    gate->Set(1.0);
  }
  mMeter.Plug().GetParam(GateDisabled)->Set(0.0);
  IParam* relative = mMeter.Plug().GetParam(RelativeGateLu);
  relative->SetDefault(g);
  relative->Set(g);
  // Both changes are announced after all three parameters are set, so neither handler sees the new
  // selection with the old gate value.
  mMeter.Plug().ParamChanged(IntegratedGate, kParamChangeFromHost);
  mMeter.Plug().ParamChanged(RelativeGateLu, kParamChangeFromHost);
}

void PresetCatalogue::SetShortTermAlertMax(double x) {
  // Both maxima get the same limit, and both are set before either is announced.
  for (int index : {ShortTermAlertMax, ShortTermMaxAlertMax}) {
    IParam* p = mMeter.Plug().GetParam(index);
    p->SetDefault(x);
    p->Set(x);
  }
  mMeter.Plug().ParamChanged(ShortTermAlertMax, kParamChangeFromHost);
  mMeter.Plug().ParamChanged(ShortTermMaxAlertMax, kParamChangeFromHost);
}

void PresetCatalogue::SetDynamicRangeTarget(double x) {
  IParam* p = mMeter.Plug().GetParam(DynamicRangeTarget);
  p->SetDefault(x);
  p->Set(x);
  // Unlike WritePresetValue, this also tells the host, which receives the normalized value and not
  // the plain one.
  mMeter.Plug().HostParamChanged(DynamicRangeTarget, p->GetNormalized());
  mMeter.Plug().ParamChanged(DynamicRangeTarget, kParamChangeFromGui);
  mMeter.Plug().ParamChanged(DynamicRangeTarget, kParamChangeFromHost);
}

void PresetCatalogue::SetDialMode(bool readouts, bool relative) {
  IParam* dial = mMeter.Plug().GetParam(DialReadouts);
  dial->SetDefault(readouts ? 1.0 : 0.0);
  dial->Set(readouts ? 1.0 : 0.0);
  mMeter.Plug().HostParamChanged(DialReadouts, dial->GetNormalized());
  mMeter.Plug().ParamChanged(DialReadouts, kParamChangeFromGui);
  mMeter.Plug().ParamChanged(DialReadouts, kParamChangeFromHost);
  mMeter.Plug().ParamChanged(DialReadouts, kParamChangeFromHost);
  IParam* gate = mMeter.Plug().GetParam(DialGate);
  gate->SetDefault(relative ? 1.0 : 0.0);
  gate->Set(relative ? 1.0 : 0.0);
  IParam* threshold = mMeter.Plug().GetParam(DialRelativeThreshold);
  // Goes back to its own current default, as the preset carries no value for it.
  threshold->Set(threshold->GetDefault());
  mMeter.Plug().ParamChanged(DialGate, kParamChangeFromHost);
  mMeter.Plug().ParamChanged(DialRelativeThreshold, kParamChangeFromHost);
}

void PresetCatalogue::FinishBuiltInPreset() {
  IParam* momentary = mMeter.Plug().GetParam(MomentaryWindowMs);
  // 400 ms and 3000 ms are the standard momentary and short-term windows. Only the values are set;
  // the defaults stay. If the user had chosen another momentary window and a measurement exists,
  // this write is what makes ApplyPreset ask.
  momentary->Set(400.0);
  mMeter.Plug().HostParamChanged(MomentaryWindowMs, momentary->GetNormalized());
  mMeter.Plug().ParamChanged(MomentaryWindowMs, kParamChangeFromGui);
  IParam* shortTerm = mMeter.Plug().GetParam(ShortTermWindowMs);
  shortTerm->Set(3000.0);
  mMeter.Plug().HostParamChanged(ShortTermWindowMs, shortTerm->GetNormalized());
  mMeter.Plug().ParamChanged(ShortTermWindowMs, kParamChangeFromGui);
  FinishPresetLoad();
}

void PresetCatalogue::FinishPresetLoad() {
  // Cleared after the preset's values are written, so that the freshly loaded preset counts as
  // unmodified. The index is then announced without being changed here.
  mMeter.Plug().GetParam(PresetModified)->Set(0.0);
  mMeter.Plug().ParamChanged(PresetIndex, kParamChangeFromHost);
}
