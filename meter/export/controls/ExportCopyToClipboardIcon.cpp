/*
 * Copies the exporter's summary on a click and lets one value, mConfirmation.mValue, drive the
 * feedback: both captions, the page symbol and the check mark take their opacity or shape from it.
 * OnMouseDown rewinds and starts that animation only after a successful copy, OnTimerTick advances
 * it and Draw reads it. The hover animation mButtonHover runs apart from this and only changes the
 * greys of the page symbol.
 */
#include "meter/export/controls/ExportCopyToClipboardIcon.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VectorIcons.h"

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Alpha is clamped before the conversion to int, so callers may pass a computed value; grey is
// passed on unchanged.
Color Grey(double alpha, int grey)
{
  const int a = static_cast<int>(std::clamp(alpha, 0.0, 255.0));
  return Color(a, grey, grey, grey);
}
}  // namespace

ExportCopyToClipboardIcon::ExportCopyToClipboardIcon(const Rect& rect) : IControl(rect, -1)
{
  mButtonHover.SetRange(0.0, 1.0);
  mButtonHover.SetEasing(kEaseQuintOut);
  mButtonHover.SetInDuration(0.3);
  mButtonHover.SetOutDuration(0.3);

  // Rises for 0.9 s, holds for 0.6 s, falls for 0.6 s.
  mConfirmation.mOwner = this;
  mConfirmation.mEasing = kEaseQuintOut;
  // Three keys bound two segments, so each of the other lists holds two entries and mSegments is
  // sized to 2 below.
  for (KeyframeAnimationSpec* spec : {&mConfirmation.mForward, &mConfirmation.mBackward})
  {
    spec->delays = {0.0, 0.6};
    spec->durations = {0.9, 0.6};
    spec->easings = {kEaseQuintOut, kEaseQuintOut};
    spec->keys = {0.0, 1.0, 0.0};
  }
  // At rest the animation stands at the end of its run, where its value is 0.
  mConfirmation.mSegments.resize(2);
  for (KeyframeSegment& s : mConfirmation.mSegments)
    s.progress = 1.0;
}

ExportCopyToClipboardIcon::~ExportCopyToClipboardIcon() = default;

void ExportCopyToClipboardIcon::OnInit()
{
  if (!mAttached)
  {
    AttachNodeTo(mButtonHover, *this);
    mAttached = true;
  }
}

void ExportCopyToClipboardIcon::OnMouseDown(float x, float y, const MouseMod&)
{
  // Cleared first, so that a missing exporter or GUI leaves the result false and starts no
  // confirmation.
  mLastCopied = false;
  IGraphics* gui = GetGUI();
  if (mExporter && gui)
    mLastCopied = gui->SetClipboardText(mExporter->Exporter().CreateTextSummary().c_str());
  StartRipple(*this, x, y);
  if (mLastCopied)
  {
    // A click during the confirmation starts it again from the beginning.
    for (KeyframeSegment& s : mConfirmation.mSegments)
    {
      s.progress = 0.0;
      s.finished = true;
    }
    // Draw reads mValue directly, so it is rewound together with the segments.
    mConfirmation.mValue = 0.0;
    mConfirmation.Start(1);
  }
  SetDirty(false);
}

void ExportCopyToClipboardIcon::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
  HoverIn(*this);
  AttachNodeTo(mButtonHover, *this);
  StartInIfOut(mButtonHover);
}

void ExportCopyToClipboardIcon::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  HoverOut(*this);
  StartOutIfIn(mButtonHover);
}

void ExportCopyToClipboardIcon::OnTimerTick() { mConfirmation.Update(); }

void ExportCopyToClipboardIcon::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!graphics || !context)
    return;
  DrawContext& ctx = *context;
  const Rect& r = GetDrawRect();
  const double h = mButtonHover.GetValue();
  // Clamped once here, so the opacities and the mark below can rely on 0 to 1. At e = 0.25 the
  // caption has alpha 191 and "COPIED" has 63.
  const double e = std::clamp(mConfirmation.mValue, 0.0, 1.0);

  DrawFrame(ctx, r, Color(76, 200, 200, 200), false, true, Color(255, 250, 250, 250));
  DrawHoverAndRipple(ctx, r);

  const Rect inner(r.L + 20, r.T + 10, r.R - 20, r.B - 10);
  TextStyle caption("OpenSans-SemiBold", 13.0f, Color(static_cast<int>(std::clamp(255.0 * (1.0 - e), 0.0, 255.0)), 250, 250, 250));
  caption.align = kHAlignLeft;
  graphics->DrawText(caption, "COPY SUMMARY", inner);
  TextStyle copied("OpenSans-SemiBold", 13.0f, Color(static_cast<int>(std::clamp(255.0 * e, 0.0, 255.0)), 250, 250, 250));
  graphics->DrawText(copied, "COPIED", inner);

  // The copy symbol: two pages, the second shifted right and up.
  const float side = inner.H();
  // For a button 40 high, side is 20, this square is 24 by 24 and the second page is shifted by
  // 4.8.
  Rect square(inner.R - side - 2, inner.T - 2, inner.R + 2, inner.B + 2);
  const double shift = 0.2 * square.H();
  // Hovering brightens both greys: h = 0 gives 123 and 225, h = 1 gives 174 and 250.
  const Color fill = Grey(255.0 * (1.0 - e), static_cast<int>(123 + 51 * h));
  const Color line = Grey(255.0 * (1.0 - e), static_cast<int>(225 + 25 * h));
  if (e < 1.0)
  {
    DrawClipboardIcon(ctx, square, fill, line, 2.0, h);
    DrawClipboardIcon(ctx, Rect(static_cast<float>(square.L + shift), static_cast<float>(square.T - shift),
                                static_cast<float>(square.R + shift), static_cast<float>(square.B - shift)),
                      fill, line, 2.0, h);
  }
  // This box shares the square's left, right and top edges but ends 2 higher at the bottom, so the
  // mark is centred 1 above the square's middle.
  DrawCheckMark(ctx, Rect(square.L, r.T + 8, r.R - 18, r.B - 10), e);
}

void ExportCopyToClipboardIcon::DrawCheckMark(DrawContext& ctx, const Rect& s, double e)
{
  if (2.0 * e < 0.0001)
    return;
  const double g = s.W() / 6.0;
  const double cx = vtrdraw::MidX(s), cy = vtrdraw::MidY(s);
  // The strokes follow each other: e = 0.25 gives c = 0.5 and o = 0, half the short stroke; e =
  // 0.75 gives c = 1 and o = 0.5, the whole short stroke and half the long one. When e falls again
  // they retract in reverse order.
  const double c = std::min(1.0, 2.0 * e);
  const double o = std::clamp(2.0 * (e - 0.5), 0.0, 1.0);
  const double x1 = s.L + g + 1.5, y1 = s.T + g;
  const double y2 = cy * c + y1 * (1.0 - c);
  const double x2 = (s.R - g) * o + x1 * (1.0 - o);

  ctx.Save();
  ctx.SetSourceRGBA(0.898, 0.898, 0.898, e);
  vtrdraw::SetLine(ctx, 1.5, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.Translate(g / 4.0 + 0.75, g / 4.0);
  ctx.Translate(cx, cy);
  vtrdraw::Rotate(ctx, -0.7853);
  ctx.Translate(-cx, -cy);
  ctx.NewPath();
  ctx.MoveTo(x1, y1);
  ctx.LineTo(x1, y2);
  if (o > 0.0)
    ctx.LineTo(x2, y2);
  ctx.Stroke();
  ctx.Restore();

  ctx.Save();
  ctx.SetSourceRGBA(0.898, 0.898, 0.898, e);
  vtrdraw::SetLine(ctx, 1.815, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.NewPath();
  // The swept angle is e times a full turn, so the circle closes exactly at e = 1.
  ctx.Arc(cx, cy, s.H() / 1.57, -2.0 * kPi * e, 0.0);
  ctx.Stroke();
  ctx.Restore();
}
