/*
 * Produces mono test material as vectors of doubles. MakeSpeech runs espeak-ng through SpeakToWav,
 * reads the result back with ReadWavMono, then cuts and normalises it; MakeSpeechAt resamples that
 * and sets its RMS, and MakeSpeechThenMusic appends computed music-like noise. The noise
 * generators take a seed and finish with ScaleToRms, so their internal levels matter only relative
 * to each other.
 */
#include "kit/SpeechSignals.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "kit/TemporaryHome.h"

// POSIX leaves this declaration to the program. Passing it on gives espeak-ng the current
// environment, including a HOME set by UseHome.
extern char** environ;

namespace vtrtest {

namespace {

// Assembles little-endian bytes whatever the host's order. The top byte is cast first because
// shifting it as an int could reach the sign bit.
uint32_t ReadU32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t ReadU16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

const char* const kSentences[] = {
    "Good evening, and welcome to the programme.",
    "Tonight we talk about the weather, the harbour and the new railway line.",
    "The minister said that the plan would be ready before the end of the year.",
    "Nobody expected the river to rise so quickly after the storm.",
    "We spoke to people in the market square this morning.",
    "Most of them told us that prices have gone up again.",
    "Later in the show, a conversation with a teacher from the north.",
    "She has worked with children for more than twenty years.",
    "First, though, a look at the headlines of the day.",
    "Thank you for listening, and stay with us after the break.",
};

}  // namespace

bool SpeakToWav(const std::string& text, const std::string& wavPath, std::string& error, const std::string& voice,
                int wordsPerMinute) {
  const std::string speed = std::to_string(wordsPerMinute);
  std::vector<std::string> args = {"espeak-ng", "-v", voice, "-s", speed, "-w", wavPath, text};
  std::vector<char*> argv;
  // argv only borrows the strings in args, so args must stay unchanged until the program has been
  // started; the list has to end with a null pointer.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc) below.
  const int rc = posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    error = std::string("cannot start espeak-ng: ") + std::strerror(rc) + " (install the Debian package espeak-ng)";
    return false;
  }
  int status = 0;
  // Waiting until the child ends also ensures the WAV file is finished before it is read. Death by
  // a signal counts as failure, like a non-zero exit code.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "espeak-ng failed";
    return false;
  }
  return true;
}

// Walks the RIFF chunks and stops at the first data chunk, which needs a valid fmt chunk before
// it. samples is written only on success, but rate may change on failure.
bool ReadWavMono(const std::string& path, std::vector<double>& samples, int& rate) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  size_t at = 12;
  int channels = 0;
  int bits = 0;
  rate = 0;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const size_t size = ReadU32(chunk + 4);
    const size_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
      if (ReadU16(bytes.data() + body) != 1) return false;  // PCM only
      channels = ReadU16(bytes.data() + body + 2);
      rate = (int)ReadU32(bytes.data() + body + 4);
      bits = ReadU16(bytes.data() + body + 14);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (channels < 1 || bits != 16 || rate <= 0) return false;
      // A data size beyond the end of the file is cut to the bytes present. The loop condition
      // keeps body within the file, so the subtraction cannot wrap.
      const size_t available = std::min(size, bytes.size() - body);
      // An incomplete last frame is dropped: 10 bytes of stereo give 2 frames.
      const size_t frames = available / (2 * (size_t)channels);
      samples.assign(frames, 0.0);
      for (size_t f = 0; f < frames; ++f) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
          sum += (int16_t)ReadU16(bytes.data() + body + 2 * (f * channels + c)) / 32768.0;
        samples[f] = sum / channels;
      }
      return true;
    }
    // RIFF pads chunks to an even length, so a chunk of 5 bytes is followed by one filler byte.
    at = body + size + (size & 1);
  }
  return false;
}

bool MakeSpeech(double seconds, std::vector<double>& samples, int& rate, std::string& error, double peakDbfs) {
  // Needs a living TemporaryHome, since MakeTempDir works below it. The folder is not removed here
  // but goes with that home.
  const std::string dir = MakeTempDir("speech");
  if (dir.empty()) {
    error = "no temporary folder";
    return false;
  }
  // One long utterance: espeak-ng pauses between sentences as a reader would.
  std::string text;
  const int sentenceCount = (int)(sizeof(kSentences) / sizeof(kSentences[0]));
  // About 2.8 s per sentence at 160 words per minute.
  const int wanted = std::max(1, (int)std::ceil(seconds / 2.5)) + 1;
  // Dividing by 2.5 instead of 2.8 and adding one leaves a margin: 10 s asks for 5 sentences,
  // about 14 s. Beyond ten, the sentences repeat.
  for (int i = 0; i < wanted; ++i) {
    text += kSentences[i % sentenceCount];
    text += ' ';
  }
  const std::string path = dir + "/speech.wav";
  if (!SpeakToWav(text, path, error)) return false;
  if (!ReadWavMono(path, samples, rate)) {
    error = "cannot read the WAV file espeak-ng wrote";
    return false;
  }
  const size_t frames = (size_t)std::llround(seconds * rate);
  if (samples.size() < frames) {
    error = "espeak-ng produced less speech than asked for";
    return false;
  }
  samples.resize(frames);
  double peak = 0.0;
  // Measured after the cut, so that the part that is kept reaches peakDbfs.
  for (double v : samples) peak = std::max(peak, std::fabs(v));
  if (peak <= 0.0) {
    error = "espeak-ng produced silence";
    return false;
  }
  const double gain = std::pow(10.0, peakDbfs / 20.0) / peak;
  for (double& v : samples) v *= gain;
  return true;
}

bool MakeSpeechAt(double rate, double seconds, std::vector<double>& samples, std::string& error, double rmsDbfs) {
  std::vector<double> raw;
  int rawRate = 0;
  if (!MakeSpeech(seconds, raw, rawRate, error)) return false;
  samples = rawRate == (int)rate ? raw : ResampleReference(raw, rawRate, rate);
  // Scaling comes last so that the RMS holds at the final rate; the peak set by MakeSpeech no
  // longer applies.
  ScaleToRms(samples, rmsDbfs);
  return true;
}

bool MakeSpeechThenMusic(double rate, std::vector<double>& samples, std::string& error) {
  if (!MakeSpeechAt(rate, 10.0, samples, error)) return false;
  const std::vector<double> music = MusicLikeNoise(rate, static_cast<size_t>(3 * rate), -23.0, 5);
  samples.insert(samples.end(), music.begin(), music.end());
  return true;
}

// Computes each output sample as a kernel-weighted sum of the input samples around its position n
// * ratio. The length is rounded down: 48000 frames from 48 kHz to 16 kHz become 16000.
std::vector<double> ResampleReference(const std::vector<double>& x, double fromRate, double toRate) {
  if (fromRate == toRate) return x;
  const double ratio = fromRate / toRate;
  const size_t outFrames = (size_t)std::floor((double)x.size() / ratio);
  std::vector<double> y(outFrames, 0.0);
  // Cutoff below the lower Nyquist frequency, as a fraction of the input Nyquist frequency.
  const double cutoff = 0.97 * std::min(1.0, toRate / fromRate);
  // The kernel widens as the cutoff falls, keeping about 24 zero crossings on each side. From 48
  // kHz to 16 kHz the cutoff is 0.323 and half is 75.
  const int half = (int)std::ceil(24.0 / cutoff);
  const double pi = 3.14159265358979323846;
  // The kernel (sinc x Hann window over +-half) tabulated at 1/1024 of a sample, read with
  // linear interpolation.
  constexpr int kSteps = 1024;
  // Only one side is stored, as the kernel is symmetric. The two extra entries stay 0, so
  // interpolation can read one past the last step.
  std::vector<double> kernel((size_t)half * kSteps + 2, 0.0);
  for (size_t i = 0; i < kernel.size(); ++i) {
    const double d = (double)i / kSteps;
    if (d >= half) break;
    const double arg = pi * d * cutoff;
    const double sinc = arg < 1e-12 ? 1.0 : std::sin(arg) / arg;
    // The factor cutoff keeps the gain near 1 at low frequencies, since a lower cutoff spreads the
    // sinc over more input samples.
    kernel[i] = sinc * (0.5 + 0.5 * std::cos(pi * d / half)) * cutoff;
  }
  auto k = [&](double d) {
    const double a = std::fabs(d) * kSteps;
    const size_t i = (size_t)a;
    if (i + 1 >= kernel.size()) return 0.0;
    const double t = a - (double)i;
    return kernel[i] + t * (kernel[i + 1] - kernel[i]);
  };
  for (size_t n = 0; n < outFrames; ++n) {
    const double t = (double)n * ratio;
    const long centre = (long)std::floor(t);
    double acc = 0.0;
    // Positions outside the input count as silence, so the first and last outputs are sums over a
    // partial kernel.
    const long first = std::max<long>(0, centre - half + 1);
    const long last = std::min<long>((long)x.size() - 1, centre + half);
    for (long j = first; j <= last; ++j) acc += x[(size_t)j] * k(t - (double)j);
    y[n] = acc;
  }
  return y;
}

std::vector<double> PinkNoise(size_t frames, double rmsDbfs, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  std::vector<double> y(frames);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  for (size_t n = 0; n < frames; ++n) {
    const double w = white(rng);
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    // b6 still holds the previous sample's share of the noise here; updating it before this sum
    // would change the spectrum.
    y[n] = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
    b6 = w * 0.115926;
  }
  ScaleToRms(y, rmsDbfs);
  return y;
}

std::vector<double> Sine(double rate, size_t frames, double frequency, double peakDbfs) {
  std::vector<double> y(frames);
  const double a = std::pow(10.0, peakDbfs / 20.0);
  const double w = 2.0 * 3.14159265358979323846 * frequency / rate;
  for (size_t n = 0; n < frames; ++n) y[n] = a * std::sin(w * (double)n);
  return y;
}

std::vector<double> MusicLikeNoise(double rate, size_t frames, double rmsDbfs, uint32_t seed) {
  // The -30 dBFS sets the bed's level against the chord; the final scaling moves both together.
  std::vector<double> y = PinkNoise(frames, -30.0, seed);
  static const double kChords[4][3] = {
      {220.0, 277.18, 329.63}, {196.0, 246.94, 293.66}, {174.61, 220.0, 261.63}, {164.81, 207.65, 246.94}};
  const double twoPi = 2.0 * 3.14159265358979323846;
  // Kept across chord changes, so a new chord alters only the frequencies and the waveform does
  // not jump.
  double phase[3][3] = {};
  for (size_t n = 0; n < frames; ++n) {
    const double t = (double)n / rate;
    // A new chord every 2 s, repeating after 8 s: t = 5 gives chord 2, t = 9 gives chord 0.
    const int chord = ((int)(t / 2.0)) & 3;
    // A slow swell, 120 beats per minute, never falling silent.
    const double swell = 0.75 + 0.25 * std::cos(twoPi * 2.0 * t);
    double tone = 0.0;
    for (int v = 0; v < 3; ++v) {
      const double f = kChords[chord][v];
      for (int h = 0; h < 3; ++h) {
        phase[v][h] += twoPi * f * (h + 1) / rate;
        // One subtraction is enough as long as a step stays below a full turn, which holds for
        // rates above 989 Hz, the highest harmonic.
        if (phase[v][h] > twoPi) phase[v][h] -= twoPi;
        tone += std::sin(phase[v][h]) / (double)(h + 1);
      }
    }
    // The bed moves against the chord: as swell falls from 1 to 0.5, the noise gain rises from 1
    // to 1.25.
    y[n] = 0.1 * swell * tone + y[n] * (1.5 - 0.5 * swell);
  }
  ScaleToRms(y, rmsDbfs);
  return y;
}

// Empty or silent input is left unchanged, which avoids dividing by zero. Nothing is clipped, so
// peaks may exceed 1.0.
void ScaleToRms(std::vector<double>& x, double rmsDbfs) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  if (x.empty() || sum <= 0.0) return;
  const double rms = std::sqrt(sum / (double)x.size());
  const double gain = std::pow(10.0, rmsDbfs / 20.0) / rms;
  for (double& v : x) v *= gain;
}

double RmsDbfs(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  if (x.empty() || sum <= 0.0) return -INFINITY;
  // Uses 10 rather than 20 because the mean square is not rooted. A full-scale sine reads about -3
  // dBFS.
  return 10.0 * std::log10(sum / (double)x.size());
}

}  // namespace vtrtest
