/*
 * Runs the graph display's tick against a meter without a window and checks what the tick leaves
 * in the view and in the shared graph model. ViewMeter owns the engine, transport and model, and
 * its Access hands them to DisplayProperties by reference, so a test changes the meter and the
 * next tick sees it. Tests fill the histories with Append, set parameters or flags, call Tick and
 * read the result. A tick also saves the settings store, if there is one, and carries out a
 * pending A/B switch.
 */
#include "meter/gui/displays/graphs/DisplayProperties.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/util/SettingsStore.h"

#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "tests/kit/FakeMeterAccess.h"
#include "tests/kit/GuiTestFixtures.h"
#include "tests/kit/TemporaryHome.h"

using namespace ParameterIndex;

namespace
{
// A meter without a window: plug-in parameters, an engine, a tracker, the graph model, and a
// record of the A/B switches asked for.
class ViewMeter : public vtrtest::RecordingPlug, public EngineOwner
{
public:
  // Members are built in the order they are declared, not the order written here. Access comes
  // last in the class, so the engine it refers to already exists.
  ViewMeter() : engine(this), transport(this), access(*this, *this, engine, nullptr, *this)
  {
    InitParameterTable(*this);
  }
  PlugMutex& GetPlugMutex() override { return GetMutex(); }
  double GetSampleRate() const override { return 48000.0; }
  void SetParameterValue(int32_t index, double value) override { GetParam(index)->Set(value); }

  // Every history gets the same number of points, since they describe the same moments and are
  // read by a common index. The engine's index then names the last point: after 1000 points it is
  // 999.
  void Append(int64_t n)
  {
    for (int64_t k = 0; k < n; ++k)
    {
      engine.momentaryHistory.Append(-20);
      engine.shortTermHistory.Append(-23);
      engine.truePeakHistory.Append(-3);
      engine.psrHistory.Append(12);
      engine.pausedHistory.Append(0);
      engine.validity10.Append(static_cast<uint8_t>(BlockValidity::Measured));
      engine.speechHistory.Append(0);
    }
    engine.index10 = static_cast<int32_t>(engine.shortTermHistory.Length() - 1);
  }

  struct Access : vtrtest::FakeMeterAccess
  {
    Access(IPlugBase& p, EngineOwner& o, LoudnessEngine& e, UserSettingsStore* s, ViewMeter& m)
        : FakeMeterAccess(p, o, e, s), meter(m) {}
    HostTransportTracker& GetTransport() override { return meter.transport; }
    GraphViewModel& GetGraphView() override { return meter.model; }
    // A request is used up when it runs: it is recorded, reset to -1, and the next call returns
    // false. Running the same switch twice would therefore show up as two entries in switches.
    bool RunPendingAbSwap() override
    {
      if (meter.pendingSwap < 0)
        return false;
      meter.switches.push_back(meter.pendingSwap);
      meter.pendingSwap = -1;
      return true;
    }
    ViewMeter& meter;
  };

  LoudnessEngine engine;
  HostTransportTracker transport;
  GraphViewModel model;
  std::vector<int> switches;
  int pendingSwap = -1;  // the selection an A/B switch asked for, -1: none
  Access access;
};
// The message sink is a plain function without a context argument, so what it records has to live
// in a global. A test clears it before use.
std::vector<std::string> gShownMessages;
void RecordMessage(const char* caption, const char* text)
{
  gShownMessages.push_back(std::string(caption) + ": " + text);
}
} // namespace

// The ticks save the "Settings" store. A FIFO in its place is refused at the first of them and
// the user told once; the ticks after it leave the FIFO alone.
TEST(DisplayProperties, ASettingsFileThatIsNoRegularFileIsToldOnceAndLeftAlone)
{
  const std::string dir = vtrtest::MakeTempDir("view-settings");
  const StoreLocation where{dir, "Vantrel", "Vantrel Loudness Meter 2"};
  std::filesystem::create_directories(dir + "/Vantrel/Vantrel Loudness Meter 2");
  const std::string fifo = dir + "/Vantrel/Vantrel Loudness Meter 2/Settings";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  UserSettingsStore settings(where);
  ViewMeter m;
  ViewMeter::Access access(m, m, m.engine, &settings, m);
  DisplayProperties view(access, nullptr);
  m.Append(100);
  gShownMessages.clear();
  // The previous sink is kept and put back after the ticks, so that later tests in this process do
  // not record into this list.
  const MessageBoxSink previous = SetMessageBoxSink(RecordMessage);
  for (int tick = 0; tick < 20; ++tick)
  {
    // A new value before each tick gives the store something to save every time; otherwise a
    // single message could just mean that later ticks had nothing to write.
    settings.SetInt("tick", tick);
    view.Tick();
  }
  SetMessageBoxSink(previous);
  EXPECT_EQ(gShownMessages, std::vector<std::string>{"WARNING: The settings cannot be saved: \"Settings\" is not a "
                                                     "regular file. It is left as it is."});
  EXPECT_TRUE(settings.Store().IsRefused());
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(DisplayProperties, TicksFollowTheGrowingHistory)
{
  ViewMeter m;
  m.GetParam(GraphRefreshRateIndex)->Set(6);  // refresh on every tick
  m.GetParam(GraphTimeRangeIndex)->Set(-1);
  // History holds 100 points a second, so 4 s is 400 points. With 1000 points the live edge is 999
  // and the first visible point 999 - 400 = 599. Ten more points move the edge to 1009.
  m.GetParam(CustomGraphWindowSeconds)->Set(4);  // a 400-point window: point for point
  DisplayProperties view(m.access, nullptr);
  m.Append(1000);
  view.Tick();
  EXPECT_EQ(view.view.window, 400);
  EXPECT_EQ(view.view.liveEdge, 999);
  EXPECT_EQ(view.view.first, 599);
  EXPECT_EQ(view.view.count, 400);
  EXPECT_EQ(view.shortTerm.size(), 1000u);
  m.Append(10);
  view.Tick();
  EXPECT_EQ(view.view.liveEdge, 1009);
  EXPECT_EQ(m.model.liveEdge, 1009);
  EXPECT_EQ(view.shortTerm.size(), 1010u);
}

TEST(DisplayProperties, AbSwitchRunsOnTheTickAndRedrawsTheGraphs)
{
  ViewMeter m;
  DisplayProperties view(m.access, nullptr);
  m.Append(100);
  view.Tick();
  view.Tick();
  EXPECT_TRUE(m.switches.empty());
  m.GetParam(AbState)->Set(1);
  m.pendingSwap = 1;
  // Earlier ticks may have left a request behind. Clearing it makes sure that the dirty state
  // checked below comes from the switch.
  view.view.redrawRequest = false;
  view.Tick();
  ASSERT_EQ(m.switches.size(), 1u);
  EXPECT_EQ(m.switches[0], 1);
  EXPECT_TRUE(view.Dirty());
  EXPECT_EQ(m.pendingSwap, -1);
}

TEST(DisplayProperties, ResetRequestInTimeCodeModePutsTheLiveEdgeAtNinetyPercent)
{
  ViewMeter m;
  m.transport.mode = kHistogramTimeCode;
  m.GetParam(GraphTimeRangeIndex)->Set(-1);
  m.GetParam(CustomGraphWindowSeconds)->Set(60);
  DisplayProperties view(m.access, nullptr);
  view.Tick();
  m.model.viewResetRequested.store(true);
  view.Tick();
  // A 60 s window is 6000 points, and a tenth of it is 600. The negative position moves the live
  // edge left by that much, leaving the last tenth of the graph empty.
  EXPECT_EQ(view.GetScrollPosition(), -600);
  EXPECT_EQ(m.model.scrollPosition, -600);
}
