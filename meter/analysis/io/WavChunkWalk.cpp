#include "meter/analysis/io/WavChunkWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The last 12 bytes of the Wave64 GUIDs: one tail for "riff", one for "wave", "fmt " and "data"
// (the first 4 bytes of each GUID are its name).
constexpr unsigned char kW64RiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char kW64ChunkTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool IsW64Guid(const unsigned char* guid, const char* name, const unsigned char* tail)
{
  return std::memcmp(guid, name, 4) == 0 && std::memcmp(guid + 4, tail, 12) == 0;
}

// A bounded walk: a real header has a handful of chunks before the audio.
constexpr int kMaxChunks = 4096;

// Reads up to n bytes at offset; the count read (short only at the end of the file), -1 on an
// error.
long long ReadAt(int fd, uint64_t offset, unsigned char* out, std::size_t n)
{
  std::size_t done = 0;
  while (done < n)
  {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return -1;
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

class FileDescriptor
{
public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor()
  {
    if (mFd >= 0)
      ::close(mFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return mFd; }

private:
  int mFd;
};

bool Walk(WavBytes& bytes, uint64_t fileSize, const std::function<WavVisit(const WavChunk&, WavBytes&)>& visit)
{
  WavChunk chunk;
  chunk.fileSize = fileSize;
  unsigned char head[40];
  if (fileSize < 12 || !bytes.Read(0, head, 12))
    return false;
  if (std::memcmp(head, "riff", 4) == 0)
  {
    // 16-byte GUIDs, 64-bit sizes that count the 24-byte chunk header, chunks aligned to 8 bytes.
    if (fileSize < 40 || !bytes.Read(0, head, 40) || !IsW64Guid(head, "riff", kW64RiffTail) ||
        !IsW64Guid(head + 24, "wave", kW64ChunkTail))
      return false;
    chunk.kind = WavKind::kWave64;
    uint64_t at = 40;
    for (int n = 0; n < kMaxChunks && at + 24 <= fileSize; ++n)
    {
      unsigned char header[24];
      if (!bytes.Read(at, header, 24))
        return false;
      const uint64_t size = WavLe64(header + 16);
      if (size < 24)
        return false;
      // A GUID outside the family of the chunk names gets no name.
      static const unsigned char kNoName[4] = {0, 0, 0, 0};
      std::memcpy(chunk.id, std::memcmp(header + 4, kW64ChunkTail, 12) == 0 ? header : kNoName, 4);
      chunk.body = at + 24;
      chunk.size = size - 24;
      const WavVisit next = visit(chunk, bytes);
      if (next != WavVisit::kNext)
        return next == WavVisit::kStop;
      if (size > fileSize)
        return false;
      at += (size + 7) & ~uint64_t(7);
    }
    return false;
  }
  const bool riff = std::memcmp(head, "RIFF", 4) == 0;
  const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
  if ((!riff && !rf64) || std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  chunk.kind = rf64 ? WavKind::kRf64 : WavKind::kRiff;
  uint64_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= fileSize; ++n)
  {
    unsigned char header[8];
    if (!bytes.Read(at, header, 8))
      return false;
    const uint32_t size = WavLe32(header + 4);
    std::memcpy(chunk.id, header, 4);
    chunk.body = at + 8;
    chunk.size = size;
    const WavVisit next = visit(chunk, bytes);
    if (next != WavVisit::kNext)
      return next == WavVisit::kStop;
    at += 8 + static_cast<uint64_t>(size) + (size & 1u);
  }
  return false;
}

}  // namespace

uint16_t WavLe16(const unsigned char* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

uint32_t WavLe32(const unsigned char* b)
{
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

uint64_t WavLe64(const unsigned char* b) { return static_cast<uint64_t>(WavLe32(b)) | (static_cast<uint64_t>(WavLe32(b + 4)) << 32); }

bool WavChunk::Is(const char* name) const { return std::memcmp(id, name, 4) == 0; }

bool WavBytes::Read(uint64_t offset, void* out, std::size_t n)
{
  if (offset > mFileSize || n > mFileSize - offset)
    return false;
  const bool inWindow = offset >= mWindowStart && offset + n <= mWindowStart + mWindowLength;
  if (!inWindow)
  {
    if (n > kWindowBytes)
      return ReadAt(mFd, offset, static_cast<unsigned char*>(out), n) == static_cast<long long>(n);
    const long long got = ReadAt(mFd, offset, mWindow, kWindowBytes);
    mWindowLength = got > 0 ? static_cast<std::size_t>(got) : 0;
    mWindowStart = offset;
    if (mWindowLength < n)
      return false;
  }
  std::memcpy(out, mWindow + (offset - mWindowStart), n);
  return true;
}

bool WalkWavChunks(const std::string& path, const std::function<WavVisit(const WavChunk&, WavBytes&)>& visit)
{
  // Not blocking on a FIFO; only a regular file is walked.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st{};
  if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  WavBytes bytes(file.Get(), static_cast<uint64_t>(st.st_size));
  return Walk(bytes, static_cast<uint64_t>(st.st_size), visit);
}
