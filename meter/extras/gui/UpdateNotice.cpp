/*
 * Decides in the constructor whether a newer version is known, then draws a round arrow icon and
 * opens the stored link on a click. mShown guards both drawing and opening, so a later change in
 * the stores has no effect on an existing icon.
 */
#include "meter/extras/gui/UpdateNotice.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/extras/ServerRequest.h"
#include "meter/gui/controls/ControlDrawing.h"

using namespace vtrdraw;

UpdateNotice::UpdateNotice(MeterAccess& meter, UserSettingsStore* settings, NewsStore* news, const Rect& rect)
    : IControl(rect, -1), mSettings(settings), mNews(news)
{
  mLink = mNews ? mNews->Store().GetString("News Button URL", DefaultUpdatePageUrl(), kNewsSection)
                : DefaultUpdatePageUrl();
  // A missing store or entry gives -1, which is below any real version. With version 5 running, 6
  // shows the icon and 5 does not.
  const int32_t available = mSettings ? mSettings->GetInt("Available Plugin Version", -1) : -1;
  const int32_t current = meter.Plug().GetVersionNumber();
  mShown = current < available;
  if (!mShown)
    mHidden = true;
}

void UpdateNotice::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  if (!mShown || !ctx)
    return;
  const Rect& r = mDrawRect;
  const double h = r.H();
  const double cx = MidX(r), cy = MidY(r);
  ctx->Save();
  SetAntialias(*ctx, true);
  ctx->SetSourceRGBA(254 / 255.0, 184 / 255.0, 50 / 255.0, 1.0);
  ctx->NewPath();
  // Sized by height alone, so the icon stays round in a wider rectangle.
  ctx->Arc(cx, cy, h / 2.0, 0.0, 2.0 * 3.14159265358979323846);
  ctx->Fill();
  ctx->SetSourceRGBA(29 / 255.0, 31 / 255.0, 35 / 255.0, 1.0);
  SetLine(*ctx, 2.0);
  ctx->NewPath();
  // For a height of 20, the shaft runs from 4.4 to 15.6 and the head spreads 5 to each side.
  ctx->MoveTo(cx, r.T + 0.22 * h);
  ctx->LineTo(cx, r.B - 0.22 * h);
  ctx->MoveTo(cx - 0.25 * h, r.T + 0.47 * h);
  ctx->LineTo(cx, r.T + 0.22 * h);
  ctx->LineTo(cx + 0.25 * h, r.T + 0.47 * h);
  ctx->Stroke();
  ctx->Restore();
}

void UpdateNotice::OnMouseDown(float, float, const MouseMod&)
{
  // Only web addresses reach the desktop's opener.
  if (IGraphics* gui = GetGUI(); gui && mShown && IsOpenableNewsUrl(mLink))
    gui->OpenURL(mLink.c_str(), nullptr, nullptr, nullptr);
}

void UpdateNotice::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(11);
}

void UpdateNotice::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(0);
}
