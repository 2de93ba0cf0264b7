// The meter's window: its construction steps (resize corner, background, the GUI builder, the
// A/B tabs' state size, the graph view's display buffers), opening and closing, resizing,
// maximising, the arrangement of the panel row and the animations of the overlays, pages and
// bars.
#include <algorithm>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"

#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/controls/VantrelMessageBox.h"
#include "meter/gui/controls/WindowChrome.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/layout/GuiLayoutBuilder.h"
#include "meter/layout/LayoutArrange.h"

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
  // First in the control list: everything else draws over it. Its tick applies the window's part
  // of the parameter changes made on other threads (the analysis worker, the audio thread)
  // before the other controls tick and draw: not every deliverable's framework timer reaches
  // the meter's OnIdle (the standalone program's timer calls TimerHook, the command-line tool
  // runs none).
  if (IGraphics* gui = GetGUI())
  {
    auto* background = new VGraphicsBackground(gui, ColorFromRgb(0x1A1C20, 255));
    background->SetTickAction([this] { DrainGuiQueue(); });
    gui->AttachControl(background);
  }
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

// ---- Graph view -----------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ReserveDisplayBuffers(int64_t count)
{
  if (mControls.viewState)
    mControls.viewState->Reserve(count);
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

bool Vantrel_Loudness_Meter::ViewPanelCovers(const Rect& r) const
{
  const ControlGroup* view = mGroups.viewWindow;
  if (!view || !view->GetBounds().Intersects(r))
    return false;
  // The group is hidden at the close click; its controls stay drawn while the panel fades. The
  // fade's own value says so from the first frame: a panel never opened is closed before the
  // animation's first tick has looked at it.
  EndWindowAnimation* end = mControls.viewPanelWindowEnd;
  return !view->IsHiddenInTree() || (end && end->Visibility().GetValue() > 0.0);
}

void Vantrel_Loudness_Meter::StartPageAnimation(int index, bool forward, int)
{
  // The page animations of the overlays: the next page slides towards the right (direction
  // +1), the previous one towards the left. A page's content slides once, with the page: a tab
  // bracket nested in it (the DOLBY CSV page's DIAL / EBU tabs) slides only when its own tabs
  // change. A tab change slides its page's tabs towards the right when the tab clicked lies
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
  if (!pages)
    return;
  if (forward)
    pages->SlideRight();
  else
    pages->SlideLeft();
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
