/*
 * Reduces history series to one value per output line and turns single values into text. The
 * samplers size the output with LineCount, find each line's first history point with StartPoint,
 * then either copy that point or scan the step points from there. Lines whose interval misses the
 * series keep the fill value, so the output length depends on the request and the series length,
 * not on how many intervals hold data.
 */
#include "meter/export/writers/ExportValueHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "WDL/IPlug/util/TextHelpers.h"

namespace
{
// Read access shared by history series and plain arrays.
template <typename T>
int64_t LengthOf(const HistorySeries<T>& s)
{
  return s.Length();
}
template <typename T>
T ValueOf(const HistorySeries<T>& s, int64_t i)
{
  return s.At(i);
}
// The plain-array overloads must stay above SampleAtStart: argument-dependent lookup for a
// std::vector searches only namespace std, so later declarations would not be found.
int64_t LengthOf(const std::vector<float>& s)
{
  return static_cast<int64_t>(s.size());
}
float ValueOf(const std::vector<float>& s, int64_t i)
{
  return s[static_cast<size_t>(i)];
}

// The number of output lines of a call.
int64_t LineCount(int64_t first, int64_t last, int64_t seriesLength)
{
  const int64_t wanted = std::max<int64_t>(0, last - first + 1);
  return std::min(wanted, std::max<int64_t>(0, seriesLength));
}

template <typename Series, typename Out, typename Convert>
void SampleAtStart(const LogIntervalSampler& sampler, const Series& series, std::vector<Out>& out, double shift,
                   int64_t first, int64_t last, Convert fillValue)
{
  const int64_t length = LengthOf(series);
  const int64_t count = LineCount(first, last, length);
  out.assign(static_cast<size_t>(count), fillValue);
  for (int64_t i = 0; i < count; ++i)
  {
    const int64_t p = sampler.StartPoint(shift, first, i);
    if (p >= 0 && p < length)
      out[static_cast<size_t>(i)] = static_cast<Out>(ValueOf(series, p));
  }
}
}  // namespace

int64_t LogIntervalSampler::StartPoint(double shift, int64_t first, int64_t i) const
{
  // Both products are truncated separately, before the subtraction. With step 10, shift 2.55,
  // offset 1.06 and first + i = 0 the result is 25 - 10 = 15, while truncating the difference 14.9
  // would give 14.
  return static_cast<int64_t>(static_cast<double>(step) * shift) + step * (first + i) -
         static_cast<int64_t>(static_cast<double>(step) * offset);
}

void LogIntervalSampler::SampleFlags(const ByteHistorySeries& series, std::vector<uint8_t>& out, double shift,
                                     int64_t first, int64_t last) const
{
  // The fill goes through int because converting a negative double straight to an unsigned byte is
  // undefined; this way -1 becomes 255.
  SampleAtStart(*this, series, out, shift, first, last, static_cast<uint8_t>(static_cast<int>(fill)));
}

void LogIntervalSampler::SampleFirst(const FloatHistorySeries& series, std::vector<float>& out, double shift,
                                     int64_t first, int64_t last) const
{
  SampleAtStart(*this, series, out, shift, first, last, static_cast<float>(fill));
}

void LogIntervalSampler::SampleFirst(const std::vector<float>& series, std::vector<float>& out, double shift,
                                     int64_t first, int64_t last) const
{
  SampleAtStart(*this, series, out, shift, first, last, static_cast<float>(fill));
}

float LogIntervalSampler::SampleMaxOrFirst(const FloatHistorySeries& series, std::vector<float>& out, double shift,
                                           int64_t first, int64_t last, bool maximumMode) const
{
  if (!maximumMode)
  {
    SampleFirst(series, out, shift, first, last);
    return out.empty() ? static_cast<float>(fill) : out.back();
  }
  const int64_t length = series.Length();
  const int64_t count = LineCount(first, last, length);
  out.assign(static_cast<size_t>(count), static_cast<float>(fill));
  for (int64_t i = 0; i < count; ++i)
  {
    const int64_t p = StartPoint(shift, first, i);
    // Starting from the fill makes it a lower bound: fill -70 with points of -80 gives -70. A NaN
    // point never replaces the maximum, since the comparison in std::max is false.
    float maximum = static_cast<float>(fill);
    const int64_t from = std::max<int64_t>(0, p);
    // Clips the interval to the series: p = -4 with step 10 scans points 0 to 5. An interval
    // wholly outside leaves from at or above to, so the loop doesn't run.
    const int64_t to = std::min(length, p + step);
    for (int64_t j = from; j < to; ++j)
      maximum = std::max(maximum, series.At(j));
    out[static_cast<size_t>(i)] = maximum;
  }
  return out.empty() ? static_cast<float>(fill) : out.back();
}

void LogIntervalSampler::CountAboveThreshold(const FloatHistorySeries& series, std::vector<int32_t>& out,
                                             double shift, int64_t first, int64_t last, double threshold) const
{
  const int64_t length = series.Length();
  const int64_t count = LineCount(first, last, length);
  out.assign(static_cast<size_t>(count), static_cast<int32_t>(fill));
  for (int64_t i = 0; i < count; ++i)
  {
    const int64_t p = StartPoint(shift, first, i);
    int32_t n = static_cast<int32_t>(fill);
    const int64_t from = std::max<int64_t>(0, p);
    const int64_t to = std::min(length, p + step);
    for (int64_t j = from; j < to; ++j)
    {
      // Rounding comes before the strict comparison, so a value counts only if its one-decimal
      // figure exceeds the threshold: against -1.0, -0.96 becomes -1.0 and is not counted, -0.94
      // becomes -0.9 and is.
      if (RoundToOneDecimal(series.At(j)) > threshold)
        ++n;
    }
    out[static_cast<size_t>(i)] = n;
  }
}

double MinOfValues(const std::vector<double>& values)
{
  // min_element returns end() for an empty list, which must not be dereferenced.
  if (values.empty())
    return 0.0;
  return *std::min_element(values.begin(), values.end());
}

std::string ExportReadoutText(double value, bool zeroMode)
{
  // The limit is exclusive, so exactly -70 prints as "-70.0". With zeroMode a value of -80 is
  // printed too, as only zero counts as missing.
  const bool missing = zeroMode ? value == 0.0 : value < -70.0;
  if (missing)
    return "-";
  char text[129];
  std::snprintf(text, sizeof(text), "%0.1f", value);
  return text;
}

namespace
{
std::string FormatOne(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  va_list sizing;
  // The sizing pass uses up its argument list, so it works on a copy and leaves args intact for
  // the real pass.
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  if (length < 0 || length > 2147483646)
  {
    va_end(args);
    throw std::runtime_error("Error during formatting.");
  }
  // One extra byte takes the terminator vsnprintf writes, and the resize below drops it: "%u" with
  // 42 measures 2, allocates 3 and returns 2 characters.
  std::string out(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(length));
  return out;
}
}  // namespace

// The argument passes through C varargs unconverted, so the format must hold a matching
// conversion: %s here, an unsigned one such as %u in the other overload.
std::string StringFormat(const char* format, const char* argument)
{
  return FormatOne(format, argument);
}

std::string StringFormat(const char* format, unsigned int argument)
{
  return FormatOne(format, argument);
}

