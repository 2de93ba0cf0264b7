#pragma once
// Time-code arithmetic: a time in seconds, a frame count at one of the nineteen frame-rate
// choices of `TimeCodeFps` (drop frame at 29.97 DF and 59.94 DF counted as SMPTE ST 12-1 does)
// and the fields hours, minutes, seconds and frames, plus the text form of a value.
//
// Rate indices without a nominal rate of at least one frame per second (17 and 18 before the
// caller sets a rate, any index outside 0..18) convert to 0 seconds and all-zero fields instead
// of dividing by zero.
//
// Threads: any; a converter holds no shared state, every user builds its own.
#include <cstdint>
#include <string>
#include <vector>

// The rate of a rate index (frames per second): the exact quotients at the NTSC rates, 1000 at
// REALTIME (16), 0 at SECONDS and SAMPLE (17, 18, where the caller sets the rate) and for every
// other index.
double TimecodeFrameRate(int rateIndex);

// One time-code value.
struct TimecodeValue
{
  int64_t frameCount = 0;  // frames since time 0 at the value's rate
  int64_t hours = 0;
  int64_t minutes = 0;     // 0..59 after normalising
  int64_t seconds = 0;     // 0..59 after normalising
  int64_t frames = 0;      // 0..R-1 after normalising
  double rate = 1000.0;    // frames per second
  int32_t rateIndex = 16;  // drop frame applies at 4 and 10 only
  bool wrap = true;        // reduce to 24 hours when converting
};

class TimecodeConverter
{
public:
  // Frames per second of the fine scratch values (microseconds).
  static constexpr double kFineRate = 1000000.0;

  // One default value (REALTIME, all counts 0, wrap on).
  TimecodeConverter();
  // One value: a copy of the other's current value.
  TimecodeConverter(const TimecodeConverter& other);
  TimecodeConverter& operator=(const TimecodeConverter& other);

  // The current value (the last of the list, which is never empty).
  TimecodeValue& Current() { return mValues.back(); }
  const TimecodeValue& Current() const { return mValues.back(); }
  // Appends a copy of the current value, so a scratch copy can be converted without touching
  // the value beneath it; PopCopy removes it again, never going below one value.
  void PushCopy();
  void PopCopy();
  size_t Depth() const { return mValues.size(); }
  double FineRate() const { return kFineRate; }

  // Sets the current value's rate and index from rateIndex, wrap on and the four fields;
  // computes the frame count, re-derives (normalises and wraps) the fields and returns the
  // value's time in seconds.
  double TimecodeToFrames(int rateIndex, int64_t hours, int64_t minutes, int64_t seconds, int64_t frames);
  // The four fields from the value's frame count.
  static void TimecodeFromFrames(TimecodeValue& value);
  // The value's frame count from seconds (the fields are left alone).
  static void TimecodeFramesFromSeconds(TimecodeValue& value, double seconds);
  // The value's time in seconds.
  static double TimecodeFramesToSeconds(const TimecodeValue& value);
  // "hh:mm:ss:ff", with ";" before the frames at the drop-frame indices and "." with three-digit
  // frames when the rate lies above 100 and at most 1000 frames per second.
  std::string TimecodeToText() const;
  static std::string TimecodeToText(const TimecodeValue& value);

private:
  std::vector<TimecodeValue> mValues;
};

// number in decimal, filled on the left with "0" up to width (a longer number is not cut);
// width -1 writes the number without fill.
std::string PadNumber(int64_t number, int width);
