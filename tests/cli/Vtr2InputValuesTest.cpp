// The built vtr2 against inputs whose values or options would otherwise be measured wrongly
// or dropped without a word: samples far beyond full scale, files of NaN only, a cut Wave64
// file, its own graph-memory export, repeated options and a channel configuration that does
// not fit the file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "Vtr2TestSupport.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using clitest::Contains;
using clitest::PrintedIntegrated;
using clitest::Interleaved;

// A file of interleaved float samples in the container and sub-format given.
bool WriteSound(const std::string& path, int format, int channels, const std::vector<float>& samples)
{
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = 48000;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
  const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && ok;
}

using Vtr2InputValues = clitest::TempFolderTest;

}  // namespace

TEST_F(Vtr2InputValues, SamplesNoLoudnessFollowsFromAreNamedNotMeasured)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}});
  std::vector<float> huge = Interleaved(tone);
  huge[2 * 24000 + 1] = 3e38f;  // frame 24000, channel 2
  huge[2 * 30000] = -2e6f;
  const std::string hugePath = dir + "/huge.wav";
  ASSERT_TRUE(WriteSound(hugePath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, huge));
  // Far beyond full scale, yet inside the range: 80 dB louder gives a loudness that follows.
  std::vector<float> loud = Interleaved(tone);
  for (float& x : loud)
    x *= 1e4f;
  const std::string loudPath = dir + "/loud.wav";
  ASSERT_TRUE(WriteSound(loudPath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, loud));
  const std::string nanPath = dir + "/nan.wav";
  ASSERT_TRUE(WriteSound(nanPath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2,
                         std::vector<float>(2 * 4 * 48000, std::numeric_limits<float>::quiet_NaN())));

  const std::string hugeCause = "The file holds 2 sample(s) outside +-1e6 (full scale is 1), from which no loudness "
                                "follows; the first is 3e+38 at frame 24000 (0.500 s), channel 2: " + hugePath + "\n";
  struct Case
  {
    std::vector<std::string> args;
    std::string lines;
  };
  const Case cases[] = {
      {{"--input-file-path", hugePath}, "\n\nAnalyze error: An error occurred while decoding the file!\n" + hugeCause},
      {{"--input-file-path", hugePath, "--normalize", "--preset-name", "EBU R128"},
       "\n\nNormalize error: An error occurred while decoding the file!\n" + hugeCause},
      {{"--input-file-path", nanPath, "--normalize", "--preset-name", "EBU R128"},
       "\n\nNormalize error: The audio is silent (NaN and infinite samples count as 0). No gain can reach the loudness "
       "target.\n\nLOUDNESS : silent\n"},
  };
  for (const Case& c : cases)
  {
    const ChildResult run = RunChild(Vtr2BinaryPath(), c.args);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, c.lines)) << run.out;
    EXPECT_FALSE(Contains(run.out, "ACHIEVABLE")) << run.out;
    EXPECT_FALSE(Contains(run.out, "after 3 attempts")) << run.out;
  }

  // 1e4 times the EBU Tech 3341 case 1 tone: -20 LUFS + 80 dB.
  const ChildResult measured = RunChild(Vtr2BinaryPath(), {"--input-file-path", loudPath});
  ASSERT_EQ(measured.exitCode, 0) << measured.out;
  EXPECT_NEAR(PrintedIntegrated(measured.out), 60.0, 0.1) << measured.out;
}

TEST_F(Vtr2InputValues, ACutWave64IsMeasuredOverTheFramesPresent)
{
  // 10 s of 16-bit stereo whose header declares all of it, cut after 5 s of audio.
  const std::string path = dir + "/cut.w64";
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{10.0, -20.0}});
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, Interleaved(tone)));
  const auto whole = fs::file_size(path);
  const auto header = whole - 10 * 48000 * 4;
  fs::resize_file(path, header + 5 * 48000 * 4);

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "\nWarning: the file holds less audio than its header declares: 480000 frames (10.000 s) "
                                "declared, 240000 frames (5.000 s) present; measured over the frames present.\n"))
      << run.out;
  EXPECT_NEAR(PrintedIntegrated(run.out), -20.0, 0.1) << run.out;  // EBU Tech 3341 case 1 at -20 dBFS
}

TEST_F(Vtr2InputValues, ItsOwnGraphMemoryExportIsNamedForWhatItIs)
{
  const std::string song = dir + "/song.wav";
  ASSERT_TRUE(clitest::WriteWave(song, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}})));
  const ChildResult exported = RunChild(Vtr2BinaryPath(), {"--input-file-path", song, "--export-type", "GRAPH_MEMORY"});
  ASSERT_EQ(exported.exitCode, 0) << exported.out;
  const std::string memory = dir + "/song.vtrs";
  ASSERT_TRUE(fs::exists(memory)) << exported.out;

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", memory});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: This file format is not supported!\n"
                                "A graph-memory file is not an audio input for vtr2: " + memory + "\n"))
      << run.out;
}

TEST_F(Vtr2InputValues, DroppedOptionsAreNamedOnStandardError)
{
  const std::string a = dir + "/a.wav";
  const std::string b = dir + "/b.wav";
  ASSERT_TRUE(clitest::WriteWave(a, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}})));
  ASSERT_TRUE(clitest::WriteWave(b, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -30.0}})));
  struct Case
  {
    std::vector<std::string> args;
    std::string warning;  // the line on standard error ("" none)
  };
  const Case cases[] = {
      {{"--input-file-path", a, "--input-file-path", b},
       "Warning: --input-file-path was given more than once; only its last values are used. Ignored: " + a + "\n"},
      {{"--input-file-path", b, "--channel-config", "5.1"},
       "Warning: --channel-config 5.1 has 6 channels, the file 2: measured as STEREO\n"},
      {{"--input-file-path", b, "--channel-config", "STEREO"}, ""},
  };
  for (const Case& c : cases)
  {
    const ChildResult run = RunChild(Vtr2BinaryPath(), c.args);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, c.warning);
    // Standard output is what it was: b.wav measured, no warning in it.
    EXPECT_TRUE(Contains(run.out, "Started analyzing: " + b + "\n")) << run.out;
    EXPECT_FALSE(Contains(run.out, "Warning")) << run.out;
    EXPECT_NEAR(PrintedIntegrated(run.out), -30.0, 0.1) << run.out;
  }
}
