#pragma once
// The chunk walk of the WAV containers the reader takes (RIFF, RF64, Wave64): the header
// checks and the readers of the length and of the format walk the same way.
//
// Pure file inspection; any thread.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

enum class WavKind
{
  kRiff,
  kRf64,
  kWave64,
};

// One chunk: its name (a Wave64 GUID by its first four bytes), where its body starts and how
// many bytes the body declares (for Wave64 without the 24-byte chunk header), and the file's
// kind and size.
struct WavChunk
{
  WavKind kind = WavKind::kRiff;
  char id[4] = {};
  uint64_t body = 0;
  uint64_t size = 0;
  uint64_t fileSize = 0;

  bool Is(const char* name) const;
};

enum class WavVisit
{
  kNext,  // go on to the next chunk
  kStop,  // the walk is done
};

// Calls visit for each chunk of the RIFF / RF64 / Wave64 WAV at path, in file order, with the
// stream at the chunk's body, until visit returns kStop (then true) or a visit reads what is not
// there (then false). False as well for a file that is not such a WAV, for a chunk header that
// cannot be read, for a Wave64 chunk whose size is below its header or runs past the end of the
// file, and when the chunks end (or 4096 have been walked) before visit stops.
bool WalkWavChunks(const std::string& path, const std::function<WavVisit(const WavChunk&, std::istream&)>& visit);

// Little-endian fields.
uint16_t WavLe16(const unsigned char* b);
uint32_t WavLe32(const unsigned char* b);
uint64_t WavLe64(const unsigned char* b);
