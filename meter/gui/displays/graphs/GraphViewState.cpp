/*
 * Works out which stretch of history the graphs show. Refresh updates the live edge, carries a
 * fixed view's target along with it and has UpdateVisibleRange derive the indices. It also raises
 * redrawRequest, which becomes dirty at the next TakeRedrawRequest. SetScrollPosition and
 * ResetView write the target and glide state that the range is computed from.
 */
#include "meter/gui/displays/graphs/GraphViewState.h"

#include <algorithm>
#include <array>
#include <cmath>

int32_t GraphViewState::RefreshDivider(int32_t rateIndex, int32_t windowLength)
{
  static const int32_t kDivisors[] = {125, 250, 500, 1000, 2000, 4000};
  if (rateIndex == 6)
    return 0;
  const int32_t d = rateIndex >= 0 && rateIndex <= 5 ? kDivisors[rateIndex] : 1000;
  // The factor pulls exact quotients just below the whole number before truncation: 1000 / 125
  // gives 7, and 1000 / 1000 gives 0, a refresh on every call.
  return static_cast<int32_t>(std::trunc(static_cast<double>(windowLength) / d * 0.999999));
}

int32_t GraphViewState::GetScrollPosition() const
{
  if (!scrolling)
    return target;
  const float p = static_cast<float>(scrollProgress);
  return static_cast<int32_t>(std::trunc(static_cast<float>(start) + static_cast<float>(target - start) * p));
}

void GraphViewState::SetScrollPosition(int32_t v)
{
  scrolling = false;
  scrollProgress = 1;
  target = v;
}

void GraphViewState::ResetView(bool following, bool timeCode)
{
  // Must precede the new target. During a running glide the old start is kept, so another reset
  // glides from there again.
  if (following && !scrolling)
    start = target;
  target = timeCode ? -static_cast<int32_t>(window / 10) : 0;
  if (following)
  {
    scrolling = true;
    scrollProgress = 0;
  }
  else
  {
    scrolling = false;
    scrollProgress = 1;
  }
}

void GraphViewState::UpdateVisibleRange(int32_t h0, double r)
{
  // Scrolling towards older points shows at once; only the way back to the live edge glides.
  const int64_t pos = scrolling && start < target ? target : GetScrollPosition();
  int64_t f = std::max<int64_t>(h0, std::max<int64_t>(0, static_cast<int64_t>(liveEdge) - window - pos));
  // Subtracts the target, not the gliding position. With live edge 5000, window 1000 and a glide
  // at 200 heading for 0, f is 3800 and the count 1200, so the points still to be reached are
  // already included.
  int64_t c = std::max<int64_t>(0, static_cast<int64_t>(liveEdge) - f - target);
  f = std::min<int64_t>(f, std::max<int64_t>(0, static_cast<int64_t>(length) - 1));
  c = std::min<int64_t>(c, static_cast<int64_t>(length) - f);
  auto align = [r](int64_t v) {
    // Rounds down to an index on the display grid: at ratio 0.25, 3807 becomes 951 entries and
    // then 3804, leaving a remainder of 3.
    return r > 0 ? static_cast<int64_t>(std::trunc(std::trunc(static_cast<double>(v) * r) / r)) : v;
  };
  const int64_t fa = align(f), ca = align(c);
  first = static_cast<int32_t>(fa);
  count = static_cast<int32_t>(std::max<int64_t>(ca, 0));
  firstRemainder = static_cast<int32_t>(f - fa != 0 ? f - fa : c - ca);
  const int64_t m = std::max<int64_t>(0, static_cast<int64_t>(length) - h0);
  startRemainder = static_cast<int32_t>(h0 - align(h0) != 0 ? h0 - align(h0) : m - align(m));
}

void GraphViewState::TakeRedrawRequest()
{
  dirty = redrawRequest;
  redrawRequest = false;
}

bool GraphViewState::Refresh(const Inputs& in)
{
  follow = in.follow;
  if (divider != 0)
  {
    // The refresh falls on counter 1; with divider 7 that is one call in seven.
    if (counter == 1)
      counter = 2;
    else
    {
      if (counter < divider)
        ++counter;
      else
        counter = 1;
      // A forced refresh passes here without disturbing the counter's cycle.
      if (!forceRefresh)
        return false;
    }
  }
  previousLength = length;
  length = in.availableLength;
  forceRefresh = false;
  redrawRequest = true;
  previousLiveEdge = liveEdge;
  if (in.timeCode)
  {
    // Otherwise the live edge stays where it was while the host is stopped.
    if (in.hostPlaying || in.syncWhenPaused)
      liveEdge = std::max(0, in.engineIndex);
  }
  else
    liveEdge = std::max(0, length - 1);
  // A view fixed on the history stays on the same stretch while new points arrive.
  if (!follow)
    target += liveEdge - previousLiveEdge;
  // Set before UpdateVisibleRange, which reads it.
  window = in.windowLength;
  UpdateVisibleRange(in.historyStart, in.ratio);
  // Compared with the last refresh, not with this one's start: the glide and the tick move the
  // view between refreshes.
  const std::array<int32_t, 11> shown = {length, liveEdge, target, window, first, count, firstRemainder,
                                         startRemainder, GetScrollPosition(), scrolling ? 1 : 0, follow ? 1 : 0};
  if (!refreshed || !(in == lastInputs) || shown != lastShown)
  {
    // Raised together, so their difference stays the same; DrawnFromView uses it to tell a moved
    // view from an explicit request.
    ++generation;
    ++refreshGenerations;
  }
  refreshed = true;
  lastInputs = in;
  lastShown = shown;
  return true;
}
