#include "meter/analysis/io/WavFormatChunk.h"

#include "meter/analysis/io/WavChunkWalk.h"

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// Reads the body of the format chunk into format.
bool ReadFormatBody(const WavChunk& chunk, WavBytes& bytes, WavFormatChunk& format)
{
  unsigned char fmt[40] = {};
  // A 14-byte chunk (the oldest form) ends before the bits per sample: it is read, so that the
  // missing field can be told, not guessed at as the decoders do.
  if (chunk.size < 14)
    return false;
  const std::size_t wanted = chunk.size >= 40 ? 40 : chunk.size >= 16 ? 16 : 14;
  if (!bytes.Read(chunk.body, fmt, wanted))
    return false;
  format.tag = WavLe16(fmt);
  format.channels = WavLe16(fmt + 2);
  format.sampleRate = WavLe32(fmt + 4);
  format.blockAlign = WavLe16(fmt + 12);
  format.statesBits = wanted >= 16;
  format.bitsPerSample = format.statesBits ? WavLe16(fmt + 14) : 0;
  format.extensible = format.tag == kTagExtensible;
  if (format.extensible)
  {
    if (wanted < 40)
      return false;
    format.channelMask = WavLe32(fmt + 20);
    format.tag = WavLe16(fmt + 24);  // the sub-format GUID starts with the coding's tag
  }
  return true;
}

}  // namespace

bool ReadWavFormatChunk(const std::string& path, WavFormatChunk& format)
{
  format = WavFormatChunk();
  bool read = false;
  const bool stopped = WalkWavChunks(path, [&](const WavChunk& chunk, WavBytes& bytes) {
    if (chunk.Is("data"))
      return WavVisit::kStop;  // no format chunk before the audio
    if (!chunk.Is("fmt "))
      return WavVisit::kNext;
    format.wave64 = chunk.kind == WavKind::kWave64;
    read = ReadFormatBody(chunk, bytes, format);
    return WavVisit::kStop;
  });
  return stopped && read;
}

std::string SampleRateProblem(long long rate)
{
  if (rate >= kMinMeasuredSampleRate && rate <= kMaxMeasuredSampleRate)
    return std::string();
  return "its sample rate of " + std::to_string(rate) + " Hz lies outside the " +
         std::to_string(kMinMeasuredSampleRate) + " to " + std::to_string(kMaxMeasuredSampleRate) +
         " Hz the meter measures";
}

std::string WavFormatProblem(const WavFormatChunk& format)
{
  if (format.tag != kTagPcm && format.tag != kTagFloat)
    return std::string();
  // Without the field a decoder takes 8-bit samples: 16-bit stereo would be measured at twice
  // its length and far too loud.
  if (!format.statesBits)
    return "its format chunk of 14 bytes states no bits per sample; " +
           std::string(format.tag == kTagPcm ? "integer PCM needs" : "float samples need") + " a chunk of 16 bytes";
  const unsigned bits = format.bitsPerSample;
  // 64-bit integers are read by the media framework (the built-in decoder refuses them).
  if (format.tag == kTagPcm && (bits < 1 || (bits > 32 && bits != 64)))
    return "its format chunk states " + std::to_string(bits) +
           "-bit integer samples; integer PCM of 1 to 32 or of 64 bits can be read";
  if (format.tag == kTagFloat && bits != 32 && bits != 64)
    return "its format chunk states " + std::to_string(bits) +
           "-bit float samples; float samples of 32 or 64 bits can be read";
  // Samples are stored in whole bytes: 7 bits take one, 20 bits three.
  const unsigned bytes = (bits + 7) / 8;
  if (format.channels > 0 && format.blockAlign != format.channels * bytes)
    return "its format chunk gives a block align of " + std::to_string(format.blockAlign) + " bytes, not " +
           std::to_string(format.channels) + " channel(s) x " + std::to_string(bytes) + " byte(s) of " +
           std::to_string(bits) + "-bit samples";
  return SampleRateProblem(format.sampleRate);
}
