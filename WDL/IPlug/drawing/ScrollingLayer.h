#pragma once
// A layer of pixels that a scrolling display keeps between frames. When what the display shows
// has only moved sideways by whole pixels, and changed at one end, the kept pixels move and
// only the changed end is drawn again: a history graph that advances a pixel or two per frame
// then costs a narrow strip of its shapes and one paint of the layer, instead of all its curves
// over the whole graph. The pixels do not move in memory: the layer's columns are a ring whose
// start moves on. Each column knows the rows it has ink in, so the paint covers only the box
// of what is drawn (nothing at all over silence).
//
// The layer lies in the pixel grid of the context it is painted on (same device scale, same
// transform up to a whole-pixel offset), so its pixels land one to one; it is painted back with
// the over operator through the window's clip. What is drawn into it is drawn on a context of
// its own, starting from a neutral drawing state (no opacity, saturation or brightness
// adjustment): a display draws through the layer only while the window's context is neutral
// too. Cairo on image targets with transforms that keep the axes only: elsewhere Place says no
// and the caller draws directly. GUI thread.
#include <cairo/cairo.h>

#include <functional>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"

class ScrollingLayer
{
public:
  ScrollingLayer() = default;
  ~ScrollingLayer();
  ScrollingLayer(const ScrollingLayer&) = delete;
  ScrollingLayer& operator=(const ScrollingLayer&) = delete;

  // Whether layers are used at all (tests and benchmarks compare with direct drawing).
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Puts the layer over the user rectangle (l, t, r, b) of the window context, in its pixel
  // grid. A layer placed elsewhere before, or under another transform or scale, loses its
  // pixels. False, and the layer dropped, when the context cannot take a layer.
  bool Place(const DrawContext& window, double l, double t, double r, double b);
  // Whether the layer holds pixels drawn since it was placed where it is.
  bool HasPixels() const { return mSurface && mHasPixels; }
  // Whether any of its pixels has ink: a layer without shows nothing where it is painted.
  bool HasInk() const;
  int Width() const { return mWidth; }
  // The layer column (a fractional pixel position) of a user x, and pixels per user unit.
  double ColumnOf(double userX) const { return mScaleX * userX + mOffsetX - mOriginX; }
  double PixelsPerUnit() const { return mScaleX; }

  // Moves the pixels `pixels` columns to the left (0 .. Width()); the columns uncovered on the
  // right become transparent.
  void Scroll(int pixels);
  // Clears columns fromColumn .. toColumn - 1 and calls `draw` with the layer's context,
  // clipped to them, whose user space is the window's moved right by `offsetPixels` pixels:
  // what is drawn on it lands where it would on the window, that far to the right. Columns
  // that wrap round the ring's end take a second call. Nothing when the layer is not placed.
  void Draw(int fromColumn, int toColumn, double offsetPixels, const std::function<void(DrawContext&)>& draw);
  // Paints the layer onto the window context through the window's current clip.
  void Paint(DrawContext& window) const;
  void Drop();

private:
  // Physical column of a layer column.
  int Physical(int column) const { return (column + mStart) % mWidth; }
  // Clears physical columns [p0, p1) and forgets their ink.
  void Clear(int p0, int p1);
  // Finds the rows with ink in physical columns [p0, p1).
  void ReadInk(int p0, int p1);
  // Paints physical columns [p0, p1) at window pixel column windowX, where they have ink.
  void PaintStretch(cairo_t* cr, int p0, int p1, int windowX) const;

  cairo_surface_t* mSurface = nullptr;
  DrawContext* mContext = nullptr;
  const cairo_surface_t* mTarget = nullptr;  // compared, not held
  double mDeviceScaleX = 1, mDeviceScaleY = 1;
  double mScaleX = 1, mScaleY = 1, mOffsetX = 0, mOffsetY = 0;  // user to window pixels
  int mOriginX = 0, mOriginY = 0;                              // window pixel of column 0, row 0
  int mWidth = 0, mHeight = 0;
  int mStart = 0;                      // physical column of layer column 0
  std::vector<int> mInkTop, mInkEnd;   // per physical column; top >= end: no ink
  bool mHasPixels = false;
};
