#pragma once
// The decoder of last resort of the offline analysis: every format the system's media framework
// decodes (on this platform FFmpeg: AAC/M4A, Opus, AIFF, WMA, the audio of video files ...),
// delivered as interleaved 32-bit float samples of the file's own channel count and sample rate.
//
// One object per open file; it is not shared between threads (the analysis worker uses it).
// Paths are taken literally as local files: no URL or protocol prefix is ever interpreted.
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

class AudioDecoderMediaFoundation
{
public:
  // Remembers the path; nothing is opened yet. Channels and rate read 2 and 44100 until Open.
  explicit AudioDecoderMediaFoundation(std::string path);
  ~AudioDecoderMediaFoundation();
  AudioDecoderMediaFoundation(const AudioDecoderMediaFoundation&) = delete;
  AudioDecoderMediaFoundation& operator=(const AudioDecoderMediaFoundation&) = delete;

  // Opens the file's best audio stream and prepares float output. Returns false (everything
  // released) when the file is missing, not a media file, has no decodable audio stream or
  // reports no channels or rate. Afterwards Channels, SampleRate and DurationSeconds are valid.
  bool Open();

  // Releases the file and the decoder; Open may be called again.
  void Close();

  int Channels() const { return mChannels; }
  int SampleRate() const { return mSampleRate; }

  // The stream's duration in seconds as the container states it; -1 when it states none.
  double DurationSeconds() const { return mDurationSeconds; }

  // True when the container states no duration of its own and the library guessed it from the
  // bit rate (a variable-rate stream may then be far longer or shorter).
  bool DurationIsGuessed() const;

  // Decodes the whole stream once, counting frames, and returns to the start. Returns the
  // count, or -1 when decoding or the return fails.
  int64_t CountFrames();

  // The short name of the open stream's codec ("vorbis", "aac" ...); empty when nothing is open.
  std::string CodecName() const;
  // Packets the decoder refused as damaged since construction (CountFrames meets every one).
  int64_t DamagedPackets() const { return mDamagedPackets; }

  // Reads the stream's packets without decoding them and returns the frames they span (encoder
  // delay and padding included), then returns to the start; -1 when that fails.
  int64_t CountPacketFrames();

  // Writes up to `samples` interleaved samples (a multiple of the channel count is delivered)
  // to out and returns how many were written; fewer only at the end of the stream, 0 after it.
  // Undecodable packets are skipped.
  int64_t Read(float* out, int64_t samples);

  // Returns to the first sample (the file is opened again, so the samples after a return are
  // exactly those of the first pass). Returns false when that fails.
  bool SeekToStart();

private:
  bool DecodeMore();
  bool ConvertFrame(AVFrame* frame);

  std::string mPath;
  int mChannels = 2;
  int mSampleRate = 44100;
  double mDurationSeconds = -1.0;
  int mStream = -1;
  bool mInputEnded = false;
  bool mDecoderEnded = false;
  int64_t mDamagedPackets = 0;
  AVFormatContext* mFormat = nullptr;
  AVCodecContext* mCodec = nullptr;
  AVPacket* mPacket = nullptr;
  AVFrame* mFrame = nullptr;
  SwrContext* mResampler = nullptr;
  int mResamplerFormat = -1;
  // Decoded samples not handed out yet: mFifo[mFifoRead .. end).
  std::vector<float> mFifo;
  size_t mFifoRead = 0;
};
