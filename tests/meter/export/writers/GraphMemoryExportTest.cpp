// The graph-memory export: the file is the meter's saved state with the graph history, whatever
// the graph-saving choice; a new meter that loads it shows the same readouts and history; the
// choice is restored with the host told; hosts that skip state saves still get a full file; a
// file that cannot be created is reported.
#include "meter/export/ExportTestSupport.h"

#include <filesystem>

#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;

// A meter whose host id the test chooses and whose host notifications are recorded.
class HostedMeter : public Vantrel_Loudness_Meter
{
public:
  HostId GetHost() override { return host; }
  void HostParamChanged(int index, double normalized) override
  {
    if (index == GraphSaving)
      graphSavingSeen.push_back(normalized);
  }
  HostId host = kHostUnknown;
  std::vector<double> graphSavingSeen;
};

std::unique_ptr<HostedMeter> MakeHostedMeter(HostId host)
{
  auto m = std::make_unique<HostedMeter>();
  m->host = host;
  m->SetSampleRate(kRate);
  m->ResetDsp();
  m->SetParamAndNotify(HistogramMode, 3, kParamChangeFromGui);
  m->SetParamAndNotify(ChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  m->ResetMeasurements();
  return m;
}

// Two plateaus, so that the loudness range and the history have something to show.
const vtrtest::Signal& Programme()
{
  static const vtrtest::Signal s = vtrtest::ToneSequence(kRate, 2, 1000.0, {{8.0, -20.0}, {8.0, -30.0}});
  return s;
}

// The summary without its time-and-date line (third line).
std::string SummaryWithoutClock(ReportExporter& exporter)
{
  std::string text = exporter.CreateTextSummary();
  size_t a = text.find('\n', text.find('\n') + 1);
  size_t b = text.find('\n', a + 1);
  return text.erase(a + 1, b - a - 1);
}

class GraphMemoryExport : public ::testing::TestWithParam<std::tuple<HostId, bool, int>>
{
};

TEST_P(GraphMemoryExport, NewMeterLoadsTheFileBackToTheSameReadouts)
{
  const auto [host, compress, graphSaving] = GetParam();
  MessageBoxRecorder boxes;
  const std::string folder = vtrtest::MakeTempDir("graphmemory");
  auto source = MakeHostedMeter(host);
  source->GetParam(CompressGraphs)->Set(compress ? 1 : 0);
  source->SetParamAndNotify(GraphSaving, graphSaving, kParamChangeFromGui);
  Feed(*source, Programme());
  source->graphSavingSeen.clear();

  ReportExporter exporter(source->GetEngine(), nullptr, nullptr, *source);
  exporter.SetExportFolder(folder);
  exporter.SetExportName("session");
  source->GetParam(ExportFileType)->Set(kExportGraphMemory);
  ASSERT_TRUE(exporter.StartExport(false, false));
  EXPECT_EQ(exporter.GetExportPath(), folder + "/session.vtrs");
  EXPECT_TRUE(boxes.Boxes().empty());

  // The choice reads its old value again; the host saw ENABLE and then the old value.
  EXPECT_EQ(source->GetParam(GraphSaving)->Int(), graphSaving);
  const double enable = source->GetParam(GraphSaving)->ToNormalized(1.0);
  const double old = source->GetParam(GraphSaving)->ToNormalized(graphSaving);
  EXPECT_EQ(source->graphSavingSeen, (std::vector<double>{enable, old}));
  EXPECT_FALSE(source->GetExportModel().graphMemoryExport.load());

  const std::string bytes = ReadFile(exporter.GetExportPath());
  ASSERT_FALSE(bytes.empty());
  StateChunk chunk;
  ASSERT_TRUE(chunk.Assign(bytes.data(), static_cast<int>(bytes.size())));

  auto restored = MakeHostedMeter(kHostUnknown);
  ASSERT_EQ(restored->LoadState(chunk, 0), static_cast<int>(bytes.size()));

  const LoudnessEngine& a = source->GetEngine();
  const LoudnessEngine& b = restored->GetEngine();
  for (int id : {kReadoutIntegrated, kReadoutLoudnessRange, kReadoutMomentaryMax, kReadoutShortTermMax,
                 kReadoutTruePeakMax, kReadoutPlr})
    EXPECT_NEAR(b.GetReadout(id), a.GetReadout(id), 1e-9) << id;
  // Equal lengths at -20 and -30 LUFS, both above the relative gate: 10 log10((0.01 + 0.001) / 2).
  EXPECT_NEAR(a.GetReadout(kReadoutIntegrated), -22.6, 0.1);
  EXPECT_GT(a.GetReadout(kReadoutLoudnessRange), 5.0);
  ASSERT_EQ(b.HistoryLength10ms(), a.HistoryLength10ms());
  ASSERT_EQ(b.HistoryLength100ms(), a.HistoryLength100ms());
  for (int64_t i = 0; i < a.HistoryLength10ms(); i += 97)
  {
    EXPECT_EQ(b.shortTermHistory.At(i), a.shortTermHistory.At(i)) << i;
    EXPECT_EQ(b.truePeakHistory.At(i), a.truePeakHistory.At(i)) << i;
  }

  // The reports of the restored meter read the same.
  ReportExporter reader(restored->GetEngine(), nullptr, nullptr, *restored);
  EXPECT_EQ(SummaryWithoutClock(reader), SummaryWithoutClock(exporter));
}

INSTANTIATE_TEST_SUITE_P(HostsCompressionAndGraphSaving, GraphMemoryExport,
                         ::testing::Values(std::make_tuple(kHostUnknown, false, 0),
                                           std::make_tuple(kHostUnknown, true, 2),
                                           std::make_tuple(kHostAudacity, true, 0),
                                           std::make_tuple(kHostFinalCut, false, 1)));

TEST(GraphMemoryExportFailure, UncreatableFileIsReportedAndNotASuccess)
{
  MessageBoxRecorder boxes;
  auto meter = MakeMeter();
  Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{1.0, -23.0}}));
  ReportExporter exporter(meter->GetEngine(), nullptr, nullptr, *meter);
  exporter.SetExportFolder(vtrtest::MakeTempDir("gm") + "/no such folder");
  exporter.SetExportName("session");
  meter->GetParam(ExportFileType)->Set(kExportGraphMemory);
  EXPECT_FALSE(exporter.StartExport(false, false));
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"Error: The file cannot be saved."});
  EXPECT_FALSE(std::filesystem::exists(exporter.GetExportPath()));
  EXPECT_EQ(meter->GetParam(GraphSaving)->Int(), 2);

  // An empty path is a failure without a message.
  ReportExporter unset(meter->GetEngine(), nullptr, nullptr, *meter);
  EXPECT_FALSE(unset.ExportGraphMemory());
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

}  // namespace
