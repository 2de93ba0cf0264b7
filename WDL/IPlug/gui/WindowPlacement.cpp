/*
 * Places a window rectangle without changing its size, either centred in one work area or shifted
 * back over the areas it already touches.
 */
#include "WDL/IPlug/gui/WindowPlacement.h"

Rect CenterRectIn(const Rect& rect, const Rect& work) {
  const float w = rect.W(), h = rect.H();
  const float left = (work.L + work.R) / 2 - w / 2;
  const float top = (work.T + work.B) / 2 - h / 2;
  return Rect(left, top, left + w, top + h);
}

Rect KeepRectOnScreen(const Rect& rect, const std::vector<Rect>& workAreas, float xPercent,
                      float yPercent, const Rect& fallbackWork) {
  if (workAreas.empty()) return rect;
  Rect u;
  for (const Rect& w : workAreas)
    if (w.Intersects(rect)) u = Rect::Union(u, w);
  if (u.Empty()) return CenterRectIn(rect, fallbackWork);
  // With a width of 800 and xPercent 25, mx is 200. If u ends at 1920, a right edge at 2300
  // exceeds 2120, so the rectangle moves left by 180.
  const float mx = rect.W() * xPercent / 100.0f;
  const float my = rect.H() * yPercent / 100.0f;
  Rect out = rect;
  auto moveX = [&out](float dx) { out.L += dx; out.R += dx; };
  auto moveY = [&out](float dy) { out.T += dy; out.B += dy; };
  if (out.L < u.L - mx) moveX(u.L - mx - out.L);
  if (out.R > u.R + mx) moveX(u.R + mx - out.R);
  if (out.T < u.T) moveY(u.T - out.T);
  if (out.B > u.B + my) moveY(u.B + my - out.B);
  return out;
}
