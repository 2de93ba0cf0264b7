#pragma once
// Animation machinery of the controls: a numbered table of easing curves, a tween that moves one
// value from a start to an end over a duration after a delay, and three animation objects:
// - AnimationNode: a two-phase (in and out) animation of one double, registered with the GUI so
//   that every GUI tick advances it and redraws its owner (or re-lays out the whole GUI);
// - HoverAnimation: the same idea in single precision, advanced by its owner;
// - KeyframeAnimation: segments with their own delay, duration and easing between key values,
//   run forward or backward.
// Time comes from the steady clock, in whole milliseconds between steps, except where a fixed
// frame step is selected.
//
// Threads: GUI thread only; no lock.
#include <cstdint>
#include <vector>

class IControl;
class IPlugBase;
class IGraphics;

// Easing types 0..40 (0 and anything outside 1..40: linear).
enum EasingType : int32_t {
  kEaseLinear = 0,
  kEaseQuadIn = 1, kEaseQuadOut, kEaseQuadInOut,
  kEaseCubicIn, kEaseCubicOut, kEaseCubicInOut,
  kEaseQuartIn, kEaseQuartOut, kEaseQuartInOut,
  kEaseQuintIn, kEaseQuintOut, kEaseQuintInOut,
  kEaseSineIn, kEaseSineOut, kEaseSineInOut,
  kEaseCircIn, kEaseCircOut, kEaseCircInOut,
  kEaseExpoIn, kEaseExpoOut, kEaseExpoInOut,
  kEaseElasticIn, kEaseElasticOut, kEaseElasticInOut,
  kEaseBackIn, kEaseBackOut, kEaseBackInOut,
  kEaseBounceIn, kEaseBounceOut, kEaseBounceInOut,  // 28..30
  kEaseBezierEase = 31,       // (0.25, 0.1, 0.25, 1)
  kEaseBezierEaseIn = 32,     // (0.42, 0, 1, 1)
  kEaseBezierEaseOut = 33,    // (0, 0, 0.58, 1)
  kEaseBezierEaseInOut = 34,  // (0.42, 0, 0.58, 1)
  kEaseBezierStandard = 35,   // (0.4, 0, 0.2, 1)
  kEaseBezierEmphasized = 36, // (0.4, 0, 0, 1)
  kEaseBezierSharp = 37,      // (0.7, 0, 0.6, 1)
  kEaseBezierDecelerate = 38, // (0, 0, 0.2, 1)
  kEaseBezierAccelerate = 39, // (0.4, 0, 1, 1)
  kEaseBezierCustom = 40,     // the tween's own control points
};

// The bounce curve B(t).
double BounceOut(double t);
// The cubic Bezier from (0,0) to (1,1) with control points (x1,y1), (x2,y2) at progress x.
double CubicBezierEase(double x, double x1, double y1, double x2, double y2);
// Double-precision table, types 0..40; (x1, y1, x2, y2) are used by type 40.
double EaseDouble(int type, double x, double x1 = 0.0, double y1 = 0.0, double x2 = 1.0,
                  double y2 = 1.0);
// Single-precision table, types 0..40 (used by HoverAnimation).
float EasingCurve(int type, float x, float x1 = 0.0f, float y1 = 0.0f, float x2 = 1.0f,
                  float y2 = 1.0f);
// Single-precision table restricted to types 0..30; 31..40 are linear (used by
// KeyframeAnimation).
float EaseByType(int type, float x);

// Monotonic time in nanoseconds. Tests may replace the clock (see SetAnimationClockForTests).
int64_t AnimationNow();
// Replaces the clock with fn (null restores the steady clock). For tests that drive the GUI on a
// simulated tick; GUI thread.
void SetAnimationClockForTests(int64_t (*fn)());

// One phase of an AnimationNode.
struct ValueTween {
  double value = 0.0;
  double progressSeen = 0.0;
  double x1 = 0.0, y1 = 0.0, x2 = 1.0, y2 = 1.0;
  double from = 0.0;
  double to = 1.0;
  double duration = 1.0;          // in the node's duration unit
  int32_t durationFrames = 1;
  bool smoothstep = false;
  int32_t easing = kEaseLinear;
  double startValue = 0.0;        // elapsed time a (re)start begins with; progress while held
  double durationMs = 1.0;
  double elapsedMs = 0.0;
  double progress = 0.0;
  double delayMs = 0.0;
  double delayRemainingMs = 0.0;
  bool hold = true;

  // Advances by dt milliseconds and evaluates value. Progress lags one step: it is taken before
  // this step's time is added.
  void Step(double dtMs);
  // The eased value of progress x (with the smoothstep pre-warp when set).
  double Ease(double x) const;
  // elapsed >= duration, or held.
  bool Finished() const { return elapsedMs >= durationMs || hold; }
};

class AnimationNode {
public:
  AnimationNode();
  // Deletes the child nodes. The node is never removed from the GUI's animation list: its owner
  // keeps it alive as long as the GUI.
  ~AnimationNode();
  AnimationNode(const AnimationNode&) = delete;
  AnimationNode& operator=(const AnimationNode&) = delete;

  // Once per node: stores owner and plug-in and registers the node with the GUI (of plug, else
  // of the owner's plug-in; neither: not registered). With startAtEnd the node shows the end of
  // its in phase at once.
  void Attach(IControl* owner, IPlugBase* plug, bool startAtEnd);
  // Stores from/to/side (changed flag set when they differ). The first time also sets the value
  // and both tweens' ends; later calls take effect at the next start.
  void SetRange(double from, double to, int side = 0);
  void SetEasing(int type, double x1 = 0.0, double y1 = 0.0, double x2 = 1.0, double y2 = 1.0);
  void SetInDuration(double seconds);
  void SetOutDuration(double seconds);
  void SetInDelay(double delay) { mInDelay = delay; }
  void SetOutDelay(double delay) { mOutDelay = delay; }
  void SetInEasing(int type) { mInEasing = type; mInTween.easing = type; }
  void SetOutEasing(int type) { mOutEasing = type; mOutTween.easing = type; }
  // Durations / delays in frames of 1/60 s instead of seconds.
  void SetDurationsInFrames(double inFrames, double outFrames);
  void SetDelaysInSeconds(bool seconds) { mDelaysInSeconds = seconds; }
  void SetSmoothstep(bool on) { mInTween.smoothstep = on; mOutTween.smoothstep = on; }
  // A new default child, owned, started together with this node.
  AnimationNode* AddChild();

  // Starts the in phase from the current value (a reversal runs back over the travelled part in
  // the same proportion of the phase's duration).
  void StartIn();
  // Starts the out phase, the mirror of StartIn.
  void StartOut();
  // Advances the phase state and the active tween and sets the value; with requestRedraw then
  // RequestRedraw.
  void Update(bool requestRedraw);
  // While the active tween runs: redraws the owner (or re-lays out the plug-in's GUI) and sets
  // running; once finished clears running.
  void RequestRedraw();

  // ---- State read (and, for the phase state and auto-stop, set) by owners ----
  double GetValue() const { return mValue; }
  int GetDirection() const { return mDirection; }  // 0 in, 1 out
  bool IsRunning() const { return mRunning != 0; }
  bool IsStarted() const { return mStarted != 0; }
  bool IsAttached() const { return mAttached; }
  bool GetChanged() const { return mChanged; }
  void ClearChanged() { mChanged = false; }
  int GetPhaseState() const { return mPhaseState; }
  // 0 runs the in-then-out sequence; -1 idle.
  void SetPhaseState(int state) { mPhaseState = state; }
  void SetAutoStop(bool on) { mAutoStop = on; }
  double GetFrom() const { return mFrom; }
  double GetTo() const { return mTo; }
  const ValueTween& GetInTween() const { return mInTween; }
  const ValueTween& GetOutTween() const { return mOutTween; }
  ValueTween& InTween() { return mInTween; }
  ValueTween& OutTween() { return mOutTween; }
  const std::vector<AnimationNode*>& GetChildren() const { return mChildren; }

private:
  ValueTween& ActiveTween() { return mDirection == 0 ? mInTween : mOutTween; }
  void StartPhase(bool in);
  void AttachCommon(IGraphics* graphics, IControl* owner, IPlugBase* plug, bool startAtEnd);

  bool mAttached = false;
  bool mRangeSet = false;
  bool mChanged = false;
  uint8_t mDirection = 1;
  uint8_t mRunning = 0;
  // The value of the last redraw request (known after the first update).
  double mRedrawnValue = 0.0;
  bool mRedrawnKnown = false;
  uint8_t mStarted = 0;
  int32_t mPhaseState = -1;
  bool mAutoStop = false;
  int64_t mLastStepNs = 0;
  double mFrom = 0.0;
  double mTo = 1.0;
  double mValue = 0.0;
  double mInDuration = 0.375;
  double mOutDuration = 0.375;
  double mInDelay = 0.0;
  double mOutDelay = 0.0;
  int32_t mInEasing = kEaseLinear;
  int32_t mOutEasing = kEaseLinear;
  int32_t mRangeSide = 0;
  bool mDurationsInSeconds = true;
  bool mDelaysInSeconds = true;
  IControl* mOwner = nullptr;
  IPlugBase* mPlug = nullptr;
  ValueTween mInTween;
  ValueTween mOutTween;
  std::vector<AnimationNode*> mChildren;
};

// Single-precision counterpart of ValueTween, eased by EasingCurve.
struct HoverTween {
  float value = 0.0f;
  float progressSeen = 0.0f;
  float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;
  float from = 0.0f;
  float to = 1.0f;
  float duration = 1.0f;
  int32_t easing = kEaseQuintOut;
  float startValue = 0.0f;
  float durationMs = 1.0f;
  float elapsedMs = 0.0f;
  float progress = 0.0f;
  float delayMs = 0.0f;
  float delayRemainingMs = 0.0f;
  bool hold = true;

  void Step(float dtMs);
  bool Finished() const { return elapsedMs >= durationMs || hold; }
};

// A two-phase hover animation advanced by its owner (typically from its drawing or tick code).
class HoverAnimation {
public:
  HoverAnimation();
  void StartIn();
  void StartOut();
  // Advances, sets the value and marks the owner dirty while a phase runs and on the two steps
  // after it ends.
  void Update();

  void SetOwner(IControl* owner) { mOwner = owner; }
  void SetRange(float from, float to) { mFrom = from; mTo = to; }
  void SetDurations(float inSeconds, float outSeconds) { mInDuration = inSeconds; mOutDuration = outSeconds; }
  void SetDelays(float inSeconds, float outSeconds) { mInDelay = inSeconds; mOutDelay = outSeconds; }
  void SetEasing(int inType, int outType) { mInEasing = inType; mOutEasing = outType; }
  float GetValue() const { return mValue; }
  int GetDirection() const { return mDirection; }
  bool IsStarted() const { return mStarted != 0; }
  int GetPhaseState() const { return mPhaseState; }
  void SetPhaseState(int state) { mPhaseState = state; }
  void SetAutoStop(bool on) { mAutoStop = on; }
  int GetRedrawCountdown() const { return mRedrawCountdown; }

private:
  void StartPhase(bool in);
  HoverTween& ActiveTween() { return mDirection == 0 ? mInTween : mOutTween; }

  int32_t mRedrawCountdown = 0;
  uint8_t mDirection = 1;
  uint8_t mStarted = 0;
  int32_t mPhaseState = -1;
  bool mAutoStop = false;
  float mFrom = 0.0f;
  float mTo = 1.0f;
  float mValue = 0.0f;
  float mInDuration = 0.375f;
  float mOutDuration = 0.375f;
  float mInDelay = 0.0f;
  float mOutDelay = 0.0f;
  int32_t mInEasing = kEaseQuintOut;
  int32_t mOutEasing = kEaseQuintOut;
  IControl* mOwner = nullptr;
  int64_t mLastStepNs = 0;
  HoverTween mInTween;
  HoverTween mOutTween;
};

struct KeyframeAnimationSpec {
  std::vector<double> delays;
  std::vector<double> durations;
  std::vector<int32_t> easings;
  std::vector<double> keys;  // one more than the segments

  // Two delays and durations (existing kept, new 0), exactly two easing types (existing kept, new
  // = type), keys 0, 0.5, 1.
  void InitTwoSegments(int type);
};

struct KeyframeSegment {
  int64_t lastStepNs = 0;
  int32_t direction = 1;
  double startProgress = 0.0;
  double progress = 0.0;
  double duration = 0.0;
  double remaining = 0.0;
  double delay = 0.0;
  bool finished = true;
  bool frameStep = true;

  // One step: 1/60 per call with frameStep (in the durations' unit), else whole milliseconds of
  // the steady clock.
  void Advance();
};

class KeyframeAnimation {
public:
  // Every segment restarts from the current progress, one after the other, each shortened by the
  // part already covered. direction 1 = forward.
  void Start(int direction);
  // Advances every segment, interpolates the value of the active one, marks the owner dirty while
  // any segment runs. Needs at least one segment and one more key than segments.
  void Update();

  IControl* mOwner = nullptr;
  int32_t mEasing = kEaseLinear;
  double mValue = 0.0;
  int32_t mDirection = 1;
  KeyframeAnimationSpec mForward;
  KeyframeAnimationSpec mBackward;
  std::vector<KeyframeSegment> mSegments;
  int32_t mActiveSegment = 0;
};
