#pragma once
// One record of the global settings payload: a parameter's plain value and its state. The
// natural layout is the 24-byte record of the global settings file (int32 index at 0, float64
// value at 8, int32 state at 16).
#include <cstdint>

struct GlobalSettingRecord {
  int32_t parameterIndex = 0;
  double value = 0.0;
  // 0 empty slot, 1 kept (propagated, or taken over from the legacy settings), 2 changed since
  // the presets were last updated.
  int32_t state = 0;
};
static_assert(sizeof(GlobalSettingRecord) == 24, "global settings record layout");
