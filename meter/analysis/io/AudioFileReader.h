#pragma once
// The decoder front end of the offline analysis: opens one audio file, or a multi-mono set of
// mono WAV files that together form one multichannel programme, and delivers it block by block
// as interleaved 32-bit float frames, with 24 per-channel double buffers for the meter.
//
// Decoders: libsndfile for WAV, RF64, Wave64 (with their bext time reference), FLAC and MP3;
// stb_vorbis for Ogg Vorbis; the media-framework decoder (AudioDecoderMediaFoundation) for every
// other format and for every file the built-in decoder refuses.
//
// Threads: every operation runs on the analysis worker. progress, status and error are atomics
// the GUI thread and the command-line tool's polling loop read; stop is set by the GUI thread.
// The other fields are written by the worker and read by others only after the job published
// its final status.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meter/analysis/job/FileAnalysisCodes.h"
#include "meter/engine/ChannelLayouts.h"

class IPlugBase;
class AudioDecoderMediaFoundation;

// Which decoder an open reader uses.
enum AudioDecoderKind : int32_t
{
  kDecoderNone = 0,
  kDecoderMp3 = 1,
  kDecoderWav = 2,
  kDecoderFlac = 3,
  kDecoderOggVorbis = 4,
  kDecoderMediaFoundation = 5,
  kDecoderMultiMonoWav = 6,
};

// The container of a WAV source (and of a WAV output).
enum WavContainer : int32_t
{
  kWavContainerNone = -1,  // not a WAV source
  kWavContainerRiff = 0,
  kWavContainerWave64 = 1,
  kWavContainerRf64 = 2,
};

// The sample coding of a WAV source.
enum WavSampleCoding : int32_t
{
  kWavCodingNone = -1,   // not a WAV source
  kWavCodingOther = 0,   // ADPCM, a-law, mu-law, 64-bit float ...
  kWavCodingPcm = 1,     // integer PCM
  kWavCodingFloat = 3,   // 32-bit IEEE float
};

// 24 per-channel arrays of one block, handed to the meter.
struct ChannelBlockBuffers
{
  static constexpr int kChannels = 24;

  std::vector<double> channels[kChannels];
  bool ok = false;  // every array holds `frames` doubles
  int frames = -1;  // length of the arrays; -1 before the first Resize

  // Gives every array `count` doubles when the length differs (on an allocation failure the
  // arrays are released and ok is false), then zeroes all of them. Returns ok.
  bool Resize(int count);
  // Zeroes every array.
  void Zero();
};

class AudioFileReader
{
public:
  // Largest channel count a file may have; larger ones are refused with error 7.
  static constexpr int kMaxChannels = 24;

  // A closed reader: no decoder, 44100 Hz, 2 channels, 0 frames, block size 1024, bits -1.
  // owner (may be null) resolves the automatic channel layout of a multi-mono set. The reader
  // never touches the owner's GUI: it runs on the analysis worker.
  explicit AudioFileReader(IPlugBase* owner = nullptr);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  // Opens one file, the decoder chosen by its lower-cased extension ("mp3", "wav" and "w64",
  // "flac", "ogg"; anything else goes to the media framework), falling back to the media framework
  // when the built-in decoder refuses it. Returns true with status 2 (opening) and the file's
  // format known; false with status 8, the reader closed and error 3 (cannot be opened or
  // decoded, or its header is itself damaged; HeaderProblem() then says why a header that
  // reads was refused) or 7 (channel count not accepted). A file that
  // holds less than its header declares (a WAV whose data chunk runs past the end of the file,
  // an MP3 that decodes to less than its frame-count header) opens with TotalFrames() the
  // frames present and DeclaredFrames() the declared length. Closes whatever was open before.
  bool Open(const std::string& path);

  // Opens a multi-mono set of mono WAV files. The files are matched to the channels of layout
  // (-1: the default layout for the number of files; 1000 is resolved through the owner, or
  // STEREO without one), by their names when matchByNames is set, else labelled in the given
  // order. Returns true with paths and labels in channel order; false with status 8 and error
  // 7 (file count, length or rate), 8 (files do not match the channels), 9 (a file is not mono)
  // or 3 (a file cannot be opened, or its data chunk runs past its end).
  bool OpenMultiMono(const std::vector<std::string>& files, bool matchByNames, ChannelLayoutId layout);

  // Sets the frames per read, prepares the block buffers and returns to position 0 (the
  // decoder itself is not moved; see Rewind). Returns false with status 8 and error 2 (no
  // frames, no channels, buffers could not be had) or 6 (the interleaved block could not be
  // allocated).
  bool SetBlockSize(int frames);

  // Reads the next block into the interleaved buffer; FramesRead() frames are valid and the
  // rest of the block is zero. At the end of the data: true with 0 frames and progress 100.
  // False with status 9 while the stop flag is set; false with status 8 and error 3 when no
  // decoder is open or nothing at all can be decoded. A file that ends before the length its
  // header declares (a cut file) ends there: TotalFrames() becomes the frames it held and
  // DeclaredFrames() the declared length.
  bool ReadBlock();

  // Returns the decoder to the first frame; false when that fails or nothing is open.
  bool Rewind();

  // Closes and frees every decoder; the kind becomes 0. Always true.
  bool Close();

  // ---- Results of the open (valid while open; kept after Close for the reports) ----
  const std::string& Path() const { return mPath; }
  const std::string& Extension() const { return mExtension; }
  const std::vector<std::string>& Paths() const { return mPaths; }
  const std::vector<std::string>& Labels() const { return mLabels; }
  int SampleRate() const { return mSampleRate; }
  int Channels() const { return mChannels; }
  uint64_t TotalFrames() const { return mTotalFrames; }
  // The length the file's header declares when the file holds less (then TotalFrames() is the
  // frames present); 0 for a complete file.
  uint64_t DeclaredFrames() const { return mDeclaredFrames; }
  uint64_t TimeReference() const { return mTimeReference; }
  int BitsPerSample() const { return mBitsPerSample; }
  AudioDecoderKind Kind() const { return mKind; }
  bool IsMultiMono() const { return mKind == kDecoderMultiMonoWav || mOpenedMultiMono; }
  // The container and sample coding of a WAV source (multi-mono: of its first file);
  // kWavContainerNone / kWavCodingNone for other sources.
  WavContainer SourceContainer() const { return mSourceContainer; }
  WavSampleCoding SourceCoding() const { return mSourceCoding; }
  // The speaker mask of a WAV source's extensible format chunk; 0 when it has none.
  uint32_t SourceChannelMask() const { return mSourceChannelMask; }
  // Why the last Open or OpenMultiMono refused the file's header (a format chunk the decoders
  // cannot read as it is meant, a sample rate the meter does not measure; for a multi-mono
  // set the file's path first); empty when no header was refused.
  std::string HeaderProblem() const { return WithFile(mHeaderProblem); }
  // Why the last OpenMultiMono refused a set whose files differ in sample rate or length (with
  // error 7), the differing file's path first; empty otherwise.
  std::string SetMismatch() const { return WithFile(mSetMismatch); }
  // The parts of either refusal: the file of the set it concerns (empty for a single file) and
  // the reason alone.
  const std::string& RefusedFile() const { return mRefusedFile; }
  const std::string& RefusalReason() const { return mHeaderProblem.empty() ? mSetMismatch : mHeaderProblem; }

  // ---- Block access ----
  int BlockSize() const { return mBlockSize; }
  int64_t FramesRead() const { return mFramesRead; }
  uint64_t Position() const { return mPosition; }
  // channels x block size interleaved samples.
  float* Block() { return mBlock.data(); }
  const float* Block() const { return mBlock.data(); }
  ChannelBlockBuffers& ChannelBuffers() { return mChannelBuffers; }
  // Zeroes the channel buffers and releases the interleaved block.
  void ReleaseBlockBuffers();

  // ---- Shared with other threads ----
  std::atomic<int32_t> progress{0};  // 0..100
  std::atomic<int32_t> status{kAnalysisIdle};
  std::atomic<int32_t> error{kAnalysisErrorNone};
  std::atomic<uint8_t> stop{0};  // when set, reads are refused

  // ---- The per-format openers and helpers (public so the analysis job and tests may name
  // them; Open picks the right one) ----
  bool OpenMp3();
  bool OpenWav();
  bool OpenFlac();
  bool OpenVorbis();
  bool OpenMediaFoundation();
  bool PrepareBuffers();
  void ClearBlockTail();
  void FreeMultiMonoDecoders();

  // A libsndfile handle (defined in the .cpp).
  struct SndFileHandle;

private:
  void BeginOpen(AudioDecoderKind kind);
  bool OpenWithSndFile(AudioDecoderKind kind);
  bool FailOpen(int32_t code);
  bool RefuseHeader(const std::string& problem);
  bool AcceptFormat(int channels, int rate);
  bool ReadFailed();

  IPlugBase* mOwner = nullptr;
  std::string mPath;
  std::string mExtension;
  std::vector<std::string> mPaths;
  std::vector<std::string> mLabels;
  int mSampleRate = 44100;
  int mChannels = 2;
  uint64_t mTotalFrames = 0;
  uint64_t mDeclaredFrames = 0;
  uint64_t mTimeReference = 0;
  int mBitsPerSample = -1;
  AudioDecoderKind mKind = kDecoderNone;
  bool mOpenedMultiMono = false;
  WavContainer mSourceContainer = kWavContainerNone;
  WavSampleCoding mSourceCoding = kWavCodingNone;
  uint32_t mSourceChannelMask = 0;
  // True when the decoder's length is exact (a shortfall then means a damaged file).
  bool mExactLength = false;
  // Set by an opener that found the file damaged: Open then does not try the media framework.
  bool mRefuseFallback = false;
  std::string mHeaderProblem;
  std::string mSetMismatch;
  std::string mRefusedFile;
  std::string WithFile(const std::string& reason) const
  {
    return reason.empty() || mRefusedFile.empty() ? reason : mRefusedFile + ": " + reason;
  }

  int mBlockSize = 1024;
  int64_t mFramesRead = 0;
  uint64_t mPosition = 0;
  std::vector<float> mBlock;
  std::vector<std::vector<float>> mFileBlocks;
  ChannelBlockBuffers mChannelBuffers;

  std::unique_ptr<SndFileHandle> mSndFile;                  // kinds 1, 2, 3
  std::vector<std::unique_ptr<SndFileHandle>> mMonoFiles;   // kind 6, one per file
  void* mVorbis = nullptr;                                  // kind 4 (stb_vorbis*)
  std::unique_ptr<AudioDecoderMediaFoundation> mMediaDecoder;  // kind 5
};
