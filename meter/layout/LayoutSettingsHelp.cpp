// The settings panel's HELP page and the end of the panel.
#include <cctype>
#include <string>

#include "VantrelVersion.h"
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/extras/gui/UpdateNotice.h"
#include "meter/gui/controls/Buttons.h"
#include "meter/gui/controls/InfoPanels.h"
#include "meter/gui/controls/PanelAnimations.h"
#include "meter/gui/controls/ParameterCheckboxes.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"

using namespace ParameterIndex;

namespace {
const Rect kPanel(1070, 0, 1390, 605);
}

// Builds the last page and then closes what BuildSettingsPanelFrameAndLoudnessPage left open: the
// page animation, the window animation and the panel group. It therefore has to run after all the
// other settings pages, since a page attached later would fall outside these pairs.
void GuiLayoutBuilder::BuildSettingsHelpPageAndEnd()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* panel = mGroups.settingsWindow;

  ControlGroup* help = BeginGroup(panel, {kAnchorBottomEdge});
  mGroups.settingsPages[7] = help;
  AttachCaption("AUTO CHECK FOR UPDATES", Rect(1090, 125, 1350, 155), 13, 0);
  // Built by hand because this box takes the user settings as well, which AttachCheckRow does not
  // pass on.
  mControls.enableNewsBox =
      Attach(new ParameterCheckboxGlobal(plug, mMeter.GetUserSettings(), Rect(1350, 130, 1370, 150), EnableNews, "Enable News"),
             {}, "Activating this option will enable notifications for new version releases.");
  Attach(new Separator(mMeter, Rect(1090, 210, 1370, 220)));
  AttachCaption("ENABLE TOOLTIPS", Rect(1090, 165, 1350, 195), 13, 0);
  Attach(new TooltipsParameterCheckbox(plug, Rect(1350, 170, 1370, 190)), {},
         "Deactivating this option will disable tooltips.");
  Attach(new DebugInfo(plug, Rect(1090, 230, 1370, 415)));
  // The handler holds its own copy of the action, so it does not depend on mActions later. If no
  // action was supplied, the handler does nothing. The reset button below works the same way.
  Attach(new ButtonGeneric(plug, Rect(1150, 435, 1310, 460), ShowChangelog, "CHANGELOG",
                           [action = mActions.showChangelog](IControl&) {
                             if (action)
                               action();
                           },
                           12, true));
  Attach(new ButtonGeneric(plug, Rect(1150, 470, 1310, 495), ResetAllSettings, "RESET ALL SETTINGS",
                           [action = mActions.resetAllSettings](IControl&) {
                             if (action)
                               action();
                           },
                           12, false));
  Attach(new Separator(mMeter, Rect(1130, 550, 1330, 560)), {kAnchorMoveWithBottom});
  // Called while the HELP group is still open, so the notice becomes part of this page.
  AttachUpdateNotice();
  // The meter keeps both lines: the controls show them for the life of the window.
  mControls.versionLine = std::string("BY VANTREL V") + kPlugVersionText;
  // Receives the address of the member string. A local string would be gone when this method
  // returns, while the control goes on showing the text.
  mControls.versionText = Attach(new VersionInfoText(mMeter, &mControls.versionLine, 13, Rect(1100, 555, 1360, 585)), {kAnchorMoveWithBottom},
         "I wonder what will happen if I keep clicking...");
  std::string build = std::string("BUILD: ") + kPlugBuildDateText;
  // Upper-cases the whole line, so a month written "Mar" shows as "MAR". The cast to unsigned char
  // is needed because toupper is undefined for negative char values other than EOF.
  for (char& c : build)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  mControls.buildLine = build;
  Attach(new TextDraw(mMeter, mControls.buildLine, 10, Color(255, 180, 180, 180), Rect(1070, 585, 1390, 600), 1, 1, false,
                      false, false),
         {kAnchorMoveWithBottom});
  // Closing HELP here makes the controls below children of the panel rather than of this page.
  EndGroup(help);

  // The panel's end.
  Attach(new UpdateAllPresetsControl(plug, Rect(1070, 555, 1390, 605), SettingsPanelOpen), {kAnchorMoveWithBottom});
  // The ends come in reverse order of the starts: the pages' animation began inside the window's
  // animation, so it must end first. Both starts were stored by the frame method and are
  // dereferenced here.
  mControls.settingsPagesEnd =
      Attach(new EndTabsAnimation(*mControls.settingsPagesStart, plug, kPanel), {kAnchorBottomEdge});
  mControls.settingsWindowEnd =
      Attach(new EndWindowAnimation(*mControls.settingsWindowStart, plug, kPanel), {kAnchorBottomEdge});
  // Closes the group that was opened in the frame method, not in this one.
  EndGroup(panel);
}

// Opens no group of its own, so the notice joins whichever group the caller has open.
void GuiLayoutBuilder::AttachUpdateNotice()
{
  Attach(new UpdateNotice(mMeter, mMeter.GetUserSettings(), mMeter.GetNewsStore(), Rect(1300, 560, 1325, 580)),
         {kAnchorMoveWithBottom}, "Access the newest version of the software.");
}
