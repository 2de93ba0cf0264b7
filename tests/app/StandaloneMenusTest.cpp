// The built program under Xvfb, without audio: Escape closes the File menu and an open list of
// the App Settings dialog and nothing else, so the next click does what it points at; the menu
// titles stay under the VIEW panel while it fades out after its close.
//
// Points are the window's own at its first size (1050 x 630, scale 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;

class StandaloneMenus : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool", "import", "xwd"}); }

  // Escape with the pointer where it is (keys go to the window under it).
  static void Escape()
  {
    Capture("xdotool key Escape >/dev/null 2>&1");
    std::this_thread::sleep_for(300ms);
  }
};

TEST_F(StandaloneMenus, EscapeClosesTheFileMenuAndAnOpenSettingsListAndTheNextClickDoesItsWork)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  // Where the File menu's dark list (48..238 from 35) covers the light INTEGRATED readout, and
  // where the title reads over the light top bar, compared before and after.
  const auto fileList = [&](const std::string& png) { return Mean(png, 155, 120, 80, 45); };
  const auto titleBar = [&](const std::string& png) { return Mean(png, 400, 5, 250, 40); };
  const std::string closed = Shot(window, "closed");

  // The File menu: open, then Escape; its list has gone.
  Click(window, 68, 25);
  const std::string menuOpen = Shot(window, "file-menu-open");
  EXPECT_GT(std::abs(fileList(menuOpen) - fileList(closed)), 0.02) << "the File menu did not open";
  Escape();
  const std::string menuEscaped = Shot(window, "file-menu-escaped");
  EXPECT_NEAR(fileList(menuEscaped), fileList(closed), 0.005) << "Escape left the File menu open";

  // The next click on the File title opens the menu again, and App Settings opens the dialog
  // (a click spent on closing the menu would leave the dialog shut).
  FileMenu(window, 5);
  std::this_thread::sleep_for(500ms);
  const std::string dialog = Shot(window, "dialog");
  EXPECT_GT(std::abs(titleBar(dialog) - titleBar(closed)), 0.05) << "App Settings did not open";

  // The Driver Type list: open, then Escape; its fourth row's text ("PulseAudio (system
  // audio)", 184..204 from 250), which lies on the panel's dark ground below the closed lists,
  // has gone.
  const auto fourthRow = [&](const std::string& png) { return BrightestIn(png, 330, 186, 70, 12); };
  Click(window, 300, 110);
  const std::string listOpen = Shot(window, "driver-list-open");
  EXPECT_GT(fourthRow(listOpen), 0.8) << "the Driver Type list did not open";
  Escape();
  const std::string listEscaped = Shot(window, "driver-list-escaped");
  EXPECT_LT(fourthRow(listEscaped), 0.4) << "Escape left the list open";
  EXPECT_GT(std::abs(titleBar(listEscaped) - titleBar(closed)), 0.05) << "Escape closed the dialog too";

  // The next click, on Cancel, closes the dialog.
  Click(window, 887, 568);
  std::this_thread::sleep_for(300ms);
  const std::string cancelled = Shot(window, "cancelled");
  EXPECT_NEAR(titleBar(cancelled), titleBar(closed), 0.01) << "Cancel did not close the dialog";

  // With the dialog gone the File menu quits the program.
  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log") << CrashReports();
}

// The VIEW panel fades out for 0.45 s after its close press: a picture grabbed at once shows
// the fading panel and no full-strength File or Help pill on its header; once it has gone the
// titles are back.
TEST_F(StandaloneMenus, TheMenuTitlesStayUnderTheClosingViewPanel)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string dark = "srgb(36,39,45)";  // the File title's pill, left of its text
  const std::string closed = Shot(window, "view-closed");
  EXPECT_EQ(PixelOf(closed, 53, 25), dark);
  Click(window, 25, 24);  // the view button
  std::this_thread::sleep_for(1s);
  const std::string open = Shot(window, "view-open");
  EXPECT_NE(PixelOf(open, 53, 25), dark) << "the titles show on the open panel";

  // The close cross (the press closes the panel), and a run of the window's pictures from
  // right after it (xwd starts faster than import), each with its time from the press.
  const std::string t0 = Capture("date +%s%N");
  Capture("xdotool mousemove --window " + window + " 160 25 mousedown 1 >/dev/null 2>&1; for i in 0 1 2 3 4 5 6 7 8 9; do "
          "xwd -silent -id " + window + " -out \"" + mHome + "/view-closing-$i.xwd\"; date +%s%N > \"" + mHome +
          "/view-closing-$i.time\"; done");
  Capture("xdotool mouseup 1 >/dev/null 2>&1");
  std::this_thread::sleep_for(1500ms);
  const std::string gone = Shot(window, "view-gone");
  EXPECT_EQ(PixelOf(gone, 53, 25), dark) << "the titles did not come back";

  // The panel's light body over the dark readouts: a picture of the fade lies between the open
  // panel and the meter without it. None of them has a full-strength File or Help pill.
  const auto body = [&](const std::string& png) { return Mean(png, 5, 130, 140, 120); };
  const double before = body(open), after = body(gone);
  int fadeShots = 0, firstMs = -1;
  for (int i = 0; i < 10; ++i)
  {
    const std::string base = mHome + "/view-closing-" + std::to_string(i);
    Capture("/usr/bin/convert '" + base + ".xwd' '" + base + ".png'");
    const int ms = static_cast<int>((std::stoll("0" + ReadText(base + ".time")) - std::stoll("0" + t0)) / 1000000);
    const double b = body(base + ".png");
    if (!(b < before - 0.005 && b > after + 0.005))
      continue;
    ++fadeShots;
    if (firstMs < 0)
      firstMs = ms;
    EXPECT_NE(PixelOf(base + ".png", 53, 25), dark) << "a full-strength File pill " << ms << " ms after the press";
    EXPECT_NE(PixelOf(base + ".png", 95, 25), dark) << "a full-strength Help pill " << ms << " ms after the press";
  }
  ASSERT_GT(fadeShots, 0) << "no picture caught the fade";
  std::printf("%d pictures of the fade, the first %d ms after the close press\n", fadeShots, firstMs);

  FileMenu(window, 6);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log") << CrashReports();
}

}  // namespace
