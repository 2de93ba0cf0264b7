// The built program under Xvfb: File > Analyze File, then File > Save Project and Save
// Project As, with a chooser that takes whatever name the program proposes. The proposal is the
// analysed file's name with the project extension, so the audio stays as it was and the project
// lands beside it; a name without the extension gets it; a file that is no project is never
// replaced; and the audio chooser keeps its own last file. A project saved with a range selected
// and opened again gives the whole measurement back once the range is cleared. A save or an
// open that the file system refuses says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;
namespace fs = std::filesystem;

class StandaloneProjectSave : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool"}); }

  void Choose(const std::string& answer) { std::ofstream(mHome + "/choice") << answer << "\n"; }
  std::string ChooserArgs() { return ReadText(mHome + "/choice.args"); }

  // File > Analyze File on path, waited for (the files here take well under a second).
  void AnalyzeFile(const std::string& window, const std::string& path)
  {
    Choose(path);
    FileMenu(window, 3);
    std::this_thread::sleep_for(4s);
  }
};

TEST_F(StandaloneProjectSave, SaveProjectAfterAnalyzeFileKeepsTheAudioAndWritesTheProjectBesideIt)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string folder = mHome + "/input";
  fs::create_directories(folder);
  const std::string talk = folder + "/talk.wav";
  WriteToneWav(talk, 48000, 5.0, 3.0);
  const std::string audio = ReadText(talk);

  AnalyzeFile(window, talk);

  // Save Project, the proposal taken as it is.
  const std::string project = folder + "/talk.vtrp";
  Choose(kAcceptProposal);
  FileMenu(window, 1);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(project); }, 15000ms)) << ChooserArgs();
  EXPECT_NE(ChooserArgs().find("--filename=" + project + "\n"), std::string::npos) << ChooserArgs();
  EXPECT_TRUE(ReadText(talk) == audio) << "the analysed audio file changed";
  EXPECT_NEAR(IntegratedLoudnessOf(project), -20.0, 0.2);

  // Save Project As proposes the project just saved, and replaces it (it is a project).
  fs::remove(project);
  Choose(kAcceptProposal);
  FileMenu(window, 2);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(project); }, 15000ms)) << ChooserArgs();
  EXPECT_NE(ChooserArgs().find("--filename=" + project + "\n"), std::string::npos) << ChooserArgs();

  // A name typed with another extension or none gets the project extension.
  for (const char* typed : {"typed", "talk.wav"})
  {
    SCOPED_TRACE(typed);
    Choose(folder + "/" + typed);
    FileMenu(window, 1);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder + "/" + typed + ".vtrp"); }, 15000ms));
  }
  EXPECT_TRUE(ReadText(talk) == audio) << "the analysed audio file changed";

  // A name the program extended is asked about when a project has it already: NO keeps it,
  // YES replaces it.
  const std::string typed = folder + "/talk.wav.vtrp";
  const int32_t version = 20515;
  const std::string marker = std::string(reinterpret_cast<const char*>(&version), 4) + "an older project";
  std::ofstream(typed, std::ios::binary) << marker;
  Choose(talk);
  FileMenu(window, 1);
  ASSERT_TRUE(WaitUntil([&] { return ReadText(mHome + "/app.log").find("Confirm: \"" + typed + "\" already exists. Replace it?") != std::string::npos; },
                        15000ms))
    << ReadText(mHome + "/app.log");
  std::this_thread::sleep_for(1s);
  Click(window, 572, 373);  // NO
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ReadText(typed), marker);
  FileMenu(window, 1);
  std::this_thread::sleep_for(1500ms);
  Click(window, 732, 373);  // YES
  EXPECT_TRUE(WaitUntil([&] { return ReadText(typed) != marker; }, 15000ms));
  EXPECT_NEAR(IntegratedLoudnessOf(typed), -20.0, 0.2);
  std::this_thread::sleep_for(1s);

  // The audio chooser starts from the last audio file, never from a project.
  Choose("");
  FileMenu(window, 3);
  std::this_thread::sleep_for(1s);
  EXPECT_NE(ChooserArgs().find("--filename=" + talk + "\n"), std::string::npos) << ChooserArgs();

  // A file that is no project is kept, whatever its name, and the user is told.
  const std::string notes = folder + "/notes.vtrp";
  std::ofstream(notes) << "my notes\n";
  Choose(notes);
  FileMenu(window, 1);
  EXPECT_TRUE(WaitUntil([&] { return ReadText(mHome + "/app.log").find("is not a project file") != std::string::npos; },
                        15000ms))
    << ReadText(mHome + "/app.log");
  EXPECT_EQ(ReadText(notes), "my notes\n");
  EXPECT_NE(ReadText(mHome + "/app.log").find("Error: \"" + notes + "\" is not a project file"), std::string::npos)
    << ReadText(mHome + "/app.log");

  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
  EXPECT_TRUE(ReadText(talk) == audio) << "the analysed audio file changed";
}

TEST_F(StandaloneProjectSave, AProjectSavedWithARangeShowsTheWholeMeasurementOnceTheRangeIsCleared)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string folder = mHome + "/range";
  fs::create_directories(folder);
  const std::string steps = folder + "/steps.wav";
  WriteToneStepsWav(steps, 48000, {{5.0, 3.0}, {5.0, -7.0}});
  AnalyzeFile(window, steps);

  // Ctrl+drag over the quiet half of the history graph.
  Capture("xdotool mousemove --window " + window + " 900 300 keydown ctrl mousedown 1 mousemove --window " + window +
          " 960 300 sleep 0.2 mousemove --window " + window + " 1010 300 sleep 0.2 mouseup 1 keyup ctrl");
  std::this_thread::sleep_for(1s);
  const std::string saved = folder + "/range.vtrp";
  Choose(saved);
  FileMenu(window, 2);  // Save Project As
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(saved); }, 15000ms));
  const double start = ReadoutOf(saved, 0, 149), end = ReadoutOf(saved, 0, 150);
  ASSERT_GE(start, 0.0) << "no range was selected";
  ASSERT_GT(end, start);
  const double whole = IntegratedLoudnessOf(saved);
  EXPECT_NEAR(whole, -22.6, 0.5);

  Choose(saved);
  FileMenu(window, 0);  // Open Project
  std::this_thread::sleep_for(2s);
  // A double click on the graph clears the range.
  Capture("xdotool mousemove --window " + window + " 700 300 click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(1s);
  const std::string again = folder + "/cleared.vtrp";
  Choose(again);
  FileMenu(window, 2);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(again); }, 15000ms));
  EXPECT_EQ(ReadoutOf(again, 0, 149), -1.0) << "the range was not cleared";
  EXPECT_NEAR(IntegratedLoudnessOf(again), whole, 0.05);
  EXPECT_NEAR(ReadoutOf(again, kReadoutLoudnessRange), 10.0, 0.5);

  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
}

}  // namespace

// Save Project onto a folder and Open Project of a FIFO: each says why, under the program's
// own text, and what stood there is left as it was.
TEST_F(StandaloneProjectSave, ASaveOntoAFolderAndAnOpenOfAFifoSayWhy)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string folder = mHome + "/taken.vtrp";
  fs::create_directories(folder);
  std::ofstream(folder + "/keep") << "x";
  const std::string fifo = mHome + "/pipe.vtrp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Step
  {
    int row;  // File menu: 0 Open Project, 1 Save Project
    std::string path;
    std::string says;
  };
  const Step steps[] = {
      {1, folder, "Error: Error saving the project.\n\nINFO: Is a directory\n"},
      {0, fifo, "Error: The file cannot be loaded.\n\nINFO: not a regular file\n"},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.path);
    Choose(step.path);
    FileMenu(window, step.row);
    EXPECT_TRUE(WaitUntil([&] { return ReadText(mHome + "/app.log").find(step.says) != std::string::npos; }, 15000ms))
      << ReadText(mHome + "/app.log");
    std::this_thread::sleep_for(1s);
    Shot(window, "refused-" + std::to_string(step.row));
    Click(window, 525, 384);  // OK
    std::this_thread::sleep_for(1500ms);
  }
  EXPECT_EQ(ReadText(folder + "/keep"), "x");
  EXPECT_TRUE(fs::is_fifo(fifo));
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
}
