/*
 * Checks how colour stops become pixels: stops are added in order, looked up directly or through a
 * table of 2048 packed colours, and then spread over a strip of columns or rows. The table depends
 * on the stops and the back end's byte order, so a context with a back end is set up before
 * packing. Expected colours are worked out by hand and compared with the renderer's pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meter/gui/displays/GraphImageRenderer.h"

namespace
{
// The colours differ in red alone, so a blend can be read from one channel.
const Color kA(255, 10, 0, 0), kB(255, 20, 0, 0), kC(255, 30, 0, 0), kD(255, 40, 0, 0);

struct CairoContext
{
  DrawContext ctx;
  CairoContext()
  {
    ctx.states.emplace_back();
    ctx.backend = kDrawBackendCairo;  // packing only; nothing is drawn
  }
};

TEST(GraphImageRenderer, StopColorAtSidesOfAHardEdge)
{
  GraphImageRenderer r;
  r.AddStop(-30, kA);
  r.AddStop(-23, kB);
  // Two stops at -23 form a hard edge. Without normalise the later one (red 30) wins at that
  // position, with it the earlier one (red 20). At -16.5, halfway to -10, red is 30 + 0.5 x 10 =
  // 35.
  r.AddStop(-23, kC);
  r.AddStop(-10, kD);
  struct Case
  {
    bool normalise;
    double x;
    Color expected;
  } cases[] = {
      {false, -23, kC}, {true, -23, kB}, {false, -100, kA}, {false, 100, kD}, {true, -100, kA}, {true, 100, kD},
      {false, -16.5, Color(255, 35, 0, 0)}, {false, NAN, kA}, {true, NAN, kA},
  };
  for (const Case& c : cases)
  {
    r.normalise = c.normalise;
    Color got(0, 0, 0, 0);
    r.StopColorAt(c.x, got);
    EXPECT_EQ(got, c.expected) << c.x << " " << c.normalise;
  }
  GraphImageRenderer empty;
  Color untouched(1, 2, 3, 4);
  // Without stops the lookup leaves the caller's colour as it was.
  empty.StopColorAt(0, untouched);
  EXPECT_EQ(untouched, Color(1, 2, 3, 4));
}

TEST(GraphImageRenderer, AddStopKeepsOrderAndEqualStopsGoBefore)
{
  GraphImageRenderer r;
  r.AddStop(0.5, kB);
  r.AddStop(0.1, kA);
  r.AddStop(0.5, kC);  // equal to the last: appended
  r.AddStop(0.5, kD);
  r.AddStop(0.1, kD);  // equal to a non-last stop: goes before it
  EXPECT_EQ(r.stopPositions, (std::vector<double>{0.1, 0.1, 0.5, 0.5, 0.5}));
  // Among equal positions the order decides which colour lies on which side of the edge, so the
  // colours are checked as well as the positions.
  EXPECT_EQ(r.stopColors[0], kD);
  EXPECT_EQ(r.stopColors[1], kA);
}

TEST(GraphImageRenderer, LookupTableRebuildsOnlyOnChangeAndMapsEnds)
{
  CairoContext c;
  GraphImageRenderer r;
  r.AddStop(0, kA);
  r.AddStop(1, kD);
  r.UpdateLookupTable(c.ctx);
  ASSERT_EQ(r.lookup.size(), 2048u);
  EXPECT_EQ(r.ColorAt(c.ctx, -5), GraphImageRenderer::Pack(kDrawBackendCairo, kA));
  EXPECT_EQ(r.ColorAt(c.ctx, 5), GraphImageRenderer::Pack(kDrawBackendCairo, kD));
  // NaN has no place on the scale and takes entry 0, as a value below the first stop does.
  EXPECT_EQ(r.ColorAt(c.ctx, NAN), r.lookup[0]);
  // 0.5 falls on entry 1023, built for 1023 / 2047: red 10 + trunc(30 x 0.49976) = 24.
  EXPECT_EQ(r.ColorAt(c.ctx, 0.5), 0xff000000u | (24u << 16));
  r.lookup[7] = 12345;  // marks the table: an identical set-up must keep it
  r.ClearStops();
  r.AddStop(0, kA);
  r.AddStop(1, kD);
  r.UpdateLookupTable(c.ctx);
  EXPECT_EQ(r.lookup[7], 12345u);
  r.ClearStops();
  r.AddStop(0, kA);
  // Changing just the last colour is enough to rebuild the table, which overwrites the marked
  // entry.
  r.AddStop(1, kC);
  r.UpdateLookupTable(c.ctx);
  EXPECT_NE(r.lookup[7], 12345u);
  // NanoVG's layout has red in the lowest byte, whereas Cairo's has it in bits 16 to 23.
  EXPECT_EQ(GraphImageRenderer::Pack(kDrawBackendNanoVG, Color(255, 1, 2, 3)), 0xff030201u);
  EXPECT_EQ(GraphImageRenderer::Pack(kDrawBackendNone, Color(255, 1, 2, 3)), 0u);
}

TEST(GraphImageRenderer, ColumnStripSamplesAndBlendsWithTheSquaredFraction)
{
  CairoContext c;
  GraphImageRenderer r;
  r.AddStop(0, Color(255, 0, 0, 0));
  r.AddStop(1000, Color(255, 250, 0, 0));
  std::vector<float> v(1000);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<float>(i);
  ASSERT_NE(r.BuildColumnStrip(c.ctx, v.data(), 1000, 0, 0, 50, 10, 50), nullptr);
  // Column u reads values trunc(u o) and trunc((u + 1) o), o = 999 / 50 = 19.98, blending
  // with the squared fraction of u o.
  for (int u : {0, 1, 10, 49})
  {
    // For u = 1, a = 19.98 and g = 0.98 squared = 0.9604; values 19 and 39 give reds 4 and 9,
    // which blend to 8.8, cut to 8.
    const double a = u * 19.98;
    const double g = (a - std::floor(a)) * (a - std::floor(a));
    const int e = static_cast<int>(a), f = std::min(999, static_cast<int>((u + 1) * 19.98));
    const double red = std::trunc(std::trunc(e / 1000.0 * 250) * (1 - g) + std::trunc(f / 1000.0 * 250) * g);
    EXPECT_NEAR(static_cast<double>((r.pixels[static_cast<size_t>(u)] >> 16) & 0xff), red, 1.0) << u;
  }
  // With no values the call hands back the surface the renderer holds.
  EXPECT_EQ(r.BuildColumnStrip(c.ctx, v.data(), 0, 0, 0, 50, 10, 50), r.surface);
}

TEST(GraphImageRenderer, RowStripOfOneRowTakesTheAxisStart)
{
  CairoContext c;
  GraphImageRenderer r;
  r.AddStop(0, kA);
  r.AddStop(10, kD);
  r.BuildRowStrip(c.ctx, 10, 0, 0, 1, 1);
  ASSERT_EQ(r.pixels.size(), 1u);
  EXPECT_EQ(r.pixels[0], GraphImageRenderer::Pack(kDrawBackendCairo, kA));
  // Three rows span the axis, so the last one reaches the stop at 10; a lone row has no span to
  // divide and takes the first colour.
  r.BuildRowStrip(c.ctx, 10, 0, 0, 1, 3);
  ASSERT_EQ(r.pixels.size(), 3u);
  EXPECT_EQ(r.pixels[2], GraphImageRenderer::Pack(kDrawBackendCairo, kD));
}
} // namespace
