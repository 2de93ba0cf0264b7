// The program's main menu.
#include "app/MainMenuBar.h"

#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"

namespace {

// Keeps one open-menu index, -1 when closed, and derives the list, its rows and the hit tests from
// it, so drawing and clicking share the same geometry. Clicks, hovering and Escape all change that
// index through Open, which also resizes the drawn area and takes or releases the keyboard. A
// chosen command leaves through the callback given at construction.
const Color kTextColor(255, 250, 250, 250);
const Color kTitleBack(255, 36, 39, 45);
const Color kBarHover(255, 54, 60, 69);
const Color kListBack(250, 36, 39, 45);
const Color kListBorder(255, 70, 76, 86);
const Color kRowHover(255, 54, 60, 69);
const Color kSeparator(255, 70, 76, 86);
// One width per menu, in the order of mMenus; a further menu needs an entry here and in the bar's
// width, which is summed in two places.
constexpr float kTitleWidths[2] = {40.0f, 44.0f};

}  // namespace

MainMenuBar::MainMenuBar(std::function<void(int)> onCommand)
  : IControl(Rect(kBarLeft, kBarTop, kBarLeft + kTitleWidths[0] + kTitleWidths[1], kBarTop + kBarHeight)),
    mOnCommand(std::move(onCommand))
{
  mMenus = {
    {"File",
     {{"Open Project", kCmdOpenProject},
      {"Save Project", kCmdSaveProject},
      {"Save Project As", kCmdSaveProjectAs},
      {"", 0},
      {"Analyze File", kCmdAnalyzeFile},
      {"Normalize File", kCmdNormalizeFile},
      {"", 0},
      {"App Settings", kCmdAppSettings},
      {"", 0},
      {"Quit", kCmdQuit}}},
    {"Help", {{"About", kCmdAbout}}},
  };
}

// Titles stand side by side from kBarLeft: Help starts at 48 + 40 = 88 and ends at 132. The index
// is not checked.
Rect MainMenuBar::TitleRect(int index) const
{
  float l = kBarLeft;
  for (int i = 0; i < index; ++i)
    l += kTitleWidths[i];
  return Rect(l, kBarTop, l + kTitleWidths[index], kBarTop + kBarHeight);
}

// Walks down the open list, adding up row heights. In the File menu, row 4 starts at 35 + 4 + 3 *
// 24 + 9 = 120. A closed menu or an unknown row gives an empty rectangle.
Rect MainMenuBar::RowRect(int row) const
{
  if (mOpen < 0)
    return Rect();
  const Rect list = ListRect();
  float t = list.T + 4.0f;
  const auto& items = mMenus[mOpen].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    const float h = items[i].label.empty() ? kSeparatorHeight : kRowHeight;
    if (i == row)
      return Rect(list.L, t, list.R, t + h);
    t += h;
  }
  return Rect();
}

Rect MainMenuBar::ListRect() const
{
  if (mOpen < 0)
    return Rect();
  // Four units of padding above the rows and four below. File has seven rows and three separators:
  // 8 + 168 + 27 = 203.
  float h = 8.0f;
  for (const Item& it : mMenus[mOpen].items)
    h += it.label.empty() ? kSeparatorHeight : kRowHeight;
  const Rect title = TitleRect(mOpen);
  return Rect(title.L, title.B, title.L + kListWidth, title.B + h);
}

int MainMenuBar::RowAt(float x, float y) const
{
  if (mOpen < 0)
    return -1;
  const auto& items = mMenus[mOpen].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    const Rect r = RowRect(i);
    // Separators never match, so they can be neither hovered nor chosen. The right and bottom
    // edges are excluded, so neighbouring rows do not both claim a point.
    if (!items[i].label.empty() && x >= r.L && x < r.R && y >= r.T && y < r.B)
      return i;
  }
  return -1;
}

bool MainMenuBar::IsHit(float x, float y)
{
  // While a list is open every click belongs to the menu (a click outside closes it).
  if (mOpen >= 0)
    return true;
  if (IsCovered())
    return false;
  const Rect r = GetTargetRect();
  return x >= r.L && x < r.R && y >= r.T && y < r.B;
}

void MainMenuBar::Open(int index)
{
  // Set before anything else because ListRect measures the menu that mOpen names. The hovered row
  // belonged to the previous list, so it is dropped.
  mOpen = index;
  mHoverRow = -1;
  if (index >= 0)
  {
    const Rect list = ListRect();
    SetDrawRect(Rect(kBarLeft, kBarTop, list.R, list.B));
  }
  else
  {
    SetDirty(false);
    SetDrawRect(Rect(kBarLeft, kBarTop, kBarLeft + kTitleWidths[0] + kTitleWidths[1], kBarTop + kBarHeight));
  }
  if (IGraphics* g = GetGUI())
  {
    if (index >= 0)
      g->SetKeyFocusControl(this);
    else if (g->GetKeyFocusControl() == this)
      g->SetKeyFocusControl(nullptr);
    g->SetAllControlsDirty(false);
  }
  SetDirty(false);
}

bool MainMenuBar::OnKeyDown(float, float, int key)
{
  if (mOpen < 0 || key != kKeyEscape)
    return false;
  Open(-1);
  return true;
}

void MainMenuBar::OnMouseDown(float x, float y, const MouseMod&)
{
  for (int i = 0; i < static_cast<int>(mMenus.size()); ++i)
  {
    const Rect t = TitleRect(i);
    if (x >= t.L && x < t.R && y >= t.T && y < t.B)
    {
      // A second click on the open title closes its list.
      Open(mOpen == i ? -1 : i);
      return;
    }
  }
  const int row = RowAt(x, y);
  // The command is read before Open(-1), which resets the index this lookup needs. A click outside
  // the rows gives 0 and just closes the list.
  const int command = row >= 0 ? mMenus[mOpen].items[row].command : 0;
  Open(-1);
  if (command != 0 && mOnCommand)
    mOnCommand(command);
}

void MainMenuBar::OnMouseOver(float x, float y, const MouseMod&)
{
  int title = -1;
  for (int i = 0; i < static_cast<int>(mMenus.size()); ++i)
  {
    const Rect t = TitleRect(i);
    if (x >= t.L && x < t.R && y >= t.T && y < t.B)
      title = i;
  }
  const int row = RowAt(x, y);
  if (title != mHoverTitle || row != mHoverRow)
  {
    mHoverTitle = title;
    mHoverRow = row;
    // With a list open, moving onto the other title switches lists without a click.
    if (mOpen >= 0 && title >= 0 && title != mOpen)
      Open(title);
    SetDirty(false);
  }
}

void MainMenuBar::OnMouseOut()
{
  mHoverTitle = -1;
  mHoverRow = -1;
  SetDirty(false);
}

void MainMenuBar::Draw(IGraphics* g)
{
  // Only a closed bar gives way to a panel; an open list is drawn regardless.
  if (mOpen < 0 && IsCovered())
    return;
  TextStyle style;
  std::snprintf(style.font, sizeof(style.font), "%s", "OpenSans-SemiBold");
  style.size = 13.0f;
  style.color = kTextColor;
  for (int i = 0; i < static_cast<int>(mMenus.size()); ++i)
  {
    const Rect t = TitleRect(i);
    g->FillRoundRect(i == mOpen || i == mHoverTitle ? kBarHover : kTitleBack, Rect(t.L + 2, t.T + 1, t.R - 2, t.B - 1),
                     3.0f);
    g->DrawText(style, mMenus[i].title.c_str(), t);
  }
  if (mOpen < 0)
    return;
  const Rect list = ListRect();
  g->FillRoundRect(kListBorder, list, 4.0f);
  g->FillRoundRect(kListBack, Rect(list.L + 1, list.T + 1, list.R - 1, list.B - 1), 4.0f);
  TextStyle rowStyle = style;
  rowStyle.align = kHAlignLeft;
  const auto& items = mMenus[mOpen].items;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
  {
    const Rect r = RowRect(i);
    if (items[i].label.empty())
    {
      const float mid = (r.T + r.B) * 0.5f;
      g->FillRect(kSeparator, Rect(r.L + 8, mid, r.R - 8, mid + 1));
      continue;
    }
    if (i == mHoverRow)
      g->FillRoundRect(kRowHover, Rect(r.L + 4, r.T, r.R - 4, r.B), 3.0f);
    g->DrawText(rowStyle, items[i].label.c_str(), Rect(r.L + 14, r.T, r.R - 8, r.B));
  }
}
