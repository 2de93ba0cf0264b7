/*
 * Turns a floating-point signal into a WAV file in one pass: a 44-byte header, then the samples
 * interleaved by frame. The sizes in the header are computed from the signal beforehand, so
 * nothing is patched afterwards.
 */
#pragma once
// Writes test signals as plain PCM WAV files (16 or 24 bit, little-endian, any channel count).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "kit/Signals.h"

namespace clitest {

// Sends the lowest byte first: 0x1234 with two bytes is written as 34 12. Bytes above the
// requested count are dropped.
inline void PutLe(std::ofstream& out, uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes signal to path; returns whether the file was written completely.
inline bool WriteWave(const std::string& path, const vtrtest::Signal& signal, int bits = 24)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  const uint32_t channels = static_cast<uint32_t>(signal.ChannelCount());
  const uint32_t bytes = static_cast<uint32_t>(bits / 8);
  const uint32_t rate = static_cast<uint32_t>(signal.rate);
  const uint32_t dataSize = static_cast<uint32_t>(signal.Frames()) * channels * bytes;
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
  PutLe(out, 36 + dataSize, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, channels, 2);
  PutLe(out, rate, 4);
  PutLe(out, rate * channels * bytes, 4);
  PutLe(out, channels * bytes, 2);
  PutLe(out, static_cast<uint32_t>(bits), 2);
  out.write("data", 4);
  PutLe(out, dataSize, 4);
  // Full scale maps to the largest positive value, so 1.0 becomes 32767 and -1.0 becomes -32767 at
  // 16 bits.
  const double scale = bits == 16 ? 32767.0 : 8388607.0;
  for (size_t i = 0; i < signal.Frames(); ++i)
    for (uint32_t c = 0; c < channels; ++c)
    {
      const double x = std::clamp(signal.channels[c][i], -1.0, 1.0);
      const int32_t v = static_cast<int32_t>(std::lround(x * scale));
      PutLe(out, static_cast<uint32_t>(v), static_cast<int>(bytes));
    }
  return static_cast<bool>(out);
}

}  // namespace clitest
