// The settings panel's ANALYZE, NORMALIZE and ADVANCED pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "meter/gui/controls/ValueKnobs.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

// Fills three sibling pages under mGroups.settingsWindow, so the panel group must already be open
// when this runs. Each page follows one pattern: BeginGroup, store the group in
// mGroups.settingsPages, attach the controls, add the version footer, EndGroup. Options that are
// switched on or off together sit in small groups nested inside their page. Control positions are
// absolute, so the attach order within a page need not follow the order on screen.
void GuiLayoutBuilder::BuildSettingsAnalyzeNormalizeAdvancedPages()
{
  IPlugBase* plug = &mMeter.Plug();
  // This can be null: the normalization path menu below gets the address of the inner store only
  // when settings exist, and nullptr otherwise.
  UserSettingsStore* settings = mMeter.GetUserSettings();
  ControlGroup* panel = mGroups.settingsWindow;

  // ANALYZE (listed in attach order; on screen they run 125, 160, 195, 230).
  ControlGroup* analyze = BeginGroup(panel, {kAnchorBottomEdge});
  // The slot follows the list of page names given to PageSwitcher in the panel frame, counted from
  // zero: ANALYZE is the fifth name, hence 4. NORMALIZE and ADVANCED take 5 and 6 in the same way.
  mGroups.settingsPages[4] = analyze;
  // This short form of AttachCheckRow needs only the row's top. With 125 the caption covers 125 to
  // 155 and the box 130 to 150.
  AttachCheckRow("EXPORT AFTER FILE ANALYSIS", 125, AnalyzeAutoExport,
                 "Use this switch to automatically export results after analysis.");
  AttachCheckRow("AUTO RESTORE CHANNEL PRESET", 195, AnalyzeAutoRestoreChannelPreset,
                 "When enabled, the channel configuration prior to analysis will be saved and restored afterwards. Note that the channel configuration will be restored after unpausing the metering.");
  AttachCheckRow("AUTO ADJUST GRAPH WINDOW SIZE", 230, AutoGraphWindowSize,
                 "When enabled, graph window size will be updated from the input audio length.");
  AttachCheckRow("EXPORT AFTER AUDIOSUITE ANALYSIS", 160, MiscParam219,
                 "Use this switch to automatically export results after analysis.");
  AttachVersionFooter();
  EndGroup(analyze);

  // NORMALIZE.
  ControlGroup* normalize = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[5] = normalize;
  // The two menus fill 125 to 155 and 165 to 195. The check rows follow on screen at 215, 250,
  // 285, 320 and 355, 35 apart, and the tolerance row continues that step at 390.
  mControls.normalizationPathMenu =
      Attach(new NormalizationPathSelection(plug, settings ? &settings->Store() : nullptr, &mGui, Rect(1090, 125, 1370, 155)),
             {}, "Utilize this control to designate the file path for saving normalized audio.");
  Attach(new NormalizeFileFormatDropDownMenu(plug, Rect(1090, 165, 1370, 195)), {},
         "Select normalization export file format.");
  // The tooltip is the product's own wording (it describes the option turned off).
  AttachCheckRow("REQUIRE HITTING THE TARGET", 355, NormalizationRequireHittingTarget,
                 "The option enables audio to be deemed normalized even if the integrated loudness falls below the established loudness target.");
  AttachCheckRow("ALWAYS EXPORT MULTI-MONO FILES", 320, AlwaysExportMultiMono,
                 "If enabled, multi channel file will be converted into multi mono files after normalization.");
  AttachCheckRow("WRITE BEXT METADATA", 285, WriteBextMetadata,
                 "Write BWF metadata with loudness values to the normalized file.");
  AttachCheckRow("ENABLE DRAG & DROP NORMALIZE", 215, DragAndDropNormalize, "Enable drag and drop normalization.");
  AttachCheckRow("RENAME NORMALIZED FILE", 250, NormalizedFileNameWithMeasurements,
                 "If enabled, the normalized file will be renamed to contain measurements information.");
  // The tolerance label and knob are greyed together while hitting the target is not required.
  ControlGroup* hitRange = BeginGroup(normalize, {});
  // This group is nested in the NORMALIZE page and has to be closed before the footer is attached;
  // otherwise the footer would join it and be greyed along with the tolerance controls.
  mGroups.normalizationHitRange = hitRange;
  mControls.hitRangeLabel = Attach(new TextDraw(mMeter, "TARGET TOLERANCE +/-", 13, Color(255, 250, 250, 250),
                                                Rect(1090, 390, 1240, 420), 0, 1, false, false, false));
  mControls.hitRangeKnob = Attach(new NormalizationTargetHitRangeKnob(plug, Rect(1250, 390, 1370, 420), 40.0), {},
                                  "Utilize this control to establish an acceptable deviation from the loudness target while maintaining adherence to the requirements of the selected preset.");
  EndGroup(hitRange);
  AttachVersionFooter();
  EndGroup(normalize);

  // ADVANCED.
  ControlGroup* advanced = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[6] = advanced;
  // On screen the page runs: graph saving menu 125, compression 175, true peak 215, analysis time
  // 255, loop reset 295, separator 345, input correction 365, separator 415, GLOBAL SETTINGS 430,
  // session saving 470. Check a new row against this list, because the attach order below does not
  // show which places are taken.
  AttachCaption("MAX ANALYSIS TIME", Rect(1090, 255, 1250, 285), 13, 0);
  Attach(new RamUsageKnob(plug, Rect(1250, 255, 1370, 285), 10.0), {},
         "Preallocate RAM for uninterrupted measurements. Note that if Time Code mode is selected, you will need to have enough hours to cover time on the time code.");
  Attach(new GraphSavingDropDownMenu(plug, Rect(1090, 125, 1370, 155)), {},
         "This option changes graph saving methods. Note: If auto mode is selected, graphs will be saved only in Time Code histogram mode.");
  AttachCheckRow("RESET WHEN AUDIO LOOPS", 295, ResetOnTransportLoop,
                 "If enabled in Elapsed histogram mode, measurements will be reset when the transport loops.");
  AttachCaption("GLOBAL SETTINGS", Rect(1090, 430, 1370, 460), 13, 1);
  Attach(new Separator(mMeter, Rect(1090, 415, 1370, 425)));
  AttachCheckRow("ECO TRUE PEAK", 215, EcoTruePeakMode,
                 "Activating this option will utilize an algorithm for true peak detection of lower quality, based on the ITU-R BS.1770 standard, in order to conserve CPU resources.");
  Attach(new Separator(mMeter, Rect(1090, 345, 1370, 355)));
  ControlGroup* compression = BeginGroup(advanced, {});
  // The compression row sits right under the graph saving menu but in a group of its own, so it
  // can be changed through this handle without touching the menu or the rest of the page.
  mGroups.graphSavingOptions = compression;
  AttachCheckRow("GRAPH COMPRESSION", 175, CompressGraphs,
                 "Activating this option will compress graphs and decrease project file size, but will result in slower saving.");
  EndGroup(compression);
  ControlGroup* appOnly = BeginGroup(advanced, {});
  // One group covers two separate places on the page: the input correction row above the GLOBAL
  // SETTINGS heading and the session row below it. A single call on the group therefore reaches
  // both.
  mGroups.appOnlySettings = appOnly;
  AttachCaption("APP INPUT CORRECTION", Rect(1090, 365, 1250, 395), 13, 0);
  Attach(new InputCorrectionKnob(plug, Rect(1250, 365, 1370, 395), 100.0), {},
         "APP Only: Use this control to offset all measurements. Note: It must be set before measuring the audio signal.");
  AttachCaption("APP AUTO SAVE SESSION", Rect(1090, 470, 1350, 500), 13, 0);
  // Attached by hand because AttachCheckRow creates a ParameterCheckbox, while this box also needs
  // the user settings. The rectangle keeps the same inset as the other rows: 475 to 495 inside a
  // row from 470 to 500.
  mControls.saveAppSessionBox =
      Attach(new ParameterCheckboxGlobal(plug, settings, Rect(1350, 475, 1370, 495), SaveAppSession, "Save App Session"), {},
             "APP Only: Activating this option will restore settings from the previous session when the app is relaunched.");
  // The group is complete before the test below. A standalone program without the command line
  // leaves it active; a plug-in, or any command-line run, greys both captions, the knob and the
  // box.
  EndGroup(appOnly);
  // Input gain and the App-Session exist only in the standalone program.
  if (mCommandLine || plug->GetAPI() != kAPIStandalone)
    appOnly->GrayOut();
  AttachVersionFooter();
  EndGroup(advanced);
}
