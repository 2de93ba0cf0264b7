#pragma once
// Turns a value into a colour through a list of colour stops (the loudness, true-peak and
// dynamics colour zones), and renders that mapping into one-pixel strips the painters use as
// paint: a one-pixel-high strip whose columns follow a curve's values (vertical colour zones)
// and a one-pixel-wide strip whose rows follow a value axis. Drawing thread only.
#include <cstdint>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/util/IPlugStructs.h"

class GraphImageRenderer
{
public:
  GraphImageRenderer() = default;
  ~GraphImageRenderer();
  GraphImageRenderer(const GraphImageRenderer&) = delete;
  GraphImageRenderer& operator=(const GraphImageRenderer&) = delete;

  static constexpr int32_t kMaxStripWidth = 32000;
  static constexpr int32_t kLookupSize = 2048;

  std::vector<double> stopPositions;  // ascending
  std::vector<Color> stopColors;
  std::vector<double> previousPositions;
  std::vector<Color> previousColors;
  std::vector<uint32_t> pixels;
  DrawSurface* surface = nullptr;  // owned
  std::vector<uint32_t> tilePixels;
  DrawSurface* tileSurface = nullptr;  // owned
  int32_t tileWidth = 0, tileRows = 0, tileMargin = 0;
  int32_t stripColumns = 0;   // width of the last column strip in pixels
  double stripScale = 1.0;    // its scale (above 1 only for strips wider than the maximum)
  int32_t maxStripWidth = kMaxStripWidth;
  int32_t lookupSize = kLookupSize;
  bool normalise = false;
  double scaleTop = 0;
  double scaleRange = 1.0;
  std::vector<uint32_t> lookup;

  // Appends when the position is at least the last stop; else inserts before the first stop at
  // or above it.
  void AddStop(double position, const Color& color);
  // Empties both stop lists (the lookup table and the previous lists stay).
  void ClearStops();
  // The colour between the neighbouring stops of x; `color` is left alone without stops. A NaN
  // value takes the first colour.
  void StopColorAt(double x, Color& color) const;
  // Rebuilds the lookup table when the stops differ from those it was built from.
  void UpdateLookupTable(const DrawContext& ctx);
  // The packed colour of x for the context's back end (from the table when built). A NaN value
  // gives table entry 0 (the first colour).
  uint32_t ColorAt(const DrawContext& ctx, double x) const;
  // A one-pixel-high strip, one pixel per column of the rectangle (at least `requestedWidth`
  // pixels wide), coloured by the values. Returns the renderer's surface (nullptr when nothing
  // could be built).
  DrawSurface* BuildColumnStrip(DrawContext& ctx, const float* values, int64_t n, double left, double top,
                                double right, double bottom, double requestedWidth);
  // A one-pixel-wide strip, one pixel per row of the rectangle; row i has the colour of
  // i / (rows - 1) x rangeMaximum (a single row takes the colour of 0).
  DrawSurface* BuildRowStrip(DrawContext& ctx, double rangeMaximum, double left, double top, double right,
                             double bottom);
  // The last column strip repeated over `rows` rows and `margin` extra columns on each side
  // (the outer columns repeat the strip's first and last pixel, as the strip's padding does), to
  // be placed at (left - margin, top - margin): the same paint as the one-row strip, but one the
  // compositor can copy row by row instead of resampling every pixel. Built again only when the
  // strip changed. nullptr when there is no strip or it is scaled (wider than the maximum).
  DrawSurface* BuildColumnTile(DrawContext& ctx, int32_t rows, int32_t margin);
  // The last column strip as the paint of a horizontal linear gradient from `left` over the
  // strip's width (at height y): a stop at the centre of each pixel, where the strip's bilinear
  // filtering puts the pixel's own colour, leaving out the inner pixels of a run of one colour.
  // It paints what the strip placed at `left` paints, for targets on which an image one pixel
  // high does not survive scaling (an SVG page drawn smaller by its reader). Cairo back end; a
  // solid transparent paint when there is no strip.
  DrawPattern ColumnStripGradient(double left, double y) const;
  // Destroys the strip and tile surfaces (the pixels stay).
  void ReleaseSurface();

  // Packs a colour for a back end: cairo A R G B, GPU A B G R, none 0.
  static uint32_t Pack(DrawBackend backend, const Color& c);

private:
  double Lookup(double v) const { return normalise ? (v - (scaleTop - scaleRange)) / scaleRange : v; }
  DrawSurface* Refresh(DrawContext& ctx, int32_t width, int32_t height, int32_t stride, double scale);
};
