#include "meter/analysis/io/WavFormatChunk.h"

#include <cstring>
#include <fstream>

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

uint16_t Le16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

uint32_t Le32(const unsigned char* b)
{
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

uint64_t Le64(const unsigned char* b)
{
  return static_cast<uint64_t>(Le32(b)) | (static_cast<uint64_t>(Le32(b + 4)) << 32);
}

// The last 12 bytes of the Wave64 GUIDs: one for "riff", one for "wave", "fmt " and "data".
constexpr unsigned char kW64RiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64ChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool IsW64Guid(const unsigned char* guid, const char* name, const unsigned char* tail)
{
  return std::memcmp(guid, name, 4) == 0 && std::memcmp(guid + 4, tail, 12) == 0;
}

// Reads the chunk body at the stream position (size bytes long) into format.
bool ReadFormatBody(std::ifstream& in, uint64_t size, WavFormatChunk& format)
{
  unsigned char fmt[40] = {};
  if (size < 16)
    return false;
  const std::streamsize wanted = size >= 40 ? 40 : 16;
  if (!in.read(reinterpret_cast<char*>(fmt), wanted))
    return false;
  format.tag = Le16(fmt);
  format.channels = Le16(fmt + 2);
  format.sampleRate = Le32(fmt + 4);
  format.blockAlign = Le16(fmt + 12);
  format.bitsPerSample = Le16(fmt + 14);
  format.extensible = format.tag == kTagExtensible;
  if (format.extensible)
  {
    if (wanted < 40)
      return false;
    format.channelMask = Le32(fmt + 20);
    format.tag = Le16(fmt + 24);  // the sub-format GUID starts with the coding's tag
  }
  return true;
}

}  // namespace

bool ReadWavFormatChunk(const std::string& path, WavFormatChunk& format)
{
  format = WavFormatChunk();
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return false;
  const std::streamoff end = in.tellg();
  if (end < 12)
    return false;
  const uint64_t fileSize = static_cast<uint64_t>(end);
  in.seekg(0);
  unsigned char head[40];
  if (!in.read(reinterpret_cast<char*>(head), 12))
    return false;
  // A bounded walk: a real header has a handful of chunks before the format chunk.
  if (std::memcmp(head, "riff", 4) == 0)
  {
    in.seekg(0);
    if (fileSize < 40 || !in.read(reinterpret_cast<char*>(head), 40) || !IsW64Guid(head, "riff", kW64RiffTail) ||
        !IsW64Guid(head + 24, "wave", kW64ChunkTail))
      return false;
    format.wave64 = true;
    // 16-byte GUIDs, 64-bit sizes that count the 24-byte chunk header, 8-byte alignment.
    uint64_t at = 40;
    for (int chunks = 0; chunks < 4096 && at + 24 <= fileSize; ++chunks)
    {
      unsigned char chunk[24];
      in.seekg(static_cast<std::streamoff>(at));
      if (!in.read(reinterpret_cast<char*>(chunk), 24))
        return false;
      const uint64_t size = Le64(chunk + 16);
      if (size < 24 || IsW64Guid(chunk, "data", kW64ChunkTail))
        return false;
      if (IsW64Guid(chunk, "fmt ", kW64ChunkTail))
        return ReadFormatBody(in, size - 24, format);
      if (size > fileSize)
        return false;
      at += (size + 7) & ~uint64_t(7);
    }
    return false;
  }
  if ((std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  uint64_t at = 12;
  for (int chunks = 0; chunks < 4096 && at + 8 <= fileSize; ++chunks)
  {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8))
      return false;
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0)
      return ReadFormatBody(in, size, format);
    if (std::memcmp(chunk, "data", 4) == 0)
      return false;
    at += 8 + static_cast<uint64_t>(size) + (size & 1u);
  }
  return false;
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
  const unsigned bits = format.bitsPerSample;
  if (format.tag == kTagPcm && (bits < 1 || bits > 32))
    return "its format chunk states " + std::to_string(bits) +
           "-bit integer samples; integer PCM of 1 to 32 bits can be read";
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
