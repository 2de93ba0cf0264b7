/*
 * Fades a spinner in and out from the timer tick, which polls the selection and the recalculation
 * and turns the phase; Draw only paints the current fade value and phase.
 */
#include "meter/gui/displays/graphs/RecalculateLoadingAnimation.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "meter/core/MeterAccess.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/gui/controls/VectorIcons.h"
#include "meter/gui/displays/graphs/GraphSelection.h"

RecalculateLoadingAnimation::RecalculateLoadingAnimation(const Rect& rect, GraphSelection& selection)
    : IControl(rect, -1), mSelection(selection)
{
  fade.SetRange(0.0, 1.0);
  fade.SetEasing(kEaseQuintOut);
  fade.SetInDuration(0.3);
  fade.SetOutDuration(0.3);
}

RecalculateLoadingAnimation::~RecalculateLoadingAnimation() = default;

void RecalculateLoadingAnimation::OnInit()
{
  if (!fade.IsAttached())
    fade.Attach(this, GetPlug(), false);
}

void RecalculateLoadingAnimation::OnTimerTick()
{
  const bool busy = mSelection.HasSelection() && mSelection.Meter().GetRecalculate().IsBusy();
  if (busy)
  {
    // A fade starts only when the direction has to change, so the ticks in between leave a running
    // fade alone.
    if (fade.GetDirection() == 1)
      fade.StartIn();
  }
  else if (fade.GetDirection() == 0)
    fade.StartOut();
  // Advances even while hidden, so the spinner is already turning when it fades in.
  phase += 0.03;
}

void RecalculateLoadingAnimation::Draw(IGraphics*)
{
  DrawContext* ctx = GetDrawContext();
  const double o = fade.GetValue();
  if (!ctx || o < 0.001)
    return;
  const Rect& r = GetDrawRect();
  DrawSpinner(*ctx, Rect(r.L + 5, r.T + 5, r.R - 5, r.B - 5), Color(255, 69, 80, 94), Color(255, 101, 148, 245), 5,
              o, phase);
}
