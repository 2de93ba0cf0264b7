#include "meter/analysis/io/AudioDecoderMediaFoundation.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {
void QuietLibraryLog()
{
  static std::once_flag once;
  // Damaged files make the decoders chatter on standard error; the analysis reports its own
  // errors, and the command-line tool's output must stay readable.
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}
}  // namespace

AudioDecoderMediaFoundation::AudioDecoderMediaFoundation(std::string path) : mPath(std::move(path)) {}

AudioDecoderMediaFoundation::~AudioDecoderMediaFoundation() { Close(); }

void AudioDecoderMediaFoundation::Close()
{
  if (mResampler) swr_free(&mResampler);
  if (mFrame) av_frame_free(&mFrame);
  if (mPacket) av_packet_free(&mPacket);
  if (mCodec) avcodec_free_context(&mCodec);
  if (mFormat) avformat_close_input(&mFormat);
  mResamplerFormat = -1;
  mStream = -1;
  mInputEnded = mDecoderEnded = false;
  mFifo.clear();
  mFifoRead = 0;
}

bool AudioDecoderMediaFoundation::Open()
{
  Close();
  QuietLibraryLog();
  if (mPath.empty()) return false;

  // Only plain local files: a dropped name such as "http:..." or "pipe:..." must never make the
  // library open a URL or another protocol, so the path goes through the file protocol alone.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + mPath;
  int rc = avformat_open_input(&mFormat, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0)
  {
    mFormat = nullptr;
    return false;
  }
  if (avformat_find_stream_info(mFormat, nullptr) < 0)
  {
    Close();
    return false;
  }
  const AVCodec* codec = nullptr;
  mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (mStream < 0 || !codec)
  {
    Close();
    return false;
  }
  for (unsigned i = 0; i < mFormat->nb_streams; ++i)
    if (static_cast<int>(i) != mStream) mFormat->streams[i]->discard = AVDISCARD_ALL;

  AVStream* stream = mFormat->streams[mStream];
  mCodec = avcodec_alloc_context3(codec);
  if (!mCodec || avcodec_parameters_to_context(mCodec, stream->codecpar) < 0)
  {
    Close();
    return false;
  }
  mCodec->pkt_timebase = stream->time_base;
  if (avcodec_open2(mCodec, codec, nullptr) < 0)
  {
    Close();
    return false;
  }
  mChannels = mCodec->ch_layout.nb_channels;
  mSampleRate = mCodec->sample_rate;
  if (mChannels < 1 || mSampleRate < 1)
  {
    Close();
    return false;
  }

  mDurationSeconds = -1.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    mDurationSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
    mDurationSeconds = static_cast<double>(mFormat->duration) / AV_TIME_BASE;

  mPacket = av_packet_alloc();
  mFrame = av_frame_alloc();
  if (!mPacket || !mFrame)
  {
    Close();
    return false;
  }
  return true;
}

bool AudioDecoderMediaFoundation::ConvertFrame(AVFrame* frame)
{
  if (frame->ch_layout.nb_channels != mChannels) return false;  // a stream that changes its channel count
  if (!mResampler || frame->format != mResamplerFormat)
  {
    if (mResampler) swr_free(&mResampler);
    // The copy first releases what the destination holds: it must start out empty, or stack
    // garbage that looks like a custom channel map is freed.
    AVChannelLayout layout{};
    if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0) return false;
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : mSampleRate;
    {
      int rc = swr_alloc_set_opts2(&mResampler, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                   static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
      av_channel_layout_uninit(&layout);
      if (rc < 0 || swr_init(mResampler) < 0)
      {
        if (mResampler) swr_free(&mResampler);
        return false;
      }
    }
    mResamplerFormat = frame->format;
  }
  const int outFrames = swr_get_out_samples(mResampler, frame->nb_samples);
  if (outFrames <= 0) return true;
  // Compact the queue before it grows, so it holds little more than one decoded frame.
  if (mFifoRead > 0)
  {
    mFifo.erase(mFifo.begin(), mFifo.begin() + static_cast<std::ptrdiff_t>(mFifoRead));
    mFifoRead = 0;
  }
  const size_t old = mFifo.size();
  mFifo.resize(old + static_cast<size_t>(outFrames) * static_cast<size_t>(mChannels));
  uint8_t* out = reinterpret_cast<uint8_t*>(mFifo.data() + old);
  const int got = swr_convert(mResampler, &out, outFrames, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
  mFifo.resize(old + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(mChannels));
  return got >= 0;
}

// Decodes until at least one more frame was queued; false at the end of the stream.
bool AudioDecoderMediaFoundation::DecodeMore()
{
  if (!mCodec || mDecoderEnded) return false;
  for (;;)
  {
    int rc = avcodec_receive_frame(mCodec, mFrame);
    if (rc == 0)
    {
      const bool ok = ConvertFrame(mFrame);
      av_frame_unref(mFrame);
      if (!ok)
      {
        mDecoderEnded = true;
        return false;
      }
      return true;
    }
    if (rc == AVERROR_EOF)
    {
      mDecoderEnded = true;
      return false;
    }
    // EAGAIN, or a damaged frame (the decoder stays usable): go on with the next packet.
    if (rc != AVERROR(EAGAIN)) ++mDamagedPackets;
    if (mInputEnded)
    {
      mDecoderEnded = true;
      return false;
    }
    rc = av_read_frame(mFormat, mPacket);
    if (rc < 0)
    {
      mInputEnded = true;
      avcodec_send_packet(mCodec, nullptr);  // drain what the decoder still holds
      continue;
    }
    // Damaged packets are skipped (and counted).
    if (mPacket->stream_index == mStream)
    {
      const int sent = avcodec_send_packet(mCodec, mPacket);
      if (sent < 0 && sent != AVERROR(EAGAIN)) ++mDamagedPackets;
    }
    av_packet_unref(mPacket);
  }
}

int64_t AudioDecoderMediaFoundation::Read(float* out, int64_t samples)
{
  if (samples <= 0 || !mCodec) return 0;
  const int64_t wanted = samples - samples % mChannels;
  int64_t written = 0;
  while (written < wanted)
  {
    const size_t available = mFifo.size() - mFifoRead;
    if (available == 0)
    {
      if (!DecodeMore()) break;
      continue;
    }
    const size_t n = static_cast<size_t>(std::min<int64_t>(wanted - written, static_cast<int64_t>(available)));
    std::memcpy(out + written, mFifo.data() + mFifoRead, n * sizeof(float));
    mFifoRead += n;
    written += static_cast<int64_t>(n);
  }
  return written;
}

int64_t AudioDecoderMediaFoundation::CountFrames()
{
  if (!mCodec) return -1;
  int64_t samples = 0;
  while (DecodeMore())
  {
    samples += static_cast<int64_t>(mFifo.size() - mFifoRead);
    mFifo.clear();
    mFifoRead = 0;
  }
  if (!SeekToStart()) return -1;
  return samples / mChannels;
}

std::string AudioDecoderMediaFoundation::CodecName() const
{
  return mCodec && mCodec->codec && mCodec->codec->name ? std::string(mCodec->codec->name) : std::string();
}

bool AudioDecoderMediaFoundation::DurationIsGuessed() const
{
  return mFormat && mFormat->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

int64_t AudioDecoderMediaFoundation::CountPacketFrames()
{
  if (!mFormat || !mPacket) return -1;
  const AVRational tb = mFormat->streams[mStream]->time_base;
  int64_t units = 0;
  while (av_read_frame(mFormat, mPacket) >= 0)
  {
    if (mPacket->stream_index == mStream && mPacket->duration > 0) units += mPacket->duration;
    av_packet_unref(mPacket);
  }
  const int64_t frames = av_rescale_q(units, tb, AVRational{1, mSampleRate});
  if (!SeekToStart()) return -1;
  return frames;
}

bool AudioDecoderMediaFoundation::SeekToStart()
{
  const int channels = mChannels;
  const int rate = mSampleRate;
  const double duration = mDurationSeconds;
  if (!Open()) return false;
  // The same file must give the same stream again.
  if (mChannels != channels || mSampleRate != rate)
  {
    Close();
    return false;
  }
  mDurationSeconds = duration;
  return true;
}
