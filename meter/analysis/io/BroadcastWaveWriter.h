#pragma once
// Writing normalised audio as WAV: the sample conversion of the meter, the choice of container
// and sample format (parameter NormalizationFileFormat), RIFF / RF64 / Wave64 files with an optional bext chunk, and
// the split of a multichannel result into one mono file per channel.
//
// A writer belongs to one analysis job and is used on its worker thread only. Output files are
// always created new: an existing file is never opened for writing, let alone replaced.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/io/BroadcastWaveMetadata.h"
#include "meter/engine/ChannelLayouts.h"

class IPlugBase;
class LoudnessEngine;

// How float samples are written.
enum OutputSampleFormat : int32_t
{
  kOutputNothing = -1,
  kOutputPcm8 = 1,    // unsigned 8-bit
  kOutputPcm16 = 2,
  kOutputPcm24 = 3,
  kOutputPcm32 = 4,
  kOutputFloat32 = 5,
};

// Converts one float sample (NaN counts as 0). The integer forms clip at their extremes.
uint8_t ConvertToPcm8(float x);
int16_t ConvertToPcm16(float x);
int32_t ConvertToPcm24(float x);  // in -8388608 .. 8388607
int32_t ConvertToPcm32(float x);

// Bytes per sample of a format (0 for kOutputNothing or an unknown code).
int OutputBytesPerSample(int32_t format);

// Converts count samples into out (count x OutputBytesPerSample bytes, little-endian). Returns the
// bytes written (0 for a format that writes nothing).
size_t ConvertSamples(int32_t format, const float* in, size_t count, uint8_t* out);

// What a WAV output holds.
struct WavDataFormat
{
  WavContainer container = kWavContainerRiff;
  int formatTag = 3;  // 1 PCM, 3 IEEE float
  int channels = 2;
  int sampleRate = 44100;
  int bitsPerSample = 32;
  // Speaker positions: non-zero writes an extensible format chunk (tag 0xFFFE) with this mask
  // and formatTag as its sub-format.
  uint32_t channelMask = 0;
};

// The largest RIFF chunk size a 32-bit field holds.
inline constexpr uint64_t kMaxRiffSize = 0xFFFFFFFFull;

// Returns the container a file of the given data size may use: RF64 in place of RIFF when the
// RIFF size (header plus data) would not fit in 32 bits; other containers unchanged.
WavContainer ContainerForSize(WavContainer wanted, uint64_t dataBytes, uint64_t headerBytes);

// One WAV output file.
class WavFileWriter
{
public:
  WavFileWriter() = default;
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  // Creates the file under a temporary name in path's folder (PartialOutputs.h; stale ones of
  // gone processes there are removed first) and writes its header: RIFF / RF64 (ds64) /
  // Wave64, then bext when given, fmt and the data chunk's header. expectedDataBytes only
  // decides whether a RIFF file reserves room to become RF64 should the data outgrow 4 GiB.
  // Returns false (nothing left behind) when the path exists or cannot be created. numberAt is
  // where Finish inserts " (N)" should another program take the name meanwhile (npos: before
  // the extension).
  bool Open(const std::string& path, const WavDataFormat& format, const BextRecord* bext, uint64_t expectedDataBytes,
            size_t numberAt = std::string::npos);

  // Appends audio bytes; false when the file refuses them (the data size then counts only what
  // was written) or a plain RIFF file would pass its 4 GiB limit.
  bool Write(const uint8_t* bytes, size_t count);

  // Writes the final sizes into the header (RIFF with reserved room becomes RF64 when needed),
  // pads an odd data chunk, closes the file and gives it its name, never replacing a file: when
  // another program took the name meanwhile, the first free name with " (N)" (N = 1 .. 65535)
  // is taken, and Path() says which. True when everything reached the file and it has its name;
  // otherwise the temporary file is removed.
  bool Finish();
  // The first two steps of Finish, for a set named together: writes the final sizes and pads,
  // and flushes the file to disk; the file stays open under its temporary name. True when
  // everything reached the file.
  bool Complete();
  // Gives every completed file of the set its name, all under one number (the names as chosen,
  // else the first " (N)" free for every one of them, counting on from the N they may carry):
  // none of them has a name when any of them could not get one. The files stay open. True when
  // all are named; Path() of each says which name.
  static bool PublishSet(const std::vector<WavFileWriter*>& set);
  // The last step of Finish: closes the file; one not published is removed.
  void Close(bool published);
  // Closes and removes the unfinished file (also what destruction does to one).
  void Abandon();
  // The errno value of the first failure (a full disk is ENOSPC; a replaced temporary file
  // kFailureTemporaryReplaced); 0 when nothing failed.
  int Error() const { return mError; }

  bool IsOpen() const { return mFd >= 0; }
  uint64_t DataBytes() const { return mDataBytes; }
  const WavDataFormat& Format() const { return mFormat; }
  const std::string& Path() const { return mPath; }
  // The temporary name while the file is written; empty otherwise.
  const std::string& PartialPath() const { return mPartialPath; }
  // True once Finish gave the file its name.
  bool Published() const { return mPublished; }
  // Size of the header in front of the audio data.
  uint64_t HeaderBytes() const { return mHeader.size(); }

private:
  bool WriteAt(uint64_t offset, const std::vector<uint8_t>& bytes);

  int mFd = -1;
  std::string mPath;
  std::string mPartialPath;
  size_t mNumberAt = std::string::npos;
  int mSlot = -1;
  bool mPublished = false;
  WavDataFormat mFormat;
  std::vector<uint8_t> mHeader;
  bool mReserveRf64 = false;  // a JUNK chunk that can become ds64
  uint64_t mDataBytes = 0;
  bool mFailed = false;
  int mError = 0;
};

// The facts about the source that the output format depends on.
struct OutputSource
{
  AudioDecoderKind kind = kDecoderNone;
  WavContainer container = kWavContainerNone;
  WavSampleCoding coding = kWavCodingNone;
  int bitsPerSample = -1;
  int channels = 2;
  int sampleRate = 44100;
  uint64_t totalFrames = 0;
  uint64_t timeReference = 0;
  uint32_t channelMask = 0;  // of an extensible WAV source; 0: none
  bool multiMono = false;
  std::vector<std::string> labels;  // of a multi-mono set: each file's channel label

  static OutputSource FromReader(const AudioFileReader& reader);
  bool IsWav() const { return kind == kDecoderWav || kind == kDecoderMultiMonoWav || multiMono; }
};

class BroadcastWaveWriter
{
public:
  BroadcastWaveWriter() = default;
  ~BroadcastWaveWriter();
  BroadcastWaveWriter(const BroadcastWaveWriter&) = delete;
  BroadcastWaveWriter& operator=(const BroadcastWaveWriter&) = delete;

  // Opens the outputs for a job: reads the measured loudness from the engine (for bext).
  bool Open(IPlugBase& meter, std::vector<std::string>& paths, const LoudnessEngine& engine,
            const AudioFileReader& reader, int formatIndex, bool dial, bool bext, bool alwaysMultiMono,
            ChannelLayoutId layout);

  // Opens the outputs. One file per channel when the source is a multi-mono set (paths names
  // one file per channel), or when alwaysMultiMono is set, the source has 2 or more channels and
  // the layout has exactly as many channel names: paths then becomes the first path cut at its
  // last '.' + "." + channel name + "." + its extension, the set made unique on disk with one
  // " (N)" in front of the channel names. Otherwise one file at paths[0]. paths is left holding the files opened. False (every
  // file already opened closed and removed again, since it holds no audio yet) when there is no
  // path, too few paths for a multi-mono set, or a file cannot be created.
  bool Open(IPlugBase& meter, std::vector<std::string>& paths, const MeasuredLoudness& measured,
            const OutputSource& source, int formatIndex, bool dial, bool bext, bool alwaysMultiMono,
            ChannelLayoutId layout);

  // Chooses the container, format tag, bits and sample conversion from the source and
  // parameter NormalizationFileFormat (0 WAV AUTO, 1 8-bit, 2 16-bit, 3 24-bit, 4 32-bit PCM, 5 32-bit float).
  void ChooseFormat(const OutputSource& source, int formatIndex);

  // Writes frames interleaved frames of the source's channel count: to the single file, or one
  // channel to each file. False when a file refused data.
  bool WriteBlock(const float* interleaved, int64_t frames);

  // Finalises and closes every file, each taking its name (the files of a set all under one
  // number, WavFileWriter::PublishSet); true when all of them were completed.
  bool Finish();
  // The errno value of the first failure of a file (WavFileWriter::Error), also of one the last
  // Open could not create; 0 when none failed.
  int Error() const;
  // Removes every file of the job: unfinished ones and those already named. Nothing remains.
  void Discard();

  int32_t sampleConversion = kOutputNothing;
  int sourceChannels = 2;
  WavDataFormat dataFormat;
  bool onePerChannel = false;
  std::vector<std::unique_ptr<WavFileWriter>> files;
  BextRecord bextRecord;
  // Converted bytes of the block being written; grows to the largest block and is reused.
  std::vector<uint8_t> conversionBuffer;

private:
  bool OpenFile(WavFileWriter& file, const std::string& path, const MeasuredLoudness& measured,
                const OutputSource& source, bool dial, bool bext, size_t numberAt);

  std::vector<float> mMono;
  int mOpenError = 0;  // of the file the last Open could not create
};

// Fills the writer's bext record for its next output file from the measured loudness (the
// normalised audio's, as the last verification pass measured it) and the source: the time
// reference of a WAV source or multi-mono WAV set, else 0; a new UMID and originator reference.
void FillBextChunk(BroadcastWaveWriter& writer, const MeasuredLoudness& measured, const OutputSource& source, bool dial);
void FillBextChunk(BroadcastWaveWriter& writer, const LoudnessEngine& engine, const AudioFileReader& reader, bool dial);

// Converts and writes frames x channels samples of the block to the file. False when the file
// refused data.
bool WritePcmFrames(BroadcastWaveWriter& writer, WavFileWriter& file, const float* interleaved, int64_t frames);
