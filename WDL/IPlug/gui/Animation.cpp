/*
 * Evaluates a numbered table of easing curves and uses it to move values over time. One set of
 * templates serves double and single precision. Each step of a tween or keyframe segment turns
 * elapsed time into a progress, eases it and blends two end values. In both two-phase animations a
 * start fills in one tween, and each update first moves the automatic in-then-out sequence on,
 * then steps the tween of the current direction and decides whether to redraw. Keyframe animations
 * must be started before updates have any effect on their segments, which count down their own
 * delays side by side. All of them read one replaceable clock.
 */
#include "WDL/IPlug/gui/Animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kElasticK = 13.0 * kPi / 2.0;  // 20.420352248333657
constexpr float kPiF = 3.14159265f;
constexpr float kElasticKF = 20.420353f;

int64_t (*gClockOverride)() = nullptr;

struct BezierPoints {
  double x1, y1, x2, y2;
};

// Control points of the named Bezier curves 31..39.
constexpr BezierPoints kBezier[9] = {
    {0.25, 0.1, 0.25, 1.0}, {0.42, 0.0, 1.0, 1.0}, {0.0, 0.0, 0.58, 1.0},
    {0.42, 0.0, 0.58, 1.0}, {0.4, 0.0, 0.2, 1.0},  {0.4, 0.0, 0.0, 1.0},
    {0.7, 0.0, 0.6, 1.0},   {0.0, 0.0, 0.2, 1.0},  {0.4, 0.0, 1.0, 1.0},
};

// The whole table written once over the value type, so the double and the single precision
// evaluations cannot drift apart.
template <typename T>
T BounceT(T t) {
  // The four parabolas meet at height 1, so the curve has no jumps: at t = 4/11 the first gives
  // 121 * (16/121) / 16 = 1 and the second 1.2 - 3.6 + 3.4 = 1. Between the joints the value dips,
  // to 0.7 in the second piece at t = 6/11.
  if (t < T(0.36363636363636365)) return T(121) * t * t / T(16);
  if (t < T(0.7272727272727273)) return T(9.075) * t * t - T(9.9) * t + T(3.4);
  if (t < T(0.9)) return T(12.066481994459833) * t * t - T(19.63545706371191) * t + T(8.898060941828255);
  return T(10.8) * t * t - T(20.52) * t + T(10.72);
}

template <typename T>
T BezierT(T x, T x1, T y1, T x2, T y2) {
  // Polynomial coefficients of the two coordinates. They sum to 1 on each axis, so x = 0 gives
  // exactly 0, and x = 1 gives 1 up to rounding, without a Newton step.
  const T cx = T(3) * x1;
  const T bx = T(3) * (x2 - x1) - cx;
  const T ax = T(1) - cx - bx;
  const T cy = T(3) * y1;
  const T by = T(3) * (y2 - y1) - cy;
  const T ay = T(1) - cy - by;
  T t = x;
  // Newton's method looks for the curve parameter t whose horizontal position is x, starting from
  // t = x. The result is approximate: the search ends within 0.001 of x or after ten rounds,
  // whichever comes first.
  for (int i = 0; i < 10; ++i) {
    const T err = ((ax * t + bx) * t + cx) * t - x;
    if (std::fabs(err) < T(0.001)) break;
    const T slope = (T(3) * ax * t + T(2) * bx) * t + cx;
    if (slope == T(0)) break;  // a flat point: no better estimate exists
    t -= err / slope;
  }
  return ((ay * t + by) * t + cy) * t;
}

// pi and k are parameters so that each precision works with its own constants. Results are not
// clamped: the elastic and back curves leave 0..1 on purpose of their shape, for example type 25
// gives 0.125 - 0.5 = -0.375 at x = 0.5.
template <typename T>
T EaseT(int type, T x, T x1, T y1, T x2, T y2, T pi, T k) {
  switch (type) {
    case 1: return x * x;
    case 2: return -(x - T(2)) * x;
    case 3: return x < T(0.5) ? T(2) * x * x : T(4) * x - T(2) * x * x - T(1);
    case 4: return x * x * x;
    case 5: { const T f = x - T(1); return f * f * f + T(1); }
    case 6: {
      if (x < T(0.5)) return T(4) * x * x * x;
      const T f = T(2) * x - T(2);
      return (x - T(1)) * f * f + T(1);
    }
    case 7: return x * x * x * x;
    case 8: { const T f = x - T(1); return f * f * f * (T(1) - x) + T(1); }
    case 9: {
      if (x < T(0.5)) return T(8) * x * x * x * x;
      const T f = x - T(1);
      return T(1) - T(8) * f * f * f * f;
    }
    case 10: return x * x * x * x * x;
    case 11: { const T f = x - T(1); return f * f * f * f * f + T(1); }
    case 12: {
      if (x < T(0.5)) return T(16) * x * x * x * x * x;
      const T f = T(2) * x - T(2);
      return (x - T(1)) * f * f * f * f + T(1);
    }
    case 13: return std::sin((x - T(1)) * pi / T(2)) + T(1);
    case 14: return std::sin(x * pi / T(2));
    case 15: return (T(1) - std::cos(x * pi)) / T(2);
    // The circular curves expect x in 0..1; here an x above 1 would take the root of a negative
    // number and yield NaN.
    case 16: return T(1) - std::sqrt(T(1) - x * x);
    case 17: return std::sqrt((T(2) - x) * x);
    case 18:
      if (x < T(0.5)) return (T(1) - std::sqrt(T(1) - T(4) * x * x)) / T(2);
      return (std::sqrt(-(T(2) * x - T(3)) * (T(2) * x - T(1))) + T(1)) / T(2);
    // The power alone would give 2^-10, about 0.001, at x = 0, so the exact start is a special
    // case. Types 20 and 21 treat their ends likewise.
    case 19: return x == T(0) ? T(0) : std::pow(T(2), T(10) * (x - T(1)));
    case 20: return x == T(1) ? T(1) : T(1) - std::pow(T(2), T(-10) * x);
    case 21:
      if (x == T(0) || x == T(1)) return x;
      if (x < T(0.5)) return std::pow(T(2), T(20) * x - T(10)) / T(2);
      return T(1) - std::pow(T(2), T(10) - T(20) * x) / T(2);
    // With k = 13 * pi / 2 the sine is 1 at x = 1, which makes the curve land on 1. A different k
    // would miss the end.
    case 22: return std::sin(k * x) * std::pow(T(2), T(10) * (x - T(1)));
    case 23: return std::sin(-k * (x + T(1))) * std::pow(T(2), T(-10) * x) + T(1);
    case 24:
      if (x < T(0.5)) return std::sin(k * T(2) * x) * std::pow(T(2), T(10) * (T(2) * x - T(1))) / T(2);
      return (std::sin(-k * T(2) * x) * std::pow(T(2), T(-10) * (T(2) * x - T(1))) + T(2)) / T(2);
    case 25: return x * x * x - x * std::sin(x * pi);
    case 26: { const T f = T(1) - x; return T(1) - (f * f * f - f * std::sin(f * pi)); }
    case 27:
      if (x < T(0.5)) { const T f = T(2) * x; return (f * f * f - f * std::sin(f * pi)) / T(2); }
      else { const T f = T(2) - T(2) * x; return (T(1) - (f * f * f - f * std::sin(f * pi))) / T(2) + T(0.5); }
    // The in form is the out form turned by half a circle, 1 - B(1 - x); type 30 joins half-size
    // copies of both at x = 0.5.
    case 28: return T(1) - BounceT(T(1) - x);
    case 29: return BounceT(x);
    case 30:
      if (x < T(0.5)) return (T(1) - BounceT(T(1) - T(2) * x)) / T(2);
      return BounceT(T(2) * x - T(1)) / T(2) + T(0.5);
    case 40: return BezierT(x, x1, y1, x2, y2);
    default:
      // Type 40 has its own case above, so the index stays in 0..8. Type 0 and numbers outside the
      // table fall through to linear.
      if (type >= 31 && type <= 39) {
        const BezierPoints& p = kBezier[type - 31];
        return BezierT(x, T(p.x1), T(p.y1), T(p.x2), T(p.y2));
      }
      return x;
  }
}

// The phase sequence both two-phase animations run before each step: state 0 starts the in
// phase (unless it already runs) and waits for its end, state 1 does the same with the out
// phase, state 2 is the end (back to -1, inactive, with auto-stop). direction is read live:
// StartIn and StartOut change it.
template <class Animation, class Tween>
void AdvancePhaseSequence(Animation& animation, int32_t& phaseState, const uint8_t& direction,
                          bool autoStop, const Tween& inTween, const Tween& outTween) {
  // Separate ifs let one call pass through several states: once the in tween has finished, state 0
  // becomes 1 and the out phase starts in the same update, with no idle step between. A start
  // flips direction, so the next call waits for the end instead of starting again.
  if (phaseState == 0) {
    if (direction == 1)
      animation.StartIn();
    else if (inTween.Finished())
      phaseState = 1;
  }
  if (phaseState == 1) {
    if (direction == 0)
      animation.StartOut();
    else if (outTween.Finished())
      phaseState = 2;
  }
  if (phaseState == 2 && autoStop) phaseState = -1;
}
}  // namespace

double BounceOut(double t) { return BounceT(t); }

double CubicBezierEase(double x, double x1, double y1, double x2, double y2) {
  return BezierT(x, x1, y1, x2, y2);
}

double EaseDouble(int type, double x, double x1, double y1, double x2, double y2) {
  return EaseT<double>(type, x, x1, y1, x2, y2, kPi, kElasticK);
}

float EasingCurve(int type, float x, float x1, float y1, float x2, float y2) {
  return EaseT<float>(type, x, x1, y1, x2, y2, kPiF, kElasticKF);
}

float EaseByType(int type, float x) {
  // Stops the Bezier types before the table, so the control points passed below are never used.
  if (type < 0 || type > 30) return x;
  return EaseT<float>(type, x, 0.0f, 0.0f, 1.0f, 1.0f, kPiF, kElasticKF);
}

// The steady clock does not jump when the system time is changed, so differences between steps
// cannot go negative through it.
int64_t AnimationNow() {
  if (gClockOverride) return gClockOverride();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetAnimationClockForTests(int64_t (*fn)()) { gClockOverride = fn; }

// ---- ValueTween ----

void ValueTween::Step(double dtMs) {
  if (hold) {
    progress = startValue;
  } else if (elapsedMs < durationMs) {
    // Progress is taken before the time is added. With 100 ms and steps of 16 ms the seventh step
    // shows 0.96 and raises elapsed to 112, so Finished() is already true, yet the exact end
    // appears only on the eighth step.
    progress = elapsedMs / durationMs;
    // A step is spent on the delay or on the phase, never split between them.
    if (delayRemainingMs <= 0.0)
      elapsedMs += dtMs;
    else
      delayRemainingMs -= dtMs;
  } else {
    // A zero duration lands here on the first step, and any delay still remaining is skipped.
    progress = 1.0;
  }
  progressSeen = progress;
  const double e = Ease(progress);
  // This form gives exactly the end value when e is 1. Curves that overshoot carry the value
  // outside from..to.
  value = (1.0 - e) * from + e * to;
}

double ValueTween::Ease(double x) const {
  // The warp keeps 0, 0.5 and 1 in place and flattens both ends: 0.25 becomes 2.5 * 0.0625 =
  // 0.15625 before the easing curve sees it.
  if (smoothstep) x = (3.0 - 2.0 * x) * x * x;
  return EaseDouble(easing, x, x1, y1, x2, y2);
}

// ---- AnimationNode ----

AnimationNode::AnimationNode() : mLastStepNs(AnimationNow()) {}

AnimationNode::~AnimationNode() {
  // Deletion recurses through the whole tree, so pointers obtained from AddChild or GetChildren
  // must not be used afterwards.
  for (AnimationNode* child : mChildren) delete child;
  mChildren.clear();
}

void AnimationNode::AttachCommon(IGraphics* graphics, IControl* owner, IPlugBase* plug, bool startAtEnd) {
  mOwner = owner;
  mPlug = plug;
  if (graphics) graphics->RegisterAnimation(this);
  if (startAtEnd) {
    // StartIn must come first because it resets the elapsed time and computes the duration.
    // Setting elapsed to that duration then makes the update below jump straight to the end value,
    // so the range and durations should be set before attaching.
    StartIn();
    mInTween.elapsedMs = mInTween.durationMs;
    mInTween.delayRemainingMs = 0.0;
    mOutTween.elapsedMs = mOutTween.durationMs;
    mOutTween.delayRemainingMs = 0.0;
    // On a node that was never updated, this call only records the value as seen; it finds the
    // tween finished and does not mark the owner dirty.
    Update(true);
  }
  mAttached = true;
}

void AnimationNode::Attach(IControl* owner, IPlugBase* plug, bool startAtEnd) {
  // The flag is set even when no GUI was found, so a later Attach will not register the node;
  // whoever owns it then has to call Update.
  if (mAttached) return;
  IGraphics* graphics = nullptr;
  if (plug)
    graphics = plug->GetGUI();
  else if (owner && owner->GetPlug())
    graphics = owner->GetPlug()->GetGUI();
  AttachCommon(graphics, owner, plug, startAtEnd);
}

void AnimationNode::SetRange(double from, double to, int side) {
  // The defaults 0, 1 and side 0 count as unchanged, so after such a call the next different range
  // is still treated as the first one.
  if (from == mFrom && to == mTo && side == mRangeSide) return;
  mFrom = from;
  mTo = to;
  mRangeSide = side;
  mChanged = true;
  if (!mRangeSet) {
    // Side 1 makes the node rest at the far end: a first range of 0..200 gives the value 200
    // instead of 0.
    mValue = side == 1 ? to : from;
    mInTween.from = from;
    mInTween.to = to;
    mOutTween.from = to;
    mOutTween.to = from;
    mRangeSet = true;
  }
}

void AnimationNode::SetEasing(int type, double x1, double y1, double x2, double y2) {
  // Only the type is compared; new control points under the same type are stored without raising
  // the changed flag.
  if (type != mInEasing) mChanged = true;
  if (type != mOutEasing) mChanged = true;
  for (ValueTween* t : {&mInTween, &mOutTween}) {
    t->x1 = x1;
    t->y1 = y1;
    t->x2 = x2;
    t->y2 = y2;
    t->easing = type;
  }
  mInEasing = mOutEasing = type;
}

void AnimationNode::SetInDuration(double seconds) {
  // One unit flag covers both durations. After a frame setting, changing just one of them to
  // seconds makes the other number count as seconds too, so set both when switching units. A phase
  // already running keeps its length.
  if (!mDurationsInSeconds || seconds != mInDuration) mChanged = true;
  mInDuration = seconds;
  mDurationsInSeconds = true;
}

void AnimationNode::SetOutDuration(double seconds) {
  if (!mDurationsInSeconds || seconds != mOutDuration) mChanged = true;
  mOutDuration = seconds;
  mDurationsInSeconds = true;
}

void AnimationNode::SetDurationsInFrames(double inFrames, double outFrames) {
  if (mDurationsInSeconds || inFrames != mInDuration || outFrames != mOutDuration) mChanged = true;
  mInDuration = inFrames;
  mOutDuration = outFrames;
  mDurationsInSeconds = false;
}

AnimationNode* AnimationNode::AddChild() {
  // The child has no owner and is not registered until it is attached itself.
  AnimationNode* child = new AnimationNode();
  mChildren.push_back(child);
  return child;
}

void AnimationNode::StartPhase(bool in) {
  ValueTween& tw = in ? mInTween : mOutTween;
  const double span = mTo - mFrom;
  double fraction = 1.0;
  // A reversal while the other phase runs (or has run) starts from where the value is, over the
  // part of the phase's duration that corresponds to the distance left.
  const bool reversing = mStarted && mDirection == (in ? 1 : 0);
  // Example with range 0..100 and an out duration of 0.2 s: reversed at 75, the out tween runs
  // from 75 to 0 with fraction 0.75, so it takes 0.15 s. Restarting the same direction instead
  // begins again at the phase's own start.
  if (reversing) {
    tw.from = mValue;
    tw.to = in ? mTo : mFrom;
    // An empty range keeps the full duration rather than dividing by zero. A value beyond the
    // target, as an overshooting curve can leave, gives a negative fraction and thus a phase that
    // ends on its first step.
    if (span != 0.0) fraction = in ? (mTo - mValue) / span : (mValue - mFrom) / span;
  } else {
    tw.from = in ? mFrom : mTo;
    tw.to = in ? mTo : mFrom;
  }
  double d = fraction * (in ? mInDuration : mOutDuration);
  int32_t frames;
  double seconds;
  if (mDurationsInSeconds) {
    // The frame count is cut to a whole number but timing keeps the exact seconds: 0.375 s is 22
    // frames and still 375 ms.
    frames = static_cast<int32_t>(d * 60.0);
    seconds = d;
  } else {
    // In frame mode the cut does change the timing: 7.5 frames run as 7, about 117 ms.
    frames = static_cast<int32_t>(d);
    d = frames;
    seconds = frames / 60.0;
  }
  tw.duration = d;
  tw.durationFrames = frames;
  tw.durationMs = seconds * 1000.0;
  // The delay is not scaled by the fraction, so a reversal waits for all of it.
  const double delay = in ? mInDelay : mOutDelay;
  const double delayMs =
      mDelaysInSeconds ? delay * 1000.0 : static_cast<double>(static_cast<int64_t>(delay)) / 60.0 * 1000.0;
  tw.delayMs = delayMs;
  // Without this reset the idle time since the last update would count as the first step and could
  // skip most of the phase.
  mLastStepNs = AnimationNow();
  tw.elapsedMs = tw.startValue;
  tw.delayRemainingMs = delayMs;
  tw.hold = false;
  mDirection = in ? 0 : 1;
  mStarted = 1;
  // Only the start is passed on to children; Update does not step them.
  for (AnimationNode* child : mChildren) {
    if (in)
      child->StartIn();
    else
      child->StartOut();
  }
}

void AnimationNode::StartIn() { StartPhase(true); }

void AnimationNode::StartOut() { StartPhase(false); }

void AnimationNode::Update(bool requestRedraw) {
  AdvancePhaseSequence(*this, mPhaseState, mDirection, mAutoStop, mInTween, mOutTween);

  if (mStarted) {
    const int64_t now = AnimationNow();
    // The part below a millisecond is dropped, not carried over: ticks 16.7 ms apart advance the
    // tween by 16, and updates less than 1 ms apart add nothing.
    const int64_t dtMs = (now - mLastStepNs) / 1000000;
    mLastStepNs = now;
    ValueTween& tw = ActiveTween();
    tw.Step(static_cast<double>(dtMs));
    mValue = tw.value;
  } else {
    // Before any start the direction is out, so the value rests at mFrom.
    mValue = mDirection == 0 ? mTo : mFrom;
  }
  if (requestRedraw) RequestRedraw();
}

void AnimationNode::RequestRedraw() {
  const bool finished = ActiveTween().Finished();
  if (finished) {
    // A phase can still move the value on the updates that end it (the last step, the settle
    // onto the exact end): a value not yet drawn is drawn once more, or the picture would stay
    // a step short of the end.
    const bool unseen = mRedrawnKnown && mValue != mRedrawnValue;
    // Running is cleared before the last picture is requested, so IsRunning() can be false while a
    // redraw is still being made.
    mRunning = 0;
    mRedrawnValue = mValue;
    mRedrawnKnown = true;
    if (!unseen) return;
  }
  mRedrawnValue = mValue;
  mRedrawnKnown = true;
  if (mOwner) {
    mOwner->SetDirty(false);
  } else if (mPlug) {
    // A node of the plug-in itself animates the whole layout (sliding panels).
    IGraphics* gui = mPlug->GetGUI();
    float w = gui ? gui->GetDesignWidth() : 0.0f;
    float h = gui ? gui->GetDesignHeight() : 0.0f;
    // The resize control's design size takes precedence over the GUI's.
    if (IGraphicsResize* rc = mPlug->GetResizeControl()) {
      w = rc->GetDesignWidth();
      h = rc->GetDesignHeight();
    }
    mPlug->WindowResized(w, h, false);
    if (gui)
      for (int i = 0; i < gui->GetControlCount(); ++i) gui->GetControl(i)->SetDirty(false);
  }
  mRunning = finished ? 0 : 1;
}

// ---- HoverAnimation ----

void HoverTween::Step(float dtMs) {
  // Same order as ValueTween::Step: progress lags by one step, and a step spends its time either
  // on the delay or on the phase.
  if (hold) {
    progress = startValue;
  } else if (elapsedMs < durationMs) {
    progress = elapsedMs / durationMs;
    if (delayRemainingMs <= 0.0f)
      elapsedMs += dtMs;
    else
      delayRemainingMs -= dtMs;
  } else {
    progress = 1.0f;
  }
  progressSeen = progress;
  const float e = EasingCurve(easing, progress, x1, y1, x2, y2);
  value = (1.0f - e) * from + e * to;
}

HoverAnimation::HoverAnimation() : mLastStepNs(AnimationNow()) {}

void HoverAnimation::StartPhase(bool in) {
  HoverTween& tw = in ? mInTween : mOutTween;
  const float span = mTo - mFrom;
  float fraction = 1.0f;
  // mStarted is tested because a new object already has direction 1; without it the first StartIn
  // would be taken for a reversal.
  if (mStarted && mDirection == (in ? 1 : 0)) {
    tw.from = mValue;
    tw.to = in ? mTo : mFrom;
    if (span != 0.0f) fraction = in ? (mTo - mValue) / span : (mValue - mFrom) / span;
  } else {
    tw.from = in ? mFrom : mTo;
    tw.to = in ? mTo : mFrom;
  }
  const float duration = in ? mInDuration : mOutDuration;
  // The easing is copied at the start, so SetEasing affects the next phase and not the running
  // one.
  tw.easing = in ? mInEasing : mOutEasing;
  tw.duration = fraction * duration;
  tw.durationMs = fraction * duration * 1000.0f;
  tw.delayMs = (in ? mInDelay : mOutDelay) * 1000.0f;
  mLastStepNs = AnimationNow();
  tw.elapsedMs = tw.startValue;
  tw.delayRemainingMs = tw.delayMs;
  tw.hold = false;
  mDirection = in ? 0 : 1;
  mStarted = 1;
}

void HoverAnimation::StartIn() { StartPhase(true); }

void HoverAnimation::StartOut() { StartPhase(false); }

void HoverAnimation::Update() {
  AdvancePhaseSequence(*this, mPhaseState, mDirection, mAutoStop, mInTween, mOutTween);

  if (mStarted) {
    const int64_t now = AnimationNow();
    const int64_t dtMs = (now - mLastStepNs) / 1000000;
    mLastStepNs = now;
    HoverTween& tw = ActiveTween();
    tw.Step(static_cast<float>(dtMs));
    mValue = tw.value;
  } else {
    mValue = mDirection == 0 ? mTo : mFrom;
  }

  if (!ActiveTween().Finished()) {
    if (mOwner) mOwner->SetDirty(false);
    // Two is what the lag of the tween needs: with 100 ms and 16 ms steps the update that shows
    // 0.96 already counts as finished and uses one redraw, the next shows the exact end and uses
    // the other.
    mRedrawCountdown = 2;
  } else if (mRedrawCountdown > 0) {
    // The two steps after a phase ends still redraw, so its last value is painted.
    if (mOwner) mOwner->SetDirty(false);
    --mRedrawCountdown;
  }
}

// ---- KeyframeAnimation ----

void KeyframeAnimationSpec::InitTwoSegments(int type) {
  delays.resize(2, 0.0);
  durations.resize(2, 0.0);
  easings.resize(2, type);
  keys = {0.0, 0.5, 1.0};
}

void KeyframeSegment::Advance() {
  if (finished) return;
  double dt;
  const int64_t now = AnimationNow();
  // Frame stepping ties the speed to how often Update is called; the other branch expects delays
  // and durations in milliseconds.
  if (frameStep)
    dt = 1.0 / 60.0;
  else
    dt = static_cast<double>((now - lastStepNs) / 1000000);
  lastStepNs = now;
  // Unlike the tweens, a segment splits a step: a delay of 0.01 with a step of 1/60 leaves about
  // 0.0067 to run in the same call.
  if (delay > 0.0) {
    delay -= dt;
    if (delay > 0.0) return;
    dt = -delay;  // what the delay did not use
    delay = 0.0;
  }
  remaining = std::max(0.0, remaining - dt);
  const double c = duration > 0.0 ? std::min(1.0, 1.0 - remaining / duration) : 1.0;
  // c is the share of this run, not of the segment: going backward from progress 0.4, c = 0.5
  // gives 0.2.
  progress = direction == 1 ? (1.0 - c) * startProgress + c : (1.0 - c) * startProgress;
  // The exact comparison works because remaining is clamped to 0, which makes c exactly 1.
  if (c == 1.0) finished = true;
}

void KeyframeAnimation::Start(int direction) {
  const KeyframeAnimationSpec& spec = direction == 1 ? mForward : mBackward;
  double sum = 0.0;
  const int64_t now = AnimationNow();
  for (size_t i = 0; i < mSegments.size(); ++i) {
    KeyframeSegment& s = mSegments[i];
    const double d = i < spec.delays.size() ? spec.delays[i] : 0.0;
    const double len = i < spec.durations.size() ? spec.durations[i] : 0.0;
    s.direction = direction;
    // Each delay counts from the start of the whole run. A negative entry lets segments overlap:
    // after a 0.2 segment, -0.1 starts the next at 0.1.
    s.delay = std::max(0.0, sum + d);
    // With progress 0.25 and length 0.4, forward takes 0.3 and backward 0.1. The sum below still
    // adds the full length, so a shortened segment does not bring later ones forward.
    s.duration = s.remaining = std::max(0.0, direction == 1 ? len * (1.0 - s.progress) : len * s.progress);
    s.lastStepNs = now;
    s.startProgress = s.progress;
    s.finished = false;
    sum += d + len;
  }
  mDirection = direction;
}

void KeyframeAnimation::Update() {
  if (mSegments.empty()) return;
  // Waiting segments must be advanced too, since each counts down its own delay.
  for (KeyframeSegment& s : mSegments) s.Advance();
  const int n = static_cast<int>(mSegments.size());
  int active = -1;
  if (mDirection == 1) {
    for (int i = 0; i < n && active < 0; ++i)
      if (!mSegments[static_cast<size_t>(i)].finished) active = i;
    // With everything finished, the segment at the end of the travel stays active, so the value
    // holds its final key.
    if (active < 0) active = n - 1;
  } else {
    for (int i = n - 1; i >= 0 && active < 0; --i)
      if (!mSegments[static_cast<size_t>(i)].finished) active = i;
    if (active < 0) active = 0;
  }
  mActiveSegment = active;
  const KeyframeSegment& seg = mSegments[static_cast<size_t>(active)];
  const KeyframeAnimationSpec& spec = seg.direction == 1 ? mForward : mBackward;
  const size_t a = static_cast<size_t>(active);
  const int type = a < spec.easings.size() ? spec.easings[a] : mEasing;
  // Segment a blends keys a and a + 1: with keys 0, 0.5, 1 and linear easing, segment 1 at
  // progress 0.5 gives 0.75. Without enough keys the old value stays.
  if (a + 1 < spec.keys.size()) {
    const double x = EaseByType(type, static_cast<float>(seg.progress));
    mValue = (1.0 - x) * spec.keys[a] + x * spec.keys[a + 1];
  }
  bool anyRunning = false;
  for (const KeyframeSegment& s : mSegments) anyRunning = anyRunning || !s.finished;
  if (anyRunning && mOwner) mOwner->SetDirty(false);
}
