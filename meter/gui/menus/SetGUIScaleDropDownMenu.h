#pragma once
// The GUI scaling menu (GuiScaleIndex, 61): applies one of thirteen scales to the resize
// control, asks whether a scale other than 100 % should be kept (NO goes back to the scale
// before the choice), and at every tick writes the actual GUI scale back into its parameter and
// caption, so a scale set with the resize corner shows too (a custom scale as its percentage).
//
// Threads: GUI thread.
#include "meter/gui/menus/SettingsDropDownMenus.h"

class SetGUIScaleDropDownMenu : public SettingsDropDownMenu {
public:
  SetGUIScaleDropDownMenu(IPlugBase* plug, const Rect& rect, int paramIdx = -1);

  // Applies the item's scale (clamped by the resize control) and asks about a scale other than
  // exactly 1.0. Always true.
  bool OnItemChosen(int id) override;
  // "Would you like to keep the GUI scaling of N% ?" (WARNING, YES/NO); NO restores the
  // previous scale.
  void AskKeepScale();
  // Synchronises GuiScaleIndex (255 for a custom scale) with the GUI scale; list theme.
  void UpdateFrame() override;
  // GuiScaleIndex is not kept globally; the resize control keeps the scale.
  void SaveToGlobalSettings() override { SaveParamToGlobalSettings(); }

  // The scale of an item id (0 for an id without an item).
  static double ScaleOfItem(int id);
  double GetPreviousScale() const { return mPreviousScale; }

private:
  float CurrentScale() const;
  double mLastSeenScale = -1.0;
  double mPreviousScale = 1.0;
};
