#pragma once
// The screen scale, and (from WindowPlacement.h) the window placement over the monitors' work
// areas, as pure functions of the values read from the X server, so that they behave the same in
// a window and in tests.
//
// Threads: any.
#include <string>
#include <vector>

#include "WDL/IPlug/gui/WindowPlacement.h"
#include "WDL/IPlug/util/IPlugStructs.h"

// The screen scale from the X resource database text (XResourceManagerString): Xft.dpi / 96,
// clamped to 1..8; 1.0 when the resource is missing or not a positive number.
double ScreenScaleFromResources(const char* resources);
