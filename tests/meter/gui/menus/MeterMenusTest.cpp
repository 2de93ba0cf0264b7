// The meter's own drop-down menus: the start-up preset comes from the "Settings" store through
// the preset menu, a change of a preset-controlled parameter marks the preset as modified on
// whichever thread it arrives, the saved state carries the menus' group states, and the preset
// name the exporters print is the menu's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/NormalizationPathSelection.h"
#include "meter/gui/menus/SetGUIScaleDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/PresetStore.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;

namespace {

class MeterMenusTest : public menutest::ProductFolderTest {
protected:
  // A meter that starts with "Default Preset Index" = id in its "Settings" store.
  std::unique_ptr<Vantrel_Loudness_Meter> MeterWithDefaultPreset(int id) {
    {
      Vantrel_Loudness_Meter first;
      first.GetUserSettings()->SetInt(kDefaultPresetIndexKey, id);
    }  // the destructor saves the store
    return std::make_unique<Vantrel_Loudness_Meter>();
  }
  // Saves the current parameters of plug as user preset file `number` named name.
  void SaveUserPreset(IPlugBase& plug, int number, const std::string& name) {
    PresetStore store(plug);
    std::filesystem::create_directories(store.GetPresetsFolder());
    ASSERT_TRUE(store.SaveParamsFile(name, store.GetPresetsFolder() + "/" + std::to_string(number)));
  }
  static double Value(Vantrel_Loudness_Meter& m, int index) { return m.GetParam(index)->Value(); }
  static std::string Caption(Vantrel_Loudness_Meter& m) {
    return m.GetPresetMenu()->GetLook().CaptionOverride;
  }
};

// An int16 array as the state chunk holds it: start 0, count, then the values.
std::string ArrayBytes(const std::vector<int16_t>& values) {
  StateChunk chunk(64);
  chunk.Put(int32_t{0});
  chunk.Put(static_cast<int32_t>(values.size()));
  chunk.PutBytes(values.data(), static_cast<int>(values.size() * sizeof(int16_t)));
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

std::string Bytes(const StateChunk& chunk) {
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

}  // namespace

TEST_F(MeterMenusTest, TheMeterBuildsAndKeepsItsMenus) {
  Vantrel_Loudness_Meter meter;
  ASSERT_NE(meter.GetPresetMenu(), nullptr);
  ASSERT_NE(meter.GetChannelMenu(), nullptr);
  ASSERT_NE(meter.GetAnalysisChannelMenu(), nullptr);
  ASSERT_NE(meter.GetHistogramMenu(), nullptr);
  ASSERT_NE(meter.GetNormalizationPathMenu(), nullptr);
  ASSERT_NE(meter.GetGuiScaleMenu(), nullptr);
  EXPECT_EQ(meter.GetPresetMenu()->ParamIdx(), PresetIndex);
  EXPECT_EQ(meter.GetChannelMenu()->ParamIdx(), ChannelLayout);
  EXPECT_EQ(meter.GetAnalysisChannelMenu()->ParamIdx(), FileAnalysisChannelLayout);
  EXPECT_EQ(meter.GetHistogramMenu()->ParamIdx(), HistogramMode);
  // The histogram-mode menu was given this program's state version after the GUI was built.
  EXPECT_EQ(meter.GetHistogramMenu()->GetStateVersion(), StateVersion);

  // Every settings menu of the window is attached and bound to its own parameter.
  std::vector<int> bound;
  for (int i = 0; i < meter.GetGUI()->GetControlCount(); ++i)
    if (auto* menu = dynamic_cast<VantrelDropDownMenu*>(meter.GetGUI()->GetControl(i)))
      bound.push_back(menu->ParamIdx());
  for (int index : {9, 20, 21, 49, 57, 61, 70, 71, 72, 73, 76, 89, 96, 98, 105, 106, 117, 142, 157, 173, 176, 179,
                    182, 187, 190, 199, 212})
    EXPECT_EQ(std::count(bound.begin(), bound.end(), index), 1) << "parameter " << index;

  // The command-line build lists AUTO as a row that cannot be chosen.
  const DropDownMenuItem* autoItem = meter.GetChannelMenu()->FindItem(kChannelLayoutAutomatic);
  ASSERT_NE(autoItem, nullptr);
  EXPECT_EQ(autoItem->Kind, DropDownItemKind::Unselectable);
}

TEST_F(MeterMenusTest, TheStartupPresetComesFromTheSettingsStore) {
  // A built-in preset.
  const BuiltInPreset* agcom = FindBuiltInPreset(5);
  ASSERT_NE(agcom, nullptr);
  auto meter = MeterWithDefaultPreset(5);
  EXPECT_EQ(Value(*meter, PresetIndex), 5);
  EXPECT_EQ(meter->GetParam(PresetIndex)->GetDefault(), 5);
  EXPECT_EQ(Value(*meter, LoudnessTarget), agcom->loudnessTarget);
  EXPECT_EQ(Value(*meter, IntegratedGate), 1);  // AGCOM gates at 8 LU
  EXPECT_EQ(Value(*meter, PresetModified), 0);
  EXPECT_EQ(Caption(*meter), "");
  EXPECT_EQ(meter->GetExportModel().presetName, agcom->label);
  meter.reset();

  // An index that names no preset falls back to DEFAULT.
  meter = MeterWithDefaultPreset(777);
  EXPECT_EQ(Value(*meter, PresetIndex), kDefaultPresetId);
  EXPECT_EQ(meter->GetExportModel().presetName, "DEFAULT");
}

TEST_F(MeterMenusTest, AUserDefaultPresetIsFoundByItsFileNumber) {
  // Two user presets with file numbers 3 and 7: 507 names the second file although it stands
  // at list position 1. Each carries its own loudness target.
  {
    Vantrel_Loudness_Meter maker;
    maker.GetParam(LoudnessTarget)->Set(-31.0);
    SaveUserPreset(maker, 3, "Alpha");
    maker.GetParam(LoudnessTarget)->Set(-17.0);
    SaveUserPreset(maker, 7, "Beta");
  }
  auto meter = MeterWithDefaultPreset(507);
  EXPECT_EQ(Value(*meter, PresetIndex), 507);
  EXPECT_EQ(Value(*meter, LoudnessTarget), -17.0);
  EXPECT_EQ(meter->GetExportModel().presetName, "Beta");
  EXPECT_TRUE(meter->GetPresetMenu()->FindItem(507)->Marked);  // the default's star
  meter.reset();

  // A user preset that cannot be read is reported and DEFAULT is applied instead.
  menutest::PutFile(Presets() + "/7", "20515\nBeta\n00000000\ngarbage");
  meter = MeterWithDefaultPreset(507);
  EXPECT_EQ(Value(*meter, PresetIndex), kDefaultPresetId);
  EXPECT_EQ(Value(*meter, LoudnessTarget), FindBuiltInPreset(kDefaultPresetId)->loudnessTarget);
  meter.reset();

  // A number without a file is no preset.
  std::filesystem::remove(Presets() + "/7");
  meter = MeterWithDefaultPreset(507);
  EXPECT_EQ(Value(*meter, PresetIndex), kDefaultPresetId);
}

TEST_F(MeterMenusTest, APresetControlledChangeMarksThePresetAsModified) {
  auto meter = MeterWithDefaultPreset(1);  // EBU R128
  const std::string shortLabel = meter->GetPresetMenu()->FindItem(1)->ShortLabel;
  ASSERT_EQ(Value(*meter, PresetModified), 0);

  // Re-application (source 1) marks nothing.
  meter->ParamChanged(LoudnessTarget, kParamChangeRefresh);
  EXPECT_EQ(Value(*meter, PresetModified), 0);
  EXPECT_EQ(Caption(*meter), "");

  // A GUI change on the GUI thread: at once.
  IParam* target = meter->GetParam(LoudnessTarget);
  meter->SetParamFromGui(LoudnessTarget, target->ToNormalized(-20.0));
  EXPECT_EQ(Value(*meter, PresetModified), 1);
  EXPECT_EQ(Caption(*meter), "*" + shortLabel);

  // Choosing the preset again clears the mark.
  ASSERT_TRUE(meter->GetPresetMenu()->SelectItem(1));
  EXPECT_EQ(Value(*meter, PresetModified), 0);
  meter->GetPresetMenu()->IsDirty();  // one GUI tick
  EXPECT_EQ(Caption(*meter), shortLabel);

  // A host change on another thread: the parameter at once, the caption at the next GUI tick.
  std::thread host([&] {
    meter->GetParam(IntegratedAlertMax)->Set(-22.0);
    meter->ParamChanged(IntegratedAlertMax, kParamChangeFromHost);
  });
  host.join();
  EXPECT_EQ(Value(*meter, PresetModified), 1);
  EXPECT_EQ(Caption(*meter), shortLabel);
  EXPECT_GT(meter->DrainGuiQueue(), 0);
  EXPECT_EQ(Caption(*meter), "*" + shortLabel);
}

TEST_F(MeterMenusTest, TheSavedStateCarriesBothMenusGroupStates) {
  Vantrel_Loudness_Meter meter;
  // Collapse the second preset group and the first channel group.
  auto collapse = [](VantrelDropDownMenu& menu, int header) {
    int n = 0;
    for (DropDownMenuItem& item : menu.GetItems())
      if (item.IsGroup() && n++ == header)
        item.Kind = DropDownItemKind::GroupCollapsed;
  };
  collapse(*meter.GetPresetMenu(), 1);
  collapse(*meter.GetChannelMenu(), 0);
  const std::vector<int16_t> presetStates = meter.GetPresetMenu()->GetGroupStates();
  const std::vector<int16_t> channelStates = meter.GetChannelMenu()->GetGroupStates();
  ASSERT_EQ(presetStates, (std::vector<int16_t>{1, 0, 1}));
  ASSERT_EQ(channelStates.size(), 6u);
  ASSERT_EQ(channelStates[0], 0);

  StateChunk saved(4096);
  ASSERT_TRUE(meter.SaveState(saved));
  // The preset menu's list, then the channel menu's, side by side.
  EXPECT_NE(Bytes(saved).find(ArrayBytes(presetStates) + ArrayBytes(channelStates)), std::string::npos);

  // A new meter reads both lists past (it keeps its own menus as they are) and the rest of the
  // state after them; saving it again writes its own states.
  Vantrel_Loudness_Meter other;
  EXPECT_EQ(other.LoadState(saved, 0), saved.Size());
  EXPECT_EQ(other.GetPresetMenu()->GetGroupStates(), (std::vector<int16_t>{1, 1, 1}));
  StateChunk again(4096);
  ASSERT_TRUE(other.SaveState(again));
  EXPECT_NE(Bytes(again).find(ArrayBytes({1, 1, 1}) + ArrayBytes(std::vector<int16_t>(6, 1))), std::string::npos);

  // A state saved on the host's thread takes the states the last GUI tick saw; it never walks
  // the menus' items, which the GUI may be rebuilding.
  collapse(*other.GetPresetMenu(), 0);
  StateChunk fromHost(4096);
  std::thread host([&] { other.SaveState(fromHost); });
  host.join();
  EXPECT_NE(Bytes(fromHost).find(ArrayBytes({1, 1, 1}) + ArrayBytes(std::vector<int16_t>(6, 1))), std::string::npos);
  other.OnIdle();
  StateChunk afterTick(4096);
  host = std::thread([&] { other.SaveState(afterTick); });
  host.join();
  EXPECT_NE(Bytes(afterTick).find(ArrayBytes({0, 1, 1}) + ArrayBytes(std::vector<int16_t>(6, 1))), std::string::npos);

  // Loading a state hands its version to the histogram-mode menu.
  EXPECT_EQ(other.GetHistogramMenu()->GetStateVersion(), StateVersion);
}

TEST_F(MeterMenusTest, TheMeterNamesTheSelectedPreset) {
  Vantrel_Loudness_Meter meter;
  EXPECT_EQ(meter.GetExportModel().presetName, "DEFAULT");
  ASSERT_TRUE(meter.GetPresetMenu()->SelectItem(1));
  const std::string label = meter.GetPresetMenu()->FindItem(1)->Label;
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(meter.GetExportModel().presetName, label);
  EXPECT_EQ(meter.GetPresetMenu()->GetSelectedPresetName(), label);
}

TEST_F(MeterMenusTest, TheFirstBlockSwitchesTheCommandLineMeterToContinuousOnce) {
  // The command-line meter (an API 5 deliverable) measures CONTINUOUS from its first block on;
  // a mode chosen afterwards stays.
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(2, 2);
  meter.SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);
  std::vector<double> left(480, 0.1), right(480, 0.1);
  double* in[2] = {left.data(), right.data()};
  meter.FeedMeter(in, 480, 2);
  EXPECT_EQ(Value(meter, HistogramMode), kHistogramContinuous);
  EXPECT_EQ(meter.GetParam(HistogramMode)->GetDefault(), kHistogramContinuous);
  ASSERT_TRUE(meter.GetHistogramMenu()->SelectItem(kHistogramElapsed));
  meter.FeedMeter(in, 480, 2);
  EXPECT_EQ(Value(meter, HistogramMode), kHistogramElapsed);
}

TEST_F(MeterMenusTest, TheNormalisationFolderTextIsTheMenusPath) {
  Vantrel_Loudness_Meter meter;
  meter.GetParam(NormalizationExportPathIndex)->Set(0);
  meter.ParamChanged(NormalizationExportPathIndex, kParamChangeFromHost);
  EXPECT_EQ(meter.GetDropPanel().normalizationFolderText, "***CURRENT***");
  ASSERT_TRUE(meter.GetNormalizationPathMenu()->SelectItem(3));  // DOCUMENTS
  EXPECT_FALSE(meter.GetNormalizationPathMenu()->GetExportPath().empty());
  EXPECT_EQ(meter.GetDropPanel().normalizationFolderText, meter.GetNormalizationPathMenu()->GetExportPath());
  ASSERT_TRUE(meter.GetNormalizationPathMenu()->SelectItem(1));
  EXPECT_EQ(meter.GetDropPanel().normalizationFolderText, "***SUBDIR***");
}

TEST_F(MeterMenusTest, ADamagedGlobalSettingsFileIsKeptAsideAndReported) {
  {
    Vantrel_Loudness_Meter first;  // creates the product folder
  }
  const std::string path = Product() + "/Settings-Global";
  const std::string damaged = "20515\nDefault\n00000000\nnot a record list";
  menutest::PutFile(path, damaged);
  testing::internal::CaptureStderr();
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("The global settings file could not be read."), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(path));
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(Product()))
    if (entry.path().filename().string().find(".damaged") != std::string::npos)
      found = menutest::GetFile(entry.path().string()) == damaged;
  EXPECT_TRUE(found);
  meter.reset();

  // Without a damaged file nothing is reported.
  testing::internal::CaptureStderr();
  meter = std::make_unique<Vantrel_Loudness_Meter>();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("global settings"), std::string::npos);
}

// A user preset measured with another channel configuration would reset the measurement as
// soon as its layout reaches the meter's handler: the question comes first, and NO leaves the
// measurement and the settings as they were.
TEST_F(MeterMenusTest, AUserPresetWithAnotherLayoutAsksBeforeTheMeasurementIsReset) {
  Vantrel_Loudness_Meter meter;
  IGraphics* gui = meter.GetGUI();
  auto* box = static_cast<menutest::RecordingMessageBox*>(gui->AttachControl(new menutest::RecordingMessageBox()));
  gui->SetMessageBoxControl(box);
  gui->SetUseMessageBoxControl(true);
  StandardDropDownMenu* menu = meter.GetPresetMenu();
  IParam* layout = meter.GetParam(ChannelLayout);

  meter.SetParamFromGui(ChannelLayout, layout->ToNormalized(0));  // mono
  SaveUserPreset(meter, 0, "Mono");
  menu->BuildPresetList();
  meter.SetParamFromGui(ChannelLayout, layout->ToNormalized(kChannelLayoutStereo));

  const int frames = 2 * 48000;
  std::vector<double> left(frames, 0.0), right(frames, 0.0);
  for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.1 * std::sin(2 * M_PI * 997.0 * i / 48000.0);
  double* in[2] = {left.data(), right.data()};
  meter.FeedMeter(in, frames, 2);
  const int64_t history = meter.GetEngine().HistoryLength10ms();
  ASSERT_GT(history, 0);

  EXPECT_FALSE(menu->SelectItem(500));
  ASSERT_EQ(box->requests.size(), 1u);
  EXPECT_EQ(box->Last().caption, "WARNING");
  EXPECT_EQ(box->Last().text,
            "Applying \"Mono\" preset requires clearing all measurements.\nConfirm reset and apply new preset?");
  EXPECT_EQ(meter.GetEngine().HistoryLength10ms(), history);
  EXPECT_EQ(Value(meter, ChannelLayout), kChannelLayoutStereo);
  box->Answer(kMBResultNo);
  EXPECT_EQ(meter.GetEngine().HistoryLength10ms(), history);
  EXPECT_EQ(Value(meter, ChannelLayout), kChannelLayoutStereo);
  EXPECT_EQ(meter.GetLastLayoutId(), kChannelLayoutStereo);

  EXPECT_FALSE(menu->SelectItem(500));
  box->Answer(kMBResultYes);
  EXPECT_EQ(Value(meter, ChannelLayout), 0);
  EXPECT_EQ(Value(meter, PresetIndex), 500);
  EXPECT_EQ(meter.GetEngine().HistoryLength10ms(), 0);
}

namespace {
// The standalone program's session steps, reachable on the test's meter.
class SessionMeter : public Vantrel_Loudness_Meter {
public:
  using Vantrel_Loudness_Meter::RestoreAppSession;
  using Vantrel_Loudness_Meter::WriteAppSession;
};
}  // namespace

TEST_F(MeterMenusTest, ARestoredSessionDropsItsGraphSelection) {
  {
    SessionMeter first;
    first.GetParam(SelectionStart)->Set(100);
    first.GetParam(SelectionEnd)->Set(200);
    first.GetParam(GraphFollowsInput)->Set(0);
    first.GetParam(LoudnessTarget)->Set(-19);
    first.WriteAppSession();
  }
  SessionMeter next;
  next.GetRecalculate().selectionStart.store(100);
  next.GetRecalculate().selectionEnd.store(200);
  IGraphics* gui = next.GetGUI();
  ASSERT_NE(gui, nullptr);
  for (int i = 0; i < gui->GetControlCount(); ++i)
    gui->GetControl(i)->ClearDirty();
  next.RestoreAppSession();
  EXPECT_EQ(Value(next, LoudnessTarget), -19);  // the session came back
  EXPECT_EQ(Value(next, SelectionStart), -1);
  EXPECT_EQ(Value(next, SelectionEnd), -1);
  EXPECT_FALSE(next.GetRecalculate().HasSelection());
  EXPECT_EQ(Value(next, GraphFollowsInput), 1);
  int dirty = 0;
  for (int i = 0; i < gui->GetControlCount(); ++i)
    dirty += gui->GetControl(i)->IControl::IsDirty() ? 1 : 0;
  EXPECT_EQ(dirty, gui->GetControlCount()) << "every control is drawn anew";
}
