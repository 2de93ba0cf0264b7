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

// The last 12 bytes of the Wave64 GUIDs: one tail for "riff", one for "wave", "fmt " and "data"
// (the first 4 bytes of each GUID are its name).
constexpr unsigned char kW64RiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64ChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool IsW64Guid(const unsigned char* guid, const char* name, const unsigned char* tail)
{
  return std::memcmp(guid, name, 4) == 0 && std::memcmp(guid + 4, tail, 12) == 0;
}

// The same walk for a Wave64 file: 16-byte GUIDs, 64-bit sizes that count the 24-byte chunk
// header, chunks aligned to 8 bytes.
bool ReadW64DataChunk(std::ifstream& in, uint64_t fileSize, WavDataChunk& out)
{
  uint32_t blockAlign = 0;
  uint64_t at = 40;
  for (int chunks = 0; chunks < 4096 && at + 24 <= fileSize; ++chunks)
  {
    unsigned char chunk[24];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 24))
      return false;
    const uint64_t size = Le64(chunk + 16);
    if (size < 24)
      return false;
    if (IsW64Guid(chunk, "fmt ", kW64ChunkTail) && size >= 24 + 14)
    {
      unsigned char fmt[14];
      if (!in.read(reinterpret_cast<char*>(fmt), 14))
        return false;
      blockAlign = static_cast<uint32_t>(fmt[12]) | (static_cast<uint32_t>(fmt[13]) << 8);
    }
    if (IsW64Guid(chunk, "data", kW64ChunkTail))
    {
      out.fileSize = fileSize;
      out.start = at + 24;
      out.declared = size - 24;
      out.blockAlign = blockAlign;
      return out.declared > 0;
    }
    if (size > fileSize)
      return false;
    at += (size + 7) & ~uint64_t(7);
  }
  return false;
}

// Walks the chunks of a WAV up to its data chunk. False for a file that is not a RIFF / RF64
// / Wave64 WAV, a header that cannot be read, or a data length the header leaves unknown.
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
  if (fileSize >= 40 && std::memcmp(head, "riff", 4) == 0)
  {
    unsigned char guids[40];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(guids), 40) || !IsW64Guid(guids, "riff", kW64RiffTail) ||
        !IsW64Guid(guids + 24, "wave", kW64ChunkTail))
      return false;
    return ReadW64DataChunk(in, fileSize, out);
  }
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
