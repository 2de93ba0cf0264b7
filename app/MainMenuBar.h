#pragma once
// The program's main menu (File, Help) drawn in the window's top bar, right of the view
// button, each title on a dark pill so that it reads on the light bar. A click on a title opens
// its list below it; a click on an item closes the list and hands the item's command to the
// program; a click anywhere else closes it, and so does Escape (the open list holds the
// keyboard).
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"

enum MainMenuCommand : int {
  kCmdAbout = 40005,
  kCmdAppSettings = 40006,
  kCmdQuit = 40007,
  kCmdSaveProject = 40044,
  kCmdSaveProjectAs = 40045,
  kCmdOpenProject = 40046,
  kCmdAnalyzeFile = 40047,
  kCmdNormalizeFile = 40048,
};

class MainMenuBar : public IControl
{
public:
  struct Item
  {
    std::string label;  // empty: a separator
    int command = 0;
  };
  struct Menu
  {
    std::string title;
    std::vector<Item> items;
  };

  // The File and Help menus; onCommand runs on the GUI thread after the list has closed.
  explicit MainMenuBar(std::function<void(int)> onCommand);

  // Asks whether a panel of the meter lies over a rectangle of the bar: while one lies over the
  // titles the bar is neither drawn nor hit (it belongs under the panel).
  void SetCoveredTest(std::function<bool(const Rect&)> covered) { mCovered = std::move(covered); }
  bool IsCovered() const { return mCovered && mCovered(GetTargetRect()); }

  void Draw(IGraphics* g) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  bool IsHit(float x, float y) override;
  // Escape closes the open list and nothing else; other keys are not taken.
  bool OnKeyDown(float x, float y, int key) override;

  // Opens menu index (0 File, 1 Help), or closes with -1.
  void Open(int index);
  int OpenMenu() const { return mOpen; }
  // The rectangle of a title and of the rows of the open menu (GUI units).
  Rect TitleRect(int index) const;
  Rect RowRect(int row) const;
  const std::vector<Menu>& Menus() const { return mMenus; }

  // The titles' top-left corner: beside the top bar's view button (10..40), centred in the
  // 50-point bar.
  static constexpr float kBarLeft = 48.0f;
  static constexpr float kBarTop = 15.0f;
  static constexpr float kBarHeight = 20.0f;
  static constexpr float kRowHeight = 24.0f;
  static constexpr float kSeparatorHeight = 9.0f;
  static constexpr float kListWidth = 190.0f;

private:
  Rect ListRect() const;
  int RowAt(float x, float y) const;
  std::vector<Menu> mMenus;
  std::function<void(int)> mOnCommand;
  std::function<bool(const Rect&)> mCovered;
  int mOpen = -1;
  int mHoverRow = -1;
  int mHoverTitle = -1;
};
