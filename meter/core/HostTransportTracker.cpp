#include "meter/core/HostTransportTracker.h"

#include "meter/core/ParameterTable.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

// Offset of local time from UTC in seconds, refreshed off the audio thread: converting to local
// time may take the C library's time-zone lock, which the audio thread must never wait for.
std::atomic<int64_t> gLocalOffsetSeconds{0};
std::atomic<bool> gLocalOffsetKnown{false};

// Rounds to the nearest integer (halves away from zero); non-finite values give fallback.
int64_t RoundOr(double x, int64_t fallback)
{
  if (!std::isfinite(x) || std::fabs(x) > 9.0e18)
    return fallback;
  return static_cast<int64_t>(std::llround(x));
}

}  // namespace

// Refreshes the cached offset of local time from UTC. Any thread but the audio thread.
void RefreshLocalTimeOffset()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
  {
    gLocalOffsetKnown.store(false);
    return;
  }
  gLocalOffsetSeconds.store(static_cast<int64_t>(local.tm_gmtoff));
  gLocalOffsetKnown.store(true);
}

int32_t LocalTimeOfDaySeconds()
{
  if (!gLocalOffsetKnown.load(std::memory_order_relaxed))
    return 0;
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
    return 0;
  const int64_t local = static_cast<int64_t>(ts.tv_sec) + gLocalOffsetSeconds.load(std::memory_order_relaxed);
  int64_t day = local % 86400;
  if (day < 0)
    day += 86400;
  return static_cast<int32_t>(day);
}

HostTransportTracker::HostTransportTracker(IPlugBase* plug) : owner(plug)
{
  RefreshLocalTimeOffset();
}

void HostTransportTracker::RestartClock()
{
  if (mode != kHistogramTimeCode)
    position = 0;
  startTimeOfDay = timeOfDay ? timeOfDay() : 0;
  resetPending = 0;
}

void HostTransportTracker::Update(int64_t frames)
{
  // The previous block's tempo and position, then this block's transport.
  const double previousTempo = hostTime.tempo;
  const int64_t previousPos = RoundOr(hostTime.samplePos, -1);
  if (owner)
    owner->GetTimeInfo(hostTime);

  // Did the host supply anything?
  const HostTimeInfo nothing;
  hostSupplied = !(hostTime.tempo == nothing.tempo && hostTime.samplePos == nothing.samplePos &&
                   hostTime.ppqPos == nothing.ppqPos && hostTime.lastBar == nothing.lastBar &&
                   hostTime.cycleStart == nothing.cycleStart && hostTime.cycleEnd == nothing.cycleEnd &&
                   hostTime.numerator == nothing.numerator && hostTime.denominator == nothing.denominator &&
                   hostTime.transportIsRunning == nothing.transportIsRunning &&
                   hostTime.transportLoopEnabled == nothing.transportLoopEnabled);

  // Playing.
  wasPlaying = playing;
  if (!hostSupplied)
    playing = 1;
  else
    playing = (hostTime.transportIsRunning != 0 || forcePlaying != 0) ? 1 : 0;

  // Positions.
  const int64_t pos = RoundOr(hostTime.samplePos, -1);
  const int64_t prev = previousPos == -1 ? pos : previousPos;

  // The cycle in samples.
  const double rate = owner ? owner->GetSampleRate() : 44100.0;
  const double samplesPerQuarter = hostTime.tempo > 0.0 ? 60.0 / hostTime.tempo * rate : 0.0;
  const int64_t cycleStart = RoundOr(samplesPerQuarter * hostTime.cycleStart, -1);
  const int64_t cycleEnd = RoundOr(samplesPerQuarter * hostTime.cycleEnd, -1);

  // 6.-8. Jumps and loops.
  jumped = 0;
  loop = 0;
  int64_t tolerance = std::max<int64_t>(8192, 2 * (lastBlockFrames + frames));
  if (owner && owner->GetHost() == kHostCoarsePosition)
    tolerance += static_cast<int64_t>(rate);
  jumped = std::llabs(pos - prev) > tolerance ? 1 : 0;
  if (hostTime.tempo != previousTempo)
    jumped = 0;
  else if (jumped && cycleStart != cycleEnd)
    loop = (std::llabs(cycleStart - pos) <= tolerance && std::llabs(cycleEnd - prev) <= tolerance) ? 1 : 0;

  const bool justStarted = JustStarted();
  auto param = [this](int index) {
    const IParam* p = owner ? owner->GetParam(index) : nullptr;
    return p && p->GetBool();
  };

  // By mode; `resetCheck` is step 10.
  bool resetCheck = false;
  switch (mode)
  {
  case kHistogramContinuous:
    jumped = 0;
    loop = 0;
    newSegment = 0;
    break;
  case kHistogramElapsed:
  {
    if (!autoReset)
      jumped = 0;
    const bool resetOnLoop = param(ParameterIndex::ResetOnTransportLoop);
    if (jumped && (!loop || resetOnLoop))
    {
      newSegment = 1;
      position = 0;
    }
    resetCheck = autoReset && !(loop && !resetOnLoop);
    break;
  }
  case kHistogramTimeCode:
    if (jumped)
      newSegment = 1;
    if (((playing && (jumped || justStarted)) || param(ParameterIndex::SyncPlayheadWhenPaused)) && hostSupplied)
      position = pos < 0 ? 0 : pos;
    resetCheck = autoReset != 0;
    break;
  case kHistogramSystemTime:
    if (!autoReset)
      jumped = 0;
    if (justStarted)
    {
      const int32_t now = timeOfDay ? timeOfDay() : 0;
      secondsSinceStart = now - startTimeOfDay;
      const int64_t p = RoundOr(static_cast<double>(secondsSinceStart) * rate, 0);
      position = p > 0 ? p : 0;
    }
    resetCheck = autoReset && !loop;
    break;
  default:
    break;
  }

  // A reset at the next measured sample.
  if (resetCheck && (jumped || justStarted))
    resetPending = 1;

  // 11.
  lastBlockFrames = frames;
}
