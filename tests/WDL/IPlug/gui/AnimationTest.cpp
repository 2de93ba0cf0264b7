// Easing curves, tweens and the animation objects, stepped on a simulated 6 ms tick.
#include <gtest/gtest.h>

#include <cmath>

#include "WDL/IPlug/gui/Animation.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;
using vtrtest::SimulatedClock;

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneInEachPrecision) {
  for (int type = 0; type <= 41; ++type) {
    EXPECT_NEAR(EaseDouble(type, 0.0), 0.0, 1e-9) << "type " << type;
    EXPECT_NEAR(EaseDouble(type, 1.0), 1.0, 1e-9) << "type " << type;
    EXPECT_NEAR(EasingCurve(type, 0.0f), 0.0f, 1e-5f) << "type " << type;
    EXPECT_NEAR(EasingCurve(type, 1.0f), 1.0f, 1e-5f) << "type " << type;
    EXPECT_NEAR(EaseByType(type, 0.0f), 0.0f, 1e-5f) << "type " << type;
    EXPECT_NEAR(EaseByType(type, 1.0f), 1.0f, 1e-5f) << "type " << type;
  }
  // The exponential curves are exact at their ends, not 2^-10 away.
  EXPECT_EQ(EaseDouble(kEaseExpoIn, 0.0), 0.0);
  EXPECT_EQ(EaseDouble(kEaseExpoOut, 1.0), 1.0);
  EXPECT_EQ(EaseDouble(kEaseExpoInOut, 0.0), 0.0);
  EXPECT_EQ(EaseDouble(kEaseExpoInOut, 1.0), 1.0);
  EXPECT_EQ(EasingCurve(kEaseExpoIn, 0.0f), 0.0f);
  EXPECT_EQ(EasingCurve(kEaseExpoOut, 1.0f), 1.0f);
}

TEST(Easing, InteriorValuesOfTheTable) {
  struct Case {
    int type;
    double x, expected;
  };
  const Case cases[] = {
      {kEaseLinear, 0.3, 0.3},
      {kEaseQuadIn, 0.5, 0.25},
      {kEaseQuadOut, 0.5, 0.75},
      {kEaseQuadInOut, 0.75, 0.875},
      {kEaseCubicInOut, 0.25, 0.0625},
      {kEaseQuartOut, 0.5, 0.9375},
      {kEaseQuintIn, 0.5, 0.03125},
      {kEaseSineInOut, 0.5, 0.5},
      {kEaseSineOut, 1.0 / 3.0, 0.5},
      {kEaseCircOut, 0.6, std::sqrt(0.84)},
      {kEaseCircInOut, 0.25, 0.0669872981077807},
      {kEaseExpoIn, 0.5, 0.03125},
      {kEaseExpoOut, 0.5, 0.96875},
      {kEaseElasticIn, 0.5, -0.022097086912079622},
      {kEaseElasticOut, 0.5, 1.0220970869120796},
      {kEaseBackIn, 0.5, -0.375},
      {kEaseBounceOut, 0.5, 0.71875},
      {kEaseBounceIn, 0.3, 0.08325},
      {kEaseBounceInOut, 0.5, 0.5},
      {kEaseBezierEaseInOut, 0.5, 0.5},
      {99, 0.4, 0.4},  // outside the table: linear
      {-3, 0.4, 0.4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EaseDouble(c.type, c.x), c.expected, 1e-9) << "type " << c.type;
    EXPECT_NEAR(EasingCurve(c.type, static_cast<float>(c.x)), c.expected, 2e-5) << "type " << c.type;
  }
  // The CSS "ease" curve at its middle, within the Newton tolerance.
  EXPECT_NEAR(EaseDouble(kEaseBezierEase, 0.5), 0.8024, 2e-3);
  EXPECT_NEAR(EaseDouble(kEaseBezierCustom, 0.5, 0.25, 0.1, 0.25, 1.0), EaseDouble(kEaseBezierEase, 0.5), 1e-12);
  // The keyframe table stops at 30: the Bezier types are linear there.
  EXPECT_FLOAT_EQ(EaseByType(kEaseBezierEase, 0.3f), 0.3f);
  EXPECT_GT(EasingCurve(kEaseBezierEase, 0.3f), 0.35f);
  EXPECT_NEAR(EaseByType(kEaseBounceOut, 0.5f), 0.71875f, 1e-5f);
}

TEST(ValueTween, SmoothstepPrewarpsBeforeAnyEasingIncludingBezier) {
  ValueTween t;
  t.smoothstep = true;
  t.easing = kEaseBezierCustom;  // control points 0,0,1,1: the identity curve
  EXPECT_NEAR(t.Ease(0.25), 0.15625, 2e-3);
  t.easing = kEaseQuadIn;
  EXPECT_NEAR(t.Ease(0.25), 0.15625 * 0.15625, 1e-12);
}

namespace {

// A node of range 0..1 with the given in/out durations (seconds), started in.
struct NodeRig {
  SimulatedClock clock;
  AnimationNode node;
  void Step(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      clock.AdvanceMs(6);
      node.Update(false);
    }
  }
};

}  // namespace

TEST(AnimationNode, ProgressLagsOneStepAndTheEndArrivesTheStepAfterTheDuration) {
  NodeRig r;
  r.node.SetInDuration(0.375);
  r.node.StartIn();
  r.Step();
  EXPECT_EQ(r.node.GetValue(), 0.0) << "the first step shows progress 0";
  r.Step(62);  // the 63rd step shows the elapsed time before it: 372 of 375 ms
  EXPECT_NEAR(r.node.GetValue(), 372.0 / 375.0, 1e-12);
  EXPECT_FALSE(r.node.GetInTween().Finished() && r.node.GetValue() == 1.0);
  r.Step();
  EXPECT_EQ(r.node.GetValue(), 1.0);
  EXPECT_TRUE(r.node.GetInTween().Finished());
}

TEST(AnimationNode, DelayIsSpentWholeStepsBeforeTheTweenMoves) {
  NodeRig r;
  r.node.SetInDelay(0.1);
  r.node.StartIn();
  r.Step(17);
  EXPECT_LE(r.node.GetInTween().delayRemainingMs, 0.0);
  EXPECT_EQ(r.node.GetInTween().elapsedMs, 0.0) << "the overshoot is not carried over";
  r.Step();  // 18th: elapsed starts to grow, the value still shows progress 0
  EXPECT_EQ(r.node.GetInTween().elapsedMs, 6.0);
  EXPECT_EQ(r.node.GetValue(), 0.0);
  r.Step();  // 19th: the value leaves the start
  EXPECT_GT(r.node.GetValue(), 0.0);
}

TEST(AnimationNode, ReversalInMidFlightRunsBackOverTheTravelledPartInProportion) {
  NodeRig r;
  r.node.SetInDuration(0.3);
  r.node.SetOutDuration(0.3);
  r.node.StartIn();
  r.Step(26);  // progress 150 / 300
  ASSERT_DOUBLE_EQ(r.node.GetValue(), 0.5);
  r.node.StartOut();
  EXPECT_EQ(r.node.GetDirection(), 1);
  EXPECT_DOUBLE_EQ(r.node.GetOutTween().from, 0.5);
  EXPECT_DOUBLE_EQ(r.node.GetOutTween().to, 0.0);
  EXPECT_NEAR(r.node.GetOutTween().durationMs, 150.0, 1e-9);
  EXPECT_EQ(r.node.GetOutTween().durationFrames, 9);
  r.Step(11);  // progress 60 / 150 of the way back
  const double v = r.node.GetValue();
  EXPECT_NEAR(v, 0.5 - 0.5 * 60.0 / 150.0, 1e-9);
  r.node.StartIn();  // and forward again from where it is
  EXPECT_DOUBLE_EQ(r.node.GetInTween().from, v);
  EXPECT_NEAR(r.node.GetInTween().durationMs, (1.0 - v) * 300.0, 1e-9);
  r.Step(100);
  EXPECT_EQ(r.node.GetValue(), 1.0);

  // A start from rest (or in the same direction) runs the whole phase from its end point.
  AnimationNode fresh;
  fresh.SetRange(2.0, 4.0);
  fresh.StartOut();
  EXPECT_DOUBLE_EQ(fresh.GetOutTween().from, 4.0);
  EXPECT_DOUBLE_EQ(fresh.GetOutTween().to, 2.0);
  EXPECT_NEAR(fresh.GetOutTween().durationMs, 375.0, 1e-9);
  // A zero range divides by nothing: the whole duration.
  AnimationNode flat;
  flat.SetRange(1.0, 1.0);
  flat.StartIn();
  flat.StartOut();
  EXPECT_NEAR(flat.GetOutTween().durationMs, 375.0, 1e-9);
}

TEST(AnimationNode, DurationsInFramesAreWholeFramesOfOneSixtiethSecond) {
  AnimationNode n;
  n.SetDurationsInFrames(22.5, 10.0);
  n.SetDelaysInSeconds(false);
  n.SetInDelay(6.9);
  n.StartIn();
  EXPECT_EQ(n.GetInTween().durationFrames, 22);
  EXPECT_DOUBLE_EQ(n.GetInTween().duration, 22.0);
  EXPECT_NEAR(n.GetInTween().durationMs, 366.666666, 1e-5);
  EXPECT_NEAR(n.GetInTween().delayMs, 100.0, 1e-9);
}

TEST(AnimationNode, RegisteredNodeIsAdvancedByTheTickAndRedrawsItsOwner) {
  SimulatedClock clock;
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* owner = h.Add("owner", Rect(10, 10, 20, 20));
  AnimationNode node;
  node.Attach(owner, nullptr, false);
  node.Attach(owner, nullptr, false);  // once only
  EXPECT_EQ(h.gui->GetAnimationCount(), 1);
  for (int i = 0; i < h.gui->GetControlCount(); ++i) h.gui->GetControl(i)->ClearDirty();
  Rect r;
  clock.AdvanceMs(6);
  EXPECT_FALSE(h.gui->CollectDirtyRect(r)) << "not started: nothing to redraw";
  node.StartIn();
  clock.AdvanceMs(6);
  EXPECT_TRUE(h.gui->CollectDirtyRect(r));
  EXPECT_EQ(r, Rect(10, 10, 20, 20));
  EXPECT_TRUE(node.IsRunning());
  owner->ClearDirty();
  for (int i = 0; i < 70; ++i) {
    clock.AdvanceMs(6);
    h.gui->CollectDirtyRect(r);
    owner->ClearDirty();
  }
  EXPECT_EQ(node.GetValue(), 1.0);
  EXPECT_FALSE(node.IsRunning());
  clock.AdvanceMs(6);
  EXPECT_FALSE(h.gui->CollectDirtyRect(r));
}

TEST(AnimationNode, AttachAtEndShowsTheEndWithoutAnimatingAndChildrenStartTogether) {
  SimulatedClock clock;
  HeadlessGui h;
  LogControl* owner = h.Add("owner", Rect(10, 10, 20, 20));
  AnimationNode node;
  node.SetRange(0.0, 8.0);
  AnimationNode* child = node.AddChild();
  child->SetRange(1.0, 3.0);
  node.Attach(owner, &h.plug, true);
  EXPECT_EQ(node.GetValue(), 8.0);
  EXPECT_FALSE(node.IsRunning());
  EXPECT_EQ(child->GetDirection(), 0) << "the child started with its parent";
  node.StartOut();
  EXPECT_EQ(child->GetDirection(), 1);
  EXPECT_TRUE(child->IsStarted());
}

TEST(AnimationNode, PhaseSequenceRunsInThenOutAndAutoStops) {
  NodeRig r;
  r.node.SetInDuration(0.03);
  r.node.SetOutDuration(0.03);
  r.node.SetAutoStop(true);
  r.node.SetPhaseState(0);
  r.Step();
  EXPECT_EQ(r.node.GetDirection(), 0);
  r.Step(5);  // the in tween reaches its duration while the value shows 24 of 30 ms
  EXPECT_EQ(r.node.GetPhaseState(), 0);
  EXPECT_NEAR(r.node.GetValue(), 0.8, 1e-12);
  r.Step();  // the phase check comes before the step: the out part starts where the value is
  EXPECT_EQ(r.node.GetPhaseState(), 1);
  EXPECT_EQ(r.node.GetDirection(), 1);
  EXPECT_NEAR(r.node.GetOutTween().from, 0.8, 1e-12);
  EXPECT_NEAR(r.node.GetOutTween().durationMs, 24.0, 1e-9);
  r.Step(10);
  EXPECT_EQ(r.node.GetPhaseState(), -1);
  EXPECT_EQ(r.node.GetValue(), 0.0);
}

TEST(AnimationNode, PlugInNodeReLaysOutTheWholeGuiWhileItRuns) {
  SimulatedClock clock;
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  AnimationNode node;
  node.Attach(nullptr, &h.plug, false);
  node.StartIn();
  clock.AdvanceMs(6);
  node.Update(true);
  ASSERT_EQ(h.plug.resizedCalls.size(), 1u);
  EXPECT_EQ(h.plug.resizedCalls[0].w, 1390.0f);
  EXPECT_FALSE(h.plug.resizedCalls[0].restored);
}

TEST(HoverAnimation, KeepsMarkingItsOwnerDirtyForTwoStepsAfterAPhaseEnds) {
  SimulatedClock clock;
  LogControl owner(nullptr, "owner", Rect(0, 0, 10, 10));
  HoverAnimation hover;
  hover.SetOwner(&owner);
  hover.SetDurations(0.012f, 0.012f);
  hover.SetEasing(kEaseLinear, kEaseLinear);
  hover.StartIn();
  int dirtySteps = 0;
  for (int i = 0; i < 10; ++i) {
    owner.ClearDirty();
    clock.AdvanceMs(6);
    hover.Update();
    if (owner.IsDirty()) ++dirtySteps;
  }
  // The phase is finished after its second step (elapsed 12 of 12 ms): the owner is marked on
  // the step it runs and on the two after it, so the final value is painted.
  EXPECT_EQ(dirtySteps, 3);
  EXPECT_FLOAT_EQ(hover.GetValue(), 1.0f);
  hover.StartOut();
  EXPECT_FLOAT_EQ(hover.GetValue(), 1.0f);
  for (int i = 0; i < 5; ++i) {
    clock.AdvanceMs(6);
    hover.Update();
  }
  EXPECT_FLOAT_EQ(hover.GetValue(), 0.0f);
}

TEST(KeyframeAnimation, TwoSegmentsRunOneAfterTheOtherForwardAndBackward) {
  SimulatedClock clock;
  LogControl owner(nullptr, "owner", Rect(0, 0, 10, 10));
  KeyframeAnimation k;
  k.mOwner = &owner;
  for (KeyframeAnimationSpec* s : {&k.mForward, &k.mBackward}) {
    s->InitTwoSegments(kEaseLinear);
    s->durations = {0.1, 0.1};  // 6 frame steps each
  }
  // Backward, the second segment goes first: its start is pulled forward past the first one.
  k.mBackward.delays = {0.1, -0.2};
  k.mSegments.resize(2);
  k.Start(1);
  for (int i = 0; i < 3; ++i) k.Update();
  EXPECT_NEAR(k.mValue, 0.25, 1e-9) << "half of the first segment: half way to the middle key";
  bool sawSecond = false;
  for (int i = 0; i < 20; ++i) {
    k.Update();
    if (k.mActiveSegment == 0) {
      EXPECT_LE(k.mValue, 0.5 + 1e-9);
    } else {
      sawSecond = true;
      EXPECT_GE(k.mValue, 0.5 - 1e-9);
    }
  }
  EXPECT_TRUE(sawSecond);
  EXPECT_NEAR(k.mValue, 1.0, 1e-9);
  owner.ClearDirty();
  k.Update();
  EXPECT_FALSE(owner.IsDirty()) << "nothing runs any more";

  k.Start(0);  // backward from the end: each segment over the part already covered
  for (int i = 0; i < 3; ++i) k.Update();
  EXPECT_EQ(k.mActiveSegment, 1);
  EXPECT_NEAR(k.mValue, 0.75, 1e-9);
  EXPECT_TRUE(owner.IsDirty());
  for (int i = 0; i < 20; ++i) k.Update();
  EXPECT_NEAR(k.mValue, 0.0, 1e-9);
  EXPECT_EQ(k.mActiveSegment, 0);
}

namespace {

// The start of an out phase in its cases: from where, over how much of the out duration.
TEST(AnimationNode, OutPhaseStartTakesThePartOfTheDurationThatIsLeft) {
  // Frames: 18 frames at f = 0.5 and at f = 0.55 are both 9 whole frames (0.15 s).
  for (double at : {0.5, 0.55}) {
    // The in tween (linear, 0..1) is run to the wanted fraction in steps of 1 ms.
    SimulatedClock clock;
    AnimationNode m;
    m.SetDurationsInFrames(100.0, 18.0);
    m.StartIn();
    for (int i = 0; i < 3000 && m.GetValue() < at - 1e-9; ++i) {
      clock.AdvanceMs(1);
      m.Update(false);
    }
    ASSERT_NEAR(m.GetValue(), at, 0.02);
    m.StartOut();
    EXPECT_EQ(m.GetOutTween().durationFrames, 9) << at;
    EXPECT_NEAR(m.GetOutTween().durationMs, 150.0, 1e-9) << at;
    EXPECT_DOUBLE_EQ(m.GetOutTween().from, m.GetValue());
  }

  // Already out, at 0.1 on the way back: the whole out phase again from the to value.
  SimulatedClock clock;
  AnimationNode n;
  n.SetInDuration(0.3);
  n.SetOutDuration(0.6);
  n.StartIn();
  for (int i = 0; i < 100; ++i) {
    clock.AdvanceMs(6);
    n.Update(false);
  }
  n.StartOut();
  AnimationNode* child = n.AddChild();
  child->SetRange(0.0, 1.0);
  child->SetOutDuration(0.2);
  child->StartOut();  // the child is out already too
  while (n.GetValue() > 0.1) {
    clock.AdvanceMs(6);
    n.Update(false);
    child->Update(false);
  }
  ASSERT_GT(child->GetOutTween().elapsedMs, 0.0);
  n.StartOut();
  EXPECT_DOUBLE_EQ(n.GetOutTween().from, 1.0);
  EXPECT_NEAR(n.GetOutTween().durationMs, 600.0, 1e-9);
  EXPECT_EQ(child->GetOutTween().elapsedMs, 0.0) << "children restart, whatever their phase";
  EXPECT_EQ(child->GetOutTween().hold, false);

  // An out duration of 0 ends at the next update with the from value.
  AnimationNode zero;
  zero.SetRange(2.0, 5.0);
  zero.SetOutDuration(0.0);
  zero.StartIn();
  zero.StartOut();
  zero.Update(false);
  EXPECT_EQ(zero.GetValue(), 2.0);
}

}  // namespace
