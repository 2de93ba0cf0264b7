// The route of stored values into parameters and controls (IGraphics::SetParamFromNormalized and
// its fallback for a plug-in without a GUI).
#include <gtest/gtest.h>

#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/presets/StoredParamValues.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;

TEST(StoredParamValues, StoresRunsTheHandlerAndRefreshesControlsButNotTheHost) {
  PresetTestPlug plug(true);
  auto* a = plug.AddControl(PI::LoudnessTarget);
  auto* b = plug.AddControl(PI::LoudnessTarget);
  auto* other = plug.AddControl(PI::DarkTheme);
  for (auto* c : {a, b, other}) c->ClearDirty();
  plug.log.clear();

  // LoudnessTarget spans -60..30: 0.5 is -15.
  plug.GetGUI()->SetParamFromNormalized(PI::LoudnessTarget, 0.5, 0);
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), -15);
  EXPECT_EQ(plug.Count(PI::LoudnessTarget, 0), 1);
  EXPECT_EQ(a->GetValue(), 0.5);
  EXPECT_EQ(b->GetValue(), 0.5);
  EXPECT_TRUE(a->IsDirty());
  EXPECT_TRUE(b->IsDirty());
  EXPECT_FALSE(other->IsDirty());
  EXPECT_TRUE(plug.log.empty());  // no host call, no push back through SetParamFromGui

  // The same value again: the handler still runs, the controls stay clean.
  a->ClearDirty();
  b->ClearDirty();
  plug.GetGUI()->SetParamFromNormalized(PI::LoudnessTarget, 0.5, 1);
  EXPECT_EQ(plug.Count(PI::LoudnessTarget, 1), 1);
  EXPECT_FALSE(a->IsDirty());

  // Out-of-range indices are ignored.
  plug.GetGUI()->SetParamFromNormalized(-1, 0.5, 2);
  plug.GetGUI()->SetParamFromNormalized(kPlugParamCount, 0.5, 2);
  EXPECT_EQ(plug.changes.size(), 2u);
}

TEST(StoredParamValues, WithoutAGuiTheValueStillArrives) {
  PresetTestPlug plug;
  ApplyStoredParamValue(plug, PI::LoudnessTarget, 1.0, 2);
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), 30);
  EXPECT_EQ(plug.Count(PI::LoudnessTarget, 2), 1);
  ApplyStoredParamValue(plug, 999, 1.0, 2);
  EXPECT_EQ(plug.changes.size(), 1u);
}
