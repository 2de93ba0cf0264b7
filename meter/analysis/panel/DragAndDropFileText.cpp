/*
 * Draws a two-line caption with an info icon, and above it a pop-up that fades in while the
 * pointer is on the icon. Draw copies the texts from the meter's drop-panel record under the plug
 * lock, then lays out and paints from that copy. The timer tick turns the record's relayout flag
 * into a redraw request, and Draw consumes the flag. The mouse handlers just start the hover
 * animation, whose value decides in Draw whether the pop-up appears. They test the icon box that
 * Draw computed, so hovering depends on an earlier Draw with a caption.
 */
#include "meter/analysis/panel/DragAndDropFileText.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/analysis/job/DragAndDropPanelTexts.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"

DragAndDropFileText::DragAndDropFileText(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mMeter(meter)
{
  for (auto [node, in, out] : {std::tuple{&mHoverNode, 0.3, 0.6}, std::tuple{&mShowNode, 0.15, 0.15}})
  {
    node->SetRange(0.0, 1.0);
    node->SetEasing(kEaseQuintOut);
    node->SetInDuration(in);
    node->SetOutDuration(out);
  }
}

// The nodes can't be attached without a GUI, so the mouse handlers and Draw call this before they
// start or read a node.
void DragAndDropFileText::PrepareNodes()
{
  if (!GetGUI())
    return;
  AttachNodeTo(mHoverNode, *this);
  AttachNodeTo(mShowNode, *this);
}

void DragAndDropFileText::OnMouseOver(float x, float y, const MouseMod&)
{
  PrepareNodes();
  if (vtrdraw::Contains(mIconBox, x, y))
    StartInIfOut(mHoverNode);
  else
    StartOutIfIn(mHoverNode);
}

void DragAndDropFileText::OnMouseOut()
{
  PrepareNodes();
  StartOutIfIn(mHoverNode);
}

void DragAndDropFileText::ClearTexts()
{
  // The lock also covers the redraw request; the argument false means that no parameter value is
  // pushed to the plug-in.
  PlugMutexLock lock(mMeter.GetMutex());
  mMeter.GetDropPanel().ClearTexts();
  SetDirty(false);
}

DropFileTexts DragAndDropFileText::GetTexts() const
{
  // All fields are copied under one lock, so the caller gets a matching set and can measure and
  // draw without holding up other threads.
  PlugMutexLock lock(mMeter.GetMutex());
  const DropPanelModel& model = mMeter.GetDropPanel();
  DropFileTexts t;
  t.infoLine = model.infoLine;
  t.fileName = model.secondLine;
  t.channelNames = model.channelTexts[0];
  t.fileList = model.channelTexts[1];
  t.configurationName = model.channelTexts[2];
  t.lineCount = model.secondChannelTextLines;
  return t;
}

bool DragAndDropFileText::HasCaption() const
{
  // Tests a copy, so the lock is already released here. Draw paints the caption text under the
  // same condition.
  const DropFileTexts t = GetTexts();
  return !t.infoLine.empty() && !t.fileName.empty();
}

void DragAndDropFileText::OnTimerTick()
{
  // A theme change alone requests no redraw. The colours serve the pop-up, which redraws
  // continuously while shown and so picks them up.
  const IParam* dark = mMeter.GetParam(ParameterIndex::DarkTheme);
  if (dark && dark->GetBool())
  {
    mTextColor = Color{255, 250, 250, 250};
    mBackgroundColor = Color{255, 49, 51, 53};
  }
  else
  {
    mTextColor = Color{255, 29, 31, 35};
    mBackgroundColor = Color{255, 250, 250, 250};
  }
  // The flag is just read here. Clearing it would hide the change from Draw, which must still mark
  // the pop-up's file list for refitting.
  bool relayout = false;
  {
    PlugMutexLock lock(mMeter.GetMutex());
    relayout = mMeter.GetDropPanel().relayout;
  }
  if (relayout)
    SetDirty(false);
}

bool DragAndDropFileText::IsDirty()
{
  // An open pop-up keeps the control dirty, so its fade goes on being drawn until the Draw that
  // finally removes it and resets mPopup.
  return IControl::IsDirty() || mPopup;
}

void DragAndDropFileText::Draw(IGraphics* graphics)
{
  PrepareNodes();
  mShown = GetTexts();
  {
    PlugMutexLock lock(mMeter.GetMutex());
    DropPanelModel& model = mMeter.GetDropPanel();
    // Kept in a member because the pop-up may be closed now: the shared flag is cleared at this
    // Draw, while mNewTexts waits until DrawPopup refits the list.
    if (model.relayout)
      mNewTexts = true;
    model.relayout = false;
  }
  // The layout starts from the target rectangle because the draw rectangle is enlarged while the
  // pop-up is open.
  const Rect r = mTargetRect;
  mTopHalf = Rect(r.L, r.T, r.R, r.T + r.H() / 2.f);
  mBottomHalf = Rect(r.L, r.T + r.H() / 2.f, r.R, r.B);
  if (!mDrawContext || !graphics)
    return;
  DrawContext& ctx = *mDrawContext;

  // The caption.
  const double z = 15.0 * TextScaleFactor(static_cast<int>(mMeter.ParamValue(ParameterIndex::TextScalingIndex)));
  if (!mShown.fileName.empty() || !mShown.infoLine.empty())
    StartInIfOut(mShowNode);
  else
    StartOutIfIn(mShowNode);
  const double show = mShowNode.GetValue();
  // The caption peaks at 90 % opacity: show 1.0 gives 229, show 0.5 gives 114.
  const int alpha = static_cast<int>(std::clamp(0.9 * show, 0.0, 1.0) * 255.0);
  if (show > 0.001 && !mShown.infoLine.empty() && !mShown.fileName.empty())
  {
    SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
    const Color ink(alpha, 250, 250, 250);
    DrawText(&ctx, mShown.infoLine, z, ink, mTopHalf, kHAlignCenter, kVAlignMiddle);
    TextStyle style("OpenSans-SemiBold", static_cast<float>(z), ink);
    Rect box = mTopHalf;
    const float width = graphics->MeasureText(style, mShown.infoLine.c_str(), box);
    // The line is centred, so its right end lies half its width beyond the middle. With the middle
    // at 200, a width of 100 and z = 15, the text ends at 250 and the icon starts at 253.
    const float right = (mTopHalf.L + mTopHalf.R) / 2.f + width / 2.f;
    const float left = right + static_cast<float>(z) / 5.f;
    // A square as high as the top half. It keeps its last place when the caption goes, so the icon
    // can fade out there.
    mIconBox = Rect(left, mTopHalf.T, left + mTopHalf.H(), mTopHalf.B);
    mNameCache.Update(*graphics, style, mShown.fileName, mBottomHalf.W(), 0.2f);
    DrawText(&ctx, mNameCache.result, z, ink, mBottomHalf, kHAlignCenter, kVAlignMiddle);
  }

  // The info icon: a letter i in a circle.
  if (!mIconBox.Empty())
  {
    const Rect in(mIconBox.L + 2, mIconBox.T + 2, mIconBox.R - 2, mIconBox.B - 2);
    // Half strength at rest and full strength under the pointer, both scaled by the caption's
    // fade.
    const double a = std::clamp((0.5 + 0.5 * mHoverNode.GetValue()) * show, 0.0, 1.0);
    // e is a tenth of the inner height. At a height of 20 the dot runs from 4 to 6 and the stem
    // from 8 to 16.
    const double cx = vtrdraw::MidX(in), cy = vtrdraw::MidY(in), e = 0.1 * in.H();
    vtrdraw::SetSourceAlpha(ctx, Color(255, 250, 250, 250), vtrdraw::QuantisedAlpha(a));
    vtrdraw::SetLine(ctx, 1.5);
    ctx.NewPath();
    ctx.Arc(cx, cy, in.W() / 2.0, 0.0, 6.283185307179586);
    ctx.Stroke();
    vtrdraw::SetLine(ctx, 2.0);
    ctx.NewPath();
    ctx.MoveTo(cx, in.T + 2 * e);
    ctx.LineTo(cx, in.T + 3 * e);
    ctx.MoveTo(cx, in.T + 4 * e);
    ctx.LineTo(cx, in.B - 2 * e);
    ctx.Stroke();
  }

  // The test uses the animation value, not the pointer, so the pop-up stays through its fade-out.
  // The other branch then shrinks the draw rectangle back to the caption.
  if (mHoverNode.GetValue() > 0.001 && !mShown.channelNames.empty() && !mShown.fileList.empty() &&
      mShown.lineCount > 0)
    DrawPopup(*graphics, ctx);
  else
  {
    SetDrawRect(r);
    mPopup = false;
    mPopupBox = Rect();
  }
}

void DragAndDropFileText::DrawPopup(IGraphics& graphics, DrawContext& ctx)
{
  const Rect r = mTargetRect;
  mPopup = true;
  const double hover = mHoverNode.GetValue();
  ctx.Save();
  // The pop-up lies outside the control's own rectangle and would be cut off by the current clip.
  ctx.ResetClip();
  PushState();
  if (GlobalDrawingState* top = MutableTopState())
    top->opacity *= static_cast<float>(hover);
  Color text = ApplyToColor(mTextColor);
  Color background = ApplyToColor(mBackgroundColor);
  // With a state stack the opacity set above carries the fade; without one it is multiplied into
  // the alpha here, 255 becoming 127 at half hover.
  if (!GetStateStack())
  {
    text.A = static_cast<int>(text.A * hover);
    background.A = static_cast<int>(background.A * hover);
  }
  const float s = static_cast<float>(ChannelPopupTextSize(mShown.lineCount));
  TextStyle titleStyle("OpenSans-ExtraBold", s, text);
  titleStyle.valign = kVAlignTop;
  TextStyle bodyStyle("OpenSans-SemiBold", s, text);
  bodyStyle.valign = kVAlignTop;

  const std::string title = ChannelPopupTitle(mShown.configurationName);
  Rect measured = r;
  graphics.MeasureText(titleStyle, title.c_str(), measured);
  const float ht = s * 1.215f;
  Rect gap = r;
  // This sample text sets the width reserved for the channel column; the real names are measured
  // for their height alone.
  const float wl = graphics.MeasureText(bodyStyle, "LFE___", gap);
  const float hh = s * 1.215f;

  // The box sits at the origin, so moving the control doesn't force a refit, whereas a new width
  // or new texts do.
  const Rect listBox(0, 0, r.W(), 630);
  if (mNewTexts || !(mFittedListBox == listBox))
  {
    mListCache.Update(graphics, bodyStyle, mShown.fileList, r.W(), 0.2f);
    mFittedList = mListCache.result;
    mFittedListBox = listBox;
    mNewTexts = false;
  }
  Rect listArea, namesArea;
  graphics.MeasureTextWrapped(listArea, bodyStyle, mFittedList.c_str(), listBox, 1.5f);
  graphics.MeasureTextWrapped(namesArea, bodyStyle, mShown.channelNames.c_str(), listBox, 1.5f);
  const float hl = std::max(listArea.H(), namesArea.H());

  float b = r.T - 32;
  // The 32 covers the two gaps of 16 below the title and the headings, which leaves exactly hl for
  // the columns.
  float t = b - (hl + ht + 32 + hh);
  const float v = (wl + 30 + r.W()) / 2.f;
  const float cx = (r.L + r.R) / 2.f;
  // With r 400 wide, wl = 60 and the centre at 300, v is 245, so the box runs from 55 to 610; the
  // extra 65 goes to the right side.
  const float l = cx - v, rr = cx + v + 65;
  if (t < 26)
  {
    // Moves the box down without changing its height. At a top of 26 the panel, 16 larger on each
    // side, begins at 10.
    b += 26 - t;
    t = 26;
  }
  mPopupBox = Rect(l, t, rr, b);
  // 36 is the panel's margin of 16 plus the shadow's blur of 20. The area reaches down past the
  // caption so both are redrawn together.
  SetDrawRect(Rect(l - 36, t - 36, rr + 36, r.B + 36));

  DropShadowStyle shadow;
  shadow.opacity = static_cast<float>(0.3 * hover);
  shadow.blur = 20;
  shadow.distance = 0;
  shadow.angle = 135;
  const Rect outer(l - 16, t - 16, rr + 16, b + 16);
  DrawDropShadow(shadow, graphics, outer, 3);
  graphics.FillRoundRect(background, outer, 3);

  SetFontId(ctx.fonts.Find("OpenSans-ExtraBold"));
  DrawText(&ctx, title, s, text, Rect(l, t, rr, t + ht), kHAlignCenter, kVAlignTop);
  const float headings = t + ht + 16;
  // Both headings share one rectangle and are told apart by alignment; the two text columns below
  // do the same.
  DrawText(&ctx, "CHANNEL", s, text, Rect(l, headings, rr, headings + hh), kHAlignRight, kVAlignTop);
  DrawText(&ctx, "FILE PATH", s, text, Rect(l, headings, rr, headings + hh), kHAlignLeft, kVAlignTop);
  const float body = headings + hh + 16;
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  // Must equal the 1.5 used for measuring, or the columns no longer match the height computed for
  // the box.
  SetLineSpacing(1.5);
  DrawTextWrapped(&ctx, mShown.channelNames, s, text, Rect(l, body, rr, b), kHAlignRight, 0);
  DrawTextWrapped(&ctx, mFittedList, s, text, Rect(l, body, rr, b), kHAlignLeft, 0);
  PopState();
  ctx.Restore();
}
