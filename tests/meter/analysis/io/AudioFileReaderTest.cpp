// The audio file reader on files made at test time: every decoder kind, the multi-mono sets, and
// damaged or unsuitable input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/AudioFileReader.h"
#include "kit/ForkedChildren.h"
#include "support/TestEnv.h"

namespace {

using antest::Fixtures;

struct Decoded
{
  bool ok = false;
  int64_t frames = 0;
  std::vector<float> samples;  // interleaved
};

// Reads the whole file block by block; ok when every read succeeded and the end was reported.
Decoded ReadAll(AudioFileReader& r, int block = 4096)
{
  Decoded d;
  if (!r.SetBlockSize(block)) return d;
  for (;;)
  {
    if (!r.ReadBlock()) return d;
    if (r.FramesRead() < 1) break;
    d.frames += r.FramesRead();
    d.samples.insert(d.samples.end(), r.Block(), r.Block() + r.FramesRead() * r.Channels());
  }
  d.ok = true;
  return d;
}

double Rms(const std::vector<float>& s)
{
  double e = 0;
  for (float x : s) e += static_cast<double>(x) * x;
  return s.empty() ? 0.0 : std::sqrt(e / static_cast<double>(s.size()));
}

struct KindCase
{
  const char* name;
  std::string Fixtures::*path;
  AudioDecoderKind kind;
  int bits;
  WavContainer container;
  bool exactLength;  // the decoded length equals the source's 96000 frames
};

class ReaderKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ReaderKinds, OpensDecodesAndRewinds)
{
  const KindCase& c = GetParam();
  const Fixtures& f = Fixtures::Get();
  const std::string& path = f.*(c.path);
  ASSERT_TRUE(std::filesystem::exists(path)) << "fixture missing: " << path;

  AudioFileReader r;
  ASSERT_TRUE(r.Open(path)) << c.name << " error " << r.error.load();
  EXPECT_EQ(r.status.load(), kAnalysisOpening);
  EXPECT_EQ(r.error.load(), 0);
  EXPECT_EQ(r.Kind(), c.kind);
  EXPECT_EQ(r.Channels(), 2);
  EXPECT_EQ(r.SampleRate(), Fixtures::kRate);
  EXPECT_EQ(r.BitsPerSample(), c.bits);
  EXPECT_EQ(r.SourceContainer(), c.container);
  EXPECT_FALSE(r.IsMultiMono());
  ASSERT_EQ(r.Paths().size(), 1u);
  EXPECT_EQ(r.Labels(), std::vector<std::string>{""});

  Decoded first = ReadAll(r);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(r.progress.load(), 100);
  if (c.exactLength)
  {
    EXPECT_EQ(r.TotalFrames(), static_cast<uint64_t>(Fixtures::kFrames));
    EXPECT_EQ(first.frames, Fixtures::kFrames);
  }
  else
    EXPECT_NEAR(static_cast<double>(first.frames), static_cast<double>(Fixtures::kFrames), 2048.0);
  // The fixture is two sines of amplitude 0.5 (RMS 0.3536); lossy coders stay within 0.5 dB.
  EXPECT_NEAR(20.0 * std::log10(Rms(first.samples) / 0.35355), 0.0, 0.5) << c.name;

  // A second pass delivers exactly the same samples (verification passes rely on it).
  ASSERT_TRUE(r.Rewind());
  Decoded second = ReadAll(r);
  ASSERT_TRUE(second.ok);
  ASSERT_EQ(second.frames, first.frames);
  EXPECT_TRUE(second.samples == first.samples) << c.name;
  EXPECT_TRUE(r.Close());
  EXPECT_EQ(r.Kind(), kDecoderNone);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, ReaderKinds,
    ::testing::Values(KindCase{"wav16", &Fixtures::wav16, kDecoderWav, 16, kWavContainerRiff, true},
                      KindCase{"wav24", &Fixtures::wav24, kDecoderWav, 24, kWavContainerRiff, true},
                      KindCase{"wavfloat", &Fixtures::wavFloat, kDecoderWav, 32, kWavContainerRiff, true},
                      KindCase{"rf64", &Fixtures::rf64, kDecoderWav, 24, kWavContainerRf64, true},
                      KindCase{"w64", &Fixtures::w64, kDecoderWav, 16, kWavContainerWave64, true},
                      KindCase{"flac", &Fixtures::flac, kDecoderFlac, -1, kWavContainerNone, true},
                      KindCase{"mp3", &Fixtures::mp3, kDecoderMp3, -1, kWavContainerNone, true},
                      KindCase{"ogg", &Fixtures::ogg, kDecoderOggVorbis, -1, kWavContainerNone, true},
                      KindCase{"opus", &Fixtures::opus, kDecoderMediaFoundation, -1, kWavContainerNone, false},
                      KindCase{"m4a", &Fixtures::m4a, kDecoderMediaFoundation, -1, kWavContainerNone, true},
                      KindCase{"aiff", &Fixtures::aiff, kDecoderMediaFoundation, -1, kWavContainerNone, true},
                      KindCase{"video", &Fixtures::mkv, kDecoderMediaFoundation, -1, kWavContainerNone, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFileReader, WavSamplesAreExactAndTheLastBlockIsZeroPadded)
{
  const std::string dir = vtrtest::MakeTempDir("reader-exact");
  const std::string path = dir + "/exact.wav";
  // 10000 frames: two blocks of 4096 and a last one of 1808.
  ASSERT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 44100, 10000));
  AudioFileReader r;
  ASSERT_TRUE(r.Open(path));
  ASSERT_TRUE(r.SetBlockSize(4096));
  std::vector<int64_t> counts;
  int64_t frame = 0;
  while (r.ReadBlock() && r.FramesRead() > 0)
  {
    counts.push_back(r.FramesRead());
    for (int64_t k = 0; k < r.FramesRead(); ++k, ++frame)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(r.Block()[k * 3 + ch], antest::SignalSample(ch, frame, 44100, 0.5)) << frame;
    for (int64_t i = r.FramesRead() * 3; i < 4096 * 3; ++i) ASSERT_EQ(r.Block()[i], 0.0f);
  }
  EXPECT_EQ(counts, (std::vector<int64_t>{4096, 4096, 1808}));
  EXPECT_EQ(r.progress.load(), 100);
}

// The media framework keeps every channel where it is: a six-channel AIFF and a lossless
// six-channel M4A decode to the samples of the WAV they were made from.
TEST(AudioFileReader, MediaFrameworkKeepsChannelsAndSamples)
{
  const std::string dir = vtrtest::MakeTempDir("reader-six");
  const std::string wav = dir + "/six.wav";
  ASSERT_TRUE(antest::WriteSndFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 48000, 9000));
  ASSERT_TRUE(antest::Run("sox " + antest::Quote(wav) + " " + antest::Quote(dir + "/six.aiff")));
  ASSERT_TRUE(antest::Run("ffmpeg -nostdin -y -loglevel error -i " + antest::Quote(wav) + " -c:a alac " +
                          antest::Quote(dir + "/six.m4a")));
  AudioFileReader ref;
  ASSERT_TRUE(ref.Open(wav));
  const Decoded expected = ReadAll(ref);
  for (const char* name : {"six.aiff", "six.m4a"})
  {
    AudioFileReader r;
    ASSERT_TRUE(r.Open(dir + "/" + name)) << name;
    EXPECT_EQ(r.Kind(), kDecoderMediaFoundation);
    EXPECT_EQ(r.Channels(), 6);
    const Decoded d = ReadAll(r, 1000);
    ASSERT_TRUE(d.ok) << name;
    ASSERT_EQ(d.frames, 9000) << name;
    EXPECT_TRUE(d.samples == expected.samples) << name;
  }
}

TEST(AudioFileReader, ExtensionIsComparedInLowerCase)
{
  const std::string dir = vtrtest::MakeTempDir("reader-caps");
  const std::string path = dir + "/LOUD.WAV";
  ASSERT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800));
  AudioFileReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.Kind(), kDecoderWav);
  EXPECT_EQ(r.Extension(), "wav");
}

TEST(AudioFileReader, FileTheBuiltInDecoderRefusesGoesToTheMediaFramework)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-fallback");
  // Compressed audio behind a built-in extension: the media framework still reads it.
  for (const auto& [source, name] : {std::pair{f.m4a, "really-aac.wav"}, std::pair{f.opus, "really-opus.ogg"},
                                     std::pair{f.m4a, "really-aac.flac"}, std::pair{f.m4a, "really-aac.mp3"},
                                     std::pair{f.ogg, "really-vorbis.wav"}, std::pair{f.ogg, "really-vorbis.flac"}})
  {
    const std::string path = dir + "/" + name;
    std::filesystem::copy_file(source, path);
    AudioFileReader r;
    ASSERT_TRUE(r.Open(path)) << name;
    EXPECT_EQ(r.Kind(), kDecoderMediaFoundation) << name;
    EXPECT_EQ(r.BitsPerSample(), -1);
    EXPECT_EQ(r.SourceContainer(), kWavContainerNone);
    Decoded d = ReadAll(r);
    EXPECT_TRUE(d.ok);
    EXPECT_NEAR(static_cast<double>(d.frames), 96000.0, 2048.0) << name;
  }
}

// Names are local files only: a protocol prefix never makes the decoder read a URL or a pipe.
TEST(AudioFileReader, PathsAreNeverUrls)
{
  for (const char* name : {"pipe:0", "http://127.0.0.1:9/x.mp3", "file:/nonexistent/x.m4a", "tcp://127.0.0.1:9"})
  {
    AudioFileReader r;
    EXPECT_FALSE(r.Open(name)) << name;
    EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding) << name;
  }
  // A file whose name holds a colon is still read.
  const std::string dir = vtrtest::MakeTempDir("reader-colon");
  const std::string path = dir + "/take:1.m4a";
  std::filesystem::copy_file(Fixtures::Get().m4a, path);
  AudioFileReader r;
  EXPECT_TRUE(r.Open(path));
  EXPECT_EQ(r.Kind(), kDecoderMediaFoundation);
}

TEST(AudioFileReader, BextTimeReferenceIsTakenFromWavSources)
{
  const Fixtures& f = Fixtures::Get();
  AudioFileReader r;
  ASSERT_TRUE(r.Open(f.wav24));
  EXPECT_EQ(r.TimeReference(), 48000u);
  ASSERT_TRUE(r.Open(f.mp3));
  EXPECT_EQ(r.TimeReference(), 0u);
  const std::string dir = vtrtest::MakeTempDir("reader-bext");
  const std::string big = dir + "/late.wav";
  const int64_t reference = (int64_t{1} << 33) + 12345;  // needs both 32-bit halves
  ASSERT_TRUE(antest::WriteSndFile(big, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 480, 0.5, reference));
  ASSERT_TRUE(r.Open(big));
  EXPECT_EQ(r.TimeReference(), static_cast<uint64_t>(reference));
}

TEST(AudioFileReader, ChannelCountsOutsideTheTableAreRefused)
{
  const std::string dir = vtrtest::MakeTempDir("reader-channels");
  for (int channels : {1, 16, 24})
  {
    const std::string path = dir + "/ok" + std::to_string(channels) + ".wav";
    ASSERT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, 1000));
    AudioFileReader r;
    EXPECT_TRUE(r.Open(path)) << channels;
    EXPECT_EQ(r.Channels(), channels);
  }
  for (int channels : {17, 20, 23, 25, 32})
  {
    const std::string path = dir + "/bad" + std::to_string(channels) + ".wav";
    ASSERT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, 1000));
    AudioFileReader r;
    EXPECT_FALSE(r.Open(path)) << channels;
    EXPECT_EQ(r.error.load(), kAnalysisErrorChannelCount) << channels;
    EXPECT_EQ(r.status.load(), kAnalysisFailed);
    EXPECT_EQ(r.Kind(), kDecoderNone);
    EXPECT_EQ(FileAnalysisErrorText(r.error.load()),
              "Only 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24 channel configurations are supported!");
  }
}

// Damaged or unsuitable input: each case fails with the reader's code, never crashes.
TEST(AudioFileReader, BadInputFailsWithItsCode)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-bad");
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    antest::WriteBytes(dir + "/" + name, bytes);
    return dir + "/" + name;
  };
  std::filesystem::create_directory(dir + "/folder.wav");
  const std::vector<uint8_t> flac = antest::ReadBytes(f.flac);
  const std::vector<uint8_t> mp3 = antest::ReadBytes(f.mp3);
  const std::string text = "This is not audio, only a note.\n";

  struct Case
  {
    std::string path;
    bool opens;      // Open succeeds (the damage shows while reading)
    int32_t error;   // the code of the failure
  };
  const std::vector<Case> cases = {
      {dir + "/missing.wav", false, kAnalysisErrorDecoding},
      {dir + "/missing-without-extension", false, kAnalysisErrorDecoding},
      {dir + "/folder.wav", false, kAnalysisErrorDecoding},
      {write("empty.wav", {}), false, kAnalysisErrorDecoding},
      {write("empty.m4a", {}), false, kAnalysisErrorDecoding},
      {write("note.wav", std::vector<uint8_t>(text.begin(), text.end())), false, kAnalysisErrorDecoding},
      {write("header-only.flac", std::vector<uint8_t>(flac.begin(), flac.begin() + 60)), false, kAnalysisErrorDecoding},
  };
  for (const Case& c : cases)
  {
    AudioFileReader r;
    const bool opened = r.Open(c.path);
    ASSERT_EQ(opened, c.opens) << c.path;
    if (opened)
    {
      Decoded d = ReadAll(r);
      EXPECT_FALSE(d.ok) << c.path;
      EXPECT_LT(d.frames, 96000) << c.path;
    }
    EXPECT_EQ(r.error.load(), c.error) << c.path;
    EXPECT_EQ(r.status.load(), kAnalysisFailed) << c.path;
  }
}

// A FLAC or an MP3 whose header declares the whole programme but that was cut short is read up
// to the cut, with the declared length kept to be told; an MP3 without that header declares
// nothing, is counted and read up to the cut.
TEST(AudioFileReader, CutFilesAreReadUpToTheCut)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-cut-mp3");
  const std::vector<uint8_t> mp3 = antest::ReadBytes(f.mp3);
  const std::vector<uint8_t> flac = antest::ReadBytes(f.flac);
  antest::WriteBytes(dir + "/cut.mp3", std::vector<uint8_t>(mp3.begin(), mp3.begin() + mp3.size() * 6 / 10));
  antest::WriteBytes(dir + "/cut.flac", std::vector<uint8_t>(flac.begin(), flac.begin() + flac.size() * 6 / 10));
  AudioFileReader r;
  for (const char* name : {"/cut.mp3", "/cut.flac"})
  {
    SCOPED_TRACE(name);
    ASSERT_TRUE(r.Open(dir + name));
    Decoded cut = ReadAll(r);
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(static_cast<uint64_t>(cut.frames), r.TotalFrames());
    EXPECT_NEAR(static_cast<double>(cut.frames), 0.6 * Fixtures::kFrames, 12000.0);  // coded sizes vary
    EXPECT_NEAR(static_cast<double>(r.DeclaredFrames()), Fixtures::kFrames, 2400.0);
    // A second pass reads the same frames.
    ASSERT_TRUE(r.Rewind());
    EXPECT_EQ(ReadAll(r).frames, cut.frames);
  }
  ASSERT_TRUE(r.Open(f.flac));
  EXPECT_EQ(r.DeclaredFrames(), 0u);

  const std::string plain = dir + "/plain.mp3";
  ASSERT_TRUE(antest::Run("ffmpeg -nostdin -y -loglevel error -i " + antest::Quote(f.wav16) +
                          " -c:a libmp3lame -b:a 128k -write_xing 0 " + antest::Quote(plain)));
  const std::vector<uint8_t> whole = antest::ReadBytes(plain);
  antest::WriteBytes(dir + "/plain-cut.mp3", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 6 / 10));
  ASSERT_TRUE(r.Open(dir + "/plain-cut.mp3"));
  Decoded d = ReadAll(r);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(static_cast<uint64_t>(d.frames), r.TotalFrames());
  EXPECT_NEAR(static_cast<double>(d.frames), 0.6 * 96000, 3000.0);
}

TEST(AudioFileReader, FlippedBytesNeverCrash)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-flip");
  for (const std::string& source : {f.wav16, f.flac, f.mp3, f.ogg, f.m4a, f.opus, f.aiff})
  {
    std::vector<uint8_t> bytes = antest::ReadBytes(source);
    for (size_t at : {size_t{0}, bytes.size() / 3})
    {
      std::vector<uint8_t> damaged = bytes;
      for (size_t i = at; i < at + 3000 && i < damaged.size(); ++i) damaged[i] ^= static_cast<uint8_t>(0x5A + i);
      const std::string path = dir + "/flip" + std::to_string(at) + "-" + std::filesystem::path(source).filename().string();
      antest::WriteBytes(path, damaged);
      AudioFileReader r;
      if (!r.Open(path))
      {
        EXPECT_EQ(r.status.load(), kAnalysisFailed);
        EXPECT_NE(r.error.load(), 0);
        continue;
      }
      Decoded d = ReadAll(r);
      if (!d.ok)
      {
        EXPECT_EQ(r.status.load(), kAnalysisFailed) << path;
        EXPECT_NE(r.error.load(), 0) << path;
      }
      EXPECT_LE(d.frames, 100000) << path;
    }
  }
}

// Damaged codebooks in an Ogg Vorbis setup header can make the Vorbis decoder allocate or free
// at random; such a stream must fail to open (or be read by the media framework), never crash.
TEST(AudioFileReader, DamagedVorbisSetupHeaderNeverCrashes)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-vorbis-setup");
  const std::vector<uint8_t> bytes = antest::ReadBytes(f.ogg);
  const uint8_t marker[] = {0x05, 'v', 'o', 'r', 'b', 'i', 's'};
  const auto found = std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
  ASSERT_NE(found, bytes.end());
  const size_t setup = static_cast<size_t>(found - bytes.begin()) + sizeof(marker);
  uint32_t x = 12345;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  for (int k = 0; k < 48; ++k)
  {
    std::vector<uint8_t> damaged = bytes;
    for (int n = 0; n < 1 + k % 4; ++n)
      damaged[setup + next() % 400] ^= static_cast<uint8_t>(1 + next() % 255);
    const std::string path = dir + "/setup" + std::to_string(k) + ".ogg";
    antest::WriteBytes(path, damaged);
    AudioFileReader r;
    if (!r.Open(path))
    {
      EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding) << path;
      continue;
    }
    Decoded d = ReadAll(r);
    if (!d.ok)
    {
      EXPECT_EQ(r.status.load(), kAnalysisFailed) << path;
    }
    EXPECT_LE(d.frames, 100000) << path;
  }
}

TEST(AudioFileReader, WavHeaderThatLiesAboutItsData)
{
  const std::string dir = vtrtest::MakeTempDir("reader-lying");
  const std::string good = dir + "/good.wav";
  ASSERT_TRUE(antest::WriteSndFile(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800));
  const std::vector<uint8_t> bytes = antest::ReadBytes(good);
  ASSERT_EQ(antest::Tag(bytes, 36), "data");

  // A data chunk that claims ten times what the file holds (an interrupted recording) is read
  // over the frames present, by its extension's decoder and by the media framework alike,
  // also under another name; the declared length is kept.
  std::vector<uint8_t> longer = bytes;
  const uint32_t claimed = antest::Le32(bytes, 40) * 10;
  for (int i = 0; i < 4; ++i) longer[40 + i] = static_cast<uint8_t>(claimed >> (8 * i));
  AudioFileReader r;
  for (const char* name : {"/claims-more.wav", "/claims-more.bin"})
  {
    antest::WriteBytes(dir + name, longer);
    ASSERT_TRUE(r.Open(dir + name)) << name;
    EXPECT_EQ(r.TotalFrames(), 4800u) << name;
    EXPECT_EQ(r.DeclaredFrames(), 48000u) << name;
    const Decoded d = ReadAll(r);
    EXPECT_TRUE(d.ok) << name;
    EXPECT_NEAR(static_cast<double>(d.frames), 4800.0, 2.0) << name;
  }
  // A header cut inside itself (before the data chunk's header) is damaged: refused.
  antest::WriteBytes(dir + "/cut-header.wav", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30));
  EXPECT_FALSE(r.Open(dir + "/cut-header.wav"));
  EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding);
  // A recorder that never finalised its header (data size 0xFFFFFFFF) declares nothing: the
  // frames that are there are read.
  std::vector<uint8_t> unfinished = bytes;
  for (int i = 0; i < 4; ++i) unfinished[40 + i] = 0xFF;
  antest::WriteBytes(dir + "/unfinished.wav", unfinished);
  ASSERT_TRUE(r.Open(dir + "/unfinished.wav"));
  EXPECT_EQ(r.TotalFrames(), 4800u);
  EXPECT_TRUE(ReadAll(r).ok);

  // A format chunk with no channels, or with a zero sample rate: nothing can decode it.
  for (size_t field : {size_t{22}, size_t{24}})
  {
    std::vector<uint8_t> broken = bytes;
    broken[field] = broken[field + 1] = 0;
    if (field == 24) broken[26] = broken[27] = 0;
    const std::string path = dir + "/broken" + std::to_string(field) + ".wav";
    antest::WriteBytes(path, broken);
    EXPECT_FALSE(r.Open(path)) << field;
    EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding) << field;
  }

  // A format chunk that claims 20 channels.
  std::vector<uint8_t> many = bytes;
  many[22] = 20;
  many[32] = 40;  // block align that agrees with it
  antest::WriteBytes(dir + "/twenty.wav", many);
  EXPECT_FALSE(r.Open(dir + "/twenty.wav"));
  EXPECT_EQ(r.error.load(), kAnalysisErrorChannelCount);
}

TEST(AudioFileReader, FileWithoutFramesCannotPrepareItsBuffers)
{
  const std::string dir = vtrtest::MakeTempDir("reader-zero");
  const std::string path = dir + "/silence.wav";
  ASSERT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0));
  AudioFileReader r;
  ASSERT_TRUE(r.Open(path));
  EXPECT_EQ(r.TotalFrames(), 0u);
  EXPECT_FALSE(r.SetBlockSize(4096));
  EXPECT_EQ(r.error.load(), kAnalysisErrorWriting);
  EXPECT_EQ(r.status.load(), kAnalysisFailed);
}

TEST(AudioFileReader, StopFlagRefusesReadsAndNothingOpenFails)
{
  const Fixtures& f = Fixtures::Get();
  AudioFileReader r;
  EXPECT_FALSE(r.ReadBlock());
  EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding);
  EXPECT_FALSE(r.Rewind());

  ASSERT_TRUE(r.Open(f.wav16));
  ASSERT_TRUE(r.SetBlockSize(1024));
  ASSERT_TRUE(r.ReadBlock());
  r.stop.store(1);
  EXPECT_FALSE(r.ReadBlock());
  EXPECT_EQ(r.status.load(), kAnalysisCancelled);
  EXPECT_EQ(r.error.load(), 0);
}

// ---- Multi-mono sets ----

class MultiMonoSet : public ::testing::Test
{
protected:
  void SetUp() override { dir = vtrtest::MakeTempDir("multimono"); }
  std::string Mono(const std::string& name, int64_t frames = 4800, int rate = 48000, int channels = 1,
                   int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, double amplitude = 0.5)
  {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(antest::WriteSndFile(path, format, channels, rate, frames, amplitude));
    return path;
  }
  std::string dir;
};

TEST_F(MultiMonoSet, ThreeFilesAreReadInChannelOrder)
{
  // LCR (layout 16) has the channels L C R; the files come in another order and at different
  // levels, so the interleaved frames show which file went where.
  const std::string c = Mono("Mix.C.wav", 4800, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.3);
  const std::string l = Mono("Mix.L.wav", 4800, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.1);
  const std::string r = Mono("Mix.R.wav", 4800, 48000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2);
  AudioFileReader reader;
  ASSERT_TRUE(reader.OpenMultiMono({c, l, r}, true, 16));
  EXPECT_EQ(reader.Kind(), kDecoderMultiMonoWav);
  EXPECT_TRUE(reader.IsMultiMono());
  EXPECT_EQ(reader.Paths(), (std::vector<std::string>{l, c, r}));
  EXPECT_EQ(reader.Labels(), (std::vector<std::string>{"L", "C", "R"}));
  EXPECT_EQ(reader.Path(), l);
  EXPECT_EQ(reader.Channels(), 3);
  EXPECT_EQ(reader.TotalFrames(), 4800u);
  EXPECT_EQ(reader.BitsPerSample(), 24);  // the largest of the set
  EXPECT_EQ(reader.SourceContainer(), kWavContainerRiff);

  Decoded d = ReadAll(reader, 1000);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.frames, 4800);
  double peak[3] = {0, 0, 0};
  for (int64_t k = 0; k < d.frames; ++k)
    for (int ch = 0; ch < 3; ++ch) peak[ch] = std::max(peak[ch], std::fabs(static_cast<double>(d.samples[k * 3 + ch])));
  EXPECT_NEAR(peak[0], 0.1, 0.001);
  EXPECT_NEAR(peak[1], 0.3, 0.001);
  EXPECT_NEAR(peak[2], 0.2, 0.001);
  ASSERT_TRUE(reader.Rewind());
  EXPECT_TRUE(ReadAll(reader, 1000).samples == d.samples);
  reader.Close();
  EXPECT_TRUE(reader.IsMultiMono());  // the reports still know what was read
}

TEST_F(MultiMonoSet, DefaultLayoutAndFileOrder)
{
  const std::string r = Mono("Take-R.wav");
  const std::string l = Mono("Take-L.wav");
  AudioFileReader reader;
  // -1: the layout for two files (STEREO); keep order: files labelled as given.
  ASSERT_TRUE(reader.OpenMultiMono({r, l}, false, -1));
  EXPECT_EQ(reader.Paths(), (std::vector<std::string>{r, l}));
  EXPECT_EQ(reader.Labels(), (std::vector<std::string>{"R", "L"}));
}

TEST_F(MultiMonoSet, BadSetsFailWithTheirCodes)
{
  struct Case
  {
    const char* what;
    std::vector<std::string> files;
    ChannelLayoutId layout;
    int32_t error;
    std::string why = "";  // SetMismatch(), else HeaderProblem()
  };
  const std::string l = Mono("A.L.wav");
  const std::string r = Mono("A.R.wav");
  const std::vector<Case> cases = {
      {"shorter by one frame", {l, Mono("B.R.wav", 4799)}, 1, kAnalysisErrorChannelCount,
       dir + "/B.R.wav: it holds 4799 frames, the first file 4800"},
      {"other rate", {l, Mono("C.R.wav", 4800, 44100)}, 1, kAnalysisErrorChannelCount,
       dir + "/C.R.wav: its sample rate of 44100 Hz differs from the first file's 48000 Hz"},
      {"stereo member", {l, Mono("D.R.wav", 4800, 48000, 2)}, 1, kAnalysisErrorMultiMonoNotMono},
      // Two left files and no right one: the counts agree, but a channel is missing.
      {"missing channel", {l, Mono("E.L.wav")}, 1, kAnalysisErrorMultiMonoMismatch},
      {"left by name and by number", {l, Mono("A.1.wav")}, 1, kAnalysisErrorMultiMonoMismatch},
      {"unlabelled file", {l, Mono("F.wav")}, 1, kAnalysisErrorMultiMonoMismatch},
      {"capital extension", {l, Mono("G.R.WAV")}, 1, kAnalysisErrorMultiMonoMismatch},
      {"one file short of 5.1", {l, r, Mono("A.C.wav"), Mono("A.LFE.wav"), Mono("A.Ls.wav")}, 3,
       kAnalysisErrorMultiMonoMismatch},
      {"seventeen files", std::vector<std::string>(17, l), -1, kAnalysisErrorChannelCount},
      {"no files", {}, -1, kAnalysisErrorChannelCount},
      {"not audio", {l, [&] {
                       antest::WriteBytes(dir + "/H.R.wav", {'n', 'o', 'p', 'e'});
                       return dir + "/H.R.wav";
                     }()},
       1, kAnalysisErrorDecoding},
      {"missing file", {l, dir + "/I.R.wav"}, 1, kAnalysisErrorDecoding},
      // A member cut short: its data chunk declares every frame, the file holds half of them.
      {"cut member", {l, [&] {
                        const std::string cut = Mono("J.R.wav");
                        std::filesystem::resize_file(cut, 44 + 4800);
                        return cut;
                      }()},
       1, kAnalysisErrorDecoding},
      // A member whose format chunk claims 7-bit samples in 2-byte frames.
      {"lying member", {l, [&] {
                          const std::string lying = Mono("K.R.wav");
                          std::vector<uint8_t> b = antest::ReadBytes(lying);
                          b[34] = 7;
                          antest::WriteBytes(lying, b);
                          return lying;
                        }()},
       1, kAnalysisErrorDecoding,
       dir + "/K.R.wav: its format chunk gives a block align of 2 bytes, not 1 channel(s) x 1 byte(s) of 7-bit samples"},
      // 64-bit integers, which only the media framework reads: never a member of a set.
      {"64-bit member", {l, [&] {
                           const std::string wide = Mono("L.R.wav");
                           std::vector<uint8_t> b = antest::ReadBytes(wide);
                           b[32] = 8;
                           b[34] = 64;
                           antest::WriteBytes(wide, b);
                           return wide;
                         }()},
       1, kAnalysisErrorDecoding,
       dir + "/L.R.wav: its format chunk states 64-bit integer samples, which a multi-mono set cannot hold"},
  };
  for (const Case& c : cases)
  {
    AudioFileReader reader;
    EXPECT_FALSE(reader.OpenMultiMono(c.files, true, c.layout)) << c.what;
    EXPECT_EQ(reader.error.load(), c.error) << c.what;
    EXPECT_EQ(reader.status.load(), kAnalysisFailed) << c.what;
    EXPECT_EQ(reader.Kind(), kDecoderNone) << c.what;
    EXPECT_EQ(c.error == kAnalysisErrorChannelCount ? reader.SetMismatch() : reader.HeaderProblem(), c.why) << c.what;
  }
}

}  // namespace

namespace {

// MP3 files with and without the frame-count header (plain CBR, or VBR whose count is missing)
// read to their end without an error.
TEST(AudioFileReader, Mp3WithAndWithoutFrameCountHeader)
{
  const Fixtures& f = Fixtures::Get();
  const std::string dir = vtrtest::MakeTempDir("reader-mp3");
  struct Case
  {
    const char* options;
    AudioDecoderKind kind;
  };
  // libsndfile would cut a variable-rate stream without its header short at the length it
  // guesses, so that one goes to the media framework.
  const Case cases[] = {{"-b:a 128k -write_xing 0", kDecoderMp3},
                        {"-q:a 4 -write_xing 0", kDecoderMediaFoundation},
                        {"-q:a 4", kDecoderMp3}};
  int n = 0;
  for (const Case& c : cases)
  {
    const std::string path = dir + "/case" + std::to_string(n++) + ".mp3";
    ASSERT_TRUE(antest::Run("ffmpeg -nostdin -y -loglevel error -i " + antest::Quote(f.wav16) + " -c:a libmp3lame " +
                            c.options + " " + antest::Quote(path)));
    AudioFileReader r;
    ASSERT_TRUE(r.Open(path)) << c.options;
    EXPECT_EQ(r.Kind(), c.kind) << c.options;
    Decoded d = ReadAll(r);
    EXPECT_TRUE(d.ok) << c.options << " error " << r.error.load();
    EXPECT_EQ(static_cast<uint64_t>(d.frames), r.TotalFrames()) << c.options;
    EXPECT_NEAR(static_cast<double>(d.frames), 96000.0, 2400.0) << c.options;
  }
}

}  // namespace

// A FIFO would block a decoder's open for ever and /dev/zero never ends: each is refused at
// once, whatever its name promises. Run in a child so that a regression fails, not hangs.
TEST(AudioFileReaderSpecialFiles, FifosAndDevicesAreRefusedAtOnce)
{
  const std::string dir = vtrtest::MakeTempDir("special-audio");
  ASSERT_EQ(mkfifo((dir + "/x.mp3").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir + "/y.wav").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.mp3");
  std::filesystem::create_symlink("/dev/null", dir + "/null.flac");
  std::filesystem::create_symlink("/dev/zero", dir + "/zero.m4a");
  for (const char* name : {"x.mp3", "y.wav", "zero.mp3", "null.flac", "zero.m4a"})
  {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    const int rc = vtrtest::RunForkedChild(
        [&] {
          AudioFileReader r;
          if (r.Open(path)) return 1;
          if (r.status.load() != kAnalysisFailed) return 2;
          return r.error.load() == kAnalysisErrorNotRegularFile ? 0 : 3;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(rc, 0);
  }
  // A multi-mono set with a FIFO among its files is refused the same way.
  const std::string left = dir + "/mix.L.wav";
  const std::string right = dir + "/mix.R.wav";
  ASSERT_TRUE(antest::WriteSndFile(left, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800, 0.1));
  ASSERT_EQ(mkfifo(right.c_str(), 0600), 0);
  const int rc = vtrtest::RunForkedChild(
      [&] {
        AudioFileReader r;
        if (r.OpenMultiMono({left, right}, true, -1)) return 1;
        return r.error.load() == kAnalysisErrorNotRegularFile ? 0 : 3;
      },
      std::chrono::seconds(20));
  EXPECT_EQ(rc, 0);
}

// A format chunk is read as the decoders would follow it only when it describes its samples
// truthfully: one that does not is refused with the reason, every honest one still reads.
TEST(AudioFileReader, FormatChunksTheDecodersWouldMisreadAreRefused)
{
  const std::string dir = vtrtest::MakeTempDir("reader-format");
  const std::string good = dir + "/good.wav";
  ASSERT_TRUE(antest::WriteSndFile(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4800));
  const std::vector<uint8_t> bytes = antest::ReadBytes(good);
  ASSERT_EQ(antest::Tag(bytes, 12), "fmt ");
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
  };
  struct Case
  {
    const char* name;
    uint16_t tag, bits, blockAlign;
    uint32_t rate;
    const char* reason;  // part of HeaderProblem()
  };
  const Case cases[] = {
      {"7 bits, block align 4", 1, 7, 4, 48000, "block align of 4 bytes, not 2 channel(s) x 1 byte(s) of 7-bit"},
      {"48-bit integer", 1, 48, 12, 48000, "48-bit integer samples; integer PCM of 1 to 32 or of 64 bits"},
      {"0-bit integer", 1, 0, 4, 48000, "0-bit integer samples"},
      {"16-bit float", 3, 16, 4, 48000, "16-bit float samples"},
      {"1 Hz", 1, 16, 4, 1, "sample rate of 1 Hz lies outside the 4000 to 768000 Hz"},
      {"3999 Hz", 1, 16, 4, 3999, "sample rate of 3999 Hz"},
      {"768001 Hz", 1, 16, 4, 768001, "sample rate of 768001 Hz"},
  };
  AudioFileReader r;
  for (const Case& c : cases)
  {
    std::vector<uint8_t> changed = bytes;
    put16(changed, 20, c.tag);
    put32(changed, 24, c.rate);
    put32(changed, 28, c.rate * c.blockAlign);
    put16(changed, 32, c.blockAlign);
    put16(changed, 34, c.bits);
    // Under its own extension and under one that goes to the media framework.
    for (const char* ext : {".wav", ".bin"})
    {
      const std::string path = dir + "/" + c.name + ext;
      antest::WriteBytes(path, changed);
      EXPECT_FALSE(r.Open(path)) << path;
      EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding) << path;
      EXPECT_NE(r.HeaderProblem().find(c.reason), std::string::npos) << path << ": " << r.HeaderProblem();
    }
  }
  // A 14-byte chunk ends before its bits per sample, which a decoder would take for 8.
  {
    std::vector<uint8_t> changed = bytes;
    put32(changed, 16, 14);
    changed.erase(changed.begin() + 34, changed.begin() + 36);
    put32(changed, 4, static_cast<uint32_t>(changed.size() - 8));
    for (const char* ext : {".wav", ".bin"})
    {
      const std::string path = dir + "/fmt14" + ext;
      antest::WriteBytes(path, changed);
      EXPECT_FALSE(r.Open(path)) << path;
      EXPECT_EQ(r.error.load(), kAnalysisErrorDecoding) << path;
      EXPECT_EQ(r.HeaderProblem(),
                "its format chunk of 14 bytes states no bits per sample; integer PCM needs a chunk of 16 bytes")
          << path;
    }
  }

  // Every honest format opens with no problem and reads to its end.
  struct Good
  {
    const char* name;
    int format, channels, rate;
  };
  const Good goods[] = {
      {"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 48000},
      {"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4000},
      {"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 768000},
      {"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 44100},
      {"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000},
      {"f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 48000},
      {"ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000},
      {"ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 44100},
      {"rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, 48000},
      {"w64.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2, 48000},
      {"w64-16.wav", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, 48000},
      {"5.1 extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, 48000},
      {"extensible float.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 2, 48000},
      {"s24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000},
  };
  for (const Good& g : goods)
  {
    const std::string path = dir + "/" + g.name;
    ASSERT_TRUE(antest::WriteSndFile(path, g.format, g.channels, g.rate, 4800)) << g.name;
    ASSERT_TRUE(r.Open(path)) << g.name << ": " << r.HeaderProblem();
    EXPECT_EQ(r.HeaderProblem(), "") << g.name;
    EXPECT_EQ(r.Channels(), g.channels) << g.name;
    EXPECT_EQ(r.SampleRate(), g.rate) << g.name;
    const Decoded d = ReadAll(r);
    EXPECT_TRUE(d.ok) << g.name;
    // Block-coded ADPCM ends on a whole block.
    EXPECT_GE(d.frames, 4800) << g.name;
    EXPECT_LE(d.frames, 4800 + 2048) << g.name;
  }
  // The 5.1 file keeps its speaker mask.
  ASSERT_TRUE(r.Open(dir + "/5.1 extensible.wav"));
  EXPECT_NE(r.SourceChannelMask(), 0u);

  // A rate outside the meter's range is refused from any decoder.
  const std::string slow = dir + "/slow.flac";
  ASSERT_TRUE(antest::WriteSndFile(slow, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 3000, 3000));
  EXPECT_FALSE(r.Open(slow));
  EXPECT_NE(r.HeaderProblem().find("3000 Hz"), std::string::npos) << r.HeaderProblem();
  // A header whose format and data chunks come after a chunk larger than the reading window.
  std::vector<uint8_t> padded(bytes.begin(), bytes.begin() + 12);
  const uint32_t junk = 100000;
  for (const uint8_t b : {uint8_t('J'), uint8_t('U'), uint8_t('N'), uint8_t('K')}) padded.push_back(b);
  for (int i = 0; i < 4; ++i) padded.push_back(static_cast<uint8_t>(junk >> (8 * i)));
  padded.resize(padded.size() + junk, 0);
  padded.insert(padded.end(), bytes.begin() + 12, bytes.end());
  put32(padded, 4, static_cast<uint32_t>(padded.size() - 8));
  antest::WriteBytes(dir + "/padded.wav", padded);
  ASSERT_TRUE(r.Open(dir + "/padded.wav")) << r.HeaderProblem();
  EXPECT_EQ(r.TotalFrames(), 4800u);
  EXPECT_EQ(r.DeclaredFrames(), 0u);
  padded.resize(padded.size() - 2400 * 4);  // the second half of the audio cut off
  antest::WriteBytes(dir + "/padded-cut.wav", padded);
  ASSERT_TRUE(r.Open(dir + "/padded-cut.wav"));
  EXPECT_EQ(r.TotalFrames(), 2400u);
  EXPECT_EQ(r.DeclaredFrames(), 4800u);

  // A refusal is not kept into the next open.
  ASSERT_TRUE(r.Open(good));
  EXPECT_EQ(r.HeaderProblem(), "");
}
