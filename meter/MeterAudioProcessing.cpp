// Audio blocks, the per-sample feeding of the engine, the distribution update, the sample-rate
// reset and the automatic channel configuration.
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SharedBuffers.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/StateRecord.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/controls/PausedMeasurementsDraw.h"
#include "meter/gui/displays/PeakMeterBars.h"

namespace {

// The game sound is mixed at this gain.
constexpr double kGameSoundGain = 0.9;

// The samples among x[0 .. n - 1] that are NaN or infinite: those whose product with 0 is NaN.
// Two samples per step where the processor has SSE2 (every x86-64 processor): a callback may
// bring two dozen channels, mostly silence, and every sample is looked at.
uint64_t CountNonFinite(const double* x, int n)
{
  uint64_t count = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  __m128i a = _mm_setzero_si128();
  __m128i b = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4)
  {
    const __m128d p = _mm_mul_pd(_mm_loadu_pd(x + i), zero);
    const __m128d q = _mm_mul_pd(_mm_loadu_pd(x + i + 2), zero);
    // An unordered comparison sets a lane to all ones (-1) where the product is NaN.
    a = _mm_sub_epi64(a, _mm_castpd_si128(_mm_cmpunord_pd(p, p)));
    b = _mm_sub_epi64(b, _mm_castpd_si128(_mm_cmpunord_pd(q, q)));
  }
  alignas(16) uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(a, b));
  count = lanes[0] + lanes[1];
#endif
  for (; i < n; ++i)
    count += std::isnan(x[i] * 0.0) ? 1u : 0u;
  return count;
}

}  // namespace

int64_t Vantrel_Loudness_Meter::CountConnectedInputs() const
{
  const int n = NInChannels();
  int64_t count = 0;
  while (count < n && GetInChannel(static_cast<int>(count))->connected)
    ++count;
  return count == 0 ? n : count;
}

int64_t Vantrel_Loudness_Meter::CountConnectedOutputs() const
{
  const int n = NOutChannels();
  int64_t count = 0;
  while (count < n && GetOutChannel(static_cast<int>(count))->connected)
    ++count;
  return count == 0 ? n : count;
}

namespace {

// The format's own table of host arrangement codes when it has one, else the channel count.
template <typename Format>
int FormatLayoutId(int hostLayout)
{
  if constexpr (requires(int code) { Format::FormatAutoLayoutId(code); })
    return Format::FormatAutoLayoutId(hostLayout);
  else
    return LayoutForChannelCount(hostLayout);
}

}  // namespace

int Vantrel_Loudness_Meter::AutoLayoutId(int hostLayout)
{
  // A plug-in format passes its host's arrangement code and maps it with its own table; the
  // standalone program and the command-line tool pass the channel count.
  return FormatLayoutId<VantrelMeterFormatBase>(hostLayout);
}

void Vantrel_Loudness_Meter::ProcessAudioBlock(double** inputs, double** outputs, int frames)
{
  PlugMutexLock lock(GetMutex());
  mAudioProcessing.exchange(1);
  if (frames < 0)
    frames = 0;

  // Channels of this block.
  mBlockInputs = CountConnectedInputs();
  mBlockOutputs = CountConnectedOutputs();
  mEngine.activeChannels = static_cast<int32_t>(std::min<int64_t>(mBlockInputs, LoudnessEngine::kMaxChannels));

  // A file analysis feeds the engine itself: silence out, nothing metered.
  if (mAnalysisHoldsMeter.load() != 0)
  {
    UpdateDistributions();
    mAudioProcessing.exchange(0);
    if (outputs)
    {
      const int64_t n = std::min<int64_t>(mBlockOutputs, mLayoutChannels);
      for (int64_t c = 0; c < n; ++c)
        if (outputs[c])
          std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(frames));
    }
    return;
  }

  // Live metering resumes after an analysis: the channel configuration it replaced returns.
  const IParam* saved = GetParam(ParameterIndex::MiscParam158);
  const IParam* running = GetParam(ParameterIndex::MeasurementRunning);
  if (saved && running && saved->Value() != -1.0 && running->GetBool())
  {
    const double layout = saved->Value();
    SetParamAndNotify(ParameterIndex::MiscParam158, -1.0, kParamChangeFromGui);
    SetParamAndNotify(ParameterIndex::ChannelLayout, layout, kParamChangeFromGui);
    ResetDsp();
    ResetMeasurements();
    mGraphView.redrawRequested.store(true);
    QueueGuiReaction(-1, kParamChangeRefresh);  // every control redrawn, on the GUI thread
  }

  // Copy through (every plug-in; the standalone program with pass-through on). An output may
  // be the very buffer of an input (a host processing in place, or a plug-in format handing
  // the input's buffer as the output of the same channel): outputs without an input of their
  // own are silenced after metering, so that no input is measured as zeros.
  const IParam* passThrough = GetParam(ParameterIndex::AudioPassThrough);
  const bool copyThrough = outputs && inputs && (GetAPI() != kAPIStandalone || (passThrough && passThrough->GetBool()));
  int64_t usable = mBlockInputs;
  if (GetHost() == kHostFL && mBlockInputs > 2)
    usable = 2;
  if (copyThrough)
  {
    for (int64_t j = 0; j < std::min(mBlockOutputs, usable); ++j)
    {
      double* out = outputs[j];
      const double* in = inputs[j];
      if (out && in && in != out)
        std::memcpy(out, in, sizeof(double) * static_cast<size_t>(frames));
    }
  }

  // Input gain, after the copy so that passed-through audio is not scaled.
  if constexpr (VantrelMeterFormatBase::kIsStandaloneProgram)
  {
    if (inputs && mInputGain != 1.0)
    {
      // Inputs mapped to one device channel share its buffer: it is scaled once, or the
      // level would be measured with the gain applied once per input that reads it.
      const int n = static_cast<int>(std::min<int64_t>(mBlockInputs, mLayoutChannels));
      for (int c = 0; c < n; ++c)
        if (double* in = inputs[c]; in && FirstSharingBuffer(inputs, c) == c)
          for (int i = 0; i < frames; ++i)
            in[i] *= mInputGain;
    }
  }

  // Metering.
  if (inputs)
    FeedMeter(inputs, frames, static_cast<int>(mBlockInputs));
  UpdateDistributions();

  if (copyThrough)
  {
    for (int64_t j = 0; j < mBlockOutputs; ++j)
      if (double* out = outputs[j]; out && (j >= usable || !inputs[j]))
        std::memset(out, 0, sizeof(double) * static_cast<size_t>(frames));
  }

  // The game sound replaces the first two outputs while it plays. The sounds are decoded
  // and freed off the audio thread (by the game); the block only plays decoded sounds.
  if (outputs && mBlockOutputs > 0 && mGameSoundOn.load() != 0 && mSoundsDecoded.load(std::memory_order_acquire) != 0)
  {
    if (double* out0 = outputs[0])
    {
      std::memset(out0, 0, sizeof(double) * static_cast<size_t>(frames));
      RenderGameSound(out0, frames, kGameSoundGain);
      if (mBlockOutputs > 1 && outputs[1] && outputs[1] != out0)
        std::memcpy(outputs[1], out0, sizeof(double) * static_cast<size_t>(frames));
    }
  }

  // 9.
  mAudioProcessing.exchange(0);
}

void Vantrel_Loudness_Meter::FeedMeter(double** inputs, int frames, int channels)
{
  PlugMutexLock lock(GetMutex());
  if (frames < 0)
    frames = 0;
  if (frames > 0)
    mLoadedSamples = -1;  // the position now counts at the rate in use
  channels = std::clamp(channels, 0, LoudnessEngine::kMaxChannels);

  // The channel configuration (automatic: from the host's layout).
  const IParam* layoutParam = GetParam(ParameterIndex::ChannelLayout);
  int32_t id = layoutParam ? layoutParam->Int() : kChannelLayoutStereo;
  if (id == kChannelLayoutAutomatic)
    id = LayoutFromAutoLayoutResult(AutoLayoutId(GetHostLayout()));
  if (id != mLastLayoutId)
    ParamChanged(ParameterIndex::ChannelLayout, kParamChangeRefresh);

  // 3.-6.
  mEngine.activeChannels = channels;
  ApplyHistogramHostDefault();
  mTransport.Update(frames);
  if (mAnalysisHoldsMeter.load() == 0)
  {
    if constexpr (VantrelMeterFormatBase::kIsStandaloneProgram || VantrelMeterFormatBase::kIsCommandLine)
    {
      if (mControls.pausedOverlay)
        mControls.pausedOverlay->ClearIncomingAudio();
    }
    else
      UpdateSignalWhileStopped(inputs, frames);
  }

  // Sample by sample.
  const IParam* syncParam = GetParam(ParameterIndex::SyncPlayheadWhenPaused);
  const bool syncWhenPaused = syncParam && syncParam->GetBool();
  const double rate = mSampleRate;
  // The time-code sample count of the measured frames: the seconds between the measurement
  // clock's start and the transport start, in samples.
  const double sinceStart = std::round(static_cast<double>(mTransport.secondsSinceStart) * rate);
  const int64_t timeCodeSamples = sinceStart > 0.0 ? static_cast<int64_t>(sinceStart) : 0;
  // A NaN or infinite sample would poison every filter state and gating sum after it; such a
  // frame is measured from a copy on the stack with those samples as 0 (the host's buffers are
  // left as they are), and counted.
  double cleanFrame[LoudnessEngine::kMaxChannels];
  double* cleanInputs[LoudnessEngine::kMaxChannels];
  for (int c = 0; c < LoudnessEngine::kMaxChannels; ++c)
    cleanInputs[c] = &cleanFrame[c];

  // The block's non-finite samples, counted for every channel it brings. Channels that share
  // one buffer (a host's single silent buffer for its unconnected inputs) are looked at once
  // and counted for each of them.
  bool everyChannel = true;
  uint64_t nonFinite = 0;
  uint64_t channelNonFinite[LoudnessEngine::kMaxChannels] = {};
  for (int c = 0; c < channels; ++c)
  {
    if (!inputs[c])
    {
      everyChannel = false;
      continue;
    }
    const int same = FirstSharingBuffer(inputs, c);
    channelNonFinite[c] = same < c ? channelNonFinite[same] : CountNonFinite(inputs[c], frames);
    nonFinite += channelNonFinite[c];
  }
  const bool measuring = mMeasuring.load(std::memory_order_relaxed) != 0;

  // Measuring off: no frame is measured, no flag is taken and the position stands still, so
  // the frames only add their non-finite samples to the count, and the engine's position is
  // the tracker's, as a frame would set it.
  int first = 0;
  if (frames > 0 && !measuring)
  {
    if (nonFinite > 0)
      mNonFiniteSamples.store(mNonFiniteSamples.load(std::memory_order_relaxed) + nonFinite, std::memory_order_relaxed);
    if (mTransport.mode != kHistogramTimeCode || syncWhenPaused || mTransport.IsPlaying())
      mEngine.position = std::max<int64_t>(mTransport.position, 0);
    first = frames;
  }
  // A block of finite samples in which every frame is measured (CONTINUOUS mode, or the
  // transport playing) goes through the engine's block path: the same results, without the
  // per-frame calls. The block's flags (a pending reset, a new segment, a jump) belong to its
  // first frame, which then takes the frame path below; every frame after it is measured alike.
  int blockFrom = frames;
  if (frames > 0 && measuring && everyChannel && nonFinite == 0 &&
      (mTransport.mode == kHistogramContinuous || mTransport.IsPlaying()))
  {
    const bool flagged = mTransport.resetPending || mTransport.newSegment || mTransport.jumped;
    blockFrom = flagged ? 1 : 0;
  }
  for (int i = first; i < blockFrom; ++i)
  {
    double** frameInputs = inputs;
    int frameIndex = i;
    bool finite = true;
    for (int c = 0; c < channels; ++c)
      finite = finite && (!inputs[c] || std::isfinite(inputs[c][i]));
    if (!finite)
    {
      uint64_t replaced = 0;
      for (int c = 0; c < channels; ++c)
      {
        const double x = inputs[c] ? inputs[c][i] : 0.0;
        const bool bad = !std::isfinite(x);
        replaced += bad ? 1u : 0u;
        cleanFrame[c] = bad ? 0.0 : x;
      }
      mNonFiniteSamples.store(mNonFiniteSamples.load(std::memory_order_relaxed) + replaced, std::memory_order_relaxed);
      frameInputs = cleanInputs;
      frameIndex = 0;
    }

    const bool playing = mTransport.IsPlaying();
    const int32_t mode = mTransport.mode;

    if (mTransport.resetPending && playing && measuring)
    {
      ResetMeasurements();
      SetParameterValue(ParameterIndex::GraphFollowsInput, 1.0);
      QueueGuiReaction(ParameterIndex::GraphFollowsInput, kParamChangeRefresh);
    }

    if (mode != kHistogramTimeCode || syncWhenPaused || playing)
      mEngine.position = std::max<int64_t>(mTransport.position, 0);

    if (measuring && playing)
    {
      if (mTransport.newSegment)
        StartIntegrationSegment();
      if (mTransport.jumped &&
          (mode == kHistogramTimeCode || (mode == kHistogramElapsed && !mTransport.loop)))
        mEngine.RestartWindows();
      mEngine.timeCodeSamples = timeCodeSamples;
      const uint64_t ticks = mEngine.ticks100;
      mEngine.ProcessFrame(frameInputs, frameIndex);
      mEngine.UpdateIntegrationSegment(ticks);
    }
    else if (measuring && mode == kHistogramContinuous)
    {
      const uint64_t ticks = mEngine.ticks100;
      mEngine.ProcessFrame(frameInputs, frameIndex);
      mEngine.UpdateIntegrationSegment(ticks);
    }

    if (measuring && (mode == kHistogramContinuous || playing))
    {
      ++mTransport.position;
      mTransport.jumped = 0;
      mTransport.loop = 0;
      mTransport.newSegment = 0;
    }
  }

  if (blockFrom < frames)
  {
    const double* blockInputs[LoudnessEngine::kMaxChannels];
    for (int c = 0; c < channels; ++c)
      blockInputs[c] = inputs[c] + blockFrom;
    const int n = frames - blockFrom;
    if (mTransport.IsPlaying())
      mEngine.timeCodeSamples = timeCodeSamples;
    // An offline analysis hands the block to the engine's workers; the audio thread never has any.
    if (mEngine.HasBlockWorkers())
      mEngine.QueueBlock(blockInputs, n, mTransport.position);
    else
      mEngine.ProcessBlock(blockInputs, n, mTransport.position);
    mTransport.position += n;
    mTransport.jumped = 0;
    mTransport.loop = 0;
    mTransport.newSegment = 0;
  }

  // In TIME CODE mode the history index follows the host even while it is stopped.
  if (mTransport.mode == kHistogramTimeCode && !mTransport.IsPlaying())
  {
    mEngine.previousIndex10 = mEngine.index10;
    const int64_t d = static_cast<int64_t>(rate / 100.0);
    int64_t index = 0;
    if (d >= 1)
    {
      index = mTransport.position / d;
      if (index >= 2147483647 || index < 0)
        index = 0;
    }
    mEngine.index10 = static_cast<int32_t>(index);
  }

  // 9.-10.
  SetParameterValue(ParameterIndex::ElapsedSeconds, rate > 0.0 ? static_cast<double>(mTransport.position) / rate : 0.0);
  mEngine.dialogue.programmeIntegrated =
      mRecalculate.HasSelection() ? mRecalculate.readouts[kReadoutIntegrated].load() : mEngine.integrated.Get();
}

void Vantrel_Loudness_Meter::UpdateDistributions()
{
  PlugMutexLock lock(GetMutex());
  struct Feed
  {
    DistributionModel* model;
    const FloatHistorySeries* series;
    bool previousValid;
    float previous;
  };
  const Feed feeds[3] = {
      {&mLoudnessDistribution, &mEngine.shortTermHistory, mEngine.previousShortTermValid, mEngine.previousShortTerm},
      {&mTruePeakDistribution, &mEngine.truePeakHistory, mEngine.previousTruePeakValid, mEngine.previousTruePeak},
      {&mDynamicsDistribution, &mEngine.psrHistory, mEngine.previousPsrValid, mEngine.previousPsr},
  };
  const int32_t index = mEngine.index10;
  for (const Feed& feed : feeds)
  {
    DistributionModel& d = *feed.model;
    if (index == d.lastIndex)
      continue;
    // An index whose point is not written yet is not taken as counted: the point is counted
    // when it arrives (so the first point after a reset, at the reset's own index, counts).
    if (index < 0 || index >= feed.series->Length())
      continue;
    d.lastIndex = index;
    // A point written a second time (ELAPSED and TIME CODE modes) takes its old count back.
    if (feed.previousValid)
    {
      const int32_t bin = d.BinOf(feed.previous);
      if (bin >= 0 && d.Count(static_cast<size_t>(bin)) >= 1.0f)
        d.SetCount(static_cast<size_t>(bin), d.Count(static_cast<size_t>(bin)) - 1.0f);
    }
    const int32_t bin = d.BinOf(feed.series->At(index));
    if (bin >= 0)
      d.SetCount(static_cast<size_t>(bin), d.Count(static_cast<size_t>(bin)) + 1.0f);
    d.redraw.store(true, std::memory_order_relaxed);
  }
  // The clipping channels follow the new maxima.
  if (mControls.clipIndicator)
    mControls.clipIndicator->RequestRedraw();
}

void Vantrel_Loudness_Meter::ResetDsp()
{
  PlugMutexLock lock(GetMutex());
  // 2.-3.
  mBlockInputs = CountConnectedInputs();
  mBlockOutputs = CountConnectedOutputs();
  mEngine.activeChannels = static_cast<int32_t>(std::min<int64_t>(mBlockInputs, LoudnessEngine::kMaxChannels));
  SetParameterValue(ParameterIndex::TimeCodeOffset, 0.0);
  SetParameterValue(ParameterIndex::SampleRate, mSampleRate);

  // Everything that depends on the rate.
  if (mSampleRate != mLastSampleRate)
  {
    mLastSampleRate = mSampleRate;
    mEngine.SetSampleRate(mSampleRate);
    if (mLoadedSamples >= 0)
    {
      // A state loaded at another rate, before any audio: its position at the host's rate.
      mTransport.position = PositionAtRate(mLoadedSamples, mLoadedRate, mSampleRate);
      mEngine.position = mTransport.position;
      mEngine.UpdateBlockIndex10ms();
      mEngine.UpdateBlockIndex100ms();
    }
    for (int i = 0; i < kPlugParamCount; ++i)
      ParamChanged(i, kParamChangeRefresh);
    if (IsGuiThread())
    {
      if (IGraphics* gui = GetGUI())
        gui->SetAllControlsDirty(false);
    }
    else
      QueueGuiReaction(-1, kParamChangeRefresh);
    ResetGameAudio(mSampleRate);
  }

  // The dialogue front end, on every call.
  mEngine.dialogue.Init(static_cast<int32_t>(mSampleRate));

  // 6.
  UpdateDistributions();
  ParamChanged(ParameterIndex::ShowPeakMeters, kParamChangeFromHost);
}

void Vantrel_Loudness_Meter::UpdateSignalWhileStopped(double** inputs, int frames)
{
  // The overlay decides from the host's transport and the block; without a window nothing
  // shows it.
  if (PausedMeasurementsDraw* overlay = mControls.pausedOverlay)
    overlay->DetectIncomingAudio(mTransport.hostTime, inputs, frames);
}
