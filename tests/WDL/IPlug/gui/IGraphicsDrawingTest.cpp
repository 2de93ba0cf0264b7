// The IGraphics drawing interface: the font table with carried and fallback fonts, shapes in
// GUI units, clipping to the control, text with alignment and rotation, and the window's
// back-end choice.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kit/DrawTestCanvas.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IGraphicsDrawing.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"

using drawtest::Canvas;

namespace {

// The order matters: the tests compare these names with the font table index by index.
const char* const kCarried[] = {"OpenSans-Regular", "OpenSans-SemiBold", "OpenSans-SemiBoldItalic",
                                "OpenSans-Bold", "OpenSans-ExtraBold"};

// A headless GUI with the carried fonts, drawing into a canvas of its own.
struct Fixture {
  // Registers the carried fonts and binds both the canvas and the text object, so a test can draw
  // text without further setup.
  Fixture(double w = 200, double h = 200) : canvas(w, h) {
    table.RegisterFonts(gui);
    gui.BindDrawing(canvas.context, &text);
  }
  // Runs before the members are destroyed, while the canvas and the text object still exist, so
  // the GUI is never left bound to either.
  ~Fixture() { gui.BindDrawing(nullptr); }
  IGraphicsHeadless gui{nullptr};
  FontTable table;
  vgraphics_text text;
  Canvas canvas;
};

// Opaque black text. An h of 0, 1 or 2 means left, centre or right, v 1 is the vertical middle,
// and the angle is in degrees.
TextStyle Style(const char* font, float size, int h, int v, float angle = 0) {
  TextStyle s(font, size, Color(255, 0, 0, 0));
  s.align = h;
  s.valign = v;
  s.angle = angle;
  return s;
}

// Bounding box of the inked device pixels.
Rect InkBox(const Canvas& c, int w, int h) {
  // Starts with an inverted box, so the first inked pixel sets all four sides. If r is still -1
  // afterwards, nothing was drawn.
  int l = w, t = h, r = -1, b = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c.Alpha(x, y) > 0) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
      }
  // Right and bottom lie one past the last inked pixel, so W() and H() count pixels. A single
  // pixel at (3, 5) gives Rect(3, 5, 4, 6).
  return r < 0 ? Rect() : Rect(l, t, r + 1, b + 1);
}

}  // namespace

TEST(IGraphicsFonts, CarriedFacesRegisterUnderTheirNamesFromMemory) {
  IGraphicsHeadless gui(nullptr);
  FontTable table;
  // The table knows its faces before any GUI does; RegisterFonts then hands them to one.
  ASSERT_EQ(table.Entries().size(), 5u);
  table.RegisterFonts(gui);
  table.RegisterFonts(gui);  // once only
  ASSERT_EQ(gui.GetFontTable().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const FontEntry& e = gui.GetFontTable()[i];
    EXPECT_EQ(e.name, kCarried[i]);
    EXPECT_TRUE(e.fromMemory);
    EXPECT_TRUE(e.path.empty());
    EXPECT_EQ(e.data, vtr_resources::FindEmbeddedFont(kCarried[i])->data);
    EXPECT_GT(e.size, 100000);
    EXPECT_EQ(gui.FindFontIndex(kCarried[i]), i);
  }
  EXPECT_EQ(gui.FindFontIndex("PressStart2P"), -1);
  EXPECT_EQ(gui.FindFontIndex("opensans-regular"), -1);  // exact byte comparison

  // The same name again changes nothing.
  EXPECT_TRUE(gui.AddFontFromMemory("OpenSans-Bold", "junk", 4));
  EXPECT_EQ(gui.GetFontTable().size(), 5u);

  // Every carried font becomes drawable in a new context.
  Canvas c(10, 10);
  // The font table belongs to the GUI, but faces are loaded per context, so a new context needs
  // this call before it can draw text.
  gui.LoadFonts(c.context);
  // Still five usable faces, OpenSans-Bold among them: the junk bytes offered under its name did
  // not replace the real ones.
  EXPECT_EQ(c.context->fonts.Count(), 5);
  for (const char* n : kCarried) EXPECT_GE(c.context->fonts.Find(n), 0);
}

TEST(IGraphicsFonts, FallbackEntriesAreAddedOnceAndMarkedFallbackOnly) {
  IGraphicsHeadless gui(nullptr);
  FontTable table;
  table.RegisterFonts(gui);
  const auto* bold = vtr_resources::FindEmbeddedFont("OpenSans-Bold");
  // Three refusals: no base font, a base font the table doesn't know, and a new fallback name
  // without any font data.
  EXPECT_FALSE(gui.AddFallbackFont(nullptr, "X", bold->data, bold->size, nullptr));
  EXPECT_FALSE(gui.AddFallbackFont("Unknown", "X", bold->data, bold->size, nullptr));
  EXPECT_FALSE(gui.AddFallbackFont("OpenSans-Regular", "New", nullptr, 0, nullptr));

  // Adding the same pair twice reports success both times but leaves a single link on the base
  // font.
  EXPECT_TRUE(gui.AddFallbackFont("OpenSans-Regular", "Extra", bold->data, bold->size, nullptr));
  EXPECT_TRUE(gui.AddFallbackFont("OpenSans-Regular", "Extra", bold->data, bold->size, nullptr));
  const FontEntry& regular = gui.GetFontTable()[0];
  ASSERT_EQ(regular.fallbacks.size(), 1u);
  EXPECT_TRUE(gui.GetFontTable()[gui.FindFontIndex("Extra")].fallbackOnly);

  // A fallback that already was a font keeps its standing.
  EXPECT_TRUE(gui.AddFallbackFont("OpenSans-Regular", "OpenSans-Bold", nullptr, 0, nullptr));
  // Null data was accepted here because the name is already in the table; the unknown name "New"
  // was refused above for lack of data.
  EXPECT_FALSE(gui.GetFontTable()[gui.FindFontIndex("OpenSans-Bold")].fallbackOnly);

  Canvas c(10, 10);
  gui.LoadFonts(c.context);
  EXPECT_EQ(c.context->fonts.Count(), 6);  // five fonts and the fallback-only entry
  const FontFaceEntry* e = c.context->fonts.Get(c.context->fonts.Find("OpenSans-Regular"));
  // Fallbacks keep the order in which they were added: "Extra" first, then OpenSans-Bold.
  ASSERT_EQ(e->fallbacks.size(), 2u);
  EXPECT_EQ(e->fallbacks[0], "Extra");
}

TEST(IGraphicsFonts, SystemFallbacksSkipMissingFamiliesAndAttachInOrder) {
  // Written out by hand and not as EXPECT_THROW, because the exact message is checked too.
  try {
    LoadSystemFontFile("No Such Family 42");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Font family not found: No Such Family 42");
  }
  EXPECT_EQ(DefaultFallbackFamilies().size(), 6u);
  EXPECT_EQ(DefaultFallbackFamilies()[4], "DejaVu Sans");

  IGraphicsHeadless gui(nullptr);
  FontTable table;
  table.RegisterFonts(gui);
  // The one family that may exist stands between two that do not, so a missing name must neither
  // end the search nor leave an entry.
  FontFallbackList list({"No Such Family 42", "DejaVu Sans", "Another Missing One"});
  list.RegisterFallbacks(gui);
  list.RegisterFallbacks(gui);
  // The list counts as resolved even when no family was found, so this check holds on any machine.
  // The checks after the skip depend on an installed font.
  EXPECT_TRUE(list.IsResolved());
  if (list.Resolved().empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  ASSERT_EQ(list.Resolved().size(), 1u);
  EXPECT_EQ(list.Resolved()[0].family, "DejaVu Sans");
  EXPECT_FALSE(list.Resolved()[0].path.empty());
  // Every carried font receives the fallback, and just once, although RegisterFallbacks ran twice.
  for (const char* n : kCarried) {
    const FontEntry& e = gui.GetFontTable()[gui.FindFontIndex(n)];
    ASSERT_EQ(e.fallbacks.size(), 1u) << n;
    EXPECT_EQ(e.fallbacks[0], "DejaVu Sans");
  }
  EXPECT_TRUE(gui.GetFontTable()[gui.FindFontIndex("DejaVu Sans")].fallbackOnly);
}

TEST(IGraphicsShapes, FillsStrokesAndRoundedCornersInGuiOrder) {
  Fixture f;
  IGraphics& g = f.gui;
  // Color takes alpha first, then red, green and blue.
  g.FillRect(Color(255, 255, 0, 0), Rect(10, 10, 50, 50));
  const auto px = f.canvas.At(30, 30);
  EXPECT_EQ(px.a, 255);
  EXPECT_EQ(px.r, 255);
  EXPECT_EQ(px.g, 0);
  // Right and bottom edges are exclusive: pixel (50, 50) is the first one outside the rect.
  EXPECT_EQ(f.canvas.Alpha(50, 50), 0);

  // IGraphics takes its radii as top-left, top-right, bottom-right, bottom-left.
  f.canvas.Clear();
  g.FillRoundRectCorners(Color(255, 0, 0, 0), Rect(100, 100, 180, 180), 0, 0, 30, 0);
  // The corner's arc is centred on (150, 150) with radius 30. This pixel lies about 40 units from
  // that centre, so it must stay empty.
  EXPECT_EQ(f.canvas.Alpha(178, 178), 0);    // bottom-right rounded
  EXPECT_EQ(f.canvas.Alpha(101, 178), 255);  // bottom-left square
  EXPECT_EQ(f.canvas.Alpha(178, 101), 255);  // top-right square
  EXPECT_EQ(f.canvas.Alpha(101, 101), 255);

  // Arcs run clockwise from twelve o'clock: 0..90 degrees is the upper right quadrant.
  f.canvas.Clear();
  g.NewPath();
  // Starting at the centre turns the arc into a pie slice. Without it, closing the path would join
  // the arc's ends by a chord, and the probe at (120, 80) would stay empty.
  f.canvas.context->MoveTo(100, 100);
  g.PathArc(100, 100, 50, 0, 90);
  f.canvas.context->ClosePath();
  Pattern black;
  g.PathFill(black);
  // The three probes are all about 28 units from the centre, well inside the radius of 50, so only
  // the angle decides which of them is filled.
  EXPECT_EQ(f.canvas.Alpha(120, 80), 255);
  EXPECT_EQ(f.canvas.Alpha(80, 80), 0);
  EXPECT_EQ(f.canvas.Alpha(120, 120), 0);

  // A stroked circle leaves its centre empty.
  f.canvas.Clear();
  g.DrawCircle(Color(255, 0, 0, 255), 100, 100, 40, 4);
  EXPECT_EQ(f.canvas.Alpha(100, 100), 0);
  // Radius 40 and width 4 put the line between 38 and 42 units from the centre. This probe sits on
  // it at the top, the next one on the right.
  EXPECT_GT(f.canvas.Alpha(100, 60), 0);
  EXPECT_GT(f.canvas.At(140, 100).b, 200);
}

TEST(IGraphicsShapes, LinearPatternAndTransformStack) {
  Fixture f(100, 20);
  IGraphics& g = f.gui;
  const Pattern p = Pattern::MakeLinear(0, 0, 100, 0, {{Color(255, 255, 0, 0), 0.f},
                                                       {Color(255, 0, 0, 255), 1.f}});
  g.NewPath();
  g.PathRect(Rect(0, 0, 100, 20));
  g.PathFill(p);
  // Pixel 1 is about 1.5 percent along the gradient, so red is still near 251. Pixel 98 mirrors
  // this for blue.
  EXPECT_GT(f.canvas.At(1, 10).r, 240);
  EXPECT_GT(f.canvas.At(98, 10).b, 240);

  f.canvas.Clear();
  // The context's state and the GUI's transform are saved side by side. After the Restore below
  // both must be back: the GUI reports the identity and the next rect lands unshifted.
  f.canvas.context->Save();
  g.SaveTransform();
  g.SetTransform(Matrix(1, 0, 0, 1, 50, 0));
  g.FillRect(Color(255, 0, 0, 0), Rect(0, 0, 10, 10));
  g.Restore();
  EXPECT_EQ(g.GetTransform(), Matrix());
  // Placed a row lower than the first rect, so that (5, 5) stays free to show that the first one
  // really moved to x 50..60.
  g.FillRect(Color(255, 0, 0, 0), Rect(0, 10, 10, 20));
  EXPECT_EQ(f.canvas.Alpha(55, 5), 255);
  EXPECT_EQ(f.canvas.Alpha(5, 5), 0);
  EXPECT_EQ(f.canvas.Alpha(5, 15), 255);
}

TEST(IGraphicsClip, ClipToRectUsesTheControlRect) {
  Fixture f;
  IGraphics& g = f.gui;
  // Outside a drawing pass the control clip rect is zero: a rect not touching it clips all.
  g.ClipToRect(Rect(10, 10, 50, 50));
  // Covers the whole canvas, yet not even the requested 10..50 square gets ink.
  g.FillRect(Color(255, 0, 0, 0), Rect(0, 0, 200, 200));
  EXPECT_EQ(f.canvas.Ink(0, 0, 200, 200), 0);
  // Lifts the clip so that the same fill reaches the canvas. This shows that the clip, and not the
  // fill, kept it empty before.
  f.canvas.context->ResetClip();
  g.FillRect(Color(255, 0, 0, 0), Rect(0, 0, 200, 200));
  EXPECT_EQ(f.canvas.Alpha(100, 100), 255);
}

TEST(IGraphicsText, AlignmentsMeasuresAndRotation) {
  Fixture f(300, 300);
  IGraphics& g = f.gui;
  const Rect box(0, 0, 300, 100);
  struct Case {
    int h;
    int expectLeft, expectRight;  // device-pixel band the ink must fall in
  } cases[] = {{0, 0, 150}, {1, 75, 225}, {2, 150, 300}, {9, 75, 225}};
  // The 300 unit box is checked in bands: left half, middle half, right half. The unknown
  // alignment 9 behaves like 1 and centres.
  for (const Case& k : cases) {
    f.canvas.Clear();
    g.DrawText(Style("OpenSans-SemiBold", 24, k.h, 1), "Short", box);
    const Rect ink = InkBox(f.canvas, 300, 300);
    SCOPED_TRACE(k.h);
    EXPECT_GE(ink.L, k.expectLeft);
    EXPECT_LE(ink.R, k.expectRight);
    // Vertical middle in a box 100 high: the ink must keep clear of the top and bottom fifths.
    EXPECT_GT(ink.T, 20);
    EXPECT_LT(ink.B, 80);
  }
  // Unknown fonts and empty texts draw nothing.
  f.canvas.Clear();
  g.DrawText(Style("Roboto-Regular", 24, 1, 1), "Nothing", box);
  g.DrawText(Style("OpenSans-SemiBold", 24, 1, 1), "", box);
  EXPECT_EQ(f.canvas.Ink(0, 0, 300, 300), 0);

  // MeasureText: the box relative to the origin; vertical middle lifts it by half the descent.
  Rect r;
  const float w = g.MeasureText(Style("OpenSans-Regular", 10, 0, 1), "Hello", r);
  EXPECT_GT(w, 20);
  EXPECT_FLOAT_EQ(r.R - r.L, w);
  EXPECT_NEAR(r.B - r.T, 12.15, 1e-4);
  EXPECT_LT(r.T, 0);
  EXPECT_GT(r.T, -3);
  // Filled with recognisable numbers to show that an unknown font returns width 0 and leaves the
  // caller's rect untouched.
  Rect unknown(1, 2, 3, 4);
  EXPECT_EQ(g.MeasureText(Style("Roboto-Regular", 10, 0, 1), "Hello", unknown), 0.f);
  EXPECT_EQ(unknown, Rect(1, 2, 3, 4));

  // 90 degrees, centred: the text runs downwards through the centre of the rect.
  f.canvas.Clear();
  g.DrawText(Style("OpenSans-SemiBold", 24, 1, 1, 90), "Rotated text", Rect(100, 50, 200, 250));
  const Rect ink = InkBox(f.canvas, 300, 300);
  // Text this long is much wider than high when level, so a tall, narrow ink box proves the turn.
  // The centre is that of the rect, (150, 150); the tolerance allows for ink that is not symmetric
  // within the text box.
  EXPECT_GT(ink.H(), 2 * ink.W());
  EXPECT_NEAR((ink.L + ink.R) / 2, 150, 6);
  EXPECT_NEAR((ink.T + ink.B) / 2, 150, 6);
  EXPECT_EQ(g.GetTransform(), Matrix());  // the transform comes back
}

TEST(IGraphicsText, TextAtAFractionalPositionIsSnappedToWholePixels) {
  Fixture f(300, 60);
  IGraphics& g = f.gui;
  const TextStyle s = Style("OpenSans-Regular", 20, 0, 1);
  g.DrawText(s, "Snap", Rect(0, 0, 300, 60));
  // The ink at whole coordinates is the reference. The shifted text must match it exactly, which
  // it would not if its edges were smoothed at a fractional offset.
  const int whole = f.canvas.Ink(0, 0, 300, 60);
  const Rect wholeBox = InkBox(f.canvas, 300, 60);
  f.canvas.Clear();
  f.canvas.context->Save();
  g.SaveTransform();
  // The shift of (10.4, 0.3) is expected to round to (10, 0).
  g.SetTransform(Matrix(1, 0, 0, 1, 10.4, 0.3));
  g.DrawText(s, "Snap", Rect(0, 0, 290, 60));
  g.Restore();
  const Rect snapped = InkBox(f.canvas, 300, 60);
  // Drawn through a pixel-aligned image: the same glyph pixels, moved by whole pixels.
  EXPECT_EQ(f.canvas.Ink(0, 0, 300, 60), whole);
  EXPECT_EQ(snapped.L - wholeBox.L, 10);
  EXPECT_EQ(snapped.T, wholeBox.T);
}

TEST(IGraphicsText, WrappedTextAreaAndMeasure) {
  Fixture f(300, 300);
  IGraphics& g = f.gui;
  Rect area, measured;
  const TextStyle s = Style("OpenSans-Regular", 10, 0, 0);
  g.MeasureTextWrapped(measured, s, "first line\nsecond line", Rect(0, 0, 300, 300), 1.2f);
  g.DrawTextWrapped(area, s, "first line\nsecond line", Rect(0, 0, 300, 300), 1.2f);
  // 14.58 is the line height of 12.15 that MeasureText gives for this font and size, times the
  // spacing of 1.2. Two lines make 29.16, and drawing and measuring must agree on that.
  EXPECT_NEAR(area.B - area.T, 2 * 14.58, 1e-3);
  EXPECT_NEAR(measured.B - measured.T, 2 * 14.58, 1e-3);
  // The first line's ink starts above y 15 and the second's shows below it; nothing may reach past
  // y 31.
  EXPECT_GT(f.canvas.Ink(0, 0, 300, 15), 0);
  EXPECT_GT(f.canvas.Ink(0, 15, 300, 30), 0);
  EXPECT_EQ(f.canvas.Ink(0, 31, 300, 300), 0);
  // With an unknown font the returned area is emptied, whereas MeasureText leaves its rect as it
  // was.
  g.DrawTextWrapped(area, Style("Unknown", 10, 0, 0), "x", Rect(0, 0, 10, 10), 1.2f);
  EXPECT_TRUE(area.Empty());
}

TEST(WindowRenderTarget, GpuRequestFallsBackToTheImageSurface) {
  IGraphicsHeadless gui(nullptr);
  gui.SetScreenScale(1.5f);
  WindowRenderTarget target(&gui, nullptr);
  target.SetRenderMode(kRenderModeGPU);
  ChooseBackend(&target, nullptr);
  // The stored mode itself changes to the image mode, so later calls see what is really in use and
  // not what was asked for.
  EXPECT_EQ(target.GetRenderMode(), kRenderModeImage);
  EXPECT_FALSE(target.IsGpuActive());
  ASSERT_TRUE(target.IsValid());
  DrawSurface* s = target.GetDrawSurface();
  EXPECT_EQ(s->kind, kDrawSurfaceImage);
  // 1390 pixels at screen scale 1.5 are 926.67 logical units.
  EXPECT_NEAR(s->logicalWidth, 926.6667, 1e-3);
  EXPECT_EQ(s->pixelWidth, 1390);
  EXPECT_EQ(s->pixelHeight, 630);

  RecreateSurface(&target);  // nothing changed
  // The same pointer shows that the surface was kept and not built again.
  EXPECT_EQ(target.GetDrawSurface(), s);
  gui.SetGUIScale(2.0f);  // the scale alone changes
  RecreateSurface(&target);
  ASSERT_TRUE(target.IsValid());
  // The surface is fetched anew here, since the pointer held above may not outlive the rebuild.
  // Its scale is screen 1.5 times GUI 2.0, while the pixel size stays the same.
  EXPECT_DOUBLE_EQ(target.GetDrawSurface()->scale, 3.0);
  EXPECT_EQ(target.GetDrawSurface()->pixelWidth, 1390);
  EXPECT_EQ(cairo_image_surface_get_format(target.GetDrawSurface()->cairoSurface),
            CAIRO_FORMAT_ARGB32);
  target.Release();
  EXPECT_FALSE(target.IsValid());
}
