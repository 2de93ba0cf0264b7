/*
 * Checks the interpolation code at two levels. InterpolateKernel gets six ready points, a fraction
 * and a kind, and is compared with a table of known results for kinds 0 to 55. InterpolateSeries
 * picks those six points from a float series itself, so its tests cover the window at both ends,
 * the base offset and kinds outside the table. One test ties the two together by feeding the
 * kernel a hand-clamped window and expecting the same result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meter/gui/displays/InterpolateSeries.h"

namespace
{
// x runs from y0 to y1, the third and fourth points, so check A lies between 4 and 9 and check B
// between 4 and 7. Kind 2, a straight line, shows it: 4 + 0.5 x 5 = 6.5 and 4 + 0.3 x 3 = 4.9.
struct KernelCheck
{
  int kind;
  double checkA;  // y-2..y3 = 0, 1, 4, 9, 16, 25 at x = 0.5
  double checkB;  // y-2..y3 = 1, -3, 4, 7, -2, 5 at x = 0.3
};

// Published check values of every kernel, computed in exact arithmetic from the coefficients.
const KernelCheck kChecks[] = {
      {0, 4, 4},
      {1, 4, 4},
      {2, 6.5, 4.9},
      {3, 6.5, 4.618322121561},
      {9, 6, 6.496},
      {4, 6.504919527235, 4.936121803695},
      {5, 6.501694429579, 4.874862384579},
      {6, 6.500520935231, 4.879486759107},
      {7, 6.500142567865, 4.887814681159},
      {8, 6.500037184903, 4.893427820071},
      {10, 6.583333333333, 4.617333333333},
      {11, 6.583333333333, 4.617333333333},
      {12, 6.250000000000, 5.684000000000},
      {13, 6.250000000000, 5.684000000000},
      {14, 6.250000000000, 5.572000000000},
      {15, 6.250000000000, 5.572000000000},
      {16, 6.250000000000, 5.501440000000},
      {17, 6.250000000000, 5.501440000000},
      {18, 6, 6.580000000000},
      {19, 6, 6.580000000000},
      {20, 6.750000000000, 4.140000000000},
      {21, 6.750000000000, 4.140000000000},
      {22, 6.807186797803, 3.930538313390},
      {23, 6.953048695185, 3.465844642557},
      {24, 7.185924831030, 2.724004605879},
      {25, 7.691811981453, 1.105799312301},
      {26, 8.692714811829, -2.096878790546},
      {27, 6.665304540647, 4.365736665536},
      {28, 6.651632760951, 4.403020315306},
      {29, 6.645600379632, 4.419650415902},
      {30, 6.642539735845, 4.428454324028},
      {31, 6.641376440614, 4.431828065669},
      {32, 6.674178956183, 4.331423680752},
      {33, 6.637307216134, 4.446457263650},
      {34, 6.629138521718, 4.471238479706},
      {35, 6.627089020980, 4.477437593300},
      {36, 6.626580110788, 4.478974600061},
      {37, 6.750000000000, 4.094533083333},
      {38, 6.250000000000, 6.077324750000},
      {39, 6.250000000000, 6.077324750000},
      {40, 6.250000000000, 5.958750000000},
      {41, 6.250000000000, 5.958750000000},
      {42, 6.250000000000, 5.944968750000},
      {43, 6.250000000000, 5.944968750000},
      {44, 6.250000000000, 5.987598750000},
      {45, 6.250000000000, 5.987598750000},
      {46, 7.044221782416, 3.300228177982},
      {47, 7.563462865117, 1.872319652425},
      {48, 8.406627136940, -0.469880203329},
      {49, 10.164227736879, -5.322244154997},
      {50, 13.582064023704, -14.742544141058},
      {51, 6.898248186354, 3.678693916519},
      {52, 6.852925072963, 3.802600913748},
      {53, 6.845626837619, 3.823310342903},
      {54, 6.838854093749, 3.842116978218},
      {55, 6.798632109981, 3.952331258491},
};

TEST(InterpolateKernel, EveryKindMatchesItsPublishedCheckValues)
{
  // Squares with y0 = 2 x 2, so a kind that follows the parabola gives 2.5 x 2.5 = 6.25. Several
  // kinds tie here; the uneven points of b separate some of them, such as 12 and 14 with 5.684 and
  // 5.572.
  const double a[6] = {0, 1, 4, 9, 16, 25};
  const double b[6] = {1, -3, 4, 7, -2, 5};
  int kinds = 0;
  for (const KernelCheck& c : kChecks)
  {
    SCOPED_TRACE(c.kind);
    // The table is rounded to 12 decimals, an error of at most 5e-13, which this tolerance leaves
    // room for.
    EXPECT_NEAR(InterpolateKernel(a, 0.5, c.kind), c.checkA, 1e-11);
    EXPECT_NEAR(InterpolateKernel(b, 0.3, c.kind), c.checkB, 1e-11);
    ++kinds;
  }
  // The loop would pass just as well with a row missing, and the rows are not in strict order (9
  // follows 3), so the count is checked too.
  EXPECT_EQ(kinds, 56);
}

TEST(InterpolateSeries, ClampsNeighboursAndRoundsOnceToFloat)
{
  const std::vector<float> s = {0, 1, 4, 9, 16, 25};
  struct Case
  {
    int64_t index;
    double x;
    // Index 0 sees 0, 0, 0, 1, 4, 9 and index 5 sees 9, 16, 25, 25, 25, 25. Kind 54 smooths: at
    // index 2 with fraction 0 it gives 4.589, not the point's own 4.
    double expected;  // kind 54 over the clamped points
  } cases[] = {{0, 0.5, 0.752733862321}, {1, 0.25, 2.145921469575}, {2, 0.0, 4.588854095334},
               {2, 1.0 / 3.0, 6.033298544719}, {2, 2.0 / 3.0, 7.699965210770}, {5, 0.5, 24.253052076963}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.index);
    EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, c.index, c.x, 5, 54), static_cast<float>(c.expected));
  }
  // At the last point every kind sees y1 = y2 = y3 = the last point.
  for (int kind = 0; kind <= 55; ++kind)
  {
    const std::vector<float> flat = {3, 3, 3, 7};
    const double y[6] = {3, 3, 7, 7, 7, 7};
    EXPECT_FLOAT_EQ(InterpolateSeries(flat, 0, 3, 0.4, 3, kind), static_cast<float>(InterpolateKernel(y, 0.4, kind)))
        << kind;
  }
  // A base offset shifts the window; clamping stays relative to it.
  const std::vector<float> shifted = {100, 100, 0, 4};
  // The last index, 1, also counts from the base: y0 = shifted[2] = 0 and y1 = shifted[3] = 4, so
  // 0.25 x 4 = 1.
  EXPECT_FLOAT_EQ(InterpolateSeries(shifted, 2, 0, 0.25, 1, 2), 1.0f);
}

TEST(InterpolateSeries, SimpleKindsAndOutOfRange)
{
  const std::vector<float> s = {0, 4};
  EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, 0, 0.25, 1, 2), 1.0f);
  EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, 0, 0.5, 1, 3), 2.0f);
  EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, 0, 0.5, 1, 1), 0.0f);   // exactly 0.5 keeps y0
  EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, 0, 0.51, 1, 1), 4.0f);
  EXPECT_FLOAT_EQ(InterpolateSeries(s, 0, 0, 0.99, 1, 0), 0.0f);  // kind 0 ignores the fraction
  // Kinds on either side of 0 to 55 give exactly 0, not a blend such as the straight line's 2.
  for (int kind : {56, 57, 1000, -1})
    EXPECT_EQ(InterpolateSeries(s, 0, 0, 0.5, 1, kind), 0.0f) << kind;
}
} // namespace
