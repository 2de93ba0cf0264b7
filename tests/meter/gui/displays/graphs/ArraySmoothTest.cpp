#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "meter/gui/displays/ArraySmooth.h"

namespace
{
TEST(ArraySmooth, AttackReleaseAndRestart)
{
  vantrel_array_smooth s;
  std::vector<float> in(3, 0.0f), out(3);
  s.Smooth(in, out, 100, 100, 60);
  // The first call restarts every state at -140 and closes 1 - exp(-1/6) of the distance.
  const double k = std::exp(-1.0 / 6.0);
  EXPECT_NEAR(out[0], -140.0 * k, 1e-4);
  s.Reset(0);
  in[1] = 10;
  s.Smooth(in, out, 100, 100, 60);
  EXPECT_NEAR(out[1], 10.0 * (1 - k), 1e-4);  // about 15.4 % of a rising step
  in[1] = 0;
  s.Smooth(in, out, 100, 100, 60);
  EXPECT_NEAR(out[1], 10.0 * (1 - k) * k, 1e-4);
  // Attack 0 jumps to a rising input at once; the release still glides.
  vantrel_array_smooth jump;
  std::vector<float> v = {5.0f};
  jump.Smooth(v, v, 0, 100, 60);
  EXPECT_FLOAT_EQ(v[0], 5.0f);
  // A size change restarts every element, old and new, at -140.
  std::vector<float> big(151, -140.0f), bigOut(151);
  std::vector<float> small(150, 0.0f), smallOut(150);
  vantrel_array_smooth grow;
  grow.Smooth(small, smallOut, 0, 0, 60);
  EXPECT_FLOAT_EQ(smallOut[0], 0.0f);
  grow.Smooth(big, bigOut, 0, 0, 60);
  EXPECT_EQ(grow.Elements().size(), 151u);
  grow.Smooth(std::vector<float>(151, -100.0f), bigOut, 1000, 1000, 60);
  EXPECT_LT(bigOut[0], -100.0f);  // restarted at -140, not continuing from -140 input alone
}
} // namespace
