/*
 * Keeps the scale parameter and the actual GUI scale in step in both directions. A choice goes
 * through OnItemChosen to the resize control and, unless the scale is then 1.0, on to a question
 * that can bring mPreviousScale back. UpdateFrame polls the scale and, when it has changed, writes
 * the matching item id into the parameter.
 */
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"

#include <cmath>
#include <string>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"

namespace {
// Indexed by item id, not by size: ids 11 and 12 are 0.65 and 0.85, although the menu lists them
// between their neighbours.
constexpr double kScales[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0, 0.65, 0.85};
constexpr int kScaleCount = 13;
}  // namespace

SetGUIScaleDropDownMenu::SetGUIScaleDropDownMenu(IPlugBase* plug, const Rect& rect, int)
    : SettingsDropDownMenu(plug, rect, ParameterIndex::GuiScaleIndex, "GUI SCALING",
                           {{0, "50%"}, {11, "65%"}, {1, "75%"}, {12, "85%"}, {2, "100%"}, {3, "125%"},
                            {4, "150%"}, {5, "175%"}, {6, "200%"}, {7, "250%"}, {8, "300%"},
                            {9, "350%"}, {10, "400%"}},
                           "GUI SCALING") {
  mLook.NoMatchCaption = "CUSTOM SCALING";
}

double SetGUIScaleDropDownMenu::ScaleOfItem(int id) {
  return (id >= 0 && id < kScaleCount) ? kScales[id] : 0.0;
}

float SetGUIScaleDropDownMenu::CurrentScale() const {
  IPlugBase* plug = MenuPlug();
  // The resize control's scale comes first, then the GUI's own, then 1.0 when there is neither.
  if (IGraphicsResize* resize = plug ? plug->GetResizeControl() : nullptr) return resize->GetGuiScale();
  IGraphics* gui = plug ? plug->GetGUI() : nullptr;
  return gui ? gui->GetGUIScale() : 1.0f;
}

bool SetGUIScaleDropDownMenu::OnItemChosen(int id) {
  IPlugBase* plug = MenuPlug();
  IGraphicsResize* resize = plug ? plug->GetResizeControl() : nullptr;
  // Must be read before the new scale is set, or NO would restore the scale just chosen.
  mPreviousScale = CurrentScale();
  if (resize && ScaleOfItem(id) > 0.0) {
    resize->SetGuiScale(static_cast<float>(ScaleOfItem(id)));
    resize->SetApplyPending();
  }
  if (CurrentScale() != 1.0f) AskKeepScale();
  return true;
}

void SetGUIScaleDropDownMenu::AskKeepScale() {
  IPlugBase* plug = MenuPlug();
  IGraphics* gui = plug ? plug->GetGUI() : nullptr;
  if (!gui) return;
  const int n = static_cast<int>(CurrentScale() * 100.0f);
  const std::string text = "Would you like to keep the GUI scaling of " + std::to_string(n) + "% ?";
  // The callback uses this menu when the answer arrives, so the menu must still exist then.
  // Answers other than NO change nothing.
  gui->ShowMessageBox(text.c_str(), "WARNING", kMBYesNo, [this](MessageBoxResult result) {
    if (result != kMBResultNo) return;
    IPlugBase* p = MenuPlug();
    if (IGraphicsResize* resize = p ? p->GetResizeControl() : nullptr) {
      resize->SetGuiScale(static_cast<float>(mPreviousScale));
      resize->SetApplyPending();
    }
  });
}

void SetGUIScaleDropDownMenu::UpdateFrame() {
  const double s = CurrentScale();
  // The start value of -1 matches no real scale, so the first tick synchronises.
  if (s != mLastSeenScale) {
    int id = 255;
    for (int i = 0; i < kScaleCount; ++i) {
      // The scale arrives as a float, so 0.65 is not exactly equal to the table's double; the
      // tolerance absorbs the difference.
      if (std::fabs(kScales[i] - s) < 0.0001) {
        id = i;
        break;
      }
    }
    // The percentage is cut, not rounded: a scale of 1.375 shows as "137%".
    if (id == 255) mLook.NoMatchCaption = std::to_string(static_cast<int>(s * 100.0)) + "%";
    if (IParam* p = BoundParam()) {
      p->Set(id);
      SetValue(p->ToNormalized(id));
    }
    SetDirty(false);
    mLastSeenScale = s;
  }
  SettingsDropDownMenu::UpdateFrame();
}
