// A running frame over several dirty rects: how the dirty controls become a short list of rects,
// which controls one pass over them draws (each once, in list order, nothing between the rects),
// and that the pixels inside the rects equal those of the one-region pass over their union.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;

namespace {

void CleanAll(IGraphics* g) {
  for (int i = 0; i < g->GetControlCount(); ++i) g->GetControl(i)->ClearDirty();
}

std::vector<std::string> Draws(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& e : log)
    if (e.rfind("draw:", 0) == 0) out.push_back(e.substr(5));
  return out;
}

std::vector<Rect> Regions(IGraphics* g) {
  std::vector<Rect> out(g->GetDirtyRegions(), g->GetDirtyRegions() + g->GetDirtyRegionCount());
  std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) { return a.L < b.L || (a.L == b.L && a.T < b.T); });
  return out;
}

// A translucent fill, so that a control drawn twice, or over a region it should not reach,
// changes the pixels.
class TintControl : public IControl {
 public:
  TintControl(const Rect& r, const Color& c) : IControl(r, -1), mColor(c) {}
  void Draw(IGraphics* g) override { g->FillRect(mColor, GetDrawRect()); }
  Color mColor;
};

uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFFu;
}

}  // namespace

TEST(DirtyRects, DirtyControlsBecomeAShortListOfSeparateRects) {
  struct Case {
    const char* what;
    std::vector<Rect> dirty;
    float scale;
    std::vector<Rect> expected;
  };
  const Case cases[] = {
      {"apart", {{10, 10, 20, 20}, {300, 300, 310, 310}}, 1.0f, {{10, 10, 20, 20}, {300, 300, 310, 310}}},
      {"in pixels at scale 2", {{10, 10, 20, 20}, {300, 300, 310, 310}}, 2.0f, {{20, 20, 40, 40}, {600, 600, 620, 620}}},
      {"overlapping", {{10, 10, 50, 50}, {40, 40, 80, 80}, {500, 10, 510, 20}}, 1.0f, {{10, 10, 80, 80}, {500, 10, 510, 20}}},
      // The third rect joins the first two, which then meet the fourth.
      {"chained", {{10, 10, 20, 20}, {30, 10, 40, 20}, {15, 10, 35, 20}, {40, 15, 60, 25}}, 1.0f, {{10, 10, 60, 25}}},
  };
  for (const Case& c : cases) {
    HeadlessGui h;
    h.Add("bg", Rect(0, 0, 1390, 630));
    std::vector<LogControl*> controls;
    for (size_t i = 0; i < c.dirty.size(); ++i) controls.push_back(h.Add(("c" + std::to_string(i)).c_str(), c.dirty[i]));
    h.gui->SetGUIScale(c.scale);
    h.gui->Resize(static_cast<int>(1390 * c.scale), static_cast<int>(630 * c.scale));
    CleanAll(h.gui);
    for (LogControl* control : controls) control->SetDirty(false);
    Rect u;
    ASSERT_TRUE(h.gui->CollectDirtyRect(u)) << c.what;
    EXPECT_EQ(Regions(h.gui), c.expected) << c.what;
  }
}

TEST(DirtyRects, ManyRectsStayWithinTheListAndCoverTheUnion) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  std::vector<LogControl*> controls;
  // Twelve small readouts in one column and a graph far to the right.
  for (int i = 0; i < 12; ++i) controls.push_back(h.Add("r", Rect(140, 60.0f + 40 * i, 320, 90.0f + 40 * i)));
  controls.push_back(h.Add("graph", Rect(440, 60, 1380, 465)));
  CleanAll(h.gui);
  for (LogControl* control : controls) control->SetDirty(false);
  Rect u;
  ASSERT_TRUE(h.gui->CollectDirtyRect(u));
  ASSERT_LE(h.gui->GetDirtyRegionCount(), IGraphics::kMaxDirtyRegions);
  Rect all;
  for (const Rect& r : Regions(h.gui)) all = Rect::Union(all, r);
  EXPECT_EQ(all, u);
  // The readouts join one another, not the graph: the graph keeps a rect of its own.
  const std::vector<Rect> regions = Regions(h.gui);
  EXPECT_NE(std::find(regions.begin(), regions.end(), Rect(440, 60, 1380, 465)), regions.end());
  for (LogControl* control : controls) {
    const Rect& d = control->GetDrawRect();
    EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const Rect& r) {
      return r.L <= d.L && r.T <= d.T && r.R >= d.R && r.B >= d.B;
    }));
  }
}

TEST(DirtyRects, APassDrawsWhatMeetsTheRectsOnceInListOrder) {
  HeadlessGui h;
  LogControl* bg = h.Add("bg", Rect(0, 0, 1390, 630));
  h.Add("left", Rect(10, 10, 30, 30));
  h.Add("between", Rect(100, 10, 200, 30));   // touches neither rect
  h.Add("wide", Rect(0, 0, 1390, 605));        // meets both rects: drawn once
  LogControl* hidden = h.Add("hidden", Rect(10, 10, 30, 30));
  LogControl* always = h.Add("always", Rect(0, 0, 1, 1));
  h.Add("right", Rect(300, 10, 320, 30));
  hidden->SetHidden(true);
  always->SetDrawAlways(true);
  h.gui->OpenWindow(nullptr);
  h.log.clear();
  const Rect rects[] = {{10, 10, 30, 30}, {300, 10, 320, 30}};
  h.gui->DrawDirtyRegions(rects, 2);
  EXPECT_EQ(Draws(h.log), (std::vector<std::string>{"bg", "bg", "left", "wide", "always", "right"}));
  EXPECT_EQ(bg->GetDrawRect(), Rect(10, 10, 320, 30)) << "the background is left over the union";
}

TEST(DirtyRects, TheRectsHoldThePixelsOfTheUnionPass) {
  // Two windows with the same controls: one repaints the union of the dirty controls (growing
  // over every neighbour), the other the dirty rects one by one.
  auto build = [](HeadlessGui& h, std::vector<TintControl*>& dirty) {
    h.gui->AttachControl(new TintControl(Rect(0, 0, 1390, 630), Color(255, 20, 20, 20)));
    h.gui->AttachControl(new TintControl(Rect(0, 0, 1390, 605), Color(60, 250, 250, 250)));  // a wide veil
    dirty.push_back(static_cast<TintControl*>(h.gui->AttachControl(new TintControl(Rect(10, 10, 60, 60), Color(128, 255, 0, 0)))));
    h.gui->AttachControl(new TintControl(Rect(50, 50, 400, 80), Color(128, 0, 255, 0)));  // between, overlapping
    dirty.push_back(static_cast<TintControl*>(h.gui->AttachControl(new TintControl(Rect(390, 20, 460, 70), Color(128, 0, 0, 255)))));
    h.gui->AttachControl(new TintControl(Rect(0, 0, 1390, 630), Color(30, 0, 0, 0)));  // an overlay over all
    h.gui->OpenWindow(nullptr);
    h.gui->SetAllControlsDirty(false);
    h.gui->Tick();
  };
  HeadlessGui a, b;
  std::vector<TintControl*> da, db;
  build(a, da);
  build(b, db);
  b.gui->SetPaintsDirtyRects(true);
  for (int frame = 0; frame < 3; ++frame) {
    for (size_t i = 0; i < da.size(); ++i) {
      da[i]->mColor = db[i]->mColor = Color(128, static_cast<uint8_t>(40 * frame), 200, static_cast<uint8_t>(90 * i));
      da[i]->SetDirty(false);
      db[i]->SetDirty(false);
    }
    ASSERT_TRUE(a.gui->Tick());
    ASSERT_TRUE(b.gui->Tick());
    ASSERT_EQ(b.gui->GetLastPaintRectCount(), 2);
    for (int k = 0; k < b.gui->GetLastPaintRectCount(); ++k) {
      const Rect& r = b.gui->GetLastPaintRects()[k];
      for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); y += 3)
        for (int x = static_cast<int>(r.L); x < static_cast<int>(r.R); x += 3)
          ASSERT_EQ(PixelAt(a.gui->GetSurface(), x, y), PixelAt(b.gui->GetSurface(), x, y)) << x << "," << y << " frame " << frame;
    }
  }
}

namespace {

// Strokes a bent line; `settings` sets line settings first, or leaves them as they come.
class StrokeControl : public IControl {
 public:
  StrokeControl(const Rect& r, std::function<void(DrawContext&)> settings)
      : IControl(r, -1), mSettings(std::move(settings)) {}
  void Draw(IGraphics*) override {
    DrawContext* ctx = GetDrawContext();
    if (!ctx) return;
    if (mSettings) mSettings(*ctx);
    const Rect& r = GetDrawRect();
    ctx->NewPath();
    ctx->MoveTo(r.L + 10, r.B - 10);
    ctx->LineTo(r.L + 30, r.T + 10);
    ctx->LineTo(r.L + 50, r.B - 10);
    ctx->SetSourceRGBA(1, 1, 1, 1);
    ctx->Stroke();
  }

 private:
  std::function<void(DrawContext&)> mSettings;
};

}  // namespace

TEST(DirtyRects, AControlDrawsTheSameWhicheverControlsThePaintDrewBeforeIt) {
  // The line in the middle sets nothing: it is drawn after a control that leaves a wide round
  // line behind in a full repaint, and after one that leaves a thin square line in a frame of
  // its own.
  HeadlessGui h;
  h.gui->AttachControl(new TintControl(Rect(0, 0, 1390, 630), Color(255, 20, 20, 20)));
  h.gui->AttachControl(new StrokeControl(Rect(10, 10, 70, 70), [](DrawContext& c) {
    c.SetLineWidth(9);
    c.SetLineCap(1);
    c.SetLineJoin(1);
    c.SetAntialias(CAIRO_ANTIALIAS_NONE);
  }));
  IControl* plain = h.gui->AttachControl(new StrokeControl(Rect(100, 10, 160, 70), nullptr));
  h.gui->AttachControl(new StrokeControl(Rect(200, 10, 260, 70), [](DrawContext& c) {
    c.SetLineWidth(0.5);
    c.SetLineCap(2);
    c.SetMiterLimit(1);
  }));
  h.gui->OpenWindow(nullptr);
  h.gui->SetPaintsDirtyRects(true);
  h.gui->SetAllControlsDirty(false);
  ASSERT_TRUE(h.gui->Tick());
  std::vector<uint32_t> fullRepaint;
  for (int y = 10; y < 70; ++y)
    for (int x = 100; x < 160; ++x) fullRepaint.push_back(PixelAt(h.gui->GetSurface(), x, y));
  plain->SetDirty(false);
  ASSERT_TRUE(h.gui->Tick());
  size_t i = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 100; x < 160; ++x, ++i)
      ASSERT_EQ(PixelAt(h.gui->GetSurface(), x, y), fullRepaint[i]) << x << "," << y;
  // A new context strokes 2 units wide with butt ends: nothing below the line's end points.
  EXPECT_EQ(PixelAt(h.gui->GetSurface(), 110, 62), PixelAt(h.gui->GetSurface(), 140, 62));
}
