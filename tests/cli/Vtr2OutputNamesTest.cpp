// The built vtr2 writing normalised files: runs that race for one name, multi-mono sets that
// must read back as a set, names with a backslash, and names and paths too long for the
// system.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "Vtr2TestSupport.h"
#include "kit/ForkedChildren.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using clitest::Contains;
using clitest::LinesAfter;
using clitest::PrintedIntegrated;

// Frame count from the header, or -1 when libsndfile cannot open the file. No real count is -1, so
// an unreadable output fails the callers' comparison with the tone's length.
sf_count_t FramesOf(const std::string& path)
{
  // Zeroed because sf_open reads the format field even when opening for reading, and expects 0
  // there for formats with a header.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
    return -1;
  sf_close(file);
  return info.frames;
}

using Vtr2OutputNames = clitest::TempFolderTest;

}  // namespace

TEST_F(Vtr2OutputNames, SameNameNormalisationsAtOnceAllComplete)
{
  // Every run picks the free name "song.wav" at the start of its write; all but the first find
  // it taken when they publish, and must take the next free " (N)".
  constexpr int kRuns = 6;
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{20.0, -20.0}});
  const std::string song = dir + "/song.wav";
  ASSERT_TRUE(clitest::WriteWave(song, tone));
  // A folder apart from the source's, so that "song.wav" is still free when the runs start.
  const std::string out = dir + "/out";
  fs::create_directory(out);
  const std::vector<int> codes = vtrtest::RunForkedChildren(
      kRuns,
      [&](int) {
        // The child's index is ignored: identical arguments make all six runs compete for one
        // name. With renaming disabled the output keeps the source's name, without the loudness
        // summary that is otherwise added.
        return RunChild(Vtr2BinaryPath(), {"--input-file-path", song, "--normalize", "--preset-name", "EBU R128",
                                           "--rename-normalized-file=disabled", "--normalize-folder-path", out})
            .exitCode;
      },
      std::chrono::seconds(300));
  EXPECT_EQ(codes, std::vector<int>(kRuns, 0));
  // Directory order is unspecified, so the names are compared as a set. It also catches leftovers:
  // a temporary file still in the folder would be one name too many.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out))
  {
    names.insert(e.path().filename().string());
    // 20 s at 48 kHz is 960000 frames. A run that overwrote or shared another's file could leave a
    // short one under a correct name.
    EXPECT_EQ(FramesOf(e.path().string()), static_cast<sf_count_t>(tone.Frames())) << e.path();
  }
  EXPECT_EQ(names, (std::set<std::string>{"song.wav", "song (1).wav", "song (2).wav", "song (3).wav", "song (4).wav",
                                          "song (5).wav"}));
}

TEST_F(Vtr2OutputNames, NormalisedMultiMonoSetsReadBackAsASet)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 1, 1000.0, {{4.0, -20.0}});
  const std::vector<std::string> sources = {dir + "/Mix.L.wav", dir + "/Mix.R.wav"};
  for (const std::string& source : sources)
    ASSERT_TRUE(clitest::WriteWave(source, tone));

  struct Case
  {
    std::vector<std::string> options;
    std::vector<std::string> names;  // of the outputs, in the set's channel order
  };
  // Both figures follow from measuring the pair as stereo: -20 LUFS needs -3 dB to reach -23,
  // which takes the -20 dB peak to -23. One channel measured alone would read about 3 LU lower,
  // get almost no gain and keep its peak near -20.
  const std::string summary = " (Integrated -23.0 LUFS, True Peak -23.0 dB, Multi-Mono)";
  // The order matters, as the cases share one folder and nothing is deleted between them: the last
  // has the same options as the second and gets (2) only because (1) now exists.
  const Case cases[] = {
      {{}, {"Mix" + summary + ".L.wav", "Mix" + summary + ".R.wav"}},
      // The names of the sources themselves are taken: the set takes one number before its channels.
      {{"--rename-normalized-file=disabled"}, {"Mix (1).L.wav", "Mix (1).R.wav"}},
      {{"--rename-normalized-file=disabled"}, {"Mix (2).L.wav", "Mix (2).R.wav"}},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"--input-file-path", sources[0], sources[1], "--normalize", "--preset-name",
                                     "EBU R128"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ChildResult run = RunChild(Vtr2BinaryPath(), args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<std::string> written = LinesAfter(run.out, "Normalized files paths: ");
    ASSERT_EQ(written.size(), 2u) << run.out;
    EXPECT_EQ(written, (std::vector<std::string>{dir + "/" + c.names[0], dir + "/" + c.names[1]})) << run.out;

    // The outputs, dropped as a set, are matched to the channels again.
    const ChildResult back = RunChild(Vtr2BinaryPath(), {"--input-file-path", written[1], written[0]});
    ASSERT_EQ(back.exitCode, 0) << back.out;
    // The outputs were passed with R first, so this holds only if channels are assigned by the
    // names' .L and .R endings and not by argument order.
    EXPECT_TRUE(Contains(back.out, "\nL : " + written[0] + "\nR : " + written[1] + "\n")) << back.out;
    EXPECT_NEAR(PrintedIntegrated(back.out), -23.0, 0.1) << back.out;
  }
}

TEST_F(Vtr2OutputNames, ABackslashIsPartOfAName)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}});
  struct Case
  {
    std::string folder;  // below dir
    std::string name;
  };
  // In memory these are single backslashes: one inside the file name, one inside the folder name,
  // and one ending the folder name with another in the file name. Taken as a separator, each would
  // move or shorten the output's path.
  const Case cases[] = {{"plain", "y\\z.wav"}, {"a\\b", "song.wav"}, {"c\\", "d\\e.wav"}};
  for (const Case& c : cases)
  {
    const std::string folder = dir + "/" + c.folder;
    fs::create_directories(folder);
    const std::string input = folder + "/" + c.name;
    ASSERT_TRUE(clitest::WriteWave(input, tone));
    const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", input, "--normalize", "--preset-name",
                                                        "EBU R128", "--export-type", "TEXT_SUMMARY"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::vector<std::string> written = LinesAfter(run.out, "Normalized file path: ");
    ASSERT_EQ(written.size(), 1u) << run.out;
    // On POSIX, std::filesystem splits at "/" only, so the parent is the whole folder name,
    // backslash included.
    EXPECT_EQ(fs::path(written[0]).parent_path().string(), folder) << run.out;
    // rfind with position 0 is a starts-with test: for the first case the name must begin with
    // "y\z (Integrated". The measured figures after that are left open.
    EXPECT_EQ(fs::path(written[0]).filename().string().rfind(fs::path(c.name).stem().string() + " (Integrated", 0), 0u)
        << run.out;
    EXPECT_EQ(FramesOf(written[0]), static_cast<sf_count_t>(tone.Frames()));
    const std::size_t at = run.out.find("\nExport file path: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::size_t start = at + std::string("\nExport file path: ").size();
    // Takes the path up to the end of its line. Without a closing newline, find returns npos and
    // substr simply runs to the end of the output.
    const std::string report = run.out.substr(start, run.out.find('\n', start) - start);
    EXPECT_EQ(fs::path(report).parent_path().string(), folder) << run.out;
    EXPECT_TRUE(fs::exists(report)) << report;
  }
}

TEST_F(Vtr2OutputNames, NamesAndPathsBeyondTheSystemLimitsAreRefusedBeforeMeasuring)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}});
  const std::string song = dir + "/song.wav";
  ASSERT_TRUE(clitest::WriteWave(song, tone));
  // An input whose path is 4090 bytes long: folders of 200 bytes, then one that pads it.
  std::string deep = dir;
  // Adds 201 bytes a turn while a full folder and "/x.wav" (6 bytes) still fit below 4090. Several
  // folders are needed because one name may have at most 255 bytes.
  while (deep.size() + 1 + 200 + 6 < 4090)
    deep += "/" + std::string(200, 'f');
  // Pads to 4084 bytes. With a 40-byte dir, 20 turns give 4060, then "/" and 23 letters make 4084,
  // and "/x.wav" brings it to 4090.
  deep += "/" + std::string(4090 - 6 - deep.size() - 1, 'g');
  const std::string deepSong = deep + "/x.wav";
  ASSERT_EQ(deepSong.size(), 4090u);
  fs::create_directories(deep);
  ASSERT_TRUE(clitest::WriteWave(deepSong, tone));

  const std::string longName(300, 'n');
  struct Case
  {
    std::vector<std::string> args;
    std::string line;
  };
  // Each case passes a different limit. The first name has 300 bytes against 255. The second input
  // leaves 5 spare bytes below 4095, fewer than the summary added to its name needs. The third
  // path is 4084 + 1 + 20 = 4105 bytes even before its extension.
  const Case cases[] = {
      {{"--input-file-path", song, "--export-type", "CSV", "--export-file-name", longName},
       "Export file name too long: 300 bytes; with its extension it must fit 255 bytes (NAME_MAX): " + longName + "\n"},
      {{"--input-file-path", deepSong, "--normalize", "--preset-name", "EBU R128"},
       "\n\nNormalize error: The normalized file's path would be too long!\nThe normalized file's path would be longer than "
       "4095 bytes (PATH_MAX): shorten the folder path: " + deepSong + "\n"},
      {{"--input-file-path", deepSong, "--export-type", "PDF", "--export-file-name", std::string(20, 'r')},
       "Export file path too long: it must fit 4095 bytes (PATH_MAX): " + deep + "/" + std::string(20, 'r') + "\n"},
  };
  for (const Case& c : cases)
  {
    const ChildResult run = RunChild(Vtr2BinaryPath(), c.args);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, c.line)) << run.out;
    EXPECT_FALSE(Contains(run.out, "Analyzing: ")) << run.out;
  }
  // The one entry is the input x.wav itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);  // nothing written
}
