#pragma once
// Small helpers that turn the meter history into report rows and report pages:
//   LogIntervalSampler  one value per output line of a log (first point, flags, maximum or a
//                       count of points above a threshold per interval of history points);
//   MinOfValues         the smallest of a few durations (the shortest history decides how many
//                       log lines exist);
//   ExportReadoutText   the text of one readout number on a report page (the drawing itself is
//                       ExportCreatePDF::DrawReadoutValue);
//   StringFormat        printf-style formatting of one argument into a new string.
//
// None of them keeps state or takes a lock. The samplers read history series without the lock
// (the series never move in memory); the exporters call them while holding the plug lock so the
// series do not grow meanwhile. Any thread except the audio thread (they allocate).
#include <cstdint>
#include <string>
#include <vector>

#include "meter/engine/HistorySeries.h"

// Resamples a history series to one value per log interval. For output line i of the requested
// lines first .. last the interval starts at history point
//   p(i) = trunc(step x shift) + step x (first + i) - trunc(step x offset)
// and spans `step` points. Points outside the series (below 0 or at or beyond its length) count
// as the fill value; nothing is ever read outside the series.
struct LogIntervalSampler
{
  double offset = 0.0;  // start offset in output intervals (1.0: the interval one line earlier)
  int64_t step = 1;     // history points per output interval
  double fill = 0.0;    // value of points outside the series; start of maxima and counts

  // Each operation writes min(max(0, last - first + 1), series length) entries into out (out is
  // resized to that count) and returns nothing but SampleMaxOrFirst, which returns the last
  // value written (the fill value when nothing was written).

  // Entry i: the flag byte at p(i), or the fill value truncated to a byte.
  void SampleFlags(const ByteHistorySeries& series, std::vector<uint8_t>& out, double shift, int64_t first,
                   int64_t last) const;
  // Entry i: the value at p(i), or the fill value.
  void SampleFirst(const FloatHistorySeries& series, std::vector<float>& out, double shift, int64_t first,
                   int64_t last) const;
  // The same over a plain array (a series the exporter computed itself).
  void SampleFirst(const std::vector<float>& series, std::vector<float>& out, double shift, int64_t first,
                   int64_t last) const;
  // Without maximumMode as SampleFirst; with it, entry i is the largest of the fill value and the
  // points p(i) .. p(i) + step - 1 that lie inside the series.
  float SampleMaxOrFirst(const FloatHistorySeries& series, std::vector<float>& out, double shift, int64_t first,
                         int64_t last, bool maximumMode) const;
  // Entry i: the fill value plus the number of points p(i) .. p(i) + step - 1 inside the series
  // whose value, taken to the nearest tenth (halves away from zero), is above threshold.
  void CountAboveThreshold(const FloatHistorySeries& series, std::vector<int32_t>& out, double shift,
                           int64_t first, int64_t last, double threshold) const;

  // The history point where output line i of a call with (shift, first) starts.
  int64_t StartPoint(double shift, int64_t first, int64_t i) const;
};

// Returns the smallest element; 0 for an empty list (callers never pass one).
double MinOfValues(const std::vector<double>& values);

// The text a report page shows for one readout value (already rounded to one decimal by the
// caller): with zeroMode "-" when the value is exactly 0, without it "-" when the value is below
// -70; otherwise the value printed with "%0.1f".
std::string ExportReadoutText(double value, bool zeroMode);

// printf-style formatting of one argument. Throws std::runtime_error("Error during formatting.")
// when the output cannot be sized or would be longer than 2147483646 bytes.
std::string StringFormat(const char* format, const char* argument);
std::string StringFormat(const char* format, unsigned int argument);
