#pragma once
// Small fixtures for tests of the GUI object model: a plug-in whose host calls are recorded, a
// control that logs what happens to it, and a simulated steady clock that the GUI tests advance
// by one 6 ms tick at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

namespace vtrtest {

// The simulated clock (nanoseconds) that animations read while a SimulatedClock exists.
inline int64_t& SimulatedNowNs() {
  static int64_t now = 1000000000;
  return now;
}

class SimulatedClock {
public:
  SimulatedClock() { SetAnimationClockForTests([] { return SimulatedNowNs(); }); }
  ~SimulatedClock() { SetAnimationClockForTests(nullptr); }
  void AdvanceMs(int64_t ms) { SimulatedNowNs() += ms * 1000000; }
};

// A plug-in that records host calls. Owns its GUI once one is set with SetGUI.
class RecordingPlug : public IPlugBase {
public:
  RecordingPlug() : IPlugBase(kAPIStandalone) {}
  explicit RecordingPlug(int api) : IPlugBase(api) {}

  void HostBeginParamEdit(int index) override { log.push_back("begin:" + std::to_string(index)); }
  void HostParamChanged(int index, double) override { log.push_back("changed:" + std::to_string(index)); }
  void HostEndParamEdit(int index) override { log.push_back("end:" + std::to_string(index)); }
  void HostUpdateDisplay() override {}
  int64_t GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int& n, int& d) override { n = 4; d = 4; }
  void GetTimeInfo(HostTimeInfo& info) override { info = HostTimeInfo(); }
  bool ResizeHostWindow(int width, int height) override {
    ++hostResizes;
    lastHostW = width;
    lastHostH = height;
    return true;
  }
  void WindowResized(float width, float height, bool restored) override {
    resizedCalls.push_back({width, height, restored});
  }
  void SetParamFromGui(int index, double normalized) override {
    log.push_back("fromgui:" + std::to_string(index));
    IPlugBase::SetParamFromGui(index, normalized);
  }
  void SetLeadingParams(int n) { mLeadingParamCount = n; }

  struct Resized {
    float w, h;
    bool restored;
  };
  std::vector<std::string> log;
  std::vector<Resized> resizedCalls;
  int hostResizes = 0;
  int lastHostW = 0, lastHostH = 0;
};

// A control that appends "<event>:<name>" to a shared log.
class LogControl : public IControl {
public:
  LogControl(std::vector<std::string>* log, const char* name, const Rect& r, int param = -1)
      : IControl(r, param), mLog(log), mName(name) {}
  void Draw(IGraphics*) override { Add("draw"); }
  void OnMouseDown(float, float, const MouseMod&) override { Add("down"); }
  void OnMouseUp(float, float, const MouseMod&) override { Add("up"); }
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod&) override {
    Add("drag(" + Num(x) + "," + Num(y) + "," + Num(dx) + "," + Num(dy) + ")");
  }
  void OnMouseDblClick(float, float, const MouseMod&) override { Add("dbl"); }
  void OnMouseWheel(float, float, const MouseMod&, float d) override { Add("wheel(" + Num(d) + ")"); }
  bool OnKeyDown(float, float, int key) override {
    Add("key(" + std::to_string(key) + ")");
    return takesKeys;
  }
  void OnMouseOver(float, float, const MouseMod&) override { Add("over"); }
  void OnMouseOut() override { Add("out"); }
  void OnMouseDownAnywhere(float, float, const MouseMod&) override { if (logBroadcasts) Add("downany"); }
  void OnIdle() override { ++idleCalls; }
  void OnTimerTick() override { ++ticks; }
  void OnTextEntryCompleted(const char* text) override { Add(std::string("entry(") + text + ")"); }
  void OnWindowOpen() override { Add("open"); }

  const std::string& Name() const { return mName; }
  bool takesKeys = true;
  bool logBroadcasts = false;
  int idleCalls = 0;
  int ticks = 0;

private:
  static std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
  }
  void Add(const std::string& what) {
    if (mLog) mLog->push_back(what + ":" + mName);
  }
  std::vector<std::string>* mLog;
  std::string mName;
};

// A plug-in with a headless GUI of the given pixel size (the GUI is owned by the plug-in).
struct HeadlessGui {
  RecordingPlug plug;
  IGraphicsHeadless* gui;
  std::vector<std::string> log;

  explicit HeadlessGui(int api = kAPIStandalone) : plug(api), gui(new IGraphicsHeadless(&plug)) {
    plug.SetGUI(gui);
  }
  LogControl* Add(const char* name, const Rect& r, int param = -1) {
    return static_cast<LogControl*>(gui->AttachControl(new LogControl(&log, name, r, param)));
  }
  // Every control clean: one collection and, when dirty, one paint.
  void Settle() {
    for (int i = 0; i < 3; ++i) gui->Tick();
  }
};

}  // namespace vtrtest
