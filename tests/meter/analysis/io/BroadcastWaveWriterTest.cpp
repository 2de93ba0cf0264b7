// Writing normalised WAV files: the sample conversion, the RIFF / RF64 / Wave64 headers with
// bext, the format choice of parameter 182, and the per-channel split.
#include <gtest/gtest.h>

#include <filesystem>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/BroadcastWaveWriter.h"
#include "meter/analysis/io/WavChannelMask.h"

namespace {

// Checks the writing of normalised audio from the sample up to the whole job. ConvertSamples turns
// interleaved floats into bytes, WavFileWriter puts them in one container, and BroadcastWaveWriter
// chooses the format and drives one such file for the whole signal or one per channel. The calls
// go Open, then writes, then Finish, and the files are examined only after Finish. Headers are
// checked byte by byte at computed offsets, while ReadBack has libsndfile decode the result
// independently. Ramp yields the same signal for the same arguments, so a test can regenerate the
// input to compare against.
TEST(SampleConversion, EdgeValuesOfEveryFormat)
{
  struct Case8
  {
    float x;
    uint8_t v;
  };
  // Eight-bit samples are unsigned with 128 as silence, which is also what NaN becomes. 0.98828125
  // is 126.5 / 128, so it lands on 254.5 and rounds up to 255, while 0.988 gives 254.46 and stays
  // at 254.
  for (const Case8 c : {Case8{1.2f, 255}, {1.0f, 255}, {0.98828125f, 255}, {0.988f, 254}, {0.5f, 192}, {0.0f, 128},
                        {-0.5f, 64}, {-0.999f, 0}, {-1.0f, 0}, {-3.0f, 0}, {std::nanf(""), 128}})
    EXPECT_EQ(ConvertToPcm8(c.x), c.v) << c.x;

  const float lsb16 = 1.0f / 32768.0f;
  struct Case16
  {
    float x;
    int16_t v;
  };
  // Halves round upwards, not away from zero: 0.5 steps become 1, -0.5 become 0 and -1.5 become
  // -1. Full scale 1.0 would be 32768, one more than the type holds, so it is limited to 32767.
  for (const Case16 c : {Case16{1.2f, 32767}, {1.0f, 32767}, {32766.5f * lsb16, 32767}, {0.5f, 16384},
                         {0.5f * lsb16, 1}, {-0.5f * lsb16, 0}, {-1.5f * lsb16, -1}, {0.0f, 0}, {-1.0f, -32768},
                         {-1.5f, -32768}, {std::nanf(""), 0}})
    EXPECT_EQ(ConvertToPcm16(c.x), c.v) << c.x;

  EXPECT_EQ(ConvertToPcm24(1.0f), 8388607);
  EXPECT_EQ(ConvertToPcm24(1.2f), 8388607);
  EXPECT_EQ(ConvertToPcm24(-1.0f), -8388608);
  EXPECT_EQ(ConvertToPcm24(0.25f), 2097152);
  // The rule for halves is the same at 24 bits: minus half a step becomes 0, not -1.
  EXPECT_EQ(ConvertToPcm24(-0.5f / 8388608.0f), 0);
  // A float cannot hold 2147483647; the nearest value is 2^31, which is already out of range for
  // the integer. The limit has to apply before the cast, whose result would otherwise be
  // undefined.
  EXPECT_EQ(ConvertToPcm32(1.0f), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating it would not give
  // an int constant.
  EXPECT_EQ(ConvertToPcm32(-1.0f), -2147483647 - 1);
  EXPECT_EQ(ConvertToPcm32(0.25f), 536870912);
  EXPECT_EQ(ConvertToPcm32(std::nanf("")), 0);

  // Byte layout, least significant first.
  const float in[2] = {-1.0f, 0.25f};
  uint8_t out[8];
  ASSERT_EQ(ConvertSamples(kOutputPcm24, in, 2, out), 6u);
  // -1.0 is -8388608, in three bytes 0x800000; 0.25 is 2097152, or 0x200000. Both are packed
  // without a fourth byte, hence six bytes for two samples.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x00, 0x00, 0x20}));
  ASSERT_EQ(ConvertSamples(kOutputPcm16, in, 2, out), 4u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x00, 0x80, 0x00, 0x20}));
  ASSERT_EQ(ConvertSamples(kOutputFloat32, in, 2, out), 8u);
  float back[2];
  std::memcpy(back, out, 8);
  EXPECT_EQ(back[0], -1.0f);
  EXPECT_EQ(back[1], 0.25f);
  // No output format and an unknown one (6) both report zero bytes, so a caller can tell from the
  // count that nothing was converted.
  EXPECT_EQ(ConvertSamples(kOutputNothing, in, 2, out), 0u);
  EXPECT_EQ(ConvertSamples(6, in, 2, out), 0u);
}

TEST(ContainerForSize, RiffBecomesRf64WhenItsSizeWouldOverflow)
{
  const uint64_t header = 44;  // RIFF size = 36 + data (+ pad)
  // The last even data size that fits: 36 + 0xFFFFFFDA = 0xFFFFFFFE.
  EXPECT_EQ(ContainerForSize(kWavContainerRiff, 0xFFFFFFFFull - 37, header), kWavContainerRiff);
  // Two bytes more give exactly 2^32, one past the largest 32-bit size, though the data size
  // itself would still fit its own field.
  EXPECT_EQ(ContainerForSize(kWavContainerRiff, 0xFFFFFFFFull - 35, header), kWavContainerRf64);
  // Data that alone fits in 32 bits can still overflow the RIFF size with the bext chunk.
  EXPECT_EQ(ContainerForSize(kWavContainerRiff, 0xFFFFFF00ull, 654), kWavContainerRf64);
  EXPECT_EQ(ContainerForSize(kWavContainerRiff, 5ull << 32, header), kWavContainerRf64);
  EXPECT_EQ(ContainerForSize(kWavContainerWave64, 5ull << 32, header), kWavContainerWave64);
  // The switch goes one way only: a small RF64 file is not turned back into RIFF.
  EXPECT_EQ(ContainerForSize(kWavContainerRf64, 100, header), kWavContainerRf64);
}

// Interleaved frames of a test signal, with the channel index passed on to the generator so that a
// file's samples can be traced to their channel. Sample c of frame k is at k * channels + c.
std::vector<float> Ramp(int channels, int frames)
{
  std::vector<float> v(static_cast<size_t>(channels * frames));
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < channels; ++c) v[static_cast<size_t>(k * channels + c)] = antest::SignalSample(c, k, 48000, 0.8);
  return v;
}

// Reads a file back with libsndfile.
struct ReadBack
{
  // Zeroed because libsndfile requires a cleared format field when opening for reading. It also
  // means a failed open leaves zero frames and channels, which the callers' checks then catch.
  SF_INFO info{};
  std::vector<float> samples;
  uint64_t timeReference = 0;
  bool hasBext = false;
  explicit ReadBack(const std::string& path)
  {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return;
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    SF_BROADCAST_INFO bi{};
    // The command succeeds only for a file that has a bext chunk, so its result doubles as the
    // presence flag.
    if (sf_command(f, SFC_GET_BROADCAST_INFO, &bi, sizeof(bi)) == SF_TRUE)
    {
      hasBext = true;
      timeReference = (static_cast<uint64_t>(bi.time_reference_high) << 32) | bi.time_reference_low;
    }
    sf_close(f);
  }
};

// A record for tests that care that bext is present and intact, not what it says. The live clock
// is fine here because the file is compared with this same record, not with fixed bytes.
BextRecord SomeBext()
{
  MeasuredLoudness m;
  m.integrated = -23.0;
  return MakeBextRecord(m, 48000, false, BextClock::Now());
}

TEST(WavFileWriter, RiffHeaderWithBext)
{
  const std::string dir = vtrtest::MakeTempDir("wav-riff");
  const std::string path = dir + "/out.wav";
  WavDataFormat f{kWavContainerRiff, 1, 2, 48000, 16};
  const BextRecord bext = SomeBext();
  WavFileWriter w;
  // The last argument is the expected amount of data: 100 frames * 2 channels * 2 bytes = 400. It
  // is known before writing so the container can be laid out in advance.
  ASSERT_TRUE(w.Open(path, f, &bext, 400));
  const std::vector<float> block = Ramp(2, 100);
  uint8_t bytes[400];
  ASSERT_EQ(ConvertSamples(kOutputPcm16, block.data(), 200, bytes), 400u);
  ASSERT_TRUE(w.Write(bytes, 400));
  ASSERT_TRUE(w.Finish());

  const std::vector<uint8_t> b = antest::ReadBytes(path);
  // RIFF header, bext, format chunk and data, the last three each with an 8-byte chunk header:
  // 1054 bytes in all. The RIFF size below leaves out its own first 8 bytes, so it is 1046.
  ASSERT_EQ(b.size(), 12u + 8 + 602 + 8 + 16 + 8 + 400);
  EXPECT_EQ(antest::Tag(b, 0), "RIFF");
  EXPECT_EQ(antest::Le32(b, 4), b.size() - 8);
  EXPECT_EQ(antest::Tag(b, 8), "WAVE");
  EXPECT_EQ(antest::Tag(b, 12), "bext");
  EXPECT_EQ(antest::Le32(b, 16), 602u);
  // The payload starts at 20, after the 12-byte file header and the 8-byte chunk header, and ends
  // at 20 + 602 = 622, where the format chunk begins.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.begin() + 622), SerializeBext(bext));
  EXPECT_EQ(antest::Tag(b, 622), "fmt ");
  EXPECT_EQ(antest::Le32(b, 626), 16u);
  EXPECT_EQ(antest::Le16(b, 630), 1);        // PCM
  EXPECT_EQ(antest::Le16(b, 632), 2);        // channels
  EXPECT_EQ(antest::Le32(b, 634), 48000u);   // rate
  EXPECT_EQ(antest::Le32(b, 638), 192000u);  // bytes per second
  EXPECT_EQ(antest::Le16(b, 642), 4);        // block align
  EXPECT_EQ(antest::Le16(b, 644), 16);       // bits
  EXPECT_EQ(antest::Tag(b, 646), "data");
  EXPECT_EQ(antest::Le32(b, 650), 400u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 654, b.end()), std::vector<uint8_t>(bytes, bytes + 400));

  ReadBack r(path);
  EXPECT_EQ(r.info.frames, 100);
  EXPECT_EQ(r.info.channels, 2);
  EXPECT_TRUE(r.hasBext);
  EXPECT_EQ(r.timeReference, 48000u);
}

TEST(WavFileWriter, Rf64AndWave64Headers)
{
  const std::string dir = vtrtest::MakeTempDir("wav-64");
  const std::vector<float> block = Ramp(1, 3);
  // Three mono 24-bit samples make 9 bytes, an odd length chosen to bring out the padding.
  uint8_t bytes[9];
  ConvertSamples(kOutputPcm24, block.data(), 3, bytes);

  // RF64: ds64 first, the 32-bit sizes all ones; an odd data chunk is padded.
  const std::string rf = dir + "/out-rf64.wav";
  WavFileWriter w;
  ASSERT_TRUE(w.Open(rf, WavDataFormat{kWavContainerRf64, 1, 1, 48000, 24}, nullptr, 9));
  ASSERT_TRUE(w.Write(bytes, 9));
  ASSERT_TRUE(w.Finish());
  std::vector<uint8_t> b = antest::ReadBytes(rf);
  // The 36 is the ds64 chunk (8 + 28), the 24 the format chunk (8 + 16), and the final 1 the pad
  // byte.
  ASSERT_EQ(b.size(), 12u + 36 + 24 + 8 + 9 + 1);
  EXPECT_EQ(antest::Tag(b, 0), "RF64");
  EXPECT_EQ(antest::Le32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(antest::Tag(b, 8), "WAVE");
  EXPECT_EQ(antest::Tag(b, 12), "ds64");
  EXPECT_EQ(antest::Le32(b, 16), 28u);
  // The pad byte counts towards the RIFF size (82 of 90 bytes) but not towards the data size,
  // which stays 9. Counting it there would make a reader take it for audio.
  EXPECT_EQ(antest::Le64(b, 20), b.size() - 8);  // RIFF size
  EXPECT_EQ(antest::Le64(b, 28), 9u);            // data size
  EXPECT_EQ(antest::Le64(b, 36), 3u);            // frames
  EXPECT_EQ(antest::Le32(b, 44), 0u);            // no table
  EXPECT_EQ(antest::Tag(b, 48), "fmt ");
  EXPECT_EQ(antest::Tag(b, 72), "data");
  EXPECT_EQ(antest::Le32(b, 76), 0xFFFFFFFFu);
  EXPECT_EQ(b.back(), 0);
  ReadBack r(rf);
  EXPECT_EQ(r.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
  EXPECT_EQ(r.info.frames, 3);
  // One 24-bit step of tolerance leaves room for the rounding of the conversion, which is at most
  // half a step.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.samples[static_cast<size_t>(i)], block[static_cast<size_t>(i)], 1.0 / 8388608);

  // Wave64: GUID chunk ids, 64-bit sizes that count their 24-byte headers, 8-byte alignment
  // (the data chunk comes last and is not padded).
  const std::string w64 = dir + "/out.w64";
  const BextRecord bext = SomeBext();
  WavFileWriter w2;
  ASSERT_TRUE(w2.Open(w64, WavDataFormat{kWavContainerWave64, 1, 1, 48000, 24}, &bext, 9));
  ASSERT_TRUE(w2.Write(bytes, 9));
  ASSERT_TRUE(w2.Finish());
  b = antest::ReadBytes(w64);
  // The file header takes 40 bytes (a 16-byte id, an 8-byte size and a 16-byte type). The bext
  // chunk is 24 + 602 = 626 bytes, and 6 more bring it to 632, a multiple of 8.
  const size_t bextEnd = 40 + 24 + 602 + 6;  // padded to 8
  ASSERT_EQ(b.size(), bextEnd + 40 + 24 + 9);
  EXPECT_EQ(antest::Tag(b, 0), "riff");
  // Unlike RIFF, the size here covers the whole file, its own header included.
  EXPECT_EQ(antest::Le64(b, 16), b.size());
  EXPECT_EQ(antest::Tag(b, 24), "wave");
  EXPECT_EQ(antest::Tag(b, 40), "bext");
  // The chunk size leaves out the 6 padding bytes, so a reader has to round it up to find the next
  // chunk.
  EXPECT_EQ(antest::Le64(b, 56), 24u + 602);
  EXPECT_EQ(antest::Tag(b, bextEnd), "fmt ");
  EXPECT_EQ(antest::Le64(b, bextEnd + 16), 40u);
  EXPECT_EQ(antest::Tag(b, bextEnd + 40), "data");
  EXPECT_EQ(antest::Le64(b, bextEnd + 56), 24u + 9);
  ReadBack r2(w64);
  EXPECT_EQ(r2.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_W64);
  EXPECT_EQ(r2.info.frames, 3);
}

TEST(WavFileWriter, ExtensibleFormatCarriesTheChannelMask)
{
  const std::string dir = vtrtest::MakeTempDir("wav-mask");
  const std::vector<float> block = Ramp(6, 4);
  std::vector<uint8_t> bytes(6 * 4 * 3);
  ConvertSamples(kOutputPcm24, block.data(), 24, bytes.data());
  struct Case
  {
    WavContainer container;
    int tag;
    // 12 + 8 for RIFF; RF64 adds the 36-byte ds64 chunk; Wave64 has a 40-byte file header and a
    // 24-byte chunk header.
    size_t fmtAt;  // where the format chunk's payload starts
  };
  for (const Case& c : {Case{kWavContainerRiff, 1, 20}, Case{kWavContainerRf64, 1, 56}, Case{kWavContainerWave64, 1, 64}})
  {
    SCOPED_TRACE(c.container);
    // The container goes into the name because Open refuses an existing file, so the three cases
    // need separate paths. The extension stays .wav even for Wave64; libsndfile recognises the
    // format by its content.
    const std::string path = dir + "/out" + std::to_string(c.container) + ".wav";
    WavDataFormat format{c.container, c.tag, 6, 48000, 24};
    format.channelMask = 0x60F;  // front left, right, centre, LFE, side left, right
    WavFileWriter w;
    ASSERT_TRUE(w.Open(path, format, nullptr, bytes.size()));
    ASSERT_TRUE(w.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(w.Finish());
    const std::vector<uint8_t> b = antest::ReadBytes(path);
    // The tag and the extension size are 16-bit fields; the mask drops the neighbouring field that
    // a 32-bit read picks up.
    EXPECT_EQ(antest::Le32(b, c.fmtAt) & 0xFFFF, 0xFFFEu);         // WAVE_FORMAT_EXTENSIBLE
    EXPECT_EQ(antest::Le32(b, c.fmtAt + 16) & 0xFFFF, 22u);        // extension size
    EXPECT_EQ(antest::Le32(b, c.fmtAt + 20), 0x60Fu);              // the mask
    // The sub-format is a 16-byte GUID whose first four bytes hold the ordinary format tag. This
    // is where the PCM tag goes once the main tag says extensible.
    EXPECT_EQ(antest::Le32(b, c.fmtAt + 24), 1u);                  // PCM sub-format
    if (c.container != kWavContainerWave64)
    {
      EXPECT_EQ(ReadWavChannelMask(path), 0x60Fu);
    }
    ReadBack r(path);
    EXPECT_EQ(r.info.channels, 6);
    EXPECT_EQ(r.info.frames, 4);
    for (size_t i = 0; i < block.size(); ++i) EXPECT_NEAR(r.samples[i], block[i], 1.0 / 8388608);
  }
  // Without a mask the plain 16-byte chunk is written, as before.
  const std::string plain = dir + "/plain.wav";
  WavFileWriter w;
  ASSERT_TRUE(w.Open(plain, WavDataFormat{kWavContainerRiff, 1, 6, 48000, 24}, nullptr, bytes.size()));
  ASSERT_TRUE(w.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(w.Finish());
  // With neither bext nor reserved space the format chunk comes first, at 12, so its size is at
  // 16.
  EXPECT_EQ(antest::Le32(antest::ReadBytes(plain), 16), 16u);
  // Zero stands for a file that names no speakers.
  EXPECT_EQ(ReadWavChannelMask(plain), 0u);
}

TEST(WavFileWriter, LargeRiffReservesRoomForRf64)
{
  const std::string dir = vtrtest::MakeTempDir("wav-junk");
  const std::string path = dir + "/big.wav";
  WavFileWriter w;
  // Expected near 4 GiB: a JUNK chunk is kept where ds64 would go.
  ASSERT_TRUE(w.Open(path, WavDataFormat{kWavContainerRiff, 3, 2, 48000, 32}, nullptr, 3ull << 30));
  const std::vector<float> block = Ramp(2, 10);
  // The floats are written as they are in memory: 10 frames * 2 channels * 4 bytes = 80. Only the
  // expected size passed to Open is large, so the test needs no large file.
  ASSERT_TRUE(w.Write(reinterpret_cast<const uint8_t*>(block.data()), 80));
  ASSERT_TRUE(w.Finish());
  const std::vector<uint8_t> b = antest::ReadBytes(path);
  EXPECT_EQ(antest::Tag(b, 0), "RIFF");
  EXPECT_EQ(antest::Tag(b, 12), "JUNK");
  // The same 28 bytes as a ds64 payload, so that chunk fits in this place without moving the audio
  // behind it.
  EXPECT_EQ(antest::Le32(b, 16), 28u);
  ReadBack r(path);
  EXPECT_EQ(r.info.frames, 10);
  // Exact equality is possible because float samples are stored without conversion.
  EXPECT_EQ(r.samples, block);
}

TEST(WavFileWriter, NeverReplacesAFile)
{
  const std::string dir = vtrtest::MakeTempDir("wav-exists");
  const std::string path = dir + "/taken.wav";
  antest::WriteBytes(path, {'k', 'e', 'e', 'p'});
  WavFileWriter w;
  EXPECT_FALSE(w.Open(path, WavDataFormat{}, nullptr, 0));
  // Besides the refusal itself, the old content must survive: a file opened for writing and then
  // rejected would already be empty.
  EXPECT_EQ(antest::ReadBytes(path), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(w.Open(dir + "/no-such-folder/x.wav", WavDataFormat{}, nullptr, 0));
  // After a failed Open the writer has no file, and a write reports failure.
  EXPECT_FALSE(w.Write(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST(ChooseFormat, FollowsParameter182AndTheSource)
{
  struct Case
  {
    const char* what;
    OutputSource source;
    // The value of parameter 182: 0 follows the source, 1 to 5 force 8, 16, 24 or 32-bit PCM or
    // float.
    int index;
    int32_t conversion;
    WavContainer container;
    int tag;
    int bits;
  };
  auto wav = [](WavContainer c, WavSampleCoding coding, int bits) {
    OutputSource s;
    s.kind = kDecoderWav;
    s.container = c;
    s.coding = coding;
    s.bitsPerSample = bits;
    s.totalFrames = 1000;
    return s;
  };
  OutputSource mp3;
  mp3.kind = kDecoderMp3;
  // A multi-mono set follows the same rule as a single WAV: it keeps the container and the bit
  // depth of its source.
  OutputSource set = wav(kWavContainerWave64, kWavCodingPcm, 24);
  set.kind = kDecoderMultiMonoWav;
  set.multiMono = true;
  // With index 0, PCM and float WAV sources keep their coding, and the other codings, ADPCM and
  // double included, become 32-bit float, as does MP3. The forced formats come out as RIFF even
  // when the source is Wave64 or RF64.
  const Case cases[] = {
      {"wav 8", wav(kWavContainerRiff, kWavCodingPcm, 8), 0, kOutputPcm8, kWavContainerRiff, 1, 8},
      {"wav 16", wav(kWavContainerRiff, kWavCodingPcm, 16), 0, kOutputPcm16, kWavContainerRiff, 1, 16},
      {"wav 24", wav(kWavContainerRiff, kWavCodingPcm, 24), 0, kOutputPcm24, kWavContainerRiff, 1, 24},
      {"wav 32", wav(kWavContainerRiff, kWavCodingPcm, 32), 0, kOutputPcm32, kWavContainerRiff, 1, 32},
      {"wav float", wav(kWavContainerRiff, kWavCodingFloat, 32), 0, kOutputFloat32, kWavContainerRiff, 3, 32},
      {"wav adpcm", wav(kWavContainerRiff, kWavCodingOther, 4), 0, kOutputFloat32, kWavContainerRiff, 3, 32},
      {"wav double", wav(kWavContainerRiff, kWavCodingOther, 64), 0, kOutputFloat32, kWavContainerRiff, 3, 32},
      {"w64 24", wav(kWavContainerWave64, kWavCodingPcm, 24), 0, kOutputPcm24, kWavContainerWave64, 1, 24},
      {"rf64 16", wav(kWavContainerRf64, kWavCodingPcm, 16), 0, kOutputPcm16, kWavContainerRf64, 1, 16},
      {"multi-mono set", set, 0, kOutputPcm24, kWavContainerWave64, 1, 24},
      {"mp3", mp3, 0, kOutputFloat32, kWavContainerRiff, 3, 32},
      {"forced 8", wav(kWavContainerWave64, kWavCodingPcm, 24), 1, kOutputPcm8, kWavContainerRiff, 1, 8},
      {"forced 16", mp3, 2, kOutputPcm16, kWavContainerRiff, 1, 16},
      {"forced 24", wav(kWavContainerRf64, kWavCodingFloat, 32), 3, kOutputPcm24, kWavContainerRiff, 1, 24},
      {"forced 32", mp3, 4, kOutputPcm32, kWavContainerRiff, 1, 32},
      {"forced float", wav(kWavContainerRiff, kWavCodingPcm, 16), 5, kOutputFloat32, kWavContainerRiff, 3, 32},
  };
  for (const Case& c : cases)
  {
    // The choice is left in the writer's own fields, so a new writer for each case keeps one
    // result from hiding another.
    BroadcastWaveWriter w;
    w.ChooseFormat(c.source, c.index);
    EXPECT_EQ(w.sampleConversion, c.conversion) << c.what;
    EXPECT_EQ(w.dataFormat.container, c.container) << c.what;
    EXPECT_EQ(w.dataFormat.formatTag, c.tag) << c.what;
    EXPECT_EQ(w.dataFormat.bitsPerSample, c.bits) << c.what;
    EXPECT_EQ(w.dataFormat.channels, c.source.channels) << c.what;
    EXPECT_EQ(w.dataFormat.sampleRate, c.source.sampleRate) << c.what;
  }

  // More than 4 GiB of audio data: RF64.
  OutputSource huge = wav(kWavContainerRiff, kWavCodingPcm, 24);
  huge.totalFrames = 800000000;  // 800 M stereo 24-bit frames = 4.8 GB
  BroadcastWaveWriter w;
  w.ChooseFormat(huge, 0);
  EXPECT_EQ(w.dataFormat.container, kWavContainerRf64);
  // Must be set before ChooseFormat, which sizes the container for one output file: 800 M * 3
  // bytes = 2.4 GB, below the 32-bit limit.
  w.onePerChannel = true;  // each mono file holds half of it and still fits
  w.ChooseFormat(huge, 0);
  EXPECT_EQ(w.dataFormat.channels, 1);
  EXPECT_EQ(w.dataFormat.container, kWavContainerRiff);
}

// Runs the whole writer on a source described by hand, without decoding anything. A test picks the
// channel count and decoder kind through Source and passes the layout and format to WriteJob, then
// inspects the files in a temporary folder of its own.
class WriterJob : public ::testing::Test
{
protected:
  void SetUp() override { dir = vtrtest::MakeTempDir("writer-job"); }
  OutputSource Source(int channels, AudioDecoderKind kind = kDecoderWav)
  {
    OutputSource s;
    s.kind = kind;
    s.container = kind == kDecoderWav || kind == kDecoderMultiMonoWav ? kWavContainerRiff : kWavContainerNone;
    s.coding = kind == kDecoderWav || kind == kDecoderMultiMonoWav ? kWavCodingPcm : kWavCodingNone;
    // A compressed source has no bit depth to keep, marked by -1; its container and coding are
    // likewise set to none.
    s.bitsPerSample = kind == kDecoderWav || kind == kDecoderMultiMonoWav ? 24 : -1;
    s.channels = channels;
    s.sampleRate = 48000;
    s.totalFrames = 1000;
    // Set for compressed kinds too, so a test can show that the writer ignores it for them.
    s.timeReference = 96000;
    s.multiMono = kind == kDecoderMultiMonoWav;
    return s;
  }
  // Opens, writes 1000 frames in blocks of 300 and finishes.
  bool WriteJob(BroadcastWaveWriter& w, std::vector<std::string>& paths, const OutputSource& s, bool bext, bool always,
                ChannelLayoutId layout, int format = 0)
  {
    // paths is passed by reference and rewritten by the writer: one entry can become six, and
    // names already taken are replaced. Callers read the final names from it afterwards.
    if (!w.Open(plug, paths, MeasuredLoudness{}, s, format, false, bext, always, layout)) return false;
    const std::vector<float> all = Ramp(s.channels, 1000);
    // Blocks start at 0, 300, 600 and 900; the last has only 100 frames, so a short final block is
    // covered as well.
    for (int at = 0; at < 1000; at += 300)
      if (!w.WriteBlock(all.data() + at * s.channels, std::min(300, 1000 - at))) return false;
    return w.Finish();
  }
  antest::ParamPlug plug;
  std::string dir;
};

TEST_F(WriterJob, SingleFileHoldsTheBlocks)
{
  std::vector<std::string> paths = {dir + "/song (1).wav"};
  BroadcastWaveWriter w;
  ASSERT_TRUE(WriteJob(w, paths, Source(2), true, false, 1));
  ASSERT_EQ(paths.size(), 1u);
  ReadBack r(paths[0]);
  ASSERT_EQ(r.info.frames, 1000);
  EXPECT_EQ(r.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
  const std::vector<float> all = Ramp(2, 1000);
  // The source is 24-bit and the format index 0, so the output keeps 24 bits and may differ from
  // the input by rounding only.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_NEAR(r.samples[i], all[i], 1.0 / 8388608) << i;
  EXPECT_TRUE(r.hasBext);
  EXPECT_EQ(r.timeReference, 96000u);  // a WAV source keeps its time reference
}

TEST_F(WriterJob, CompressedSourceHasNoTimeReference)
{
  std::vector<std::string> paths = {dir + "/from-mp3.wav"};
  BroadcastWaveWriter w;
  ASSERT_TRUE(WriteJob(w, paths, Source(2, kDecoderMp3), true, false, 1));
  ReadBack r(paths[0]);
  EXPECT_EQ(r.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
  // Float output from a compressed source, hence an exact match with the input.
  EXPECT_EQ(r.samples, Ramp(2, 1000));
  EXPECT_TRUE(r.hasBext);
  // The source did carry 96000. A position on a timeline is passed on for WAV sources only, so
  // bext is written with zero.
  EXPECT_EQ(r.timeReference, 0u);
}

TEST_F(WriterJob, AlwaysMultiMonoSplitsByTheLayoutsChannelNames)
{
  std::vector<std::string> paths = {dir + "/mix.wav"};
  BroadcastWaveWriter w;
  ASSERT_TRUE(WriteJob(w, paths, Source(6), true, true, 3));  // 5.1 ITU: L R C LFE Ls Rs
  const std::vector<std::string> names = {"L", "R", "C", "LFE", "Ls", "Rs"};
  ASSERT_EQ(paths.size(), 6u);
  const std::vector<float> all = Ramp(6, 1000);
  std::set<std::string> umids;
  for (size_t c = 0; c < 6; ++c)
  {
    // The channel name goes between the stem and the extension, in the order of the layout, so
    // file c has to hold channel c.
    EXPECT_EQ(paths[c], dir + "/mix." + names[c] + ".wav");
    ReadBack r(paths[c]);
    ASSERT_EQ(r.info.channels, 1);
    ASSERT_EQ(r.info.frames, 1000);
    // A sample from every 97th frame is enough to expose swapped channels. In the interleaved
    // signal, channel c of frame k is at k * 6 + c.
    for (int k = 0; k < 1000; k += 97) EXPECT_NEAR(r.samples[static_cast<size_t>(k)], all[static_cast<size_t>(k * 6) + c], 1e-6);
    const std::vector<uint8_t> b = antest::ReadBytes(paths[c]);
    ASSERT_EQ(antest::Tag(b, 12), "bext");
    // The bext payload starts at 20 in the file and the UMID at 348 within it. A set keeps its 32
    // bytes apart so that the distinct values can be counted.
    umids.insert(antest::Tag(b, 20 + 348, 32));
  }
  EXPECT_EQ(umids.size(), 6u);  // every file its own UMID

  // A second run with the same result: new names, one number for the set in front of the
  // channel names (where the set matcher still finds them), the first outputs untouched.
  const std::vector<uint8_t> before = antest::ReadBytes(dir + "/mix.L.wav");
  std::vector<std::string> again = {dir + "/mix.wav"};
  BroadcastWaveWriter w2;
  ASSERT_TRUE(WriteJob(w2, again, Source(6), false, true, 3));
  // The one number is shared by the six files and precedes the channel name, giving "mix
  // (1).L.wav" and not "mix.L (1).wav".
  for (size_t c = 0; c < 6; ++c) EXPECT_EQ(again[c], dir + "/mix (1)." + names[c] + ".wav");
  EXPECT_EQ(antest::ReadBytes(dir + "/mix.L.wav"), before);
}

TEST_F(WriterJob, AlwaysMultiMonoNeedsMatchingNames)
{
  // 7.1 names eight channels: a six-channel result stays one file; so does a mono one.
  std::vector<std::string> paths = {dir + "/six.wav"};
  BroadcastWaveWriter w;
  ASSERT_TRUE(WriteJob(w, paths, Source(6), false, true, 6));
  // A layout that does not fit the channel count is no error: the job succeeds and the given path
  // is used unchanged.
  ASSERT_EQ(paths, std::vector<std::string>{dir + "/six.wav"});
  EXPECT_EQ(ReadBack(paths[0]).info.channels, 6);
  std::vector<std::string> mono = {dir + "/mono.wav"};
  BroadcastWaveWriter w2;
  ASSERT_TRUE(WriteJob(w2, mono, Source(1), false, true, 0));
  EXPECT_EQ(mono.size(), 1u);
}

TEST_F(WriterJob, MultiMonoSourceWritesOneFilePerChannel)
{
  std::vector<std::string> paths = {dir + "/a.L (1).wav", dir + "/a.R (1).wav"};
  BroadcastWaveWriter w;
  // The split comes from the kind of source here, as the always flag is off. The given names are
  // used as they are, and format 2 asks for 16-bit PCM.
  ASSERT_TRUE(WriteJob(w, paths, Source(2, kDecoderMultiMonoWav), false, false, 1, 2));
  const std::vector<float> all = Ramp(2, 1000);
  for (size_t c = 0; c < 2; ++c)
  {
    ReadBack r(paths[c]);
    ASSERT_EQ(r.info.channels, 1);
    EXPECT_EQ(r.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    // Frame 10 of channel c sits at 10 * 2 + c in the interleaved signal. The tolerance is one
    // 16-bit step.
    EXPECT_NEAR(r.samples[10], all[20 + c], 1.0 / 32768);
  }
  // Fewer paths than channels: nothing is opened.
  std::vector<std::string> one = {dir + "/b.L.wav"};
  BroadcastWaveWriter w2;
  EXPECT_FALSE(w2.Open(plug, one, MeasuredLoudness{}, Source(2, kDecoderMultiMonoWav), 0, false, false, false, 1));
  EXPECT_FALSE(std::filesystem::exists(dir + "/b.L.wav"));
}

TEST_F(WriterJob, ASetWhoseNamesAreTakenMeanwhileTakesOneNumberForAllItsFiles)
{
  // Other runs take "Mix.R.wav" and "Mix (1).L.wav" while this set is written: the set must
  // not come out as "Mix.L.wav" with "Mix (1).R.wav", but whole under the first number free
  // for both of its files.
  OutputSource source = Source(2, kDecoderMultiMonoWav);
  // The labels equal the channel parts of the two paths, which is where the number has to be
  // inserted.
  source.labels = {"L", "R"};
  std::vector<std::string> paths = {dir + "/Mix.L.wav", dir + "/Mix.R.wav"};
  BroadcastWaveWriter w;
  ASSERT_TRUE(w.Open(plug, paths, MeasuredLoudness{}, source, 0, false, false, false, 1));
  const std::vector<float> all = Ramp(2, 1000);
  ASSERT_TRUE(w.WriteBlock(all.data(), 1000));
  // Both names are taken after Open succeeded and before Finish, so a check made at opening time
  // alone would miss them. Finish has to look again when it gives the files their final names.
  antest::WriteBytes(dir + "/Mix.R.wav", {'o', 't', 'h', 'e', 'r'});
  antest::WriteBytes(dir + "/Mix (1).L.wav", {'o', 't', 'h', 'e', 'r'});
  ASSERT_TRUE(w.Finish());
  ASSERT_EQ(w.files.size(), 2u);
  // No number fails because Mix.R.wav is taken, and (1) fails because its L file is taken even
  // though its R file is free. Number 2 is the first where both are free.
  EXPECT_EQ(w.files[0]->Path(), dir + "/Mix (2).L.wav");
  EXPECT_EQ(w.files[1]->Path(), dir + "/Mix (2).R.wav");
  EXPECT_EQ(ReadBack(dir + "/Mix (2).L.wav").info.frames, 1000);
  EXPECT_EQ(ReadBack(dir + "/Mix (2).R.wav").info.frames, 1000);
  EXPECT_FALSE(std::filesystem::exists(dir + "/Mix.L.wav"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/Mix (1).R.wav"));
  // The other run's file keeps its content; the set moves aside instead of overwriting it.
  EXPECT_EQ(antest::ReadBytes(dir + "/Mix.R.wav"), (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
  // The samples are kept under names with this prefix until Finish, and none of them may remain.
  // rfind with position 0 tests for a prefix, as it returns 0 only when the name starts with it.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string().rfind(".vtr2-partial-", 0), 0u) << e.path();
}

TEST_F(WriterJob, FailedOpenLeavesNothingBehind)
{
  // The first path could be opened and the second could not, as its folder does not exist. The
  // failure therefore comes when part of the set may already be on disk and has to be undone.
  std::vector<std::string> paths = {dir + "/c.L.wav", dir + "/missing-folder/c.R.wav"};
  BroadcastWaveWriter w;
  EXPECT_FALSE(w.Open(plug, paths, MeasuredLoudness{}, Source(2, kDecoderMultiMonoWav), 0, false, true, false, 1));
  EXPECT_FALSE(std::filesystem::exists(dir + "/c.L.wav"));
  std::vector<std::string> none;
  EXPECT_FALSE(w.Open(plug, none, MeasuredLoudness{}, Source(2), 0, false, false, false, 1));
  // No file is open after the failed Open, so the call reports failure although a frame count is
  // given with a null buffer.
  EXPECT_FALSE(w.WriteBlock(nullptr, 10));
}

}  // namespace
