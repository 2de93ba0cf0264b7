#include "meter/analysis/io/WavChannelMask.h"

#include <cstring>
#include <fstream>

namespace {

uint32_t Le32(const unsigned char* b)
{
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

uint32_t ReadWavChannelMask(const std::string& path)
{
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return 0;
  const std::streamoff end = in.tellg();
  if (end < 12)
    return 0;
  const uint64_t fileSize = static_cast<uint64_t>(end);
  in.seekg(0);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12))
    return 0;
  if ((std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
    return 0;
  uint64_t at = 12;
  // The format chunk comes before the audio, after a handful of others at most.
  for (int chunks = 0; chunks < 4096 && at + 8 <= fileSize; ++chunks)
  {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8))
      return 0;
    const uint32_t size = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0)
    {
      unsigned char fmt[24];
      if (size < 40 || !in.read(reinterpret_cast<char*>(fmt), 24))
        return 0;
      const uint32_t tag = static_cast<uint32_t>(fmt[0]) | (static_cast<uint32_t>(fmt[1]) << 8);
      return tag == 0xFFFEu ? Le32(fmt + 20) : 0;
    }
    if (std::memcmp(chunk, "data", 4) == 0)
      return 0;
    at += 8 + static_cast<uint64_t>(size) + (size & 1u);
  }
  return 0;
}
