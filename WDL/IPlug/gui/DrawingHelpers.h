#pragma once
// Small drawing and motion helpers shared by the controls: the soft drop shadow (eight gradient
// pieces instead of a blur), the elastic scroll position and inertial scrolling of drop-down
// lists, and shortening texts to a width with caches that recompute only when their inputs
// change. GUI thread only.

#include <chrono>
#include <string>

#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;
class IGraphics;
struct vgraphics_panel_shadow;

struct DropShadowStyle {
  float opacity = 0.3f;
  float blur = 20.f;      // width of the soft edge
  float distance = 0.f;
  float angle = 90.f;     // degrees: 90 moves the shadow down, 0 left, 180 right
  float offsetX = 0.f;    // computed by each drawing
  float offsetY = 0.f;
};

// Draws the shadow of rect (corner size `size`) through the IGraphics path and pattern
// operations, at the full opacity of the style.
void DrawDropShadow(DropShadowStyle& style, IGraphics& graphics, const Rect& rect, float size);

// Draws a control's panel shadow of rect (corner size `size`) straight through the context;
// its alpha shrinks for rects smaller than twice the blur. Stores the offsets in `shadow`.
// Nothing for an empty rect or a blur of 0 or less.
void DrawShadow(vgraphics_panel_shadow& shadow, DrawContext* context, const Rect& rect,
                double size);

class ElasticScrollPosition {
 public:
  // Returns the position to show for x: beyond 0..1 only `factor` of the overshoot is shown.
  double Set(double x);

  std::chrono::steady_clock::time_point springStart{};
  bool springActive = false;
  double overshoot = 0;      // shown distance beyond the ends
  double rawOvershoot = 0;   // last distance beyond 0..1 before scaling
  double displayed = 0;
  double springStartOvershoot = 0;
  double factor = 0.25;
};

class ScrollMomentum {
 public:
  // Advances the fling one frame (called from the list's per-frame tick): decays the step,
  // follows overshoot beyond the ends and springs back along (1 - t)^5.
  void Update();
  // The same with an explicit time (tests and replay).
  void Update(std::chrono::steady_clock::time_point now);

  std::chrono::steady_clock::time_point flingStart{};
  std::chrono::steady_clock::time_point overshootStart{};
  bool active = false;
  double position = 0;   // unclamped: 0 first item at the top, 1 last page
  double displayed = 0;
  double amount = 0;     // position change per frame at the start of the fling
  double exponent = 2;
  double duration = 600;        // ms
  bool paused = false;
  ElasticScrollPosition elastic;
  double springDuration = 400;  // ms
  bool overshootStarted = false;
};

// Returns the longest prefix (whole UTF-8 characters) of text that fits width, measured in the
// style; the whole text when not even one character fits or the text is empty.
std::string FitTextToWidth(IGraphics& graphics, const TextStyle& style, const std::string& text,
                           float width);
// Returns text with characters around the split point (0..1) replaced by "..." so that it fits
// width; unchanged when it fits, is shorter than 2 bytes, or no candidate fits. Cuts only at
// UTF-8 character boundaries.
std::string ElideTextToWidth(IGraphics& graphics, const TextStyle& style,
                             const std::string& text, float width, float split);

// The inputs both fitted-text caches key on, and their result.
struct FittedTextCacheKey {
  std::string source;
  float fontSize = -1;
  float width = -1;
  float split = -1;
  std::string result;

protected:
  // True (and the new inputs stored) when text, the style's size, width or split changed.
  bool TakeInputs(const TextStyle& style, const std::string& text, float width, float split);
};

struct FittedTextCache : FittedTextCacheKey {
  // Recomputes the elided text only when text, the style's size, width or split changed.
  void Update(IGraphics& graphics, const TextStyle& style, const std::string& text, float width,
              float split);
};

struct FittedTextLinesCache : FittedTextCacheKey {
  // As FittedTextCache, eliding each "\n"-separated line on its own.
  void Update(IGraphics& graphics, const TextStyle& style, const std::string& text, float width,
              float split);
};
