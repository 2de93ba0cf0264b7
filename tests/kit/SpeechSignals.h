#pragma once
// Test material for the dialogue detection: synthetic speech spoken by Debian's espeak-ng
// (written to a WAV file at test time), a reader for that WAV file, a reference resampler to
// bring the material to any sample rate, and non-speech signals (pink noise, steady sines,
// music-like noise). Every generator except the speech synthesiser is deterministic; the
// synthesiser is deterministic for a given espeak-ng version.
#include <cstdint>
#include <string>
#include <vector>

namespace vtrtest {

// Speaks `text` with espeak-ng (voice `voice`, `wordsPerMinute`) into the WAV file `wavPath`.
// Runs the program directly (no shell). Returns false, with a reason in `error`, when it cannot
// be started or fails.
bool SpeakToWav(const std::string& text, const std::string& wavPath, std::string& error,
                const std::string& voice = "en", int wordsPerMinute = 160);

// Reads a 16-bit PCM WAV file, mixing its channels to mono, samples at full scale +-1.0.
// Returns false for a missing or malformed file.
bool ReadWavMono(const std::string& path, std::vector<double>& samples, int& rate);

// Speech of about `seconds` seconds (the text is repeated with varied sentences until it is
// long enough, then cut), at espeak-ng's own rate (returned in `rate`), normalised so that its
// peak is `peakDbfs`. Written through a temporary folder of the test home. Returns false with
// `error` when espeak-ng is not usable.
bool MakeSpeech(double seconds, std::vector<double>& samples, int& rate, std::string& error,
                double peakDbfs = -3.0);

// MakeSpeech brought to `rate` and scaled to an RMS of `rmsDbfs`.
bool MakeSpeechAt(double rate, double seconds, std::vector<double>& samples, std::string& error,
                  double rmsDbfs = -23.0);

// A programme with speech, as the plug-ins' state round trips measure it: 10 s of MakeSpeechAt
// speech followed by 3 s of MusicLikeNoise, both at -23 dBFS RMS, at `rate`.
bool MakeSpeechThenMusic(double rate, std::vector<double>& samples, std::string& error);

// Band-limited resampling with a windowed sinc (reference quality, slow; tests only).
std::vector<double> ResampleReference(const std::vector<double>& x, double fromRate, double toRate);

// Pink noise (-3 dB per octave) with an RMS level of `rmsDbfs`, `frames` long.
std::vector<double> PinkNoise(size_t frames, double rmsDbfs, uint32_t seed);

// A steady sine.
std::vector<double> Sine(double rate, size_t frames, double frequency, double peakDbfs);

// Music-like noise: a sustained chord of three harmonic tones that changes every two seconds,
// over a bed of pink noise with a steady beat-like swell, `frames` long at `rate`.
std::vector<double> MusicLikeNoise(double rate, size_t frames, double rmsDbfs, uint32_t seed);

// Scales x so that its RMS is `rmsDbfs`.
void ScaleToRms(std::vector<double>& x, double rmsDbfs);

// RMS of x in dBFS (-inf for silence).
double RmsDbfs(const std::vector<double>& x);

}  // namespace vtrtest
