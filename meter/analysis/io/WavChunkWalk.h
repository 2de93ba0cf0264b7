#pragma once
// The chunk walk of the WAV containers the reader takes (RIFF, RF64, Wave64): the header
// checks and the readers of the length and of the format walk the same way.
//
// Pure file inspection; any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The bytes of the walked file, read through one window: a header of a thousand tiny chunks
// costs a handful of reads, not two system calls a chunk.
class WavBytes
{
public:
  WavBytes(int fd, uint64_t fileSize) : mFd(fd), mFileSize(fileSize) {}
  // Copies the n bytes at offset into out; false when the file does not hold all of them.
  bool Read(uint64_t offset, void* out, std::size_t n);

private:
  static constexpr std::size_t kWindowBytes = 8192;
  int mFd;
  uint64_t mFileSize;
  unsigned char mWindow[kWindowBytes];
  std::size_t mWindowLength = 0;
  uint64_t mWindowStart = 0;
};

enum class WavVisit
{
  kNext,  // go on to the next chunk
  kStop,  // the walk is done
  kFail,  // the walk is done: the header is damaged
};

// Opens the regular file at path and calls visit for each chunk of its RIFF / RF64 / Wave64
// WAV, in file order, until visit returns kStop (then true) or kFail (then false). False as
// well for a file that is not such a WAV (or no regular file), for a chunk header that cannot
// be read, for a Wave64 chunk whose size is below its header or runs past the end of the file,
// and when the chunks end (or 4096 have been walked) before visit stops.
bool WalkWavChunks(const std::string& path, const std::function<WavVisit(const WavChunk&, WavBytes&)>& visit);

// Little-endian fields.
uint16_t WavLe16(const unsigned char* b);
uint32_t WavLe32(const unsigned char* b);
uint64_t WavLe64(const unsigned char* b);
