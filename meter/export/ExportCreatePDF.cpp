/*
 * Turns a click, or a tick with a pending request, into StartExport and shows the result through
 * two chained animations. A written file starts mCompletion; Draw watches its value and starts,
 * then reverses, mCheckMark, whose own value fades the label and shapes the mark. A file written
 * after the replace question joins the same path through the handler set in the constructor.
 * mCompletion starts only from its idle state, so a click resets it before exporting.
 */
#include "meter/export/ExportCreatePDF.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/export/writers/ExportValueHelpers.h"
#include "meter/gui/controls/ControlDrawing.h"

#include <algorithm>
#include <cmath>

ExportCreatePDF::ExportCreatePDF(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                                 MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mExporter(engine, graphView, fallbacks, meter)
{
  mCompletion.SetRange(0.0, 1.0);
  mCompletion.SetEasing(kEaseQuintOut);
  mCompletion.SetInDuration(0.3);
  mCompletion.SetOutDuration(0.6);
  mCompletion.SetOutDelay(0.6);
  mCheckMark.SetRange(0.0, 1.0);
  mCheckMark.SetEasing(kEaseQuintOut);
  mCheckMark.SetInDuration(0.9);
  mCheckMark.SetOutDuration(0.6);
  // A file written after the replace question completes like any other export.
  mExporter.SetWrittenHandler([this] { StartCompletionAnimation(); });
}

ExportCreatePDF::~ExportCreatePDF() = default;

bool ExportCreatePDF::StartExport(bool askBeforeReplace, bool fromAnalysis)
{
  const bool written = mExporter.StartExport(askBeforeReplace, fromAnalysis);
  if (written)
    StartCompletionAnimation();
  return written;
}

void ExportCreatePDF::StartCompletionAnimation()
{
  // Only phase state -1 lets the animation start, so another written file during a running
  // animation does not restart it.
  if (mCompletion.GetPhaseState() == -1)
  {
    mCompletion.SetPhaseState(0);
    mCompletion.SetAutoStop(false);
  }
}

void ExportCreatePDF::OnInit()
{
  // Registered with the GUI only once the GUI owns this control, so that the GUI never steps a
  // node whose control is gone.
  mCompletion.Attach(this, GetPlug(), false);
  mCheckMark.Attach(this, GetPlug(), false);
}

void ExportCreatePDF::OnMouseDown(float x, float y, const MouseMod&)
{
  StartRipple(*this, x, y);
  // The completion animation of an earlier export ends at once.
  for (ValueTween* tween : {&mCompletion.InTween(), &mCompletion.OutTween()})
  {
    tween->elapsedMs = tween->durationMs;
    tween->delayMs = 0.0;
    tween->delayRemainingMs = 0.0;
  }
  mCompletion.SetInDelay(0.0);
  mCompletion.SetOutDelay(0.0);
  mCompletion.SetAutoStop(true);
  mCompletion.Update(false);
  // Must come before StartExport, because StartCompletionAnimation does nothing in any other
  // state. The out delay then returns to the constructor's 0.6 for the next run.
  mCompletion.SetPhaseState(-1);
  mCompletion.SetOutDelay(0.6);
  StartExport(true, false);
}

void ExportCreatePDF::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
  HoverIn(*this);
}

void ExportCreatePDF::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  HoverOut(*this);
}

void ExportCreatePDF::OnTimerTick()
{
  // Reading and clearing in one atomic step keeps a request that arrives during the export for the
  // next tick; several requests before one tick give a single export.
  if (mAutoExportPending.exchange(false))
    StartExport(false, true);
}

void ExportCreatePDF::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!graphics || !context)
    return;
  DrawContext& ctx = *context;
  const Rect& r = GetDrawRect();
  DrawFrame(ctx, r, Color{255, 101, 148, 245}, false, true, Color{255, 250, 250, 250});
  DrawHoverAndRipple(ctx, r);

  // The label fades out while the check mark draws itself.
  const double mark = mCheckMark.GetValue();
  const int alpha = static_cast<int>(std::clamp(255.0 * (1.0 - mark), 0.0, 255.0));
  graphics->DrawText(TextStyle("OpenSans-SemiBold", 15.0f, Color{alpha, 250, 250, 250}), "EXPORT", r);

  // The direction tests keep a start from repeating on every frame. Between 0.001 and 0.5 neither
  // branch applies: completion rising through 0.3 has not started the mark yet, and falling
  // through 0.3 does not reverse it yet.
  const double completion = mCompletion.GetValue();
  if (completion > 0.5 && mCheckMark.GetDirection() != 0)
    mCheckMark.StartIn();
  else if (completion < 0.001 && mCheckMark.GetDirection() == 0)
    mCheckMark.StartOut();
  DrawCheckMark(ctx, mark);
}

void ExportCreatePDF::DrawCheckMark(DrawContext& ctx, double p)
{
  // The first half of p draws the short stroke, the second half the long one: p = 0.25 gives c =
  // 0.5 and m = 0, p = 0.75 gives c = 1 and m = 0.5.
  const double c = std::min(1.0, 2.0 * p);
  if (c < 0.0001)
    return;
  const Rect& r = GetDrawRect();
  const double cy = (r.T + r.B) * 0.5, half = r.W() * 0.5 - 60.0;
  const double left = r.L + 60.0, right = r.R - 60.0, top = cy - half, bottom = cy + half;
  const double cx = (left + right) * 0.5;
  const double g = (right - left) / 6.0;
  const double y1 = top + g, x1 = left + g + 2.0;
  const double m = std::clamp(2.0 * (p - 0.5), 0.0, 1.0);
  const double y2 = c * cy + (1.0 - c) * y1;

  ctx.Save();
  ctx.SetSourceRGBA(229 / 255.0, 229 / 255.0, 229 / 255.0, p);
  vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.Translate(g / 4.0 + 1.0, g / 4.0);
  // The paired translations make the rotation turn about (cx, cy); its roughly 45 degrees tip the
  // drawn L into a check mark.
  ctx.Translate(cx, cy);
  vtrdraw::Rotate(ctx, -0.7853);
  ctx.Translate(-cx, -cy);
  ctx.NewPath();
  ctx.MoveTo(x1, y1);
  ctx.LineTo(x1, y2);
  ctx.LineTo((right - g) * m + (1.0 - m) * x1, y2);
  ctx.Stroke();
  ctx.Restore();

  ctx.Save();
  ctx.SetSourceRGBA(229 / 255.0, 229 / 255.0, 229 / 255.0, p);
  vtrdraw::SetLine(ctx, 2.42, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.NewPath();
  // The start angle moves back from 0 as p grows: p = 0.5 gives a half circle, p = 1 a closed one.
  ctx.Arc(cx, cy, (bottom - top) / 1.57, -2.0 * 3.14159265358979323846 * p, 0.0);
  ctx.Stroke();
  ctx.Restore();
}

void ExportCreatePDF::DrawReadoutValue(vgraphics_text& layout, DrawContext& context, const Rect& box, double value,
                                       const Color& color, double fontSize, bool zeroMode)
{
  layout.SetFontId(context.fonts.Find("OpenSans-ExtraBold"));
  layout.SetText(ExportReadoutText(value, zeroMode));
  context.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  // If the font cannot be applied, no number is drawn, but the font for the caller's next text is
  // still selected.
  if (layout.ApplyFont(&context))
  {
    layout.SetFontSize(&context, fontSize);
    layout.Layout(&context, layout, box, 1, 1);
    layout.ShowText(&context, layout);
  }
  layout.SetFontId(context.fonts.Find("OpenSans-SemiBold"));
}
