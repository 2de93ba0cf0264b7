#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "WDL/IPlug/util/DigitalSilence.h"

namespace {

// Every length around the eight-sample steps, with one value at every position: the run is
// silence exactly when that value is a signed zero.
TEST(DigitalSilence, OneValueAnywhereInARunDecides) {
  const struct {
    double value;
    bool silent;
  } cases[] = {
      {0.0, true},
      {-0.0, true},
      {std::numeric_limits<double>::denorm_min(), false},
      {-std::numeric_limits<double>::denorm_min(), false},
      {1e-300, false},
      {-1.0, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (int n = 1; n <= 26; ++n)
    for (int at = 0; at < n; ++at)
      for (const auto& c : cases) {
        std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
        x[static_cast<size_t>(at)] = c.value;
        x[static_cast<size_t>(n)] = 1.0;  // just past the run: never looked at
        EXPECT_EQ(IsDigitalSilence(x.data(), n), c.silent) << "n " << n << " at " << at << " value " << c.value;
      }
  EXPECT_TRUE(IsDigitalSilence(nullptr, 0));
}

}  // namespace
