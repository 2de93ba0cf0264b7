#pragma once
// Test-signal generators for the loudness tests and benchmarks: sine sequences with level
// steps, bursts at sub-block offsets, true-peak test tones and noise-like programme material.
// Every generator is deterministic.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vtrtest {

// Planar multichannel audio at one sample rate, samples at full scale +-1.0.
struct Signal {
  double rate = 48000.0;
  std::vector<std::vector<double>> channels;

  Signal() = default;
  Signal(double sampleRate, int channelCount) : rate(sampleRate), channels(channelCount) {}
  size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
  int ChannelCount() const { return static_cast<int>(channels.size()); }
  double Seconds() const { return static_cast<double>(Frames()) / rate; }
  // Pointers to every channel, for the engine's ProcessFrame.
  std::vector<const double*> Pointers() const;
};

// Amplitude of a level in dBFS (peak of a sine).
double DbToAmplitude(double db);

// One step of a tone sequence: `seconds` of a sine at `dbfs` peak level (-inf or <= -200 for
// silence). Each channel gets the same tone unless `channelDb` lists a level per channel.
struct ToneStep {
  double seconds;
  double dbfs;
  std::vector<double> channelDb = {};
};

// A sine of `frequency` Hz stepping through `steps`, the phase running on across steps.
// Frame counts are rounded to the nearest frame at each step's end time.
Signal ToneSequence(double rate, int channels, double frequency, const std::vector<ToneStep>& steps);

// Appends `seconds` of silence to every channel.
void AppendSilence(Signal& signal, double seconds);

// Appends a sine burst of `frames` frames to every channel, its phase starting at 0.
void AppendBurst(Signal& signal, double frequency, double dbfs, size_t frames);

// A sine at `frequency` with `phaseDegrees` offset whose peak is `dbfs` (the true, not the
// sampled, peak), `seconds` long, on every channel, faded in and out over 20 ms.
Signal PeakTone(double rate, int channels, double frequency, double phaseDegrees, double dbfs, double seconds);

// Noise-like programme material: filtered noise whose level wanders in sections of a few
// seconds over about 20 dB, with short louder transients and quiet passages, per channel
// slightly different. `seed` selects the realisation.
Signal ProgrammeNoise(double rate, int channels, double seconds, uint32_t seed);

// The engine benchmarks' programme: xorshift white noise (seeded, one generator running on
// across the channels) plus a low-passed copy and a 440 Hz tone, its level wandering 8 dB either
// side of -20 dB over 4.7 s; not clipped.
Signal WanderingNoise(double rate, int channels, double seconds, uint32_t seed);

}  // namespace vtrtest
