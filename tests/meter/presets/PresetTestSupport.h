#pragma once
// Fixtures of the preset and settings tests: a plug-in with the meter's parameter table that
// records every ParamChanged call, and a test base that gives each test its own empty local
// data folder (so its product folder starts empty and nothing leaks between tests).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"
#include "kit/GuiTestFixtures.h"
#include "support/TestEnv.h"

namespace pstest {

inline void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "Settings-Global" with no records, as this version writes it.
inline const std::string kEmptySettingsFile =
    std::string("20515\nDefault\n6522df69\n") + std::string(8, '\0');

// The record list of the product folder's "Settings-Global".
inline std::vector<GlobalSettingRecord> SettingsRecords(IPlugBase& plug) {
  GlobalSettings settings(plug);
  std::vector<GlobalSettingRecord> records;
  settings.ReadRecords(records);
  return records;
}

inline std::string GetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PresetTestPlug : public vtrtest::RecordingPlug {
public:
  explicit PresetTestPlug(bool withGui = false, int api = kAPIStandalone) : RecordingPlug(api) {
    InitParameterTable(*this);
    InitPresetIndexParameter(*this, kDefaultPresetIndexFallback);
    if (withGui) SetGUI(new IGraphicsHeadless(this));
  }
  void ParamChanged(int index, int source) override {
    changes.emplace_back(index, source);
    IPlugBase::ParamChanged(index, source);
  }
  int Count(int index, int source) const {
    int n = 0;
    for (const auto& c : changes) n += (c.first == index && c.second == source) ? 1 : 0;
    return n;
  }
  double Value(int index) const { return GetParam(index)->Value(); }
  void SetValue(int index, double v) { GetParam(index)->Set(v); }
  // A control bound to index, attached to the GUI.
  vtrtest::LogControl* AddControl(int index) {
    return static_cast<vtrtest::LogControl*>(
        GetGUI()->AttachControl(new vtrtest::LogControl(nullptr, "c", Rect(0, 0, 10, 10), index)));
  }

  std::vector<std::pair<int, int>> changes;
};

// Each test runs with XDG_DATA_HOME pointing at a fresh folder of its own.
class ProductFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    mOld = old ? old : "";
    mData = vtrtest::MakeTempDir("data");
    ASSERT_FALSE(mData.empty());
    setenv("XDG_DATA_HOME", mData.c_str(), 1);
  }
  void TearDown() override { setenv("XDG_DATA_HOME", mOld.c_str(), 1); }
  std::string Product() const { return mData + "/Vantrel/Vantrel Loudness Meter 2"; }
  std::string Presets() const { return Product() + "/Presets"; }

  std::string mData;
  std::string mOld;
};

}  // namespace pstest
