/*
 * Formats durations, clock times and rounded values for reports. Times are reduced to whole
 * seconds or milliseconds first and then split by integer division, so no field can round up into
 * the next; ToleranceValueText falls back on OneDecimalText.
 */
#include "meter/core/ExportTextHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "WDL/IPlug/util/TextHelpers.h"

namespace
{
constexpr int64_t kMillisecondsPerDay = 24LL * 3600LL * 1000LL;

// Truncation towards zero of a double into the int32 range (NaN gives 0).
int32_t TruncateToInt32(double x)
{
  // NaN alone differs from itself; casting it to an integer would be undefined.
  if (!(x == x))
    return 0;
  if (x >= 2147483647.0)
    return 2147483647;
  if (x <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int32_t>(x);
}
}  // namespace

std::string FormatShortDuration(double seconds)
{
  const int32_t s = TruncateToInt32(seconds);
  // Widened first, because the magnitude of the lowest int32 does not fit an int32.
  const int64_t m = std::llabs(static_cast<int64_t>(s));
  char text[32];
  if (m < 60)
    std::snprintf(text, sizeof(text), "%is", s);
  else if (m >= 3600)
  {
    // Later fields come from m, so -3725 gives "-1h 2m" with one sign.
    if (m % 3600 != 0)
      std::snprintf(text, sizeof(text), "%ih %im", s / 3600, static_cast<int>((m % 3600) / 60));
    else
      std::snprintf(text, sizeof(text), "%ih", s / 3600);
  }
  else if (m % 60 != 0)
    std::snprintf(text, sizeof(text), "%im %is", s / 60, static_cast<int>(m % 60));
  else
    std::snprintf(text, sizeof(text), "%im", s / 60);
  return text;
}

std::string SecondsToTimecodeText(double seconds)
{
  // The small addend lets a product such as 1000.9999999 count as 1001 ms.
  double f = std::floor(seconds * 1000.0 + 1e-6);
  if (!(f == f))
    f = 0.0;
  // Reduce within the day before converting, so huge values cannot overflow the integer.
  f = std::fmod(f, static_cast<double>(kMillisecondsPerDay));
  int64_t ms = static_cast<int64_t>(f);
  // fmod keeps the sign: -1 s is -1000 ms, becomes 86399000 and prints "23:59:59:000".
  if (ms < 0)
    ms += kMillisecondsPerDay;
  const int h = static_cast<int>(ms / 3600000);
  const int mi = static_cast<int>((ms / 60000) % 60);
  const int s = static_cast<int>((ms / 1000) % 60);
  const int frames = static_cast<int>(ms % 1000);
  char text[32];
  std::snprintf(text, sizeof(text), "%02i:%02i:%02i:%03i", h, mi, s, frames);
  return text;
}

std::string SignedClockText(int64_t seconds)
{
  const int64_t a = seconds < 0 ? -seconds : seconds;
  char text[48];
  std::snprintf(text, sizeof(text), "%s%02lld:%02lld:%02lld", seconds < 0 ? "-" : "",
                static_cast<long long>(a / 3600), static_cast<long long>((a % 3600) / 60),
                static_cast<long long>(a % 60));
  return text;
}

std::string OneDecimalText(double value)
{
  return PrintfToString("%.1f", RoundToOneDecimal(value));
}

std::string ToleranceValueText(double value)
{
  const double whole = std::round(value);
  // The bound keeps the cast in range; NaN and infinity fail the first comparison and go to
  // OneDecimalText.
  if (std::fabs(value - whole) <= 1e-14 && std::fabs(whole) < 9.0e15)
    return PrintfToString("%lld", static_cast<long long>(whole));
  return OneDecimalText(value);
}
