#pragma once
// Shared by the exporter tests: a measured meter, an exporter writing into a fresh folder, a
// stand-in for the drag-and-drop panel, a message-box recorder, and readers that split an
// exported text file into lines (checking the CR LF line ends) and mask the export's date and
// time, and a reader of the pixels of a PNG page.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/writers/ReportExporter.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace exporttest {

constexpr double kRate = 48000.0;

// The drag-and-drop panel as the exporter sees it.
struct FakeAnalysis : ExportAnalysisSource
{
  bool finished = false;
  AnalysedFileFacts facts;
  bool GetFinishedAnalysis(AnalysedFileFacts& out) const override
  {
    if (!finished)
      return false;
    out = facts;
    return true;
  }
};

// Message boxes shown while a recorder exists ("caption: text").
inline std::vector<std::string>& RecordedBoxes()
{
  static std::vector<std::string> boxes;
  return boxes;
}

class MessageBoxRecorder
{
public:
  MessageBoxRecorder()
  {
    RecordedBoxes().clear();
    mPrevious = SetMessageBoxSink([](const char* caption, const char* text) {
      RecordedBoxes().push_back(std::string(caption) + ": " + text);
    });
  }
  ~MessageBoxRecorder() { SetMessageBoxSink(mPrevious); }
  const std::vector<std::string>& Boxes() const { return RecordedBoxes(); }

private:
  MessageBoxSink mPrevious = nullptr;
};

inline std::unique_ptr<Vantrel_Loudness_Meter> MakeMeter()
{
  using namespace ParameterIndex;
  auto m = std::make_unique<Vantrel_Loudness_Meter>();
  m->SetSampleRate(kRate);
  m->ResetDsp();
  m->SetParamAndNotify(HistogramMode, 3, kParamChangeFromGui);  // CONTINUOUS: no transport needed
  m->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m->ResetMeasurements();
  return m;
}

inline void Feed(Vantrel_Loudness_Meter& m, const vtrtest::Signal& s)
{
  std::vector<double*> ptrs(s.channels.size());
  for (size_t i = 0; i < s.Frames();)
  {
    const size_t n = std::min<size_t>(512, s.Frames() - i);
    for (size_t c = 0; c < ptrs.size(); ++c)
      ptrs[c] = const_cast<double*>(s.channels[c].data() + i);
    m.FeedMeter(ptrs.data(), static_cast<int>(n), static_cast<int>(ptrs.size()));
    i += n;
  }
}

// Reads a whole file as bytes ("" when missing).
inline std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text export. Fails the test when a line does not end with CR LF.
inline std::vector<std::string> ReadCrLfLines(const std::string& path)
{
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size())
  {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos)
    {
      ADD_FAILURE() << "last line without a line end: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    if (lf == start || text[lf - 1] != '\r')
      ADD_FAILURE() << "line " << lines.size() << " ends with a bare LF";
    const size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

// Splits a CSV line at commas outside double quotes.
inline std::vector<std::string> CsvFields(const std::string& line)
{
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line)
  {
    if (c == '"')
      quoted = !quoted;
    if (c == ',' && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

inline const std::regex& DateRegex()
{
  static const std::regex r("[0-9]{2}/[0-9]{2}/[0-9]{4}");
  return r;
}
inline const std::regex& TimeRegex()
{
  static const std::regex r("[0-9]{2}:[0-9]{2}:[0-9]{2}");
  return r;
}

// Replaces field `index` of a CSV line by `mask` after checking that it matches `format`.
inline void MaskCsvField(std::string& line, size_t index, const std::regex& format, const char* mask)
{
  std::vector<std::string> fields = CsvFields(line);
  ASSERT_LT(index, fields.size()) << line;
  EXPECT_TRUE(std::regex_match(fields[index], format)) << fields[index];
  fields[index] = mask;
  std::string joined;
  for (size_t i = 0; i < fields.size(); ++i)
    joined += (i ? "," : "") + fields[i];
  line = joined;
}

// Compares two line lists one by one, naming the first lines that differ.
inline void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
  const size_t n = std::min(actual.size(), expected.size());
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(actual[i], expected[i]) << "line " << i;
  EXPECT_EQ(actual.size(), expected.size());
}

// The pixel at (x, y) of a PNG as {r, g, b} (un-premultiplied, opaque pages only).
struct Pixels
{
  cairo_surface_t* s = nullptr;
  explicit Pixels(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Pixels() { cairo_surface_destroy(s); }
  bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int W() const { return cairo_image_surface_get_width(s); }
  int H() const { return cairo_image_surface_get_height(s); }
  std::array<int, 3> At(int x, int y) const
  {
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
  }
  // The mean colour of the 3 x 3 pixels around (x, y).
  std::array<int, 3> MeanAround(int x, int y) const
  {
    std::array<int, 3> sum{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
      {
        const auto p = At(x + dx, y + dy);
        for (int c = 0; c < 3; ++c)
          sum[c] += p[c];
      }
    return {sum[0] / 9, sum[1] / 9, sum[2] / 9};
  }
  // The darkest and the brightest pixel of a region, by the sum of the components.
  std::pair<std::array<int, 3>, std::array<int, 3>> Extremes(int x0, int y0, int x1, int y1) const
  {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
      {
        const auto p = At(x, y);
        if (p[0] + p[1] + p[2] < lo[0] + lo[1] + lo[2])
          lo = p;
        if (p[0] + p[1] + p[2] > hi[0] + hi[1] + hi[2])
          hi = p;
      }
    return {lo, hi};
  }
};

// A meter with an exporter (and its button) writing "report.<ext>" into a fresh folder, and a fake panel.
class ExportFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    meter = MakeMeter();
    folder = vtrtest::MakeTempDir("export");
    ASSERT_FALSE(folder.empty());
    button = std::make_unique<ExportCreatePDF>(meter->GetEngine(), nullptr, nullptr, *meter,
                                               Rect(1240.0f, 470.0f, 1380.0f, 510.0f));
    exporter = &button->Exporter();
    exporter->SetExportFolder(folder);
    exporter->SetExportName("report");
    exporter->SetDragAndDrop(&analysis);
  }

  void SetParam(int index, double value) { meter->GetParam(index)->Set(value); }

  // Exports `kind` through the button without the replace question (an existing name gets the
  // next free " (N)" name); returns the written path ("" on failure).
  std::string Export(int kind)
  {
    SetParam(ParameterIndex::ExportFileType, kind);
    if (!button->StartExport(false, false))
      return std::string();
    return exporter->GetExportPath();
  }

  MessageBoxRecorder boxes;
  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  std::string folder;
  FakeAnalysis analysis;
  // The EXPORT button and the exporter it owns.
  std::unique_ptr<ExportCreatePDF> button;
  ReportExporter* exporter = nullptr;
};

}  // namespace exporttest
