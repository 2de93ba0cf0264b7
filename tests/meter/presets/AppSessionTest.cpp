// The standalone program's "App-Session" file.
#include <gtest/gtest.h>

#include <filesystem>

#include "meter/presets/AppSession.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/StoredFileContainer.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;
namespace fs = std::filesystem;

namespace {
class AppSessionTest : public ProductFolderTest {
protected:
  // Spells out the expected place independently, so the path the program computes can be compared
  // with it.
  std::string SessionPath() const { return Product() + "/App-Session"; }
};
}  // namespace

TEST_F(AppSessionTest, RoundTripRestoresWhatGlobalSettingsDoNotKeep) {
  {
    // The block ends this plug before the next one is built, so the values can reach the second
    // one only through files.
    PresetTestPlug quitting;
    quitting.SetValue(PI::SaveAppSession, 1);
    quitting.SetValue(PI::HistogramView, 2);       // view state
    quitting.SetValue(PI::LoudnessTarget, -16);    // preset target
    quitting.SetValue(PI::EnableTooltips, 1);
    AppSessionFile session = GetAppSessionPath(quitting);
    EXPECT_EQ(session.GetPath(), SessionPath());
    ASSERT_TRUE(session.Save());
  }
  std::string name;
  // The name is read back from the file's own header, apart from its name on disk.
  ASSERT_TRUE(ReadStoredFileName(SessionPath(), name));
  EXPECT_EQ(name, "App-Session");

  PresetTestPlug starting(true);
  // A control bound to the parameter shows whether loading also moves what is on screen, beyond
  // the stored value.
  auto* view = starting.AddControl(PI::HistogramView);
  // The global settings were applied at construction; the session replaces them.
  starting.SetValue(PI::EnableTooltips, 0);
  // Drops what the setup recorded, so the loop at the end judges only changes caused by the load.
  starting.changes.clear();
  ASSERT_TRUE(GetAppSessionPath(starting).Load(kParamChangeRefresh));
  EXPECT_EQ(starting.Value(PI::HistogramView), 2);
  EXPECT_EQ(starting.Value(PI::LoudnessTarget), -16);
  EXPECT_EQ(starting.Value(PI::EnableTooltips), 1);
  // Controls hold normalized values: view 2 is the top of its range and reads 1.0.
  EXPECT_DOUBLE_EQ(view->GetValue(), 1.0);
  // A restore never marks the preset as modified: only source 1 reaches the handler.
  for (const auto& c : starting.changes) ASSERT_EQ(c.second, 1) << c.first;
}

// Tries three failures in turn: no file, a file with header lines but bad contents, and an empty
// file. Each load has to return false without writing a value or announcing a change.
TEST_F(AppSessionTest, DamagedOrMissingSessionLeavesTheParameters) {
  PresetTestPlug plug(true);
  plug.SetValue(PI::LoudnessTarget, -20);
  AppSessionFile session(plug);
  EXPECT_FALSE(session.Load(1));
  PutFile(SessionPath(), "20515\nApp-Session\n00000000\n0123456789abcdef");
  EXPECT_FALSE(session.Load(1));
  PutFile(SessionPath(), "");
  EXPECT_FALSE(session.Load(1));
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), -20);
  EXPECT_TRUE(plug.changes.empty());
}

TEST_F(AppSessionTest, PluginsNeverTouchTheSession) {
  for (int api : {kAPIVST3, kAPIVST2, kAPIAAX}) {
    SCOPED_TRACE(api);
    PresetTestPlug plug(false, api);
    // The setting is switched on, so the refusal below can only come from the plugin format.
    plug.SetValue(PI::SaveAppSession, 1);
    AppSessionFile session(plug);
    EXPECT_FALSE(session.Save());
    EXPECT_FALSE(fs::exists(SessionPath()));
  }
  {
    PresetTestPlug standalone;
    // Leaves a valid session on disk, so the failing load further down is a refusal and not just a
    // missing file.
    ASSERT_TRUE(GetAppSessionPath(standalone).Save());
  }
  PresetTestPlug plug(false, kAPIVST3);
  plug.SetValue(PI::LoudnessTarget, -20);
  EXPECT_FALSE(AppSessionFile(plug).Load(1));
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), -20);
}

TEST_F(AppSessionTest, FailedSaveIsReported) {
  PresetTestPlug plug;
  AppSessionFile session(plug);
  // The path now exists as a directory, which cannot be opened for writing as a file, so the save
  // has to fail.
  fs::create_directories(SessionPath());  // a folder in the file's place
  EXPECT_FALSE(session.Save());
}
