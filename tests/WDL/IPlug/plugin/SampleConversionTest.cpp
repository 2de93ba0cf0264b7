#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "WDL/IPlug/plugin/SampleConversion.h"

namespace {

// Values whose conversion is easy to get wrong: signed zeros, subnormals, halfway roundings,
// overflow to infinity, NaN and plain samples.
const double kValues[] = {0.0,
                          -0.0,
                          0.5,
                          -0.999999,
                          1.0 + std::ldexp(1.0, -24),  // halfway between two floats: rounds to even
                          1.0 + 3 * std::ldexp(1.0, -24),
                          std::numeric_limits<float>::denorm_min() / 2.0,
                          1e-310,
                          3.5e38,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          0.1234567890123};

// Every length around the four-sample steps, from every start offset of the value table: each
// sample converts as static_cast does, and nothing past the run is written.
TEST(SampleConversion, EverySampleConvertsAsACastDoes) {
  const int m = static_cast<int>(std::size(kValues));
  for (int n = 0; n <= 11; ++n)
    for (int start = 0; start < m; ++start) {
      std::vector<double> wide(static_cast<size_t>(n) + 1, 7.0);
      std::vector<float> narrow(static_cast<size_t>(n) + 1, 7.0f);
      std::vector<float> floats(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) floats[static_cast<size_t>(i)] = static_cast<float>(kValues[(start + i) % m]);
      WidenSamples(floats.data(), wide.data(), n);
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(wide[static_cast<size_t>(i)]),
                  std::bit_cast<uint64_t>(static_cast<double>(floats[static_cast<size_t>(i)])))
            << "widen n " << n << " i " << i;
      std::vector<double> doubles(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) doubles[static_cast<size_t>(i)] = kValues[(start + i) % m];
      NarrowSamples(doubles.data(), narrow.data(), n);
      for (int i = 0; i < n; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(narrow[static_cast<size_t>(i)]),
                  std::bit_cast<uint32_t>(static_cast<float>(doubles[static_cast<size_t>(i)])))
            << "narrow n " << n << " i " << i;
      EXPECT_EQ(wide[static_cast<size_t>(n)], 7.0);
      EXPECT_EQ(narrow[static_cast<size_t>(n)], 7.0f);
    }
}

}  // namespace
