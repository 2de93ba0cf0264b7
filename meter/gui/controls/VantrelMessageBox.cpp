/*
 * Queues message requests and plays them one after another through a single opening value, mOpen.
 * A request is built on the caller's thread and waits in mPending; the timer tick moves it to
 * mShown, whose front entry is the one drawn and clicked. Draw lays out the buttons and stores
 * their rectangles in the request, and the mouse handlers test those. A click marks the front as
 * closing and answers the caller, and later ticks fade the box out and drop the entry. The lock
 * covers mPending alone, so mShown must stay on the GUI thread.
 */
#include "meter/gui/controls/VantrelMessageBox.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VectorIcons.h"

namespace {

constexpr const char* kCaptionFont = "OpenSans-ExtraBold";
constexpr const char* kTextFont = "OpenSans-SemiBold";
const Color kWhite(255, 250, 250, 250);
const Color kAccentFill(255, 101, 148, 245);
const Color kButtonFill(76, 200, 200, 200);

// Upper case character by character; bytes of multi-byte characters are left as they are.
std::string UpperCase(const char* text)
{
  std::string s = text ? text : "";
  for (char& c : s)
  {
    // std::toupper is undefined for negative values, which a plain char above 0x7F can be, hence
    // the unsigned copy.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80)
      c = static_cast<char>(std::toupper(u));
  }
  return s;
}

// The rectangle stays zero here; Draw fills it in once the box size is known.
MessageBoxButton Button(const char* label, MessageBoxResult result, bool accent)
{
  MessageBoxButton b;
  b.label = label;
  b.result = result;
  b.accent = accent;
  return b;
}

void SelectFont(vgraphics_text& layout, DrawContext& ctx, const char* name)
{
  layout.SetFontId(ctx.fonts.Find(name));
}

}  // namespace

bool MessageBoxRequest::SameMessage(const MessageBoxRequest& o) const
{
  // Comparing the closing flag keeps a box that is fading out from counting as a duplicate: its
  // caller has been answered, so the same message raised again queues behind it as a new question.
  return closing == o.closing && caption == o.caption && text == o.text && type == o.type;
}

MessageBoxResult MessageBoxRequest::NeutralResult() const
{
  // The low four bits select the button set; higher bits of the type are ignored here and in
  // ButtonsForType, so both must use the same mask.
  switch (type & 0xF)
  {
    case kMBOkCancel:
    case kMBYesNoCancel:
    case kMBRetryCancel:
      return kMBResultCancel;
    case kMBYesNo:
      return kMBResultNo;
    default:
      // A plain box, and every type whose only button is OK.
      return kMBResultOk;
  }
}

std::deque<MessageBoxButton> VantrelMessageBox::ButtonsForType(MessageBoxType type)
{
  // The position in the list is also the index into mLooks and decides the place on screen, so
  // reordering a set moves its buttons.
  switch (type & 0xF)
  {
    case kMBOk: return {Button("OK", kMBResultOk, true)};
    case kMBOkCancel: return {Button("CANCEL", kMBResultCancel, false), Button("OK", kMBResultOk, true)};
    case kMBYesNoCancel:
      return {Button("CANCEL", kMBResultCancel, false), Button("NO", kMBResultNo, false),
              Button("YES", kMBResultYes, true)};
    case kMBYesNo: return {Button("NO", kMBResultNo, false), Button("YES", kMBResultYes, true)};
    case kMBRetryCancel: return {Button("RETRY", kMBResultRetry, true), Button("CANCEL", kMBResultCancel, false)};
    default:
      // No caller passes another type; one OK keeps such a request from blocking the window.
      return {Button("OK", kMBResultOk, true)};
  }
}

VantrelMessageBox::VantrelMessageBox(const Rect& rect) : IControl(rect, -1)
{
  // This one value drives the fade, the content's slide and the hidden flag. The closing time set
  // below is only a start value, as OnTimerTick changes it.
  mOpen.SetRange(0.0, 1.0);
  mOpen.SetEasing(kEaseQuintOut);
  mOpen.SetInDuration(0.3);
  mOpen.SetOutDuration(0.6);
}

void VantrelMessageBox::OnInit()
{
  mTextLayout.SetTextOwner(GetGUI());
  mCaptionLayout.SetTextOwner(GetGUI());
  AttachNodeTo(mOpen, *this);
}

void VantrelMessageBox::ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                                       MessageBoxCallback callback)
{
  // The request is complete before the lock is taken, so other threads wait only for the push.
  MessageBoxRequest r;
  r.caption = UpperCase(caption);
  r.text = text ? text : "";
  r.type = type;
  r.callback = std::move(callback);
  r.buttons = ButtonsForType(type);
  std::lock_guard<std::mutex> lock(mLock);
  mPending.push_back(std::move(r));
}

size_t VantrelMessageBox::PendingCount()
{
  std::lock_guard<std::mutex> lock(mLock);
  return mPending.size();
}

void VantrelMessageBox::OnTimerTick()
{
  // At most one request moves per tick. The flag is needed because a default-made request cannot
  // be told from a real one with empty texts.
  bool moved = false;
  MessageBoxRequest incoming;
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mPending.empty())
    {
      incoming = std::move(mPending.front());
      mPending.pop_front();
      moved = true;
    }
  }
  if (moved)
  {
    // An identical message already queued or on screen is replaced. Its caller still gets an
    // answer (the button that changes nothing), so nobody waits for ever; outside the lock, as a
    // callback may raise a new message.
    std::vector<std::pair<MessageBoxCallback, MessageBoxResult>> replaced;
    // Erasing returns the next position, so the iterator advances by itself only when nothing was
    // erased. With A and B shown, a new A removes the old one and joins the end, giving B, A.
    for (auto it = mShown.begin(); it != mShown.end();)
    {
      if (it->SameMessage(incoming))
      {
        // The callback is moved out before the entry is erased. NeutralResult reads only the type,
        // so the order in which the two arguments are evaluated does not matter.
        if (it->callback)
          replaced.emplace_back(std::move(it->callback), it->NeutralResult());
        it = mShown.erase(it);
      }
      else
        ++it;
    }
    // The list is in its final state before the first callback runs, so no callback can disturb
    // the loop above.
    mShown.push_back(std::move(incoming));
    for (auto& r : replaced)
      r.first(r.second);
  }

  if (mShown.empty())
  {
    // An earlier quick close may have left 0.15 here, so the normal time is put back.
    mOpen.SetOutDuration(0.6);
    StartOutIfIn(mOpen);
  }
  else
  {
    MessageBoxRequest& front = mShown.front();
    if (!front.closing)
      StartInIfOut(mOpen);
    else
    {
      // The entry goes only once the box has faded out, so its text stays visible during the fade.
      // After the pop the reference front is dangling and must not be used; the size tested next
      // is the one after the removal.
      if (mOpen.GetValue() < 0.001)
        mShown.pop_front();
      // A box closes quickly when another request waits behind it.
      mOpen.SetOutDuration(mShown.size() >= 2 ? 0.15 : 0.6);
      StartOutIfIn(mOpen);
    }
  }

  // The limit matches the one for dropping a request. A box that starts to open stays hidden until
  // the animation has moved past it.
  const bool hide = mOpen.GetValue() < 0.001;
  // The class's own SetHidden does nothing, so the base version has to be named; an unqualified
  // call would leave the flag unchanged.
  if (IsHidden() != hide)
    IControl::SetHidden(hide);
}

void VantrelMessageBox::Draw(IGraphics* graphics)
{
  if (mShown.empty() || !mDrawContext || !graphics)
    return;
  DrawContext& ctx = *mDrawContext;
  MessageBoxRequest& R = mShown.front();
  // mLooks has kMaxButtons entries, so further buttons are neither laid out nor drawn.
  const int n = static_cast<int>(std::min<size_t>(R.buttons.size(), kMaxButtons));
  const double p = mOpen.GetValue();

  SelectFont(mCaptionLayout, ctx, kCaptionFont);
  SelectFont(mTextLayout, ctx, kTextFont);

  // The texts wrap within this area: a draw rectangle 1000 wide gives 880 after the margins, cut
  // to 600 around the same centre.
  Rect area(mDrawRect.L + 60, mDrawRect.T + 60, mDrawRect.R - 60, mDrawRect.B - 60);
  if (area.W() > 600)
  {
    const float cx = (area.L + area.R) / 2;
    area.L = cx - 300;
    area.R = cx + 300;
  }

  // Each button takes a slot of 160 in a row or 40 in a stack. Three need a width of 480; in an
  // area of 400 they are stacked instead, 150 wide and 120 high.
  const bool row = n * 160.0f <= area.W();
  const double u = row ? 30.0 : n * 40.0;
  const double v = row ? n * 160.0 : 150.0;

  double cw = 0, ch = 0, tw = 0, th = 0;
  int lines = 0;
  mCaptionLayout.MeasureWrapped(&ctx, R.caption, 22, area, cw, ch, lines);
  mTextLayout.MeasureWrapped(&ctx, R.text, 15, area, tw, th, lines);

  const double windowW = vtrdraw::WindowGuiRect(graphics).W();
  // The widest of caption, text and button row decides. The cap leaves at least 30 on both sides
  // of the box in the window, since the box adds 60 to this width.
  const double W = std::min(std::max({cw + 2, tw + 2, v - 10.0 * n}), windowW - 120);
  // The height is the sum of the parts placed below: 30 above the caption, 30 between the texts,
  // 37.5 above the buttons and 30 under them. A changed gap must be changed here too.
  const double boxW = W + 60, boxH = ch + 30 + th + 30 + 7.5 + u + 60;
  const double acx = vtrdraw::MidX(area), acy = vtrdraw::MidY(area);
  mBox = Rect(static_cast<float>(acx - boxW / 2), static_cast<float>(acy - boxH / 2),
              static_cast<float>(acx + boxW / 2), static_cast<float>(acy + boxH / 2));

  const Rect captionRect(mBox.L + 30, mBox.T + 30, mBox.R - 30, static_cast<float>(mBox.T + 30 + ch));
  const Rect textRect(mBox.L + 30, static_cast<float>(captionRect.B + 30), mBox.R - 30,
                      static_cast<float>(captionRect.B + 30 + th));

  Rect buttons;
  buttons.B = static_cast<float>(mBox.B - 30);
  buttons.T = static_cast<float>(buttons.B - u);
  if (n >= 2)
  {
    // In a row, the 5 taken off the hit rectangle and the 5 taken off the frame bring the last
    // drawn button to the 30 margin of the texts.
    buttons.R = mBox.R - 20;
    buttons.L = static_cast<float>(buttons.R - v);
  }
  else
  {
    const double bcx = vtrdraw::MidX(mBox);
    buttons.L = static_cast<float>(bcx - v / 2);
    buttons.R = static_cast<float>(bcx + v / 2);
  }
  for (int k = 0; k < n; ++k)
  {
    Rect& r = R.buttons[static_cast<size_t>(k)].rect;
    // With three stacked buttons, number 0 spans 85 to 115 from the top of the block, the lowest
    // slot. The rectangles leave out the content's slide, so the hit areas stay still while the
    // drawn buttons move.
    if (row)
      r = Rect(static_cast<float>(buttons.L + k * v / n + 5), buttons.T,
               static_cast<float>(buttons.L + (k + 1) * v / n - 5), buttons.B);
    else
      r = Rect(buttons.L, buttons.T + (n - 1 - k) * 40.0f + 5, buttons.R, buttons.T + (n - k) * 40.0f - 5);
  }

  // Colours through the shared state fade with p squared (shared and context opacity); the
  // symbol, the texts and the buttons with p.
  ctx.Save();
  PushState();
  if (GlobalDrawingState* top = MutableTopState())
    top->opacity *= static_cast<float>(p);
  // At p = 0.5 the box fill is weighted by 0.25 and the texts by 0.5. Without a shared stack only
  // this context opacity acts, and both fade alike.
  ctx.Top().opacity *= p;

  vtrdraw::DrawModalBackdrop(*graphics, ctx, mDrawRect, ApplyToColor(Color(153, 26, 28, 32)), mBox, shadowSize,
                             TopState().opacity);

  ctx.NewPath();
  ctx.RoundedRectangle(mBox.L, mBox.T, mBox.W(), mBox.H(), 5, 5, 5, 5);
  vtrdraw::SetSource(ctx, ApplyToColor(Color(255, 94, 104, 119)));
  ctx.FillPreserve();
  vtrdraw::SetSource(ctx, ApplyToColor(Color(51, 29, 31, 35)));
  vtrdraw::SetLine(ctx, 1.0);
  ctx.Stroke();

  ctx.Save();
  // The symbol's rectangle reaches 10 past the top and right edges, and the clip cuts it at the
  // box. Restoring straight after lifts the clip again, so it does not act on the sliding content.
  ctx.Clip(mBox.L, mBox.T, mBox.W(), mBox.H());
  DrawInfoIcon(ctx, Rect(mBox.R - 70, mBox.T - 10, mBox.R + 10, mBox.T + 70), Color(25, 250, 250, 250), 8, p);
  ctx.Restore();

  // The content comes in from 30 units to the left and leaves 30 units to the right.
  ctx.Translate(R.closing ? 30.0 - 30.0 * p : 30.0 * p - 30.0, 0.0);

  mCaptionLayout.DrawTextWrapped(&ctx, R.caption, 22, kWhite, captionRect, 0, 0);
  mTextLayout.DrawTextWrapped(&ctx, R.text, 15, kWhite, textRect, 0, 0);

  for (int k = 0; k < n; ++k)
  {
    const MessageBoxButton& b = R.buttons[static_cast<size_t>(k)];
    const Rect frame(b.rect.L + 5, b.rect.T, b.rect.R - 5, b.rect.B);
    // The hover look belongs to the button's position, not to the request, so successive boxes
    // share it.
    mLooks[k].DrawFrame(ctx, frame, b.accent ? kAccentFill : kButtonFill, false, true, kWhite);
    mTextLayout.DrawText(&ctx, b.label, 15, kWhite, frame, 1, 1);
  }

  // Both the shared state and the context are given back, or the fade would carry over to later
  // drawing.
  PopState();
  ctx.Restore();
}

void VantrelMessageBox::OnMouseDown(float x, float y, const MouseMod&)
{
  if (mShown.empty())
    return;
  MessageBoxRequest& R = mShown.front();
  // A box that is fading out still receives clicks, but its caller already has an answer.
  if (R.closing)
    return;
  const MessageBoxButton* hit = nullptr;
  for (const MessageBoxButton& b : R.buttons)
    if (vtrdraw::Contains(b.rect, x, y))
    {
      hit = &b;
      break;
    }
  if (!hit)
    return;
  const MessageBoxResult result = hit->result;
  // Closing before the answer: a callback that reaches the box again finds the request closing
  // and cannot answer it twice.
  R.closing = true;
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  // The next request uses the same looks, so a highlight left on would show on its buttons.
  for (VKnobDesignVG& look : mLooks)
    StartOutIfIn(look.Hover());
  SetDirty(false);
  // The callback runs from a local variable, so it stays alive until it returns even if the
  // request is removed meanwhile.
  MessageBoxCallback callback = std::move(R.callback);
  if (callback)
    callback(result);
}

void VantrelMessageBox::OnMouseOver(float x, float y, const MouseMod&)
{
  if (mShown.empty())
    return;
  const MessageBoxRequest& R = mShown.front();
  bool hovered = false;
  for (size_t k = 0; k < R.buttons.size() && k < static_cast<size_t>(kMaxButtons); ++k)
  {
    // While the box closes no button counts as hovered, so the highlights fade and the arrow
    // cursor returns.
    if (!R.closing && vtrdraw::Contains(R.buttons[k].rect, x, y))
    {
      mLooks[k].HoverIn(*this);
      hovered = true;
    }
    else
      mLooks[k].HoverOut(*this);
  }
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(hovered ? kCursorHand : kCursorArrow);
}

void VantrelMessageBox::OnMouseOut()
{
  if (mShown.empty())
    return;
  // This covers every look, including those the present request has no button for.
  for (VKnobDesignVG& look : mLooks)
    look.HoverOut(*this);
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}
