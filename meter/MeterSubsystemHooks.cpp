// The meter's steps that reach into other subsystems: the GUI builder, the window arrangement,
// the preset menu, the game's sound player, the graph view's display buffers, the resize
// corner, global settings, legacy migration, App-Session and user presets. Each is a small named
// function that the meter calls at its point of the construction or of a parameter change.
#include <algorithm>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"

#include <thread>
#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/controls/VantrelMessageBox.h"
#include "meter/gui/controls/WindowChrome.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/layout/GuiLayoutBuilder.h"
#include "meter/layout/LayoutArrange.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/presets/PresetCatalogue.h"
#include "meter/presets/AppSession.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/LegacySettingsMigration.h"
#include "meter/presets/PresetStore.h"

// ---- Window construction ------------------------------------------------------------------

void Vantrel_Loudness_Meter::CreateResizeCorner()
{
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  auto* corner = new GUIResizeCustomized(this, gui);
  // Both edges resize as the corner does: in a plug-in host they are how users resize.
  corner->SetHandleThickness(5);
  corner->SetMinHandleWidth(5);
  corner->SetHandlesEnabled(true);
  corner->SetHandleMode(IGraphicsResize::kHandleBoth);
  corner->SetWindowSizeLimits(1050.0f, 630.0f, 10500.0f, 6300.0f);
  corner->SetWindowSize(1050.0f, 630.0f);
  corner->SetScaleLimits(50.0f, 400.0f);
  SetResizeControl(corner);
}

void Vantrel_Loudness_Meter::AttachBackground()
{
  // First in the control list: everything else draws over it.
  if (IGraphics* gui = GetGUI())
    gui->AttachControl(new VGraphicsBackground(gui, ColorFromRgb(0x1A1C20, 255)));
}

void Vantrel_Loudness_Meter::BuildGui()
{
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  GuiLayoutBuilder builder(*this, *gui, mGroups, mViewControls, mControls, MakeLayoutActions(),
                           VantrelMeterFormatBase::kIsCommandLine);
  builder.Build();
}

void Vantrel_Loudness_Meter::SetAbTabsStateSize(int32_t bytes)
{
  if (mControls.abTabs)
    mControls.abTabs->SetStoredStateThreshold(bytes);
}

// ---- Menus, presets, settings ----------------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyHistogramHostDefault()
{
  // Once per meter when the host is known; the rule itself is the histogram-mode menu's (it
  // writes parameters and calls ParamChanged, which queues its window reactions off the GUI
  // thread: nothing here allocates).
  if (mMenus.histogramHostDefaultApplied)
    return;
  if (mControls.histogramMenu)
  {
    mControls.histogramMenu->ApplyHostDefault();
    mMenus.histogramHostDefaultApplied = mControls.histogramMenu->IsHostDefaultApplied();
  }
  else if (GetHost() != kHostUninit)
    mMenus.histogramHostDefaultApplied = true;
}

void Vantrel_Loudness_Meter::RunLegacySettingsMigration(int32_t storedVersion)
{
  if (mUserSettings)
    ::RunLegacySettingsMigration(*this, *mUserSettings, storedVersion);
}

void Vantrel_Loudness_Meter::LoadGlobalSettings()
{
  GlobalSettings settings(*this);
  const StoredSettingsStatus status = settings.Load();
  if (status == StoredSettingsStatus::kUnreadable)
  {
    // Nothing says the content is bad (a permission, say): the file stays as it is, and no
    // edit is written over it until it can be read again.
    const std::string text = "The global settings file \"" + settings.GetPath() +
                             "\" could not be read (" + settings.GetLastReadError() +
                             "). The default settings are used; the file was left as it is.";
    if (IGraphics* gui = GetGUI())
      gui->ShowMessageBox(text.c_str(), "Error", kMBOk, MessageBoxCallback());
    else
      ShowHeadlessMessageBox(text.c_str(), "Error", kMBOk);
    return;
  }
  if (status != StoredSettingsStatus::kDamaged)
    return;
  // A damaged "Settings-Global" is kept aside rather than replaced by the next edit, and the
  // user learns why the kept options are gone.
  const bool kept = settings.SetAsideDamagedFile();
  std::string text = "The global settings file could not be read. The default settings are used.";
  if (kept)
    text += "\nThe damaged file was kept as \"" + settings.GetBackupPath() + "\".";
  if (IGraphics* gui = GetGUI())
    gui->ShowMessageBox(text.c_str(), "Error", kMBOk, MessageBoxCallback());
}

void Vantrel_Loudness_Meter::ApplyPreset(int index)
{
  mPresets->ApplyPreset(index);
}

std::string Vantrel_Loudness_Meter::GetSelectedPresetName()
{
  return mPresets ? mPresets->GetSelectedPresetName() : std::string();
}

bool Vantrel_Loudness_Meter::UserPresetExists(int index)
{
  // 500 + N names the preset file number N (not a position in the list).
  return index >= kFirstUserPreset && PresetCatalogue::PresetIdExists(*this, index);
}

std::string Vantrel_Loudness_Meter::NormalizationPathText()
{
  switch (static_cast<int>(GetParam(ParameterIndex::NormalizationExportPathIndex)->Value()))
  {
  case 0:
    return "***CURRENT***";
  case 1:
    return "***SUBDIR***";
  default:
    // The folder the normalisation path menu holds (desktop, documents or the chosen one).
    return mControls.normalizationPathMenu ? mControls.normalizationPathMenu->GetExportPath() : std::string();
  }
}

void Vantrel_Loudness_Meter::WriteAppSession()
{
  // The window is gone by now: a failed write can only go to the message sink.
  if (!GetAppSessionPath(*this).Save())
    ShowHeadlessMessageBox("The app session could not be saved. The previous session file is kept.", "Error", kMBOk);
}

void Vantrel_Loudness_Meter::RestoreAppSession()
{
  if (GetAppSessionPath(*this).Load(kParamChangeRefresh))
  {
    // A restored graph selection would freeze the graphs on a measurement that is gone: the
    // graphs' selection is cleared and they follow the input again, as a click on the
    // selection indicator does.
    const IParam* start = GetParam(ParameterIndex::SelectionStart);
    const IParam* end = GetParam(ParameterIndex::SelectionEnd);
    if ((start && start->Value() >= 0.0) || (end && end->Value() >= 0.0))
    {
      if (mViewControls.selection)
        mViewControls.selection->Clear();
      else
      {
        SetParameterValue(ParameterIndex::SelectionStart, -1.0);
        SetParameterValue(ParameterIndex::SelectionEnd, -1.0);
        mRecalculate.WaitForWorker();
        mRecalculate.ClearSelection();
      }
      SetParamAndNotify(ParameterIndex::GraphFollowsInput, 1.0, kParamChangeFromGui);
    }
  }
  // Every parameter applied twice (the second pass sees the groups the first one arranged),
  // then every control drawn anew.
  NotifyAllParamsChanged();
  NotifyAllParamsChanged();
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(false);
}

// ---- Graph view -----------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ReserveDisplayBuffers(int64_t count)
{
  if (mControls.viewState)
    mControls.viewState->Reserve(count);
}

// ---- Game sound -----------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ResetGameAudio(double rate)
{
  mGameAudio.Reset(rate);
}

void Vantrel_Loudness_Meter::RenderGameSound(double* out, int frames, double gain)
{
  // The output is already zeroed; the player mixes its voices into it.
  mGameAudio.Render(out, frames, gain);
}

void Vantrel_Loudness_Meter::ReleaseGameSounds()
{
  // GUI thread: the audio block no longer plays the sounds once the decoded byte is clear.
  mGameAudio.ReleaseSounds();
}

// ---- Animations and window arrangement --------------------------------------------------------

void Vantrel_Loudness_Meter::StartOverlayAnimation(int index, bool open, int source)
{
  const bool refresh = source == kParamChangeRefresh;
  // The view panel lies at the left edge: it comes in towards the right and leaves to the left.
  // The settings and export panels lie at the right edge: they come in from the right and leave
  // to the right. A re-notification puts a panel in place at once but still fades it in; an
  // opening slides the panel's pages in with it.
  const bool view = index == ParameterIndex::ViewPanelOpen;
  EndWindowAnimation* end = view                                         ? mControls.viewPanelWindowEnd
                            : index == ParameterIndex::SettingsPanelOpen ? mControls.settingsWindowEnd
                            : index == ParameterIndex::ExportPanelOpen   ? mControls.exportWindowEnd
                                                                         : nullptr;
  EndTabsAnimation* pages = view                                         ? mControls.viewPanelTabsEnd
                            : index == ParameterIndex::SettingsPanelOpen ? mControls.settingsPagesEnd
                            : index == ParameterIndex::ExportPanelOpen   ? mControls.exportPagesEnd
                                                                         : nullptr;
  if (!end)
    return;
  if (open)
  {
    end->BeginOpen();
    if (view)
      end->SlideRight();
    else
      end->SlideLeft();
    if (refresh)
      end->FinishNow();
    else if (pages && view)
      pages->SlideRight();
    else if (pages)
      pages->SlideLeft();
    return;
  }
  end->BeginClose(refresh);
  if (view)
    end->SlideLeft();
  else
    end->SlideRight();
  if (refresh)
    end->FinishNow();
}

void Vantrel_Loudness_Meter::StartPageAnimation(int index, bool forward, int)
{
  // The page animations of the overlays: the next page slides towards the right (direction
  // +1), the previous one towards the left. The export panel's DOLBY CSV tabs slide with its
  // pages. A tab change slides its page's tabs towards the right when the tab clicked lies
  // right of the one before (its strip keeps that), else towards the left.
  const auto tabs = [&](MultiTabs* strip, EndTabsAnimation* end) {
    if (!strip || !end || strip->SwitchDirection() == 0)
      return;
    if (strip->SwitchDirection() > 0)
      end->SlideRight();
    else
      end->SlideLeft();
  };
  switch (index)
  {
  case ParameterIndex::AlertsTab:
    tabs(mControls.alertTabs, mControls.alertTabsEnd);
    return;
  case ParameterIndex::DolbyCsvWarningTab:
    tabs(mControls.dolbyWarningTabs, mControls.dolbyWarningTabsEnd);
    return;
  case ParameterIndex::LoudnessSettingsTab:
    tabs(mControls.loudnessTabs, mControls.loudnessTabsEnd);
    return;
  case ParameterIndex::TruePeakSettingsTab:
    tabs(mControls.truePeakTabs, mControls.truePeakTabsEnd);
    return;
  default:
    break;
  }
  EndTabsAnimation* pages = index == ParameterIndex::SettingsPage ? mControls.settingsPagesEnd
                            : index == ParameterIndex::ExportPage ? mControls.exportPagesEnd
                            : index == ParameterIndex::ViewPage   ? mControls.viewPanelTabsEnd
                                                                  : nullptr;
  for (EndTabsAnimation* end : {pages, index == ParameterIndex::ExportPage ? mControls.dolbyWarningTabsEnd : nullptr})
  {
    if (!end)
      continue;
    if (forward)
      end->SlideRight();
    else
      end->SlideLeft();
  }
}

void Vantrel_Loudness_Meter::StartBarsAnimation(bool slideOut)
{
  if (!mBarsAnimation)
    return;
  const bool inPhase = mBarsAnimation->GetDirection() == 0 && mBarsAnimation->GetValue() > 0.0;
  if (slideOut && !inPhase)
    mBarsAnimation->StartIn();
  else if (!slideOut && inPhase)
    mBarsAnimation->StartOut();
}

void Vantrel_Loudness_Meter::GuiOpened()
{
  mWindowOpen = true;
  // The system fallback families are read when a window first draws.
  if (IGraphics* gui = GetGUI(); gui && mFontFallbacks)
    mFontFallbacks->RegisterFallbacks(*gui);
  if constexpr (VantrelMeterFormatBase::kIsStandaloneProgram)
  {
    const IParam* save = GetParam(ParameterIndex::SaveAppSession);
    if (save && save->GetBool() && !mAppSessionRestored)
    {
      RestoreAppSession();
      mAppSessionRestored = true;
    }
  }
}

void Vantrel_Loudness_Meter::GuiClosed()
{
  mWindowOpen = false;
}

void Vantrel_Loudness_Meter::WindowResized(float width, float height, bool restored)
{
  mWindowWasOpened = mWindowWasOpened || restored;
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  double barsOffset = 0.0;
  if (mBarsAnimation)
  {
    mBarsAnimation->Update(false);
    barsOffset = mBarsAnimation->GetValue();
  }
  const bool tooltips = GetParam(ParameterIndex::EnableTooltips)->GetBool();
  const bool graphFollows = mWindowWasOpened && GetParam(ParameterIndex::ShowHistogramGraph)->GetBool();
  const float usable = PlaceWindowContent(mGroups, width, height, tooltips, barsOffset, graphFollows);
  if (mControls.messageBox)
    mControls.messageBox->SetTargetAndDrawRects(Rect(0, 0, width, usable));
  gui->SetAllControlsDirty(false);
}

void Vantrel_Loudness_Meter::SetWindowMaximized(bool maximized)
{
  mWindowMaximized = maximized;
  if (IGraphicsResize* corner = GetResizeControl())
  {
    // A maximised window has no size to drag: the corner and the edge handles go.
    corner->SetMaximized(maximized);
    corner->SetResizeEnabled(!maximized);
  }
  if (ControlGroup* options = mGroups.windowSizeOptions)
  {
    if (maximized)
      options->GrayOwnControls();
    else
      options->UngrayOwnControls();
  }
  // An arrangement asked for while maximised takes its window limits now.
  if (!maximized)
    ArrangeLayout(false);
}

void Vantrel_Loudness_Meter::ArrangeLayout(bool applyNow)
{
  if (!mGroups.root)
    return;
  ColumnChoice choice;
  choice.peakMeters = GetParam(ParameterIndex::ShowPeakMeters)->GetBool();
  choice.readouts = GetParam(ParameterIndex::ShowReadouts)->GetBool();
  choice.distribution = GetParam(ParameterIndex::ShowDistributionGraph)->GetBool();
  choice.graph = GetParam(ParameterIndex::ShowHistogramGraph)->GetBool();
  // The bars' count: the parameter, or the layout's channels when it is below 1 (the arrangement
  // limits it to the bars that exist). Counted without building the channel names: a layout
  // change of the audio path arrives here and allocates nothing.
  choice.peakChannels = static_cast<int>(GetParam(ParameterIndex::PeakMeterChannels)->Value());
  if (choice.peakChannels < 1)
    choice.peakChannels = ChannelCountForLayout(Owner(), static_cast<ChannelLayoutId>(GetParam(ParameterIndex::ChannelLayout)->Value()));
  choice.barsWidth = mControls.peakBarsBuiltWidth;
  const ColumnArrangement arrangement = ArrangeColumns(mGroups, choice);
  if (mControls.presetTargetsInfo)
    mControls.presetTargetsInfo->SetHidden(!arrangement.presetTargetsShown);
  if (mControls.browseFile)
    mControls.browseFile->SetHidden(!arrangement.browseFileShown);

  IGraphicsResize* corner = GetResizeControl();
  // While maximised the window keeps its size; restoring it arranges again.
  if (!corner || mWindowMaximized)
    return;
  if (arrangement.graphEnd == 0.0f || arrangement.graphEnd > corner->GetDesignWidth())
  {
    corner->SetWindowSizeLimits(0.0f, 0.0f, 13900.0f, 6300.0f);
    corner->SetWindowSize(arrangement.contentWidth, corner->GetDesignHeight());
  }
  corner->SetWindowSizeLimits(arrangement.minWidth, 630.0f, arrangement.maxWidth, 6300.0f);
  if (applyNow)
    corner->ApplyWindowSize();
  else
    corner->SetApplyPending();
}

// ---- Engine support -------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyDialogueChannels(int32_t layoutId)
{
  mEngine.dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layoutId));
}

void Vantrel_Loudness_Meter::StartIntegrationSegment()
{
  mEngine.StartIntegrationSegment();
}

void Vantrel_Loudness_Meter::ResetEngine()
{
  PlugMutexLock lock(GetMutex());
  // Under the plug lock the byte is set only while this thread runs an audio block, which
  // must not wait for another thread.
  if (mAudioProcessing.load() != 0)
  {
    mEngine.ResetWithoutWaiting();
    return;
  }
  // A report being formatted reads the histories without the lock; it never takes the lock
  // again before it ends, so waiting here cannot deadlock.
  while (mHistoryReaders.load() > 0)
    std::this_thread::yield();
  mEngine.Reset();
  mEngine.StartIntegrationSegment();
  mEngine.timeCodeSamples = 0;
}
