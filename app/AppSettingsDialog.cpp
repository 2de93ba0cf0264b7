// The App Settings dialog.
#include "app/AppSettingsDialog.h"

#include <algorithm>
#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"

namespace {

const Color kText(255, 250, 250, 250);
const Color kDimText(255, 120, 124, 132);
// The alpha value comes first, so this shade dims the controls below it without hiding them.
const Color kShade(170, 0, 0, 0);
const Color kPanel(255, 36, 39, 45);
const Color kPanelBorder(255, 70, 76, 86);
const Color kPill(255, 54, 60, 69);
const Color kPillDisabled(255, 41, 44, 50);
const Color kAccent(255, 251, 198, 72);
const Color kListBack(255, 30, 32, 37);
const Color kRowSelected(255, 70, 78, 90);
constexpr float kRow = 30.0f;
constexpr float kListRowHeight = 20.0f;

TextStyle Style(float size, const Color& color, int align = kHAlignLeft, const char* font = "OpenSans-SemiBold")
{
  TextStyle s;
  // A font name longer than the field is cut and still ends with a NUL.
  std::snprintf(s.font, sizeof(s.font), "%s", font);
  s.size = size;
  s.color = color;
  s.align = align;
  return s;
}

bool Inside(const Rect& r, float x, float y)
{
  // The right and bottom edges are left out, so a point on the border between two list rows
  // belongs to the lower one only.
  return x >= r.L && x < r.R && y >= r.T && y < r.B;
}

// The labels are indexed by list id, so their order must follow the ids. A larger
// kFirstChannelList without new labels would leave null pointers here.
const char* const kListLabels[AppSettingsModel::kFirstChannelList] = {
  "Driver Type", "Input Device", "Output Device", "Buffer Size", "Audio Sample Rate"};

}  // namespace

// The model is kept by reference and must outlive the dialog. The rectangle is only a starting
// size; Redraw fits it to the design size.
AppSettingsDialog::AppSettingsDialog(AppSettingsModel& model) : IControl(Rect(0, 0, 1050, 630)), mModel(model) {}

void AppSettingsDialog::Show()
{
  mModel.Open();
  mOpen = true;
  SetOpenList(-1);
  Redraw();
}

void AppSettingsDialog::Close()
{
  mOpen = false;
  // Closing the list also gives the key focus back, which a hidden dialog must not keep.
  SetOpenList(-1);
  Redraw();
}

void AppSettingsDialog::Redraw()
{
  if (IGraphics* g = GetGUI())
  {
    SetTargetAndDrawRects(Rect(0, 0, static_cast<float>(std::max(1050.0f, g->GetDesignWidth())),
                               static_cast<float>(std::max(630.0f, g->GetDesignHeight()))));
    // The other controls are marked too, because the translucent shade lies over them: they must
    // be painted afresh beneath it, and again without it after Close.
    g->SetAllControlsDirty(false);
  }
  SetDirty(false);
}

void AppSettingsDialog::SetOpenList(int id)
{
  mOpenList = id;
  IGraphics* g = GetGUI();
  if (!g)
    return;
  // An open list needs the key focus so that Escape reaches OnKeyDown. On closing, the focus is
  // released only if this dialog still holds it, so another control does not lose its own.
  if (id >= 0)
    g->SetKeyFocusControl(this);
  else if (g->GetKeyFocusControl() == this)
    g->SetKeyFocusControl(nullptr);
}

bool AppSettingsDialog::OnKeyDown(float, float, int key)
{
  // Escape closes just the open list and leaves the dialog up; any other key is reported as not
  // handled.
  if (!mOpen || mOpenList < 0 || key != kKeyEscape)
    return false;
  SetOpenList(-1);
  Redraw();
  return true;
}

Rect AppSettingsDialog::ListRect(int id) const
{
  if (id < AppSettingsModel::kFirstChannelList)
  {
    // These are the top edges of the five device lists by id. The gap between 160 and 235 holds
    // the heading of the next group.
    const float rows[] = {100, 130, 160, 235, 265};
    return Rect(250, rows[id], 500, rows[id] + 22);
  }
  // Channel lists fill two columns of 12: k = 13 is the second row of the right column, at left
  // 800 and top 130.
  const int k = id - AppSettingsModel::kFirstChannelList;
  const float left = k < 12 ? 590.0f : 800.0f;
  const float top = 100.0f + (k % 12) * kRow;
  return Rect(left, top, left + 130, top + 22);
}

// Drawing and hit testing both take their rectangles from here, so a moved part stays clickable
// where it is shown.
Rect AppSettingsDialog::PartRect(int part) const
{
  switch (part)
  {
    case kPassThroughBox: return Rect(120, 295, 320, 317);
    case kRestartButton: return Rect(120, 330, 300, 354);
    case kStopButton: return Rect(310, 330, 490, 354);
    case kAlwaysOnTopBox: return Rect(120, 415, 320, 437);
    case kApplyButton: return Rect(655, 555, 740, 581);
    case kOkButton: return Rect(750, 555, 835, 581);
    case kCancelButton: return Rect(845, 555, 930, 581);
    default: return Rect();
  }
}

// The result depends on mOpenList, so callers must ask for rows before they close the list.
Rect AppSettingsDialog::OpenRowRect(int row) const
{
  if (mOpenList < 0)
    return Rect();
  const Rect anchor = ListRect(mOpenList);
  const int n = static_cast<int>(mModel.List(mOpenList).items.size());
  const float height = n * kListRowHeight;
  const float width = std::max(anchor.R - anchor.L, mOpenList <= AppSettingsModel::kOutputList ? 330.0f : 260.0f);
  float top = anchor.B + 2;
  // A list that would pass the panel's bottom edge opens upwards instead: 10 rows on a field with
  // top 430 start at 430 - 2 - 200 = 228. It never starts less than 4 below the panel's top.
  if (top + height > PanelRect().B - 4)
    top = std::max(PanelRect().T + 4, anchor.T - 2 - height);
  float left = anchor.L;
  // Rows can be wider than their field: 260 wide from 800 would end at 1060, so the list is pushed
  // left to stay 4 inside the panel.
  if (left + width > PanelRect().R - 4)
    left = PanelRect().R - 4 - width;
  return Rect(left, top + row * kListRowHeight, left + width, top + (row + 1) * kListRowHeight);
}

void AppSettingsDialog::OnMouseOver(float x, float y, const MouseMod&)
{
  // A name shortened to its row shows in full in the tooltip bar.
  std::string full;
  Rect textRect;
  IGraphics* g = GetGUI();
  if (mOpen && g)
  {
    // While a list is open only its rows are tested, because they may cover other fields.
    if (mOpenList >= 0)
    {
      const SettingsList& list = mModel.List(mOpenList);
      for (int row = 0; row < static_cast<int>(list.items.size()) && full.empty(); ++row)
        if (Inside(OpenRowRect(row), x, y))
        {
          full = list.items[row];
          textRect = RowTextRect(OpenRowRect(row));
        }
    }
    else
    {
      for (int id = 0; id < AppSettingsModel::kListCount && full.empty(); ++id)
        if (Inside(ListRect(id), x, y))
        {
          full = mModel.List(id).Text();
          textRect = ListTextRect(ListRect(id));
        }
    }
    // FitText is called with the size and width used for drawing, so an unchanged result means
    // that the name is already shown in full and needs no tooltip.
    if (!full.empty() && g->FitText(Style(12, kText), full, textRect.W()) == full)
      full.clear();
  }
  // This also runs with an empty text, which clears the tooltip once the mouse has left a
  // shortened name.
  SetTooltip(full.c_str());
}

Rect AppSettingsDialog::ListTextRect(const Rect& list)
{
  // The 20 on the right keep the text clear of the arrow, leaving 102 of a channel list's 130 for
  // the name.
  return Rect(list.L + 8, list.T, list.R - 20, list.B);
}

Rect AppSettingsDialog::RowTextRect(const Rect& row)
{
  return Rect(row.L + 8, row.T, row.R - 6, row.B);
}

void AppSettingsDialog::OnMouseDown(float x, float y, const MouseMod&)
{
  if (!mOpen)
    return;
  // An open list takes the next click wherever it lands: a row is chosen, or the list just closes.
  // The click does not reach a field or button underneath.
  if (mOpenList >= 0)
  {
    // The id is saved because SetOpenList(-1) clears mOpenList before Select needs it. For the
    // same reason the row is searched for first.
    const int list = mOpenList;
    const int n = static_cast<int>(mModel.List(list).items.size());
    int chosen = -1;
    for (int row = 0; row < n && chosen < 0; ++row)
      if (Inside(OpenRowRect(row), x, y))
        chosen = row;
    SetOpenList(-1);
    if (chosen >= 0)
      mModel.Select(list, chosen);
    Redraw();
    return;
  }
  for (int id = 0; id < AppSettingsModel::kListCount; ++id)
    if (Inside(ListRect(id), x, y))
    {
      // An empty list is not opened, since the drop-down code in Draw needs at least one row.
      if (mModel.List(id).enabled && !mModel.List(id).items.empty())
        SetOpenList(id);
      Redraw();
      return;
    }
  // Pass-through, restart and stop react only while the model reports pass-through as enabled, the
  // same condition that greys them out in DrawCheck and DrawButton.
  if (Inside(PartRect(kPassThroughBox), x, y) && mModel.PassThroughEnabled())
    mModel.SetPassThrough(!mModel.PassThrough());
  else if (Inside(PartRect(kAlwaysOnTopBox), x, y))
    mModel.SetAlwaysOnTop(!mModel.AlwaysOnTop());
  else if (Inside(PartRect(kRestartButton), x, y) && mModel.PassThroughEnabled())
    mModel.RestartDevice();
  else if (Inside(PartRect(kStopButton), x, y) && mModel.PassThroughEnabled())
    mModel.StopDevice();
  else if (Inside(PartRect(kApplyButton), x, y))
    mModel.Apply();
  else if (Inside(PartRect(kOkButton), x, y))
  {
    mModel.Ok();
    Close();
    // Close has already redrawn, so the common Redraw at the end is skipped.
    return;
  }
  else if (Inside(PartRect(kCancelButton), x, y))
  {
    Close();
    mModel.Cancel();
    return;
  }
  Redraw();
}

void AppSettingsDialog::DrawList(IGraphics* g, int id)
{
  const SettingsList& list = mModel.List(id);
  const Rect r = ListRect(id);
  g->FillRoundRect(list.enabled ? kPill : kPillDisabled, r, 4.0f);
  const Color& text = list.enabled ? kText : kDimText;
  const Rect textRect = ListTextRect(r);
  g->DrawText(Style(12, text), g->FitText(Style(12, text), list.Text(), textRect.W()).c_str(), textRect);
  // The list's arrow.
  const float cx = r.R - 11, cy = (r.T + r.B) * 0.5f;
  // Four strips, each 1 high and 8, 6, 4 and 2 wide, form a triangle that points down.
  for (int i = 0; i < 4; ++i)
    g->FillRect(text, Rect(cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i));
}

void AppSettingsDialog::DrawButton(IGraphics* g, int part, const char* text)
{
  const Rect r = PartRect(part);
  // This relies on the order of the part ids: those from kApplyButton on are always enabled, so
  // the dialog can be left whatever the device state is.
  const bool enabled = part >= kApplyButton || mModel.PassThroughEnabled();
  g->FillRoundRect(part == kOkButton ? kRowSelected : (enabled ? kPill : kPillDisabled), r, 5.0f);
  g->DrawText(Style(12, enabled ? kText : kDimText, kHAlignCenter), text, r);
}

void AppSettingsDialog::DrawCheck(IGraphics* g, int part, const char* text, bool on, bool enabled)
{
  const Rect r = PartRect(part);
  // The box is 16 high in a part of 22, which leaves 3 above and below.
  const Rect box(r.L, r.T + 3, r.L + 16, r.T + 19);
  g->FillRoundRect(enabled ? kPill : kPillDisabled, box, 3.0f);
  // The mark is drawn for a disabled box as well, in the dim colour, so its state stays visible.
  if (on)
    g->FillRoundRect(enabled ? kAccent : kDimText, Rect(box.L + 4, box.T + 4, box.R - 4, box.B - 4), 2.0f);
  g->DrawText(Style(12, enabled ? kText : kDimText), text, Rect(r.L + 24, r.T, r.R, r.B));
}

void AppSettingsDialog::Draw(IGraphics* g)
{
  if (!mOpen)
    return;
  g->FillRect(kShade, GetDrawRect());
  const Rect panel = PanelRect();
  g->FillRoundRect(kPanelBorder, panel, 8.0f);
  // The border is what remains of the first fill around this one, which is 1 smaller on each side.
  g->FillRoundRect(kPanel, Rect(panel.L + 1, panel.T + 1, panel.R - 1, panel.B - 1), 8.0f);
  g->DrawText(Style(16, kText, kHAlignLeft, "OpenSans-Bold"), "App Settings", Rect(115, 40, 500, 66));

  const TextStyle group = Style(12, kAccent, kHAlignLeft, "OpenSans-Bold");
  g->DrawText(group, "Audio Device Settings", Rect(115, 74, 500, 94));
  g->DrawText(group, "Audio Device Engine", Rect(115, 209, 500, 229));
  g->DrawText(group, "Application Window", Rect(115, 389, 500, 409));
  g->DrawText(group, "Meter Input Channels", Rect(525, 74, 935, 94));

  const TextStyle label = Style(12, kText);
  for (int id = 0; id < AppSettingsModel::kFirstChannelList; ++id)
  {
    const Rect r = ListRect(id);
    g->DrawText(label, kListLabels[id], Rect(120, r.T, 245, r.B));
    DrawList(g, id);
  }
  for (int k = 0; k < kAppMeterChannels; ++k)
  {
    const Rect r = ListRect(AppSettingsModel::kFirstChannelList + k);
    // Channels count from 0 in the code and from 1 on screen.
    const std::string text = "Input " + std::to_string(k + 1);
    g->DrawText(label, text.c_str(), Rect(r.L - 62, r.T, r.L - 4, r.B));
    DrawList(g, AppSettingsModel::kFirstChannelList + k);
  }
  DrawCheck(g, kPassThroughBox, "Audio Pass-Through", mModel.PassThrough(), mModel.PassThroughEnabled());
  DrawButton(g, kRestartButton, "Restart Device");
  DrawButton(g, kStopButton, "Stop Device");
  DrawCheck(g, kAlwaysOnTopBox, "Always On Top", mModel.AlwaysOnTop(), true);
  DrawButton(g, kApplyButton, "Apply");
  DrawButton(g, kOkButton, "OK");
  DrawButton(g, kCancelButton, "Cancel");

  // The open list is painted last because its rows lie over fields and buttons drawn before.
  if (mOpenList >= 0)
  {
    const SettingsList& list = mModel.List(mOpenList);
    const int n = static_cast<int>(list.items.size());
    // The box is spanned from the first to the last row, so it follows a list that opened upwards
    // or was pushed left.
    const Rect first = OpenRowRect(0), last = OpenRowRect(n - 1);
    const Rect box(first.L - 1, first.T - 3, first.R + 1, last.B + 3);
    g->FillRoundRect(kPanelBorder, box, 4.0f);
    g->FillRoundRect(kListBack, Rect(box.L + 1, box.T + 1, box.R - 1, box.B - 1), 4.0f);
    for (int row = 0; row < n; ++row)
    {
      const Rect r = OpenRowRect(row);
      if (row == list.selected)
        g->FillRect(kRowSelected, Rect(r.L + 2, r.T, r.R - 2, r.B));
      const Rect textRect = RowTextRect(r);
      g->DrawText(Style(12, kText), g->FitText(Style(12, kText), list.items[row], textRect.W()).c_str(), textRect);
    }
  }
}
