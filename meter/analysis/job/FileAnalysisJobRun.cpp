// The offline analysis job: hold off live metering, open the input,
// measure it, normalise with verification passes, write the result, give the meter back.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/analysis/io/BlockReadAhead.h"
#include "meter/analysis/io/BroadcastWaveWriter.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/normalization/NormalizationFitter.h"
#include "meter/analysis/normalization/NormalizedOutputNaming.h"

using namespace ParameterIndex;

namespace {

double NowMs()
{
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int32_t Percent(uint64_t done, uint64_t total)
{
  if (total == 0)
    return 100;
  const double p = std::floor(static_cast<double>(done) / static_cast<double>(total) * 100.0);
  return static_cast<int32_t>(std::clamp(p, 0.0, 100.0));
}

double RoundToTenth(double x)
{
  return std::round(x * 10.0) / 10.0;  // std::round: halves away from zero
}

// Whether any of the samples is finite and beyond kMaxMeasurableSample. Four at a time: nearly
// every block has none, and only a block that has one is walked sample by sample.
bool AnyBeyondMeasurable(const float* in, size_t count)
{
  // 1e6 is a float exactly, so the float comparison is the double one.
  constexpr float kLimit = static_cast<float>(kMaxMeasurableSample);
  static_assert(static_cast<double>(kLimit) == kMaxMeasurableSample);
  size_t k = 0;
#if defined(__SSE2__)
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 limit = _mm_set1_ps(kLimit);
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  __m128 any = _mm_setzero_ps();
  for (; k + 4 <= count; k += 4)
  {
    const __m128 a = _mm_andnot_ps(sign, _mm_loadu_ps(in + k));
    // NaN compares false both ways; an infinity is above the largest finite value.
    any = _mm_or_ps(any, _mm_and_ps(_mm_cmpgt_ps(a, limit), _mm_cmple_ps(a, largest)));
  }
  if (_mm_movemask_ps(any) != 0)
    return true;
#endif
  for (; k < count; ++k)
  {
    const double x = in[k];
    if (std::isfinite(x) && std::fabs(x) > kMaxMeasurableSample)
      return true;
  }
  return false;
}

// Channel c of `frames` interleaved frames into out[c], each sample times `gain` in double.
void Deinterleave(const float* in, int channels, int usable, int64_t frames, double gain, double* const* out)
{
  int64_t f = 0;
#if defined(__SSE2__)
  if (channels == 2 && usable == 2)
  {
    const __m128d g = _mm_set1_pd(gain);
    double* left = out[0];
    double* right = out[1];
    for (; f + 2 <= frames; f += 2)
    {
      const __m128 lr = _mm_loadu_ps(in + 2 * f);  // L0 R0 L1 R1
      const __m128d a = _mm_cvtps_pd(lr);          // L0 R0
      const __m128d b = _mm_cvtps_pd(_mm_movehl_ps(lr, lr));  // L1 R1
      _mm_storeu_pd(left + f, _mm_mul_pd(_mm_unpacklo_pd(a, b), g));
      _mm_storeu_pd(right + f, _mm_mul_pd(_mm_unpackhi_pd(a, b), g));
    }
  }
#endif
  for (; f < frames; ++f)
    for (int c = 0; c < usable; ++c)
      out[c][f] = static_cast<double>(in[f * channels + c]) * gain;
}

}  // namespace

// ---- The task -----------------------------------------------------------------------------------

void FileAnalysisJob::AnalysisTask(const AnalysisJobSettings& settings)
{
  mJob = settings;
  mMeterHeld = false;
  mPrepared = false;
  mRestored = false;
  mRateChanged = false;
  mWriter.reset();
  try
  {
    RunAnalysis(settings);
  }
  catch (const std::bad_alloc&)
  {
    RecoverFromException(kAnalysisErrorOutOfMemory);
  }
  catch (...)
  {
    RecoverFromException(kAnalysisErrorUnexpected);
  }
  // Whatever happened above, live metering is never left held off and the job never ends
  // without a final state.
  if (mMeterHeld)
    ReleaseMeter();
  const int32_t status = Status();
  if (status < kAnalysisFinished || status > kAnalysisCancelled)
  {
    if (error.load() == kAnalysisErrorNone)
      error.store(kAnalysisErrorUnexpected);
    reader.status.store(kAnalysisFailed, std::memory_order_release);
  }
  const int32_t final = Status();
  if ((final == kAnalysisFinished || final == kAnalysisCancelled) && mJob.id == mLatestJob.load() &&
      ParamOn(AnalyzeAutoExport) && mAutoExportHandler)
    mAutoExportHandler();
  mTasksEnded.fetch_add(1);
}

void FileAnalysisJob::RunAnalysis(const AnalysisJobSettings& s)
{
  // What the job changes and gives back.
  error.store(kAnalysisErrorNone);
  {
    std::lock_guard<std::mutex> lock(mResultsMutex);
    mOutputPaths.clear();
    mChannelNames.clear();
    mErrorTitle.clear();
    mStatusText.clear();
    mLeftColumn.clear();
    mRightColumn.clear();
    mErrorDetail.clear();
    mFailureCause.clear();
    mOutOfRange = OutOfRangeSamples();
  }
  mLayout = s.layout;
  mSavedHistogramMode = static_cast<int32_t>(Param(HistogramMode));
  mSavedLayoutParam = static_cast<int32_t>(Param(ChannelLayout));
  mSavedRate = mMeter.GetSampleRate();
  attempt.store(0);
  remainingMeasure.store(-1);
  remainingWrite.store(-1);
  mShownNormalize.store(s.normalize);

  // Live metering is held off: the audio block only clears its outputs.
  mMeter.AnalysisHoldsMeterFlag().store(1);
  mMeterHeld = true;

  // The block in progress (if any) finishes first.
  for (int sleeps = 0; mMeter.AudioProcessingFlag().load() != 0; ++sleeps)
  {
    if (IsCancelled())
      return EndEarly(kAnalysisCancelled, kAnalysisErrorCancelled);
    if (sleeps >= kDspWaitSleeps)
      return EndEarly(kAnalysisFailed, kAnalysisErrorDspNotBlocked);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The input: one file, or a multi-mono set matched to the channels.
  bool opened = false;
  if (s.paths.size() == 1)
    opened = reader.Open(s.paths.front());
  else if (s.paths.size() >= 2)
    opened = reader.OpenMultiMono(s.paths, !s.keepFileOrder, ResolveLayoutThrough(mMeter.Plug(), s.layout));
  if (!opened)
  {
    if (!reader.RefusalReason().empty())
    {
      const std::string& file = reader.RefusedFile();
      const std::string name = file.substr(file.find_last_of('/') + 1);
      std::lock_guard<std::mutex> lock(mResultsMutex);
      mErrorDetail = reader.HeaderProblem().empty() ? kAnalysisDetailSetMismatch : kAnalysisDetailHeaderRefused;
      mFailureCause = (name.empty() ? std::string() : EscapeControlBytes(name) + ": ") + reader.RefusalReason();
    }
    const int32_t code = reader.error.load();
    return EndEarly(kAnalysisFailed, code > 0 ? code : kAnalysisErrorDecoding);
  }

  // A cancel that arrived while the file opened.
  if (IsCancelled())
    return EndEarly(kAnalysisCancelled, kAnalysisErrorCancelled);

  // The checks that need no meter come before the meter is touched, so that a file the job
  // cannot measure leaves the live measurement as it was.
  if (!IsAcceptedChannelCount(reader.Channels()))
    return EndEarly(kAnalysisFailed, kAnalysisErrorChannelCount);
  if (reader.TotalFrames() == 0)
  {
    // A header with no audio behind it: the block buffers refuse it with their error code;
    // the detail says what it was.
    std::lock_guard<std::mutex> lock(mResultsMutex);
    mErrorDetail = kAnalysisDetailNoFrames;
  }
  if (!reader.SetBlockSize(measuringBlockSize))
  {
    const int32_t code = reader.error.load();
    return EndEarly(kAnalysisFailed, code > 0 ? code : kAnalysisErrorWriting);
  }
  // A normalisation whose output could never be named fails now, not after every pass.
  if (s.normalize == 1 && !OutputNamesFit(reader.Paths(), reader.Labels()))
  {
    {
      std::lock_guard<std::mutex> lock(mResultsMutex);
      mErrorDetail = kAnalysisDetailNameTooLong;
    }
    return EndEarly(kAnalysisFailed, kAnalysisErrorWriting);
  }
  if (s.normalize == 1 && !OutputPathsFit(reader.Paths(), reader.Labels(), s.normalizationFolder))
  {
    {
      std::lock_guard<std::mutex> lock(mResultsMutex);
      mErrorDetail = kAnalysisDetailPathTooLong;
    }
    return EndEarly(kAnalysisFailed, kAnalysisErrorWriting);
  }

  // The meter measures the file from an empty measurement at the file's rate. From here on
  // every ending gives the meter's settings back.
  mPrepared = true;
  SetParam(GraphFollowsInput, 1.0);
  SetParam(InvertTimeCount, 1.0);
  SetParam(HistogramMode, kHistogramContinuous);
  {
    PlugMutexLock lock(mMeter.GetMutex());
    mRateChanged = true;
    mMeter.SetSampleRate(static_cast<double>(reader.SampleRate()));
    mMeter.ResetMeasurements();
    mMeter.ResetDsp();
    HostTransportTracker& t = mMeter.GetTransport();
    t.forcePlaying = 1;
    if (t.mode != kHistogramTimeCode)
      t.position = 0;
    t.startTimeOfDay = LocalTimeOfDaySeconds();
    t.resetPending = 0;
  }
  SetParam(MeasurementRunning, 1.0);

  if (IsCancelled())
    return FailJob(kAnalysisCancelled, kAnalysisErrorCancelled, {}, {}, {}, {}, false);

  // The graph window covers the whole file when asked to.
  const double rate = static_cast<double>(reader.SampleRate());
  if (ParamOn(AutoGraphWindowSize) && rate > 0.0)
    SetParam(CustomGraphWindowSeconds, std::ceil(static_cast<double>(reader.TotalFrames()) / rate));

  // The configuration follows the file when its channel count differs.
  {
    PlugMutexLock lock(mMeter.GetMutex());
    resultsAvailable.store(1);
    if (ChannelCountForLayout(mMeter.Plug(), mLayout) != reader.Channels())
      mLayout = LayoutForChannelCount(reader.Channels());
    SetParam(ChannelLayout, mLayout);
    mMeter.ResetDsp();
  }

  // The first measuring pass.
  reader.status.store(kAnalysisMeasuring);
  if (!MeasureFile(1.0))
    return;

  // Normalisation: fit, verify, write.
  if (s.normalize == 1)
  {
    double gain = 1.0;
    if (!Normalize(gain))
      return;
    if (!WriteOutput(gain))
      return;
  }

  FinishJob();
}

// ---- Normalisation --------------------------------------------------------------------------------

bool FileAnalysisJob::Normalize(double& gain)
{
  // Each fit looks at the latest measurement: the first pass, then every verification pass,
  // the last one included (a file that verifies on the last pass is written).
  for (int32_t i = 0;; ++i)
  {
    reader.status.store(kAnalysisNormalizing);
    reader.progress.store(0);
    attempt.store(std::min(i, std::max(attemptLimit - 1, 0)));

    const double hitRange = ParamOn(NormalizationRequireHittingTarget) ? RoundToTenth(Param(NormalizationTargetHitRange)) : -1.0;
    NormalizationFitter fitter(&mMeter.Plug());
    if (!fitter.Fit(mMeter.Plug(), mMeter.GetEngine(), hitRange))
    {
      FailJob(kAnalysisFailed, kAnalysisErrorNormalization, "NORMALIZATION ERROR", fitter.statusText, fitter.leftColumn,
              fitter.rightColumn);
      return false;
    }
    gain *= fitter.linearGain;
    if (std::fabs(fitter.gainChange) < 0.01)
      return true;

    if (i >= attemptLimit)
    {
      char message[128];
      const int n = std::snprintf(message, sizeof(message), "Failed to normalize and verify after %i attempts.",
                                  static_cast<int>(attemptLimit));
      if (n < 0 || n >= static_cast<int>(sizeof(message)))
        throw std::runtime_error("Error during formatting.");
      FailJob(kAnalysisFailed, kAnalysisErrorNormalization, "NORMALIZATION ERROR", message, "VERIFICATION", "ERROR");
      return false;
    }

    // A verification pass with the accumulated gain.
    mMeter.ResetMeasurements();
    if (!MeasureFile(gain))
      return false;
  }
}

// ---- Writing ------------------------------------------------------------------------------------

bool FileAnalysisJob::WriteOutput(double gain)
{
  LoudnessEngine& engine = mMeter.GetEngine();
  const int32_t format = static_cast<int32_t>(Param(NormalizationFileFormat));
  reader.Rewind();
  reader.status.store(kAnalysisWriting);
  reader.progress.store(0);

  const std::string summary = MakeResultSummary(mMeter.Plug(), engine, mLayout, reader.IsMultiMono());
  std::vector<std::string> paths = MakeOutputPaths(mMeter.Plug(), reader, mJob.normalizationFolder, summary);
  if (paths.empty())
  {
    FailJob(kAnalysisFailed, kAnalysisErrorExportFolderMissing);
    return false;
  }

  auto writer = std::make_unique<BroadcastWaveWriter>();
  if (!writer->Open(mMeter.Plug(), paths, engine, reader, format, ParamOn(DialReadouts), ParamOn(WriteBextMetadata),
                    ParamOn(AlwaysExportMultiMono), mLayout))
  {
    // Open removes whatever it had created.
    FailWriting(writer->Error());
    return false;
  }
  mWriter = std::move(writer);

  if (!reader.SetBlockSize(writingBlockSize))
  {
    FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
    return false;
  }

  mClock.Restart();
  const uint64_t total = reader.TotalFrames();
  const int channels = reader.Channels();
  uint64_t written = 0;
  while (written < total)
  {
    if (!ReadNextBlock())
      return false;
    const int64_t n = reader.FramesRead();
    if (n < 1)
      break;
    float* block = reader.Block();
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(channels);
    // A NaN or infinite source sample was measured as 0, and is written as 0.
    for (size_t k = 0; k < count; ++k)
      block[k] = std::isfinite(block[k]) ? static_cast<float>(static_cast<double>(block[k]) * gain) : 0.0f;
    if (!mWriter->WriteBlock(block, n))
    {
      FailWriting(mWriter->Error());
      return false;
    }
    written += static_cast<uint64_t>(n);
    mClock.Update();
    reader.progress.store(Percent(written, total));
    const int32_t left = mClock.RemainingSeconds(written, total);
    remainingWrite.store(written > 0 && left > 0 ? left : -1);
    mPendingAllDirty.store(true);
  }

  if (!mWriter->Finish())
  {
    FailWriting(mWriter->Error());
    return false;
  }
  std::vector<std::string> done;
  for (const auto& file : mWriter->files)
    done.push_back(file->Path());
  mWriter.reset();
  std::lock_guard<std::mutex> lock(mResultsMutex);
  mOutputPaths = done;
  return true;
}

void FileAnalysisJob::FailWriting(int error)
{
  // What the system said about the write (a full disk, a replaced temporary file) goes with the
  // error, so that the message can name it.
  if (error != 0)
  {
    std::lock_guard<std::mutex> lock(mResultsMutex);
    mErrorDetail = std::string(kAnalysisDetailWriteFailed) + FileFailureText(error);
  }
  FailJob(kAnalysisFailed, kAnalysisErrorWriting);
}

void FileAnalysisJob::DiscardOutput() noexcept
{
  if (!mWriter)
    return;
  // A failed or cancelled normalisation leaves no file that looks like a result: the files
  // being written go with their temporary names, and any of the set already named goes too.
  try
  {
    mWriter->Discard();
  }
  catch (...)
  {
  }
  mWriter.reset();
}

// ---- Measuring --------------------------------------------------------------------------------

bool FileAnalysisJob::MeasureFile(double gain)
{
  if (!reader.Rewind())
  {
    FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
    return false;
  }
  reader.progress.store(0);
  mPaceAccumulatedMs = 0.0;
  mPaceSleepMs = 4;
  drawCounter.store(0);
  mPaceStampNs = static_cast<int64_t>(NowMs() * 1e6);
  mClock.Restart();

  const uint64_t total = reader.TotalFrames();
  const int channels = reader.Channels();
  const int usable = std::min(channels, ChannelBlockBuffers::kChannels);
  ChannelBlockBuffers& buffers = reader.ChannelBuffers();
  for (int c = 0; c < ChannelBlockBuffers::kChannels; ++c)
    mChannelPointers[static_cast<size_t>(c)] = buffers.channels[c].empty() ? nullptr : buffers.channels[c].data();
  LoudnessEngine& engine = mMeter.GetEngine();
  GraphViewModel& view = mMeter.GetGraphView();

  // The true peak and the speech detector run on worker threads while this pass feeds the
  // engine; they go when the pass ends, however it ends.
  struct BlockWorkersScope
  {
    MeterAccess& meter;
    explicit BlockWorkersScope(MeterAccess& m) : meter(m)
    {
      PlugMutexLock lock(meter.GetMutex());
      try
      {
        meter.GetEngine().SetBlockWorkers(true);
      }
      catch (const std::exception&)
      {
        // Without the threads the engine measures on this thread alone: the same results.
      }
    }
    ~BlockWorkersScope()
    {
      PlugMutexLock lock(meter.GetMutex());
      try
      {
        meter.GetEngine().SetBlockWorkers(false);  // measures the block still queued
      }
      catch (...)
      {
      }
    }
  } workers(mMeter);

  uint64_t done = 0;
  uint64_t length = total;
  // Finite samples far beyond full scale give no loudness that means anything: the pass goes on
  // only to count them, and the job fails naming them.
  OutOfRangeSamples outOfRange;
  // The blocks are decoded on a thread of their own, a few ahead of the measurement.
  BlockReadAhead ahead(reader);
  // A file found cut short while it is read has its length shortened to the frames it held.
  while (done < length)
  {
    if (IsCancelled())
    {
      ahead.Stop();
      FailJob(kAnalysisCancelled, kAnalysisErrorCancelled);
      return false;
    }
    const BlockReadAhead::Block& block = ahead.Next();
    if (!block.ok)
    {
      ahead.Stop();
      // A read refused because of the stop flag is a cancel, not a damaged file.
      if (reader.status.load() == kAnalysisCancelled || IsCancelled())
        FailJob(kAnalysisCancelled, kAnalysisErrorCancelled);
      else
        FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
      return false;
    }
    length = block.totalFrames;
    const int64_t n = std::min<int64_t>(block.frames, buffers.frames);
    if (n < 1)
    {
      if (block.declaredFrames > 0)
        return EndPass(outOfRange);  // measured over the frames present; the declared length is reported
      // Decoders whose length is an estimate may end a little early; a file that ends far
      // before the length its header declares was cut short.
      const uint64_t tolerance = std::max<uint64_t>(total / 100, static_cast<uint64_t>(reader.SampleRate()) / 2);
      if (total - done > tolerance)
      {
        ahead.Stop();
        FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
        return false;
      }
      return EndPass(outOfRange);
    }

    const float* in = block.samples.data();
    const bool beyond = AnyBeyondMeasurable(in, static_cast<size_t>(n) * static_cast<size_t>(channels));
    for (int64_t k = 0; beyond && k < n * channels; ++k)
    {
      const double x = in[k];
      if (std::isfinite(x) && std::fabs(x) > kMaxMeasurableSample)
      {
        if (outOfRange.count++ == 0)
        {
          outOfRange.firstFrame = done + static_cast<uint64_t>(k / channels);
          outOfRange.firstChannel = static_cast<int32_t>(k % channels);
          outOfRange.firstValue = x;
        }
      }
    }
    if (outOfRange.count == 0)
    {
      Deinterleave(in, channels, usable, n, gain, mChannelPointers.data());
      PlugMutexLock lock(mMeter.GetMutex());
      engine.activeChannels = usable;
      mMeter.FeedMeter(mChannelPointers.data(), static_cast<int>(n), usable);
    }

    done += static_cast<uint64_t>(n);
    mClock.Update();
    reader.progress.store(Percent(done, length));
    const int32_t left = mClock.RemainingSeconds(done, length);
    remainingMeasure.store(done > 0 && left > 0 ? left : -1);
    view.rebuildRequested.store(true);
    view.redrawRequested.store(true);
    // The window redraws on its own thread (ApplyPendingGuiUpdates); the worker touches no control.
    mPendingAllDirty.store(true);
    Pace();
  }
  return EndPass(outOfRange);
}

bool FileAnalysisJob::EndPass(const OutOfRangeSamples& outOfRange)
{
  if (outOfRange.count == 0)
    return true;
  {
    std::lock_guard<std::mutex> lock(mResultsMutex);
    mErrorDetail = kAnalysisDetailOutOfRange;
    mOutOfRange = outOfRange;
  }
  FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
  return false;
}

bool FileAnalysisJob::ReadNextBlock()
{
  if (IsCancelled())
  {
    FailJob(kAnalysisCancelled, kAnalysisErrorCancelled);
    return false;
  }
  if (reader.ReadBlock())
    return true;
  // A read refused because of the stop flag is a cancel, not a damaged file.
  if (reader.status.load() == kAnalysisCancelled || IsCancelled())
    FailJob(kAnalysisCancelled, kAnalysisErrorCancelled);
  else
    FailJob(kAnalysisFailed, kAnalysisErrorDecoding);
  return false;
}

void FileAnalysisJob::Pace()
{
  // Only a window that draws needs the time; without one (the command-line tool, a closed
  // window) the passes run at full speed.
  if (!mPacing.load(std::memory_order_relaxed))
    return;
  const double now = NowMs();
  mPaceAccumulatedMs += now - static_cast<double>(mPaceStampNs) * 1e-6;
  if (mPaceAccumulatedMs >= 20.0)
  {
    if (drawCounter.exchange(0) != 0)
      --mPaceSleepMs;
    else
      ++mPaceSleepMs;
    mPaceSleepMs = std::clamp(mPaceSleepMs, 0, 4);
    if (mPaceSleepMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(mPaceSleepMs));
    mPaceAccumulatedMs = 0.0;
  }
  mPaceStampNs = static_cast<int64_t>(NowMs() * 1e6);
}

// ---- Endings ----------------------------------------------------------------------------------

void FileAnalysisJob::RestoreSampleRate()
{
  if (!mRateChanged)
    return;
  const double current = mMeter.GetSampleRate();
  if (current != mSavedRate && current > 0.0)
  {
    HostTransportTracker& t = mMeter.GetTransport();
    const double scaled = std::trunc(static_cast<double>(t.position) * (mSavedRate / current));
    t.position = scaled > 0.0 ? static_cast<int64_t>(scaled) : 0;
  }
  mMeter.SetSampleRate(mSavedRate);
  mRateChanged = false;
  mMeter.ResetDsp();
}

void FileAnalysisJob::ReleaseMeter() noexcept
{
  mMeter.AnalysisHoldsMeterFlag().store(0);
  mMeterHeld = false;
}

void FileAnalysisJob::QueueTimeCodeSync()
{
  // The export range covers the whole measurement: START 0, END the elapsed time. The values
  // are stored now; the controls showing them follow on the GUI thread.
  if (IParam* start = mMeter.GetParam(ExportStartTimeCode))
    start->Set(0.0);
  if (IParam* end = mMeter.GetParam(ExportEndTimeCode))
    end->Set(Param(ElapsedSeconds));
  mPendingTimeCodeSync.store(true);
}

void FileAnalysisJob::RestoreMeter()
{
  if (mRestored)
    return;
  mRestored = true;
  struct Release
  {
    FileAnalysisJob* job;
    ~Release() { job->ReleaseMeter(); }
  } release{this};

  PlugMutexLock lock(mMeter.GetMutex());
  if (mPrepared)
  {
    if (static_cast<int32_t>(Param(HistogramMode)) != mSavedHistogramMode)
      SetParam(HistogramMode, mSavedHistogramMode, kParamChangeRefresh);
    // The meter stays paused and shows the file's measurement.
    SetParam(MeasurementRunning, 0.0);
    HostTransportTracker& t = mMeter.GetTransport();
    t.forcePlaying = 0;
    if (static_cast<int32_t>(Param(HistogramMode)) != kHistogramContinuous)
      t.resetPending = 1;
    if (ParamOn(AutoSyncTimeCode))
      QueueTimeCodeSync();
  }
  reader.ReleaseBlockBuffers();
  if (mPrepared && ParamOn(AnalyzeAutoRestoreChannelPreset) && Param(MiscParam158) == -1.0)
    SetParam(MiscParam158, mSavedLayoutParam);
}

void FileAnalysisJob::EndEarly(int32_t status, int32_t code)
{
  {
    PlugMutexLock lock(mMeter.GetMutex());
    RestoreMeter();
    reader.Close();
    error.store(code);
  }
  reader.status.store(status, std::memory_order_release);
}

void FileAnalysisJob::FailJob(int32_t status, int32_t code, const std::string& title, const std::string& statusText,
                          const std::string& left, const std::string& right, bool withTexts)
{
  DiscardOutput();
  {
    PlugMutexLock lock(mMeter.GetMutex());
    if (withTexts)
      SetAnalysisTexts(mLayout, true);
    {
      std::lock_guard<std::mutex> results(mResultsMutex);
      mChannelNames = ChannelNamesForLayout(mMeter.Plug(), mLayout);
      mErrorTitle = title;
      mStatusText = statusText;
      mLeftColumn = left;
      mRightColumn = right;
    }
    RestoreSampleRate();
    RestoreMeter();
    reader.Close();
    resultsAvailable.store(1);
    error.store(code);
    if (IParam* offset = mMeter.GetParam(TimeCodeOffset))
      offset->Set(reader.SampleRate() > 0 ? static_cast<double>(reader.TimeReference()) / reader.SampleRate() : 0.0);
    if (ParamOn(AutoSyncTimeCode))
      QueueTimeCodeSync();
    mPendingAllDirty.store(true);
  }
  // Release: whoever reads the failed state with acquire sees the error code and texts above.
  reader.status.store(status, std::memory_order_release);
}

void FileAnalysisJob::FinishJob()
{
  SetAnalysisTexts(mLayout, false);
  const int32_t final = Status() == kAnalysisCancelled ? kAnalysisCancelled : kAnalysisFinished;
  {
    PlugMutexLock lock(mMeter.GetMutex());
    {
      std::lock_guard<std::mutex> results(mResultsMutex);
      mChannelNames = ChannelNamesForLayout(mMeter.Plug(), mLayout);
    }
    RestoreSampleRate();
    RestoreMeter();
    reader.Close();
    resultsAvailable.store(1);
    if (IParam* offset = mMeter.GetParam(TimeCodeOffset))
      offset->Set(reader.SampleRate() > 0 ? static_cast<double>(reader.TimeReference()) / reader.SampleRate() : 0.0);
    if (ParamOn(AutoSyncTimeCode))
      QueueTimeCodeSync();
    mPendingAllDirty.store(true);
  }
  reader.status.store(final);
}

void FileAnalysisJob::RecoverFromException(int32_t code) noexcept
{
  DiscardOutput();
  try
  {
    PlugMutexLock lock(mMeter.GetMutex());
    RestoreSampleRate();
  }
  catch (...)
  {
  }
  try
  {
    RestoreMeter();
  }
  catch (...)
  {
  }
  ReleaseMeter();
  try
  {
    reader.Close();
  }
  catch (...)
  {
  }
  if (mPrepared)
    resultsAvailable.store(1);
  error.store(code);
  reader.status.store(kAnalysisFailed, std::memory_order_release);
}
