// Names and folders of normalised outputs, and the result summary they may carry.
#include <gtest/gtest.h>

#include <filesystem>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/normalization/NormalizedOutputNaming.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

MeasuredLoudness Result(double integrated, double truePeak, double dial = -30.0)
{
  MeasuredLoudness m;
  m.integrated = integrated;
  m.dialIntegrated = dial;
  m.truePeakMax = truePeak;
  return m;
}

TEST(MakeResultSummary, TextsAndRounding)
{
  EXPECT_EQ(MakeResultSummary(Result(-16.0, -1.0), "STEREO", false, false, false),
            "Integrated -16.0 LUFS, True Peak -1.0 dB, Channel STEREO");
  EXPECT_EQ(MakeResultSummary(Result(-16.04, -0.96), "5.1 ITU", false, false, true),
            "Integrated -16.0 LKFS, True Peak -1.0 dB, Channel 5.1 ITU");
  EXPECT_EQ(MakeResultSummary(Result(-15.95, -0.04, -24.25), "STEREO", true, true, false),
            "Integrated DIAL -24.3 LUFS, True Peak 0.0 dB, Multi-Mono");

  antest::ParamPlug plug;
  antest::EngineWithResults e;
  e.engine.integrated = -23.0;
  e.engine.truePeakMax = -2.0;
  EXPECT_EQ(MakeResultSummary(plug, e.engine, 1, false), "Integrated -23.0 LUFS, True Peak -2.0 dB, Channel STEREO");
  plug.Set(ParameterIndex::LkfsUnit, 1);
  EXPECT_EQ(MakeResultSummary(plug, e.engine, 0, false), "Integrated -23.0 LKFS, True Peak -2.0 dB, Channel MONO");
}

class Naming : public ::testing::Test
{
protected:
  void SetUp() override { dir = vtrtest::MakeTempDir("naming"); }
  std::string Touch(const std::string& name)
  {
    const std::string p = dir + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    antest::WriteBytes(p, {'x'});
    return p;
  }
  const std::string summary = "Integrated -16.0 LUFS, True Peak -1.0 dB, Channel STEREO";
  std::string dir;
};

TEST_F(Naming, NextToTheSource)
{
  const std::string song = Touch("Mix/song.wav");
  EXPECT_EQ(MakeOutputPaths({song}, {""}, "***CURRENT***", summary, true),
            Paths{dir + "/Mix/song (Integrated -16.0 LUFS, True Peak -1.0 dB, Channel STEREO).wav"});
  // Without the result the name is the source's own, which exists: " (1)".
  EXPECT_EQ(MakeOutputPaths({song}, {""}, "", summary, false), Paths{dir + "/Mix/song (1).wav"});
  Touch("Mix/song (1).wav");
  EXPECT_EQ(MakeOutputPaths({song}, {""}, "", summary, false), Paths{dir + "/Mix/song (2).wav"});
  // A source of another format.
  const std::string mp3 = Touch("Mix/take.mp3");
  EXPECT_EQ(MakeOutputPaths({mp3}, {""}, "", summary, false), Paths{dir + "/Mix/take.wav"});
}

TEST_F(Naming, MultiMonoChannelsKeepTheirLabels)
{
  const std::string l = Touch("Mix/song.L.wav");
  const std::string r = Touch("Mix/song.R.wav");
  EXPECT_EQ(MakeOutputPaths({l, r}, {"L", "R"}, "", summary, true),
            (Paths{dir + "/Mix/song (" + summary + ").L.wav", dir + "/Mix/song (" + summary + ").R.wav"}));
  // Without the result each output keeps its channel label, so the set never shares one name;
  // the set takes one number, in front of the channel, where the set matcher still finds it.
  EXPECT_EQ(MakeOutputPaths({l, r}, {"L", "R"}, "", summary, false),
            (Paths{dir + "/Mix/song (1).L.wav", dir + "/Mix/song (1).R.wav"}));
  Touch("Mix/song (1).R.wav");
  EXPECT_EQ(MakeOutputPaths({l, r}, {"L", "R"}, "", summary, false),
            (Paths{dir + "/Mix/song (2).L.wav", dir + "/Mix/song (2).R.wav"}));
  // The same with "-" between name and channel.
  const std::string dashed = Touch("Mix/take-L.wav");
  EXPECT_EQ(MakeOutputPaths({dashed}, {"L"}, "", summary, true), Paths{dir + "/Mix/take (" + summary + ")-L.wav"});
}

TEST_F(Naming, SubfolderIsCreatedOnce)
{
  const std::string song = Touch("Mix/song.wav");
  const Paths first = MakeOutputPaths({song}, {""}, "***SUBDIR***", summary, false);
  EXPECT_EQ(first, Paths{dir + "/Mix/Normalized/song.wav"});
  EXPECT_TRUE(fs::is_directory(dir + "/Mix/Normalized"));
  antest::WriteBytes(first[0], {'w'});
  EXPECT_EQ(MakeOutputPaths({song}, {""}, "***SUBDIR***", summary, false), Paths{dir + "/Mix/Normalized/song (1).wav"});
}

TEST_F(Naming, ChosenFolder)
{
  const std::string a = Touch("One/x.L.wav");
  const std::string b = Touch("Two/x.L.wav");
  fs::create_directory(dir + "/Out");
  // Two sources of the same name into one folder: different outputs.
  EXPECT_EQ(MakeOutputPaths({a, b}, {"L", "L"}, dir + "/Out/", summary, false),
            (Paths{dir + "/Out/x.L.wav", dir + "/Out/x (1).L.wav"}));
  EXPECT_EQ(MakeOutputPaths({a}, {""}, dir + "/Out", summary, false), Paths{dir + "/Out/x.L.wav"});
  // A folder that does not exist: no outputs (the job reports error 4).
  EXPECT_TRUE(MakeOutputPaths({a}, {""}, dir + "/Nowhere", summary, false).empty());
  // An existing folder entry that is a file counts as taken as well.
  fs::create_directory(dir + "/Out/x.L.wav");
  EXPECT_EQ(MakeOutputPaths({a}, {""}, dir + "/Out", summary, false), Paths{dir + "/Out/x.L (1).wav"});
}

TEST(MakeUniqueOutputPath, SkipsTakenNamesAndFilesOnDisk)
{
  const std::string dir = vtrtest::MakeTempDir("unique");
  std::set<std::string> taken = {dir + "/a.wav"};
  std::string p = dir + "/a.wav";
  ASSERT_TRUE(MakeUniqueOutputPath(p, taken));
  EXPECT_EQ(p, dir + "/a (1).wav");
  antest::WriteBytes(dir + "/a (2).wav", {'x'});
  fs::create_symlink(dir + "/missing-target", dir + "/a (3).wav");  // a dangling link is taken too
  p = dir + "/a.wav";
  ASSERT_TRUE(MakeUniqueOutputPath(p, taken));
  EXPECT_EQ(p, dir + "/a (4).wav");
  std::string noExt = dir + "/plain";
  ASSERT_TRUE(MakeUniqueOutputPath(noExt, taken));
  EXPECT_EQ(noExt, dir + "/plain");
}

TEST(MakeOutputPaths, TakesTheReadersFilesAndParameter217)
{
  const std::string dir = vtrtest::MakeTempDir("naming-reader");
  const std::string l = dir + "/set.L.wav", r = dir + "/set.R.wav";
  ASSERT_TRUE(antest::WriteSndFile(l, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 480));
  ASSERT_TRUE(antest::WriteSndFile(r, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 480));
  antest::ParamPlug plug;
  AudioFileReader reader;
  ASSERT_TRUE(reader.OpenMultiMono({r, l}, true, 1));
  plug.Set(ParameterIndex::NormalizedFileNameWithMeasurements, 0);
  EXPECT_EQ(MakeOutputPaths(plug, reader, "", "S"), (Paths{dir + "/set (1).L.wav", dir + "/set (1).R.wav"}));
  plug.Set(ParameterIndex::NormalizedFileNameWithMeasurements, 1);
  EXPECT_EQ(MakeOutputPaths(plug, reader, "", "S"), (Paths{dir + "/set (S).L.wav", dir + "/set (S).R.wav"}));
  ASSERT_TRUE(reader.Open(l));
  EXPECT_EQ(MakeOutputPaths(plug, reader, "", "S"), Paths{dir + "/set.L (S).wav"});
}

}  // namespace

TEST_F(Naming, LongSourceNamesShortenTheMeasurementText)
{
  // Stems of a legal source name ("stem.wav" up to 255 bytes) and the name each output gets.
  struct Case
  {
    size_t stem;
    std::string ending;
  };
  const Case cases[] = {
      {100, " (" + summary + ").wav"},
      {191, " (Integrated -16.0 LUFS, True Peak -1.0 dB).wav"},  // a 195-byte input name
      {205, " (Integrated -16.0 LUFS).wav"},
      {230, ".wav"},
  };
  for (const Case& c : cases)
  {
    const std::string stem(c.stem, 'n');
    const std::string source = dir + "/" + stem + ".wav";
    const Paths out = MakeOutputPaths({source}, {""}, "", summary, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], dir + "/" + stem + c.ending) << c.stem;
    EXPECT_LE(fs::path(out[0]).filename().string().size() + kUniqueOutputSuffixBytes, kMaxOutputNameBytes);
    EXPECT_TRUE(OutputNamesFit({source}, {""}));
  }
  // Past that even the bare name leaves no room for " (N)": refused before the first pass.
  EXPECT_FALSE(OutputNamesFit({dir + "/" + std::string(245, 'n') + ".wav"}, {""}));
  EXPECT_TRUE(OutputNamesFit({dir + "/" + std::string(243, 'n') + ".wav"}, {""}));
  // A multi-mono set uses one form for all its files.
  const Paths set = MakeOutputPaths({dir + "/" + std::string(191, 's') + ".L.wav", dir + "/short.R.wav"}, {"L", "R"}, "",
                                    summary, true);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[1], dir + "/short (Integrated -16.0 LUFS, True Peak -1.0 dB).R.wav");
}
