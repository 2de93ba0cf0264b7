#pragma once
// The view state shared by the history graphs, the overview strip and the time axis: window
// length, scroll position (with the glide back to the live edge), live edge, visible index
// range, the refresh throttling and the redraw flags. Indices, lengths and positions are in
// 10 ms history points. Pure state and arithmetic; the window control that owns it feeds in
// the parameters, the engine's marks and the scroll animation's progress. GUI thread.
#include <array>
#include <cstdint>

struct GraphViewState
{
  // What one refresh reads of the meter.
  struct Inputs
  {
    bool follow = true;           // parameter 8
    bool timeCode = false;        // histogram mode TIME CODE
    bool hostPlaying = false;
    bool syncWhenPaused = false;  // parameter 218
    int32_t engineIndex = 0;      // the engine's current 10 ms block index
    int32_t availableLength = 0;  // the display buffers' available length
    int32_t windowLength = 1000;  // GraphTimeRangeLength(parameter 3, parameter 209)
    int32_t historyStart = 0;
    double ratio = 1;             // display ratio
    bool operator==(const Inputs&) const = default;
  };

  // Ticks per refresh for parameter 73 and the previous window length (0 = every tick).
  static int32_t RefreshDivider(int32_t rateIndex, int32_t windowLength);

  // The scroll target once the glide has ended, else the point reached on the way from the
  // start (single precision, truncated).
  int32_t GetScrollPosition() const;
  // Ends a running glide at once, then sets the target.
  void SetScrollPosition(int32_t v);
  // Back to the live edge: T = -W/10 in TIME CODE mode (live edge at 90 % of the width), else
  // 0; a following view glides there, a fixed one jumps.
  void ResetView(bool follow, bool timeCode);
  // First visible index and count, aligned to the display-buffer grid, and their remainders.
  void UpdateVisibleRange(int32_t historyStartIndex, double ratio);
  // Redraw flags of one tick: a pending request makes the graphs dirty for exactly this tick.
  void TakeRedrawRequest();
  // One throttled refresh of the live edge and the visible range; false when throttled. A
  // refresh whose inputs or resulting view differ from the last refresh's counts as a new
  // picture (generation).
  bool Refresh(const Inputs& in);

  int32_t window = 1000;
  int32_t first = 0, count = 0, firstRemainder = 0, startRemainder = 0;
  int32_t length = 0, previousLength = 0;  // history length L
  int32_t target = 0, start = 0;           // scroll target T and glide start S
  int32_t liveEdge = 0, previousLiveEdge = 0;
  int32_t divider = 100, counter = 1;
  bool follow = true;
  bool redrawRequest = true, dirty = false, forceRefresh = false;
  // The glide: running while it moves from S to T; progress 0..1 (eased by the owner).
  bool scrolling = false;
  double scrollProgress = 1;
  double playheadFraction = 1;
  // Counts the pictures the view can show: raised by a refresh that changed anything and by
  // every explicit redraw request. A graph that drew the current generation (with the same
  // rect and parameters) has nothing new to draw.
  uint64_t generation = 0;
  // The generations raised by refreshes (the view moved on, or points came in): the others are
  // explicit redraw requests, rebuilds and A/B switches.
  uint64_t refreshGenerations = 0;
  Inputs lastInputs;
  std::array<int32_t, 11> lastShown{};
  bool refreshed = false;
};
