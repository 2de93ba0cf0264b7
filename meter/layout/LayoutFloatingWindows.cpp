// The preset-targets information, the file-analysis panel, the changelog and what's-new windows.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/panel/DragAndDropFileBrowse.h"
#include "meter/gui/controls/PageScrollControl.h"
#include "meter/gui/controls/InfoPanels.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/controls/Tabs.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"

using namespace ParameterIndex;

namespace {
// Every floating window draws its box inside the same rect over the dimmed window.
const Rect kWindow(310, -20, 1080, 600);
constexpr Color kText{255, 250, 250, 250};
}  // namespace

// Each window is built in the same order: open the group, attach VantrelWindowStart, attach the
// content, attach VantrelWindowEnd, close the group. Content attached outside that bracket would
// not belong to the window. The group pointers are stored in mGroups for use after the build.
void GuiLayoutBuilder::BuildFloatingWindows()
{
  IPlugBase* plug = &mMeter.Plug();
  ControlGroup* root = mGroups.root;

  ControlGroup* info = BeginGroup(root, {kAnchorMoveWithTop, kAnchorMoveWithBottom});
  mGroups.presetTargetsInfo = info;
  mControls.presetTargetsInfo = Attach(new PresetTargetsInfo(plug, Rect(310, 570, 330, 590)), {kAnchorMoveWithBottom});
  EndGroup(info);

  // A window group stays centred and inside the window when it is resized.
  auto beginWindow = [&]() {
    // Creates the group directly on the root, so the keep-inside setting and the centring anchors
    // are in place before Begin. The group is returned open, and the caller must close it with
    // EndGroup.
    ControlGroup* group = root->AddChildGroup();
    group->EnableKeepInsideParent();
    group->AddGroupAnchor(kAnchorCenterHorizontal);
    group->AddGroupAnchor(kAnchorCenterVertical);
    group->Begin();
    return group;
  };

  // File analysis.
  ControlGroup* files = beginWindow();
  mGroups.fileAnalysisWindow = files;
  // This window and the changelog are each tied to a parameter that holds their open state, while
  // the what's-new window is given a callback instead.
  Attach(new VantrelWindowStart(kWindow, FileAnalysisPanelOpen, {}), {kAnchorBottomEdge, kAnchorRightEdge});
  Attach(new TextDraw(mMeter, "CHANNELS", 15, kText, Rect(775, 60, 870, 90), 0, 1, false, false, false));
  mControls.analysisChannelMenu =
      Attach(new ChannelDropDownMenu(plug, Rect(870, 60, 1010, 90), FileAnalysisChannelLayout, 0, mCommandLine),
             {kAnchorMoveWithRight}, "Use this dropdown menu to change the channel configuration.");
  Attach(new MultiTabs(plug, Rect(380, 60, 640, 90), FileAnalysisTab, {"ANALYZE", "NORMALIZE"}), {kAnchorCenterHorizontal},
         "Use these tabs to switch between analysis and normalization.");
  // Called between the window's start and end, so the buttons and the scroll page join this group.
  AttachFileBrowseControls();
  Attach(new VantrelWindowEnd(kWindow), {kAnchorBottomEdge, kAnchorRightEdge});
  EndGroup(files);

  // Changelog.
  ControlGroup* changelog = beginWindow();
  mGroups.changelogWindow = changelog;
  Attach(new VantrelWindowStart(kWindow, ShowChangelog, {}), {kAnchorBottomEdge, kAnchorRightEdge});
  Attach(new TextDraw(mMeter, "CHANGELOG", 22, kText, Rect(350, 50, 1040, 80), 1, 1, false, false, true),
         {kAnchorRightEdge});
  AttachChangelogText();
  Attach(new VantrelWindowEnd(kWindow), {kAnchorBottomEdge, kAnchorRightEdge});
  EndGroup(changelog);

  // What's new: shown from the start when a newer version brought changes the user has not seen.
  ControlGroup* whatsNew = beginWindow();
  mGroups.whatsNewWindow = whatsNew;
  // The capture holds its own copy of the action, so assigning mActions.closeWhatsNew after the
  // build does not change what this window calls.
  Attach(new VantrelWindowStart(kWindow,
                                [action = mActions.closeWhatsNew](IControl*) {
                                  // An unset action is skipped, and the callback then does
                                  // nothing.
                                  if (action)
                                    action();
                                }),
         {kAnchorBottomEdge, kAnchorRightEdge});
  Attach(new TextDraw(mMeter, "WHAT'S NEW", 22, kText, Rect(350, 50, 1040, 80), 1, 1, false, false, true),
         {kAnchorRightEdge});
  AttachWhatsNewText();
  Attach(new VantrelWindowEnd(kWindow), {kAnchorBottomEdge, kAnchorRightEdge});
  EndGroup(whatsNew);
  // Asked once, while the layout is built. An unset isWhatsNewDue counts as not due, and the
  // window is then hidden explicitly.
  if (mActions.isWhatsNewDue && mActions.isWhatsNewDue())
    whatsNew->Show();
  else
    whatsNew->Hide();
}

// Creates both buttons first, then the browse panel, and links them last, since the buttons need a
// pointer to a panel that does not exist when they are attached.
void GuiLayoutBuilder::AttachFileBrowseControls()
{
  auto* clear = Attach(new DragAndDropFileBrowseClearButton(Rect(380, 500, 500, 540)), {kAnchorMoveWithBottom},
                       "All file paths will be cleared.");
  // Kept as a member because BuildFullWindowLayers later connects it to the drop panel; the clear
  // button needs no such link and stays local.
  mControls.fileBrowseContinue =
      Attach(new DragAndDropFileBrowseContinueButton(Rect(860, 500, 1010, 540)),
             {kAnchorMoveWithBottom, kAnchorMoveWithRight}, "Proceed to analyze or normalize the audio.");
  // Only the scroll page is attached; it hands every event on to the browse panel.
  const Rect page(390, 115, 1000, 475);
  // The panel is not an attached control, so this shared pointer is what keeps it alive. It must
  // be set before the scroll page dereferences it, and both use the same page rect.
  mControls.fileBrowsePanel = std::make_shared<DragAndDropFileBrowse>(page);
  Attach(new PageScrollControl(page, *mControls.fileBrowsePanel, 30), {kAnchorBottomEdge, kAnchorRightEdge},
         "Select individual or multi-mono files per channel. Pro tip: Drop individual or multi-mono files in this "
         "section to quickly pre-select them.");
  // Both buttons receive a plain pointer that owns nothing. Replacing fileBrowsePanel later would
  // require setting it on them again.
  clear->SetBrowsePanel(mControls.fileBrowsePanel.get());
  mControls.fileBrowseContinue->SetBrowsePanel(mControls.fileBrowsePanel.get());
}

void GuiLayoutBuilder::AttachChangelogText()
{
  // The text is fetched once per build. Without a callback it is empty, and the text page is
  // attached all the same.
  const std::string text = mActions.changelogText ? mActions.changelogText() : std::string();
  Attach(new MultilineTextPageDraw(mMeter, Rect(370, 90, 1020, 540), text, 0.0), {kAnchorBottomEdge, kAnchorRightEdge});
}

void GuiLayoutBuilder::AttachWhatsNewText()
{
  // Follows the same pattern as the changelog, but from newChangesText and with 400.0 as the last
  // argument where the changelog passes 0.0.
  const std::string text = mActions.newChangesText ? mActions.newChangesText() : std::string();
  Attach(new MultilineTextPageDraw(mMeter, Rect(370, 90, 1020, 540), text, 400.0), {kAnchorBottomEdge, kAnchorRightEdge});
}
