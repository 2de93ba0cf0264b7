// The order of construction and the placing mechanics every region shares.
#include "meter/layout/GuiLayoutBuilder.h"

#include <string>
#include <utility>

#include "VantrelVersion.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/gui/displays/TextControls.h"

GuiLayoutBuilder::GuiLayoutBuilder(MeterAccess& meter, IGraphics& gui, MeterGroups& groups, MeterViewControls& views,
                                   MeterLayoutControls& controls, MeterLayoutActions actions, bool commandLine)
    : mMeter(meter), mGui(gui), mGroups(groups), mViews(views), mControls(controls), mActions(std::move(actions)),
      mCommandLine(commandLine)
{
}

void GuiLayoutBuilder::Build()
{
  // The root group stays open to the end: every control attached below joins it or one of the
  // groups opened inside it.
  ControlGroup* root = mGui.CreateControlGroup();
  mGroups.root = root;
  root->Begin();

  // Main view.
  BuildTopBar();
  BuildBottomBar();
  BuildPeakMeterColumn();
  BuildMetersReadouts();
  BuildDistributionColumn();
  BuildGraphArea();
  BuildHideBarsButton();

  // Settings panel.
  BuildSettingsPanelFrameAndLoudnessPage();
  BuildSettingsDynamicsAndPeakPages();
  BuildSettingsTargetsPage();
  BuildSettingsAnalyzeNormalizeAdvancedPages();
  BuildSettingsHelpPageAndEnd();

  // The other overlays and windows, then the layers over the whole window (these close the
  // root group and run the final steps).
  BuildExportPanel();
  BuildDolbyWarningsPageAndEnd();
  BuildViewPanel();
  BuildFloatingWindows();
  BuildFullWindowLayers();
}

void GuiLayoutBuilder::AttachControl(IControl* control, std::initializer_list<int> anchors, const char* tooltip)
{
  mGui.AttachControl(control);
  if (anchors.size() > 0 && mGroups.root)
  {
    if (ControlGroup* open = mGroups.root->GetOpenGroup())
    {
      for (int code : anchors)
        open->AddControlAnchor(code, 0.0f);
    }
  }
  // The tooltip goes on the last control of the list, which is the one just attached.
  if (tooltip)
  {
    if (IControl* last = mGui.GetControl(mGui.GetControlCount() - 1))
      last->SetTooltip(tooltip);
  }
}

ControlGroup* GuiLayoutBuilder::BeginGroup(ControlGroup* parent, std::initializer_list<int> anchors)
{
  ControlGroup* group = parent->AddChildGroup();
  for (int code : anchors)
    group->AddGroupAnchor(code);
  group->Begin();
  return group;
}

void GuiLayoutBuilder::EndGroup(ControlGroup* group, bool hidden)
{
  group->End();
  if (hidden)
    group->Hide();
}

void GuiLayoutBuilder::AttachVersionFooter()
{
  Attach(new TextDraw(mMeter, std::string("V") + kPlugVersionText, 10, Color{255, 180, 180, 180},
                      Rect(1110, 585, 1380, 600), 2, 1, false, false, false),
         {kAnchorMoveWithBottom});
}
