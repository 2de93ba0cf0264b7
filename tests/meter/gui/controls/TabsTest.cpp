// Tabs: the strip's selection bookkeeping (direction, clamping, no write for the current tab, a
// new slide starting from the tab that was current), a strip without labels, the view icons'
// selection and replays, and the A/B tabs' writes, dots and swap at the tick; renders.
#include <gtest/gtest.h>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/gui/controls/Tabs.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

struct TabWindow : Window {
  explicit TabWindow(float s = 1.0f) : Window(s, 400, 120) {
    Attach(new ctltest::FillControl(Rect(0, 0, 400, 120), Color(255, 97, 109, 116)));
    tabs = Attach(new MultiTabs(&h.plug, Rect(20, 10, 300, 40), AlertsTab, {"MAIN", "DIAL", "DYNAMIC"}));
    views = Attach(new HistogramViewSwitch(&h.plug, Rect(20, 60, 120, 100), -1));
  }
  double V(int i) { return h.plug.GetParam(i)->Value(); }
  MultiTabs* tabs;
  HistogramViewSwitch* views;
};

TEST(Tabs, StripBookkeeping) {
  TabWindow w;
  w.RepaintAll();
  w.h.plug.log.clear();
  w.Click(60, 25);  // the current tab
  EXPECT_TRUE(w.h.plug.log.empty()) << "no write for the current tab";
  w.Click(250, 25);
  EXPECT_EQ(w.V(AlertsTab), 2.0);
  EXPECT_EQ(w.tabs->SwitchDirection(), 1) << "set before the parameter changes";
  w.RunMs(100);
  w.Click(150, 25);  // while the pill still slides
  EXPECT_EQ(w.tabs->PreviousTab(), 2) << "the new slide starts from the tab that was current";
  EXPECT_EQ(w.tabs->SwitchDirection(), -1);
  // A value from elsewhere is clamped for the pill, the parameter stays.
  w.SetParam(AlertsTab, 50);
  w.RepaintAll();
  EXPECT_EQ(w.tabs->CurrentTab(), 2);
  EXPECT_EQ(w.V(AlertsTab), w.h.plug.GetParam(AlertsTab)->Constrain(50));

  Window empty(1.0f, 200, 50);
  auto* none = empty.Attach(new MultiTabs(&empty.h.plug, Rect(0, 0, 200, 50), AlertsTab, {}));
  empty.RepaintAll();
  empty.Click(100, 25);
  empty.Over(100, 25);
  EXPECT_EQ(none->CurrentTab(), 0) << "draws nothing and ignores clicks";
}

TEST(Tabs, ViewIconsSelectAndReplay) {
  TabWindow w;
  w.RepaintAll();
  EXPECT_DOUBLE_EQ(w.views->Wave(0).GetValue(), 1.0) << "icons start fully drawn";
  EXPECT_DOUBLE_EQ(w.views->Zigzag().GetValue(), 1.0);
  w.Click(70, 80);
  EXPECT_EQ(w.V(HistogramView), 1.0);
  w.Over(70, 80);
  w.Over(36, 80);  // from the dynamics icon onto the loudness icon
  EXPECT_EQ(w.views->HoveredIcon(), 0);
  EXPECT_LT(w.views->Wave(2).GetValue(), 0.5) << "the arcs regrow";
  w.RunMs(700);
  EXPECT_DOUBLE_EQ(w.views->Wave(2).GetValue(), 1.0);
  w.Over(38, 78);  // within the loudness icon: no replay
  EXPECT_DOUBLE_EQ(w.views->Wave(0).GetValue(), 1.0);
  w.Over(200, 80);
  EXPECT_EQ(w.views->HoveredIcon(), -1);
}

TEST(Tabs, AbTabsWriteTheStateAndShowStoredDots) {
  for (float s : {1.0f, 2.0f}) {
    Window w(s, 200, 60);
    w.Attach(new ctltest::FillControl(Rect(0, 0, 200, 60), Color(255, 97, 109, 116)));
    StateChunk slotA, slotB;
    int swaps = 0;
    auto* ab = w.Attach(new ABTabs(&w.h.plug, slotA, slotB, Rect(50, 10, 140, 50), [&] { return ++swaps == 1; }));
    w.RepaintAll();
    w.Click(120, 30);
    EXPECT_EQ(w.h.plug.GetParam(AbState)->Value(), 1.0);
    ab->SetStoredStateThreshold(8);
    slotA.Put(int64_t(1));
    EXPECT_FALSE(ab->SlotHoldsMeasurement(0)) << "8 bytes do not exceed the threshold";
    slotA.Put(int64_t(2));
    EXPECT_TRUE(ab->SlotHoldsMeasurement(0));
    w.RepaintAll();
    w.RunMs(400);
    w.RepaintAll();
    EXPECT_DOUBLE_EQ(ab->Dot(0).GetValue(), 1.0) << "A holds a measurement while B is selected";
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("ab-tabs" + suffix);
    // "B" is drawn in the accent (191, 86, 73) while selected.
    bool accent = false;
    for (float y = 15; y < 45; y += 0.5f)
      for (float x = 100; x < 135; x += 0.5f) accent |= ctltest::RgbDistance(w.Rgb(x, y), 0xBF5649) < 20;
    EXPECT_TRUE(accent) << suffix;
    w.Click(70, 30);
    EXPECT_EQ(w.h.plug.GetParam(AbState)->Value(), 0.0);
    EXPECT_GT(swaps, 1) << "the tick runs the pending swap";
  }
}

TEST(Tabs, Renders) {
  for (float s : {1.0f, 2.0f}) {
    TabWindow w(s);
    w.SetParam(AlertsTab, 1);
    w.SetParam(HistogramView, 2);
    w.RepaintAll();
    w.RunMs(700);
    w.RepaintAll();
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("tabs" + suffix);
    EXPECT_EQ(w.Rgb(120, 14), 0x6594F5u) << "the pill sits on DIAL" << suffix;
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "tabs"), 0.01); }
  }
}

}  // namespace
