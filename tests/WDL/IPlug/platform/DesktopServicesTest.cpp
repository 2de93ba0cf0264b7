// The desktop services with stand-in helper programs on PATH: what xdg-open and the chooser
// receive, what their answers become, and what a missing helper shows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "WDL/IPlug/util/MessageBoxes.h"
#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
void RecordBox(const char* caption, const char* text) { Boxes().push_back(std::string(caption) + ": " + text); }

// A folder of stand-in programs that replaces PATH while the fixture lives.
class FakePrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("vtr-fake-" + std::to_string(getpid()));
    std::filesystem::create_directories(mDir);
    mOldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", mDir.c_str(), 1);
    Boxes().clear();
    mOldSink = SetMessageBoxSink(RecordBox);
  }
  void TearDown() override {
    SetMessageBoxSink(mOldSink);
    setenv("PATH", mOldPath.c_str(), 1);
    std::filesystem::remove_all(mDir);
  }
  // A script that records its arguments, one per line, prints out and exits with code.
  void Fake(const std::string& name, const std::string& out, int code) {
    const std::filesystem::path p = mDir / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << (mDir / (name + ".args")).string()
                     << "'\nprintf '%s' '" << out << "'\nexit " << code << "\n";
    chmod(p.c_str(), 0755);
  }
  std::string Args(const std::string& name) {
    std::ifstream in(mDir / (name + ".args"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path mDir;
  std::string mOldPath;
  MessageBoxSink mOldSink = nullptr;
};

TEST_F(FakePrograms, RevealAnswersTrueOnlyWhenTheOpenerSucceeded) {
  X11Gui x("");
  const std::string file = (mDir / "take 1.wav").string();
  std::ofstream(file) << "x";
  EXPECT_FALSE(x.gui->RevealInExplorer(file.c_str(), true));  // no xdg-open at all
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("xdg-open"), std::string::npos);
  Fake("xdg-open", "", 0);
  EXPECT_TRUE(x.gui->RevealInExplorer(file.c_str(), true));
  EXPECT_EQ(Args("xdg-open"), mDir.string() + "\n");  // the folder: a file cannot be selected
  Fake("xdg-open", "", 4);
  EXPECT_FALSE(x.gui->RevealInExplorer(file.c_str(), false));
  EXPECT_FALSE(x.gui->RevealInExplorer("", false));
}

TEST_F(FakePrograms, OpenUrlHandsOnlyWebAddressesToTheOpener) {
  X11Gui x("");
  Fake("xdg-open", "", 0);
  EXPECT_FALSE(x.gui->OpenURL("file:///etc/passwd", "Title", nullptr, "Could not open"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Title: Could not open"});
  EXPECT_TRUE(x.gui->OpenURL("https://example.org/a b", "Title", nullptr, nullptr));
  // The opener runs on its own: the address reaches it as one argument (and it is done with
  // this folder before the folder goes).
  std::string args;
  for (int i = 0; i < 500 && args != "https://example.org/a b\n"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(mDir / "xdg-open.args");
    std::stringstream text;
    text << in.rdbuf();
    args = text.str();
  }
  EXPECT_EQ(args, "https://example.org/a b\n");
  // A confirmation answered by the sink with "No" opens nothing.
  EXPECT_FALSE(x.gui->OpenURL("https://example.org", "Title", "Open the page?", nullptr));
}

TEST_F(FakePrograms, SaveChooserAppendsTheExtensionAndAsksBeforeReplacing) {
  setenv("PATH", mOldPath.c_str(), 1);  // the server itself is the real one
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  setenv("PATH", mDir.c_str(), 1);
  X11Gui x(server.Name());
  x.Add("bg", Rect(0, 0, 50, 50));
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  WDL_String name, folder;

  // No chooser installed: reported, and the callback sees a cancel.
  bool called = false;
  x.gui->PromptForFile(name, folder, 1, "vtrpreset", [&](const WDL_String& n, const WDL_String&) { called = n.GetLength() == 0; });
  EXPECT_TRUE(called);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("zenity"), std::string::npos);

  const std::string chosen = (mDir / "-My preset").string();
  Fake("zenity", chosen + "\n", 0);
  name.Set("-My preset");
  folder.Set(mDir.c_str());
  x.gui->PromptForFile(name, folder, 1, "vtrpreset", nullptr);
  EXPECT_STREQ(name.Get(), (chosen + ".vtrpreset").c_str());
  EXPECT_STREQ(folder.Get(), (mDir.string() + "/").c_str());
  const std::string args = Args("zenity");
  EXPECT_NE(args.find("--filename=" + mDir.string() + "/-My preset\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--confirm-overwrite\n"), std::string::npos);

  // The extended name exists: the question is asked; "no" (exit 1 of the stand-in) cancels.
  std::ofstream(chosen + ".vtrpreset") << "x";
  Fake("zenity", chosen + "\n", 0);
  std::filesystem::remove(mDir / "zenity.args");
  const std::filesystem::path real = mDir / "zenity";
  std::ofstream(real) << "#!/bin/sh\ncase \"$1\" in --question) exit 1;; esac\nprintf '%s\\n' '" << chosen << "'\n";
  chmod(real.c_str(), 0755);
  x.gui->PromptForFile(name, folder, 1, "vtrpreset", nullptr);
  EXPECT_STREQ(name.Get(), "");
}

}  // namespace
