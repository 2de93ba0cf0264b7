// What the window shows follows the value: a value changed while the pointer is elsewhere (a
// graph selection, the end of a file analysis, a setting under an open panel) reaches the
// controls that show it within the next frames, without anything else redrawing them. Each case
// changes one value, lets two frames run, and holds what those frames left on the screen in the
// control's rect against a forced full redraw.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/TransportControls.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "meter/gui/displays/graphs/RecalculateSelectionIndicator.h"
#include "kit/Signals.h"
#include "tests/meter/layout/LayoutTestWindow.h"

using namespace ParameterIndex;
using layouttest::MeterWindow;
using layouttest::Screen;
using layouttest::Surface;

namespace
{

// One frame of the window timer (60 ms), its paint presented.
void Frame(MeterWindow& w, Screen& screen)
{
  w.clock.AdvanceMs(60);
  const int paints = w.gui->GetPaintCount();
  w.gui->Tick();
  screen.Present(w, paints);
}

// The screen as a full repaint leaves it, the pointer far from every control. From here on the
// frames paint their dirty rects one by one, as the X window does.
Screen Settled(MeterWindow& w)
{
  w.gui->SetPaintsDirtyRects(true);
  w.Render();
  Screen screen;
  screen.pixels = Surface(w);
  return screen;
}

// Pixels inside the visible controls' draw rects that the screen shows otherwise than a full
// repaint of the present state draws them: every control re-reads its parameter, then the whole
// window is drawn.
size_t StaleInside(MeterWindow& w, const Screen& screen, const std::vector<IControl*>& controls, std::string& where)
{
  for (int i = 0; i < kPlugParamCount; ++i)
    w.gui->SetControlsFromPlug(i, w.meter->ParamValue(i), false);
  w.gui->SetAllControlsDirty(false);
  w.gui->Paint(Rect(0, 0, static_cast<float>(w.gui->Width()), static_cast<float>(w.gui->Height())));
  const std::vector<uint32_t> full = Surface(w);
  if (screen.pixels.size() != full.size())
    return full.size();
  const size_t width = static_cast<size_t>(cairo_image_surface_get_width(w.gui->GetSurface()));
  const float k = w.gui->GetGUIScale();
  size_t stale = 0;
  for (IControl* c : controls)
  {
    if (c->IsHidden() || c->IsOutOfPaint())
      continue;
    const Rect& r = c->GetDrawRect();
    for (size_t y = static_cast<size_t>(std::max(0.0f, r.T * k)); y < static_cast<size_t>(r.B * k) && y * width < full.size(); ++y)
      for (size_t x = static_cast<size_t>(std::max(0.0f, r.L * k)); x < static_cast<size_t>(r.R * k) && x < width; ++x)
        if (screen.pixels[y * width + x] != full[y * width + x])
        {
          if (stale++ == 0)
            where = "first at x " + std::to_string(x) + ", y " + std::to_string(y);
        }
  }
  return stale;
}

template <typename T>
std::vector<IControl*> ControlsOf(MeterWindow& w)
{
  std::vector<IControl*> found;
  for (int i = 0; i < w.gui->GetControlCount(); ++i)
    if (dynamic_cast<T*>(w.gui->GetControl(i)))
      found.push_back(w.gui->GetControl(i));
  return found;
}

// A stereo 16-bit WAV of `seconds` of a -20 dBFS 1 kHz tone.
std::string WriteToneWav(const std::string& path, double seconds)
{
  const int32_t rate = 48000, channels = 2;
  const int32_t frames = static_cast<int32_t>(seconds * rate);
  const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(channels * 2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (int32_t i = 0; i < frames; ++i)
  {
    const auto s = static_cast<int16_t>(std::lround(3276.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
    for (int c = 0; c < channels; ++c)
      u16(static_cast<uint16_t>(s));
  }
  return path;
}

// Feeds `seconds` of a -23 dBFS tone, as the audio thread does.
void Play(MeterWindow& w, double seconds)
{
  const vtrtest::Signal tone = vtrtest::ToneSequence(48000.0, 2, 1000.0, {{seconds, -23}});
  std::vector<double> o0(480), o1(480);
  double* out[2] = {o0.data(), o1.data()};
  for (size_t pos = 0; pos + 480 <= tone.Frames(); pos += 480)
  {
    double* in[2] = {const_cast<double*>(tone.channels[0].data() + pos), const_cast<double*>(tone.channels[1].data() + pos)};
    w.meter->ProcessAudioBlock(in, out, 480);
  }
}

// The selected range as a graph's drag stores it: atomically, no control told.
void StoreSelection(MeterWindow& w, int32_t start, int32_t end)
{
  w.meter->GetParam(SelectionStart)->Set(start);
  w.meter->GetParam(SelectionEnd)->Set(end);
}

}  // namespace

// The range pill shows the range being selected, also when the range changes after the pill
// has faded in, and a second selection made while one exists.
TEST(ShownValuesFollow, TheRangePillShowsTheSelectedRange)
{
  MeterWindow w;
  Play(w, 6.0);
  StoreSelection(w, 100, 300);
  Screen screen = Settled(w);
  const std::vector<IControl*> pill = ControlsOf<RecalculateSelectionIndicator>(w);
  ASSERT_EQ(pill.size(), 1u);
  for (int32_t end : {450, 520})
  {
    SCOPED_TRACE(end);
    StoreSelection(w, 100, end);
    Frame(w, screen);
    Frame(w, screen);
    std::string where;
    EXPECT_EQ(StaleInside(w, screen, pill, where), 0u) << where;
  }
}

// After File > Analyze File the play/pause button shows the measurement paused, as the PAUSED
// overlay does, and one click resumes it.
TEST(ShownValuesFollow, ThePlayButtonShowsTheMeasurementPausedAfterAnAnalysis)
{
  MeterWindow w;
  const std::string wav = WriteToneWav(w.home.Path() + "/tone.wav", 1.0);
  ASSERT_GE(w.meter->ParamValue(MeasurementRunning), 0.5);
  Screen screen = Settled(w);
  const std::vector<IControl*> panels = ControlsOf<DragAndDrop>(w);
  ASSERT_EQ(panels.size(), 1u);
  auto* panel = static_cast<DragAndDrop*>(panels.front());
  ASSERT_TRUE(panel->AnalyzeFiles({wav}, kChannelLayoutStereo, false, false));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (panel->Job().IsJobPending() && std::chrono::steady_clock::now() < deadline)
  {
    Frame(w, screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(panel->Job().IsJobPending());
  ASSERT_LT(w.meter->ParamValue(MeasurementRunning), 0.5);
  PlayPauseSwitch* button = w.meter->GetLayoutControls().playPause;
  ASSERT_NE(button, nullptr);
  Frame(w, screen);
  Frame(w, screen);
  EXPECT_EQ(button->GetValue(), 0.0);
  // Its circle turns from blue (101, 148, 245) to grey (97, 109, 116) within 0.6 s; the screen
  // shows the grey one, as a full repaint does, once a success screen (shown when the job took
  // long enough for it) has faded.
  for (int i = 0; i < 12 || (panel->IsHit(0, 0) && i < 200); ++i)
    Frame(w, screen);
  ASSERT_FALSE(panel->IsHit(0, 0)) << "the success screen stays";
  const Rect r = button->GetDrawRect();
  const float k = w.gui->GetGUIScale();
  const size_t width = static_cast<size_t>(cairo_image_surface_get_width(w.gui->GetSurface()));
  const uint32_t circle = screen.pixels[static_cast<size_t>((r.T + 3) * k) * width + static_cast<size_t>((r.L + r.R) / 2 * k)];
  EXPECT_EQ(circle & 0xFFFFFFu, 0x616D74u) << std::hex << circle;
  std::string where;
  EXPECT_EQ(StaleInside(w, screen, {button}, where), 0u) << where;
  // One click resumes.
  button->OnMouseDown((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  button->OnMouseUp((r.L + r.R) / 2, (r.T + r.B) / 2, MouseMod());
  EXPECT_GE(w.meter->ParamValue(MeasurementRunning), 0.5);
}

// LOUDNESS > ALGO open: the meter column's scale beside the panel follows RELATIVE SCALE and
// LOUDNESS TARGET at once, not only when the panel closes.
TEST(ShownValuesFollow, TheMeterScaleFollowsItsSettingsWhileTheSettingsPanelIsOpen)
{
  struct Case
  {
    const char* name;
    int param;
    double value;
  };
  for (const Case c : {Case{"relative scale off", RelativeScale, 0.0}, Case{"target -21", LoudnessTarget, -21.0}})
  {
    SCOPED_TRACE(c.name);
    MeterWindow w;
    w.Set(RelativeScale, 1);
    w.Set(LoudnessTarget, -16);
    layouttest::ShowView(*w.meter, *w.gui, w.clock,
                         {"settings_loudness_algo", {{SettingsPanelOpen, 1}, {SettingsPage, 0}, {LoudnessSettingsTab, 0}}});
    Screen screen = Settled(w);
    w.Set(c.param, c.value);
    Frame(w, screen);
    Frame(w, screen);
    std::string where;
    EXPECT_EQ(StaleInside(w, screen, ControlsOf<ScaleControlBase>(w), where), 0u) << where;
  }
}
