// The built program under Xvfb: what the window shows follows the value without anything else
// redrawing it. After File > Analyze File the play/pause button shows the measurement paused
// (grey) and one click resumes it; the range pill shows the range a Ctrl+drag selects, also for
// a second selection made while one exists, as a forced full redraw (the window unmapped and
// mapped again) draws it; and the loudness meter's scale beside the open settings panel follows
// RELATIVE SCALE at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;

// At the window's first size (1050 x 630, scale 1) the meter column lies at the left edge.
constexpr int kPlayX = 40, kPlayY = 525;         // the play/pause button's centre
constexpr int kCircleX = 40, kCircleY = 513;     // inside its circle, clear of the icon
constexpr int kPillX = 10, kPillY = 485, kPillW = 145, kPillH = 20;

struct Rgb
{
  int r = -1, g = -1, b = -1;
  bool Near(int R, int G, int B) const { return std::abs(r - R) <= 6 && std::abs(g - G) <= 6 && std::abs(b - B) <= 6; }
};

Rgb RgbOf(const std::string& png, int x, int y)
{
  Rgb c;
  const std::string p = PixelOf(png, x, y);
  const size_t open = p.find('(');
  if (open != std::string::npos)
    std::sscanf(p.c_str() + open + 1, "%d,%d,%d", &c.r, &c.g, &c.b);
  return c;
}

class StandaloneShownValues : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool", "import", "compare"}); }

  void AnalyzeFile(const std::string& window, const std::string& path)
  {
    std::ofstream(mHome + "/choice") << path << "\n";
    FileMenu(window, 3);
  }

  // Ctrl+drag on the history graph at y 300 from x0 to x1, 20 px every 50 ms.
  void CtrlDrag(const std::string& window, int x0, int x1)
  {
    std::string cmd = "xdotool mousemove --window " + window + " " + std::to_string(x0) + " 300 keydown ctrl mousedown 1";
    for (int x = x0 + 20; x <= x1; x += 20)
      cmd += " mousemove --window " + window + " " + std::to_string(x) + " 300 sleep 0.05";
    cmd += " mouseup 1 keyup ctrl";
    Capture(cmd);
  }

  // Pixels of a box (the pill by default) that the screen shows otherwise than after a full
  // redraw.
  int DiffersFromAFullRedraw(const std::string& window, const std::string& name, int x = kPillX, int y = kPillY,
                             int w = kPillW, int h = kPillH)
  {
    std::this_thread::sleep_for(1s);
    const std::string shown = Shot(window, name);
    Capture("xdotool windowunmap --sync " + window + " windowmap --sync " + window + " >/dev/null 2>&1");
    std::this_thread::sleep_for(1s);
    const std::string redrawn = Shot(window, name + "-redrawn");
    const std::string crop = " -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                             std::to_string(y) + " +repage ";
    Capture("convert '" + shown + "'" + crop + "'" + mHome + "/a.png'; convert '" + redrawn + "'" + crop + "'" + mHome +
            "/b.png'");
    const std::string ae = Capture("compare -metric AE '" + mHome + "/a.png' '" + mHome + "/b.png' null: 2>&1");
    return ae.empty() ? -1 : std::atoi(ae.c_str());
  }
};

TEST_F(StandaloneShownValues, AfterAnalyzeFileThePlayButtonShowsPausedAndOneClickResumes)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  // Measuring: blue (101, 148, 245).
  EXPECT_TRUE(RgbOf(Shot(window, "measuring"), kCircleX, kCircleY).Near(101, 148, 245));
  const std::string wav = mHome + "/tone.wav";
  WriteToneWav(wav, 48000, 8.0, -3.0);
  AnalyzeFile(window, wav);
  // The file's measurement is shown paused: grey (97, 109, 116).
  std::string shot;
  EXPECT_TRUE(WaitUntil([&] { return RgbOf(shot = Shot(window, "analysed"), kCircleX, kCircleY).Near(97, 109, 116); },
                        20000ms, 500ms))
    << shot;
  // One click measures again: blue, the PAUSED overlay gone.
  Click(window, kPlayX, kPlayY);
  Capture("xdotool mousemove --window " + window + " 700 590 >/dev/null 2>&1");
  EXPECT_TRUE(WaitUntil([&] { return RgbOf(shot = Shot(window, "resumed"), kCircleX, kCircleY).Near(101, 148, 245); },
                        5000ms, 500ms))
    << shot;
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
}

TEST_F(StandaloneShownValues, TheRangePillShowsTheRangeBeingSelected)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  const std::string wav = mHome + "/long.wav";
  WriteToneWav(wav, 48000, 38.0, -3.0);
  AnalyzeFile(window, wav);
  std::this_thread::sleep_for(5s);

  CtrlDrag(window, 470, 1000);
  EXPECT_EQ(DiffersFromAFullRedraw(window, "first-range"), 0);
  // A second selection while the first one exists.
  CtrlDrag(window, 600, 800);
  EXPECT_EQ(DiffersFromAFullRedraw(window, "second-range"), 0);

  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
}

TEST_F(StandaloneShownValues, TheMeterScaleBesideTheSettingsPanelFollowsRelativeScale)
{
  pid_t app = -1;
  const std::string window = StartWithoutAudio(app);
  ASSERT_FALSE(window.empty());
  Click(window, 1025, 24);  // the gear: the settings panel opens on LOUDNESS > ALGO
  std::this_thread::sleep_for(1s);
  Shot(window, "settings");
  Click(window, 810, 265);  // RELATIVE SCALE
  Capture("xdotool mousemove --window " + window + " 900 590 >/dev/null 2>&1");
  // The meter column's numbers and lines, left of the readouts.
  EXPECT_EQ(DiffersFromAFullRedraw(window, "relative", 0, 50, 145, 420), 0);
  kill(app, SIGTERM);
  EXPECT_EQ(WaitFor(app, 10000ms), 0) << ReadText(mHome + "/app.log");
}

}  // namespace
