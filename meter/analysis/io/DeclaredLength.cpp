#include "meter/analysis/io/DeclaredLength.h"

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

uint32_t Le32(const unsigned char* b)
{
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

uint64_t Le64(const unsigned char* b)
{
  return static_cast<uint64_t>(Le32(b)) | (static_cast<uint64_t>(Le32(b + 4)) << 32);
}

}  // namespace

namespace {

// What the header of a RIFF / RF64 WAV says about its audio data.
struct WavDataChunk
{
  uint64_t fileSize = 0;
  uint64_t start = 0;      // first byte of the audio data
  uint64_t declared = 0;   // bytes the header declares
  uint32_t blockAlign = 0; // bytes per frame from the format chunk (0: none read)
};

// Walks the chunks of a WAV up to its data chunk. False for a file that is not a RIFF / RF64
// WAV, a header that cannot be read, or a data length the header leaves unknown.
bool ReadWavDataChunk(const std::string& path, WavDataChunk& out)
{
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return false;
  const std::streamoff end = in.tellg();
  if (end < 12)
    return false;
  const uint64_t fileSize = static_cast<uint64_t>(end);
  in.seekg(0);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12))
    return false;
  const bool riff = std::memcmp(head, "RIFF", 4) == 0;
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  if ((!riff && !rf64) || std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;

  uint64_t ds64Data = 0;
  uint32_t blockAlign = 0;
  uint64_t at = 12;
  // A bounded walk: a real header has a handful of chunks before the audio.
  for (int chunks = 0; chunks < 4096 && at + 8 <= fileSize; ++chunks)
  {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8))
      return false;
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 16)
    {
      unsigned char ds[16];
      if (!in.read(reinterpret_cast<char*>(ds), 16))
        return false;
      ds64Data = Le64(ds + 8);
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 14)
    {
      unsigned char fmt[14];
      if (!in.read(reinterpret_cast<char*>(fmt), 14))
        return false;
      blockAlign = static_cast<uint32_t>(fmt[12]) | (static_cast<uint32_t>(fmt[13]) << 8);
    }
    if (std::memcmp(chunk, "data", 4) == 0)
    {
      uint64_t declared = size;
      if (rf64 && size == 0xFFFFFFFFu)
        declared = ds64Data;
      if (declared == 0 || (riff && size == 0xFFFFFFFFu))
        return false;
      out.fileSize = fileSize;
      out.start = at + 8;
      out.declared = declared;
      out.blockAlign = blockAlign;
      return true;
    }
    at += 8 + static_cast<uint64_t>(size) + (size & 1u);
  }
  return false;
}

}  // namespace

bool WavFileShorterThanDeclared(const std::string& path)
{
  WavDataChunk data;
  return ReadWavDataChunk(path, data) && data.start + data.declared > data.fileSize;
}

bool FindWavShortfall(const std::string& path, WavShortfall& shortfall)
{
  WavDataChunk data;
  if (!ReadWavDataChunk(path, data) || data.blockAlign == 0 || data.start + data.declared <= data.fileSize)
    return false;
  shortfall.declaredFrames = data.declared / data.blockAlign;
  shortfall.presentFrames = (data.fileSize - data.start) / data.blockAlign;
  return true;
}

bool DecodedLengthFallsShort(uint64_t declaredFrames, uint64_t decodedFrames, int sampleRate)
{
  const uint64_t tolerance = std::max<uint64_t>(declaredFrames / 100, static_cast<uint64_t>(std::max(sampleRate, 0)) / 2);
  return declaredFrames > decodedFrames + tolerance;
}
