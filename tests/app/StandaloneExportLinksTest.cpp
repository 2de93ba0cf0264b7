// The built program under Xvfb, driven as a user drives it: FILES, a file chosen in the first
// row of the file-analysis window (the chooser answered by the stand-in), CONTINUE; then the
// export panel: EXPORT lands beside the analysed file, COPY SUMMARY holds the file lines (and no
// longer after the reset button), USE INPUT FILE NAME and EXPORT AFTER FILE ANALYSIS name and
// write the report, a typed name comes back from a saved project. The rows of FILES show a chosen
// file with the pointer left where it was. The window also greys AUTO in
// CONTINUOUS and the sync switch outside TIME CODE, and draws the resize corner light over the
// tooltip bar.
//
// Points are the window's own at its first size (1050 x 630, scale 1): controls anchored to the
// right edge sit 340 points left of their place in the 1390-point layout, the floating windows
// 170.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;
namespace fs = std::filesystem;

class StandaloneExportLinks : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool", "xclip", "import"}); }

  // Chooses path in the first row of the file-analysis window and presses CONTINUE.
  void AnalyseThroughFiles(const std::string& window, const std::string& path)
  {
    std::ofstream(mHome + "/choice") << path << "\n";
    Click(window, 917, 25);  // FILES
    std::this_thread::sleep_for(700ms);
    Click(window, 814, 130);  // the first row's chooser; a stereo file fills both rows
    std::this_thread::sleep_for(1s);
    Click(window, 760, 519);  // CONTINUE
  }

  void OpenExportPanel(const std::string& window)
  {
    Click(window, 985, 25);
    std::this_thread::sleep_for(1s);
  }
  void ClosePanel(const std::string& window)
  {
    Click(window, 890, 25);
    std::this_thread::sleep_for(800ms);
  }

  // Types text into the FILE NAME field of the export page.
  void TypeFileName(const std::string& window, const std::string& text)
  {
    Click(window, 880, 425);
    Capture("xdotool key ctrl+a >/dev/null 2>&1");
    Capture("xdotool type --delay 30 '" + text + "' >/dev/null 2>&1");
    Capture("xdotool key Return >/dev/null 2>&1");
    std::this_thread::sleep_for(500ms);
  }



  // The export file name a project file holds (state field 20).
  static std::string ExportNameOf(const std::string& project)
  {
    const std::string bytes = ReadText(project);
    StateChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    Vantrel_Loudness_Meter meter;
    if (bytes.empty() || meter.LoadState(chunk, 0) < 0)
      return "(unreadable)";
    return meter.GetExportModel().fileName;
  }

  static bool AppearsSoon(const std::string& path)
  {
    return WaitUntil([&] { return fs::exists(path); }, 15000ms);
  }
};

TEST_F(StandaloneExportLinks, FilesContinueAnalysesAndEveryExportFollowsTheAnalysedFile)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string input = mHome + "/input";
  fs::create_directories(input);
  const std::string song = input + "/mysong.wav";
  WriteToneWav(song, 48000, 5.0, 3.0);

  AnalyseThroughFiles(window, song);
  std::this_thread::sleep_for(3s);
  Shot(window, "analysed");

  // SAVE IN INPUT FILE FOLDER (on by default): the report lands beside the input, under the
  // name in the FILE NAME field.
  OpenExportPanel(window);
  const std::string withInput = Shot(window, "export-page");
  Click(window, 970, 489);  // EXPORT
  EXPECT_TRUE(AppearsSoon(input + "/Vantrel Loudness Meter Export.png")) << Capture("ls -la '" + input + "'");

  // COPY SUMMARY: the text summary with the analysed file's lines.
  Click(window, 950, 314);
  const std::string summary = Capture("timeout 5 xclip -selection clipboard -o 2>/dev/null");
  EXPECT_NE(summary.find("1. L: " + song), std::string::npos) << summary;
  EXPECT_NE(summary.find("File Samplerate: 48000Hz"), std::string::npos) << summary;

  // The path menu's entries follow SAVE IN INPUT FILE FOLDER: "INPUT, DESKTOP" is wider than
  // "DESKTOP", so the caption's left part changes.
  Click(window, 1020, 230);
  std::this_thread::sleep_for(500ms);
  const std::string withoutInput = Shot(window, "export-page-no-input");
  const double on = Mean(withInput, 755, 130, 130, 20), off = Mean(withoutInput, 755, 130, 130, 20);
  EXPECT_GT(std::abs(on - off), 0.005) << "the path menu's caption did not change (" << on << " / " << off << ")";
  Click(window, 1020, 230);

  // The reset button: the measurement is no longer the file's, so the summary no longer
  // describes it and the report goes to the chosen folder, not beside the input.
  ClosePanel(window);
  Click(window, 269, 524);
  std::this_thread::sleep_for(500ms);
  Shot(window, "reset");
  OpenExportPanel(window);
  Click(window, 950, 314);
  const std::string afterReset = Capture("timeout 5 xclip -selection clipboard -o 2>/dev/null");
  EXPECT_NE(afterReset.find("Vantrel Loudness Meter"), std::string::npos) << afterReset;
  EXPECT_EQ(afterReset.find(song), std::string::npos) << afterReset;
  EXPECT_EQ(afterReset.find("File Samplerate"), std::string::npos) << afterReset;

  // USE INPUT FILE NAME and, on the ANALYZE page, EXPORT AFTER FILE ANALYSIS: the next analysis
  // names the field after the file and writes the report by itself.
  Click(window, 1020, 265);
  ClosePanel(window);
  Click(window, 1025, 25);  // settings
  std::this_thread::sleep_for(1s);
  for (int page = 0; page < 4; ++page)
  {
    Click(window, 1012, 77);
    std::this_thread::sleep_for(600ms);
  }
  Shot(window, "analyze-page");
  Click(window, 1020, 140);
  ClosePanel(window);
  AnalyseThroughFiles(window, song);
  EXPECT_TRUE(AppearsSoon(input + "/mysong.png")) << Capture("ls -la '" + input + "'");
  // The panel's success screen fades before the window takes clicks again.
  std::this_thread::sleep_for(3s);

  // A typed name is the one a project keeps and gives back.
  OpenExportPanel(window);
  TypeFileName(window, "typed take");
  const std::string project = mHome + "/named.vtrp";
  ASSERT_TRUE(SaveProject(window, project));
  EXPECT_EQ(ExportNameOf(project), "typed take");
  TypeFileName(window, "other");
  std::ofstream(mHome + "/choice") << project << "\n";
  FileMenu(window, 0);
  std::this_thread::sleep_for(2s);
  Shot(window, "loaded");
  Click(window, 970, 489);  // EXPORT: the panel stayed open
  EXPECT_TRUE(AppearsSoon(input + "/typed take.png")) << Capture("ls -la '" + input + "'");
  EXPECT_FALSE(fs::exists(input + "/other.png"));
  EXPECT_NEAR(IntegratedLoudnessOf(project), -20.0, 0.1) << "the analysis measured the file";

  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log") << CrashReports();
}

// The rows of the FILES window show a chosen file at once, the pointer left where the click
// was: the second row's chooser, CLEAR ALL and then the second row, a stereo file in the first
// row filling both. Each row's path field is probed for the path's white text.
TEST_F(StandaloneExportLinks, AChosenFileShowsInItsRowWithThePointerLeftOnTheButton)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string left = mHome + "/take.L.wav", right = mHome + "/take.R.wav", stereo = mHome + "/take.wav";
  WriteToneWav(left, 48000, 1.0, 0.0, 1);
  WriteToneWav(right, 48000, 1.0, 0.0, 1);
  WriteToneWav(stereo, 48000, 1.0);
  Click(window, 917, 25);  // FILES
  std::this_thread::sleep_for(1s);

  // Whether row (0 or 1) shows a path: its field at 120 + 30 row .. + 20, from x 285 on.
  int shot = 0;
  const auto shows = [&](int row) {
    const std::string png = Shot(window, "files-" + std::to_string(shot++));
    return BrightestIn(png, 290, 124 + 30 * row, 300, 12) > 0.8;
  };
  // Answers the next chooser with path and clicks the row's "..." button; the pointer stays.
  const std::string args = mHome + "/choice.args";
  const auto choose = [&](int row, const std::string& path) {
    std::ofstream(mHome + "/choice") << path << "\n";
    fs::remove(args);
    Click(window, 814, 130 + 30 * row);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(args); }, 10000ms)) << "the chooser did not open";
  };
  // The chooser has returned once its stand-in ran; a row that is drawn shows its path a frame
  // or two later, a row that is not stays blank however long the pointer rests.
  const auto showsSoon = [&](int row) { return WaitUntil([&] { return shows(row); }, 3000ms, 100ms); };

  choose(0, left);
  EXPECT_TRUE(showsSoon(0)) << "row 1 after its chooser";
  choose(1, right);
  EXPECT_TRUE(showsSoon(1)) << "row 2 after its chooser";
  EXPECT_TRUE(shows(0));

  Click(window, 270, 520);  // CLEAR ALL
  EXPECT_TRUE(WaitUntil([&] { return !shows(0) && !shows(1); }, 3000ms, 100ms)) << "CLEAR ALL left a path";
  choose(1, right);
  EXPECT_TRUE(showsSoon(1)) << "row 2 after CLEAR ALL";
  EXPECT_FALSE(shows(0));

  choose(0, stereo);
  EXPECT_TRUE(showsSoon(1)) << "row 2 filled by the stereo file of row 1";
  EXPECT_TRUE(shows(0));

  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log") << CrashReports();
}

TEST_F(StandaloneExportLinks, AutoAndTheSyncSwitchGreyByModeAndTheCornerIsLightOverTheTooltipBar)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());

  // CONTINUOUS (the program's default) greys AUTO and the sync switch; SYSTEM TIME keeps AUTO
  // on and live; TIME CODE ungreys the sync switch. Each pair differs in the grey-out alone.
  const auto chooseMode = [&](int rowY, const std::string& name) {
    Click(window, 655, 579);  // the histogram-mode menu
    std::this_thread::sleep_for(600ms);
    Click(window, 633, rowY);
    // The pointer leaves the window: the tooltip bar empties.
    Capture("xdotool mousemove 0 0 >/dev/null 2>&1");
    std::this_thread::sleep_for(1500ms);
    return Shot(window, name);
  };
  const std::string continuous = Shot(window, "continuous");
  const std::string systemTime = chooseMode(555, "system-time");
  const std::string timeCode = chooseMode(529, "time-code");
  const double autoGreyed = Mean(continuous, 175, 515, 60, 20), autoLive = Mean(systemTime, 175, 515, 60, 20);
  EXPECT_GT(std::abs(autoLive - autoGreyed), 0.02) << "AUTO looks the same in CONTINUOUS and SYSTEM TIME";
  const double syncGreyed = Mean(systemTime, 990, 575, 25, 10), syncLive = Mean(timeCode, 990, 575, 25, 10);
  EXPECT_GT(std::abs(syncLive - syncGreyed), 0.01) << "the sync switch looks the same in SYSTEM TIME and TIME CODE";

  // Tooltips are on by default: the corner's triangle is light on the dark bar beside it.
  EXPECT_GT(Mean(timeCode, 1045, 625, 4, 4), 0.7) << "the resize corner";
  EXPECT_LT(Mean(timeCode, 1020, 612, 8, 10), 0.25) << "the tooltip bar";

  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log") << CrashReports();
}

}  // namespace
