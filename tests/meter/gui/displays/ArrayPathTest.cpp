#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "meter/gui/displays/ArrayPath.h"

namespace
{
// A context without a back end records the path only.
struct Recorder
{
  DrawContext ctx;
  Recorder() { ctx.states.emplace_back(); }
  std::vector<PathCommand>& path() { return ctx.path; }
};

vg_array_path Horizontal(double l, double t, double r, double b, double lo, double hi)
{
  vg_array_path p;
  p.SetRect(l, t, r, b);
  p.valueMin = lo;
  p.valueMax = hi;
  p.ResetBounds();
  return p;
}

TEST(ArrayPath, PointsAndExtensions)
{
  {
    // n = 10 in 1000 columns, no extensions: ten points at left + k (right - left) / 10, then
    // the line to the right edge at the last value.
    Recorder r;
    vg_array_path p = Horizontal(0, 0, 100, 50, 0, 10);
    std::vector<float> v(10);
    for (int i = 0; i < 10; ++i)
      v[static_cast<size_t>(i)] = static_cast<float>(i);
    p.AddPath(r.ctx, v.data(), 10, 1000);
    ASSERT_EQ(r.path().size(), 10u);
    EXPECT_EQ(r.path()[0].kind, kPathMoveTo);
    for (int k = 0; k < 10; ++k)
    {
      EXPECT_DOUBLE_EQ(r.path()[static_cast<size_t>(k)].v[0], 10.0 * k);
      EXPECT_DOUBLE_EQ(r.path()[static_cast<size_t>(k)].v[1], 50.0 - 5.0 * k);
    }
  }
  {
    // n = 1 with extensions: one horizontal segment from left - e to right + e.
    Recorder r;
    vg_array_path p = Horizontal(10, 0, 110, 100, 0, 1);
    p.SetExtensions(4);
    const float one = 0.5f;
    p.AddPath(r.ctx, &one, 1, 100);
    ASSERT_EQ(r.path().size(), 3u);  // move at left - e, the point, the extension line
    EXPECT_DOUBLE_EQ(r.path()[0].v[0], 6.0);
    EXPECT_DOUBLE_EQ(r.path()[1].v[0], 10.0);
    EXPECT_DOUBLE_EQ(r.path().back().v[0], 114.0);
    for (const PathCommand& c : r.path())
      EXPECT_DOUBLE_EQ(c.v[1], 50.0);
    EXPECT_FLOAT_EQ(p.x0, 6.0f);
    EXPECT_FLOAT_EQ(p.x1, 114.0f);
  }
  {
    // A long series in few columns touches about one point per column.
    Recorder r;
    vg_array_path p = Horizontal(0, 0, 100, 100, 0, 1);
    std::vector<float> v(100000, 0.25f);
    v[500] = 1;
    p.AddPath(r.ctx, v.data(), static_cast<int64_t>(v.size()), 100);
    EXPECT_LE(r.path().size(), 102u);
  }
}

TEST(ArrayPath, SkipToleranceCollapsesFlatRuns)
{
  Recorder r;
  vg_array_path p = Horizontal(0, 0, 100, 100, 0, 1);
  p.skipTolerance = 0.01;
  p.SetExtensions(2);
  std::vector<float> flat(50, 0.5f);
  p.AddPath(r.ctx, flat.data(), 50, 50);
  // move (extension), first point, the last sampled points (i + 1 >= n - 1), extension line.
  ASSERT_EQ(r.path().size(), 5u);
  EXPECT_DOUBLE_EQ(r.path()[0].v[0], -2.0);
  EXPECT_DOUBLE_EQ(r.path()[1].v[0], 0.0);
  EXPECT_DOUBLE_EQ(r.path()[2].v[0], 48 * 2.0);
  EXPECT_DOUBLE_EQ(r.path()[3].v[0], 49 * 2.0);
  EXPECT_DOUBLE_EQ(r.path()[4].v[0], 102.0);
}

TEST(ArrayPath, VerticalOrientationSwapsAxes)
{
  Recorder r;
  vg_array_path p;
  p.vertical = true;
  p.SetRect(0, 0, 20, 100);
  p.valueMin = 0;
  p.valueMax = 2;
  p.ResetBounds();
  const float v[2] = {0, 2};
  p.AddPath(r.ctx, v, 2, 2);
  ASSERT_GE(r.path().size(), 2u);
  EXPECT_DOUBLE_EQ(r.path()[0].v[0], 0.0);
  EXPECT_DOUBLE_EQ(r.path()[0].v[1], 0.0);
  EXPECT_DOUBLE_EQ(r.path()[1].v[0], 20.0);
  EXPECT_DOUBLE_EQ(r.path()[1].v[1], 50.0);
}

TEST(ArrayPath, FlagRuns)
{
  struct Case
  {
    std::vector<int8_t> flags;
    std::vector<std::pair<double, double>> runs;  // x start, x end of each closed rectangle
  } cases[] = {
      {{0, 1, 1, 0, 0}, {{20, 60}}},
      {{1, 0, 0, 0, 1}, {{0, 20}}},          // a run starting at the last column draws nothing
      {{0, 0, 0, 1, 1}, {{60, 100}}},        // a run reaching the last column ends at the right edge
      {{0, 0, 0, 0, 0}, {}},
  };
  for (const Case& c : cases)
  {
    Recorder r;
    vg_array_path p = Horizontal(0, 0, 100, 10, 0, 1);
    p.AddSetRuns(r.ctx, c.flags.data(), 5, 5);
    std::vector<std::pair<double, double>> got;
    for (size_t i = 0; i < r.path().size(); ++i)
      if (r.path()[i].kind == kPathMoveTo)
        got.push_back({r.path()[i].v[0], r.path()[i + 2].v[0]});
    EXPECT_EQ(got, c.runs);
  }
  Recorder r;
  vg_array_path p = Horizontal(0, 0, 100, 10, 0, 1);
  const std::vector<int8_t> flags = {0, 1, 1, 0, 0};
  p.AddClearRuns(r.ctx, flags.data(), 5, 5);
  EXPECT_EQ(std::count_if(r.path().begin(), r.path().end(), [](const PathCommand& c) { return c.kind == kPathClose; }), 2);
}

TEST(ArrayPath, MarkAboveThreshold)
{
  struct Case
  {
    std::vector<float> values;
    float threshold;
    size_t flags;
    std::vector<int8_t> expected;
  } cases[] = {
      {{0.05f}, 0.04f, 1, {1}},
      {{0.04f}, 0.04f, 1, {0}},
      {{0.049f}, 0.04f, 1, {0}},
      {{-0.96f, -0.94f}, -1.0f, 2, {0, 1}},
      {{0, 5, 5, 0, 0, 0}, 1, 6, {0, 1, 1, 1, 0, 0}},  // each run one flag longer
      {{0, 5, 0, 0}, 1, 8, {0, 0, 1, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases)
  {
    std::vector<int8_t> f(c.flags, 7);
    MarkAboveThreshold(c.values, f, c.threshold);
    EXPECT_EQ(f, c.expected);
  }
  std::vector<int8_t> none;
  MarkAboveThreshold({1, 2}, none, 0);
  EXPECT_TRUE(none.empty());
}
} // namespace
