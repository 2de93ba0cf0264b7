#pragma once
// A plug-in base whose host hears nothing: parameter edits and display updates go nowhere, the
// transport stands at 0 with 120 BPM in 4/4, and there is no host window to resize. Tests and
// benchmarks derive their small plug-ins from it.
#include <cstdint>

#include "WDL/IPlug/plugin/IPlugBase.h"

namespace vtrtest {

class QuietPlug : public IPlugBase {
public:
  using IPlugBase::IPlugBase;
  void HostBeginParamEdit(int) override {}
  void HostParamChanged(int, double) override {}
  void HostEndParamEdit(int) override {}
  void HostUpdateDisplay() override {}
  int64_t GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int& n, int& d) override { n = d = 4; }
  void GetTimeInfo(HostTimeInfo& info) override { info = HostTimeInfo(); }
  bool ResizeHostWindow(int, int) override { return false; }
};

}  // namespace vtrtest
