#include "meter/analysis/io/BroadcastWaveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/analysis/io/PartialOutputs.h"
#include "meter/analysis/normalization/NormalizedOutputNaming.h"

// ---- Sample conversion --------------------------------------------------------------------

uint8_t ConvertToPcm8(float x)
{
  if (std::isnan(x)) return 128;
  if (x < 0.0f)
  {
    if (x <= -1.0f) return 0;
    return static_cast<uint8_t>(static_cast<int>(std::trunc(static_cast<double>(x) * 128.0 - 0.5)) + 128);
  }
  if (x >= 0.98828125f) return 255;
  return static_cast<uint8_t>(static_cast<int>(std::trunc(static_cast<double>(x) * 128.0 + 0.5)) + 128);
}

namespace {
// v = x * scale, clipped to [-scale, scale - 1], else floor(v + 0.5).
int64_t Quantise(float x, double scale)
{
  if (std::isnan(x)) return 0;
  const double v = static_cast<double>(x) * scale;
  if (v <= -scale) return static_cast<int64_t>(-scale);
  if (v >= scale - 1.0) return static_cast<int64_t>(scale - 1.0);
  return static_cast<int64_t>(std::floor(v + 0.5));
}
}  // namespace

int16_t ConvertToPcm16(float x) { return static_cast<int16_t>(Quantise(x, 32768.0)); }
int32_t ConvertToPcm24(float x) { return static_cast<int32_t>(Quantise(x, 8388608.0)); }
int32_t ConvertToPcm32(float x) { return static_cast<int32_t>(Quantise(x, 2147483648.0)); }

int OutputBytesPerSample(int32_t format)
{
  switch (format)
  {
    case kOutputPcm8: return 1;
    case kOutputPcm16: return 2;
    case kOutputPcm24: return 3;
    case kOutputPcm32:
    case kOutputFloat32: return 4;
    default: return 0;
  }
}

size_t ConvertSamples(int32_t format, const float* in, size_t count, uint8_t* out)
{
  switch (format)
  {
    case kOutputPcm8:
      for (size_t i = 0; i < count; ++i) out[i] = ConvertToPcm8(in[i]);
      return count;
    case kOutputPcm16:
      for (size_t i = 0; i < count; ++i)
      {
        const auto v = static_cast<uint16_t>(ConvertToPcm16(in[i]));
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
      }
      return count * 2;
    case kOutputPcm24:
      for (size_t i = 0; i < count; ++i)
      {
        const auto v = static_cast<uint32_t>(ConvertToPcm24(in[i]));
        out[3 * i] = static_cast<uint8_t>(v);
        out[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(v >> 16);
      }
      return count * 3;
    case kOutputPcm32:
      for (size_t i = 0; i < count; ++i)
      {
        const auto v = static_cast<uint32_t>(ConvertToPcm32(in[i]));
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
      }
      return count * 4;
    case kOutputFloat32:
      for (size_t i = 0; i < count; ++i)
      {
        uint32_t v;
        std::memcpy(&v, &in[i], 4);
        for (int b = 0; b < 4; ++b) out[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
      }
      return count * 4;
    default: return 0;
  }
}

// ---- Container layout ---------------------------------------------------------------------

namespace {

// Wave64 chunk identifiers as stored in the file.
const uint8_t kW64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const uint8_t kW64Wave[16] = {'w', 'a', 'v', 'e', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Fmt[16] = {'f', 'm', 't', ' ', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Bext[16] = {'b', 'e', 'x', 't', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
const uint8_t kW64Data[16] = {'d', 'a', 't', 'a', 0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

// Size of the ds64 payload without a table.
constexpr uint32_t kDs64Size = 28;
// RIFF files at least this large reserve a JUNK chunk that can turn into ds64.
constexpr uint64_t kReserveRf64Above = 0x80000000ull;

// Appends the low `bytes` bytes of v (at most 8), least significant first.
void Put(std::vector<uint8_t>& b, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes && i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
void PutGuid(std::vector<uint8_t>& b, const uint8_t* guid) { b.insert(b.end(), guid, guid + 16); }
void SetAt(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PadTo8(std::vector<uint8_t>& b)
{
  while (b.size() % 8) b.push_back(0);
}

// The format chunk's size: 40 bytes for the extensible form, else 16.
uint64_t FmtPayloadBytes(const WavDataFormat& f) { return f.channelMask != 0 ? 40 : 16; }

void PutFmtPayload(std::vector<uint8_t>& b, const WavDataFormat& f)
{
  const int blockAlign = f.channels * (f.bitsPerSample / 8);
  const bool extensible = f.channelMask != 0;
  Put(b, extensible ? 0xFFFEu : static_cast<uint64_t>(f.formatTag), 2);
  Put(b, static_cast<uint64_t>(f.channels), 2);
  Put(b, static_cast<uint64_t>(f.sampleRate), 4);
  Put(b, static_cast<uint64_t>(f.sampleRate) * static_cast<uint64_t>(blockAlign), 4);
  Put(b, static_cast<uint64_t>(blockAlign), 2);
  Put(b, static_cast<uint64_t>(f.bitsPerSample), 2);
  if (!extensible) return;
  Put(b, 22, 2);                                           // extension size
  Put(b, static_cast<uint64_t>(f.bitsPerSample), 2);       // valid bits
  Put(b, f.channelMask, 4);
  // The sub-format GUID: the format tag in the base GUID 0000xxxx-0000-0010-8000-00AA00389B71.
  static const uint8_t kBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  Put(b, static_cast<uint64_t>(f.formatTag), 4);
  b.insert(b.end(), kBase, kBase + 12);
}

uint64_t RiffHeaderBytes(bool bext) { return 12 + (bext ? 8 + kBextChunkSize : 0) + 8 + 16 + 8; }

}  // namespace

WavContainer ContainerForSize(WavContainer wanted, uint64_t dataBytes, uint64_t headerBytes)
{
  if (wanted != kWavContainerRiff) return wanted;
  const uint64_t riffSize = headerBytes - 8 + dataBytes + (dataBytes & 1);
  return riffSize > kMaxRiffSize ? kWavContainerRf64 : kWavContainerRiff;
}

// ---- WavFileWriter ------------------------------------------------------------------------

WavFileWriter::~WavFileWriter()
{
  // A file that was never finished is not a result.
  Abandon();
}

bool WavFileWriter::WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes)
{
  size_t done = 0;
  while (done < bytes.size())
  {
    const ssize_t n = pwrite(mFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WavFileWriter::Open(const std::string& path, const WavDataFormat& format, const BextRecord* bext,
                         uint64_t expectedDataBytes, size_t numberAt)
{
  if (mFd >= 0) Finish();
  mPath = path;
  mNumberAt = numberAt == std::string::npos ? OutputNumberPosition(path, std::string()) : numberAt;
  mFormat = format;
  mDataBytes = 0;
  mFailed = false;
  mError = 0;
  mPublished = false;
  mHeader.clear();
  if (path.empty() || format.channels < 1 || format.bitsPerSample < 8 || format.sampleRate < 1) return false;

  const std::vector<uint8_t> bextBytes = bext ? SerializeBext(*bext) : std::vector<uint8_t>();
  std::vector<uint8_t>& h = mHeader;
  if (format.container == kWavContainerWave64)
  {
    PutGuid(h, kW64Riff);
    Put(h, 0, 8);  // file size, written by Finish
    PutGuid(h, kW64Wave);
    if (bext)
    {
      PutGuid(h, kW64Bext);
      Put(h, 24 + bextBytes.size(), 8);
      h.insert(h.end(), bextBytes.begin(), bextBytes.end());
      PadTo8(h);
    }
    PutGuid(h, kW64Fmt);
    Put(h, 24 + FmtPayloadBytes(format), 8);
    PutFmtPayload(h, format);
    PutGuid(h, kW64Data);
    Put(h, 24, 8);  // data chunk size, written by Finish
  }
  else
  {
    const bool rf64 = format.container == kWavContainerRf64;
    mReserveRf64 = !rf64 && RiffHeaderBytes(bext != nullptr) + FmtPayloadBytes(format) - 16 + expectedDataBytes >=
                                kReserveRf64Above;
    PutTag(h, rf64 ? "RF64" : "RIFF");
    Put(h, rf64 ? 0xFFFFFFFFu : 0, 4);
    PutTag(h, "WAVE");
    if (rf64 || mReserveRf64)
    {
      PutTag(h, rf64 ? "ds64" : "JUNK");
      Put(h, kDs64Size, 4);
      h.insert(h.end(), kDs64Size, 0);  // filled in by Finish
    }
    if (bext)
    {
      PutTag(h, "bext");
      Put(h, bextBytes.size(), 4);
      h.insert(h.end(), bextBytes.begin(), bextBytes.end());
    }
    PutTag(h, "fmt ");
    Put(h, FmtPayloadBytes(format), 4);
    PutFmtPayload(h, format);
    PutTag(h, "data");
    Put(h, rf64 ? 0xFFFFFFFFu : 0, 4);
  }

  // Never replace anything: the output must be a new file. It is written under a temporary
  // name in its folder and takes its own name only when complete (Finish), so an interrupted
  // write never leaves a truncated file under the result's name.
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0 || errno != ENOENT) return false;
  const std::string::size_type slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  RemoveStalePartialFiles(folder);
  mFd = CreatePartialFile(folder, mPartialPath, &mSlot);
  if (mFd < 0)
  {
    mError = errno;
    return false;
  }
  // Audio follows the header (pwrite leaves the file position alone).
  if (!WriteAt(0, h) || ::lseek(mFd, static_cast<off_t>(h.size()), SEEK_SET) < 0)
  {
    mError = errno;
    Abandon();
    return false;
  }
  return true;
}

void WavFileWriter::Abandon()
{
  if (mFd >= 0)
  {
    ::close(mFd);
    mFd = -1;
  }
  if (!mPartialPath.empty())
  {
    ::unlink(mPartialPath.c_str());
    mPartialPath.clear();
  }
  UnregisterPartialFile(mSlot);
  mSlot = -1;
}

bool WavFileWriter::Write(const uint8_t* bytes, size_t count)
{
  if (mFd < 0 || mFailed) return false;
  if (count == 0) return true;
  if (mFormat.container == kWavContainerRiff && !mReserveRf64)
  {
    const uint64_t after = mDataBytes + count;
    if (mHeader.size() - 8 + after + (after & 1) > kMaxRiffSize)
    {
      mFailed = true;  // a plain RIFF file cannot describe more
      mError = EFBIG;
      return false;
    }
  }
  size_t done = 0;
  while (done < count)
  {
    const ssize_t n = ::write(mFd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
    {
      mFailed = true;
      mError = n < 0 ? errno : ENOSPC;  // a write that takes nothing has found no room
      return false;
    }
    done += static_cast<size_t>(n);
    mDataBytes += static_cast<uint64_t>(n);
  }
  return true;
}

bool WavFileWriter::Complete()
{
  if (mFd < 0) return false;
  bool ok = !mFailed;
  const int blockAlign = mFormat.channels * (mFormat.bitsPerSample / 8);
  const uint64_t frames = blockAlign > 0 ? mDataBytes / static_cast<uint64_t>(blockAlign) : 0;
  const uint64_t headerSize = mHeader.size();
  std::vector<uint8_t>& h = mHeader;

  if (mFormat.container == kWavContainerWave64)
  {
    // The data chunk is the last one, so nothing follows that would need 8-byte alignment; a
    // pad there would be taken for audio by some readers.
    SetAt(h, 16, headerSize + mDataBytes, 8);
    SetAt(h, headerSize - 8, 24 + mDataBytes, 8);
  }
  else
  {
    const uint64_t pad = mDataBytes & 1;
    if (pad) ok = WriteAt(headerSize + mDataBytes, std::vector<uint8_t>(1, 0)) && ok;
    const uint64_t riffSize = headerSize - 8 + mDataBytes + pad;
    const bool rf64 = mFormat.container == kWavContainerRf64 || (mReserveRf64 && riffSize > kMaxRiffSize);
    if (rf64)
    {
      std::memcpy(h.data(), "RF64", 4);
      SetAt(h, 4, 0xFFFFFFFFu, 4);
      std::memcpy(h.data() + 12, "ds64", 4);
      SetAt(h, 20, riffSize, 8);
      SetAt(h, 28, mDataBytes, 8);
      SetAt(h, 36, frames, 8);
      SetAt(h, 44, 0, 4);
      SetAt(h, headerSize - 4, 0xFFFFFFFFu, 4);
      mFormat.container = kWavContainerRf64;
    }
    else
    {
      SetAt(h, 4, riffSize, 4);
      SetAt(h, headerSize - 4, mDataBytes, 4);
    }
  }
  ok = WriteAt(0, h) && ok;
  if (::fsync(mFd) != 0) ok = false;
  if (!ok && mError == 0) mError = errno != 0 ? errno : EIO;
  return ok;
}

bool WavFileWriter::Finish()
{
  if (mFd < 0) return false;
  // Only a complete file takes its name; an incomplete one is removed.
  bool ok = Complete();
  if (ok) ok = PublishSet({this});
  Close(ok);
  return ok;
}

void WavFileWriter::Close(bool published)
{
  // The data reached the disk (Complete's fsync) before the name was given.
  if (mFd >= 0) ::close(mFd);
  mFd = -1;
  if (published)
  {
    mPublished = true;
    mPartialPath.clear();
  }
  else if (mError == kFailureTemporaryReplaced)
  {
    // Another program's file stands under the temporary name now: it is not this writer's to remove.
    mPartialPath.clear();
  }
  Abandon();
}

namespace
{
// The name a file of a set is numbered from: its chosen path without the " (N)" it may carry at
// its number position, where the numbering goes on, and the first number to try.
struct NumberedBase
{
  std::string base;
  size_t at = 0;
  int first = 1;
};

NumberedBase NumberedBaseOf(const std::string& path, size_t numberAt)
{
  NumberedBase b{path, std::min(numberAt, path.size()), 1};
  const size_t at = b.at;
  if (at >= 4 && path[at - 1] == ')')
  {
    size_t open = at - 2;
    while (open > 0 && path[open] >= '0' && path[open] <= '9') --open;
    if (open >= 1 && open < at - 2 && path[open] == '(' && path[open - 1] == ' ' && at - open - 2 <= 5)
    {
      b.first = std::stoi(path.substr(open + 1, at - open - 2)) + 1;
      b.base.erase(open - 1, at - open + 1);
      b.at = open - 1;
    }
  }
  return b;
}
}  // namespace

bool WavFileWriter::PublishSet(const std::vector<WavFileWriter*>& set)
{
  if (set.empty()) return true;
  // A set whose names could never differ by number alone (two outputs of one name) is named
  // file by file, as each would be alone.
  std::vector<NumberedBase> bases;
  std::set<std::string> distinct;
  int first = 1;
  for (const WavFileWriter* f : set)
  {
    bases.push_back(NumberedBaseOf(f->mPath, f->mNumberAt));
    distinct.insert(NumberedOutputPath(bases.back().base, bases.back().at, 1));
    first = std::max(first, bases.back().first);
  }
  if (set.size() > 1 && distinct.size() != set.size())
  {
    for (WavFileWriter* f : set)
      if (!PublishSet({f})) return false;
    return true;
  }

  // Every file of the set under one number, or none of them: a file already named is taken back
  // to its temporary name when a later one's name is taken, and the next number is tried.
  // Writers of other sets try their files in the same order, so the first file's name decides
  // which of them gets a number.
  enum class Outcome { kNamed, kTaken, kFailed };
  auto publishAll = [&](const std::vector<std::string>& names) {
    size_t done = 0;
    for (; done < set.size(); ++done)
      if (!PublishPartialFile(set[done]->mFd, set[done]->mPartialPath, names[done])) break;
    if (done == set.size())
    {
      for (size_t i = 0; i < set.size(); ++i)
      {
        set[i]->mPath = names[i];
        set[i]->mError = 0;
      }
      return Outcome::kNamed;
    }
    const int error = errno;
    set[done]->mError = error;
    bool allBack = true;
    for (size_t k = 0; k < done; ++k)
      if (!PublishWrittenFile(set[k]->mFd, names[k], set[k]->mPartialPath, false))
      {
        // It cannot go back: it keeps the name it has (so that a discard finds it), and the
        // set fails.
        set[k]->mPath = names[k];
        set[k]->mPublished = true;
        set[k]->mPartialPath.clear();
        allBack = false;
      }
    errno = error;
    return error == EEXIST && allBack ? Outcome::kTaken : Outcome::kFailed;
  };

  std::vector<std::string> names;
  for (const WavFileWriter* f : set) names.push_back(f->mPath);
  Outcome outcome = publishAll(names);
  if (outcome != Outcome::kTaken) return outcome == Outcome::kNamed;
  // The names were free when they were chosen; another run (a second normalisation of the same
  // source into the same folder) took one since. The set takes the next free number, counting
  // on from the " (N)" the chosen names may already carry at their number position.
  for (int n = first; n <= 65535; ++n)
  {
    bool free = true;
    for (size_t i = 0; i < set.size() && free; ++i)
    {
      names[i] = NumberedOutputPath(bases[i].base, bases[i].at, n);
      free = !OutputPathTaken(names[i]);
    }
    if (!free) continue;
    outcome = publishAll(names);
    if (outcome != Outcome::kTaken) return outcome == Outcome::kNamed;
  }
  return false;
}

// ---- OutputSource -------------------------------------------------------------------------

OutputSource OutputSource::FromReader(const AudioFileReader& reader)
{
  OutputSource s;
  s.kind = reader.Kind();
  s.container = reader.SourceContainer();
  s.coding = reader.SourceCoding();
  s.bitsPerSample = reader.BitsPerSample();
  s.channels = reader.Channels();
  s.sampleRate = reader.SampleRate();
  s.totalFrames = reader.TotalFrames();
  s.timeReference = reader.TimeReference();
  s.channelMask = reader.SourceChannelMask();
  s.multiMono = reader.IsMultiMono();
  if (s.multiMono) s.labels = reader.Labels();
  return s;
}

// ---- BroadcastWaveWriter ------------------------------------------------------------------

BroadcastWaveWriter::~BroadcastWaveWriter()
{
  // Files never finished are not results: they go, the finished ones stay.
  for (auto& f : files)
    if (f) f->Abandon();
}

void BroadcastWaveWriter::ChooseFormat(const OutputSource& source, int formatIndex)
{
  WavDataFormat f;
  f.container = kWavContainerRiff;
  switch (formatIndex)
  {
    case 1: sampleConversion = kOutputPcm8; break;
    case 2: sampleConversion = kOutputPcm16; break;
    case 3: sampleConversion = kOutputPcm24; break;
    case 4: sampleConversion = kOutputPcm32; break;
    case 5: sampleConversion = kOutputFloat32; break;
    default:
      // WAV AUTO: a WAV source keeps its container and, where it is plain PCM or 32-bit float,
      // its sample format; everything else becomes 32-bit float.
      sampleConversion = kOutputFloat32;
      if (source.IsWav())
      {
        if (source.container != kWavContainerNone) f.container = source.container;
        if (source.coding == kWavCodingPcm)
        {
          switch (source.bitsPerSample)
          {
            case 8: sampleConversion = kOutputPcm8; break;
            case 16: sampleConversion = kOutputPcm16; break;
            case 24: sampleConversion = kOutputPcm24; break;
            case 32: sampleConversion = kOutputPcm32; break;
            default: break;
          }
        }
      }
      break;
  }
  f.formatTag = sampleConversion == kOutputFloat32 ? 3 : 1;
  f.bitsPerSample = OutputBytesPerSample(sampleConversion) * 8;
  f.channels = onePerChannel ? 1 : source.channels;
  f.sampleRate = source.sampleRate;
  // The source's speaker positions stay with its channels (a mono-per-channel split has none).
  f.channelMask = onePerChannel ? 0 : source.channelMask;
  sourceChannels = source.channels;
  const uint64_t dataBytes = static_cast<uint64_t>(f.bitsPerSample / 8) * static_cast<uint64_t>(f.channels) * source.totalFrames;
  f.container = ContainerForSize(f.container, dataBytes, RiffHeaderBytes(true) + FmtPayloadBytes(f) - 16);
  dataFormat = f;
}

bool BroadcastWaveWriter::OpenFile(WavFileWriter& file, const std::string& path, const MeasuredLoudness& measured,
                                   const OutputSource& source, bool dial, bool bext, size_t numberAt)
{
  if (path.empty()) return false;
  const BextRecord* record = nullptr;
  if (bext)
  {
    FillBextChunk(*this, measured, source, dial);
    record = &bextRecord;
  }
  const uint64_t dataBytes =
      static_cast<uint64_t>(dataFormat.bitsPerSample / 8) * static_cast<uint64_t>(dataFormat.channels) * source.totalFrames;
  return file.Open(path, dataFormat, record, dataBytes, numberAt);
}

bool BroadcastWaveWriter::Open(IPlugBase& meter, std::vector<std::string>& paths, const LoudnessEngine& engine,
                               const AudioFileReader& reader, int formatIndex, bool dial, bool bext, bool alwaysMultiMono,
                               ChannelLayoutId layout)
{
  return Open(meter, paths, ReadMeasuredLoudness(engine), OutputSource::FromReader(reader), formatIndex, dial, bext,
              alwaysMultiMono, layout);
}

bool BroadcastWaveWriter::Open(IPlugBase& meter, std::vector<std::string>& paths, const MeasuredLoudness& measured,
                               const OutputSource& source, int formatIndex, bool dial, bool bext, bool alwaysMultiMono,
                               ChannelLayoutId layout)
{
  Finish();
  files.clear();
  mOpenError = 0;
  if (paths.empty() || source.channels < 1) return false;

  onePerChannel = false;
  std::vector<std::string> labels = source.labels;
  if (source.multiMono)
  {
    onePerChannel = true;
    if (paths.size() < static_cast<size_t>(source.channels)) return false;
    paths.resize(static_cast<size_t>(source.channels));
  }
  else if (alwaysMultiMono && source.channels >= 2)
  {
    const std::vector<std::string> names = ChannelNamesForLayout(meter, layout);
    if (names.size() == static_cast<size_t>(source.channels))
    {
      onePerChannel = true;
      const std::string first = paths.front();
      const size_t dot = first.rfind('.');
      const size_t slash = first.rfind('/');
      const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
      const std::string stem = hasExt ? first.substr(0, dot) : first;
      const std::string ext = hasExt ? first.substr(dot + 1) : std::string("wav");
      // The per-channel names are derived anew, so the set is made unique on disk as well,
      // with one number for all of it in front of the channel names.
      std::set<std::string> taken;
      std::vector<std::string> derived;
      std::vector<size_t> positions;
      for (const std::string& n : names)
      {
        derived.push_back(stem + "." + n + "." + ext);
        positions.push_back(stem.size());
      }
      MakeUniqueOutputSet(derived, positions, taken);
      paths = derived;
      labels = names;
    }
  }
  if (!onePerChannel) paths.resize(1);

  ChooseFormat(source, formatIndex);
  for (size_t i = 0; i < paths.size(); ++i)
  {
    const std::string& p = paths[i];
    auto file = std::make_unique<WavFileWriter>();
    if (!OpenFile(*file, p, measured, source, dial, bext,
                  OutputNumberPosition(p, onePerChannel && i < labels.size() ? labels[i] : std::string())))
    {
      // Take back what this call created: those files hold no audio yet.
      mOpenError = file->Error();
      Discard();
      return false;
    }
    files.push_back(std::move(file));
  }
  return true;
}

void FillBextChunk(BroadcastWaveWriter& writer, const MeasuredLoudness& measured, const OutputSource& source, bool dial)
{
  writer.bextRecord = MakeBextRecord(measured, source.IsWav() ? source.timeReference : 0, dial, BextClock::Now());
}

void FillBextChunk(BroadcastWaveWriter& writer, const LoudnessEngine& engine, const AudioFileReader& reader, bool dial)
{
  FillBextChunk(writer, ReadMeasuredLoudness(engine), OutputSource::FromReader(reader), dial);
}

bool WritePcmFrames(BroadcastWaveWriter& writer, WavFileWriter& file, const float* interleaved, int64_t frames)
{
  if (frames <= 0) return true;
  const int bytes = OutputBytesPerSample(writer.sampleConversion);
  if (bytes == 0) return true;
  std::vector<uint8_t>& converted = writer.conversionBuffer;
  const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(file.Format().channels);
  converted.resize(count * static_cast<size_t>(bytes));
  const size_t n = ConvertSamples(writer.sampleConversion, interleaved, count, converted.data());
  return file.Write(converted.data(), n);
}

bool BroadcastWaveWriter::WriteBlock(const float* interleaved, int64_t frames)
{
  if (files.empty()) return false;
  if (frames <= 0) return true;
  if (!onePerChannel) return WritePcmFrames(*this, *files.front(), interleaved, frames);
  bool ok = true;
  const int channels = sourceChannels;
  mMono.resize(static_cast<size_t>(frames));
  for (size_t c = 0; c < files.size() && static_cast<int>(c) < channels; ++c)
  {
    for (int64_t k = 0; k < frames; ++k) mMono[static_cast<size_t>(k)] = interleaved[k * channels + static_cast<int64_t>(c)];
    ok = WritePcmFrames(*this, *files[c], mMono.data(), frames) && ok;
  }
  return ok;
}

void BroadcastWaveWriter::Discard()
{
  for (auto& f : files)
  {
    f->Abandon();
    // A file this writer already gave its name (one of a set whose other file failed) goes too.
    if (f->Published()) ::unlink(f->Path().c_str());
  }
  files.clear();
}

bool BroadcastWaveWriter::Finish()
{
  if (!onePerChannel)
  {
    bool ok = true;
    for (auto& f : files)
      if (f->IsOpen()) ok = f->Finish() && ok;
    return ok;
  }
  // The files of one set are named together, under one number.
  std::vector<WavFileWriter*> open;
  bool ok = true;
  for (auto& f : files)
    if (f->IsOpen())
    {
      ok = f->Complete() && ok;
      open.push_back(f.get());
    }
  if (ok) ok = WavFileWriter::PublishSet(open);
  for (WavFileWriter* f : open) f->Close(ok);
  return ok;
}

int BroadcastWaveWriter::Error() const
{
  if (mOpenError != 0) return mOpenError;
  for (const auto& f : files)
    if (f && f->Error() != 0) return f->Error();
  return 0;
}
