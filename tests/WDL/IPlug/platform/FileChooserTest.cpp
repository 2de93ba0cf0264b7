// The zenity file chooser opened by PromptForFile and driven by keys on a private X server.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

TEST(X11FileChooser, ZenityOpenDialogDrivenByKeys) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  if (!ProgramExists("zenity") || !ProgramExists("xdotool") || !ProgramExists("xclip"))
    GTEST_SKIP() << "zenity, xdotool or xclip is not installed";
  X11Gui x(server.Name());
  x.Add("bg", Rect(0, 0, 100, 100));
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(30);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vtr-chooser-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "-session.vtrpreset";  // a leading "-" stays a name
  std::ofstream(file) << "x";
  std::ofstream(dir / "path.txt") << file.string();
  setenv("DISPLAY", server.Name().c_str(), 1);

  // The dialog is modal: a helper thread waits for it, pastes the path into its location field
  // (typing races the completion) and presses Enter.
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    RunChildProcess({"xdotool", "search", "--sync", "--onlyvisible", "--class", "zenity"}, true, 15000);
    RunChildProcess({"xclip", "-selection", "clipboard", "-i", (dir / "path.txt").string()}, false, 5000);
    for (int i = 0; i < 3 && !stop; ++i) {
      const ChildResult w = RunChildProcess({"xdotool", "search", "--onlyvisible", "--class", "zenity"}, true, 5000);
      const std::string id = FirstLineOf(w.output);
      if (id.empty()) break;
      RunChildProcess({"xdotool", "mousemove", "--window", id, "100", "100"}, false, 5000);
      RunChildProcess({"xdotool", "sleep", "0.3", "key", "ctrl+l", "sleep", "0.2", "key", "ctrl+a", "ctrl+v", "sleep",
                       "0.4", "key", "Return"}, false, 8000);
      usleep(1500 * 1000);
    }
  });
  WDL_String name, folder;
  folder.Set(dir.string().c_str());
  std::string calledWith;
  x.gui->PromptForFile(name, folder, 0, "vtrpreset", [&](const WDL_String& n, const WDL_String&) { calledWith = n.Get(); });
  stop = true;
  driver.join();
  EXPECT_STREQ(name.Get(), file.string().c_str());
  EXPECT_EQ(calledWith, file.string());
  EXPECT_STREQ(folder.Get(), (dir.string() + "/").c_str());
  std::filesystem::remove_all(dir);
}

}  // namespace
