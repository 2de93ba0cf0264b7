#pragma once
// One channel of double-precision samples from one sample rate to another, either through a
// windowed-sinc filter bank (the dialogue front end brings every input rate to 16000 Hz) or by
// linear interpolation wrapped in biquad low-pass passes (the game voices bring 32000 Hz sounds
// to the host rate).
//
// Output-driven use: PrepareInput(frames wanted) says how many input samples to write and where;
// the caller writes exactly those, then ProduceOutput collects the output. In steady state each
// cycle yields exactly the number of output samples asked for.
//
// A resampler belongs to one thread (the one that feeds it). PrepareInput may allocate when the
// request grows; after the first cycles at a fixed request size it no longer does.
#include <cstdint>

#include "WDL/IPlug/util/HeapBuffer.h"

// One biquad low-pass shared by all passes of a resampler; pass i keeps history set i.
class ResamplerLowPass {
public:
  static constexpr int kMaxPasses = 256;

  // Sets the coefficients for a normalised cutoff (fraction of Nyquist) and quality factor;
  // nothing changes when the cutoff is within 1e-6 of the current one.
  void SetParams(double cutoff, double q);
  // Filters count samples in place with history set (0 .. kMaxPasses - 1; others do nothing).
  void Apply(double* samples, int count, int historySet);
  // Zeroes every history set.
  void ResetHistory();

private:
  struct History {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  double mLastPosition = -1.0;
  double mA1 = 0, mA2 = 0, mB0 = 0, mB1 = 0, mB2 = 0;
  History mHistory[kMaxPasses];
};

class SincResampler {
public:
  // Linear mode, one low-pass pass, no table, both rates 44100.
  SincResampler();
  ~SincResampler();
  SincResampler(const SincResampler&) = delete;
  SincResampler& operator=(const SincResampler&) = delete;

  // A sinc size of at least 4 (made even, at most 8192) selects sinc mode with phaseCount
  // phases (clamped to 1 .. 8192) and no low-pass passes; a smaller one selects linear mode
  // with filterCount passes (0 .. 256) and releases the table. Takes effect at the next cycle.
  void SetMode(bool interpolate, int filterCount, int sincSize, int phaseCount);
  // Cutoff of the low-pass passes as a fraction of the lower Nyquist frequency, and their Q.
  void SetFilter(float position, float q);
  // Each rate is raised to at least 1 Hz (and limited to 1e9 Hz); when either differs from the
  // stored one, both are stored and the ratio becomes in / out.
  void SetRates(double inRate, double outRate);
  // Back to the start state of a stream: no buffered input, position 0, filter histories zero.
  // The table stays as built.
  void Reset();

  // Returns how many input samples the caller must write at *input before the next
  // ProduceOutput for outFrames output samples (fewer than the full request when memory runs
  // short; 0 when none could be had).
  int PrepareInput(int outFrames, double** input);
  // Takes the inFrames samples written since PrepareInput (fewer than requested flushes the
  // stream with zeros) and writes at most outFrames output samples to out. Returns the number
  // written; 0 when no sinc table could be built.
  int ProduceOutput(double* out, int inFrames, int outFrames);

  double GetRatio() const { return mRatio; }
  int GetTaps() const { return mTaps; }
  // Phases of the built table and whether output positions fall on its grid (valid after the
  // first ProduceOutput in sinc mode).
  int GetBuiltPhases() const { return mBuiltPhases; }
  bool IsExactPhase() const { return mExact; }
  double GetBuiltCutoff() const { return mBuiltCutoff; }

private:
  // Returns the filter bank for the cutoff (fraction of the input Nyquist frequency), rebuilt
  // when cutoff, taps or phase count changed; null when it cannot be allocated. exact tells
  // whether the phases are exact.
  const double* BuildSincTable(double cutoff, bool& exact);
  double* InputData() { return static_cast<double*>(mInput.Get()); }
  int InputSamples() const { return mInput.GetSize() / int(sizeof(double)); }
  ResamplerLowPass& LowPass();

  double mInRate = 44100.0;
  double mOutRate = 44100.0;
  double mPosition = 0.0;
  double mRatio = 1.0;
  double mBuiltCutoff = -1.0;
  float mFilterQ = 0.707f;
  float mFilterPosition = 0.693f;
  HeapBuffer mInput{HeapBuffer::kPageGrowthStep};
  HeapBuffer mSincTable{HeapBuffer::kPageGrowthStep};
  ResamplerLowPass* mLowPass = nullptr;
  int mBuiltTaps = 0;
  int mLastRequested = 0;
  int mBuffered = 0;
  int mBuiltPhases = 1;
  int mTaps = 0;
  int mFilterCount = 1;
  int mPhases = 1;
  bool mInterpolate = true;
  bool mExact = false;
};
