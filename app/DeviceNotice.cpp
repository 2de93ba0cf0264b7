// The notice of a lost audio device.
#include "app/DeviceNotice.h"

#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"

namespace {

// Paints a bordered box with one fixed line of text, and only while the shown flag is set. The
// control starts hidden, and SetShown keeps that flag and the base class's hidden state in step.
const Color kTextColor(255, 250, 250, 250);
const Color kBack(245, 36, 39, 45);
const Color kBorder(255, 255, 127, 0);  // the alert orange

}  // namespace

DeviceNotice::DeviceNotice() : IControl(Rect(kLeft, kTop, kLeft + kWidth, kTop + kHeight))
{
  SetHidden(true);
}

void DeviceNotice::SetShown(bool shown)
{
  // Repeating the current state costs no repaint, so a caller may report it as often as it likes.
  if (shown == mShown)
    return;
  mShown = shown;
  SetHidden(!shown);
  if (IGraphics* g = GetGUI())
    g->SetAllControlsDirty(false);
}

bool DeviceNotice::IsHit(float, float)
{
  return false;
}

void DeviceNotice::Draw(IGraphics* g)
{
  if (!mShown)
    return;
  const Rect r = GetDrawRect();
  g->FillRoundRect(kBorder, r, 5.0f);
  g->FillRoundRect(kBack, Rect(r.L + 2, r.T + 2, r.R - 2, r.B - 2), 4.0f);
  TextStyle style;
  std::snprintf(style.font, sizeof(style.font), "%s", "OpenSans-SemiBold");
  style.size = 13.0f;
  style.color = kTextColor;
  g->DrawText(style, kDeviceLostText, r);
}
