#pragma once
// The small texts every report writer shares: durations, millisecond time codes, clock times,
// rounded numbers and tolerances. Pure functions; any thread.
#include <cstdint>
#include <string>

// The duration text of x seconds, truncated to whole seconds s (m = |s|): m < 60 gives "%is";
// m >= 3600 gives "%ih %im" (hours, minutes of the rest) or "%ih" when the rest is 0; otherwise
// "%im %is" or "%im" when no seconds remain. The leading number keeps the sign of s (59.9 gives
// "59s", 3725 "1h 2m", 120 "2m", -90 "-1m 30s").
std::string FormatShortDuration(double seconds);

// The time code of x seconds at 1000 frames per second, wrapped at 24 hours:
// "HH:MM:SS:mmm" with milliseconds = floor(x x 1000 + 1e-6) (83.5 gives "00:01:23:500").
std::string SecondsToTimecodeText(double seconds);

// "%02i:%02i:%02i" of |s| / 3600, (|s| mod 3600) / 60 and |s| mod 60, hours not wrapped, with
// "-" in front when s is negative.
std::string SignedClockText(int64_t seconds);

// The value rounded to one decimal (halves away from zero) and printed with "%.1f".
std::string OneDecimalText(double value);

// A tolerance as the Dolby-style log writes it: a value within 1e-14 of a whole number as that
// number in decimal ("1"), any other value as OneDecimalText ("0.5").
std::string ToleranceValueText(double value);
