#pragma once
// The smallest engine owner, for the engine tests and benchmarks: its own plug lock, a fixed
// sample rate and a record of the parameters the engine writes.
#include <cstdint>
#include <map>

#include "meter/engine/EngineOwner.h"

namespace vtrtest {

class TestOwner : public EngineOwner {
 public:
  PlugMutex& GetPlugMutex() override { return mutex; }
  double GetSampleRate() const override { return rate; }
  void SetParameterValue(int32_t index, double value) override { params[index] = value; }

  PlugMutex mutex;
  double rate = 48000.0;
  std::map<int32_t, double> params;
};

}  // namespace vtrtest
