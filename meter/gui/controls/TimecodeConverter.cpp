#include "meter/gui/controls/TimecodeConverter.h"

#include <cmath>

namespace {

// Division and remainder that round towards minus infinity, so a negative count wraps into the
// day and fields derived from a negative count convert back to the same count.
int64_t FloorDiv(int64_t a, int64_t b)
{
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

// What drop-frame counting needs of a value: the nominal rate R, the dropped numbers per minute
// d (0 without drop frame), the frames of a minute that drops numbers and of ten minutes.
struct Counting
{
  int64_t nominal = 0;
  int64_t dropped = 0;
  int64_t minuteFrames = 0;
  int64_t tenMinuteFrames = 0;

  bool Valid() const { return nominal >= 1; }
  bool Drop() const { return dropped > 0; }
  int64_t DayFrames() const { return Drop() ? 144 * tenMinuteFrames : 86400 * nominal; }
};

Counting CountingOf(const TimecodeValue& value)
{
  Counting c;
  if (!(std::fabs(value.rate) < 1e15)) return c;  // NaN or absurd: no nominal rate
  c.nominal = static_cast<int64_t>(std::llround(value.rate));  // half away from zero
  if (c.nominal < 1) { c.nominal = 0; return c; }
  if (value.rateIndex == 4 && c.nominal == 30) c.dropped = 2;
  if (value.rateIndex == 10 && c.nominal == 60) c.dropped = 4;
  c.minuteFrames = 60 * c.nominal - c.dropped;
  c.tenMinuteFrames = 10 * c.minuteFrames + c.dropped;
  return c;
}

// Fields to a frame count (raising a dropped frame number to the first one that exists).
int64_t FieldsToCount(const Counting& c, int64_t hours, int64_t minutes, int64_t seconds, int64_t frames)
{
  if (c.Drop() && FloorMod(minutes, 10) != 0 && seconds == 0 && frames < c.dropped) frames = c.dropped;
  const int64_t m = 60 * hours + minutes;
  int64_t n = c.nominal * (60 * m + seconds) + frames;
  if (c.Drop()) n -= c.dropped * (m - FloorDiv(m, 10));
  return n;
}

// The label number count of a frame count (equal to it without drop frame).
int64_t LabelCount(const Counting& c, int64_t n)
{
  if (!c.Drop()) return n;
  const int64_t tens = FloorDiv(n, c.tenMinuteFrames);
  const int64_t r = FloorMod(n, c.tenMinuteFrames);
  int64_t l = n + 9 * c.dropped * tens;
  if (r > c.dropped) l += c.dropped * ((r - c.dropped) / c.minuteFrames);
  return l;
}

struct Fields
{
  int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

Fields SplitLabel(const Counting& c, int64_t l)
{
  Fields f;
  f.frames = FloorMod(l, c.nominal);
  const int64_t t = FloorDiv(l, c.nominal);
  f.seconds = FloorMod(t, 60);
  f.minutes = FloorMod(FloorDiv(t, 60), 60);
  f.hours = FloorDiv(t, 3600);
  return f;
}

}  // namespace

double TimecodeFrameRate(int rateIndex)
{
  static const double kRates[17] = {24000.0 / 1001.0, 24, 25, 30000.0 / 1001.0, 30000.0 / 1001.0, 30,
                                    48000.0 / 1001.0, 48, 50, 60000.0 / 1001.0, 60000.0 / 1001.0, 60,
                                    72, 96, 100, 120, 1000};
  return (rateIndex >= 0 && rateIndex <= 16) ? kRates[rateIndex] : 0.0;
}

TimecodeConverter::TimecodeConverter() : mValues(1) {}

TimecodeConverter::TimecodeConverter(const TimecodeConverter& other) : mValues(1, other.Current()) {}

TimecodeConverter& TimecodeConverter::operator=(const TimecodeConverter& other)
{
  if (this != &other) mValues.assign(1, other.Current());
  return *this;
}

void TimecodeConverter::PushCopy() { mValues.push_back(mValues.back()); }

void TimecodeConverter::PopCopy()
{
  if (mValues.size() > 1) mValues.pop_back();
}

double TimecodeConverter::TimecodeToFrames(int rateIndex, int64_t hours, int64_t minutes, int64_t seconds,
                                           int64_t frames)
{
  TimecodeValue& v = Current();
  v.rate = TimecodeFrameRate(rateIndex);
  v.rateIndex = rateIndex;
  v.wrap = true;
  v.hours = hours;
  v.minutes = minutes;
  v.seconds = seconds;
  v.frames = frames;
  const Counting c = CountingOf(v);
  v.frameCount = c.Valid() ? FieldsToCount(c, hours, minutes, seconds, frames) : 0;
  TimecodeFromFrames(v);
  return TimecodeFramesToSeconds(v);
}

void TimecodeConverter::TimecodeFromFrames(TimecodeValue& value)
{
  const Counting c = CountingOf(value);
  if (!c.Valid()) {
    value.hours = value.minutes = value.seconds = value.frames = 0;
    return;
  }
  int64_t n = value.frameCount;
  if (value.wrap) n = FloorMod(n, c.DayFrames());
  const Fields f = SplitLabel(c, LabelCount(c, n));
  value.hours = f.hours;
  value.minutes = f.minutes;
  value.seconds = f.seconds;
  value.frames = f.frames;
}

void TimecodeConverter::TimecodeFramesFromSeconds(TimecodeValue& value, double seconds)
{
  const Counting c = CountingOf(value);
  if (!c.Valid() || !std::isfinite(seconds)) {
    value.frameCount = 0;
    return;
  }
  // The 0.000001 makes a value that came from a division convert back to the same count.
  if (!c.Drop()) {
    value.frameCount = static_cast<int64_t>(std::trunc(value.rate * seconds + 0.000001));
    return;
  }
  // Drop frame: the seconds are time-code seconds, so they count labels at the nominal rate.
  const Fields f = SplitLabel(c, static_cast<int64_t>(std::trunc(static_cast<double>(c.nominal) * seconds + 0.000001)));
  value.frameCount = FieldsToCount(c, f.hours, f.minutes, f.seconds, f.frames);
}

double TimecodeConverter::TimecodeFramesToSeconds(const TimecodeValue& value)
{
  const Counting c = CountingOf(value);
  if (!c.Valid()) return 0.0;
  int64_t n = value.frameCount;
  if (!c.Drop()) {
    // At the NTSC non-drop rates labels count frames at R while seconds wrap after 24 hours of
    // real time, trunc(rate x 86400) frames: labels beyond that (about 23:58:33 at 23.976)
    // convert to the first seconds of the next day. That is the intended behaviour.
    if (value.wrap) {
      const int64_t day = static_cast<int64_t>(std::trunc(value.rate * 86400.0));
      if (day > 0) n = FloorMod(n, day);
    }
    return static_cast<double>(n) / value.rate;
  }
  if (value.wrap) n = FloorMod(n, c.DayFrames());
  return static_cast<double>(LabelCount(c, n)) / static_cast<double>(c.nominal);
}

std::string TimecodeConverter::TimecodeToText() const { return TimecodeToText(Current()); }

std::string TimecodeConverter::TimecodeToText(const TimecodeValue& value)
{
  std::string separator = ":";
  int frameWidth = 2;
  if (value.rateIndex == 4 || value.rateIndex == 10) {
    separator = ";";
  } else if (value.rate > 100.0 && value.rate <= 1000.0) {
    separator = ".";
    frameWidth = 3;
  }
  return PadNumber(value.hours, 2) + ":" + PadNumber(value.minutes, 2) + ":" + PadNumber(value.seconds, 2) +
         separator + PadNumber(value.frames, frameWidth);
}

std::string PadNumber(int64_t number, int width)
{
  std::string text = std::to_string(number);
  if (width > 0 && static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}
