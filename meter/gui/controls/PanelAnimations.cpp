/*
 * Fades and slides a run of controls by opening a changed drawing state in the start marker's Draw
 * and closing it in the end marker's. The start marker owns the slide nodes and advances them on
 * its timer tick, while the end marker takes the slide requests and passes them to its partner.
 * mDrawnThisFrame links the two draws, so that a bracket is closed only if it was opened. For
 * panels a fade node sets the opacity, and a separate visibility node decides when the bracketed
 * controls become hidden.
 */
#include "meter/gui/controls/PanelAnimations.h"

#include <cairo/cairo.h>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

namespace {

// Shared by slide, fade and visibility, so that transitions started together also take equally
// long.
constexpr double kSlideSeconds = 0.45;

Rect Widened(const Rect& r) { return Rect(r.L - 40.0f, r.T, r.R + 40.0f, r.B); }

void SetUpSlide(AnimationNode& node)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(kSlideSeconds);
  node.SetOutDuration(kSlideSeconds);
}

// Direction 0 means the node is in its in phase; otherwise the out tween decides.
bool PhaseFinished(const AnimationNode& node)
{
  return node.GetDirection() == 0 ? node.GetInTween().Finished() : node.GetOutTween().Finished();
}

}  // namespace

void JumpToEnd(AnimationNode& node)
{
  // Only the phase the node is currently in is ended, so a caller that wants the other end must
  // start that phase first.
  ValueTween& tw = node.GetDirection() == 0 ? node.InTween() : node.OutTween();
  tw.elapsedMs = tw.durationMs;
  // A delay still pending is dropped too, so that the update can reach the end value straight
  // away.
  tw.delayRemainingMs = 0.0;
  node.Update(false);
}

// ---- Start and end markers ----

SlideStartMarker::SlideStartMarker(const Rect& drawRect) : IControl(drawRect, -1)
{
  mTargetRect = Rect();
  // Gives the queue its first node. OnTimerTick reads mSlides.back() without a check, so the queue
  // must never become empty.
  StartSlide(-1);
}

double SlideStartMarker::SlideValue() const { return mSlides.empty() ? 1.0 : mSlides.back()->GetValue(); }

void SlideStartMarker::StartSlide(int direction)
{
  auto node = std::make_unique<AnimationNode>();
  SetUpSlide(*node);
  // Each slide starts from 0 on a fresh node, and the new direction applies at once; a slide still
  // running no longer affects the offset.
  node->StartIn();
  mSlides.push_back(std::move(node));
  mDirection = direction;
  SetDirty(false);
}

void SlideStartMarker::FinishSlides()
{
  for (auto& node : mSlides)
    JumpToEnd(*node);
  SetDirty(false);
}

void SlideStartMarker::OnTimerTick()
{
  // The slides are advanced here, not by the GUI's animation list.
  for (auto& node : mSlides)
    node->Update(false);
  // The bound is evaluated again on each pass because erase invalidates deque iterators. The last
  // node is never visited, so the newest slide remains even when finished and keeps supplying the
  // resting value.
  for (auto it = mSlides.begin(); mSlides.size() > 1 && it != mSlides.end() - 1;)
  {
    if (PhaseFinished(**it))
      it = mSlides.erase(it);
    else
      ++it;
  }
  if (!PhaseFinished(*mSlides.back()))
    SetDirty(false);
}

void SlideStartMarker::BeginBracket(double opacity)
{
  // Reset before the context check, so that the end marker restores nothing when no state was
  // saved here.
  mDrawnThisFrame = false;
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  ctx.Save();
  ctx.Top().opacity *= opacity;
  // The choice is remembered because the end marker must pop a group exactly when one was pushed.
  mLayered = ctx.backend == kDrawBackendCairo && ctx.cairo;
  if (mLayered)
    cairo_push_group(ctx.cairo);  // shifted as a whole by the end marker
  else
    ctx.Translate(Offset(), 0.0);
  mDrawnThisFrame = true;
}

SlideEndMarker::SlideEndMarker(SlideStartMarker& partner, const Rect& drawRect)
    : IControl(drawRect, -1), mPartner(partner)
{
  mTargetRect = Rect();
}

void SlideEndMarker::EndBracket(bool resetClip)
{
  if (!mPartner.mDrawnThisFrame || !mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  if (mPartner.mLayered && ctx.cairo)
  {
    // Popping hands over ownership of the pattern, hence the destroy below. The inner save and
    // restore keep the shift from reaching later drawing.
    cairo_pattern_t* layer = cairo_pop_group(ctx.cairo);
    cairo_save(ctx.cairo);
    cairo_translate(ctx.cairo, mPartner.Offset(), 0.0);
    cairo_set_source(ctx.cairo, layer);
    cairo_paint(ctx.cairo);
    cairo_restore(ctx.cairo);
    cairo_pattern_destroy(layer);
  }
  ctx.Top().opacity = 1.0;
  if (resetClip)
    ctx.ResetClip();
  // Matches the Save in BeginBracket; clearing the flag afterwards prevents a second restore if
  // the end marker draws again without its partner.
  ctx.Restore();
  mPartner.mDrawnThisFrame = false;
}

// ---- Window animation ----

StartWindowAnimation::StartWindowAnimation(IPlugBase* plug, const Rect& rect, int side)
    : SlideStartMarker(Widened(rect)), mSide(side)
{
  mPlug = plug;
  mFade.SetRange(0.0, 1.0);
  mFade.SetEasing(kEaseQuintOut);
  mFade.SetInDuration(kSlideSeconds);
  mFade.SetOutDuration(kSlideSeconds);
  // Unlike the slide nodes, which the marker's own tick advances, the fade is attached through the
  // plug-in.
  mFade.Attach(this, plug, false);
}

double StartWindowAnimation::Offset() const
{
  // A panel 400 wide is widened to 480, so d is 24. At the right edge direction 1 runs from 0 to
  // 24 and -1 from 24 to 0; at the left edge direction 1 runs from -24 to 0 and -1 from 0 to -24.
  const double d = mDrawRect.W() / 20.0;
  const double s = SlideValue();
  if (mSide == 1)
    return GetDirection() == 1 ? s * d : d - s * d;
  return GetDirection() == 1 ? s * d - d : -s * d;
}

void StartWindowAnimation::Draw(IGraphics*) { BeginBracket(mFade.GetValue()); }

EndWindowAnimation::EndWindowAnimation(StartWindowAnimation& partner, IPlugBase* plug, const Rect& rect)
    : SlideEndMarker(partner, Widened(rect)), mWindowPartner(partner)
{
  mPlug = plug;
  mVisibility.SetRange(0.0, 1.0);
  mVisibility.SetEasing(kEaseQuintOut);
  mVisibility.SetInDuration(kSlideSeconds);
  mVisibility.SetOutDuration(kSlideSeconds);
  mVisibility.Attach(this, plug, false);
}

void EndWindowAnimation::BeginOpen()
{
  // With no captured flags, OnTimerTick leaves the hidden flags alone while the panel opens.
  mCaptured.clear();
  StartInIfOut(mVisibility);
  StartInIfOut(mWindowPartner.Fade());
  SetDirty(false);
}

void EndWindowAnimation::BeginClose(bool immediate)
{
  mCaptured.clear();
  // Entry j belongs to the control at the start marker's index plus j, both markers included. The
  // control list must therefore keep its order until the panel is closed.
  if (IGraphics* gui = GetGUI())
    for (int k = mPartner.GetControlIdx(); k >= 0 && k <= GetControlIdx() && k < gui->GetControlCount(); ++k)
      mCaptured.push_back(gui->GetControl(k)->IsHidden());
  StartOutIfIn(mVisibility);
  StartOutIfIn(mWindowPartner.Fade());
  // Follows the two starts, because JumpToEnd ends whichever phase is current.
  if (immediate)
  {
    JumpToEnd(mVisibility);
    JumpToEnd(mWindowPartner.Fade());
  }
  SetDirty(false);
}

void EndWindowAnimation::SlideRight()
{
  // Only moves the content; closing a panel at the right edge takes this together with BeginClose,
  // which fades it.
  mPartner.StartSlide(1);
  SetDirty(false);
}

void EndWindowAnimation::SlideLeft()
{
  mPartner.StartSlide(-1);
  SetDirty(false);
}

void EndWindowAnimation::FinishNow() { mPartner.FinishSlides(); }

void EndWindowAnimation::OnTimerTick()
{
  IGraphics* gui = GetGUI();
  const double v = mVisibility.GetValue();
  const int first = mPartner.GetControlIdx();
  // The second condition allows one more pass after the value has reached 0. That pass hides the
  // controls, and mFullyClosed then stops the walk until the panel opens again.
  if (gui && first >= 0 && (v > 0.0 || !mFullyClosed))
  {
    for (int k = first; k <= GetControlIdx() && k < gui->GetControlCount(); ++k)
    {
      IControl* c = gui->GetControl(k);
      const size_t j = static_cast<size_t>(k - first);
      if (j < mCaptured.size())
      {
        // Controls captured as hidden stay hidden throughout; the others follow at the end.
        // Captured flags of false and true give shown and hidden at 0.4, and both hidden at 0.
        const bool hidden = mCaptured[j] || !(v > 0.0);
        // Only on a change: SetHidden marks dirty, which would redraw the panel at every tick.
        if (c->IsHidden() != hidden)
          c->SetHidden(hidden);
      }
      if (v < 1.0)
        c->SetDirty(false);
    }
  }
  mFullyClosed = v == 0.0;
  // Reacts once at each end: at 1 if the panel was not yet open, at 0 if it was. A close reversed
  // halfway returns to 1 without triggering it.
  if (mFullyOpen ? v == 0.0 : v == 1.0)
  {
    mFullyOpen = !mFullyOpen;
    if (gui)
      gui->SetAllControlsDirty(false);
  }
}

void EndWindowAnimation::Draw(IGraphics*) { EndBracket(false); }

// ---- Tab animation ----

StartTabsAnimation::StartTabsAnimation(IPlugBase* plug, const Rect& rect) : SlideStartMarker(rect) { mPlug = plug; }

double StartTabsAnimation::Offset() const
{
  // A width of 600 gives a start offset of 30, which is 15 at a slide value of 0.5 and 0 at the
  // end. Both directions come to rest at 0, unlike the panel slides.
  const double x = mDrawRect.W() / 20.0 * (1.0 - SlideValue());
  return GetDirection() == 1 ? -x : x;
}

void StartTabsAnimation::Draw(IGraphics*) { BeginBracket(SlideValue()); }

EndTabsAnimation::EndTabsAnimation(StartTabsAnimation& partner, IPlugBase* plug, const Rect& rect)
    : SlideEndMarker(partner, rect)
{
  mPlug = plug;
}

void EndTabsAnimation::SlideRight()
{
  mPartner.StartSlide(1);
  SetDirty(false);
}

void EndTabsAnimation::SlideLeft()
{
  mPartner.StartSlide(-1);
  SetDirty(false);
}

void EndTabsAnimation::Draw(IGraphics*) { EndBracket(true); }
