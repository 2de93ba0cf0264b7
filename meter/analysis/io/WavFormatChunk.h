#pragma once
// The format chunk of a WAV (RIFF, RF64 or Wave64) as the file states it, and whether the
// decoders can measure what it states. The decoders follow a format chunk as far as they can:
// a 16-bit stereo file whose chunk claims 7 bits would be read as 8-bit samples at twice the
// length, a rate of 1 Hz as hours of audio. Such a header is refused with its reason instead.
//
// Pure file inspection; any thread.
#include <cstdint>
#include <string>

// The lowest and highest sample rates the meter measures. Below 3,989 Hz the engine's
// pre-filter can no longer be matched at 997 Hz (its band must hold four times that) and falls
// back to the bilinear design, which reads a 1 kHz tone 0.65 LU low; below 3,364 Hz the
// shelf's 1.68 kHz corner lies past the Nyquist frequency and the filter diverges. 4 kHz
// measures within 0.01 LU of a 48 kHz copy. Above 768 kHz a saved measurement no longer
// keeps its rate; up to it every rate measures as its 48 kHz copy.
inline constexpr int kMinMeasuredSampleRate = 4000;
inline constexpr int kMaxMeasuredSampleRate = 768000;

struct WavFormatChunk
{
  bool wave64 = false;          // a Wave64 file (else RIFF or RF64)
  uint16_t tag = 0;             // format tag; for WAVE_FORMAT_EXTENSIBLE the sub-format's
  bool extensible = false;      // the chunk is WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE)
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t blockAlign = 0;      // bytes per frame
  uint16_t bitsPerSample = 0;   // container bits per sample
  uint32_t channelMask = 0;     // extensible chunks only
  bool statesBits = true;       // false for a 14-byte chunk, which ends before bits per sample
};

// Reads the format chunk of a RIFF / RF64 / Wave64 WAV. False for a file that is not such a
// WAV, or whose format chunk cannot be found or read before its data chunk.
bool ReadWavFormatChunk(const std::string& path, WavFormatChunk& format);

// Why the decoders cannot measure the samples the chunk describes; empty when they can (and
// for codings other than integer PCM and IEEE float, whose block sizes follow other rules):
// - a chunk that ends before its bits per sample (14 bytes);
// - integer PCM of other than 1 to 32 or 64 bits, float samples of other than 32 or 64 bits;
// - a block align other than channels x bytes per sample;
// - a sample rate outside kMinMeasuredSampleRate .. kMaxMeasuredSampleRate.
std::string WavFormatProblem(const WavFormatChunk& format);

// The sample-rate part of WavFormatProblem, for any decoder: empty for a rate the meter
// measures, else the reason it is refused.
std::string SampleRateProblem(long long rate);
