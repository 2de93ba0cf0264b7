/*
 * Keeps drawn pixels in an image surface and paints them back one to one over a window, so a
 * scrolled display redraws only its new columns. Place comes first: it fixes the pixel grid and
 * keeps or creates the surface. Scroll then moves mStart round the ring, Draw fills columns, and
 * Paint copies the ring back in two stretches. Callers count in layer columns, while Clear,
 * ReadInk and PaintStretch take physical ones. Clear and ReadInk keep the ink rows in step with
 * the pixels, and PaintStretch relies on them.
 */
#include "WDL/IPlug/drawing/ScrollingLayer.h"

#include "WDL/IPlug/drawing/DrawSurface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Read on every Place, so switching it off drops a layer at its next Place, not at once.
std::atomic<bool> gEnabled{true};

// Larger layers than this are not worth their memory: the display draws directly.
constexpr int kMaxSide = 16384;

}  // namespace

void ScrollingLayer::SetEnabled(bool enabled) { gEnabled.store(enabled); }
bool ScrollingLayer::Enabled() { return gEnabled.load(); }

ScrollingLayer::~ScrollingLayer() { Drop(); }

void ScrollingLayer::Drop()
{
  if (mContext)
  {
    // Fetched before the context is destroyed, because mContext cannot be read afterwards.
    DrawSurface* record = mContext->target;
    DrawContext::Destroy(mContext);  // destroys the cairo context it took over
    if (record)
      DrawSurface::Destroy(nullptr, record);
  }
  mContext = nullptr;
  if (mSurface)
    cairo_surface_destroy(mSurface);
  mSurface = nullptr;
  mTarget = nullptr;
  mWidth = mHeight = 0;
  mStart = 0;
  mInkTop.clear();
  mInkEnd.clear();
  mHasPixels = false;
}

bool ScrollingLayer::Place(const DrawContext& window, double l, double t, double r, double b)
{
  cairo_t* cr = window.cairo;
  bool usable = Enabled() && window.backend == kDrawBackendCairo && cr && cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
                !window.states.empty();
  cairo_surface_t* target = usable ? cairo_get_group_target(cr) : nullptr;
  // Inside a group (a picture being recorded) the layer would land in the group, not the window.
  usable = usable && target == cairo_get_target(cr) && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
  if (usable)
  {
    const DrawState& s = window.Top();
    // Paint copies the pixels unadjusted, so any adjustment set on the window would be lost.
    usable = s.opacity == 1 && s.saturation == 1 && s.brightness == 1 && s.op == 2;
  }
  cairo_matrix_t m;
  if (usable)
  {
    window.GetDeviceMatrix(m);
    // Rotation, shear or mirroring would break the rule that one pixel column is one range of user
    // x.
    usable = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
  }
  if (!usable)
  {
    Drop();
    return false;
  }
  // Rounded outwards so that partly covered edge pixels belong to the layer: with scale 1.5 and
  // offset 0.25, user 10 to 20 maps to 15.25 to 30.25 and takes pixels 15 to 31, a width of 16.
  const double px0 = std::floor(m.xx * l + m.x0), px1 = std::ceil(m.xx * r + m.x0);
  const double py0 = std::floor(m.yy * t + m.y0), py1 = std::ceil(m.yy * b + m.y0);
  // The negated form also rejects NaN, and the limits keep the casts to int below in range.
  if (!(px1 - px0 >= 1 && py1 - py0 >= 1 && px1 - px0 <= kMaxSide && py1 - py0 <= kMaxSide) ||
      std::fabs(px0) > 1e7 || std::fabs(py0) > 1e7)
  {
    Drop();
    return false;
  }
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  const int ox = static_cast<int>(px0), oy = static_cast<int>(py0);
  const int w = static_cast<int>(px1 - px0), h = static_cast<int>(py1 - py0);
  // Kept pixels are valid only on exactly the same grid; even a fractional change of offset would
  // shift their antialiasing.
  if (mSurface && (mTarget != target || mDeviceScaleX != sx || mDeviceScaleY != sy || mScaleX != m.xx ||
                   mScaleY != m.yy || mOffsetX != m.x0 || mOffsetY != m.y0 || mOriginX != ox || mOriginY != oy ||
                   mWidth != w || mHeight != h))
    Drop();
  if (!mSurface)
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
      // cairo reports failure through the status of a non-null object, which still has to be
      // destroyed.
      cairo_surface_destroy(surface);
      return false;
    }
    cairo_surface_set_device_scale(surface, sx, sy);
    cairo_t* layerCairo = cairo_create(surface);
    if (cairo_status(layerCairo) != CAIRO_STATUS_SUCCESS)
    {
      cairo_destroy(layerCairo);
      cairo_surface_destroy(surface);
      return false;
    }
    mSurface = surface;
    mContext = DrawContext::CreateForCairo(layerCairo);
    mHasPixels = false;
    mStart = 0;
    // A new image surface is transparent, so each column starts with top at h and end at 0,
    // meaning no ink.
    mInkTop.assign(static_cast<size_t>(w), h);
    mInkEnd.assign(static_cast<size_t>(w), 0);
  }
  mTarget = target;
  mDeviceScaleX = sx;
  mDeviceScaleY = sy;
  mScaleX = m.xx;
  mScaleY = m.yy;
  mOffsetX = m.x0;
  mOffsetY = m.y0;
  mOriginX = ox;
  mOriginY = oy;
  mWidth = w;
  mHeight = h;
  return true;
}

void ScrollingLayer::Clear(int p0, int p1)
{
  if (p1 <= p0)
    return;
  // Memory is written directly, so cairo must finish pending drawing first and be told of the
  // change afterwards.
  cairo_surface_flush(mSurface);
  unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  for (int y = 0; y < mHeight; ++y)
    std::memset(data + static_cast<ptrdiff_t>(y) * stride + static_cast<size_t>(p0) * 4u, 0,
                static_cast<size_t>(p1 - p0) * 4u);
  cairo_surface_mark_dirty(mSurface);
  for (int p = p0; p < p1; ++p)
  {
    mInkTop[static_cast<size_t>(p)] = mHeight;
    mInkEnd[static_cast<size_t>(p)] = 0;
  }
}

// Searches each column from both ends for a non-zero pixel; gaps between count as ink. With ink in
// rows 3 and 6 only, top is 3 and end is 7. An empty column gives top and end both equal to
// mHeight. The surface must be flushed before the call.
void ScrollingLayer::ReadInk(int p0, int p1)
{
  const unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  auto at = [&](int x, int y) {
    return *reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride + static_cast<size_t>(x) * 4u);
  };
  for (int x = p0; x < p1; ++x)
  {
    int top = 0;
    while (top < mHeight && at(x, top) == 0)
      ++top;
    int end = mHeight;
    while (end > top && at(x, end - 1) == 0)
      --end;
    mInkTop[static_cast<size_t>(x)] = top;
    mInkEnd[static_cast<size_t>(x)] = end;
  }
}

void ScrollingLayer::Scroll(int pixels)
{
  if (!mSurface || pixels <= 0)
    return;
  pixels = std::min(pixels, mWidth);
  // The columns that leave on the left come back on the right, empty.
  const int p0 = mStart;
  // With width 100, start 90 and 20 pixels, the start becomes 10 and columns 90 to 99 and 0 to 9
  // are cleared. A scroll by the full width leaves the start alone and clears everything.
  mStart = (mStart + pixels) % mWidth;
  if (p0 + pixels <= mWidth)
    Clear(p0, p0 + pixels);
  else
  {
    Clear(p0, mWidth);
    Clear(0, p0 + pixels - mWidth);
  }
}

void ScrollingLayer::Draw(int fromColumn, int toColumn, double offsetPixels,
                          const std::function<void(DrawContext&)>& draw)
{
  if (!mSurface || !mContext)
    return;
  fromColumn = std::clamp(fromColumn, 0, mWidth);
  toColumn = std::clamp(toColumn, fromColumn, mWidth);
  if (toColumn == fromColumn)
    return;
  // One stretch of memory, or two when the columns wrap round the ring's end.
  const int p0 = Physical(fromColumn);
  const int count = toColumn - fromColumn;
  // Each row holds first column, end column and the shift from layer to physical columns. With
  // width 100 and start 90, layer columns 5 to 24 give {95, 100, 90} and {0, 15, -10}.
  const int stretches[2][3] = {{p0, std::min(mWidth, p0 + count), p0 - fromColumn},
                               {0, std::max(0, p0 + count - mWidth), p0 - fromColumn - mWidth}};
  DrawContext& c = *mContext;
  for (const auto& stretch : stretches)
  {
    if (stretch[1] <= stretch[0])
      continue;
    Clear(stretch[0], stretch[1]);
    c.Save();
    // Window pixels, less the layer's origin, plus the offset and the ring's shift, in the
    // layer's own device scale.
    const double shiftX = mOffsetX - mOriginX + offsetPixels + stretch[2];
    cairo_matrix_t ctm;
    // cairo applies the surface's device scale on top of this matrix, so it is divided out here: 3
    // pixels per unit at device scale 2 needs a matrix scale of 1.5.
    cairo_matrix_init(&ctm, mScaleX / mDeviceScaleX, 0, 0, mScaleY / mDeviceScaleY, shiftX / mDeviceScaleX,
                      (mOffsetY - mOriginY) / mDeviceScaleY);
    cairo_set_matrix(c.cairo, &ctm);
    c.NewPath();
    // Inverts the mapping so the clip edges fall on whole pixels and neighbouring columns stay
    // untouched.
    const double userLeft = (stretch[0] - shiftX) / mScaleX, userRight = (stretch[1] - shiftX) / mScaleX;
    const double userTop = -(mOffsetY - mOriginY) / mScaleY, userBottom = (mHeight - (mOffsetY - mOriginY)) / mScaleY;
    c.Clip(userLeft, userTop, userRight - userLeft, userBottom - userTop);
    draw(c);
    c.NewPath();
    c.Restore();
    // ReadInk looks at the image memory directly, so the drawing must have reached it.
    cairo_surface_flush(mSurface);
    ReadInk(stretch[0], stretch[1]);
  }
  mHasPixels = true;
}

void ScrollingLayer::PaintStretch(cairo_t* cr, int p0, int p1, int windowX) const
{
  // The box of the stretch's ink.
  int left = p1, right = p0, top = mHeight, end = 0;
  for (int p = p0; p < p1; ++p)
  {
    const int t = mInkTop[static_cast<size_t>(p)], e = mInkEnd[static_cast<size_t>(p)];
    if (t >= e)
      continue;
    left = std::min(left, p);
    right = p + 1;
    top = std::min(top, t);
    end = std::max(end, e);
  }
  if (right <= left || end <= top)
    return;
  cairo_save(cr);
  // Whole pixels onto whole pixels: positions in the window's own device scale.
  cairo_rectangle(cr, (windowX + left - p0) / mDeviceScaleX, (mOriginY + top) / mDeviceScaleY,
                  (right - left) / mDeviceScaleX, (end - top) / mDeviceScaleY);
  cairo_clip(cr);
  // Puts physical column p0 at windowX: with p0 90 and windowX 40, column 95 lands on pixel 45.
  cairo_set_source_surface(cr, mSurface, (windowX - p0) / mDeviceScaleX, mOriginY / mDeviceScaleY);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

bool ScrollingLayer::HasInk() const
{
  if (!HasPixels())
    return false;
  for (size_t p = 0; p < mInkTop.size(); ++p)
    if (mInkTop[p] < mInkEnd[p])
      return true;
  return false;
}

void ScrollingLayer::Paint(DrawContext& window) const
{
  if (!mSurface || !mHasPixels || !window.cairo)
    return;
  cairo_t* cr = window.cairo;
  cairo_save(cr);
  // Drops the user transform but not the surface's device scale, which is why PaintStretch divides
  // by it. The window's clip stays in force.
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Layer columns 0 .. Width() - start - 1 lie at the ring's start, the rest at its beginning.
  PaintStretch(cr, mStart, mWidth, mOriginX);
  PaintStretch(cr, 0, mStart, mOriginX + mWidth - mStart);
  cairo_restore(cr);
}
