/*
 * Maps values to packed colours through ascending stops and writes them into pixel buffers that
 * back drawing surfaces. After the stops change, UpdateLookupTable has to run before a strip is
 * built, or ColorAt keeps answering from the old table. The strip builders fill `pixels` through
 * ColorAt and hand the buffer to Refresh, which creates the surface or flushes the existing one.
 * BuildColumnTile and ColumnStripGradient compute no colours of their own: they reread the pixels
 * and the width left by the last BuildColumnStrip.
 */
#include "meter/gui/displays/GraphImageRenderer.h"

#include <algorithm>
#include <cmath>

#include "meter/gui/displays/ArrayPath.h"

GraphImageRenderer::~GraphImageRenderer() { ReleaseSurface(); }

// Clears the pointers after destroying, so a repeated call, or the destructor after it, does
// nothing. The tile goes too, as it is a copy of the strip.
void GraphImageRenderer::ReleaseSurface()
{
  if (surface)
    DrawSurface::Destroy(nullptr, surface);
  surface = nullptr;
  if (tileSurface)
    DrawSurface::Destroy(nullptr, tileSurface);
  tileSurface = nullptr;
  tileWidth = tileRows = tileMargin = 0;
}

DrawSurface* GraphImageRenderer::BuildColumnTile(DrawContext& ctx, int32_t rows, int32_t margin)
{
  // A row strip leaves stripColumns at 0 and so ends here as well.
  if (!surface || stripColumns <= 0 || stripScale != 1.0 || rows <= 0 || margin < 0 || ctx.backend != kDrawBackendCairo)
    return nullptr;
  const int32_t width = stripColumns + 2 * margin;
  const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const size_t words = static_cast<size_t>(stride / 4);
  const uint32_t* row = pixels.data();
  // A tile of another shape is dropped before tilePixels is resized below. A surviving tile
  // therefore has the same dimensions, the resize keeps its length, and the memory the surface was
  // created from does not move.
  if (tileSurface && (tileWidth != width || tileRows != rows || tileMargin != margin))
  {
    DrawSurface::Destroy(nullptr, tileSurface);
    tileSurface = nullptr;
  }
  // The tile's first row, past the margin, still holds the strip it was built from, so comparing
  // one row tells whether all rows are current.
  const bool same = tileSurface && std::equal(row, row + stripColumns, tilePixels.data() + margin);
  if (!same)
  {
    tilePixels.resize(words * static_cast<size_t>(rows));
    uint32_t* first = tilePixels.data();
    // With 100 columns and a margin of 2, the row is 104 pixels: two copies of the first pixel,
    // the strip, two copies of the last. The other rows are copies of this one, a stride apart.
    std::fill(first, first + margin, row[0]);
    std::copy(row, row + stripColumns, first + margin);
    std::fill(first + margin + stripColumns, first + width, row[stripColumns - 1]);
    for (int32_t y = 1; y < rows; ++y)
      std::copy(first, first + width, first + static_cast<size_t>(y) * words);
  }
  if (!tileSurface)
  {
    tileSurface = DrawSurface::CreateForPixels(&ctx, tilePixels.data(), width, rows, stride, 1.0);
    tileWidth = width;
    tileRows = rows;
    tileMargin = margin;
  }
  else if (!same && tileSurface->cairoSurface)
    cairo_surface_mark_dirty(tileSurface->cairoSurface);
  return tileSurface;
}

void GraphImageRenderer::AddStop(double position, const Color& color)
{
  if (stopPositions.empty() || position >= stopPositions.back())
  {
    stopPositions.push_back(position);
    stopColors.push_back(color);
    return;
  }
  const auto it = std::lower_bound(stopPositions.begin(), stopPositions.end(), position);
  // The index is taken before the insert, which can invalidate the iterator. Both lists must grow
  // at the same index, since a stop's colour is found by its position's index.
  const auto k = it - stopPositions.begin();
  stopPositions.insert(it, position);
  stopColors.insert(stopColors.begin() + k, color);
}

void GraphImageRenderer::ClearStops()
{
  // As the table and the previous lists survive, refilling with identical stops lets
  // UpdateLookupTable return without rebuilding.
  stopPositions.clear();
  stopColors.clear();
}

void GraphImageRenderer::StopColorAt(double x, Color& color) const
{
  const size_t count = std::min(stopPositions.size(), stopColors.size());
  if (count == 0)
    return;
  // NaN fails every comparison, so without this test the searches below would run off the end and
  // pick the last colour.
  if (count == 1 || std::isnan(x))
  {
    color = stopColors[0];
    return;
  }
  size_t i = 0;
  double f = 0.0;
  // The two searches differ only for an x exactly on a stop, which shows when two stops share a
  // position. With stops 0, 0.5, 0.5 and 1 and x = 0.5, the normalised search ends at the first
  // 0.5 and gives its colour, while the other passes both and gives the second's colour.
  if (normalise)
  {
    while (i < count && !(stopPositions[i] >= x))
      ++i;
  }
  else
  {
    while (i < count && !(stopPositions[i] > x))
      ++i;
  }
  if (i == 0)
  {
    color = stopColors[0];
    return;
  }
  if (i == count)
  {
    color = stopColors[count - 1];
    return;
  }
  const double p0 = stopPositions[i - 1], p1 = stopPositions[i];
  if (normalise)
    f = (p1 - p0 > 0) ? std::clamp((x - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
  else
    f = (p1 != p0) ? (x - p0) / (p1 - p0) : 0.0;
  const Color& c0 = stopColors[i - 1];
  const Color& c1 = stopColors[i];
  // The change is truncated towards zero: from 200 to 101 at f = 0.5 it is -49.5, cut to -49,
  // giving 151.
  auto mix = [f](int32_t a, int32_t b) { return a + static_cast<int32_t>(std::trunc((b - a) * f)); };
  color = Color(mix(c0.A, c1.A), mix(c0.R, c1.R), mix(c0.G, c1.G), mix(c0.B, c1.B));
}

uint32_t GraphImageRenderer::Pack(DrawBackend backend, const Color& c)
{
  // Clamped so that an out-of-range channel cannot spill into its neighbour's bits. Opaque (R 255,
  // G 128, B 0) packs to FFFF8000 for cairo and FF0080FF for NanoVG.
  auto b = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  if (backend == kDrawBackendCairo)
    return b(c.A) << 24 | b(c.R) << 16 | b(c.G) << 8 | b(c.B);
  if (backend == kDrawBackendNanoVG)
    return b(c.A) << 24 | b(c.B) << 16 | b(c.G) << 8 | b(c.R);
  return 0;
}

void GraphImageRenderer::UpdateLookupTable(const DrawContext& ctx)
{
  if (stopPositions == previousPositions && stopColors == previousColors)
    return;
  previousPositions = stopPositions;
  previousColors = stopColors;
  if (stopColors.empty())
    return;
  lookup.assign(static_cast<size_t>(lookupSize), 0u);
  const double first = stopPositions.front(), last = stopPositions.back();
  if (!(last - first > 0))
    return;
  for (int32_t i = 0; i < lookupSize; ++i)
  {
    Color c;
    // Dividing by lookupSize - 1 puts the first stop at entry 0 and the last stop at the final
    // entry.
    StopColorAt(first + (last - first) / (lookupSize - 1) * i, c);
    lookup[static_cast<size_t>(i)] = Pack(ctx.backend, c);
  }
}

uint32_t GraphImageRenderer::ColorAt(const DrawContext& ctx, double x) const
{
  if (static_cast<int32_t>(lookup.size()) == lookupSize && !stopPositions.empty())
  {
    const double first = stopPositions.front(), last = stopPositions.back();
    if (std::isnan(x) || x <= first || last - first <= 0)
      return lookup[0];
    if (x >= last)
      return lookup[static_cast<size_t>(lookupSize - 1)];
    // Truncates to the entry at or below x: with stops from -40 to 0 and 2048 entries, x = -10
    // gives 30 / 40 * 2047 = 1535.25, so entry 1535. NaN and values outside the stops were handled
    // above, which keeps the cast and the index in range.
    return lookup[static_cast<size_t>(std::trunc((x - first) / (last - first) * (lookupSize - 1)))];
  }
  Color c;
  StopColorAt(x, c);
  return Pack(ctx.backend, c);
}

// The size arguments count only at creation; an existing surface keeps its shape and is flushed
// after its pixels changed. That is why the builders release it when the buffer length changes.
DrawSurface* GraphImageRenderer::Refresh(DrawContext& ctx, int32_t width, int32_t height, int32_t stride, double scale)
{
  if (surface)
  {
    DrawSurface::Flush(&ctx, surface);
    return surface;
  }
  surface = DrawSurface::CreateForPixels(&ctx, pixels.data(), width, height, stride, scale);
  return surface;
}

DrawSurface* GraphImageRenderer::BuildColumnStrip(DrawContext& ctx, const float* values, int64_t n, double left,
                                                  double top, double right, double bottom, double requestedWidth)
{
  const double c = right - left;
  // Written as a negation so that a NaN width is refused too. The previous strip, if there is one,
  // is returned unchanged.
  if (!(c > 0) || n <= 0 || !values)
    return surface;
  const double b = std::max(requestedWidth, c);
  // A width of 64000 is held to 32000 pixels with a scale of 2; up to the maximum the scale stays
  // 1.
  const double scale = std::max(1.0, b / maxStripWidth);
  const int32_t columns = static_cast<int32_t>(std::ceil(std::min<double>(maxStripWidth, c)));
  const int32_t stripWidth = static_cast<int32_t>(std::ceil(std::min<double>(maxStripWidth, b)));
  const int32_t stride = ctx.backend == kDrawBackendNanoVG ? 4 * stripWidth
                                                           : cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, stripWidth);
  const size_t words = static_cast<size_t>(stride / 4);
  if (pixels.size() != words)
  {
    // Released before the buffer is reassigned, because the surface was created from its memory.
    ReleaseSurface();
    pixels.assign(words, 0u);
  }
  // Values per pixel. A single value gives 0, so every column reads values[0].
  const double o = static_cast<double>(n - 1) / std::min<double>(maxStripWidth, c);
  for (int32_t u = 0; u < columns && u < static_cast<int32_t>(words); ++u)
  {
    const double a = u * o;
    const int64_t e = std::min<int64_t>(static_cast<int64_t>(std::trunc(a)), n - 1);
    const int64_t f = std::min<int64_t>(static_cast<int64_t>(std::trunc((u + 1) * o)), n - 1);
    // The squared fraction keeps the blend closer to the left value. With 151 values over 300
    // pixels the step is 0.5: column 5 lies at 2.5, reads values 2 and 3, and takes 0.25 of the
    // second colour rather than half.
    const double g = (a - std::floor(a)) * (a - std::floor(a));
    const uint32_t k = ColorAt(ctx, Lookup(RoundToTenth(values[e])));
    const uint32_t m = ColorAt(ctx, Lookup(RoundToTenth(values[f])));
    uint32_t px = 0;
    // Blends byte by byte, so the same loop works for either back end's channel order.
    for (int shift = 0; shift < 32; shift += 8)
    {
      const double kb = (k >> shift) & 0xff, mb = (m >> shift) & 0xff;
      px |= static_cast<uint32_t>(std::trunc(kb * (1.0 - g) + mb * g)) << shift;
    }
    pixels[static_cast<size_t>(u)] = px;
  }
  stripColumns = stripWidth;
  stripScale = scale;
  return Refresh(ctx, stripWidth, 1, stride, scale);
}

DrawPattern GraphImageRenderer::ColumnStripGradient(double left, double y) const
{
  DrawPattern gradient;
  const int32_t n = std::min<int32_t>(stripColumns, static_cast<int32_t>(pixels.size()));
  if (n <= 0)
  {
    gradient.a = 0.0;
    return gradient;
  }
  const double width = n * stripScale;
  gradient.kind = kDrawPatternLinear;
  gradient.lx0 = left;
  gradient.ly0 = y;
  gradient.lx1 = left + width;
  gradient.ly1 = y;
  // False beyond either end, so the first and last pixels always get a stop. In a run A A A B,
  // only the second pixel is left out.
  const auto same = [&](int32_t a, int32_t b) { return a >= 0 && b < n && pixels[static_cast<size_t>(a)] == pixels[static_cast<size_t>(b)]; };
  for (int32_t u = 0; u < n; ++u)
  {
    if (same(u - 1, u) && same(u, u + 1))
      continue;
    // Cairo's pixels are premultiplied A R G B; stops take straight colour.
    const uint32_t p = pixels[static_cast<size_t>(u)];
    const double a = (p >> 24) / 255.0;
    // Divides the alpha back out: red 64 at alpha 128 becomes 0.5. Zero alpha gives 0 instead of a
    // division by zero, and the cap holds channels that exceed their alpha.
    const auto channel = [&](int shift) { return a > 0 ? std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a) : 0.0; };
    ColorStop stop;
    // For 4 pixels from left = 10 at scale 1, the first offset is 0.125, which lies at x = 10.5,
    // the pixel's centre.
    stop.offset = (u + 0.5) / n;
    stop.r = channel(16);
    stop.g = channel(8);
    stop.b = channel(0);
    stop.a = a;
    gradient.stops.push_back(stop);  // in ascending order already
  }
  return gradient;
}

DrawSurface* GraphImageRenderer::BuildRowStrip(DrawContext& ctx, double rangeMaximum, double left, double top,
                                               double right, double bottom)
{
  const int32_t rows = static_cast<int32_t>(std::ceil(bottom - top));
  if (rows <= 0)
    return surface;
  const int32_t stride = ctx.backend == kDrawBackendNanoVG ? 4 : cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, 1);
  const size_t words = static_cast<size_t>(stride / 4) * static_cast<size_t>(rows);
  if (pixels.size() != words)
  {
    ReleaseSurface();
    pixels.assign(words, 0u);
  }
  for (int32_t i = 0; i < rows; ++i)
  {
    // A single row has no spread to divide: it shows the colour of the axis start.
    const double v = rows > 1 ? static_cast<double>(i) / (rows - 1) * rangeMaximum : 0.0;
    pixels[static_cast<size_t>(i) * static_cast<size_t>(stride / 4)] = ColorAt(ctx, Lookup(RoundToTenth(v)));
  }
  // Marks that `pixels` no longer holds a column strip, so the tile and gradient functions do not
  // read these rows as columns.
  stripColumns = 0;
  return Refresh(ctx, 1, rows, stride, 1.0);
}
