// The parameter-change handler. Every change runs in two parts: what it does to the engine,
// the tracker, the stores, the meter's members and the derived parameters happens at once on
// the calling thread; what it does to the window (groups shown, hidden or greyed, control
// values, animations, layout) happens on the GUI thread, at once when the change arrives there
// and otherwise through a lock-free queue that the next GUI tick drains.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/export/controls/ExportPathSelection.h"
#include "meter/gui/controls/ColorThresholdBars.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/TransportControls.h"
#include "meter/gui/controls/PausedMeasurementsDraw.h"
#include "meter/gui/controls/WindowChrome.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/PresetCatalogue.h"

using namespace ParameterIndex;

namespace {

// Keys of the check boxes whose value lives in the "Settings" store.
struct StoredCheckBox
{
  // Position of the check box's parameter; the reaction table and FindStoredCheckBox both match on
  // it.
  int index;
  const char* key;
  // Passed to the store's GetInt together with the key. GPU rendering is the one row here whose
  // default is on.
  int32_t defaultValue;
};
// This list also drives the reaction table in GuiReactionOf, which gives every row the same
// reaction, so a new row here needs no second registration there.
constexpr StoredCheckBox kStoredCheckBoxes[] = {
    {EnableNews, "Enable News", 0},
    {DarkTheme, "Plugin Dark Theme", 0},
    {SaveAppSession, "Save App Session", 0},
    {GpuRendering, "GPU Rendering V1", 1},
};

// Linear search by parameter index. Returns null for an index without a row, so the caller has to
// test the result.
const StoredCheckBox* FindStoredCheckBox(int index)
{
  for (const StoredCheckBox& box : kStoredCheckBoxes)
    if (box.index == index)
      return &box;
  return nullptr;
}

// A missing parameter reads as off, so the callers need no null test of their own. IntOf and
// ValueOf likewise fall back to 0.
bool On(const IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p && p->GetBool();
}

int IntOf(const IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p ? p->Int() : 0;
}

// Shows the chosen group of a set and hides the others.
template <size_t N>
void ShowOnly(const std::array<ControlGroup*, N>& groups, int chosen)
{
  // A null group is skipped. A chosen value outside 0..N-1 matches no entry and hides the whole
  // set, which is why several callers limit the value first.
  for (size_t i = 0; i < N; ++i)
  {
    if (ControlGroup* g = groups[i])
    {
      // The index is cast to int so that the comparison stays signed: a chosen value of -1 simply
      // matches nothing.
      if (static_cast<int>(i) == chosen)
        g->Show();
      else
        g->Hide();
    }
  }
}

double ValueOf(const IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p ? p->Value() : 0.0;
}

}  // namespace

// The mutex is held for the whole change, and some entries of ApplyParamToMeter call ParamChanged
// again from inside it, so the lock has to allow re-entry by the same thread. An index out of
// range applies nothing but still asks the graphs to redraw.
void Vantrel_Loudness_Meter::ParamChanged(int index, int source)
{
  PlugMutexLock lock(GetMutex());
  if (index >= 0 && index < kPlugParamCount)
  {
    // The meter's part comes first because the window's part reads what it leaves behind, such as
    // mGraphSavingMode and the greyed flags in mControlValues.
    ApplyParamToMeter(index, source);
    // A preset-controlled change puts the "*" on the preset menu's caption (a window reaction).
    const bool marksPreset = mControls.presetMenu && source != kParamChangeRefresh && IsPresetControlledParameter(index);
    // A parameter with neither a reaction nor a preset mark queues nothing, so the GUI tick has no
    // work from it.
    if (GuiReactionOf(index) || marksPreset)
    {
      if (IsGuiThread())
        ApplyParamToGui(index, source);
      else
        QueueGuiReaction(index, source);
    }
  }
  // Both history graphs redraw whatever changed.
  mGraphView.redrawRequested.store(true, std::memory_order_relaxed);
}

// ---- The queue ----------------------------------------------------------------------------

void Vantrel_Loudness_Meter::QueueGuiReaction(int index, int source)
{
  // The index -1 stands for a redraw of all controls. For a parameter the slot holds source + 1,
  // which leaves 0 free to mean empty. There is one slot per parameter: several changes before a
  // drain collapse into one reaction carrying the last source, and the reaction reads the
  // parameter's value at that time.
  if (index == -1)
    mAllControlsDirtyQueued.store(true, std::memory_order_release);
  else if (index >= 0 && index < kPlugParamCount)
    mGuiQueue[static_cast<size_t>(index)].store(static_cast<uint8_t>(source + 1), std::memory_order_release);
  else
    return;
  // Raised after the slot is written. In the opposite order a drain could clear the flag, find the
  // slot still empty and leave the change waiting until something else raises the flag.
  mGuiQueued.store(true, std::memory_order_release);
}

// Brings the controls bound to a parameter up to date after the code itself has changed its value,
// without running that parameter's reaction.
void Vantrel_Loudness_Meter::QueueControlsUpdate(int index)
{
  if (index < 0 || index >= kPlugParamCount)
    return;
  if (IsGuiThread())
  {
    UpdateControlsOf(index);
    return;
  }
  // This queue is separate from mGuiQueue, so a plain control update and a full reaction can both
  // be pending for one index without overwriting each other.
  mControlQueue[static_cast<size_t>(index)].store(1, std::memory_order_release);
  mGuiQueued.store(true, std::memory_order_release);
}

// Runs the waiting reactions and control updates and returns how many requests it took. It touches
// controls directly, so it belongs on the GUI thread.
int Vantrel_Loudness_Meter::DrainGuiQueue()
{
  // The flag is cleared before the slots are scanned. A change that arrives during the scan raises
  // it again and is picked up by the next tick at the latest; clearing it afterwards could lose
  // that change.
  if (!mGuiQueued.exchange(false, std::memory_order_acq_rel))
    return 0;
  // Taken only once something is known to be queued, so an idle tick does not contend with the
  // other threads for the mutex.
  PlugMutexLock lock(GetMutex());
  int applied = 0;
  for (int i = 0; i < kPlugParamCount; ++i)
  {
    // Reading and emptying the slot is one atomic step, so a source stored by another thread in
    // between cannot be wiped out unseen.
    const uint8_t queued = mGuiQueue[static_cast<size_t>(i)].exchange(0, std::memory_order_acq_rel);
    if (queued != 0)
    {
      // Subtracting 1 undoes the offset added by QueueGuiReaction.
      ApplyParamToGui(i, queued - 1);
      ++applied;
    }
    if (mControlQueue[static_cast<size_t>(i)].exchange(0, std::memory_order_acq_rel) != 0)
    {
      UpdateControlsOf(i);
      ++applied;
    }
  }
  // Handled after the parameters, so the redraw covers what their reactions have just changed.
  if (mAllControlsDirtyQueued.exchange(false, std::memory_order_acq_rel))
  {
    if (IGraphics* gui = GetGUI())
      gui->SetAllControlsDirty(false);
    // Counted even when no window is open: the request is used up either way.
    ++applied;
  }
  return applied;
}

void Vantrel_Loudness_Meter::OnIdle()
{
  // Drained before the menu record is compared, so that SyncMenuGroupStates looks at the menus
  // after the queued reactions have run.
  DrainGuiQueue();
  SyncMenuGroupStates();
  RefreshLocalTimeOffset();
}

// ---- Helpers ------------------------------------------------------------------------------

void Vantrel_Loudness_Meter::UpdateControlsOf(int index)
{
  // Sends the plain value from ValueOf, not the normalized one. Without an open window there is
  // nothing to update and the call has no effect.
  if (IGraphics* gui = GetGUI())
    gui->SetControlsFromPlug(index, ValueOf(*this, index), false);
}

void Vantrel_Loudness_Meter::SetGroupHidden(ControlGroup* group, bool hidden)
{
  if (!group)
    return;
  if (hidden)
    group->Hide();
  else
    group->Show();
}

void Vantrel_Loudness_Meter::SetControlGreyed(IControl* control, bool greyed)
{
  // Comparing first avoids a redraw when the state stays the same, which matters because reactions
  // run again on every refresh.
  if (control && control->IsGrayed() != greyed)
  {
    control->SetGrayed(greyed);
    control->SetDirty(false);
  }
}

void Vantrel_Loudness_Meter::SetGroupGreyed(ControlGroup* group, bool greyed)
{
  if (!group)
    return;
  if (greyed)
    group->GrayOut();
  else
  {
    // The group's own flag is cleared first, so the two calls after it work on a group that no
    // longer counts as greyed.
    group->SetGrayedFlag(false);
    group->UngrayOwnControls();
    group->ApplyGrayState();
  }
}

// Turns the relative gate from LU into a power ratio, hence the division by 10 rather than 20: -10
// LU gives 0.1 and -8 LU about 0.158. A disabled gate gives 0.
void Vantrel_Loudness_Meter::ApplyGateFactor()
{
  mEngine.gateFactor = On(*this, GateDisabled)
                           ? 0.0
                           : std::pow(10.0, IntOf(*this, RelativeGateLu) / 10.0);
}

// Sets only the parameter. The mark on the menu's caption is made by ApplyParamToGui, because this
// can run outside the GUI thread.
void Vantrel_Loudness_Meter::MarkPresetModified()
{
  SetParameterValue(PresetModified, 1.0);
}

// The modified state is held both in the parameter and in the preset object, so both are cleared
// together; the preset object may be absent.
void Vantrel_Loudness_Meter::ClearPresetModified()
{
  SetParameterValue(PresetModified, 0.0);
  if (mPresets)
    mPresets->ClearPresetModified();
}

// Derives the colour thresholds from the dynamic range target. With target 14 and green, blue,
// orange and red on but yellow off, green gets 14 and blue 30; the rest starts 2 lower, so orange
// gets 12, red 10 and gray 0.
void Vantrel_Loudness_Meter::ApplyDynamicsThresholdsFromTarget(int source)
{
  // While the thresholds do not follow the target they keep their own values, so callers may come
  // here after any change of a zone.
  if (!On(*this, PlrColorsFollowDrTarget))
    return;
  const int e = IntOf(*this, DynamicRangeTarget);
  const bool z63 = On(*this, PlrColorRedEnabled), z64 = On(*this, PlrColorOrangeEnabled), z65 = On(*this, PlrColorYellowEnabled), z66 = On(*this, PlrColorGreenEnabled),
             z67 = On(*this, PlrColorBlueEnabled);
  auto set = [this, source](int index, int value) { SetAndNotify(index, value, source); };
  // Offset of the lower zones from the target. It becomes -2 once green or blue has taken the
  // target itself, and stays 0 when both are off, so the highest remaining zone then gets the
  // target.
  int s = 0;
  if (z66)
  {
    set(54, e);
    if (z67)
      set(55, e + 16);
    s = -2;
  }
  else if (z67)
  {
    set(55, e);
    s = -2;
  }
  const int g = e + s;
  // The zones below a zone at g: RED (when on) 2 lower and GRAY 12 lower, else GRAY 2 lower.
  auto zonesBelow = [&](int top) {
    if (z63)
    {
      set(51, top - 2);
      set(50, top - 12);
    }
    else
      set(50, top - 2);
  };
  // The highest enabled zone among yellow, orange and red takes g, and the zones under it are
  // placed relative to it.
  if (z65)
  {
    set(53, g);
    if (z64)
    {
      set(52, g - 2);
      if (z63)
        set(51, g - 4);
      set(50, g - 12);
    }
    else
      zonesBelow(g);
  }
  else if (z64)
  {
    set(52, g);
    zonesBelow(g);
  }
  else if (z63)
  {
    set(51, g);
    set(50, g - 2);
  }
  else if (z66)
  {
    set(54, g + 2);
    set(50, g);
    // Here g is the target minus 2, so g + 2 and g + 18 repeat the values set above for green and
    // blue: target 14 gives 14 and 30 again. The new value in this branch is gray's.
    if (z67)
      set(55, g + 18);
  }
  else if (z67)
  {
    set(55, g + 2);
    set(50, g);
  }
  else
    set(50, g);
}

// ---- What a change does to the meter --------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyParamToMeter(int index, int source)
{
  // A refresh re-applies values already in force, for example after a state load or a new rate. It
  // must not mark the preset as modified or discard the running measurement, so the entries below
  // test this flag before doing such things.
  const bool refresh = source == kParamChangeRefresh;
  // Every preset-controlled parameter, 90 and 96..98 included, marks the preset here; their
  // own entries below only apply the value.
  if (IsPresetControlledParameter(index) && !refresh)
    MarkPresetModified();

  switch (index)
  {
  case LoudnessGraphOffset:
  case LoudnessGraphRange:
  {
    const int range = IntOf(*this, LoudnessGraphRange);
    // The span between the two values is held to at most 70 by moving the offset: range 0 with
    // offset -80 becomes offset -70. A span of exactly 70 is left alone.
    if (range - IntOf(*this, LoudnessGraphOffset) > 70)
    {
      SetParameterValue(LoudnessGraphOffset, range - 70);
      QueueControlsUpdate(LoudnessGraphOffset);
    }
    break;
  }
  case GraphTimeRangeIndex:
  case CustomGraphWindowSeconds:
  {
    const int32_t length = GraphTimeRangeLength(IntOf(*this, GraphTimeRangeIndex), IntOf(*this, CustomGraphWindowSeconds));
    // A rebuild is asked for only when the length really differs, so re-applying the same range
    // keeps the drawn graph.
    if (length != mGraphView.windowLength)
      mGraphView.rebuildRequested.store(true);
    mGraphView.windowLength = length;
    break;
  }
  case GraphFollowsInput:
    if (!refresh)
      mGraphView.viewResetRequested.store(true);
    break;
  case HistogramMode:
  {
    const int mode = IntOf(*this, HistogramMode);
    // Compared with the last applied mode, because hosts can send the same value again and that
    // must not reset the measurement.
    const bool changed = mode != mLastHistogramMode;
    if (!refresh && changed)
    {
      SetParameterValue(GraphFollowsInput, 1.0);
      QueueControlsUpdate(GraphFollowsInput);
    }
    // The four flags are rewritten together so that none stays set from an earlier mode. A value
    // outside the range leaves the engine's flags as they were.
    if (mode >= kHistogramElapsed && mode <= kHistogramContinuous)
    {
      mEngine.elapsedMode = mode == kHistogramElapsed;
      mEngine.timeCodeMode = mode == kHistogramTimeCode;
      mEngine.systemTimeMode = mode == kHistogramSystemTime;
      mEngine.continuousMode = mode == kHistogramContinuous;
    }
    mTransport.mode = mode;
    // Runs after the engine and the transport have received the new mode, so the fresh measurement
    // starts under it.
    if (!refresh && changed)
      ResetMeasurements();
    // Only the wanted state is stored here; the parameter's reaction greys the button on the GUI
    // thread.
    mControlValues.autoButtonGreyed = mode == kHistogramContinuous;
    mLastHistogramMode = mode;
    // The incoming-audio warning starts afresh (its smoother on the GUI thread, below).
    if (mControls.pausedOverlay)
      mControls.pausedOverlay->ClearIncomingAudio();
    // Auto reset gets the default of the chosen mode: off for time code, on for the others. A
    // refresh skips this and so keeps the user's own choice.
    if (!refresh)
    {
      SetAndNotify(AutoReset, mode == kHistogramTimeCode ? 0.0 : 1.0, source);
      QueueControlsUpdate(AutoReset);
    }
    mControlValues.syncPausedGreyed = mode != kHistogramTimeCode;
    break;
  }
  case RelativeGateLu:
    // A disabled gate takes precedence over the chosen LU value, so the factor stays 0 until
    // GateDisabled is switched off and ApplyGateFactor computes it again.
    if (On(*this, GateDisabled))
    {
      mEngine.gateFactor = 0.0;
      SetParameterValue(IntegratedGate, 0.0);
    }
    else
    {
      const int g = IntOf(*this, RelativeGateLu);
      mEngine.gateFactor = std::pow(10.0, g / 10.0);
      // Keeps the IntegratedGate choice in step with the two LU values that have an entry there:
      // -8 selects 1 and -10 selects 2. Other values leave that choice unchanged.
      if (g == -8)
        SetParameterValue(IntegratedGate, 1.0);
      else if (g == -10)
        SetParameterValue(IntegratedGate, 2.0);
    }
    break;
  case IntegratedGate:
    ApplyGateFactor();
    break;
  case GateDisabled:
    ApplyGateFactor();
    break;
  case AutoReset:
    mTransport.autoReset = On(*this, AutoReset) ? 1 : 0;
    // A reset still waiting under the previous setting is dropped when the option is applied.
    mTransport.resetPending = 0;
    break;
  case PauseIntegratedAndLra:
    mEngine.paused = On(*this, PauseIntegratedAndLra) ? 1 : 0;
    break;
  case ChannelLayout:
  {
    int32_t id = IntOf(*this, ChannelLayout);
    // The automatic choice is resolved from the host's layout before the comparison below, so
    // switching from automatic to the same layout chosen by hand keeps the measurement.
    if (id == kChannelLayoutAutomatic)
      id = LayoutFromAutoLayoutResult(AutoLayoutId(GetHostLayout()));
    if (id == mLastLayoutId)
      break;
    mLastLayoutId = id;
    const int channels = ChannelCountForResolvedLayout(id);
    mEngine.layoutChannels = channels;
    mEngine.layoutId = id;
    ApplyDialogueChannels(id);
    if (!refresh)
    {
      ResetMeasurements();
      SetParameterValue(GraphFollowsInput, 1.0);
      QueueControlsUpdate(GraphFollowsInput);
    }
    mLayoutChannels = channels;
    // ShowPeakMeters has the reaction that arranges the window, so its change is run again here.
    // The new channel count is already stored by then.
    ParamChanged(ShowPeakMeters, source);
    break;
  }
  case PeakMeterChannels:
    ParamChanged(ShowPeakMeters, source);
    break;
  case PresetIndex:
    ApplyGateFactor();
    mLastPresetIndex = IntOf(*this, PresetIndex);
    break;
  case CompressGraphs:
    mCompressGraphs = On(*this, CompressGraphs);
    break;
  case EcoTruePeakMode:
    mEngine.SetEcoTruePeak(On(*this, EcoTruePeakMode));
    break;
  case GraphSaving:
    mGraphSavingMode = IntOf(*this, GraphSaving);
    break;
  case MeasurementRunning:
    mMeasuring.store(On(*this, MeasurementRunning) ? 1 : 0);
    break;
  case AbState:
  {
    const int ab = IntOf(*this, AbState);
    // Only a real switch by the user or the host asks for a swap. A refresh just records the
    // state, so that a later repeat of the same value does not swap either.
    if (!refresh && ab != mLastAbState)
    {
      mAbSwapPending.store(ab);
      mGraphView.rebuildRequested.store(true);
      mGraphView.viewResetRequested.store(true);
      // Goes through the queue even on the GUI thread, so the controls are redrawn by the next
      // drain rather than at once.
      QueueGuiReaction(-1, source);
    }
    mLastAbState = ab;
    break;
  }
  case InputGainCorrection:
  {
    const double g = ValueOf(*this, InputGainCorrection);
    // Converts decibels to an amplitude factor: 0 gives 1.0 and -6 about 0.501. At -200 or below
    // the factor is exactly 0, which mutes the input.
    mInputGain = g > -200.0 ? std::pow(10.0, g / 20.0) : 0.0;
    break;
  }
  case DialRelativeThreshold:
    mEngine.dialogue.minimumSpeechPercent = ValueOf(*this, DialRelativeThreshold);
    break;
  case DialGate:
    mEngine.dialogue.dialRelative = IntOf(*this, DialGate) == 1;
    break;
  case MomentaryWindowMs:
    // The cast drops any fraction of the parameter's value, as it does for the short-term window.
    mEngine.SetMomentaryWindow(static_cast<int32_t>(ValueOf(*this, MomentaryWindowMs)));
    break;
  case ShortTermWindowMs:
    mEngine.SetShortTermWindow(static_cast<int32_t>(ValueOf(*this, ShortTermWindowMs)));
    break;
  case ResetGraphCommand:
    // Only the reset button's call: a re-application (a state load, a new rate) keeps the
    // measurement and with it the analysed file.
    if (!refresh && mControls.dropPanel)
      mControls.dropPanel->Job().ForgetResults();
    UpdateDistributions();
    break;
  case ResetMeasurementsCommand:
    // A state load applies this command's parameter too, and must not wipe the measurement by
    // doing so.
    if (!refresh)
    {
      ResetMeasurements();
      SetParameterValue(GraphFollowsInput, 1.0);
      QueueControlsUpdate(GraphFollowsInput);
    }
    break;
  case GraphSamplingType:
    mGraphView.rebuildRequested.store(true);
    break;
  case PlrColorBaseZoneEnabled: case PlrColorRedEnabled: case PlrColorOrangeEnabled:
  case PlrColorYellowEnabled: case PlrColorGreenEnabled: case PlrColorBlueEnabled:
    // Switching one zone moves the thresholds of others, so they are all derived again through the
    // target's entry, which does nothing unless PlrColorsFollowDrTarget is on.
    ParamChanged(DynamicRangeTarget, kParamChangeFromHost);
    break;
  case DynamicRangeTarget:
    ApplyDynamicsThresholdsFromTarget(source);
    break;
  case PlrColorsFollowDrTarget:
    ParamChanged(DynamicRangeTarget, kParamChangeFromHost);
    break;
  case SettingsPanelOpen:
    // The three panels exclude each other. Only opening closes the other two; the closing branch
    // is empty, so these entries cannot call each other in a circle.
    if (On(*this, SettingsPanelOpen))
    {
      SetParamFromGui(ViewPanelOpen, 0.0);
      SetParamFromGui(ExportPanelOpen, 0.0);
    }
    break;
  case ViewPanelOpen:
    if (On(*this, ViewPanelOpen))
    {
      SetParamFromGui(SettingsPanelOpen, 0.0);
      SetParamFromGui(ExportPanelOpen, 0.0);
    }
    break;
  case ExportPanelOpen:
    if (On(*this, ExportPanelOpen))
    {
      SetParamFromGui(SettingsPanelOpen, 0.0);
      SetParamFromGui(ViewPanelOpen, 0.0);
    }
    break;
  case ShowDistributionGraph:
  case ShowHistogramGraph:
  case ShowReadouts:
  case ShowPeakMeters:
    // At least one section has to stay visible while a window exists: when the last of the four is
    // switched off, the readouts are switched back on.
    if (GetGUI() && !On(*this, ShowDistributionGraph) && !On(*this, ShowHistogramGraph) &&
        !On(*this, ShowReadouts) && !On(*this, ShowPeakMeters))
    {
      SetAndNotify(ShowReadouts, 1.0, source);
      QueueControlsUpdate(ShowReadouts);
    }
    break;
  case HideTopBottomBars:
    // Hiding the bars also closes the three panels; showing the bars again does not reopen them.
    if (On(*this, HideTopBottomBars))
    {
      SetAndNotify(ViewPanelOpen, 0.0, source);
      SetAndNotify(ExportPanelOpen, 0.0, source);
      SetAndNotify(SettingsPanelOpen, 0.0, source);
    }
    break;
  case EnableTooltips:
    mControlValues.resizeTooltips = On(*this, EnableTooltips);
    break;
  default:
    break;
  }
}

// ---- What a change does to the window -------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyParamToGui(int index, int source)
{
  // Tested apart from the reaction, because a preset-controlled parameter may have no reaction of
  // its own and still has to mark the caption.
  if (mControls.presetMenu && source != kParamChangeRefresh && IsPresetControlledParameter(index))
    mControls.presetMenu->MarkPresetModified();
  if (const GuiReaction reaction = GuiReactionOf(index))
    reaction(*this, index, source);
}

// Looks up the window reaction of a parameter; null means it has none. ParamChanged asks this on
// whatever thread the change arrives.
Vantrel_Loudness_Meter::GuiReaction Vantrel_Loudness_Meter::GuiReactionOf(int index)
{
  using M = Vantrel_Loudness_Meter;
  // Built at compile time, so a lookup is a plain array read without locking or first-use
  // initialisation. The entries are plain function pointers: a reaction cannot capture anything
  // and gets its state through m. Registering an index twice keeps the later reaction.
  static constexpr std::array<GuiReaction, kPlugParamCount> kReactions = [] {
    std::array<GuiReaction, kPlugParamCount> t{};
    auto on = [&t](std::initializer_list<int> indices, GuiReaction reaction) {
      for (int i : indices)
        t[static_cast<size_t>(i)] = reaction;
    };

    // The check boxes whose value lives in the "Settings" store re-read it (the store's mutex
    // is taken here, on the GUI thread, never on the audio thread).
    for (const StoredCheckBox& box : kStoredCheckBoxes)
      on({box.index}, [](M& m, int index, int) {
        // The row is looked up again because a lambda without captures cannot remember the box of
        // the loop.
        const StoredCheckBox* stored = FindStoredCheckBox(index);
        // Without a settings store the parameter keeps the value it has, and the controls are
        // still brought up to date.
        if (m.mUserSettings && stored)
          m.SetParameterValue(index, m.mUserSettings->GetInt(stored->key, stored->defaultValue) != 0 ? 1.0 : 0.0);
        m.UpdateControlsOf(index);
      });

    on({GraphFollowsInput, MeasurementRunning}, [](M& m, int index, int) { m.UpdateControlsOf(index); });
    // The greyed flags were set by ApplyParamToMeter. The follow control is updated as well,
    // because a change of mode switches GraphFollowsInput on.
    on({HistogramMode}, [](M& m, int, int) {
      SetControlGreyed(m.mControls.autoReset, m.mControlValues.autoButtonGreyed);
      SetControlGreyed(m.mControls.trackingSyncPaused, m.mControlValues.syncPausedGreyed);
      if (m.mControls.pausedOverlay)
        m.mControls.pausedOverlay->RestartWarning();
      m.UpdateControlsOf(GraphFollowsInput);
    });
    on({ChannelLayout, ResetMeasurementsCommand}, [](M& m, int, int) { m.UpdateControlsOf(GraphFollowsInput); });
    on({GraphSaving}, [](M& m, int, int) { SetGroupGreyed(m.mGroups.graphSavingOptions, m.mGraphSavingMode == 0); });
    on({PlrColorBaseZoneEnabled, PlrColorRedEnabled, PlrColorOrangeEnabled, PlrColorYellowEnabled,
        PlrColorGreenEnabled, PlrColorBlueEnabled, LoudnessColorBaseZoneEnabled, LoudnessColorPurpleEnabled,
        LoudnessColorBlueEnabled, LoudnessColorGreenEnabled, LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled},
       [](M& m, int index, int source) {
         // A zone switched on or off: the bar puts its thresholds back in order.
         ColorKnobBase* bar = index <= PlrColorBlueEnabled && index >= PlrColorBaseZoneEnabled ? m.mControls.plrColorBar
                                                                                                 : m.mControls.loudnessColorBar;
         // A refresh leaves the bar alone, so thresholds that were just loaded are not rearranged.
         if (bar && source != kParamChangeRefresh)
           bar->UpdateFromParams();
       });
    on({PlrColorsFollowDrTarget}, [](M& m, int, int) {
      SetGroupHidden(m.mGroups.dynamicsTargetOptions, !On(m, PlrColorsFollowDrTarget));
      // The thresholds follow the target: the bar is greyed and cannot be dragged.
      SetControlGreyed(m.mControls.plrColorBar, On(m, PlrColorsFollowDrTarget));
    });
    on({SettingsPanelOpen, ViewPanelOpen, ExportPanelOpen}, [](M& m, int index, int source) {
      const bool open = On(m, index);
      ControlGroup* window = index == SettingsPanelOpen ? m.mGroups.settingsWindow
                             : index == ViewPanelOpen   ? m.mGroups.viewWindow
                                                        : m.mGroups.exportWindow;
      ControlGroup* buttons = index == ViewPanelOpen ? m.mGroups.viewButton : m.mGroups.settingsButtons;
      // The settings and export panels cover one row of buttons: it shows while neither is
      // open, in whatever order the changes of the three panels arrive (a queue drains them in
      // index order).
      const bool buttonsCovered = index == ViewPanelOpen ? open : On(m, SettingsPanelOpen) || On(m, ExportPanelOpen);
      // In both directions the window is visible at the moment its animation starts: it is shown
      // before the opening animation and hidden only after the closing one has been started.
      if (open)
      {
        SetGroupHidden(window, false);
        SetGroupHidden(buttons, buttonsCovered);
        m.StartOverlayAnimation(index, true, source);
      }
      else
      {
        m.StartOverlayAnimation(index, false, source);
        SetGroupHidden(window, true);
        SetGroupHidden(buttons, buttonsCovered);
      }
    });
    on({ShowDistributionGraph, ShowHistogramGraph, ShowReadouts, ShowPeakMeters},
       [](M& m, int, int) { m.ArrangeLayout(false); });
    on({HistogramView}, [](M& m, int, int) {
      const int view = IntOf(m, HistogramView);
      // Each view's group holds its scales and buttons besides the graph.
      ShowOnly(m.mGroups.graphViews, view);
      ShowOnly(m.mGroups.distributionViews, view);
      // The graphs and distributions themselves are hidden one by one besides their groups. A view
      // outside 0..2 shows none of them.
      for (int v = 0; v < 3; ++v)
      {
        if (IControl* c = m.mViewControls.graphs[static_cast<size_t>(v)])
          c->SetHidden(v != view);
        if (IControl* c = m.mViewControls.distributions[static_cast<size_t>(v)])
          c->SetHidden(v != view);
      }
    });
    on({SettingsPage, ViewPage, ExportPage}, [](M& m, int index, int source) {
      const int count = index == SettingsPage ? 8 : index == ViewPage ? 3 : 4;
      // A reference to the stored page, so the assignment at the end updates the right member.
      // Until then it still holds the page being left, which the animation's direction depends on.
      int32_t& current = index == SettingsPage ? m.mSettingsPage : index == ViewPage ? m.mViewPage : m.mExportPage;
      // Hosts, states and presets can hold a value outside the pages: the nearest page shows.
      const int page = std::clamp(IntOf(m, index), 0, count - 1);
      if (source != kParamChangeRefresh)
        m.StartPageAnimation(index, page == (current + 1) % count, source);
      for (int p = 0; p < count; ++p)
      {
        ControlGroup* group = index == SettingsPage ? m.mGroups.settingsPages[static_cast<size_t>(p)]
                              : index == ViewPage   ? m.mGroups.viewPages[static_cast<size_t>(p)]
                                                    : m.mGroups.exportPages[static_cast<size_t>(p)];
        SetGroupHidden(group, p != page);
      }
      current = page;
    });
    on({AlertsTab}, [](M& m, int index, int source) {
      // Only a click in the window animates the tab; values from the host or a refresh switch it
      // without animation.
      if (source == kParamChangeFromGui)
        m.StartPageAnimation(index, true, source);
      ShowOnly(m.mGroups.alertTabs, IntOf(m, AlertsTab));
    });
    on({DolbyCsvWarningTab}, [](M& m, int index, int source) {
      if (source == kParamChangeFromGui)
        m.StartPageAnimation(index, true, source);
      ShowOnly(m.mGroups.dolbyWarningTabs, IntOf(m, DolbyCsvWarningTab) == 0 ? 0 : 1);
    });
    on({LoudnessSettingsTab}, [](M& m, int index, int source) {
      if (source == kParamChangeFromGui)
        m.StartPageAnimation(index, true, source);
      // Values above 2 show the third tab instead of hiding them all.
      ShowOnly(m.mGroups.loudnessTabs, std::min(IntOf(m, LoudnessSettingsTab), 2));
    });
    on({TruePeakSettingsTab}, [](M& m, int index, int source) {
      if (source == kParamChangeFromGui)
        m.StartPageAnimation(index, true, source);
      ShowOnly(m.mGroups.truePeakTabs, IntOf(m, TruePeakSettingsTab) == 0 ? 0 : 1);
    });
    on({MeterBarType}, [](M& m, int, int) {
      const int type = IntOf(m, MeterBarType);
      // A type outside 0..4 falls back to the last group, so one bar type is always chosen.
      ShowOnly(m.mGroups.meterBarTypes, type < 0 || type > 4 ? 4 : type);
    });
    on({DialReadouts, PersistentIntegratedReadout}, [](M& m, int index, int) {
      const bool dial = On(m, DialReadouts);
      // The larger switch between the two sets of readouts depends on DialReadouts alone. The
      // lines after this block run for both parameters, because either one can change which single
      // readout shows.
      if (index == DialReadouts)
      {
        SetGroupHidden(m.mGroups.normalReadouts, dial);
        SetGroupHidden(m.mGroups.dialReadouts, !dial);
        SetGroupGreyed(m.mGroups.dialSettings, !dial);
        m.UpdateControlsOf(DialReadouts);
      }
      // The integrated readout replaces the short-term one only when both options are on; with
      // dial readouts off, the persistent option has no effect here.
      const bool integratedShown = dial && On(m, PersistentIntegratedReadout);
      SetGroupHidden(m.mGroups.shortTermReadout, integratedShown);
      SetGroupHidden(m.mGroups.integratedReadout, !integratedShown);
    });
    on({HideTopBottomBars}, [](M& m, int, int) { m.StartBarsAnimation(On(m, HideTopBottomBars)); });
    on({EnableTooltips}, [](M& m, int, int) {
      // The resize corner draws light over the tooltip bar while the bar shows.
      if (auto* corner = dynamic_cast<GUIResizeCustomized*>(m.GetResizeControl()))
        corner->SetTooltipsShown(m.mControlValues.resizeTooltips);
      if (IGraphics* gui = m.GetGUI())
      {
        if (IGraphicsResize* resize = m.GetResizeControl())
          m.WindowResized(resize->GetDesignWidth(), resize->GetDesignHeight(), false);
        const int n = gui->GetControlCount();
        // With a resize control present, the last three controls of the list are left out: of 40
        // controls, 0 to 36 are told about the scale. This relies on the order in which the
        // controls were added.
        const int last = m.GetResizeControl() ? n - 3 : n;
        for (int i = 0; i < last; ++i)
          gui->GetControl(i)->OnScaleChanged(gui->GetGUIScale());
      }
    });
    on({ExportFileType}, [](M& m, int, int) {
      const int type = IntOf(m, ExportFileType);
      const ExportKindRow* kind = FindExportKind(type);
      // Image options stay available for kinds with a page renderer and when no kind is chosen. A
      // type without a row in the table counts as having no renderer and greys them.
      SetGroupGreyed(m.mGroups.imageExportOptions, type != kExportNone && !(kind && kind->pageRenderer));
      SetGroupGreyed(m.mGroups.csvExportOptions, type != kExportCsv);
    });
    on({NormalizationRequireHittingTarget}, [](M& m, int, int) {
      SetGroupGreyed(m.mGroups.normalizationHitRange, !On(m, NormalizationRequireHittingTarget));
    });
    on({NormalizationExportPathIndex},
       [](M& m, int, int) { m.mDropPanel.normalizationFolderText = m.NormalizationPathText(); });
    on({DolbyCsvWarning1Enabled, DolbyCsvWarning2Enabled, DolbyCsvWarning3Enabled, DolbyCsvWarning4Enabled,
        DolbyCsvWarning5Enabled, DolbyCsvWarning6Enabled},
       [](M& m, int index, int) {
         // The position in this list selects the options group: index 127 stands third, so it
         // greys dolbyWarningOptions[2]. The numbers must match the six parameters registered
         // above, or a switch would leave its options unchanged.
         static constexpr int kSwitches[6] = {120, 124, 127, 131, 135, 137};
         for (int g = 0; g < 6; ++g)
           if (kSwitches[g] == index)
             SetGroupGreyed(m.mGroups.dolbyWarningOptions[static_cast<size_t>(g)], !On(m, index));
       });
    on({ExportCustomRange}, [](M& m, int, int) { SetGroupGreyed(m.mGroups.customRange, !On(m, ExportCustomRange)); });
    // Texts the controls show (they allocate, so they are set here rather than on the audio path).
    on({PresetIndex}, [](M& m, int, int) { m.mExport.presetName = m.GetSelectedPresetName(); });
    on({ExportAutoPath}, [](M& m, int, int) {
      if (On(m, ExportAutoPath))
        m.mExport.pathEntryTexts = {"INPUT, DESKTOP", "INPUT, DOCUMENTS", "INPUT, CUSTOM"};
      else
        m.mExport.pathEntryTexts = {"DESKTOP", "DOCUMENTS", "CUSTOM"};
      // The texts are stored even when the menu does not exist; an existing menu gets the three
      // entries by their ids 0 to 2.
      if (m.mControls.exportPathMenu)
        for (int id = 0; id < 3; ++id)
          m.mControls.exportPathMenu->SetItemText(id, m.mExport.pathEntryTexts[static_cast<size_t>(id)]);
    });
    return t;
  }();
  // The range test comes first, so the special index -1 and other values outside the table yield
  // null instead of reading past it.
  return index >= 0 && index < kPlugParamCount ? kReactions[static_cast<size_t>(index)] : nullptr;
}
