// The built vtr2 against inputs users meet that are not plain good files: missing, folders,
// empty, without audio, unreadable, links and relative paths, non-finite samples, Wave64.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

// Feeds awkward input files to the built vtr2 and checks its exit code, its printed text and the
// audio it writes. Most tests build a file in a temporary folder, run vtr2 on it through RunChild,
// and pull paths and loudness values out of the output with LineAfter and PrintedIntegrated.
// Normalized files are then read back with libsndfile or as raw bytes, so the checks do not rest
// on vtr2's messages alone. Refused inputs must name both the general error and the specific
// cause.
bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The line that follows "label\n\n" in the text (the path after "Normalized file path: ").
std::string LineAfter(const std::string& text, const std::string& label)
{
  // A missing label gives an empty string, so a later check of the path fails instead of reading
  // some other file. The + 2 skips the two line breaks after the label. If the text ends without a
  // further line break, find returns npos and substr simply runs to the end.
  const std::size_t at = text.find(label + "\n\n");
  if (at == std::string::npos)
    return std::string();
  const std::size_t start = at + label.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

// The value of "Integrated = X LUFS" in a printed summary; NaN when there is none.
double PrintedIntegrated(const std::string& text)
{
  // The leading line break ties the match to the start of a line. stod stops at the space before
  // the unit, so "-23.0 LUFS" gives -23.0. The NaN returned for a missing line fails any
  // EXPECT_NEAR.
  const std::string key = "\nIntegrated = ";
  const std::size_t at = text.find(key);
  if (at == std::string::npos)
    return std::nan("");
  return std::stod(text.substr(at + key.size()));
}

// A 32-bit float WAV of interleaved samples.
bool WriteFloatWave(const std::string& path, int channels, int rate, const std::vector<float>& samples)
{
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  // The sample count must be a multiple of the channels, or the rest is dropped. An empty vector
  // gives 0 frames and still produces a file with a valid header, which the no-frames case uses.
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
  const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
  // The file is closed even after a short write, because sf_close stands first in the condition;
  // success needs both steps.
  return sf_close(file) == 0 && ok;
}

// Puts sample c of frame i at index i * channels + c, the order libsndfile expects. In stereo,
// even indices are therefore the first channel and odd ones the second.
std::vector<float> Interleaved(const vtrtest::Signal& s)
{
  std::vector<float> out;
  for (std::size_t i = 0; i < s.Frames(); ++i)
    for (const auto& channel : s.channels)
      out.push_back(static_cast<float>(channel[i]));
  return out;
}

// What ReadSound found in a file. It keeps no frames and no samples when the file could not be
// opened, so the callers' size and frame checks fail.
struct ReadBack
{
  SF_INFO info{};
  std::vector<float> samples;
};

ReadBack ReadSound(const std::string& path)
{
  ReadBack r;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &r.info);
  if (!file)
    return r;
  // Sized for all channels, while the read call below counts in frames.
  r.samples.resize(static_cast<std::size_t>(r.info.frames * r.info.channels));
  sf_readf_float(file, r.samples.data(), r.info.frames);
  sf_close(file);
  return r;
}

class Vtr2InputFaults : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("vtr2-faults");
    ASSERT_FALSE(dir.empty());
  }
  std::string dir;
};

}  // namespace

TEST_F(Vtr2InputFaults, EachUnreadableInputNamesItsCause)
{
  const std::string empty = dir + "/empty.wav";
  // Opening and closing the stream leaves a file of zero bytes, unlike the next one, which has a
  // header but no frames and gets another headline.
  std::ofstream(empty).close();
  const std::string noFrames = dir + "/no-frames.wav";
  ASSERT_TRUE(WriteFloatWave(noFrames, 2, 48000, {}));
  const std::string text = dir + "/notes.wav";
  std::ofstream(text) << "these are notes, not audio\n";
  // The .vtrs extension makes vtr2 treat this as graph memory, so the cause differs from that of
  // the equally unreadable notes.wav.
  const std::string cutMemory = dir + "/cut.vtrs";
  std::ofstream(cutMemory) << "not a measurement";
  // A folder with an audio extension: the name alone must not decide what the path is.
  const std::string folder = dir + "/folder.wav";
  fs::create_directories(folder);
  const std::string loop = dir + "/loop.wav";
  // The target does not exist yet, which create_symlink accepts. The next line closes the circle,
  // so that following either link never reaches a file.
  fs::create_symlink(dir + "/loop-back.wav", loop);
  fs::create_symlink(loop, dir + "/loop-back.wav");

  const std::string decoding = "Analyze error: An error occurred while decoding the file!\n";
  struct Case
  {
    std::string path;
    std::string lines;  // the error line (as before) and the cause after it
  };
  const Case cases[] = {
      {dir + "/none.wav", decoding + "File not found: " + dir + "/none.wav\n"},
      {folder, "The path is a folder, not a file: " + folder + "\n"},
      {empty, decoding + "The file is empty: " + empty + "\n"},
      {noFrames, "Analyze error: The file holds no audio to measure!\nThe file holds no audio frames: " + noFrames + "\n"},
      {loop, decoding + "The path cannot be followed (Too many levels of symbolic links): " + loop + "\n"},
      {text, decoding + "The audio format cannot be read, or the file is damaged: " + text + "\n"},
      {cutMemory, decoding + "The graph-memory file cannot be loaded: " + cutMemory + "\n"},
  };
  for (const Case& c : cases)
  {
    const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", c.path});
    EXPECT_EQ(run.exitCode, 1) << c.path;
    // The error must start after a blank line, whichever cause follows it.
    EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: ")) << run.out;
    EXPECT_TRUE(Contains(run.out, c.lines)) << run.out;
  }
}

// A file the user may not read is refused as unreadable, not as damaged. Root reads it anyway:
// run as root, the test runs vtr2 as the user nobody.
TEST_F(Vtr2InputFaults, AnInputTheUserMayNotReadSaysPermissionDenied)
{
  // The test's own folders are closed to other users: the file lies in a folder of its own
  // that the other user may enter.
  char shared[] = "/tmp/vtr2-unreadable-XXXXXX";
  // mkdtemp replaces the X characters in place and creates the folder for its owner alone, so
  // shared holds the real path from here on.
  ASSERT_NE(::mkdtemp(shared), nullptr);
  // Removes the folder on every way out of the test, including a failed ASSERT and the skip below,
  // which both return early. The error_code overload keeps the destructor from throwing.
  struct RemoveAfter
  {
    std::string path;
    ~RemoveAfter()
    {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{shared};
  const std::string folder = shared;
  const std::string locked = folder + "/locked.wav";
  ASSERT_TRUE(clitest::WriteWave(locked, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{1.0, -20.0}}), 16));
  // Has to follow the writing of the file, which needs the permission that is taken away here.
  fs::permissions(locked, fs::perms::none);
  std::string program = Vtr2BinaryPath();
  std::vector<std::string> arguments = {"--input-file-path", locked};
  if (::geteuid() == 0)
  {
    if (::access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "running as root without setpriv to drop to another user";
    // Opens the folder to other users, since mkdtemp closed it. Otherwise the refusal would come
    // from the folder and not from the file under test.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Must run before program is reassigned, because the path of vtr2 becomes an argument here.
    // The command reads: setpriv, its options, "--", vtr2, then vtr2's own arguments.
    arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
    program = "/usr/bin/setpriv";
  }
  const ChildResult run = RunChild(program, arguments);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: An error occurred while decoding the file!\n"
                                "The file cannot be read (Permission denied): " + locked + "\n"))
      << run.out << run.err;
  EXPECT_FALSE(Contains(run.out, "damaged")) << run.out;
}

TEST_F(Vtr2InputFaults, LinksAreAbsoluteAndOutputsGoNextToThem)
{
  const std::string store = dir + "/store";
  const std::string project = dir + "/project";
  fs::create_directories(store);
  fs::create_directories(project);
  ASSERT_TRUE(clitest::WriteWave(store + "/take.wav", vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}})));
  const std::string link = project + "/take.wav";
  // vtr2 is given this link, while the audio lies in store. The outputs must land in project,
  // beside the link, and the messages must show the link's path and not its target.
  fs::create_symlink(store + "/take.wav", link);

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", link, "--normalize", "--preset-name", "EBU R128",
                                                      "--rename-normalized-file=disabled", "--export-type", "TEXT_SUMMARY"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(Contains(run.out, "Relative paths are not allowed")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Started normalizing: " + link + "\n")) << run.out;
  const std::string written = LineAfter(run.out, "Normalized file path: ");
  EXPECT_EQ(fs::path(written).parent_path().string(), project) << run.out;
  EXPECT_TRUE(fs::exists(written));
  EXPECT_TRUE(Contains(run.out, "Export file path: " + project + "/take.txt\n")) << run.out;
  // The one entry is take.wav itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 1);  // nothing beside the target

  // "//" and ".." in an absolute path: no warning.
  const ChildResult doubled = RunChild(Vtr2BinaryPath(), {"--input-file-path", dir + "//store/../project/./take.wav"});
  EXPECT_EQ(doubled.exitCode, 0) << doubled.out;
  EXPECT_FALSE(Contains(doubled.out, "Relative paths are not allowed")) << doubled.out;
  // The path is cleaned to project/take.wav, yet the link at its end is not replaced by its
  // target.
  EXPECT_TRUE(Contains(doubled.out, "Started analyzing: " + link + "\n")) << doubled.out;

  // A relative path warns and is taken against the working folder.
  const std::string cwd = fs::current_path().string();
  // A child inherits the working folder of this process. It is set back right after the run,
  // before any check, so that later tests do not start in project.
  fs::current_path(project);
  const ChildResult relative = RunChild(Vtr2BinaryPath(), {"--input-file-path", "take.wav"});
  fs::current_path(cwd);
  EXPECT_EQ(relative.exitCode, 0) << relative.out;
  EXPECT_TRUE(Contains(relative.out, "Relative paths are not allowed: take.wav\nPath will be normalized to: " + link + "\n"))
      << relative.out;
  EXPECT_TRUE(Contains(relative.out, "Started analyzing: " + link + "\n")) << relative.out;
}

TEST_F(Vtr2InputFaults, NonFiniteSamplesAreMeasuredAndWrittenAsZero)
{
  // 10 s of a stereo 1 kHz tone at -20 dBFS; one NaN at 5 s and an infinity in the first block
  // (either used to drop everything after it).
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{10.0, -20.0}});
  // Written by the same helper from the same tone, so the two files differ in nothing but the
  // three samples replaced below.
  const std::string clean = dir + "/clean.wav";
  ASSERT_TRUE(WriteFloatWave(clean, 2, 48000, Interleaved(tone)));
  std::vector<float> samples = Interleaved(tone);
  // Frame 240000 times 2 channels is index 480000, the first channel at exactly 5 s.
  const std::size_t nanAt = 5 * 48000 * 2;
  samples[nanAt] = std::numeric_limits<float>::quiet_NaN();
  // Index 101 is the second channel of frame 50, and index 2000 the first channel of frame 1000,
  // so both signs of infinity and both channels are covered.
  samples[101] = -std::numeric_limits<float>::infinity();
  samples[2000] = std::numeric_limits<float>::infinity();
  const std::string dirty = dir + "/dirty.wav";
  ASSERT_TRUE(WriteFloatWave(dirty, 2, 48000, samples));

  const ChildResult reference = RunChild(Vtr2BinaryPath(), {"--input-file-path", clean});
  ASSERT_EQ(reference.exitCode, 0) << reference.out;
  EXPECT_FALSE(Contains(reference.out, "Non-finite"));
  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", dirty});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // Three samples set to 0 among 960000 hardly move the loudness. Had the audio after a bad sample
  // been lost, or the sample entered the sum, the value would be far off or not a number.
  EXPECT_NEAR(PrintedIntegrated(run.out), PrintedIntegrated(reference.out), 0.05) << run.out;
  EXPECT_NEAR(PrintedIntegrated(run.out), -20.0, 0.1) << run.out;  // EBU Tech 3341 case 1 at -20 dBFS
  EXPECT_TRUE(Contains(run.out, "\nNon-finite samples (NaN, infinity) measured as 0: 3\n")) << run.out;
  // No readout reads as a C library's non-finite number (the replacement lines aside).
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Non-finite samples", 0) != 0)
    {
      for (const char* bad : {"nan", "inf"})
        EXPECT_FALSE(Contains(line, bad)) << line;
    }

  fs::create_directories(dir + "/out");
  const ChildResult normalized2 = RunChild(Vtr2BinaryPath(), {"--input-file-path", dirty, "--normalize", "--preset-name",
                                                              "EBU R128", "--rename-normalized-file=disabled",
                                                              "--normalize-folder-path", dir + "/out"});
  ASSERT_EQ(normalized2.exitCode, 0) << normalized2.out;
  EXPECT_TRUE(Contains(normalized2.out, "Non-finite samples (NaN, infinity) measured as 0: 3\n")) << normalized2.out;
  const ReadBack out = ReadSound(LineAfter(normalized2.out, "Normalized file path: "));
  // Guards the indexing below: with fewer samples, out.samples[nanAt] would lie outside the
  // vector.
  ASSERT_EQ(out.samples.size(), samples.size());
  for (float x : out.samples)
    ASSERT_TRUE(std::isfinite(x));
  // Zero stays exactly 0 under any gain, and the output is compared without a tolerance for that
  // reason.
  EXPECT_EQ(out.samples[nanAt], 0.0f);
  EXPECT_EQ(out.samples[101], 0.0f);
  EXPECT_EQ(out.samples[2000], 0.0f);
  // Measures the written file afresh: the -20 LUFS tone must have been brought to the -23 LUFS of
  // EBU R128.
  const ChildResult check = RunChild(Vtr2BinaryPath(), {"--input-file-path", LineAfter(normalized2.out, "Normalized file path: ")});
  EXPECT_NEAR(PrintedIntegrated(check.out), -23.0, 0.1) << check.out;
}

TEST_F(Vtr2InputFaults, Wave64GoesTheWavWay)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}});
  const std::string path = dir + "/tone.w64";
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = 48000;
  info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // libsndfile scales these floats, which lie within -1 to 1, to the 16-bit range while writing.
  const std::vector<float> samples = Interleaved(tone);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(tone.Frames()));
  sf_close(file);

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "\nFile Bitrate: 16\n")) << run.out;

  const ChildResult normalized = RunChild(Vtr2BinaryPath(), {"--input-file-path", path, "--normalize", "--preset-name",
                                                             "EBU R128", "--rename-normalized-file=disabled"});
  ASSERT_EQ(normalized.exitCode, 0) << normalized.out;
  const ReadBack out = ReadSound(LineAfter(normalized.out, "Normalized file path: "));
  // The mask separates the sample encoding from the container type, so this checks the 16-bit
  // encoding whatever container was written.
  EXPECT_EQ(out.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);  // the source's format kept
  EXPECT_EQ(out.info.frames, static_cast<sf_count_t>(tone.Frames()));
}

TEST_F(Vtr2InputFaults, LongInputNamesAreCheckedBeforeThePasses)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}});
  // A 195-byte name: the measurement text is shortened so that the output name fits.
  const std::string legal = dir + "/" + std::string(191, 'a') + ".wav";
  ASSERT_TRUE(clitest::WriteWave(legal, tone));
  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", legal, "--normalize", "--preset-name", "EBU R128"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string written = LineAfter(run.out, "Normalized file path: ");
  EXPECT_TRUE(fs::exists(written)) << run.out;
  // The full output name has 191 + 44 + 4 = 239 bytes, below the limit of 255. The stereo tone at
  // -20 dBFS is lowered by 3 dB, which puts both its loudness and its peak at -23.0.
  EXPECT_EQ(fs::path(written).filename().string(),
            std::string(191, 'a') + " (Integrated -23.0 LUFS, True Peak -23.0 dB).wav");

  // A name that leaves no room for any output name (here the longest the system allows, 255
  // bytes) fails at once, before measuring, and says so in its headline.
  const std::string tooLong = dir + "/" + std::string(251, 'b') + ".wav";
  // 251 letters and the 4 of the extension make 255 bytes, so the file itself can be created but
  // nothing can be added to its name.
  ASSERT_TRUE(clitest::WriteWave(tooLong, vtrtest::ProgrammeNoise(48000.0, 2, 120.0, 3)));
  const ChildResult refused =
      RunChild(Vtr2BinaryPath(), {"--input-file-path", tooLong, "--normalize", "--preset-name", "EBU R128"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Contains(refused.out, "\n\nNormalize error: The normalized file's name would be too long!\n"
                                    "The normalized file's name would be longer than 255 bytes: shorten the input file "
                                    "name: " + tooLong + "\n"))
      << refused.out;
  // Neither progress text may appear: the refusal has to come before the first pass over the two
  // minutes of audio.
  EXPECT_FALSE(Contains(refused.out, "Analyzing: ")) << refused.out;
  EXPECT_FALSE(Contains(refused.out, "Normalizing (")) << refused.out;
  // The three files are the two inputs and the normalized output of the first run.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);  // nothing written
}

TEST_F(Vtr2InputFaults, CutRecordingsAreMeasuredOverTheFramesPresent)
{
  // 4 s of 16-bit stereo whose header declares all of it, cut after 2 s of audio.
  const std::string path = dir + "/interrupted.wav";
  ASSERT_TRUE(clitest::WriteWave(path, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{4.0, -20.0}}), 16));
  // 44 bytes of header plus 2 s x 48000 frames x 4 bytes per stereo frame, 384044 bytes in all.
  // The header is left untouched and goes on declaring 192000 frames.
  fs::resize_file(path, 44 + 2 * 48000 * 4);
  const std::string warning = "\nWarning: the file holds less audio than its header declares: 192000 frames (4.000 s) "
                              "declared, 96000 frames (2.000 s) present; measured over the frames present.\n";

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, warning)) << run.out;
  // The tone is steady, so half of it has the same loudness. Counting the missing half as silence
  // or failing on it would show here or in the exit code.
  EXPECT_NEAR(PrintedIntegrated(run.out), -20.0, 0.1) << run.out;

  const ChildResult normalized = RunChild(Vtr2BinaryPath(), {"--input-file-path", path, "--normalize", "--preset-name",
                                                             "EBU R128", "--rename-normalized-file=disabled"});
  ASSERT_EQ(normalized.exitCode, 0) << normalized.out;
  EXPECT_TRUE(Contains(normalized.out, warning)) << normalized.out;
  const ReadBack out = ReadSound(LineAfter(normalized.out, "Normalized file path: "));
  // The output has the length of the audio that was present, not the declared one.
  EXPECT_EQ(out.info.frames, 96000);

  // A header cut inside itself still fails as a damaged file.
  fs::resize_file(path, 30);
  const ChildResult damaged = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_TRUE(Contains(damaged.out, "\n\nAnalyze error: An error occurred while decoding the file!\n")) << damaged.out;
}

TEST_F(Vtr2InputFaults, NormalizedMultichannelKeepsTheChannelMask)
{
  // A 16-bit 5.1 WAVE_FORMAT_EXTENSIBLE file with the side-surround mask.
  const vtrtest::Signal programme = vtrtest::ProgrammeNoise(48000.0, 6, 6.0, 9);
  const std::string path = dir + "/surround.wav";
  {
    std::ofstream out(path, std::ios::binary);
    const uint32_t frames = static_cast<uint32_t>(programme.Frames());
    // Six channels of two bytes each make 12 bytes per frame, the block align written further
    // down.
    const uint32_t dataSize = frames * 6 * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk header: 4 bytes for "WAVE", 8 + 40 for the
    // format chunk, 8 for the data chunk's header, then the samples.
    clitest::PutLe(out, 4 + 8 + 40 + 8 + dataSize, 4);
    out.write("WAVEfmt ", 8);
    clitest::PutLe(out, 40, 4);
    clitest::PutLe(out, 0xFFFE, 2);
    clitest::PutLe(out, 6, 2);
    clitest::PutLe(out, 48000, 4);
    // Bytes per second: 48000 frames of 12 bytes. It must agree with the rate before it and the
    // block align after it.
    clitest::PutLe(out, 48000 * 12, 4);
    clitest::PutLe(out, 12, 2);
    clitest::PutLe(out, 16, 2);
    // Size of the extension that follows. With the 18 bytes up to and including this field it
    // fills the 40 bytes of the format chunk.
    clitest::PutLe(out, 22, 2);
    clitest::PutLe(out, 16, 2);
    // The speaker mask: front left and right, centre, LFE, and the two side speakers (0x200 and
    // 0x400) in place of the back ones.
    clitest::PutLe(out, 0x60F, 4);
    const unsigned char pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    out.write(reinterpret_cast<const char*>(pcm), 16);
    out.write("data", 4);
    clitest::PutLe(out, dataSize, 4);
    // Samples are written frame by frame at half scale. The signed value passes through int32_t so
    // that a negative number keeps its two's complement form, of which the low two bytes are
    // stored: -1 becomes FF FF.
    for (uint32_t i = 0; i < frames; ++i)
      for (int c = 0; c < 6; ++c)
        clitest::PutLe(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(programme.channels[c][i] * 0.5 * 32767.0))), 2);
  }
  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path, "--normalize", "--preset-name", "EBU R128",
                                                      "--rename-normalized-file=disabled"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string written = LineAfter(run.out, "Normalized file path: ");
  // The format chunk may follow a bext chunk: found by its id.
  std::ifstream whole(written, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // All offsets below count from the chunk's id: 4 bytes of id and 4 of size come first, so its
  // content starts at fmt + 8.
  const std::size_t fmt = bytes.find("fmt ");
  ASSERT_NE(fmt, std::string::npos);
  // Reads n bytes with the lowest first: 0F 06 00 00 gives 0x60F. The cast to unsigned char stops
  // bytes from 0x80 upwards from being sign-extended into the higher bits.
  auto le = [&](std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])) << (8 * i);
    return v;
  };
  EXPECT_EQ(le(fmt + 4, 4), 40u);
  EXPECT_EQ(le(fmt + 8, 2), 0xFFFEu);
  EXPECT_EQ(le(fmt + 10, 2), 6u);
  EXPECT_EQ(le(fmt + 22, 2), 16u);       // the source's 16 bits kept
  EXPECT_EQ(le(fmt + 28, 4), 0x60Fu);    // and its speaker positions
  const ReadBack back = ReadSound(written);
  EXPECT_EQ(back.info.channels, 6);
  EXPECT_EQ(back.info.frames, static_cast<sf_count_t>(programme.Frames()));
}

TEST_F(Vtr2InputFaults, HeadersThatMisstateTheirSamplesAreRefusedWithTheReason)
{
  // A -20 dBFS 16-bit stereo tone; each case rewrites its format chunk.
  const std::string good = dir + "/good.wav";
  ASSERT_TRUE(clitest::WriteWave(good, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{3.0, -20.0}}), 16));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fixed offsets used by the cases are right only while the format chunk comes directly after
  // the 12-byte RIFF header.
  ASSERT_EQ(bytes.substr(12, 4), "fmt ");
  struct Case
  {
    const char* name;
    uint16_t bits, blockAlign;
    uint32_t rate;
    std::string reason;
  };
  const Case cases[] = {
      {"seven-bits", 7, 4, 48000,
       "its format chunk gives a block align of 4 bytes, not 2 channel(s) x 1 byte(s) of 7-bit samples"},
      {"int48", 48, 12, 48000,
       "its format chunk states 48-bit integer samples; integer PCM of 1 to 32 or of 64 bits can be read"},
      {"one-hertz", 16, 4, 1, "its sample rate of 1 Hz lies outside the 4000 to 768000 Hz the meter measures"},
  };
  // Overwrites n bytes in place, lowest byte first, without changing the length. The string must
  // already reach at + n.
  auto put = [](std::string& b, std::size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  for (const Case& c : cases)
  {
    // Starts from the good file again, so that the changes of one case do not reach the next.
    std::string changed = bytes;
    put(changed, 24, c.rate, 4);
    // The byte rate is kept in step with the rate and the block align, for example 48000 x 12 =
    // 576000 for int48. A refusal thus cannot be caused by a mismatch here, and the reason printed
    // is the one the case is about.
    put(changed, 28, c.rate * c.blockAlign, 4);
    put(changed, 32, c.blockAlign, 2);
    put(changed, 34, c.bits, 2);
    const std::string path = dir + "/" + c.name + ".wav";
    std::ofstream(path, std::ios::binary) << changed;
    const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
    EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out;
    EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: An error occurred while decoding the file!\n"
                                  "The file's header is refused: " + c.reason + ": " + path + "\n"))
        << run.out;
    // No loudness may be printed for a header that was refused.
    EXPECT_FALSE(Contains(run.out, "Integrated =")) << run.out;
  }
  // A 14-byte format chunk has no bits per sample: a decoder would take the 16-bit stereo tone
  // for 8-bit samples, twice as long and 22 dB too loud.
  {
    std::string changed = bytes;
    // Shortens the declared size first, at an offset the erasure does not shift. Taking out the
    // two bytes of the bits field at 34 then makes the data chunk follow the 14-byte format chunk
    // directly.
    put(changed, 16, 14, 4);
    changed.erase(34, 2);
    // Comes after the erasure, because the RIFF size is the new file length less the 8 bytes of
    // its id and size.
    put(changed, 4, static_cast<uint32_t>(changed.size() - 8), 4);
    const std::string path = dir + "/fourteen.wav";
    std::ofstream(path, std::ios::binary) << changed;
    const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", path});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: An error occurred while decoding the file!\n"
                                  "The file's header is refused: its format chunk of 14 bytes states no bits per "
                                  "sample; integer PCM needs a chunk of 16 bytes: " + path + "\n"))
        << run.out;
    EXPECT_FALSE(Contains(run.out, "Integrated =")) << run.out;
  }
  // The file as written still measures.
  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", good});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NEAR(PrintedIntegrated(run.out), -20.0, 0.1) << run.out;
}

// A multi-mono set whose files differ in rate or length gets the refusal's text and a line
// naming the file and how it differs.
TEST_F(Vtr2InputFaults, AMultiMonoSetWhoseFilesDifferNamesTheDifference)
{
  // This file is given first in both cases, so the other one is measured against its 48000 Hz and
  // 48000 frames.
  const std::string left = dir + "/mix.L.wav";
  ASSERT_TRUE(clitest::WriteWave(left, vtrtest::ToneSequence(48000.0, 1, 1000.0, {{1.0, -20.0}}), 16));
  struct Case
  {
    const char* name;
    double rate, seconds;
    std::string cause;
  };
  // The 44.1 kHz file also has fewer frames, 44100 against 48000, yet the rate is the difference
  // that must be named. In the second case the rates agree and 0.5 s x 48000 Hz gives the 24000
  // frames.
  const Case cases[] = {
      {"rate", 44100.0, 1.0, "its sample rate of 44100 Hz differs from the first file's 48000 Hz"},
      {"length", 48000.0, 0.5, "it holds 24000 frames, the first file 48000"},
  };
  for (const Case& c : cases)
  {
    // A folder for each case lets the right file keep the name mix.R.wav, which pairs with
    // mix.L.wav.
    const std::string folder = dir + "/" + c.name;
    fs::create_directories(folder);
    const std::string right = folder + "/mix.R.wav";
    ASSERT_TRUE(clitest::WriteWave(right, vtrtest::ToneSequence(c.rate, 1, 1000.0, {{c.seconds, -20.0}}), 16));
    const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", left, right});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // The headline speaks of channel configurations although two channels are supported; the line
    // after it carries the real cause and the path of the file that differs.
    EXPECT_TRUE(Contains(run.out, "\n\nAnalyze error: Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 "
                                  "channel configurations are supported!\n"
                                  "The multi-mono files differ: " + right + ": " + c.cause + "\n"))
        << run.out;
  }
}
