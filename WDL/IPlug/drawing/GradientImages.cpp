#include "WDL/IPlug/drawing/GradientImages.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> gEnabled{true};

// What a source set from an image remembers: the gradient it stands for, the transform that
// gradient was to be locked to, and the pixels the image covers.
struct Lock
{
  cairo_pattern_t* gradient = nullptr;
  cairo_matrix_t ctm{};
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
const cairo_user_data_key_t kLockKey{};

void FreeLock(void* data)
{
  Lock* lock = static_cast<Lock*>(data);
  cairo_pattern_destroy(lock->gradient);
  delete lock;
}

bool KeepsAxes(const cairo_matrix_t& m)
{
  return m.xy == 0.0 && m.yx == 0.0 && m.xx != 0.0 && m.yy != 0.0 && std::isfinite(m.xx) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0);
}

// The current clip's extents in whole pixels (rounded outwards); false when empty or when a
// corner does not come out finite.
bool ClipPixels(cairo_t* cr, const cairo_matrix_t& toPixels, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
  double ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
  cairo_clip_extents(cr, &ux0, &uy0, &ux1, &uy1);
  double ax = ux0, ay = uy0, bx = ux1, by = uy1;
  cairo_matrix_transform_point(&toPixels, &ax, &ay);
  cairo_matrix_transform_point(&toPixels, &bx, &by);
  const double lx = std::floor(std::min(ax, bx)), ly = std::floor(std::min(ay, by));
  const double hx = std::ceil(std::max(ax, bx)), hy = std::ceil(std::max(ay, by));
  constexpr double kLimit = 1 << 24;
  if (!(lx > -kLimit && ly > -kLimit && hx < kLimit && hy < kLimit) || hx <= lx || hy <= ly)
    return false;
  x0 = static_cast<int32_t>(lx);
  y0 = static_cast<int32_t>(ly);
  x1 = static_cast<int32_t>(hx);
  y1 = static_cast<int32_t>(hy);
  return true;
}

}  // namespace

void GradientImages::UserToPixels(cairo_t* cr, cairo_matrix_t& m)
{
  cairo_get_matrix(cr, &m);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
  cairo_matrix_t scale;
  cairo_matrix_init_scale(&scale, sx, sy);
  cairo_matrix_multiply(&m, &m, &scale);
}

GradientImages::~GradientImages()
{
  for (Entry& e : mEntries)
    if (e.image)
      cairo_surface_destroy(e.image);
}

void GradientImages::SetEnabled(bool enabled) { gEnabled.store(enabled); }
bool GradientImages::Enabled() { return gEnabled.load(); }

size_t GradientImages::ImageCount() const
{
  return static_cast<size_t>(std::count_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return e.image; }));
}

size_t GradientImages::ImageBytes() const
{
  size_t bytes = 0;
  for (const Entry& e : mEntries)
    if (e.image)
      bytes += static_cast<size_t>(e.box.x1 - e.box.x0) * static_cast<size_t>(e.box.y1 - e.box.y0) * 4u;
  return bytes;
}

bool GradientImages::Key::operator==(const Key& k) const
{
  return std::equal(points, points + 4, k.points) && toPixels.xx == k.toPixels.xx && toPixels.yx == k.toPixels.yx &&
         toPixels.xy == k.toPixels.xy && toPixels.yy == k.toPixels.yy && toPixels.x0 == k.toPixels.x0 &&
         toPixels.y0 == k.toPixels.y0 && extend == k.extend && stops == k.stops;
}

bool GradientImages::ReadKey(cairo_t* cr, cairo_pattern_t* gradient, Key& key, Box& box)
{
  if (cairo_pattern_get_type(gradient) != CAIRO_PATTERN_TYPE_LINEAR)
    return false;
  // Only the pattern's own space being user space is handled.
  cairo_matrix_t own;
  cairo_pattern_get_matrix(gradient, &own);
  if (own.xx != 1.0 || own.yy != 1.0 || own.xy != 0.0 || own.yx != 0.0 || own.x0 != 0.0 || own.y0 != 0.0)
    return false;
  UserToPixels(cr, key.toPixels);
  if (!KeepsAxes(key.toPixels))
    return false;
  cairo_pattern_get_linear_points(gradient, &key.points[0], &key.points[1], &key.points[2], &key.points[3]);
  key.extend = static_cast<int32_t>(cairo_pattern_get_extend(gradient));
  int count = 0;
  cairo_pattern_get_color_stop_count(gradient, &count);
  if (count < 1)
    return false;
  key.stops.resize(static_cast<size_t>(count) * 5u);
  for (int i = 0; i < count; ++i)
  {
    double* s = &key.stops[static_cast<size_t>(i) * 5u];
    cairo_pattern_get_color_stop_rgba(gradient, i, &s[0], &s[1], &s[2], &s[3], &s[4]);
  }
  if (!ClipPixels(cr, key.toPixels, box.x0, box.y0, box.x1, box.y1))
    return false;
  // A vertical gradient's colour depends on the row alone, so its x placement is no part of
  // the key. While its clip is narrower than half the target, its image reaches as far again
  // as the clip on each side (within the target): a graph whose curve starts a little further
  // left at every frame keeps using one image.
  if (key.points[0] == key.points[2])
  {
    key.points[0] = key.points[2] = 0.0;
    key.toPixels.xx = 1.0;
    key.toPixels.x0 = 0.0;
    const int32_t width = box.x1 - box.x0;
    cairo_surface_t* target = cairo_get_target(cr);
    const int32_t right =
      cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE ? cairo_image_surface_get_width(target) : 0;
    if (width * 2 < right)
    {
      box.x0 = std::min(box.x0, std::max(0, box.x0 - width));
      box.x1 = std::max(box.x1, std::min(right, box.x1 + width));
    }
  }
  const size_t bytes = static_cast<size_t>(box.x1 - box.x0) * static_cast<size_t>(box.y1 - box.y0) * 4u;
  return bytes <= kBudgetBytes / 2;
}

GradientImages::Entry* GradientImages::Find(const Key& key, const Box& box)
{
  for (Entry& e : mEntries)
    if (e.box.Contains(box) && e.key == key)
      return &e;
  return nullptr;
}

cairo_surface_t* GradientImages::Render(cairo_pattern_t* gradient, const Key& key, const Box& box)
{
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.x1 - box.x0, box.y1 - box.y0);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(image);
    return nullptr;
  }
  // The image's pixel (i, j) is the target's pixel (x0 + i, y0 + j): the gradient is painted
  // through the same user space, so every pixel gets the colour it would get on the target.
  cairo_t* cr = cairo_create(image);
  cairo_matrix_t m = key.toPixels, shift;
  cairo_matrix_init_translate(&shift, -box.x0, -box.y0);
  cairo_matrix_multiply(&m, &m, &shift);
  cairo_set_matrix(cr, &m);
  cairo_set_source(cr, gradient);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(image);
  if (!ok)
  {
    cairo_surface_destroy(image);
    return nullptr;
  }
  return image;
}

void GradientImages::Forget(size_t index)
{
  if (mEntries[index].image)
    cairo_surface_destroy(mEntries[index].image);
  mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(index));
}

void GradientImages::MakeRoom(size_t bytes)
{
  while (!mEntries.empty() && ImageBytes() + bytes > kBudgetBytes)
  {
    size_t oldest = mEntries.size();
    for (size_t i = 0; i < mEntries.size(); ++i)
      if (mEntries[i].image && (oldest == mEntries.size() || mEntries[i].lastUse < mEntries[oldest].lastUse))
        oldest = i;
    if (oldest == mEntries.size())
      return;
    Forget(oldest);
  }
}

bool GradientImages::SetSource(cairo_t* cr, cairo_pattern_t* gradient)
{
  if (!Enabled() || !cr || !gradient || cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  Key key;
  Box box;
  if (!ReadKey(cr, gradient, key, box))
    return false;
  ++mClock;
  // Images no draw has asked for in a long while are let go.
  for (size_t i = mEntries.size(); i-- > 0;)
    if (mEntries[i].lastUse + kIdleUses < mClock)
      Forget(i);
  Entry* e = Find(key, box);
  if (!e)
  {
    // Seen once: remembered, drawn as a gradient. The oldest such memory goes first.
    if (static_cast<size_t>(std::count_if(mEntries.begin(), mEntries.end(), [](const Entry& x) { return !x.image; })) >=
        kMaxSeen)
    {
      size_t oldest = mEntries.size();
      for (size_t i = 0; i < mEntries.size(); ++i)
        if (!mEntries[i].image && (oldest == mEntries.size() || mEntries[i].lastUse < mEntries[oldest].lastUse))
          oldest = i;
      Forget(oldest);
    }
    mEntries.push_back(Entry{std::move(key), box, nullptr, mClock});
    return false;
  }
  e->lastUse = mClock;
  if (!e->image)
  {
    const Box b = e->box;
    const size_t bytes = static_cast<size_t>(b.x1 - b.x0) * static_cast<size_t>(b.y1 - b.y0) * 4u;
    const uint64_t stamp = e->lastUse;
    MakeRoom(bytes);
    // MakeRoom may have moved the entries: find this one again by its stamp.
    e = nullptr;
    for (Entry& x : mEntries)
      if (!x.image && x.lastUse == stamp && x.box == b)
        e = &x;
    if (!e)
      return false;
    e->image = Render(gradient, e->key, b);
    if (!e->image)
      return false;
  }

  cairo_pattern_t* source = cairo_pattern_create_for_surface(e->image);
  cairo_matrix_t m, shift;
  UserToPixels(cr, m);
  cairo_matrix_init_translate(&shift, -e->box.x0, -e->box.y0);
  cairo_matrix_multiply(&m, &m, &shift);
  cairo_pattern_set_matrix(source, &m);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_NONE);
  Lock* lock = new Lock();
  lock->gradient = cairo_pattern_reference(gradient);
  cairo_get_matrix(cr, &lock->ctm);
  lock->x0 = e->box.x0;
  lock->y0 = e->box.y0;
  lock->x1 = e->box.x1;
  lock->y1 = e->box.y1;
  if (cairo_pattern_set_user_data(source, &kLockKey, lock, &FreeLock) != CAIRO_STATUS_SUCCESS)
  {
    FreeLock(lock);
    cairo_pattern_destroy(source);
    return false;
  }
  cairo_set_source(cr, source);
  cairo_pattern_destroy(source);
  return true;
}

void GradientImages::BeforePaint(cairo_t* cr)
{
  if (!cr)
    return;
  cairo_pattern_t* source = cairo_get_source(cr);
  const Lock* lock = static_cast<const Lock*>(cairo_pattern_get_user_data(source, &kLockKey));
  if (!lock)
    return;
  cairo_matrix_t m;
  UserToPixels(cr, m);
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (KeepsAxes(m) && ClipPixels(cr, m, x0, y0, x1, y1) && x0 >= lock->x0 && y0 >= lock->y0 && x1 <= lock->x1 &&
      y1 <= lock->y1)
    return;
  // The gradient, locked to the transform it was set under.
  cairo_matrix_t now;
  cairo_get_matrix(cr, &now);
  cairo_pattern_t* gradient = cairo_pattern_reference(lock->gradient);
  cairo_set_matrix(cr, &lock->ctm);
  cairo_set_source(cr, gradient);  // releases the image source, and with it `lock`
  cairo_set_matrix(cr, &now);
  cairo_pattern_destroy(gradient);
}
