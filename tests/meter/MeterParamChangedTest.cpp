// The parameter-change handler: (parameter, value, source) -> what it does to the engine, the
// transport tracker, the stores, the meter's members and the derived parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/panel/DragAndDrop.h"

namespace {

using namespace ParameterIndex;
using Meter = Vantrel_Loudness_Meter;

// Reads the value as the parameter stores it, not normalised, so the checks can compare with
// figures such as -10 or 24.
double P(Meter& m, int index) { return m.GetParam(index)->Value(); }

// Puts a measurement into the engine, the distributions, the non-finite count, the dropped-file
// texts and the graph selection, so that a reset shows.
void Measure(Meter& m)
{
  // Both channel pointers share one NaN sample, which is enough to raise the non-finite count. It
  // is fed before the figures below are written, so whatever the engine makes of it cannot replace
  // them.
  double nan = std::nan("");
  double* in[2] = {&nan, &nan};
  m.FeedMeter(in, 1, 2);
  m.GetDropPanel().infoLine = "file.wav";
  m.GetParam(SelectionStart)->Set(10);
  m.GetParam(SelectionEnd)->Set(20);
  // Both requests are cleared so that finding them set later shows that the change under test
  // raised them.
  m.GetGraphView().rebuildRequested = false;
  m.GetGraphView().viewResetRequested = false;
  // The figures differ from the -120 that a reset leaves, and the bins filled below are the same
  // ones that Measured and WasReset read. Change an index here and it has to change there too.
  m.GetEngine().integrated = -20.0;
  m.GetEngine().momentaryMax = -10.0;
  m.GetLoudnessDistribution().counts[100] = 3.0f;
  m.GetDynamicsDistribution().counts[50] = 2.0f;
  m.GetTruePeakDistribution().counts[700] = 1.0f;
  // A position other than 0, so that the entries expecting 0 after a reset have something to see.
  m.GetTransport().position = 96000;
}

bool Measured(Meter& m)
{
  // Exact comparison of doubles is right here: the values were stored by Measure and must come
  // back untouched, not recomputed. The non-finite count is only asked to be above zero.
  return m.GetEngine().integrated.Get() == -20.0 && m.GetLoudnessDistribution().counts[100] == 3.0f &&
         m.GetTruePeakDistribution().counts[700] == 1.0f && m.NonFiniteSampleCount() > 0 &&
         m.GetDropPanel().infoLine == "file.wav";
}

bool WasReset(Meter& m)
{
  // -120.0 is the level the engine shows after a reset, and an emptied bin holds exactly 0.
  return m.GetEngine().integrated.Get() == -120.0 && m.GetEngine().momentaryMax.Get() == -120.0 &&
         m.GetLoudnessDistribution().counts[100] == 0.0f && m.GetDynamicsDistribution().counts[50] == 0.0f &&
         m.GetTruePeakDistribution().counts[700] == 0.0f;
}

// The whole measurement reset: besides the engine and the distributions, the non-finite count,
// the dropped-file texts, the selection, and the graph view back to live with its display
// buffers rebuilt.
void ExpectWholeReset(Meter& m)
{
  EXPECT_TRUE(WasReset(m));
  EXPECT_EQ(m.NonFiniteSampleCount(), 0u);
  EXPECT_EQ(m.GetDropPanel().infoLine, "");
  // -1 in both ends means that nothing is selected; Measure had set them to 10 and 20.
  EXPECT_EQ(P(m, SelectionStart), -1);
  EXPECT_EQ(P(m, SelectionEnd), -1);
  EXPECT_TRUE(m.GetGraphView().rebuildRequested.load());
  EXPECT_TRUE(m.GetGraphView().viewResetRequested.load());
}

// One row of the table. `setup` may be null, which the test checks before calling it, but `check`
// is called without a test and so must be given in every entry.
struct Entry
{
  const char* name;
  std::function<void(Meter&)> setup;  // runs first (values set without the handler)
  int index;
  double value;
  // Written as a number in the entries, whose names show the use: 0 for a change from the host, 1
  // for a value re-applied, 2 for a change from the GUI. Several pairs of entries differ only in
  // this number, because a re-applied value must not reset measurements or mark the preset.
  int source;
  std::function<void(Meter&)> check;
};

const std::vector<Entry>& Entries()
{
  // Built once, on the first call. The lambdas capture nothing and work only on the meter handed
  // to them, so entries share no state with each other.
  static const std::vector<Entry> entries = {
      {"graph range 70 pulls the offset up", [](Meter& m) { m.GetParam(0)->Set(-10); }, 1, 70, 0,
       [](Meter& m) { EXPECT_EQ(P(m, 0), 0); }},
      {"graph range 60 leaves the offset", [](Meter& m) { m.GetParam(0)->Set(-10); }, 1, 60, 0,
       [](Meter& m) { EXPECT_EQ(P(m, 0), -10); }},
      {"window length from index and custom seconds", nullptr, 209, 90, 0,
       [](Meter& m) {
         // The first check ties the length to the shared formula for the range index and 90 custom
         // seconds; the next pins the result at 9000, which is 100 points for each second.
         EXPECT_EQ(m.GetGraphView().windowLength, GraphTimeRangeLength(m.GetParam(3)->Int(), 90));
         EXPECT_EQ(m.GetGraphView().windowLength, 9000);
         EXPECT_TRUE(m.GetGraphView().rebuildRequested.load());
       }},
      {"relative gate -8 LU", [](Meter& m) { m.GetParam(GateDisabled)->Set(0); }, RelativeGateLu, -8, 0,
       [](Meter& m) {
         // The gate in LU becomes a power ratio, 10^(LU/10): -8 gives 10^-0.8, about 0.158. The
         // derived IntegratedGate parameter is 1 for -8, 2 for -10 and 0 when the gate is
         // disabled.
         EXPECT_NEAR(m.GetEngine().gateFactor, std::pow(10.0, -0.8), 1e-12);
         EXPECT_EQ(P(m, IntegratedGate), 1);
       }},
      {"relative gate -10 LU", nullptr, RelativeGateLu, -10, 0,
       [](Meter& m) {
         EXPECT_NEAR(m.GetEngine().gateFactor, 0.1, 1e-12);
         EXPECT_EQ(P(m, IntegratedGate), 2);
       }},
      {"relative gate with the gate disabled", [](Meter& m) { m.GetParam(GateDisabled)->Set(1); }, RelativeGateLu,
       -8, 0,
       [](Meter& m) {
         // The disabled switch wins over the stored -8: the factor is exactly 0 instead of 0.158.
         EXPECT_EQ(m.GetEngine().gateFactor, 0.0);
         EXPECT_EQ(P(m, IntegratedGate), 0);
       }},
      {"gate disabled", nullptr, GateDisabled, 1, 0, [](Meter& m) { EXPECT_EQ(m.GetEngine().gateFactor, 0.0); }},
      {"integrated gate from the host marks the preset", nullptr, IntegratedGate, 1, 0,
       [](Meter& m) {
         // The test clears PresetModified before each entry, so a 1 here comes from the change.
         // The next entry sends the same value with source 1 and expects the 0 to stay.
         EXPECT_EQ(P(m, PresetModified), 1);
       }},
      {"integrated gate re-applied keeps the preset clean", nullptr, IntegratedGate, 1, 1,
       [](Meter& m) { EXPECT_EQ(P(m, PresetModified), 0); }},
      {"input gain +6 dB", nullptr, InputGainCorrection, 6, 0,
       [](Meter& m) { EXPECT_NEAR(m.GetInputGain(), 1.99526, 1e-5); }},
      {"input gain -60 dB", nullptr, InputGainCorrection, -60, 0,
       [](Meter& m) { EXPECT_NEAR(m.GetInputGain(), 0.001, 1e-12); }},
      {"histogram mode change resets and sets auto reset", [](Meter& m) { Measure(m); }, HistogramMode,
       kHistogramTimeCode, 0,
       [](Meter& m) {
         // Beyond the reset, the new mode has to reach three places: the tracker's mode, the
         // engine's flags, where the elapsed one must go off as the time code one goes on, and the
         // remembered last mode that later changes are compared with.
         ExpectWholeReset(m);
         EXPECT_EQ(m.GetTransport().mode, kHistogramTimeCode);
         EXPECT_TRUE(m.GetEngine().timeCodeMode);
         EXPECT_FALSE(m.GetEngine().elapsedMode);
         EXPECT_EQ(P(m, AutoReset), 0);
         EXPECT_EQ(m.GetTransport().autoReset, 0);
         EXPECT_EQ(P(m, GraphFollowsInput), 1);
         EXPECT_EQ(m.GetLastHistogramMode(), kHistogramTimeCode);
         EXPECT_FALSE(m.GetControlValues().syncPausedGreyed);
       }},
      {"histogram mode re-applied unchanged resets nothing",
       [](Meter& m) {
         Measure(m);
         // Set after measuring and without the handler, so the check can tell whether re-applying
         // the mode wrote to auto reset.
         m.GetParam(AutoReset)->Set(0);
       },
       HistogramMode, kHistogramElapsed, 1,
       [](Meter& m) {
         EXPECT_TRUE(Measured(m));
         EXPECT_EQ(P(m, AutoReset), 0);
       }},
      {"continuous mode greys AUTO and turns auto reset on", nullptr, HistogramMode, kHistogramContinuous, 2,
       [](Meter& m) {
         EXPECT_TRUE(m.GetEngine().continuousMode);
         EXPECT_TRUE(m.GetControlValues().autoButtonGreyed);
         // Auto reset is forced to 1 in the parameter and in the tracker alike; the two must
         // agree, as the time code entry also checks for 0.
         EXPECT_EQ(P(m, AutoReset), 1);
         EXPECT_EQ(m.GetTransport().autoReset, 1);
       }},
      {"histogram mode outside 0..3 leaves the engine's flags", nullptr, HistogramMode, 7, 1,
       [](Meter& m) {
         // The tracker takes the value 7 as it is, but no engine flag belongs to it, so the flag
         // of the elapsed mode set earlier stays on.
         EXPECT_TRUE(m.GetEngine().elapsedMode);
         EXPECT_EQ(m.GetTransport().mode, 7);
       }},
      {"auto reset clears a pending reset", [](Meter& m) { m.GetTransport().resetPending = 1; }, AutoReset, 0, 0,
       [](Meter& m) {
         // Turning auto reset off also drops a reset that was already waiting, so it cannot fire
         // afterwards.
         EXPECT_EQ(m.GetTransport().autoReset, 0);
         EXPECT_EQ(m.GetTransport().resetPending, 0);
       }},
      {"hold of integrated and range", nullptr, PauseIntegratedAndLra, 1, 0,
       [](Meter& m) { EXPECT_EQ(m.GetEngine().paused, 1); }},
      {"channel layout 5.1 resets and sets up the engine", [](Meter& m) { Measure(m); }, ChannelLayout, 3, 0,
       [](Meter& m) {
         ExpectWholeReset(m);
         // Layout 3 has six channels, and the engine's count and the meter's own count must both
         // follow. The dialogue part is pointed at the first three, 0, 1 and 2.
         EXPECT_EQ(m.GetEngine().layoutId, 3);
         EXPECT_EQ(m.GetEngine().layoutChannels, 6);
         EXPECT_EQ(m.GetLayoutChannelCount(), 6);
         EXPECT_EQ(m.GetLastLayoutId(), 3);
         EXPECT_EQ(m.GetEngine().dialogue.channelIndex[0], 0);
         EXPECT_EQ(m.GetEngine().dialogue.channelIndex[1], 1);
         EXPECT_EQ(m.GetEngine().dialogue.channelIndex[2], 2);
         EXPECT_EQ(m.GetTransport().position, 0);
       }},
      {"channel layout re-applied from the audio path resets nothing", [](Meter& m) { Measure(m); }, ChannelLayout,
       3, 1,
       [](Meter& m) {
         // The layout differs from the one in force, so the engine is set up for it, but source 1
         // keeps the measurement. The same value with source 0 wipes it in the entry before.
         EXPECT_TRUE(Measured(m));
         EXPECT_EQ(m.GetEngine().layoutId, 3);
       }},
      {"the already applied layout changes nothing", [](Meter& m) { Measure(m); }, ChannelLayout,
       kChannelLayoutStereo, 0, [](Meter& m) { EXPECT_TRUE(Measured(m)); }},
      {"automatic layout resolves the host's channel count", [](Meter& m) { m.SetHostLayout(6); }, ChannelLayout,
       kChannelLayoutAutomatic, 1, [](Meter& m) { EXPECT_EQ(m.GetLastLayoutId(), 3); }},
      {"automatic layout of an unknown count is stereo", [](Meter& m) { m.SetHostLayout(17); }, ChannelLayout,
       kChannelLayoutAutomatic, 1, [](Meter& m) { EXPECT_EQ(m.GetLastLayoutId(), kChannelLayoutStereo); }},
      {"preset index", nullptr, PresetIndex, 4, 0, [](Meter& m) { EXPECT_EQ(m.GetLastPresetIndex(), 4); }},
      {"compress graphs", nullptr, CompressGraphs, 1, 0, [](Meter& m) { EXPECT_TRUE(m.GetCompressGraphs()); }},
      {"graph saving", nullptr, GraphSaving, 1, 0, [](Meter& m) { EXPECT_EQ(m.GetGraphSavingMode(), 1); }},
      {"measurement paused", nullptr, MeasurementRunning, 0, 2,
       [](Meter& m) { EXPECT_FALSE(m.IsMeasuringEnabled()); }},
      {"A/B re-applied requests no rebuild", [](Meter& m) { m.GetGraphView().rebuildRequested = false; }, AbState, 1,
       1,
       [](Meter& m) {
         // The value is 1 here and in the next entry; only the source decides, with 1 leaving the
         // graph alone and 2 asking for a rebuild.
         EXPECT_FALSE(m.GetGraphView().rebuildRequested.load());
       }},
      {"A/B switch requests a rebuild", [](Meter& m) { m.GetGraphView().rebuildRequested = false; }, AbState, 1, 2,
       [](Meter& m) { EXPECT_TRUE(m.GetGraphView().rebuildRequested.load()); }},
      {"DIAL-RELATIVE threshold", nullptr, DialRelativeThreshold, 40, 0,
       [](Meter& m) {
         EXPECT_EQ(m.GetEngine().dialogue.minimumSpeechPercent.Get(), 40.0);
         EXPECT_EQ(P(m, PresetModified), 1);
       }},
      {"DIAL gate", nullptr, DialGate, 1, 0, [](Meter& m) { EXPECT_TRUE(m.GetEngine().dialogue.dialRelative.Get()); }},
      {"momentary window", nullptr, MomentaryWindowMs, 500, 0,
       [](Meter& m) { EXPECT_EQ(m.GetEngine().momentaryMs, 500); }},
      {"short-term window", nullptr, ShortTermWindowMs, 6000, 0,
       [](Meter& m) { EXPECT_EQ(m.GetEngine().shortTermMs, 6000); }},
      {"graph reset command forgets the analysed file",
       [](Meter& m) { m.GetLayoutControls().dropPanel->Job().resultsAvailable.store(1); }, ResetGraphCommand, 0, 0,
       [](Meter& m) { EXPECT_EQ(m.GetLayoutControls().dropPanel->Job().resultsAvailable.load(), 0); }},
      {"graph reset command re-applied keeps the analysed file",
       [](Meter& m) { m.GetLayoutControls().dropPanel->Job().resultsAvailable.store(1); }, ResetGraphCommand, 0, 1,
       [](Meter& m) { EXPECT_EQ(m.GetLayoutControls().dropPanel->Job().resultsAvailable.load(), 1); }},
      {"reset command", [](Meter& m) { Measure(m); }, ResetMeasurementsCommand, 0, 2,
       [](Meter& m) {
         // Source 2 runs the command although its value is 0: the notification triggers it, not
         // the value. The next entry shows that source 1 does not.
         ExpectWholeReset(m);
         EXPECT_EQ(m.GetTransport().position, 0);
         EXPECT_EQ(P(m, GraphFollowsInput), 1);
       }},
      {"reset command re-applied does nothing", [](Meter& m) { Measure(m); }, ResetMeasurementsCommand, 0, 1,
       [](Meter& m) { EXPECT_TRUE(Measured(m)); }},
      {"preset-controlled target from the GUI marks the preset", nullptr, LoudnessTarget, -16, 2,
       [](Meter& m) { EXPECT_EQ(P(m, PresetModified), 1); }},
      {"preset-controlled alert re-applied keeps it clean", nullptr, 36, 0, 1,
       [](Meter& m) { EXPECT_EQ(P(m, PresetModified), 0); }},
      {"dynamics zones from target 8, all zones on",
       [](Meter& m) {
         // Parameters 63 to 67 switch the zones, 77 is the target and 78 makes the thresholds 50
         // to 55 follow it. All of them are set without the handler, so the thresholds are derived
         // once, when 77 is notified.
         for (int z = 63; z <= 67; ++z)
           m.GetParam(z)->Set(1);
         m.GetParam(78)->Set(1);
       },
       77, 8, 0,
       [](Meter& m) {
         // The target goes to the first enabled zone in the order 54, 53, 52, 51. With all on that
         // is 54 at 8; 55 lies 16 above it at 24, and the others go down in steps of 2 to 6, 4 and
         // 2.
         EXPECT_EQ(P(m, 54), 8);
         EXPECT_EQ(P(m, 55), 24);
         EXPECT_EQ(P(m, 53), 6);
         EXPECT_EQ(P(m, 52), 4);
         EXPECT_EQ(P(m, 51), 2);
         EXPECT_EQ(P(m, 50), 0);  // -6 clamped to the minimum
       }},
      {"dynamics zones from target 8, green and blue only",
       [](Meter& m) {
         for (int z = 63; z <= 67; ++z)
           m.GetParam(z)->Set(z >= 66 ? 1 : 0);
         m.GetParam(78)->Set(1);
       },
       77, 8, 0,
       [](Meter& m) {
         // The zones between are off and take no steps, so 50 comes straight after 54, at 8 - 2 =
         // 6.
         EXPECT_EQ(P(m, 54), 8);
         EXPECT_EQ(P(m, 55), 24);
         EXPECT_EQ(P(m, 50), 6);
       }},
      {"dynamics zones from target 20, yellow and red only",
       [](Meter& m) {
         for (int z = 63; z <= 67; ++z)
           m.GetParam(z)->Set(z == 63 || z == 65 ? 1 : 0);
         m.GetParam(78)->Set(1);
       },
       77, 20, 0,
       [](Meter& m) {
         // With green and blue off the target moves down to 53. Orange is off too, so 51 takes the
         // next step at 20 - 2 = 18 and 52 is passed over; 50 ends at 8.
         EXPECT_EQ(P(m, 53), 20);
         EXPECT_EQ(P(m, 51), 18);
         EXPECT_EQ(P(m, 50), 8);
       }},
      {"dynamics zones from target 20, orange only",
       [](Meter& m) {
         for (int z = 63; z <= 67; ++z)
           m.GetParam(z)->Set(z == 64 ? 1 : 0);
         m.GetParam(78)->Set(1);
       },
       77, 20, 0,
       [](Meter& m) {
         // Orange alone takes the target itself in 52, and 50 follows 2 below, at 18.
         EXPECT_EQ(P(m, 52), 20);
         EXPECT_EQ(P(m, 50), 18);
       }},
      {"dynamics zones do not follow with 78 off",
       [](Meter& m) {
         m.GetParam(78)->Set(0);
         // 33 is a value that a derivation from target 8 would overwrite, so its survival shows
         // that nothing was derived.
         m.GetParam(54)->Set(33);
       },
       77, 8, 0, [](Meter& m) { EXPECT_EQ(P(m, 54), 33); }},
      {"a zone switch re-derives the thresholds",
       [](Meter& m) {
         // The follow switch and the target are already in place but not yet applied, so the
         // thresholds checked below can only come from the notification of switch 63.
         m.GetParam(78)->Set(1);
         m.GetParam(77)->Set(10);
         for (int z = 63; z <= 67; ++z)
           m.GetParam(z)->Set(0);
       },
       63, 1, 2,
       [](Meter& m) {
         // Zone 63 is the only one on, so 51 takes the target 10 and 50 lies 2 below it, at 8.
         EXPECT_EQ(P(m, 51), 10);
         EXPECT_EQ(P(m, 50), 8);
       }},
      {"settings panel closes the others", [](Meter& m) {
         // Set without the handler, so both panels stand open together when the settings panel
         // opens and one change has to close the two of them.
         m.GetParam(ViewPanelOpen)->Set(1);
         m.GetParam(ExportPanelOpen)->Set(1);
       },
       SettingsPanelOpen, 1, 2,
       [](Meter& m) {
         EXPECT_EQ(P(m, ViewPanelOpen), 0);
         EXPECT_EQ(P(m, ExportPanelOpen), 0);
         EXPECT_EQ(P(m, SettingsPanelOpen), 1);
       }},
      {"hiding the bars closes every overlay", [](Meter& m) { m.GetParam(ExportPanelOpen)->Set(1); },
       HideTopBottomBars, 1, 2,
       [](Meter& m) {
         EXPECT_EQ(P(m, ExportPanelOpen), 0);
         EXPECT_EQ(P(m, SettingsPanelOpen), 0);
         EXPECT_EQ(P(m, ViewPanelOpen), 0);
       }},
      {"all four panels off turns the readouts back on",
       [](Meter& m) {
         // Switched off without the handler, so it runs once, for the entry's own change, and
         // finds all four already off.
         for (int i : {26, 27, 155, 156})
           m.GetParam(i)->Set(0);
       },
       ShowHistogramGraph, 0, 2, [](Meter& m) { EXPECT_EQ(P(m, ShowReadouts), 1); }},
      {"export path texts follow automatic paths", nullptr, ExportAutoPath, 0, 0,
       [](Meter& m) { EXPECT_EQ(m.GetExportModel().pathEntryTexts[0], "DESKTOP"); }},
      {"export path texts with automatic paths", nullptr, ExportAutoPath, 1, 0,
       [](Meter& m) { EXPECT_EQ(m.GetExportModel().pathEntryTexts[2], "INPUT, CUSTOM"); }},
      {"news check box re-reads the Settings store",
       [](Meter& m) { m.GetUserSettings()->SetInt("Enable News", 1); }, EnableNews, 0, 2,
       [](Meter& m) { EXPECT_EQ(P(m, EnableNews), 1); }},
      {"GPU switch defaults to on without a stored key", nullptr, GpuRendering, 0, 0,
       [](Meter& m) { EXPECT_EQ(P(m, GpuRendering), 1); }},
      {"GPU switch follows the stored key", [](Meter& m) { m.GetUserSettings()->SetInt("GPU Rendering V1", 0); },
       GpuRendering, 1, 0, [](Meter& m) { EXPECT_EQ(P(m, GpuRendering), 0); }},
  };
  return entries;
}

// Every entry runs on a new meter brought to a working state at 48 kHz with two channels in and
// out. The order matters: PresetModified is cleared after the preparation, then the entry's setup
// runs, so a setup has the last word before the change.
TEST(MeterParamChanged, TableOfEffects)
{
  for (const Entry& e : Entries())
  {
    SCOPED_TRACE(e.name);
    auto meter = std::make_unique<Meter>();
    meter->SetChannelBufferCounts(2, 2);
    meter->SetSampleRate(48000.0);
    meter->ResetDsp();
    meter->GetParam(PresetModified)->Set(0);
    if (e.setup)
      e.setup(*meter);
    // The value is stored first because ParamChanged gets only the index and the source and has to
    // read the value from the parameter.
    meter->GetParam(e.index)->Set(e.value);
    meter->ParamChanged(e.index, e.source);
    e.check(*meter);
  }
}

// 7 and 44 are indices with no reaction of their own, kPlugParamCount is the first one past the
// end, and -1 lies before the start. The handler has to accept them all and leave the measurement
// as it was.
TEST(MeterParamChanged, IndicesWithoutEntryOnlyRequestARedraw)
{
  Meter meter;
  Measure(meter);
  // Cleared after Measure, so the request found at the end comes from the calls in the loop.
  meter.GetGraphView().redrawRequested = false;
  for (int index : {7, 44, kPlugParamCount, 500, -1})
    meter.ParamChanged(index, kParamChangeFromHost);
  EXPECT_TRUE(Measured(meter));
  EXPECT_TRUE(meter.GetGraphView().redrawRequested.load());
}

TEST(MeterParamChanged, SettingsPagesTrackTheCurrentPage)
{
  Meter meter;
  // Each page differs from the one before, and the last page, the first and one between are all
  // visited.
  for (int page : {7, 0, 3})
  {
    meter.SetParamAndNotify(SettingsPage, page, kParamChangeFromGui);
    EXPECT_EQ(meter.GetSettingsPage(), page);
  }
  meter.SetParamAndNotify(ViewPage, 2, kParamChangeFromGui);
  EXPECT_EQ(meter.GetViewPage(), 2);
  meter.SetParamAndNotify(ExportPage, 3, kParamChangeFromGui);
  EXPECT_EQ(meter.GetExportPage(), 3);
}

// A group holding one control, as the GUI builder makes them.
ControlGroup* MakeGroup(Meter& m, IControl** member)
{
  // Controls attached between Begin and End join the group. The caller gets the member back
  // because hiding or greying is checked on the control itself, which shows that the group passed
  // its state on.
  IGraphics* gui = m.GetGUI();
  ControlGroup* g = gui->CreateControlGroup();
  g->Begin();
  *member = gui->AttachControl(new IControl(Rect(0, 0, 10, 10)));
  g->End();
  return g;
}

// The meter's group slots are filled with one-control groups, a parameter is changed as the GUI
// would do it, and the member controls are read. Each slot must be filled before its change, since
// the handler acts on whatever the slots hold at that moment.
TEST(MeterParamChanged, WindowReactionsShowHideAndGreyTheirGroups)
{
  Meter meter;
  MeterGroups& groups = meter.GetGroups();
  IControl* pages[8];
  for (int p = 0; p < 8; ++p)
    groups.settingsPages[static_cast<size_t>(p)] = MakeGroup(meter, &pages[p]);
  meter.SetParamAndNotify(SettingsPage, 3, kParamChangeFromGui);
  // Page 3 alone is visible; the other seven are hidden by the same change.
  for (int p = 0; p < 8; ++p)
    EXPECT_EQ(pages[p]->IsHidden(), p != 3) << "page " << p;

  IControl* graphs[3];
  IControl* distributions[3];
  for (int v = 0; v < 3; ++v)
  {
    // The view slots hold single controls rather than groups, so these are attached directly.
    graphs[v] = meter.GetGUI()->AttachControl(new IControl(Rect(0, 0, 5, 5)));
    distributions[v] = meter.GetGUI()->AttachControl(new IControl(Rect(0, 0, 5, 5)));
    meter.GetViewControls().graphs[static_cast<size_t>(v)] = graphs[v];
    meter.GetViewControls().distributions[static_cast<size_t>(v)] = distributions[v];
  }
  meter.SetParamAndNotify(HistogramView, 2, kParamChangeFromGui);
  for (int v = 0; v < 3; ++v)
  {
    EXPECT_EQ(graphs[v]->IsHidden(), v != 2);
    EXPECT_EQ(distributions[v]->IsHidden(), v != 2);
  }

  IControl* image = nullptr;
  IControl* csv = nullptr;
  groups.imageExportOptions = MakeGroup(meter, &image);
  groups.csvExportOptions = MakeGroup(meter, &csv);
  struct Case
  {
    int type;
    bool imageGreyed;
    bool csvGreyed;
  } cases[] = {{0, false, true}, {3, true, false}, {4, true, true}, {6, true, true}, {2, false, true}};
  // The cases share one meter, so the order counts: image options go from usable to greyed and, at
  // type 2, back to usable, which shows that greying is undone. Types 4 and 6 use neither kind of
  // options and grey both.
  for (const Case& c : cases)
  {
    meter.SetParamAndNotify(ExportFileType, c.type, kParamChangeFromGui);
    EXPECT_EQ(image->IsGrayed(), c.imageGreyed) << "type " << c.type;
    EXPECT_EQ(csv->IsGrayed(), c.csvGreyed) << "type " << c.type;
  }

  IControl* saving = nullptr;
  groups.graphSavingOptions = MakeGroup(meter, &saving);
  // Greyed first with saving off, then usable again with mode 2, so both directions are covered.
  meter.SetParamAndNotify(GraphSaving, 0, kParamChangeFromGui);
  EXPECT_TRUE(saving->IsGrayed());
  meter.SetParamAndNotify(GraphSaving, 2, kParamChangeFromGui);
  EXPECT_FALSE(saving->IsGrayed());

  IControl* normal = nullptr;
  IControl* dial = nullptr;
  IControl* shortTerm = nullptr;
  IControl* integrated = nullptr;
  groups.normalReadouts = MakeGroup(meter, &normal);
  groups.dialReadouts = MakeGroup(meter, &dial);
  groups.shortTermReadout = MakeGroup(meter, &shortTerm);
  groups.integratedReadout = MakeGroup(meter, &integrated);
  // Set without the handler; it only takes effect when the DIAL readouts are switched. With it on,
  // they replace the normal readouts and the integrated readout takes the place of the short-term
  // one; switching back must undo all four.
  meter.GetParam(PersistentIntegratedReadout)->Set(1);
  meter.SetParamAndNotify(DialReadouts, 1, kParamChangeFromGui);
  EXPECT_TRUE(normal->IsHidden());
  EXPECT_FALSE(dial->IsHidden());
  EXPECT_TRUE(shortTerm->IsHidden());
  EXPECT_FALSE(integrated->IsHidden());
  meter.SetParamAndNotify(DialReadouts, 0, kParamChangeFromGui);
  EXPECT_FALSE(normal->IsHidden());
  EXPECT_TRUE(dial->IsHidden());
  EXPECT_FALSE(shortTerm->IsHidden());
  EXPECT_TRUE(integrated->IsHidden());
}

// What the window shows: every control's and group's hidden and greyed state, every control's
// value, the pages and the texts the controls show.
std::vector<std::string> WindowSnapshot(Meter& m)
{
  // The state is written as text lines in a fixed order, so two windows compare line by line and a
  // mismatch names the control or group that differs.
  std::vector<std::string> shown;
  IGraphics* gui = m.GetGUI();
  for (int i = 0; i < gui->GetControlCount(); ++i)
  {
    IControl* c = gui->GetControl(i);
    // The index is part of the line and to_string keeps six decimals, so values that differ by
    // less than that count as equal.
    shown.push_back("control " + std::to_string(i) + (c->IsHidden() ? " hidden" : "") + (c->IsGrayed() ? " greyed" : "") +
                    " value " + std::to_string(c->GetValue()));
  }
  // Groups are listed apart from their controls, because a group has hidden and greyed states of
  // its own.
  for (size_t i = 0; i < gui->GetGroups().size(); ++i)
  {
    const ControlGroup* g = gui->GetGroups()[i];
    shown.push_back("group " + std::to_string(i) + (g->IsHidden() ? " hidden" : "") + (g->IsGrayed() ? " greyed" : ""));
  }
  shown.push_back("pages " + std::to_string(m.GetSettingsPage()) + " " + std::to_string(m.GetViewPage()) + " " +
                  std::to_string(m.GetExportPage()));
  shown.push_back("preset text " + m.GetExportModel().presetName);
  for (const std::string& t : m.GetExportModel().pathEntryTexts)
    shown.push_back("path entry " + t);
  shown.push_back("normalisation folder " + m.GetDropPanel().normalizationFolderText);
  return shown;
}

// The window snapshot and every parameter value (the stored check boxes take theirs on the
// window's side).
std::vector<std::string> MeterSnapshot(Meter& m)
{
  // The window lines come first and one line for each parameter follows, so parameters that the
  // handler derives are compared as well as the one changed.
  std::vector<std::string> shown = WindowSnapshot(m);
  for (int i = 0; i < kPlugParamCount; ++i)
    shown.push_back("parameter " + std::to_string(i) + " = " + std::to_string(P(m, i)));
  return shown;
}

// A meter that runs both parts of the handler for an index, whatever ParamChanged decides to
// hand to the window.
struct UngatedMeter : Meter
{
  void ApplyBothParts(int index, int source)
  {
    // The lock is held across both parts, so no other holder of the mutex can change the meter
    // between them.
    PlugMutexLock lock(GetMutex());
    // The meter part goes first, so the values it derives are in place when the window part runs.
    ApplyParamToMeter(index, source);
    ApplyParamToGui(index, source);
  }
};

// Every index, changed through ParamChanged on the GUI thread, through ParamChanged on another
// thread (queued, then drained by the GUI tick), and through both parts of the handler run
// directly, leaves the meter and its window in the same state: no window reaction is dropped
// by the decision what to hand to the window, nor by the queue.
TEST(MeterParamChanged, EveryIndexReachesTheWindowTheSameOnEveryPath)
{
  // The three meters live through the whole walk and collect every change, so each index is tried
  // on top of all the earlier ones, the same for all three.
  Meter direct;
  Meter queued;
  UngatedMeter ungated;
  const int32_t guiThread = PlugCurrentThreadId();
  // Counts the indices that alter the window of `direct`. Without it the walk would also pass if
  // no change reached any window, as the three would then agree on doing nothing.
  int windowChanges = 0;
  for (int i = 0; i < kPlugParamCount; ++i)
  {
    SCOPED_TRACE(i);
    const IParam* p = direct.GetParam(i);
    // Takes the maximum, or the minimum when the parameter already stands at its maximum: a switch
    // from 0 to 1 goes to 1 if it is off and to 0 if it is on. The value therefore moves whenever
    // the range is not a single point.
    const double value = p->Value() != p->GetMax() ? p->GetMax() : p->GetMin();
    const std::vector<std::string> before = WindowSnapshot(direct);
    direct.GetParam(i)->Set(value);
    direct.ParamChanged(i, kParamChangeFromHost);

    // No second thread is started: naming another id as the GUI thread makes the current one count
    // as foreign, so the window's part is queued.
    queued.SetGuiThread(guiThread + 1);
    queued.GetParam(i)->Set(value);
    queued.ParamChanged(i, kParamChangeFromHost);
    // The true id has to be back before the drain, which stands for the GUI tick and so has to run
    // as the GUI thread.
    queued.SetGuiThread(guiThread);
    queued.DrainGuiQueue();

    ungated.GetParam(i)->Set(value);
    ungated.ApplyBothParts(i, kParamChangeFromHost);

    // Taken after every index and not once at the end, so a difference is reported at the index
    // that caused it. The asserts stop at the first one, since it would stay in all later
    // snapshots.
    const std::vector<std::string> expected = MeterSnapshot(direct);
    for (Meter* other : {static_cast<Meter*>(&queued), static_cast<Meter*>(&ungated)})
    {
      SCOPED_TRACE(other == &queued ? "queued" : "both parts run directly");
      const std::vector<std::string> got = MeterSnapshot(*other);
      // The sizes must match before the loop indexes both lists with the same k.
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], expected[k]);
    }
    if (WindowSnapshot(direct) != before)
      ++windowChanges;
  }
  // The walk reached the window: many indices change what it shows.
  EXPECT_GT(windowChanges, 30);
}

}  // namespace
