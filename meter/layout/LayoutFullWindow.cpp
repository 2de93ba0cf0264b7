// The layers over the whole window and the builder's final steps.
#include "meter/layout/GuiLayoutBuilder.h"

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/analysis/panel/DragAndDropFileBrowse.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/extras/GameAudio.h"
#include "meter/extras/gui/FlappyBirdClone.h"
#include "meter/extras/gui/NewsPannel.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/controls/ToolTipControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"
#include "meter/gui/controls/VantrelMessageBox.h"
#include "meter/gui/menus/VantrelDropDownMenuGlobal.h"

using namespace ParameterIndex;

void GuiLayoutBuilder::BuildFullWindowLayers()
{
  const Rect window(0, 0, 1390, 605);
  const std::initializer_list<int> fill = {kAnchorBottomEdge, kAnchorRightEdge};

  ControlGroup* layers = BeginGroup(mGroups.root, {kAnchorAllEdges});
  AttachNewsPanel();
  AttachGame();
  // The one list every menu opens, above the menus so that it is drawn over them and takes the
  // presses first while open.
  Attach(new VantrelDropDownMenuGlobal(window), fill);
  mControls.dropPanel = Attach(new DragAndDrop(mMeter, window, mControls.dropText, mControls.exporter,
                                               mControls.exportFileName), fill);
  // The continue button of the file-analysis window starts its analyses through the panel.
  if (mControls.fileBrowseContinue)
    mControls.fileBrowseContinue->SetDragAndDrop(mControls.dropPanel);
  EndGroup(layers);
  mGroups.root->End();

  // The tooltip bar is a root of its own: it lies below the meter area and is placed by the
  // window size alone.
  mGroups.tooltipBar = mGui.CreateControlGroup();
  mGroups.tooltipBar->Begin();
  Attach(new ToolTipControl(&mMeter.Plug(), Rect(0, 605, 1390, 630)));
  mGroups.tooltipBar->AddControlAnchor(kAnchorMoveWithBottom);
  mGroups.tooltipBar->AddControlAnchor(kAnchorRightEdge);
  mGroups.tooltipBar->End();

  // The in-window message box covers everything and joins no group; from here on every message
  // box asked of the window is drawn by it. The command-line tool never opens its window: its
  // messages keep going to the process's message sink, where someone sees them.
  mControls.messageBox = Attach(new VantrelMessageBox(Rect(0, 0, 1390, 630)));
  mGui.SetMessageBoxControl(mControls.messageBox);
  mGui.SetUseMessageBoxControl(!mCommandLine);
  ShareGlobalStateStack(mGui, mMeter.GetDrawingStates());
  mGui.SetAllControlsDirty(false);
}

void GuiLayoutBuilder::AttachNewsPanel()
{
  // The news panel over the Settings and News stores.
  mControls.newsPanel = Attach(new NewsPannel(mMeter, mMeter.GetUserSettings(), mMeter.GetNewsStore(), Rect(200, 100, 1190, 500)),
                               {kAnchorBottomEdge, kAnchorRightEdge});
}

void GuiLayoutBuilder::AttachGame()
{
  // The hidden game over the whole meter area: hidden at once, and uncovered by the HELP page's
  // version text.
  GameAudio* audio = mMeter.GetGameAudio();
  if (!audio)
    return;
  mControls.game = Attach(new FlappyBirdClone(mMeter, mMeter.GetUserSettings(), *audio, Rect(0, 0, 1390, 605)),
                          {kAnchorBottomEdge, kAnchorRightEdge}, "Go, Go, Go, Vantly Bird! :)");
  mControls.game->SetHidden(true);
  if (mControls.versionText)
    mControls.versionText->SetRevealTarget(mControls.game);
}
