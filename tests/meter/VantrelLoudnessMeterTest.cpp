// Construction and teardown of the meter object: what a first start stores, the default preset,
// the history reservation and what destruction writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "VantrelVersion.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "support/TestEnv.h"

namespace {

using namespace ParameterIndex;

std::string ProductFolder()
{
  return ProductStoreLocation().appDataFolder + "/Vantrel/Vantrel Loudness Meter 2";
}

// Writes the "Settings" store as a meter of the user would have left it.
void StoreSettings(const std::function<void(UserSettingsStore&)>& fill)
{
  UserSettingsStore store(ProductStoreLocation());
  fill(store);
  ASSERT_TRUE(store.Store().Save());
}

int32_t StoredInt(const char* key, int32_t def)
{
  UserSettingsStore store(ProductStoreLocation());
  return store.GetInt(key, def);
}

TEST(VantrelLoudnessMeter, ConstructsAndDestroysHeadlessTwiceInOneProcess)
{
  for (int round = 0; round < 2; ++round)
  {
    auto meter = std::make_unique<Vantrel_Loudness_Meter>();
    ASSERT_NE(meter->GetGUI(), nullptr);
    EXPECT_EQ(meter->NParams(), kPlugParamCount);
    EXPECT_FALSE(meter->IsWindowOpen());
    // The engine is linked with the recalculation and set for the base's rate.
    EXPECT_EQ(meter->GetEngine().recalculation, &meter->GetRecalculate());
    EXPECT_DOUBLE_EQ(meter->GetEngine().sampleRate, 44100.0);
    EXPECT_EQ(meter->GetEngine().activeChannels, meter->NOutChannels());
    // The default program was created from the state at construction.
    ASSERT_GE(meter->NPresets(), 1);
    EXPECT_TRUE(meter->GetPresetSlot(0)->used);
    EXPECT_EQ(meter->GetPresetSlot(0)->name, "Default");
    meter.reset();
  }
}

TEST(VantrelLoudnessMeter, FirstStartStoresTheVersionAndBuildsNoChangesText)
{
  std::filesystem::remove_all(ProductFolder());
  {
    Vantrel_Loudness_Meter meter;
    EXPECT_TRUE(meter.GetWhatsNewText().GetNewChangesText().empty());
    EXPECT_FALSE(meter.IsWhatsNewDue());
    EXPECT_EQ(meter.GetParam(PresetIndex)->Int(), 29);
    EXPECT_EQ(meter.GetLastPresetIndex(), 29);
  }
  // The destructor saved the store with the running version.
  EXPECT_EQ(StoredInt("Meter Version", 0), 20515);
}

TEST(VantrelLoudnessMeter, AnUpdateBuildsTheChangesSinceTheStoredVersion)
{
  std::filesystem::remove_all(ProductFolder());
  StoreSettings([](UserSettingsStore& s) { s.SetInt("Meter Version", 20513); });
  Vantrel_Loudness_Meter meter;
  const std::string changes = meter.GetWhatsNewText().GetNewChangesText();
  EXPECT_EQ(changes.rfind(std::string("V") + std::string(kPlugVersionText) + " - ", 0), 0u);
  EXPECT_NE(changes.find("V2.5.14 - November 24, 2025"), std::string::npos);
  EXPECT_EQ(changes.find("V2.5.13"), std::string::npos);
}

// The stored default preset is used only when it names a preset.
TEST(VantrelLoudnessMeter, StoredDefaultPresetIndexIsCheckedBeforeUse)
{
  struct Case
  {
    int32_t stored;
    int32_t expected;
  } cases[] = {
      {3, 3},        // a built-in preset
      {38, 38},      // the last built-in preset
      {39, 29},      // between the built-in and the user presets: no preset
      {-1, 29},      // negative
      {600, 29},     // a user preset that does not exist
      {1000000, 29}, // far outside the parameter's range
  };
  for (const Case& c : cases)
  {
    std::filesystem::remove_all(ProductFolder());
    StoreSettings([&](UserSettingsStore& s) { s.SetInt("Default Preset Index", c.stored); });
    Vantrel_Loudness_Meter meter;
    EXPECT_EQ(meter.GetParam(PresetIndex)->Int(), c.expected) << "stored " << c.stored;
    EXPECT_DOUBLE_EQ(meter.GetParam(PresetIndex)->GetDefault(), c.expected) << "stored " << c.stored;
    EXPECT_EQ(meter.GetParam(PresetModified)->Int(), 0);
  }
}

TEST(VantrelLoudnessMeter, ReservesTheHistoryHoursOfParameter185Once)
{
  Vantrel_Loudness_Meter meter;
  const int hours = meter.GetParam(RamUsageHours)->Int();
  ASSERT_EQ(hours, 18);
  EXPECT_EQ(meter.GetReserved100(), 18 * 36000);
  EXPECT_EQ(meter.GetReserved10(), 18 * 360000);
  EXPECT_GE(meter.GetEngine().shortTermHistory.Capacity(), 18 * 360000);
  EXPECT_GE(meter.GetEngine().momentaryPowerHistory.Capacity(), 18 * 36000);
  // Reserving does not fill: an idle meter has no history points.
  EXPECT_EQ(meter.GetEngine().shortTermHistory.Length(), 0);
  EXPECT_EQ(meter.GetEngine().momentaryPowerHistory.Length(), 0);
  EXPECT_EQ(meter.GetGraphView().displayBufferCapacity, 18 * 360000);
  // The graph view's display buffers hold as many points without reallocating.
  const DisplayProperties& view = *meter.GetLayoutControls().viewState;
  EXPECT_GE(view.momentary.capacity(), 18u * 360000);
  EXPECT_GE(view.speechFlags.capacity(), 18u * 360000 + 1536);
  EXPECT_EQ(view.momentary.size(), 0u);

  // The same value again reserves nothing more; more hours raise it, fewer keep it; the hours
  // are clamped to 1..24.
  meter.ReserveHistoryMemory();
  EXPECT_EQ(meter.GetReserved10(), 18 * 360000);
  meter.GetParam(RamUsageHours)->Set(2);
  meter.ReserveHistoryMemory();
  EXPECT_EQ(meter.GetReserved10(), 18 * 360000);
  meter.GetParam(RamUsageHours)->Set(1000);
  meter.ReserveHistoryMemory();
  EXPECT_EQ(meter.GetReserved10(), 24 * 360000);
  EXPECT_EQ(meter.GetReserved100(), 24 * 36000);
  EXPECT_GE(view.shortTerm.capacity(), 24u * 360000 + 256);
}

TEST(VantrelLoudnessMeter, ConstructionAppliesTheGlobalSettings)
{
  std::filesystem::remove_all(ProductFolder());
  {
    Vantrel_Loudness_Meter meter;
    meter.GetParam(TextScalingIndex)->Set(4);
    ASSERT_TRUE(GlobalSettings(meter).SaveParam(TextScalingIndex));
  }
  Vantrel_Loudness_Meter meter;
  EXPECT_EQ(meter.GetParam(TextScalingIndex)->Int(), 4);
}

TEST(VantrelLoudnessMeter, CommandLineBuildWritesNoAppSession)
{
  std::filesystem::remove_all(ProductFolder());
  {
    Vantrel_Loudness_Meter meter;
    meter.GetParam(SaveAppSession)->Set(1);
  }
  EXPECT_FALSE(std::filesystem::exists(ProductFolder() + "/App-Session"));
}

TEST(VantrelLoudnessMeter, ResetMeasurementsClearsEngineDistributionsAndSelection)
{
  Vantrel_Loudness_Meter meter;
  meter.GetLoudnessDistribution().counts[10] = 4.0f;
  meter.GetTruePeakDistribution().counts[20] = 2.0f;
  meter.GetDropPanel().infoLine = "file.wav";
  meter.GetParam(SelectionStart)->Set(100);
  meter.GetParam(SelectionEnd)->Set(200);
  meter.GetTransport().position = 12345;
  meter.GetTransport().mode = kHistogramElapsed;
  meter.ResetMeasurements();
  EXPECT_EQ(meter.GetTransport().position, 0);
  EXPECT_EQ(meter.GetEngine().position, 0);
  EXPECT_FLOAT_EQ(meter.GetLoudnessDistribution().counts[10], 0.0f);
  EXPECT_FLOAT_EQ(meter.GetTruePeakDistribution().counts[20], 0.0f);
  EXPECT_TRUE(meter.GetDropPanel().infoLine.empty());
  EXPECT_EQ(meter.GetParam(SelectionStart)->Int(), -1);
  EXPECT_EQ(meter.GetParam(SelectionEnd)->Int(), -1);
  EXPECT_DOUBLE_EQ(meter.GetParam(SampleRate)->Value(), meter.GetSampleRate());

  // In TIME CODE mode the position stays where the host put it.
  meter.GetTransport().mode = kHistogramTimeCode;
  meter.GetTransport().position = 4800;
  meter.ResetMeasurements();
  EXPECT_EQ(meter.GetTransport().position, 4800);
  EXPECT_EQ(meter.GetEngine().position, 4800);
}

}  // namespace
