#pragma once
// Window placement over the monitors' work areas and the screen scale, as pure functions of the
// values read from the X server, so that they behave the same in a window and in tests.
//
// Threads: any.
#include <string>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"

// rect, same size, centred in work.
Rect CenterRectIn(const Rect& rect, const Rect& work);

// rect moved, keeping its size, into the union of the work areas it touches; up to xPercent of
// its width may lie beyond the left or right edge and yPercent of its height below the bottom,
// never above the top. No work area: rect unchanged; none touching: centred in fallbackWork.
Rect KeepRectOnScreen(const Rect& rect, const std::vector<Rect>& workAreas, float xPercent,
                      float yPercent, const Rect& fallbackWork);

// The screen scale from the X resource database text (XResourceManagerString): Xft.dpi / 96,
// clamped to 1..8; 1.0 when the resource is missing or not a positive number.
double ScreenScaleFromResources(const char* resources);
