// Panel switches, panel furniture and page navigation: toggles and closes as GUI edits, the
// one-time hop, icon colours by theme, the header band and the close cross, page wrapping,
// page parameters outside the pages (shown and stepped as the nearest page, left unchanged),
// the dots (one page at the centre), and renders of a panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/PanelNavigation.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// The position in this list is the value of SettingsPage, so "PEAK METER" is page 2. The count has
// to agree with the 8 given to the dots below.
const std::vector<std::string> kSettingsPages = {"LOUDNESS", "DYNAMICS", "PEAK METER", "TARGETS",
                                                 "ANALYZE", "NORMALIZE", "ADVANCED", "HELP"};

bool Logged(const std::vector<std::string>& log, const std::string& e) {
  return std::find(log.begin(), log.end(), e) != log.end();
}

// The controls overlap on purpose: exit lies over the header band of body and over the header
// switch, so tests hide it to reach what is beneath. The top switch sits at x 340..380, outside
// the panel at 60..300. It is given -1 instead of a parameter index, yet a click on it sets
// SettingsPanelOpen.
struct PanelWindow : Window {
  explicit PanelWindow(float s = 1.0f) : Window(s, 400, 300) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 300), Color(255, 200, 200, 200)));
    top = Attach(new SettingsSwitch(&h.plug, Rect(340, 5, 380, 45), -1, true));
    Attach(new WindowBackgroundShadow(&h.plug, Rect(60, 0, 300, 300)));
    body = Attach(new WindowBackground(&h.plug, Rect(60, 0, 300, 300), SettingsPanelOpen));
    header = Attach(new SettingsSwitch(&h.plug, Rect(160, 5, 200, 45), SettingsPanelOpen, false));
    exit = Attach(new WindowBackgroundExit(&h.plug, Rect(60, 0, 300, 50), SettingsPanelOpen));
    pages = Attach(new PageSwitcher(&h.plug, Rect(70, 60, 290, 95), SettingsPage, kSettingsPages));
    dots = Attach(new PageSwitcherIndicator(&h.plug, Rect(70, 95, 290, 110), SettingsPage, 8));
  }
  double V(int i) { return h.plug.GetParam(i)->Value(); }
  SettingsSwitch* top;
  WindowBackground* body;
  SettingsSwitch* header;
  WindowBackgroundExit* exit;
  PageSwitcher* pages;
  PageSwitcherIndicator* dots;
};

TEST(PanelNavigation, SwitchesOpenAndTheHeaderBandOrCrossCloses) {
  PanelWindow w;
  w.RepaintAll();
  w.exit->SetHidden(true);
  w.Click(360, 25);  // the top-bar switch (above the panel's rectangle at x 340..380)
  EXPECT_EQ(w.V(SettingsPanelOpen), 1.0);
  // Log entries have the form kind:parameter index. "fromgui" marks an edit made through the GUI,
  // which a plain change of the value would not show.
  EXPECT_TRUE(Logged(w.h.plug.log, "fromgui:23"));
  w.exit->SetHidden(false);
  w.RepaintAll();
  w.Click(100, 25);  // the cross covers the header band
  EXPECT_EQ(w.V(SettingsPanelOpen), 0.0);
  // The band itself closes an open panel; the body consumes clicks.
  w.SetParam(SettingsPanelOpen, 1);
  // With the cross hidden, clicks reach the controls below it, so the body's own handling can be
  // tested.
  w.exit->SetHidden(true);
  w.RepaintAll();
  // y = 150 is below the page switcher and the dots, which end at 110, so the body receives this
  // click and has to swallow it without closing.
  w.Click(100, 150);
  EXPECT_EQ(w.V(SettingsPanelOpen), 1.0);
  // x = 100 is left of the header switch at 160..200. The body itself gets this click and closes
  // because the point lies in its header band.
  w.Click(100, 25);
  EXPECT_EQ(w.V(SettingsPanelOpen), 0.0);
  // A click outside the body (delivered to it) closes through the GUI.
  w.SetParam(SettingsPanelOpen, 1);
  // Called directly because x = 10 is left of the body's edge at 60, where the window would not
  // route a click to it.
  w.body->OnMouseDown(10, 150, MouseMod(true));
  EXPECT_EQ(w.V(SettingsPanelOpen), 0.0);
}

TEST(PanelNavigation, SwitchesHopOnceAndColourByTheme) {
  PanelWindow w;
  w.RepaintAll();
  double highest = 0;
  // The hop goes up and down again, so its peak has to be sampled on every 6 ms frame. Reading the
  // value after the loop would give 0 whether or not it had hopped.
  for (int t = 0; t < 1200; t += 6) {
    w.Frame();
    highest = std::max(highest, w.top->Hop().GetValue());
  }
  EXPECT_NEAR(highest, 1.0, 0.01) << "the hop rises by the full 5 px";
  EXPECT_DOUBLE_EQ(w.top->Hop().GetValue(), 0.0) << "and comes back";
  EXPECT_DOUBLE_EQ(w.header->Hop().GetValue(), 0.0) << "built without the hop";
  w.RunMs(1000);
  EXPECT_DOUBLE_EQ(w.top->Hop().GetValue(), 0.0) << "only once";

  // In the light theme the icon has the same dark colour whether the panel is open or closed. In
  // the dark theme the open state is brighter, 0xFAFAFA against 0xD2D2D2.
  const struct { double dark, open; uint32_t rgb; } cases[] = {
      {0, 0, 0x1D1F23}, {0, 1, 0x1D1F23}, {1, 1, 0xFAFAFA}, {1, 0, 0xD2D2D2}};
  for (const auto& c : cases) {
    w.SetParam(DarkTheme, c.dark);
    w.SetParam(SettingsPanelOpen, c.open);
    const Color col = w.top->IconColor();
    EXPECT_EQ(static_cast<uint32_t>((col.R << 16) | (col.G << 8) | col.B), c.rgb);
  }
}

TEST(PanelNavigation, PagesWrapAndOutOfRangeValuesShowTheNearestPage) {
  PanelWindow w;
  w.RepaintAll();
  w.SetParam(SettingsPage, 7);
  w.Click(280, 77);
  EXPECT_EQ(w.V(SettingsPage), 0.0) << "right on the last page wraps to the first";
  w.Click(80, 77);
  EXPECT_EQ(w.V(SettingsPage), 7.0) << "left on the first wraps to the last";
  EXPECT_TRUE(Logged(w.h.plug.log, "changed:30")) << "the host is told";

  // Steps count from the page shown, not from the stored value. 1000 shows page 7, so right wraps
  // to 0 and left gives 6; -1 shows page 0, so right gives 1 and left wraps to 7.
  const struct { double value; int shown; int right; int left; } cases[] = {
      {1000, 7, 0, 6}, {-1, 0, 1, 7}, {8, 7, 0, 6}};
  for (const auto& c : cases) {
    w.SetParam(SettingsPage, c.value);
    EXPECT_EQ(w.pages->CurrentName(), kSettingsPages[static_cast<size_t>(c.shown)]) << c.value;
    // The parameter may limit the value on its own when it is set, so the comparison is with
    // Constrain and not with the raw number. What matters is that showing the page writes nothing
    // back.
    EXPECT_EQ(w.V(SettingsPage), w.h.plug.GetParam(SettingsPage)->Constrain(c.value)) << "left unchanged";
    w.Frame();
    w.RunMs(700);
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(w.dots->Dot(i).GetValue(), i == c.shown ? 1.0 : 0.0) << c.value;
    w.RepaintAll();  // drawing reads no name past the list
    w.pages->OnMouseDown(280, 77, MouseMod(true));
    EXPECT_EQ(w.V(SettingsPage), c.right) << c.value;
    // The step to the right has overwritten the parameter with a valid page, so the value under
    // test is set again before stepping left.
    w.SetParam(SettingsPage, c.value);
    w.pages->OnMouseDown(80, 77, MouseMod(true));
    EXPECT_EQ(w.V(SettingsPage), c.left) << c.value;
  }
  // 1e300 does not fit an int, so the limit has to be applied before the conversion. NaN compares
  // false with every bound and needs a defined result of its own, page 0.
  EXPECT_EQ(ClampedPage(1e300, 3), 2);
  EXPECT_EQ(ClampedPage(std::nan(""), 3), 0);
}

TEST(PanelNavigation, OnePageDotSitsAtTheCentre) {
  Window w(1.0f, 200, 50);
  w.Attach(new ctltest::FillControl(Rect(0, 0, 200, 50), Color(255, 0, 0, 0)));
  auto* one = w.Attach(new PageSwitcherIndicator(&w.h.plug, Rect(0, 20, 200, 35), ViewPage, 1));
  EXPECT_DOUBLE_EQ(one->DotX(0), 100.0);
  w.RepaintAll();
  w.RunMs(700);
  w.RepaintAll();
  EXPECT_DOUBLE_EQ(one->Dot(0).GetValue(), 1.0);
  w.WritePng("page-dot-single@1x");
  EXPECT_EQ(w.Rgb(100, 27), 0xFAFAFAu);
  auto* three = w.Attach(new PageSwitcherIndicator(&w.h.plug, Rect(0, 0, 200, 15), ViewPage, 3));
  // Neighbouring dots are 10.5 units apart and the row is centred: of three dots the middle one is
  // at 100 and the outer ones at 89.5 and 110.5.
  EXPECT_DOUBLE_EQ(three->DotX(0), 100 - 10.5);
  EXPECT_DOUBLE_EQ(three->DotX(2), 100 + 10.5);
}

TEST(PanelNavigation, CrossStaysDarkForAPointerThatRestedThereWhileHidden) {
  PanelWindow w;
  w.exit->SetHidden(true);
  w.RepaintAll();
  w.exit->SetHidden(false);
  // No frame runs between showing the cross and this move, so the pointer counts as having been
  // there already. Hover starts after it has left the band, here to y = 200, and come back.
  // Otherwise the cross would light up by itself whenever a panel opened under the pointer.
  w.Over(100, 25);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.exit->HoverNode().GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(w.exit->Show().GetValue(), 1.0) << "the cross faded in";
  w.Over(100, 200);
  w.Over(100, 25);
  w.RunMs(400);
  EXPECT_DOUBLE_EQ(w.exit->HoverNode().GetValue(), 1.0);
}

TEST(PanelNavigation, Renders) {
  for (float s : {1.0f, 2.0f})
    for (bool dark : {false, true}) {
      PanelWindow w(s);
      w.SetParam(DarkTheme, dark ? 1 : 0);
      w.SetParam(SettingsPanelOpen, 1);
      w.SetParam(SettingsPage, 2);
      w.RepaintAll();
      // Long enough for the hop and the dots, which the tests above give 1200 and 700 ms, to come
      // to rest, so the pictures do not depend on timing.
      w.RunMs(1500);
      w.RepaintAll();
      const std::string name = std::string("panel-") + (dark ? "dark" : "light") + (s == 1.0f ? "@1x" : "@2x");
      w.WritePng(name);
      // The point (80, 200) is on the bare body, below the page controls.
      EXPECT_EQ(w.Rgb(80, 200), dark ? 0x4B4E51u : 0x616D74u) << name << ": body at once, no theme fade";
      EXPECT_EQ(w.pages->CurrentName(), "PEAK METER");
      if (s == 1.0f && !dark) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "panel"), 0.01); }
    }
}

}  // namespace
