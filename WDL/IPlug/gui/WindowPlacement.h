#pragma once
// Window placement over work areas, as pure functions of the rectangles, so that the X window
// (its monitors' work areas) and the window-less graphics object (one work area) place windows
// alike.
//
// Threads: any.
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"

// rect, same size, centred in work.
Rect CenterRectIn(const Rect& rect, const Rect& work);

// rect moved, keeping its size, into the union of the work areas it touches; up to xPercent of
// its width may lie beyond the left or right edge and yPercent of its height below the bottom,
// never above the top. No work area: rect unchanged; none touching: centred in fallbackWork.
Rect KeepRectOnScreen(const Rect& rect, const std::vector<Rect>& workAreas, float xPercent,
                      float yPercent, const Rect& fallbackWork);
