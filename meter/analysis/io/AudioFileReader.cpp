#include "meter/analysis/io/AudioFileReader.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/analysis/io/AudioDecoderMediaFoundation.h"
#include "meter/analysis/io/DeclaredLength.h"
#include "meter/analysis/io/MultiMonoMatch.h"
#include "meter/analysis/io/WavChannelMask.h"
#include "meter/analysis/io/WavFormatChunk.h"

// ---- libsndfile handle --------------------------------------------------------------------

struct AudioFileReader::SndFileHandle
{
  SNDFILE* file = nullptr;
  SF_INFO info{};
  ~SndFileHandle()
  {
    if (file) sf_close(file);
  }
};

namespace {

// False for a path that opens but is no regular file: a FIFO would block every decoder's open
// for ever and a device never ends. A folder, and a path that does not open at all, are left to
// the decoders, which report them as a decoding error as before.
bool IsRegularOrMissing(const std::string& path)
{
  std::string why;
  const int fd = OpenRegularFileForReading(path, &why);
  if (fd >= 0)
  {
    ::close(fd);
    return true;
  }
  return why != "not a regular file" || IsDirectory(path);
}

std::unique_ptr<AudioFileReader::SndFileHandle> OpenSndFile(const std::string& path);

// True when the file starts with an Ogg page ("OggS").
bool StartsWithOggPage(const std::string& path)
{
  std::string why;
  const int fd = OpenRegularFileForReading(path, &why);
  if (fd < 0) return false;
  char magic[4] = {};
  const bool ogg = ::read(fd, magic, 4) == 4 && std::memcmp(magic, "OggS", 4) == 0;
  ::close(fd);
  return ogg;
}

// Frames by which the decoded length of an MP3 may fall short of its packets' span: encoder
// delay and padding that gapless decoding removes (four MPEG frames).
constexpr uint64_t kMp3LengthSlack = 4 * 1152;

bool IsWavMajor(int major)
{
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64;
}

WavContainer ContainerOfMajor(int major)
{
  switch (major)
  {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX: return kWavContainerRiff;
    case SF_FORMAT_W64: return kWavContainerWave64;
    case SF_FORMAT_RF64: return kWavContainerRf64;
    default: return kWavContainerNone;
  }
}

// Bits per sample as the file's format chunk states them, and the coding they stand for.
void DescribeSubtype(int subtype, int& bits, WavSampleCoding& coding)
{
  coding = kWavCodingOther;
  switch (subtype)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: bits = 8; coding = kWavCodingPcm; break;
    case SF_FORMAT_PCM_16: bits = 16; coding = kWavCodingPcm; break;
    case SF_FORMAT_PCM_24: bits = 24; coding = kWavCodingPcm; break;
    case SF_FORMAT_PCM_32: bits = 32; coding = kWavCodingPcm; break;
    case SF_FORMAT_FLOAT: bits = 32; coding = kWavCodingFloat; break;
    case SF_FORMAT_DOUBLE: bits = 64; break;
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: bits = 8; break;
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM: bits = 4; break;
    case SF_FORMAT_G721_32: bits = 4; break;
    case SF_FORMAT_G723_24: bits = 3; break;
    case SF_FORMAT_G723_40: bits = 5; break;
    default: bits = 0; break;
  }
}

uint64_t BextTimeReference(SNDFILE* file)
{
  SF_BROADCAST_INFO info;
  std::memset(&info, 0, sizeof(info));
  if (sf_command(file, SFC_GET_BROADCAST_INFO, &info, sizeof(info)) != SF_TRUE) return 0;
  return (static_cast<uint64_t>(info.time_reference_high) << 32) | info.time_reference_low;
}

std::unique_ptr<AudioFileReader::SndFileHandle> OpenSndFile(const std::string& path)
{
  if (path.empty() || IsDirectory(path)) return nullptr;
  auto handle = std::make_unique<AudioFileReader::SndFileHandle>();
  handle->file = sf_open(path.c_str(), SFM_READ, &handle->info);
  if (!handle->file) return nullptr;
  sf_command(handle->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return handle;
}

// In channel order every channel must have received exactly one file, and no file may stand for
// two channels: a set with two left files and no right one would otherwise be measured as if it
// were complete.
bool EveryChannelOnce(const MultiMonoMatch& match, size_t count, ChannelLayoutId layout)
{
  if (static_cast<size_t>(ChannelCountForResolvedLayout(layout)) != count) layout = LayoutForChannelCount(static_cast<int>(count));
  const std::vector<std::string> names = ChannelNamesForResolvedLayout(layout);
  if (names.size() != match.files.size()) return false;
  for (size_t k = 0; k < names.size(); ++k)
  {
    if (match.channelNames[k] != names[k] && match.channelNames[k] != std::to_string(k + 1)) return false;
    for (size_t j = 0; j < k; ++j)
      if (match.files[j] == match.files[k]) return false;
  }
  return true;
}

std::string LowerExtension(const std::string& path)
{
  std::string ext = GetFileExtension(path);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// ---- ChannelBlockBuffers ------------------------------------------------------------------

bool ChannelBlockBuffers::Resize(int count)
{
  if (count < 0) count = 0;
  if (count != frames || !ok)
  {
    try
    {
      for (auto& c : channels) c.assign(static_cast<size_t>(count), 0.0);
      frames = count;
      ok = true;
    }
    catch (const std::bad_alloc&)
    {
      for (auto& c : channels) std::vector<double>().swap(c);
      frames = -1;
      ok = false;
    }
  }
  Zero();
  return ok;
}

void ChannelBlockBuffers::Zero()
{
  for (auto& c : channels) std::fill(c.begin(), c.end(), 0.0);
}

// ---- AudioFileReader ----------------------------------------------------------------------

AudioFileReader::AudioFileReader(IPlugBase* owner) : mOwner(owner) {}

AudioFileReader::~AudioFileReader() { Close(); }

bool AudioFileReader::FailOpen(int32_t code)
{
  Close();
  error.store(code);
  status.store(kAnalysisFailed);
  return false;
}

// What every opener starts with: nothing open, no error, status opening, the kind chosen.
void AudioFileReader::BeginOpen(AudioDecoderKind kind)
{
  Close();
  error.store(kAnalysisErrorNone);
  status.store(kAnalysisOpening);
  mKind = kind;
  mSourceContainer = kWavContainerNone;
  mSourceCoding = kWavCodingNone;
  mSourceChannelMask = 0;
  mBitsPerSample = -1;
}

// Refuses the file with error 3 and the problem as the reason when there is one (no other
// decoder is tried then: it would read the same header). True when problem is empty.
bool AudioFileReader::RefuseHeader(const std::string& problem)
{
  if (problem.empty()) return true;
  mHeaderProblem = problem;
  mRefuseFallback = true;
  return FailOpen(kAnalysisErrorDecoding);
}

// Checks the format an opener found; refuses rates the meter does not measure and channel
// counts outside the accepted table.
bool AudioFileReader::AcceptFormat(int channels, int rate)
{
  if (!RefuseHeader(SampleRateProblem(rate))) return false;
  if (!IsAcceptedChannelCount(channels)) return FailOpen(kAnalysisErrorChannelCount);
  return true;
}

bool AudioFileReader::Open(const std::string& path)
{
  Close();
  error.store(kAnalysisErrorNone);
  status.store(kAnalysisOpening);
  mPath = path;
  mPaths = {path};
  mLabels = {""};
  mTimeReference = 0;
  mOpenedMultiMono = false;
  mRefuseFallback = false;
  mHeaderProblem.clear();
  mSetMismatch.clear();
  mRefusedFile.clear();
  mExtension = LowerExtension(path);

  if (!IsRegularOrMissing(path)) return FailOpen(kAnalysisErrorNotRegularFile);
  mDeclaredFrames = 0;

  // Whatever its extension, a WAV whose format chunk states what no decoder reads as it is
  // meant (a block align that does not fit its samples, 64-bit integers, a rate of 1 Hz)
  // would be measured as something else.
  WavFormatChunk format;
  if (ReadWavFormatChunk(path, format) && !RefuseHeader(WavFormatProblem(format))) return false;

  // A WAV whose data chunk declares more than the file holds (an interrupted recording, a
  // copy cut short) is measured over the frames present, and says so; one whose header is
  // itself damaged is refused.
  WavShortfall shortfall;
  const bool cut = FindWavShortfall(path, shortfall);
  if (!cut && WavFileShorterThanDeclared(path)) return FailOpen(kAnalysisErrorDecoding);

  bool ok;
  bool builtIn = true;
  if (mExtension == "mp3")
    ok = OpenMp3();
  else if (mExtension == "wav" || mExtension == "w64")
    ok = OpenWav();  // Wave64 is WAV in 64-bit chunks: same reader, same format facts
  else if (mExtension == "flac")
    ok = OpenFlac();
  else if (mExtension == "ogg")
    ok = OpenVorbis();
  else
  {
    ok = OpenMediaFoundation();
    builtIn = false;
  }
  // A file the built-in decoder recognised as damaged is not handed on: the media framework
  // would quietly measure what is left of it.
  if (!ok && builtIn && !mRefuseFallback) ok = OpenMediaFoundation();
  if (!ok) return false;
  if (cut)
  {
    // The decoder's length may follow the header: only the frames present are read.
    mDeclaredFrames = shortfall.declaredFrames;
    if (mTotalFrames > shortfall.presentFrames) mTotalFrames = shortfall.presentFrames;
    if (mTotalFrames == 0) return FailOpen(kAnalysisErrorDecoding);
  }
  return true;
}

bool AudioFileReader::OpenWithSndFile(AudioDecoderKind kind)
{
  BeginOpen(kind);

  // An Ogg stream is never what these extensions promise (Ogg FLAC is not plain FLAC), and
  // libsndfile's Ogg reader leaks on a damaged one: such a file goes straight on.
  if (StartsWithOggPage(mPath)) return FailOpen(kAnalysisErrorDecoding);
  mSndFile = OpenSndFile(mPath);
  if (!mSndFile) return FailOpen(kAnalysisErrorDecoding);
  const int major = mSndFile->info.format & SF_FORMAT_TYPEMASK;
  const bool wanted = (kind == kDecoderWav && IsWavMajor(major)) || (kind == kDecoderFlac && major == SF_FORMAT_FLAC) ||
                      (kind == kDecoderMp3 && major == SF_FORMAT_MPEG);
  // Only what the extension promises: anything else is left to the media framework.
  if (!wanted) return FailOpen(kAnalysisErrorDecoding);

  mTotalFrames = mSndFile->info.frames > 0 ? static_cast<uint64_t>(mSndFile->info.frames) : 0;
  mChannels = mSndFile->info.channels;
  mSampleRate = mSndFile->info.samplerate;
  mExactLength = true;
  if (kind == kDecoderMp3 && mChannels >= 1)
  {
    // An MP3 stream states its length at best in an optional header, so it is counted by
    // decoding every frame once (0 when the count or the return to the start fails).
    // What the stream's frame-count header declares (libsndfile's guess when it has none).
    const uint64_t declared = mTotalFrames;
    std::vector<float> scratch(static_cast<size_t>(mChannels) * 16384);
    uint64_t counted = 0;
    for (;;)
    {
      const sf_count_t n = sf_readf_float(mSndFile->file, scratch.data(), 16384);
      if (n <= 0) break;
      counted += static_cast<uint64_t>(n);
    }
    mTotalFrames = sf_seek(mSndFile->file, 0, SEEK_SET) == 0 ? counted : 0;
    // A variable-rate stream without its frame-count header is cut short by libsndfile at the
    // length it guessed from the first frame; the packets tell how long the stream really is,
    // and such a file is left to the media framework, which decodes all of it.
    AudioDecoderMediaFoundation probe(mPath);
    if (probe.Open())
    {
      const int64_t packetFrames = probe.CountPacketFrames();
      if (packetFrames > 0 && static_cast<uint64_t>(packetFrames) > mTotalFrames + kMp3LengthSlack)
        return FailOpen(kAnalysisErrorDecoding);
    }
    // A stream that decodes to clearly less than its header declares was cut short: it is
    // measured over what decodes, and says so.
    if (DecodedLengthFallsShort(declared, mTotalFrames, mSampleRate))
    {
      if (mTotalFrames == 0) return FailOpen(kAnalysisErrorDecoding);
      mDeclaredFrames = declared;
    }
  }
  if (kind == kDecoderWav)
  {
    int bits = 0;
    WavSampleCoding coding = kWavCodingOther;
    DescribeSubtype(mSndFile->info.format & SF_FORMAT_SUBMASK, bits, coding);
    mBitsPerSample = bits;
    mSourceCoding = coding;
    mSourceContainer = ContainerOfMajor(major);
    mTimeReference = BextTimeReference(mSndFile->file);
    mSourceChannelMask = ReadWavChannelMask(mPath);
  }
  return AcceptFormat(mChannels, mSampleRate);
}

bool AudioFileReader::OpenMp3() { return OpenWithSndFile(kDecoderMp3); }
bool AudioFileReader::OpenWav() { return OpenWithSndFile(kDecoderWav); }
bool AudioFileReader::OpenFlac() { return OpenWithSndFile(kDecoderFlac); }

bool AudioFileReader::OpenVorbis()
{
  BeginOpen(kDecoderOggVorbis);
  if (mPath.empty() || IsDirectory(mPath)) return FailOpen(kAnalysisErrorDecoding);

  // stb_vorbis trusts a stream's setup headers and packets: damaged ones can make it allocate
  // or free at random and bring the whole program down. The media framework's decoder checks
  // every header and packet first; only a Vorbis stream it decodes without a single damaged
  // packet is handed to stb_vorbis. Anything else (Opus in Ogg, a damaged stream) is left to
  // the media framework, which skips what it cannot decode.
  {
    AudioDecoderMediaFoundation check(mPath);
    if (!check.Open() || check.CodecName() != "vorbis" || check.CountFrames() < 0 || check.DamagedPackets() != 0)
      return FailOpen(kAnalysisErrorDecoding);
  }

  int err = 0;
  stb_vorbis* v = stb_vorbis_open_filename(mPath.c_str(), &err, nullptr);
  if (!v) return FailOpen(kAnalysisErrorDecoding);
  mVorbis = v;
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  mChannels = info.channels;
  mSampleRate = static_cast<int>(info.sample_rate);
  mTotalFrames = stb_vorbis_stream_length_in_samples(v);
  // A stream whose end cannot be found (a cut file) is left to the media framework, which reads
  // what is there.
  if (mTotalFrames == 0) return FailOpen(kAnalysisErrorDecoding);
  // The length comes from the last page's position, which an encoder may set apart from what
  // decodes; a short last block is the end, not damage.
  mExactLength = false;
  return AcceptFormat(mChannels, mSampleRate);
}

bool AudioFileReader::OpenMediaFoundation()
{
  BeginOpen(kDecoderMediaFoundation);
  if (mPath.empty() || IsDirectory(mPath)) return FailOpen(kAnalysisErrorDecoding);

  mMediaDecoder = std::make_unique<AudioDecoderMediaFoundation>(mPath);
  if (!mMediaDecoder->Open()) return FailOpen(kAnalysisErrorDecoding);
  mChannels = mMediaDecoder->Channels();
  mSampleRate = mMediaDecoder->SampleRate();
  mExactLength = false;
  if (!AcceptFormat(mChannels, mSampleRate)) return false;

  const double duration = mMediaDecoder->DurationSeconds();
  if (duration > 0.0 && !mMediaDecoder->DurationIsGuessed())
  {
    // The container's duration, rounded up to whole frames.
    const auto samples = static_cast<int64_t>(duration * mSampleRate * mChannels);
    mTotalFrames = static_cast<uint64_t>(samples % mChannels == 0 ? samples / mChannels : (samples + 1) / mChannels);
  }
  else
  {
    // The container states no duration (or only one guessed from the bit rate): count it by
    // decoding once.
    const int64_t frames = mMediaDecoder->CountFrames();
    if (frames < 0) return FailOpen(kAnalysisErrorDecoding);
    mTotalFrames = static_cast<uint64_t>(frames);
    mExactLength = true;
  }
  return true;
}

bool AudioFileReader::OpenMultiMono(const std::vector<std::string>& files, bool matchByNames,
                                    ChannelLayoutId layout)
{
  Close();
  error.store(kAnalysisErrorNone);
  status.store(kAnalysisOpening);
  mKind = kDecoderMultiMonoWav;
  mTimeReference = 0;
  mOpenedMultiMono = false;
  mDeclaredFrames = 0;
  mSourceChannelMask = 0;
  mHeaderProblem.clear();
  mSetMismatch.clear();
  mRefusedFile.clear();
  const int count = static_cast<int>(files.size());
  mChannels = count;
  if (!IsAcceptedChannelCount(count)) return FailOpen(kAnalysisErrorChannelCount);

  if (layout == -1) layout = LayoutForChannelCount(count);
  if (layout == kChannelLayoutAutomatic)
    layout = mOwner ? static_cast<ChannelLayoutId>(mOwner->ResolveChannelLayout(layout)) : kChannelLayoutStereo;
  MultiMonoMatch match = MatchMultiMonoFilesResolved(files, layout, matchByNames);
  if (!match.IsValid() || match.files.size() != files.size()) return FailOpen(kAnalysisErrorMultiMonoMismatch);
  if (matchByNames && !EveryChannelOnce(match, files.size(), layout)) return FailOpen(kAnalysisErrorMultiMonoMismatch);

  mPaths = match.files;
  mLabels = match.channelNames;
  for (const std::string& p : mPaths)
  {
    if (p.empty()) return FailOpen(kAnalysisErrorDecoding);
    if (!IsRegularOrMissing(p)) return FailOpen(kAnalysisErrorNotRegularFile);
  }
  mPath = mPaths.front();
  mExtension = LowerExtension(mPath);
  mBitsPerSample = -1;
  mExactLength = true;

  for (size_t j = 0; j < mPaths.size(); ++j)
  {
    if (WavFileShorterThanDeclared(mPaths[j])) return FailOpen(kAnalysisErrorDecoding);
    WavFormatChunk format;
    if (ReadWavFormatChunk(mPaths[j], format))
    {
      std::string problem = WavFormatProblem(format);
      // The set's files are read by the built-in decoder alone, which has no 64-bit integers.
      if (problem.empty() && !format.extensible && format.tag == 1 && format.bitsPerSample == 64)
        problem = "its format chunk states 64-bit integer samples, which a multi-mono set cannot hold";
      if (!problem.empty())
      {
        mRefusedFile = mPaths[j];
        return RefuseHeader(problem);
      }
    }
    auto handle = OpenSndFile(mPaths[j]);
    if (!handle || !IsWavMajor(handle->info.format & SF_FORMAT_TYPEMASK)) return FailOpen(kAnalysisErrorDecoding);
    const uint64_t frames = handle->info.frames > 0 ? static_cast<uint64_t>(handle->info.frames) : 0;
    if (j > 0 && (frames != mTotalFrames || handle->info.samplerate != mSampleRate))
    {
      // The channels of a set run side by side: every file must match the first one.
      mRefusedFile = mPaths[j];
      mSetMismatch = handle->info.samplerate != mSampleRate
                         ? "its sample rate of " + std::to_string(handle->info.samplerate) +
                               " Hz differs from the first file's " + std::to_string(mSampleRate) + " Hz"
                         : "it holds " + std::to_string(frames) + " frames, the first file " +
                               std::to_string(mTotalFrames);
      return FailOpen(kAnalysisErrorChannelCount);
    }
    if (handle->info.channels != 1) return FailOpen(kAnalysisErrorMultiMonoNotMono);
    int bits = 0;
    WavSampleCoding coding = kWavCodingOther;
    DescribeSubtype(handle->info.format & SF_FORMAT_SUBMASK, bits, coding);
    if (j == 0)
    {
      mSourceContainer = ContainerOfMajor(handle->info.format & SF_FORMAT_TYPEMASK);
      mSourceCoding = coding;
    }
    mTotalFrames = frames;
    mSampleRate = handle->info.samplerate;
    mBitsPerSample = std::max(mBitsPerSample, bits);
    const uint64_t reference = BextTimeReference(handle->file);
    if (reference != 0) mTimeReference = reference;
    mMonoFiles.push_back(std::move(handle));
  }
  if (const std::string problem = SampleRateProblem(mSampleRate); !problem.empty())
  {
    mRefusedFile = mPaths.front();
    return RefuseHeader(problem);
  }
  // Close() above reset the kind; the set is open now.
  mKind = kDecoderMultiMonoWav;
  mChannels = count;
  mOpenedMultiMono = true;
  return true;
}

bool AudioFileReader::SetBlockSize(int frames)
{
  mBlockSize = frames;
  mFramesRead = 0;
  if (!PrepareBuffers()) return false;
  mPosition = 0;
  progress.store(0);
  if (mKind == kDecoderMultiMonoWav)
  {
    try
    {
      mFileBlocks.assign(static_cast<size_t>(mChannels), std::vector<float>(static_cast<size_t>(mBlockSize), 0.0f));
    }
    catch (const std::bad_alloc&)
    {
      mFileBlocks.clear();
      ReleaseBlockBuffers();
      error.store(kAnalysisErrorOutOfMemory);
      status.store(kAnalysisFailed);
      return false;
    }
  }
  return true;
}

bool AudioFileReader::PrepareBuffers()
{
  const bool sized = mBlockSize >= 1 && mChannelBuffers.Resize(mBlockSize);
  if (sized && mTotalFrames >= 1 && mChannels >= 1 && mKind != kDecoderNone)
  {
    try
    {
      mBlock.assign(static_cast<size_t>(mChannels) * static_cast<size_t>(mBlockSize), 0.0f);
      return true;
    }
    catch (const std::bad_alloc&)
    {
      std::vector<float>().swap(mBlock);
      error.store(kAnalysisErrorOutOfMemory);
      status.store(kAnalysisFailed);
      return false;
    }
  }
  error.store(kAnalysisErrorWriting);
  status.store(kAnalysisFailed);
  return false;
}

void AudioFileReader::ClearBlockTail()
{
  const size_t from = static_cast<size_t>(std::max<int64_t>(mFramesRead, 0)) * static_cast<size_t>(mChannels);
  if (from < mBlock.size()) std::fill(mBlock.begin() + static_cast<std::ptrdiff_t>(from), mBlock.end(), 0.0f);
}

bool AudioFileReader::ReadFailed()
{
  error.store(kAnalysisErrorDecoding);
  status.store(kAnalysisFailed);
  return false;
}

bool AudioFileReader::ReadBlock()
{
  mFramesRead = 0;
  if (mKind == kDecoderNone) return ReadFailed();
  if (stop.load())
  {
    status.store(kAnalysisCancelled);
    return false;
  }
  if (mBlock.size() < static_cast<size_t>(mChannels) * static_cast<size_t>(std::max(mBlockSize, 0)) || mBlockSize < 1)
    return ReadFailed();

  const uint64_t block = static_cast<uint64_t>(mBlockSize);
  const int64_t requested =
      static_cast<int64_t>(mPosition + block < mTotalFrames ? block : (mTotalFrames > mPosition ? mTotalFrames - mPosition : 0));

  int64_t got = 0;
  switch (mKind)
  {
    case kDecoderMp3:
    case kDecoderWav:
    case kDecoderFlac:
      if (requested > 0) got = sf_readf_float(mSndFile->file, mBlock.data(), requested);
      break;
    case kDecoderOggVorbis:
      if (requested > 0)
        got = stb_vorbis_get_samples_float_interleaved(static_cast<stb_vorbis*>(mVorbis), mChannels, mBlock.data(),
                                                       static_cast<int>(requested * mChannels));
      break;
    case kDecoderMediaFoundation:
      if (requested > 0) got = mMediaDecoder->Read(mBlock.data(), requested * mChannels) / mChannels;
      break;
    case kDecoderMultiMonoWav:
    {
      if (requested <= 0) break;
      got = requested;
      for (size_t i = 0; i < mMonoFiles.size(); ++i)
      {
        const int64_t n = sf_readf_float(mMonoFiles[i]->file, mFileBlocks[i].data(), requested);
        got = std::min(got, std::max<int64_t>(n, 0));
      }
      got = std::min<int64_t>(got, mBlockSize);
      const int channels = mChannels;
      for (int i = 0; i < channels; ++i)
      {
        const float* src = mFileBlocks[static_cast<size_t>(i)].data();
        float* dst = mBlock.data() + i;
        for (int64_t k = 0; k < got; ++k) dst[k * channels] = src[k];
      }
      break;
    }
    default: return ReadFailed();
  }
  if (got < 0) got = 0;
  mFramesRead = got;
  ClearBlockTail();

  if (mPosition == 0 && mFramesRead == 0) return ReadFailed();  // nothing decodable
  // A decoder whose length is exact that delivers less than its header declares has met a
  // cut file: from here on its length is what it held (the declared one is kept to be told).
  if (mExactLength && got < requested)
  {
    if (mDeclaredFrames == 0) mDeclaredFrames = mTotalFrames;
    mTotalFrames = mPosition + static_cast<uint64_t>(got);
  }
  if (mFramesRead < 1)
  {
    mPosition += static_cast<uint64_t>(mFramesRead);
    progress.store(100);
    return true;
  }
  mPosition += block;
  const double fraction = mTotalFrames > 0 ? static_cast<double>(mPosition) / static_cast<double>(mTotalFrames) : 1.0;
  progress.store(static_cast<int32_t>(std::min(100.0, std::floor(fraction * 100.0))));
  // The controls showing the new block are the GUI thread's: the job asks it to redraw them.
  return true;
}

bool AudioFileReader::Rewind()
{
  mPosition = 0;
  switch (mKind)
  {
    case kDecoderMp3:
    case kDecoderWav:
    case kDecoderFlac: return sf_seek(mSndFile->file, 0, SEEK_SET) == 0;
    case kDecoderOggVorbis: return stb_vorbis_seek_start(static_cast<stb_vorbis*>(mVorbis)) != 0;
    case kDecoderMediaFoundation: return mMediaDecoder->SeekToStart();
    case kDecoderMultiMonoWav:
      for (auto& f : mMonoFiles)
        if (sf_seek(f->file, 0, SEEK_SET) != 0) return false;
      return true;
    default: return false;
  }
}

void AudioFileReader::FreeMultiMonoDecoders()
{
  mMonoFiles.clear();
  mFileBlocks.clear();
}

bool AudioFileReader::Close()
{
  mSndFile.reset();
  if (mVorbis)
  {
    stb_vorbis_close(static_cast<stb_vorbis*>(mVorbis));
    mVorbis = nullptr;
  }
  mMediaDecoder.reset();
  FreeMultiMonoDecoders();
  mKind = kDecoderNone;
  return true;
}

void AudioFileReader::ReleaseBlockBuffers()
{
  mChannelBuffers.Zero();
  std::vector<float>().swap(mBlock);
}
