/*
 * Scans the newline-separated resource text for the first line starting with the DPI key and turns
 * its number into a scale.
 */
#include "WDL/IPlug/platform/ScreenGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

double ScreenScaleFromResources(const char* resources) {
  if (!resources) return 1.0;
  const char* p = resources;
  while (p && *p) {
    const char* lineEnd = std::strchr(p, '\n');
    const size_t len = lineEnd ? static_cast<size_t>(lineEnd - p) : std::strlen(p);
    static const char kKey[] = "Xft.dpi:";
    if (len > sizeof kKey - 1 && std::strncmp(p, kKey, sizeof kKey - 1) == 0) {
      // The copy ends with the line, since strtod skips newlines and would otherwise take an empty
      // value's number from the next line.
      const std::string value(p + sizeof kKey - 1, len - (sizeof kKey - 1));
      char* end = nullptr;
      const double dpi = std::strtod(value.c_str(), &end);
      // 144 gives 1.5, while 72 gives 0.75 and is raised to 1.0.
      if (end != value.c_str() && dpi > 0.0) return std::clamp(dpi / 96.0, 1.0, 8.0);
      return 1.0;
    }
    p = lineEnd ? lineEnd + 1 : nullptr;
  }
  return 1.0;
}
