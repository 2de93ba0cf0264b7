// The IMPORT button: a graph-memory file written by vtr2 comes back into the meter with the
// settings kept; files that are empty, foreign, damaged or unreadable are refused with "The file
// cannot be loaded." and leave the measurement as it was; no audio block sees the file's
// parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/analysis/panel/LoadPluginState.h"
#include "meter/analysis/panel/PanelTestSupport.h"
#include "meter/core/ParameterTable.h"

namespace {

using namespace ParameterIndex;
using paneltest::Messages;
using paneltest::MessagesOtherThanTheUpdateQuestion;
using paneltest::MeterWindow;

constexpr const char* kRefused = "Error: The file cannot be loaded.";

std::vector<uint8_t> Int32Le(int32_t v)
{
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

class ImportButton : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("import-button");
    w = std::make_unique<MeterWindow>();
    w->Backdrop();
    button = w->Attach(new LoadPluginState(*w->meter, Rect(1080, 470, 1220, 510)));
    panel = w->Attach(new DragAndDrop(*w->meter, Rect(0, 0, 1390, 605)));
  }
  // Measures a 10 s stereo 1 kHz sine at the given amplitude through the drop panel's job.
  void Measure(double amplitude)
  {
    const std::string tone = dir + "/tone" + std::to_string(amplitude) + ".wav";
    ASSERT_TRUE(antest::Run("sox -n -r 48000 -b 16 -c 2 " + antest::Quote(tone) + " synth 10 sine 1000 vol " +
                            std::to_string(amplitude)));
    ASSERT_TRUE(panel->AnalyzeFiles({tone}, kChannelLayoutStereo, false, false));
    ASSERT_TRUE(w->WaitForJob(panel->Job()));
    ASSERT_EQ(panel->Job().Status(), kAnalysisFinished);
  }
  std::string dir;
  std::unique_ptr<MeterWindow> w;
  LoadPluginState* button = nullptr;
  DragAndDrop* panel = nullptr;
};

TEST_F(ImportButton, AFileWrittenByVtr2ComesBackWithTheSettingsKept)
{
  // vtr2 measures a -20 dBFS tone and writes its graph memory.
  const std::string tone = dir + "/loud.wav";
  ASSERT_TRUE(antest::Run("sox -n -r 48000 -b 16 -c 2 " + antest::Quote(tone) + " synth 10 sine 1000 vol 0.1"));
  const std::string vtr2 = std::string(VTR_BINARY_DIR) + "/cli/vtr2";
  ASSERT_TRUE(std::filesystem::exists(vtr2));
  ASSERT_TRUE(antest::Run(antest::Quote(vtr2) + " --input-file-path " + antest::Quote(tone) +
                          " --export-folder-path " + antest::Quote(dir) + " --export-type GRAPH_MEMORY" +
                          " --export-file-name imported"));
  const std::string file = dir + "/imported.vtrs";
  ASSERT_TRUE(std::filesystem::exists(file));

  // The meter holds a quieter measurement and settings of its own.
  Measure(0.01);
  ASSERT_NEAR(w->Integrated(), -40.0, 0.2);
  w->meter->SetParamAndNotify(LoudnessTarget, -16, kParamChangeFromGui);
  w->meter->SetParamAndNotify(ShowHistogramGraph, 0, kParamChangeFromGui);
  Messages().clear();

  EXPECT_TRUE(button->Import(file));
  EXPECT_TRUE(MessagesOtherThanTheUpdateQuestion().empty());
  EXPECT_NEAR(w->Integrated(), -20.0, 0.1) << "the measurement is the file's";
  EXPECT_EQ(w->meter->GetParam(LoudnessTarget)->Value(), -16.0) << "the settings stay";
  EXPECT_EQ(w->meter->GetParam(ShowHistogramGraph)->Value(), 0.0);
  EXPECT_FALSE(button->IsImporting());
  EXPECT_FALSE(w->meter->GetExportModel().importing.load());
}

TEST_F(ImportButton, RefusedFilesShowTheMessageAndKeepTheMeasurement)
{
  Measure(0.1);
  const double before = w->Integrated();
  ASSERT_NEAR(before, -20.0, 0.1);
  StateChunk state;
  ASSERT_TRUE(w->meter->SaveState(state));
  const std::vector<uint8_t> whole(state.GetData(), state.GetData() + state.Size());
  std::filesystem::create_directories(dir + "/folder.vtrs");

  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;  // written to the file unless it is a missing file or a folder
    std::string path;
  };
  std::vector<Case> cases = {
    {"missing file", {}, dir + "/missing.vtrs"},
    {"folder", {}, dir + "/folder.vtrs"},
    {"empty file", {}, dir + "/empty.vtrs"},
    {"shorter than a version", {0x20, 0x4E}, dir + "/short.vtrs"},
    {"version below the first", Int32Le(19999), dir + "/old.vtrs"},
    {"version above the last", Int32Le(20516), dir + "/new.vtrs"},
    {"a valid start, cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 3),
     dir + "/cut.vtrs"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) != "missing file" && std::string(c.what) != "folder")
      antest::WriteBytes(c.path, c.bytes);
    Messages().clear();
    EXPECT_FALSE(button->Import(c.path));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], kRefused);
    EXPECT_NEAR(w->Integrated(), before, 1e-9) << "the measurement is kept";
  }
}

TEST_F(ImportButton, HostsThatRefuseSomeStateLoadsNeverRefuseAnImport)
{
  Measure(0.1);
  StateChunk state;
  ASSERT_TRUE(w->meter->SaveState(state));
  const std::string file = dir + "/host.vtrs";
  antest::WriteBytes(file, std::vector<uint8_t>(state.GetData(), state.GetData() + state.Size()));
  for (HostId host : {kHostFinalCut, kHostAudacity})
  {
    SCOPED_TRACE(static_cast<int>(host));
    w->meter->SetHost(host);
    // The drop panel's load of a graph-memory file is in progress as well: the loader's refusing case.
    w->meter->GetDropPanel().loadingGraphMemory.store(true);
    Messages().clear();
    EXPECT_TRUE(button->Import(file));
    EXPECT_TRUE(MessagesOtherThanTheUpdateQuestion().empty());
    w->meter->GetDropPanel().loadingGraphMemory.store(false);
  }
}

TEST_F(ImportButton, NoAudioBlockSeesTheFilesParameters)
{
  // The file carries a target of -16; the meter runs with -23.
  Measure(0.1);
  w->meter->SetParamAndNotify(LoudnessTarget, -16, kParamChangeFromGui);
  StateChunk state;
  ASSERT_TRUE(w->meter->SaveState(state));
  const std::string file = dir + "/target.vtrs";
  antest::WriteBytes(file, std::vector<uint8_t>(state.GetData(), state.GetData() + state.Size()));
  w->meter->SetParamAndNotify(LoudnessTarget, -23, kParamChangeFromGui);

  // An "audio thread" takes the plug lock over and over while the imports run.
  std::atomic<bool> stop{false};
  std::atomic<int> sawFileValue{0};
  std::thread audio([&] {
    while (!stop.load())
    {
      PlugMutexLock lock(w->meter->GetMutex());
      if (w->meter->GetParam(LoudnessTarget)->Value() == -16.0)
        ++sawFileValue;
    }
  });
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(button->Import(file));
  stop.store(true);
  audio.join();
  EXPECT_EQ(sawFileValue.load(), 0);
  EXPECT_EQ(w->meter->GetParam(LoudnessTarget)->Value(), -23.0);
}

TEST_F(ImportButton, ACancelledDialogChangesNothing)
{
  Measure(0.1);
  const double before = w->Integrated();
  w->RunMs(2000);  // the drop panel's screen has faded and no longer takes the pointer
  ASSERT_EQ(panel->Visibility(), 0.0);
  Messages().clear();
  // The window-less GUI's dialog answers as a cancelled one.
  w->gui->OnMouseDown(1150, 490, MouseMod(true));
  w->gui->OnMouseUp(1150, 490, MouseMod(true));
  EXPECT_TRUE(button->RippleOpacity().IsStarted()) << "the click reached the button";
  EXPECT_EQ(button->GetPath(), "");
  EXPECT_EQ(w->gui->GetMouseOverIdx(), -1) << "after the dialog nothing is under the pointer";
  EXPECT_TRUE(MessagesOtherThanTheUpdateQuestion().empty());
  EXPECT_NEAR(w->Integrated(), before, 1e-9);
  w->RepaintAll();
  w->WritePng("import-button");
}

}  // namespace
