/*
 * Unsigned overflow wraps, so the recurrence needs no explicit modulo.
 */
#include "meter/analysis/normalization/Rand15.h"

int Rand15Generator::Next() noexcept
{
  mState = mState * 214013u + 2531011u;
  return static_cast<int>((mState >> 16) & 0x7FFFu);
}
