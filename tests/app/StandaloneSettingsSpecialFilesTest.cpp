// "App Settings.ini" as a FIFO or a device node, or a link to one, and the "Settings" store and
// "GuiScale.ini" as FIFOs, as the built program meets them: the program starts, the FIFO or node
// is still what it was after the program quit, and the user is told once that the settings are
// not saved.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "kit/SpecialFiles.h"
#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;

class StandaloneSettingsSpecialFiles : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool"}); }
};

size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

}  // namespace

TEST_F(StandaloneSettingsSpecialFiles, AFifoOrADeviceIsNeverReplacedAndTheUserIsToldOnce)
{
  const std::string ini = mProduct + "/App Settings.ini";
  for (const auto& c : vtrtest::SpecialFileCases())
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    std::filesystem::remove(ini + ".target");
    const std::string why = vtrtest::MakeSpecialFile(c.kind, ini);
    if (!why.empty())
      GTEST_SKIP() << why;
    const std::string log = std::string("special-") + std::to_string(static_cast<int>(c.kind)) + ".log";
    pid_t app = StartProgram(log);
    const std::string window = WaitForWindow(&app);
    ASSERT_FALSE(window.empty()) << ReadText(mHome + "/" + log);
    std::this_thread::sleep_for(500ms);
    FileMenu(window, 6);
    EXPECT_EQ(WaitFor(app, 15000ms), 0);
    const std::string text = ReadText(mHome + "/" + log);
    EXPECT_EQ(Count(text, "WARNING: The settings cannot be saved: \"App Settings.ini\" is not a regular file. It is "
                          "left as it is."),
              1u)
      << text;
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, ini));
  }
}

// The "Settings" store and "GuiScale.ini" as FIFOs: the program runs, tells once that the
// settings cannot be saved, its ticks do not open the FIFOs again and again (the first refused
// save is the last try of the run), and both are still FIFOs after it quit.
TEST_F(StandaloneSettingsSpecialFiles, FifosInThePlaceOfTheStoresAreToldOnceAndLeftAloneForTheRun)
{
  const std::vector<std::string> names = {"Settings", "GuiScale.ini"};
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  std::map<int, std::string> watches;
  for (const std::string& name : names)
  {
    const std::string path = mProduct + "/" + name;
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int w = inotify_add_watch(watcher, path.c_str(), IN_OPEN);
    ASSERT_GE(w, 0);
    watches[w] = name;
  }
  // Every open since the last call, by file (read often, so that no two are merged into one).
  std::map<std::string, int> opens;
  const auto count = [&] {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = read(watcher, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;)
      {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        ++opens[watches[e->wd]];
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
  };
  const auto watchFor = [&](std::chrono::milliseconds span) {
    for (auto end = std::chrono::steady_clock::now() + span; std::chrono::steady_clock::now() < end;)
    {
      count();
      std::this_thread::sleep_for(50ms);
    }
    count();
  };
  WriteSettings(0, 0);
  pid_t app = StartProgram("app.log");
  const std::string window = WaitForWindow(&app);
  ASSERT_FALSE(window.empty()) << ReadText(mHome + "/app.log");
  // The first start sets "Settings" keys (the update question's), so the ticks save at once.
  // The warning and the update question come one after the other, in either order; a click at
  // (545, 370) hits the warning's OK and the question's NO alike. Answering changes the
  // settings again: the ticks after it try nothing.
  const auto warningShown = [&](const std::string& png) { return PixelOf(png, 470, 362) == "srgb(101,148,245)"; };
  int warnings = 0;
  for (int box = 0; box < 2; ++box)
  {
    watchFor(2000ms);
    const std::string png = Shot(window, "box-" + std::to_string(box));
    warnings += warningShown(png) ? 1 : 0;
    Click(window, 545, 370);
  }
  const std::map<std::string, int> atStart = opens;
  watchFor(3000ms);
  const std::string after = Shot(window, "after");
  EXPECT_NE(PixelOf(after, 470, 300), "srgb(94,104,119)") << "a box is still open: " << after;
  EXPECT_EQ(warnings, 1);
  for (const std::string& name : names)
  {
    SCOPED_TRACE(name);
    // The opening at the start read it once (without waiting on it); nothing opened it since.
    EXPECT_LE(atStart.count(name) ? atStart.at(name) : 0, 1);
    EXPECT_EQ(opens[name], atStart.count(name) ? atStart.at(name) : 0);
  }
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 15000ms), 0);
  close(watcher);
  for (const std::string& name : names)
  {
    struct stat st {};
    EXPECT_EQ(lstat((mProduct + "/" + name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
}
