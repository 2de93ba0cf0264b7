// The drop-down menus of the meter's window: created and attached while the meter builds its
// controls, in the order the window lists them. The graphics object owns them; the meter keeps
// the pointers of the menus it drives itself (preset, channel configuration, histogram mode,
// normalisation path, GUI scaling).
#include <vector>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

namespace {

// The command-line tool builds the channel menu but never shows it: its AUTO row cannot be
// chosen there.
constexpr bool kMeterIsCommandLine = VantrelMeterFormatBase::kIsCommandLine;

template <class Menu>
Menu* Attach(IGraphics& gui, Menu* menu, const char* tooltip)
{
  gui.AttachControl(menu);
  if (tooltip)
    menu->SetTooltip(tooltip);
  return menu;
}

}  // namespace

void Vantrel_Loudness_Meter::BuildMenus()
{
  IGraphics* gui = GetGUI();
  if (!gui)
    return;
  using namespace ParameterIndex;

  // Bottom bar: channel configuration and preset.
  mChannelMenu = Attach(*gui, new ChannelDropDownMenu(this, Rect(20, 565, 140, 595), ChannelLayout, -1, kMeterIsCommandLine),
                        "Use this dropdown menu to change the channel configuration.");
  mPresetMenu = Attach(*gui, new StandardDropDownMenu(*mPresets, Rect(160, 565, 300, 595)),
                       "Use this dropdown menu to change the meter preset.");

  // History-graph area.
  mHistogramMenu = Attach(*gui, new HistogramModeDropDownMenu(this, Rect(920, 565, 1080, 595)),
                          "Change the histogram mode. Pro tip: Use the Continuous mode if you are having difficulty obtaining measurements.");

  // Settings panel: LOUDNESS page.
  Attach(*gui, new LoudnessGateDownMenu(this, Rect(1090, 355, 1370, 385)),
         "Use this drop down menu to select the integrated loudness relative gate correction.");
  Attach(*gui, new DialGateDownMenu(this, Rect(1090, 395, 1370, 425)),
         "Use this drop down menu to select DIAL-RELATIVE, which automatically switches between dialog and relative gating based on the minimum dialog threshold.");
  Attach(*gui, new GraphColorsDropDownMenu(this, Rect(1090, 410, 1370, 440), LoudnessGraphColors),
         "Change loudness graph color scheme.");
  Attach(*gui, new LoudnessScaleTypeDropDownMenu(this, Rect(1090, 450, 1370, 480)), "Change loudness scale type.");

  // PEAK METER page.
  Attach(*gui, new GraphColorsDropDownMenu(this, Rect(1090, 305, 1370, 335), TruePeakGraphColors),
         "Change true peak graph color scheme.");
  Attach(*gui, new TruePeakScaleTypeDropDownMenu(this, Rect(1090, 345, 1370, 375)), "Change true peak scale type.");

  // NORMALIZE page.
  mNormalizationPathMenu = Attach(
      *gui,
      new NormalizationPathSelection(this, mUserSettings ? &mUserSettings->Store() : nullptr, gui,
                                     Rect(1090, 125, 1370, 155)),
      "Utilize this control to designate the file path for saving normalized audio.");
  Attach(*gui, new NormalizeFileFormatDropDownMenu(this, Rect(1090, 165, 1370, 195)),
         "Select normalization export file format.");

  // GRAPH page.
  Attach(*gui, new GraphSavingDropDownMenu(this, Rect(1090, 125, 1370, 155)),
         "This option changes graph saving methods. Note: If auto mode is selected, graphs will be saved only in Time Code histogram mode.");

  // EXPORT page.
  Attach(*gui, new ExportFileTypeDropDownMenu(this, Rect(1090, 165, 1370, 195)), "Select the file format for the exported file.");
  Attach(*gui, new TimeCodeFPSDropDownMenu(this, Rect(1090, 435, 1370, 465)), "Set the FPS for timecode calculation.");
  Attach(*gui, new ExportFileResolutionDropDownMenu(this, Rect(1090, 330, 1370, 360)),
         "Choose the resolution for the exported file.");
  Attach(*gui, new ExportAdjustWidthDropDownMenu(this, Rect(1090, 370, 1370, 400)),
         "Automatically expand image based on the measurement time.");
  Attach(*gui, new ExportContentDensityDropDownMenu(this, Rect(1090, 410, 1370, 440)),
         "Adjust the level of detail in the exported graph.");
  Attach(*gui, new ExportContentDownMenu(this, Rect(1090, 450, 1370, 480)),
         "Select the content to be included in the exported file.");
  Attach(*gui, new ExcelTimeIntervalDropDownMenu(this, Rect(1090, 490, 1370, 520)),
         "Set the time interval for the exported CSV file.");

  // View panel: METERS page.
  Attach(*gui, new ReadoutFocusDropDownMenu(this, Rect(20, 285, 300, 315)),
         "Change the position of the focus rectangle (blue square behind the numerical readouts).");
  Attach(*gui, new LoudnessMeterBarTypeDropDownMenu(this, Rect(20, 325, 300, 355)), "Change meter bars type.");
  Attach(*gui, new AutoResizePeakMeterDropDown(this, Rect(20, 365, 300, 395)),
         "Resize peak meters based on the number of channels.");

  // App settings: GRAPHICS page.
  Attach(*gui, new TextSizeDropDownMenu(this, Rect(20, 125, 300, 155)), "Adjust the text scaling.");
  Attach(*gui, new GUIRefreshRateDownMenu(this, Rect(20, 165, 300, 195)),
         "Adjust the refresh rate of the graphs. Pro Tip: Lowering the refresh rate can help conserve resources on slower computers.");
  Attach(*gui, new GraphSamplingTypeDropDownMenu(this, Rect(20, 205, 300, 235)),
         "This will affect how graphs are downsampled when using higher window sizes like 30m or 1h, etc. It could have a dramatic effect on the graph appearance.");
  mGuiScaleMenu = Attach(*gui, new SetGUIScaleDropDownMenu(this, Rect(20, 370, 300, 400)),
                         "Adjust the scaling of the GUI. Hold CTRL/COMMAND key and click and drag the resizing corner to smoothly scale the GUI.");

  // File-analysis panel.
  mAnalysisChannelMenu = Attach(*gui, new ChannelDropDownMenu(this, Rect(870, 60, 1010, 90), FileAnalysisChannelLayout, 0, kMeterIsCommandLine),
                                "Use this dropdown menu to change the channel configuration.");

  // The one list every menu opens, above the menus so that it is drawn over them and takes the
  // presses first while open.
  gui->AttachControl(new VantrelDropDownMenuGlobal(Rect(0, 0, 1390, 605)));
}

void Vantrel_Loudness_Meter::SyncMenuGroupStates()
{
  if (!IsGuiThread())
    return;
  std::vector<int16_t> preset = mPresetMenu ? mPresetMenu->GetGroupStates() : std::vector<int16_t>();
  std::vector<int16_t> channel = mChannelMenu ? mChannelMenu->GetGroupStates() : std::vector<int16_t>();
  // This thread is the record's only writer: comparing needs no lock, replacing does (a state
  // may be saved on the host's thread right now). Nothing is locked while nothing changed.
  const bool presetChanged = mPresetMenu && preset != mMenus.presetGroupStates;
  const bool channelChanged = mChannelMenu && channel != mMenus.channelGroupStates;
  if (!presetChanged && !channelChanged)
    return;
  PlugMutexLock lock(GetMutex());
  if (presetChanged)
    mMenus.presetGroupStates.swap(preset);
  if (channelChanged)
    mMenus.channelGroupStates.swap(channel);
}
