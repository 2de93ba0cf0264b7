#pragma once
// The 15-bit pseudo-random generator whose range (0..32767) and recurrence several formats and
// texts of the meter rely on: x = x * 214013 + 2531011 (mod 2^32), result (x >> 16) & 0x7FFF.
// Each object carries its own state, so no thread shares it; any thread may use its own object.
#include <cstdint>

class Rand15Generator
{
public:
  // The largest value Next() can return.
  static constexpr int kMax = 32767;

  // Starts the sequence from seed; the first Next() then gives the value that follows it.
  explicit Rand15Generator(uint32_t seed = 1) noexcept : mState(seed) {}

  // Restarts the sequence from seed.
  void Seed(uint32_t seed) noexcept { mState = seed; }

  // Advances the state and returns the next value, 0..32767.
  int Next() noexcept;

private:
  uint32_t mState;
};
