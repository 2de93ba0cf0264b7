// The export panel's frame and its EXPORT, RANGE and CONTENT pages.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/panel/LoadPluginState.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/controls/ExportCopyToClipboardIcon.h"
#include "meter/export/controls/ExportFileTypeMenu.h"
#include "meter/export/controls/ExportPathSelection.h"
#include "meter/export/controls/ExportSelectors.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "meter/gui/controls/TimeCodeControl.h"
#include "meter/gui/controls/TransportControls.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"

using namespace ParameterIndex;

namespace {
// All rects in this layout are window coordinates, not offsets from the panel. The panel is 320
// wide (1070 to 1390), and most rows keep a margin of 20, running from 1090 to 1370. Moving this
// rect alone shifts the frame but leaves the rows where they are.
const Rect kPanel(1070, 0, 1390, 605);
}

// Attaches the frame first, so it belongs to the panel group itself and not to a page, then opens
// one child group per page. The EXPORT page has to be built before CONTENT, because it creates the
// exporter that the logo chooser on the CONTENT page is given. mGroups.root must already be set
// and open.
void GuiLayoutBuilder::BuildExportPanel()
{
  IPlugBase* plug = &mMeter.Plug();
  // No EndGroup for this group appears in this method, so the group is still open on return and
  // later controls can join it.
  ControlGroup* panel = BeginGroup(mGroups.root, {kAnchorBottomEdge, kAnchorMoveWithRight});
  mGroups.exportWindow = panel;

  // Frame.
  mControls.exportWindowStart = Attach(new StartWindowAnimation(plug, kPanel, 1), {kAnchorBottomEdge});
  Attach(new WindowBackgroundShadow(plug, kPanel), {kAnchorBottomEdge});
  Attach(new WindowBackground(plug, kPanel, ExportPanelOpen), {kAnchorBottomEdge});
  // Centred on the panel: the middle of 1070 and 1390 is 1230, and the switch reaches 20 to either
  // side.
  Attach(new ExportSwitch(plug, Rect(1210, 5, 1250, 45), ExportPanelOpen, false), {}, "Close the export menu.");
  // Covers the full top strip, including the area of the switch above, and is bound to the same
  // parameter, so both act on one open state.
  Attach(new WindowBackgroundExit(plug, Rect(1070, 0, 1390, 50), ExportPanelOpen), {}, "Close the export menu.");
  // The labels follow the order of the exportPages slots: EXPORT is 0, RANGE 1 and CONTENT 2.
  // Reordering the labels means reordering the slots too.
  Attach(new PageSwitcher(plug, Rect(1090, 60, 1370, 95), ExportPage, {"EXPORT", "RANGE", "CONTENT", "DOLBY CSV"}), {},
         "Switch between export options.");
  // The 4 repeats the number of labels given to the switcher, and the top of 95 is the switcher's
  // bottom edge. Change them together.
  Attach(new PageSwitcherIndicator(plug, Rect(1090, 95, 1370, 110), ExportPage, 4));
  mControls.exportPagesStart = Attach(new StartTabsAnimation(plug, kPanel), {kAnchorBottomEdge});

  // EXPORT.
  ControlGroup* file = BeginGroup(panel, {});
  mGroups.exportPages[0] = file;
  AttachExportCopySummary();
  AttachImportStateButton();
  // The exporter draws with the main graph's view state (the first DisplayProperties attached).
  DisplayProperties* view = nullptr;
  // dynamic_cast yields null for a control of another class, so the loop runs on until the first
  // match and then stops. With no match, view stays null and is passed on like that, so the main
  // graph has to be attached before this panel.
  for (int i = 0; i < mGui.GetControlCount() && !view; ++i)
    view = dynamic_cast<DisplayProperties*>(mGui.GetControl(i));
  // Must come before the path menu and the file name editor: both receive mControls.exporter as a
  // constructor argument and would otherwise be given the value it had before this assignment.
  mControls.exporter = Attach(new ExportCreatePDF(mMeter.GetEngine(), view, mMeter.GetFontFallbacks(), mMeter, Rect(1240, 470, 1380, 510)),
                              {}, "Generate the file.");
  // The copy icon was attached before the exporter existed, so its link is made here, afterwards.
  if (mControls.copySummary)
    mControls.copySummary->SetExporter(mControls.exporter);
  AttachExportPathMenu();
  AttachExportFileNameEditor();
  AttachCaption("FILE NAME", Rect(1080, 370, 1380, 400), 13, 1);
  // A check row takes two rects, one for the label and one for the box. The 20-high box is centred
  // in the 30-high row: 250 + 5 gives 255, and 255 + 20 gives 275. Keep that offset of 5 when
  // moving a row.
  AttachCheckRow("USE INPUT FILE NAME", Rect(1090, 250, 1350, 280), Rect(1350, 255, 1370, 275), ExportAutoName,
                 "Automatically update the export name based on the analyzed file.");
  AttachCheckRow("SAVE IN INPUT FILE FOLDER", Rect(1090, 215, 1350, 245), Rect(1350, 220, 1370, 240), ExportAutoPath,
                 "Automatically update the export path based on the analyzed file.");
  Attach(new ExportFileTypeDropDownMenu(plug, Rect(1090, 165, 1370, 195), ExportFileType), {},
         "Select the file format for the exported file.");
  Attach(new Separator(mMeter, Rect(1090, 355, 1370, 365)));
  EndGroup(file);

  // RANGE.
  ControlGroup* range = BeginGroup(panel, {});
  mGroups.exportPages[1] = range;
  // Attached to the page and not to the customRange group below, so hiding that group leaves the
  // row that turns the custom range on.
  AttachCheckRow("SPECIFY EXPORT RANGE", Rect(1090, 125, 1300, 155), Rect(1350, 130, 1370, 150), ExportCustomRange,
                 "Customize the export range.");
  Attach(new Separator(mMeter, Rect(1090, 170, 1370, 180)));
  // Nested in the RANGE page, so the rows that depend on a custom range can be shown or hidden as
  // one unit.
  ControlGroup* details = BeginGroup(range, {});
  mGroups.customRange = details;
  AttachCheckRow("USE BWF TIME REFERENCE", Rect(1090, 190, 1300, 220), Rect(1350, 195, 1370, 215), BwfTimeReferenceFromFile,
                 "When enabled, the BWF time reference will be taken from the file metadata.");
  AttachCheckRow("SYNC AFTER ANALYSIS", Rect(1090, 225, 1300, 255), Rect(1350, 230, 1370, 250), AutoSyncTimeCode,
                 "Automatically synchronize the timecode after file analysis.");
  Attach(new Separator(mMeter, Rect(1090, 270, 1370, 280)));
  AttachCaption("TIME CODE START", Rect(1090, 290, 1215, 320), 13, 0);
  // The pointers to both time code controls are kept because the sync button further down takes
  // them; both must be attached before it.
  auto* start = Attach(new TimeCodeControl(plug, Rect(1225, 290, 1370, 320), ExportStartTimeCode), {},
                       "Set the starting timecode for the file export.");
  AttachCaption("TIME CODE END", Rect(1090, 330, 1215, 360), 13, 0);
  auto* end = Attach(new TimeCodeControl(plug, Rect(1225, 330, 1370, 360), ExportEndTimeCode), {},
                     "Set the ending timecode for the file export.");
  Attach(new SyncTimeCode(plug, Rect(1285, 370, 1370, 400), start, end), {}, "Manually synchronize the timecode.");
  Attach(new Separator(mMeter, Rect(1090, 415, 1370, 425)));
  Attach(new TimeCodeFPSDropDownMenu(plug, Rect(1090, 435, 1370, 465), TimeCodeFps), {}, "Set the FPS for timecode calculation.");
  // Groups close in reverse order of opening, the inner one before its page.
  EndGroup(details);
  EndGroup(range);

  // CONTENT.
  ControlGroup* content = BeginGroup(panel, {});
  mGroups.exportPages[2] = content;
  // This separator and the row after it sit directly in the CONTENT page, outside the image and
  // CSV groups, so they don't depend on which of those is shown.
  Attach(new Separator(mMeter, Rect(1090, 310, 1370, 320)));
  // Its top of 265 continues the 35-pixel step of the image group's check rows at 160, 195 and
  // 230.
  AttachCheckRow("PRINT SHORT FILE PATHS", Rect(1090, 265, 1345, 295), Rect(1345, 270, 1365, 290), ExportFileNameOnly,
                 "Use file name only instead of the full path.");
  ControlGroup* image = BeginGroup(content, {});
  mGroups.imageExportOptions = image;
  AttachCaption("CUSTOM LOGO", Rect(1090, 125, 1250, 155), 13, 0);
  AttachExportLogoChooser();
  AttachCheckRow("DARK EXPORT THEME", Rect(1090, 160, 1345, 190), Rect(1345, 165, 1365, 185), ExportDarkTheme,
                 "Select between a light or dark theme for the exported file.");
  // The four image menus stand at 330, 370, 410 and 450, a step of 40, but are not attached in
  // that order. Check the rects, not the code order, before placing another.
  Attach(new ExportFileResolutionDropDownMenu(plug, Rect(1090, 330, 1370, 360), ExportResolutionIndex), {},
         "Choose the resolution for the exported file.");
  Attach(new ExportContentDensityDropDownMenu(plug, Rect(1090, 410, 1370, 440), ExportGraphDensity), {},
         "Adjust the level of detail in the exported graph.");
  Attach(new ExportContentDownMenu(plug, Rect(1090, 450, 1370, 480), ExportContent), {},
         "Select the content to be included in the exported file.");
  Attach(new ExportAdjustWidthDropDownMenu(plug, Rect(1090, 370, 1370, 400), ExportExpandWidth), {},
         "Automatically expand image based on the measurement time.");
  AttachCheckRow("GRAPH PATH STROKE", Rect(1090, 195, 1345, 225), Rect(1345, 200, 1365, 220), ExportGraphStroke,
                 "Enable graph stroke.");
  AttachCheckRow("SHOW ALL MEASUREMENTS", Rect(1090, 230, 1345, 260), Rect(1345, 235, 1365, 255), ExportAllMeasurements,
                 "Print all types of measurements in exports.");
  EndGroup(image);
  ControlGroup* csv = BeginGroup(content, {});
  mGroups.csvExportOptions = csv;
  // At 490 this is the next 40-pixel step after the last image menu at 450, so the two groups can
  // be visible together without overlapping.
  Attach(new ExcelTimeIntervalDropDownMenu(plug, Rect(1090, 490, 1370, 520), CsvTimeIntervalIndex), {},
         "Set the time interval for the exported CSV file.");
  EndGroup(csv);
  EndGroup(content);
  // The DOLBY CSV page and the panel's end follow (BuildDolbyWarningsPageAndEnd).
}

void GuiLayoutBuilder::AttachExportCopySummary()
{
  // Linked to the exporter as soon as that is attached (its text summary is what is copied).
  mControls.copySummary = Attach(new ExportCopyToClipboardIcon(Rect(1210, 300, 1370, 330)), {},
                                 "Copy a summary of current measurements to the clipboard.");
}

void GuiLayoutBuilder::AttachImportStateButton()
{
  // Bound to FileDialogBusy by its class.
  mControls.importStateButton =
      Attach(new LoadPluginState(mMeter, Rect(1080, 470, 1220, 510)), {}, "Import a graph memory file.");
}

void GuiLayoutBuilder::AttachExportPathMenu()
{
  // SpareParam28 is in use here despite its name, so it can't be given another purpose without
  // affecting this menu.
  mControls.exportPathMenu = Attach(new ExportPathSelection(mMeter, mMeter.GetUserSettings(), &mGui,
                                                            Rect(1090, 125, 1370, 155), SpareParam28, mControls.exporter),
                                    {}, "Choose the location to save the exported file. Note: analyzed file folder might be used instead.");
}

void GuiLayoutBuilder::AttachExportFileNameEditor()
{
  // Takes the exporter at construction, so it relies on BuildExportPanel having attached that
  // first.
  mControls.exportFileName = Attach(new ExportFileNameSelector(mMeter, Rect(1080, 410, 1380, 440), mControls.exporter),
                                    {}, "Modify the name and title of the exported file.");
}

void GuiLayoutBuilder::AttachExportLogoChooser()
{
  // SpareParam88 is likewise taken, by this chooser. Unlike the path menu and the name editor, the
  // chooser gets the exporter through a setter once it is attached.
  auto* logo = Attach(new BrowseExportLogo(mMeter, mMeter.GetUserSettings(), Rect(1250, 125, 1370, 155), SpareParam88),
                      {}, "Add a custom logo to the exported file.");
  // Hands the exporter the stored logo.
  logo->SetExporter(mControls.exporter);
}
