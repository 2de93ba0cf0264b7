#pragma once
// The 15-bit pseudo-random sequence whose range (0..32767) and recurrence the meter's texts and
// the hidden game rely on: x = x * 214013 + 2531011 (mod 2^32), result (x >> 16) & 0x7FFF.
// Header-only so that any layer above the core can carry its own sequence; each object has its
// own state, so no thread shares one.
#include <cstdint>

class Rand15Sequence
{
public:
  static constexpr int kMax = 32767;
  explicit Rand15Sequence(uint32_t seed = 1) noexcept : mState(seed) {}
  void Seed(uint32_t seed) noexcept { mState = seed; }
  // Advances the state and returns the next value, 0..32767.
  int Next() noexcept
  {
    mState = mState * 214013u + 2531011u;
    return static_cast<int>((mState >> 16) & 0x7FFFu);
  }

private:
  uint32_t mState;
};
