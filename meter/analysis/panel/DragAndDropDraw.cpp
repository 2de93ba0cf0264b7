// The drop panel's screens: the animations that follow the job's state and the drawing of the
// backdrop, the drop targets, the busy orb, the result icons, the close button and the texts.
#include <algorithm>
#include <cmath>
#include <memory>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/analysis/job/DragAndDropPanelTexts.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

// The palette colours are opaque, the first argument being alpha. Drawing code replaces that alpha
// per frame, through WithAlpha or vtrdraw::SetSourceAlpha, so each colour can fade with its node.
constexpr double kPi = 3.14159265358979323846;
const Color kBackground(255, 26, 28, 32);
const Color kInk(255, 250, 250, 250);
const Color kGreen(255, 128, 220, 126);
const Color kRed(255, 191, 86, 73);

// An alpha of 0..255 from a node value scaled by the visibility.
int AlphaOf(double value)
{
  // Clamping comes before the scaling, so a value outside 0..1 cannot leave the byte range. The
  // cast truncates: 0.5 gives 127, 1.0 gives 255.
  return static_cast<int>(std::min(1.0, std::max(0.0, value)) * 255.0);
}

Color WithAlpha(const Color& c, int alpha)
{
  return Color(alpha, c.R, c.G, c.B);
}

// Sets range, easing and durations but no delays; a node that has to wait gets its delay from the
// caller, as the shake children and the failure node do.
void SetUp(AnimationNode& node, int easing, double in, double out)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(easing);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

// Strokes from (cx, cy) towards (cx + dx, cy + dy), reaching the fraction f of the way.
void StrokeTowards(DrawContext& ctx, double cx, double cy, double dx, double dy, double f)
{
  // The end point scales with f, so a node value passed as f makes the stroke grow out of its
  // start: dx 36 at f 0.5 ends 18 to the right.
  ctx.NewPath();
  ctx.MoveTo(cx, cy);
  ctx.LineTo(cx + dx * f, cy + dy * f);
  ctx.Stroke();
}

}  // namespace

// ---- Animations -------------------------------------------------------------------------------

void DragAndDrop::PrepareNodes()
{
  // The handlers and UpdateAnimations call this each time they run, because the GUI may not exist
  // yet at the first call. The flag makes the set-up happen once; a second pass would add three
  // more shake children.
  if (mNodesAttached || !GetGUI())
    return;
  SetUp(mNodes[kNodePrompt], kEaseQuintOut, 0.3, 0.6);
  SetUp(mNodes[kNodeProgress], kEaseQuintOut, 0.6, 0.6);
  SetUp(mNodes[kNodeFailure], kEaseQuintOut, 0.6, 0.6);
  SetUp(mNodes[kNodeSuccess], kEaseQuintOut, 0.75, 0.45);
  SetUp(mNodes[kNodeWave], kEaseQuintOut, 2.4, 0.3);
  SetUp(mNodes[kNodeZoom], kEaseQuintOut, 0.3, 0.45);
  SetUp(mNodes[kNodeOrb], kEaseQuintOut, 0.6, 0.375);
  SetUp(mNodes[kNodeClose], kEaseQuintOut, 0.6, 0.6);
  SetUp(mNodes[kNodeCloseHover], kEaseQuintOut, 0.3, 0.3);
  SetUp(mNodes[kNodeAnalyzeHover], kEaseQuintOut, 0.3, 0.3);
  SetUp(mNodes[kNodeNormalizeHover], kEaseQuintOut, 0.3, 0.3);
  // The shake of the failure icon: left, right and back, started with the failure node.
  struct Shake { int easing; double in, delay; };
  // Each step begins as the one before it ends: 0.2 + 0.15 = 0.35 and 0.35 + 0.15 = 0.5.
  // DrawResultIcons reads the children by index, so their order here matters.
  for (const Shake& s : {Shake{kEaseQuadOut, 0.15, 0.2}, Shake{kEaseQuadOut, 0.15, 0.35}, Shake{kEaseBackOut, 0.3, 0.5}})
  {
    AnimationNode* child = mNodes[kNodeFailure].AddChild();
    SetUp(*child, s.easing, s.in, 0.0);
    child->SetInDelay(s.delay);
  }
  for (AnimationNode& node : mNodes)
    AttachNodeTo(node, *this);
  mNodesAttached = true;
}

void DragAndDrop::HideAtOnce(AnimationNode& node)
{
  // Turns the node to its out phase, then puts both tweens at their end with no delay left, so
  // that the forced update yields the final value now instead of fading there. It leaves the in
  // tween looking finished, which UpdateAnimations has to allow for through mFinish.
  node.StartOut();
  for (ValueTween* t : {&node.InTween(), &node.OutTween()})
  {
    t->elapsedMs = t->durationMs;
    t->delayRemainingMs = 0.0;
  }
  node.Update(true);
}

void DragAndDrop::ResetAnimations()
{
  // Brings the panel to its opening picture: prompt and backdrop on their way in, everything
  // belonging to a running or ended job hidden without a fade, so that nothing of the previous job
  // shows through.
  mFinish = false;
  StartInIfOut(mNodes[kNodePrompt]);
  StartInIfOut(mNodes[kNodeZoom]);
  // Holds the failure screen before it fades. The close button sets this delay to 0 to end the
  // hold early, so it has to be restored for the next job. HideAtOnce below clears the remaining
  // delay, so hiding the node here does not wait for it.
  mNodes[kNodeFailure].SetOutDelay(10.0);
  for (Node n : {kNodeProgress, kNodeWave, kNodeFailure, kNodeSuccess})
    StartOutIfIn(mNodes[n]);
  mNodes[kNodeOrb].StartOut();
  StartOutIfIn(mNodes[kNodeClose]);
  StartOutIfIn(mNodes[kNodeCloseHover]);
  for (Node n : {kNodeProgress, kNodeWave, kNodeFailure, kNodeSuccess, kNodeOrb, kNodeClose, kNodeCloseHover})
    HideAtOnce(mNodes[n]);
  // Keeps the job states from resetting again on each pass. A new drag or a start with files
  // clears the flag, which gives the next job one reset of its own.
  mAnimationsReset = true;
}

void DragAndDrop::UpdateAnimations(int32_t s)
{
  // Runs on each timer tick and again in each Draw, mostly with an unchanged state, so every
  // branch must bear repetition. The visibility used here is the one computed at the last tick.
  PrepareNodes();
  const bool finishAnimation = mMeter.ParamValue(DragAndDropFinishAnimation) >= 0.5;
  const double v = mVisibility;
  auto in = [this](Node n) { StartInIfOut(mNodes[n]); };
  auto out = [this](Node n) { StartOutIfIn(mNodes[n]); };
  // The in tween keeps its end once the out phase has started.
  auto inPhaseEnded = [this](Node n) { return mNodes[n].GetInTween().Finished(); };
  if (s == kAnalysisIdle)
  {
    mFinish = false;
    for (Node n : {kNodePrompt, kNodeProgress, kNodeWave, kNodeFailure, kNodeSuccess})
      out(n);
    // The orb node controls the orb's size and place, not its opacity, so it can jump back without
    // a fade; the orb's alpha comes from the prompt and progress nodes.
    HideAtOnce(mNodes[kNodeOrb]);
    for (Node n : {kNodeZoom, kNodeClose, kNodeCloseHover})
      out(n);
  }
  else if (s == kAnalysisFilesDraggedOver)
  {
    ResetAnimations();
  }
  else if (s >= kAnalysisOpening && s <= kAnalysisWriting)
  {
    if (!mAnimationsReset)
      ResetAnimations();
    // A running job clears the end-screen flag, so that the next success or failure starts with
    // its in phase.
    mFinish = false;
    for (Node n : {kNodeProgress, kNodeWave, kNodeOrb, kNodeClose})
      in(n);
    for (Node n : {kNodePrompt, kNodeFailure, kNodeSuccess})
      out(n);
  }
  else if (s == kAnalysisFinished && finishAnimation)
  {
    // A job that ends while the panel is invisible brings up no success screen. Once the screen
    // has faded out, this also ends the work for this state.
    if (v <= 0.0)
      return;
    if (!mAnimationsReset)
      ResetAnimations();
    // The first pass in this state always takes the else branch, because mFinish is still false.
    // Without that test the in tween, left at its end by HideAtOnce, would count as finished and
    // the icon would go out before it had come in. Later passes wait for the real end of the in
    // phase and then fade icon and backdrop together.
    if (mFinish && inPhaseEnded(kNodeSuccess))
    {
      out(kNodeSuccess);
      out(kNodeZoom);
    }
    else
      in(kNodeSuccess);
    for (Node n : {kNodePrompt, kNodeProgress, kNodeFailure, kNodeClose, kNodeCloseHover})
      out(n);
    mFinish = true;
  }
  else if (s == kAnalysisFailed)
  {
    if (!mAnimationsReset)
      ResetAnimations();
    // Same two steps as for success, but the out phase of the failure node waits for its delay.
    // The zoom node may fade meanwhile: the visibility is the maximum of both, so the failure node
    // alone keeps the screen up.
    if (mFinish && inPhaseEnded(kNodeFailure))
    {
      out(kNodeFailure);
      out(kNodeZoom);
    }
    else
      in(kNodeFailure);
    for (Node n : {kNodePrompt, kNodeProgress, kNodeSuccess})
      out(n);
    // Unlike after a success, the close button stays, since a click on it cuts the hold of the
    // failure screen short.
    in(kNodeClose);
    mFinish = true;
  }
  else if (s == kAnalysisCancelled || !finishAnimation)
  {
    // Cancelled always; finished without the finish animation (and unknown states) only
    // while something is still to fade.
    if (s != kAnalysisCancelled && v <= 0.0)
      return;
    if (!mAnimationsReset)
      ResetAnimations();
    // Cancelling has no end screen: whatever is up fades from its present value, the zoom node
    // included, and the visibility falls to 0 with it.
    mFinish = false;
    for (Node n : {kNodePrompt, kNodeProgress, kNodeWave, kNodeFailure, kNodeSuccess, kNodeZoom, kNodeClose,
                   kNodeCloseHover})
      out(n);
  }
}

// ---- Drawing ------------------------------------------------------------------------------------

double DragAndDrop::DrawDropTargets(DrawContext& ctx, bool twoTargets)
{
  // Draws one target in the middle, or two in the centres of the left and right halves. The halves
  // match the split that OnFileDragOver and OnFilesDropped make at the middle of the rect, so the
  // lit half is the one that takes the drop.
  const Rect& r = mDrawRect;
  const double prompt = N(kNodePrompt);
  const double cy = (r.T + r.B) / 2.0;
  const double mid = (r.L + r.R) / 2.0;
  struct Target { double cx; double hover; bool normalize; Rect area; };
  std::vector<Target> targets;
  if (twoTargets)
  {
    targets.push_back({(r.L + mid) / 2.0, N(kNodeAnalyzeHover), false, Rect(r.L, r.T, static_cast<float>(mid), r.B)});
    targets.push_back({(mid + r.R) / 2.0, N(kNodeNormalizeHover), true, Rect(static_cast<float>(mid), r.T, r.R, r.B)});
  }
  else
    targets.push_back({mid, N(kNodeAnalyzeHover), false, r});

  for (const Target& t : targets)
  {
    if (twoTargets && t.hover > 0.0)
    {
      vtrdraw::SetSourceAlpha(ctx, kGreen, 0.1 * t.hover);
      ctx.NewPath();
      ctx.Rectangle(t.area.L, t.area.T, t.area.W(), t.area.H());
      ctx.Fill();
    }
    // With a single target there is nothing to choose, so hovering changes neither its colour nor
    // its size.
    const double h = twoTargets ? t.hover : 0.0;
    // Blends from kInk to kGreen: at h 1 the channels are 250 - 122 = 128, 250 - 30 = 220 and 250
    // - 124 = 126. A change to either colour must be carried over to these factors.
    const Color ink(255, static_cast<int>(250 - 122 * h), static_cast<int>(250 - 30 * h), static_cast<int>(250 - 124 * h));
    ctx.Save();
    // The 80 x 96 design box centred on the target.
    ctx.Translate(t.cx - 40.0, cy - 48.0);
    // This inner Save holds the icon's scaling. Each branch below restores it itself, the analyze
    // branch before it draws the magnifier; the Restore after the branches belongs to the outer
    // Save.
    ctx.Save();
    // The icon shrinks into place: twice its size at prompt 0, its design size at 1, and 1.3 times
    // that under a full hover.
    vtrdraw::ScaleAbout(ctx, 40.0, 48.0, 2.0 - prompt + 0.3 * h);
    vtrdraw::SetSourceAlpha(ctx, ink, std::clamp(prompt, 0.0, 1.0));
    if (!t.normalize)
    {
      vtrdraw::SetLine(ctx, 4.8, vtrdraw::kCapButt, vtrdraw::kJoinMiter);
      ctx.NewPath();
      vtrdraw::Polyline(ctx, {{52, 96}, {0, 96}, {0, 16}, {16, 0}, {80, 0}, {80, 68}});
      ctx.Stroke();
      ctx.NewPath();
      vtrdraw::Polyline(ctx, {{0.96, 16.96}, {16.96, 0.96}, {16.96, 16.96}});
      ctx.ClosePath();
      ctx.Fill();
      ctx.NewPath();
      vtrdraw::Polyline(ctx, {{16.96, 0.96}, {16.96, 16.96}, {0.96, 16.96}});
      ctx.Stroke();
      ctx.Restore();
      // The magnifier, unscaled, slides in from the lower right.
      ctx.Save();
      // The offset goes from 50 at prompt 0 to 0 at prompt 1; a full hover pushes the magnifier
      // out again by 0.3 * 50 = 15.
      const double shift = (0.3 * h + 1.0 - prompt) * 50.0;
      ctx.Translate(shift, shift);
      vtrdraw::SetSourceAlpha(ctx, ink, std::clamp(prompt, 0.0, 1.0));
      vtrdraw::SetLine(ctx, 4.8);
      ctx.NewPath();
      ctx.Arc(53.36, 64.032, 12.8, 0.0, 2.0 * kPi);
      ctx.Stroke();
      // The angle points from the handle's end (75.8, 89) to the lens centre: 53.36 - 75.8 =
      // -22.44 and 64.032 - 89 = -24.968. Subtracting the radius along it starts the handle on the
      // rim, so no line crosses the lens.
      const double a = std::atan2(-24.968, -22.44);
      vtrdraw::SetLine(ctx, 5.6, vtrdraw::kCapRound);
      ctx.NewPath();
      ctx.MoveTo(53.36 - 12.8 * std::cos(a), 64.032 - 12.8 * std::sin(a));
      ctx.LineTo(75.8, 89.0);
      ctx.Stroke();
      ctx.Restore();
    }
    else
    {
      // Control points lie A above and below the middle line, but the curve itself swings less:
      // about 28 units at A 96 and about 42 at A 144 under full hover, so it stays between the
      // lines at 0 and 96.
      const double A = (1.0 + 0.5 * h) * 96.0;
      vtrdraw::SetLine(ctx, 4.8);
      ctx.NewPath();
      ctx.MoveTo(0, 48);
      ctx.CurveTo(40, 48 - A, 40, 48 + A, 80, 48);
      ctx.MoveTo(0, 0);
      ctx.LineTo(80, 0);
      ctx.MoveTo(0, 96);
      ctx.LineTo(80, 96);
      ctx.Stroke();
      ctx.Restore();
    }
    ctx.Restore();
  }
  if (twoTargets)
  {
    vtrdraw::SetSourceAlpha(ctx, kInk, std::clamp(prompt, 0.0, 1.0));
    vtrdraw::SetLine(ctx, 4.8);
    ctx.NewPath();
    ctx.MoveTo(mid, cy - 96);
    ctx.LineTo(mid, cy + 96);
    ctx.Stroke();
  }
  // The bottom edge of the unscaled design box; Draw places the labels and the progress box below
  // it.
  return cy + 48.0;
}

void DragAndDrop::DrawBusyOrb(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  // Needs the title band that Draw sets beforehand. At orb 0 the figure is 50 wide and sits at the
  // height of the title, right of the centre by a fifth of the band's width; at orb 1 it is 120
  // wide and centred horizontally, half a band height above the middle.
  const double orb = N(kNodeOrb), zoom = N(kNodeZoom), w = N(kNodeWave);
  const double alpha = std::clamp(mOrbAlpha, 0.0, 1.0);
  const double b = 50.0 + 70.0 * orb;
  const double pcx = (r.L + r.R) / 2.0, pcy = (r.T + r.B) / 2.0;
  const double bandCy = (mTitleBand.T + mTitleBand.B) / 2.0;
  const double ox = pcx + 0.2 * mTitleBand.W() * (1.0 - orb);
  const double oy = pcy + (bandCy - pcy) * (1.0 - orb);
  ctx.Save();
  ctx.Translate(ox, oy);
  ctx.Scale(2.0 - zoom, 2.0 - zoom);
  ctx.Translate(0.0, -mTitleBand.H() / 2.0 * orb);

  // The wave: one period count rising with the wave node, shaped by a half sine.
  const int n = static_cast<int>(b / 2.0);
  // The x step divides by n - 1, so at least two points are needed. There is about one point per
  // two units: 25 at width 50, 60 at width 120.
  if (n > 1 && alpha > 0.0)
  {
    ctx.NewPath();
    for (int i = 0; i < n; ++i)
    {
      const double t = static_cast<double>(i) / n;
      // The wave node raises the count from one period to four. The half sine takes the swing to
      // zero at the left end and close to it at the right, so the line ends near the middle
      // height.
      const double value = std::sin(((1.0 + 3.0 * w) * t + mWavePhase) * 2.0 * kPi) * std::sin(kPi * t);
      const double x = -b / 2.0 + b * i / (n - 1);
      const double y = b / 2.0 - (value + 1.0) / 2.0 * b;
      if (i == 0)
        ctx.MoveTo(x, y);
      else
        ctx.LineTo(x, y);
    }
    std::unique_ptr<DrawPattern> gradient(DrawPattern::CreateLinear(-b / 2.0, -b / 2.0, b / 2.0, b / 2.0));
    gradient->AddColorStop(0.0, 50 / 255.0, 46 / 255.0, 103 / 255.0, alpha);
    gradient->AddColorStop(1.0, 191 / 255.0, 86 / 255.0, 73 / 255.0, alpha);
    ctx.SetSource(*gradient);
    vtrdraw::SetLine(ctx, 4.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
    ctx.Stroke();
  }

  // The rings turn slowly against each other while the wave node is up.
  const double ringPhase = mRingPhase;
  // The phase advances per drawn frame, not per unit of time, so the turning speed follows the
  // frame rate.
  mRingPhase += 0.001;
  static const Color kRings[4] = {Color(255, 255, 145, 26), Color(255, 2, 238, 244), Color(255, 6, 249, 132),
                                  Color(255, 253, 232, 2)};
  const double radius = b / 1.57;
  for (int i = 0; i < 4 && w > 0.001; ++i)
  {
    ctx.Save();
    // Ring i turns i times as fast as ring 1, and ring 0 stands still; that difference makes them
    // move against each other.
    vtrdraw::Rotate(ctx, i * (-0.33 - ringPhase) * 2.0 * kPi);
    // Stretches the circle by up to 5 percent either way. A true circle would show no rotation at
    // all.
    ctx.Scale(1.0 + 0.05 * std::sin((mWavePhase * kPi + i * 0.86 * kPi) * 0.2), 1.0);
    vtrdraw::SetSourceAlpha(ctx, kRings[i], 0.8 * alpha);
    vtrdraw::SetLine(ctx, 2.0);
    ctx.NewPath();
    ctx.Arc(0, 0, radius, 0.0, 2.0 * kPi);
    ctx.Restore();
    ctx.Stroke();
  }
  vtrdraw::SetSourceAlpha(ctx, kInk, alpha);
  vtrdraw::SetLine(ctx, 2.0);
  ctx.NewPath();
  ctx.Arc(0, 0, radius, 0.0, 2.0 * kPi);
  ctx.Stroke();
  ctx.Restore();
  // The wave keeps moving slowly, by 0.003 a frame, even while the wave node is down, and by 0.03
  // when it is fully up.
  mWavePhase += std::max(0.1, w) * 0.03;
}

void DragAndDrop::DrawResultIcons(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  const double cx = (r.L + r.R) / 2.0, cy = (r.T + r.B) / 2.0 - 60.0;
  // The radius of the fully grown orb (120 / 1.57, about 76), so the result ring has the size of
  // the ring it replaces.
  const double ring = 120.0 / 1.57;

  const AnimationNode& success = mNodes[kNodeSuccess];
  const double a = success.GetValue();
  if (std::min(1.0, 2.0 * a) >= 0.0001)
  {
    ctx.Save();
    ctx.Translate(cx, cy);
    // The icon shrinks from double size while coming in; on the way out it keeps its scale and
    // just fades and undraws.
    if (success.GetDirection() == 0 && !success.GetInTween().Finished())
      ctx.Scale(2.0 - a, 2.0 - a);
    // Splits the node value into two strokes: b draws the short leg during the first half, m the
    // long one during the second. At a 0.75, b is 1 and m 0.5, so the long leg has reached x = 40
    // * 0.5 - 36 * 0.5 = 2.
    const double b = std::min(1.0, 2.0 * a), m = std::min(1.0, std::max(0.0, 2.0 * a - 1.0));
    vtrdraw::SetSourceAlpha(ctx, kGreen, std::clamp(a, 0.0, 1.0));
    ctx.Save();
    ctx.Translate(7, 5);
    // The tick is built as a right angle, and an eighth of a turn sets it upright.
    vtrdraw::Rotate(ctx, -0.7853);
    vtrdraw::SetLine(ctx, 4.0);
    ctx.NewPath();
    ctx.MoveTo(-36, -40);
    ctx.LineTo(-36, -40 * (1.0 - b));
    ctx.LineTo(40 * m - 36 * (1.0 - m), -40 * (1.0 - b));
    ctx.Stroke();
    ctx.Restore();
    vtrdraw::SetLine(ctx, 4.84);
    ctx.NewPath();
    ctx.Arc(0, 0, ring, -2.0 * kPi * a, 0.0);
    ctx.Stroke();
    ctx.Restore();
  }

  const AnimationNode& failure = mNodes[kNodeFailure];
  const double f = failure.GetValue();
  if (f > 0.0)
  {
    const auto& shakes = failure.GetChildren();
    const double s1 = shakes[0]->GetValue(), s2 = shakes[1]->GetValue(), s3 = shakes[2]->GetValue();
    ctx.Save();
    // Trace of the shake: s1 at 1 moves the cross to -7.5, s2 at 1 takes it over to +10, and s3 at
    // 1 cancels the offset whatever the other two hold.
    ctx.Translate(cx + ((-7.5 * s1) * (1.0 - s2) + 10.0 * s2) * (1.0 - s3), cy);
    if (failure.GetDirection() == 0 && !failure.GetInTween().Finished())
      ctx.Scale(2.0 - f, 2.0 - f);
    vtrdraw::SetSourceAlpha(ctx, kRed, std::clamp(f, 0.0, 1.0));
    vtrdraw::SetLine(ctx, 4.0);
    for (auto [dx, dy] : {std::pair{-36.0, -36.0}, {36.0, 36.0}, {36.0, -36.0}, {-36.0, 36.0}})
      StrokeTowards(ctx, 0, 0, dx, dy, f);
    vtrdraw::SetLine(ctx, 4.84);
    ctx.NewPath();
    ctx.Arc(0, 0, ring, -2.0 * kPi * f, 0.0);
    ctx.Stroke();
    ctx.Restore();
  }
}

void DragAndDrop::DrawCloseButton(DrawContext& ctx)
{
  const double s = N(kNodeClose), h = N(kNodeCloseHover), v = mVisibility;
  const Rect& c = mCloseRect;
  const int L = AlphaOf((0.1 * s + 0.2 * h) * v);
  const int E = AlphaOf(s * v);
  // Blends from the resting alpha L to the full alpha E as the hover rises. Fully visible, the
  // disc has 25 at h 0; at h 0.5, L is 51 and the result 51 + 102 = 153; at h 1 it is 255.
  const int alpha = L - static_cast<int>((L - E) * h);
  const Color disc(alpha, 250 - static_cast<int>(49 * h), 250 - static_cast<int>(130 * h),
                   250 - static_cast<int>(130 * h));
  const double cx = (c.L + c.R) / 2.0, cy = (c.T + c.B) / 2.0;
  vtrdraw::SetSource(ctx, disc);
  ctx.NewPath();
  ctx.Arc(cx, cy, c.H() / 2.0, 0.0, 2.0 * kPi);
  ctx.Fill();
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, cx, cy, 1.0 + 0.1 * h);
  vtrdraw::SetSourceAlpha(ctx, kInk, std::clamp(s * v, 0.0, 1.0));
  vtrdraw::SetLine(ctx, 3.0);
  // A fifth of the button's height, which is 8 for the 40-unit button, so the cross stays well
  // inside the disc of radius 20.
  const double reach = c.H() / 2.0 - 0.3 * c.H();
  for (auto [dx, dy] : {std::pair{-reach, -reach}, {reach, reach}, {reach, -reach}, {-reach, reach}})
    StrokeTowards(ctx, cx, cy, dx, dy, s);
  ctx.Restore();
}

void DragAndDrop::DrawTexts(DrawContext& ctx, bool twoTargets)
{
  const double v = mVisibility;
  // Text fades with its own node and with the whole panel, so it cannot outlast the backdrop.
  auto alpha = [v](double node) { return AlphaOf(node * v); };
  const double prompt = N(kNodePrompt), progress = N(kNodeProgress), success = N(kNodeSuccess),
               failure = N(kNodeFailure);
  const bool showGraph = mMeter.ParamValue(ShowHistogramGraph) >= 0.5;
  const Rect& r = mDrawRect;
  const float labelTop = static_cast<float>(mIconBottom + 40.0);

  auto title = [&](const std::string& text, const Color& c) {
    DrawText(&ctx, text, 40, c, mTitleBand, kHAlignCenter, kVAlignMiddle);
  };
  auto message = [&](const std::string& text, const Color& c) {
    DrawTextWrapped(&ctx, text, 17, c, mDescriptionBand, kHAlignCenter, 1);
  };
  auto label = [&](const std::string& text, const Color& c, const Rect& box) {
    DrawText(&ctx, text, 14, c, Rect(box.L, box.T, box.R, box.T + 14 * 1.215f), kHAlignCenter, kVAlignTop);
  };

  // The screens share the title and description bands. The prompt therefore waits until the other
  // three nodes are exactly 0, and progress gives way as soon as success or failure starts, even
  // while its own node is still fading.
  if (prompt > 0.0 && progress == 0.0 && success == 0.0 && failure == 0.0)
  {
    const int a = alpha(prompt);
    const DropPanelScreenTexts t = DropPanelPromptTexts(showGraph);
    title(t.title, WithAlpha(kInk, a));
    message(t.message, WithAlpha(kInk, a));
    const float m = twoTargets ? (r.L + r.R) / 2.f : r.R;
    const Color analyze = twoTargets ? InterpolateColor(kInk, kGreen, N(kNodeAnalyzeHover)) : kInk;
    label("ANALYZE", WithAlpha(analyze, a), Rect(r.L, labelTop, m, r.B));
    if (twoTargets)
      label("NORMALIZE", WithAlpha(InterpolateColor(kInk, kGreen, N(kNodeNormalizeHover)), a),
            Rect(m, labelTop, r.R, r.B));
  }
  if (progress > 0.0 && success == 0.0 && failure == 0.0)
  {
    const Color c = WithAlpha(kInk, alpha(progress));
    const DropPanelScreenTexts t =
      DropPanelProgressTexts(mJob->Normalizing() == 1, mShownState, mStageProgress, mJob->Attempt(),
                             mJob->AttemptLimit(), mJob->RemainingMeasure(), mJob->RemainingWrite());
    title(t.title, c);
    message(t.message, c);
    DrawTextWrapped(&ctx, t.leftColumn, 14, c, mProgressBox, kHAlignLeft, 0);
    DrawTextWrapped(&ctx, t.rightColumn, 14, c, mProgressBox, kHAlignRight, 0);
  }
  if (success > 0.0)
  {
    const Color c = WithAlpha(kGreen, alpha(success));
    const DropPanelScreenTexts t = DropPanelSuccessTexts(mJob->Normalizing() == 1);
    title(t.title, c);
    message(t.message, c);
    label(t.label, c, mProgressBox);
  }
  if (failure > 0.0)
  {
    const Color c = WithAlpha(kRed, alpha(failure));
    // The failed state was read with acquire before these texts: they are the job's last.
    const int32_t code = mJob->Error();
    const DropPanelScreenTexts t = DropPanelFailureTexts(code, showGraph, mJob->ErrorTitle(), mJob->StatusText(),
                                                         mJob->LeftColumnText(), mJob->RightColumnText());
    title(t.title, c);
    message(t.message, c);
    if (code == kAnalysisErrorNormalization)
    {
      const Rect wide(mProgressBox.L - 80, mProgressBox.T, mProgressBox.R + 80, mProgressBox.B);
      double w1 = 0, w2 = 0, h = 0;
      int lines = 0;
      // Both calls write h and lines, which go unused; the two widths are what counts. With w1 120
      // and w2 60, half is 95, and the box is 190 wide with a gap of 10 between the columns.
      MeasureWrapped(&ctx, t.leftColumn, 14, wide, w1, h, lines);
      MeasureWrapped(&ctx, t.rightColumn, 14, wide, w2, h, lines);
      const double centre = (mProgressBox.L + mProgressBox.R) / 2.0, half = (w1 + w2 + 10.0) / 2.0;
      const Rect box(static_cast<float>(centre - half), labelTop, static_cast<float>(centre + half), r.B);
      ctx.Save();
      // Long texts can make the box wider than the area; the clip keeps them within 80 units
      // either side of the progress box.
      ctx.Clip(wide.L, wide.T, wide.W(), wide.H());
      DrawTextWrapped(&ctx, t.leftColumn, 14, c, box, kHAlignLeft, 0);
      DrawTextWrapped(&ctx, t.rightColumn, 14, c, box, kHAlignRight, 0);
      ctx.Restore();
    }
    else
    {
      label(t.label, c, mProgressBox);
      // A refused header or a set whose files differ: the reason under the label, as wide as
      // the normalisation columns.
      const std::string cause = mJob->FailureCause();
      if (!cause.empty())
      {
        const Rect wide(mProgressBox.L - 80, labelTop + 14 * 1.215f + 12, mProgressBox.R + 80, r.B);
        DrawTextWrapped(&ctx, cause, 14, c, wide, kHAlignCenter, 0);
      }
    }
  }
}

void DragAndDrop::Draw(IGraphics* graphics)
{
  // Works with the state taken by the previous Draw; a state read further down reaches the
  // animations on the next tick.
  UpdateAnimations(mShownState);
  // Every frame counts, drawn or not: the job's measuring passes pace themselves by it.
  struct CountDraw
  {
    // Counting in the destructor covers the early return without a drawing context as well.
    FileAnalysisJob& job;
    ~CountDraw() { job.drawCounter.fetch_add(1, std::memory_order_relaxed); }
  } counter{*mJob};

  const Rect& r = mDrawRect;
  mCloseRect = Rect(r.R - 50.f, r.T + 10.f, r.R - 10.f, r.T + 50.f);
  mShownProgress = mJob->reader.progress.load(std::memory_order_relaxed);
  // Acquire: the error code and texts of a failed job were written before its state.
  mShownState = mJob->reader.status.load(std::memory_order_acquire);
  int32_t* s = mStageProgress;
  // A short stage may pass without a frame, so each state also fills in the stages before it and
  // clears those after it: measuring at 40 gives 100, 100, 40, 0, 0. Entry 1 has no state of its
  // own here. Other states, such as failed or cancelled, keep the last numbers.
  switch (mShownState)
  {
  case kAnalysisDecoding:
    s[0] = mShownProgress;
    s[1] = s[2] = s[3] = s[4] = 0;
    break;
  case kAnalysisMeasuring:
    s[2] = mShownProgress;
    s[3] = s[4] = 0;
    s[0] = s[1] = 100;
    break;
  case kAnalysisNormalizing:
    s[3] = mShownProgress;
    s[4] = 0;
    s[0] = s[1] = s[2] = 100;
    break;
  case kAnalysisWriting:
    s[4] = mShownProgress;
    s[0] = s[1] = s[2] = s[3] = 100;
    break;
  case kAnalysisFinished:
    s[0] = s[1] = s[2] = s[3] = s[4] = 100;
    break;
  default:
    break;
  }
  if (!mDrawContext)
  {
    // Without a context the job's state has still been taken, and IsDirty goes on asking for
    // frames while the panel is visible.
    mDrawn = mVisibility > 0.0;
    return;
  }
  DrawContext& ctx = *mDrawContext;
  SetFontId(ctx.fonts.Find("OpenSans-ExtraBold"));
  ctx.Save();
  const bool twoTargets = mMeter.ParamValue(DragAndDropNormalize) >= 0.5;
  if (mVisibility > 0.0)
  {
    vtrdraw::SetSourceAlpha(ctx, kBackground, std::min(1.0, 0.93 * mVisibility));
    ctx.NewPath();
    ctx.Rectangle(r.L, r.T, r.W(), r.H());
    ctx.Fill();
    // The order matters: the targets give the icon bottom from which the progress box is placed,
    // and the orb is positioned by the title band, so both must be set before DrawBusyOrb.
    mIconBottom = DrawDropTargets(ctx, twoTargets);
    mTitleBand = Rect(0, 80, r.R, 130);
    mDescriptionBand = Rect(0, 150, r.R, 175);
    const float x0 = (r.R - r.L - 150.f) / 2.f;
    mProgressBox = Rect(x0, static_cast<float>(mIconBottom + 40.0), x0 + 150.f, r.B);
    DrawBusyOrb(ctx);
    DrawResultIcons(ctx);
    DrawCloseButton(ctx);
    // The overlay covers every control: the meter under it is repainted with it.
    if (graphics)
      graphics->SetAllControlsDirty(false);
    mDrawn = true;
  }
  else
  {
    // Ends the repainting: with this flag down, and no drag or job under way, the next tick can
    // take the panel out of painting.
    mDrawn = false;
    mTitleBand = mDescriptionBand = mProgressBox = Rect();
  }
  DrawTexts(ctx, twoTargets);
  ctx.Restore();
}
