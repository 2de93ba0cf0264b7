#pragma once
// The meter's view of the host transport and of the measurement position.
//
// The histories are indexed by a measurement position in samples whose meaning depends on the
// histogram mode (parameter HistogramMode): ELAPSED counts measured samples since the last reset, TIME CODE
// follows the host's play position, SYSTEM TIME follows the wall clock since the measurement
// started, CONTINUOUS counts every measured sample whatever the host does. Once per audio block
// the tracker reads the host transport, detects starts, stops, jumps and loops, and decides
// whether the measurement is to be reset or a new integration segment begun; the meter's
// FeedMeter then advances the position sample by sample and clears the per-block flags.
//
// Threads: Update runs on the audio thread (or the analysis worker) under the owner's plug
// lock; RestartClock runs under the same lock. No field is atomic: every access holds the lock.
#include <algorithm>
#include <cstdint>

#include "WDL/IPlug/plugin/IPlugBase.h"

// Histogram modes (parameter HistogramMode).
enum HistogramModeCode : int32_t
{
  kHistogramElapsed = 0,
  kHistogramTimeCode = 1,
  kHistogramSystemTime = 2,
  kHistogramContinuous = 3,
};

// Seconds since local midnight now (hours x 3600 + minutes x 60 + seconds), 0 when the local
// time cannot be obtained. Any thread; no allocation.
int32_t LocalTimeOfDaySeconds();
// Re-reads the offset of local time from UTC that LocalTimeOfDaySeconds uses (time-zone and
// daylight-saving changes). Any thread but the audio thread (it may take the C library's lock).
void RefreshLocalTimeOffset();

class HostTransportTracker
{
public:
  // The clock the tracker reads; tests replace it. Returns seconds since local midnight.
  using TimeOfDayFunction = int32_t (*)();

  // A tracker of owner (which must outlive it): host time at the nothing-supplied values,
  // CONTINUOUS mode, every flag, position and time 0.
  explicit HostTransportTracker(IPlugBase* owner);

  // Reads the host transport for the coming block of `frames` frames and sets playing, jumped,
  // loop, reset pending and new segment, and in TIME CODE and SYSTEM TIME modes the position.
  // Audio thread (or analysis worker), plug lock held; never allocates.
  void Update(int64_t frames);

  // Restarts the measurement clock: position 0 unless in TIME CODE mode, start time of day =
  // now, reset pending cleared. Plug lock held.
  void RestartClock();

  // True when samples count as played in this block (playing or force playing).
  bool IsPlaying() const { return playing != 0 || forcePlaying != 0; }
  // True when the transport started in this block.
  bool JustStarted() const { return IsPlaying() && wasPlaying == 0; }
  // True when the host supplied no transport information in the last Update.
  bool HostSuppliedNothing() const { return !hostSupplied; }

  // Fields in this order (see the class comment).
  IPlugBase* owner = nullptr;
  HostTimeInfo hostTime;
  int32_t mode = kHistogramContinuous;
  uint8_t playing = 0;
  uint8_t wasPlaying = 0;
  uint8_t forcePlaying = 0;      // counts as playing whenever set; the offline analysis may set it
  int64_t lastBlockFrames = 0;
  int64_t position = 0;          // measurement position in samples
  int32_t startTimeOfDay = 0;    // seconds since local midnight at the last clock restart
  int32_t secondsSinceStart = 0; // SYSTEM TIME: seconds between the clock restart and the start
  uint8_t jumped = 0;
  uint8_t loop = 0;
  uint8_t autoReset = 0;         // parameter AutoReset
  uint8_t resetPending = 0;
  uint8_t newSegment = 0;

  // Whether the last Update found transport information from the host.
  bool hostSupplied = false;
  // The clock (LocalTimeOfDaySeconds unless a test replaces it).
  TimeOfDayFunction timeOfDay = &LocalTimeOfDaySeconds;

  // Host id whose position reports are coarse: one more second of tolerance.
  static constexpr int kHostCoarsePosition = 36;
};
