#include "meter/analysis/io/DeclaredLength.h"

#include <algorithm>
#include <cstdint>

#include "meter/analysis/io/WavChunkWalk.h"

namespace {

// What the header of a RIFF / RF64 / Wave64 WAV says about its audio data.
struct WavDataChunk
{
  uint64_t fileSize = 0;
  uint64_t start = 0;      // first byte of the audio data
  uint64_t declared = 0;   // bytes the header declares
  uint32_t blockAlign = 0; // bytes per frame from the format chunk (0: none read)
};

// Walks the chunks of a WAV up to its data chunk. False for a file that is not a RIFF / RF64
// / Wave64 WAV, a header that cannot be read, or a data length the header leaves unknown.
bool ReadWavDataChunk(const std::string& path, WavDataChunk& out)
{
  uint64_t ds64Data = 0;
  uint32_t blockAlign = 0;
  bool known = false;
  const bool stopped = WalkWavChunks(path, [&](const WavChunk& chunk, WavBytes& bytes) {
    if (chunk.kind != WavKind::kWave64 && chunk.Is("ds64") && chunk.size >= 16)
    {
      unsigned char ds[16];
      if (!bytes.Read(chunk.body, ds, 16))
        return WavVisit::kFail;
      ds64Data = WavLe64(ds + 8);
    }
    if (chunk.Is("fmt ") && chunk.size >= 14)
    {
      unsigned char fmt[14];
      if (!bytes.Read(chunk.body, fmt, 14))
        return WavVisit::kFail;
      blockAlign = WavLe16(fmt + 12);
    }
    if (!chunk.Is("data"))
      return WavVisit::kNext;
    uint64_t declared = chunk.size;
    if (chunk.kind == WavKind::kRf64 && chunk.size == 0xFFFFFFFFu)
      declared = ds64Data;
    // A recorder that never finalised its header (size 0 or 0xFFFFFFFF) declares nothing.
    known = declared > 0 && !(chunk.kind == WavKind::kRiff && chunk.size == 0xFFFFFFFFu);
    out.fileSize = chunk.fileSize;
    out.start = chunk.body;
    out.declared = declared;
    out.blockAlign = blockAlign;
    return WavVisit::kStop;
  });
  return stopped && known;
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
