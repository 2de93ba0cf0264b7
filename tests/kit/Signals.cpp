/*
 * Fills planar double-precision signals from sine formulas and seeded xorshift noise, so equal
 * arguments give equal samples. ToneSequence, PeakTone, ProgrammeNoise and WanderingNoise each
 * build a new Signal, while AppendSilence and AppendBurst lengthen an existing one at its own
 * rate. Durations in seconds are rounded to the nearest frame, except in WanderingNoise, which
 * truncates.
 */
#include "kit/Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vtrtest {

// The pointers lead into the channel vectors' own storage, so take them again after anything that
// grows a channel, such as AppendBurst.
std::vector<const double*> Signal::Pointers() const {
  std::vector<const double*> p;
  for (const auto& c : channels) p.push_back(c.data());
  return p;
}

// The cut-off makes silence exactly 0.0 instead of a tiny residue; above it, -20 dB gives 0.1.
double DbToAmplitude(double db) { return db <= -200.0 ? 0.0 : std::pow(10.0, db / 20.0); }

Signal ToneSequence(double rate, int channels, double frequency, const std::vector<ToneStep>& steps) {
  Signal s(rate, channels);
  double end = 0.0;
  size_t n = 0;
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  for (const ToneStep& step : steps) {
    // Summing the times before rounding keeps rounding errors from piling up. At 48 kHz, three
    // steps of 0.00003 s end at 1.44, 2.88 and 4.32 frames, rounded to 1, 3 and 4; rounding each
    // step alone would give 3 frames in all.
    end += step.seconds;
    const size_t last = static_cast<size_t>(std::llround(end * rate));
    for (int c = 0; c < channels; ++c) {
      // A non-empty channelDb must hold a level for every channel, as it is indexed by channel.
      const double db = step.channelDb.empty() ? step.dbfs : step.channelDb[c];
      const double a = DbToAmplitude(db);
      auto& out = s.channels[c];
      // i counts from the start of the signal, not of the step, which keeps the phase continuous
      // when only the level changes.
      for (size_t i = n; i < last; ++i) out.push_back(a * std::sin(w * static_cast<double>(i)));
    }
    n = last;
  }
  return s;
}

void AppendSilence(Signal& signal, double seconds) {
  const size_t frames = static_cast<size_t>(std::llround(seconds * signal.rate));
  for (auto& c : signal.channels) c.insert(c.end(), frames, 0.0);
}

void AppendBurst(Signal& signal, double frequency, double dbfs, size_t frames) {
  const double a = DbToAmplitude(dbfs);
  const double w = 2.0 * std::numbers::pi * frequency / signal.rate;
  for (auto& c : signal.channels)
    for (size_t i = 0; i < frames; ++i) c.push_back(a * std::sin(w * static_cast<double>(i)));
}

Signal PeakTone(double rate, int channels, double frequency, double phaseDegrees, double dbfs, double seconds) {
  Signal s(rate, channels);
  const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
  const double a = DbToAmplitude(dbfs);
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  const double phi = phaseDegrees * std::numbers::pi / 180.0;
  // Raised-cosine fades of 20 ms: an abrupt start would itself overshoot between samples.
  const size_t fade = std::min(frames / 4, static_cast<size_t>(0.02 * rate));
  for (auto& c : s.channels) {
    c.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
      double g = 1.0;
      // Distance to the nearer end, so one formula shapes both fades; the first and last frames
      // get gain 0 whenever there is a fade.
      const size_t edge = std::min(i, frames - 1 - i);
      if (edge < fade) g = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / static_cast<double>(fade));
      c[i] = g * a * std::sin(w * static_cast<double>(i) + phi);
    }
  }
  return s;
}

namespace {
// Small deterministic generator (xorshift32), uniform in [-1, 1).
struct Noise {
  // Must start non-zero: the shifts and XORs turn 0 into 0 again, and Next would return -1 each
  // time.
  uint32_t x;
  double Next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<double>(x) / 2147483648.0 - 1.0;
  }
};
}  // namespace

Signal ProgrammeNoise(double rate, int channels, double seconds, uint32_t seed) {
  Signal s(rate, channels);
  const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
  // The levels have a generator of their own, so the number of channels does not alter the
  // sections. The seed arithmetic wraps modulo 2^32.
  Noise levels{seed * 2654435761u + 12345u};
  // Section levels (dB) and lengths shared by every channel, like a mix with scenes.
  std::vector<double> gain(frames);
  size_t i = 0;
  double level = -24.0;
  while (i < frames) {
    const double len = 1.5 + 4.0 * (levels.Next() + 1.0);  // 1.5 .. 9.5 s
    double target = -24.0 + 9.0 * levels.Next();           // -33 .. -15 dB
    // True for about 15 % of the sections; the new target lies between -50 and -40 dB.
    if (levels.Next() > 0.7) target = -45.0 + 5.0 * levels.Next();  // a quiet passage
    const size_t n = std::min(frames - i, static_cast<size_t>(len * rate));
    // The level moves linearly in dB from the previous section's target over 0.2 s, or over the
    // whole section if that is shorter, to avoid a jump in gain.
    const double glide = std::min<double>(static_cast<double>(n), 0.2 * rate);
    for (size_t k = 0; k < n; ++k) {
      const double t = std::min(1.0, static_cast<double>(k) / glide);
      gain[i + k] = std::pow(10.0, (level + (target - level) * t) / 20.0);
    }
    level = target;
    i += n;
  }
  for (int c = 0; c < channels; ++c) {
    Noise n{seed * 747796405u + 2891336453u * static_cast<uint32_t>(c + 1)};
    auto& out = s.channels[c];
    out.resize(frames);
    // Pinkish spectrum: a sum of one-pole low passes of white noise, plus a slow tone.
    double p1 = 0, p2 = 0, p3 = 0;
    const double w = 2.0 * std::numbers::pi * (220.0 + 55.0 * c) / rate;
    // Counting in blocks of 50 ms, block 13 of every 97 is tripled: the first transient runs from
    // 0.65 to 0.70 s and the next comes 4.85 s later, at the same time on every channel.
    for (size_t k = 0; k < frames; ++k) {
      const double white = n.Next();
      p1 = 0.99765 * p1 + white * 0.0990460;
      p2 = 0.96300 * p2 + white * 0.2965164;
      p3 = 0.57000 * p3 + white * 1.0526913;
      double v = (p1 + p2 + p3 + white * 0.1848) * 0.18 + 0.25 * std::sin(w * static_cast<double>(k));
      // Occasional short transient of +10 dB.
      if ((k / static_cast<size_t>(rate * 0.05)) % 97 == 13) v *= 3.0;
      out[k] = std::clamp(v * gain[k], -1.0, 1.0);
    }
  }
  return s;
}

Signal WanderingNoise(double rate, int channels, double seconds, uint32_t seed) {
  Signal s(rate, channels);
  const size_t frames = static_cast<size_t>(rate * seconds);
  // Declared outside the channel loop so that each channel continues the sequence and gets
  // different noise. A seed of 0 would stay 0.
  uint32_t x = seed;
  for (int c = 0; c < channels; ++c) {
    auto& out = s.channels[static_cast<size_t>(c)];
    out.resize(frames);
    double lp = 0.0;
    for (size_t i = 0; i < frames; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const double white = static_cast<double>(x) / 2147483648.0 - 1.0;
      lp = 0.95 * lp + 0.05 * white;
      const double t = static_cast<double>(i) / rate;
      // Depends on time alone, so all channels rise and fall together, between -28 and -12 dB.
      const double level = std::pow(10.0, (-20.0 + 8.0 * std::sin(2.0 * std::numbers::pi * t / 4.7)) / 20.0);
      out[i] = level * (0.6 * white + 2.0 * lp + 0.2 * std::sin(2.0 * std::numbers::pi * 440.0 * t));
    }
  }
  return s;
}

}  // namespace vtrtest
