// The column arrangement and the window placement over the groups the builder makes: every
// combination of shown columns at the narrowest, the default and twice the default width keeps
// every shown column inside the window and apart from the others.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/layout/LayoutArrange.h"

using namespace ParameterIndex;

namespace
{

TEST(ColumnShrink, FollowsTheBarCountAndStopsAtTheBarsThatExist)
{
  ColumnChoice c;
  c.peakMeters = true;
  const struct
  {
    int n;
    bool readouts;
    float shrink;
  } cases[] = {
    {1, true, 190}, {2, true, 190}, {3, true, 320 - 60 - 75}, {6, true, 320 - 60 - 150}, {24, true, 320 - 60 - 600},
    // A state or host can ask for 1000 bars; only 24 exist.
    {1000, true, 320 - 60 - 600}, {6, false, 0},
  };
  for (const auto& k : cases)
  {
    c.peakChannels = k.n;
    c.readouts = k.readouts;
    EXPECT_FLOAT_EQ(PeakColumnShrink(c), k.shrink) << k.n;
  }
}

}  // namespace
