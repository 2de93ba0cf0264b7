#pragma once
// Linear gradients painted from images of themselves. pixman composites a gradient source
// through its general path, fetching and blending every pixel; a plain image source goes
// through its fast paths. A gradient that a control sets at every frame (the zone colours
// under a scrolling curve) is therefore rendered once into an image over the clip box it is
// used in, and the image, placed on the same pixel grid, becomes the source instead. The image
// holds the gradient's own pixels, so what is painted is the same.
//
// An image only covers the clip box it was made for. Before each paint, a source whose image
// does not cover the clip of that moment is set back to its gradient, locked to the transform
// it was set under, as cairo would have kept it.
//
// Only on image targets, under transforms that keep the axes (scales and translations), and
// for gradients set a second time: a gradient drawn once costs no image. A vertical gradient's
// image reaches beyond its clip on both sides, so that a clip moving sideways keeps it. The
// images are kept least recently used first within a byte budget, and let go when no draw has
// used them for a while. GUI thread (the thread of the context).
#include <cairo/cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class GradientImages
{
public:
  GradientImages() = default;
  ~GradientImages();
  GradientImages(const GradientImages&) = delete;
  GradientImages& operator=(const GradientImages&) = delete;

  // Sets on cr the image of `gradient` (a linear pattern defined in cr's current user space)
  // when one is kept or made now; false when the gradient must be set itself.
  bool SetSource(cairo_t* cr, cairo_pattern_t* gradient);
  // Before a fill, stroke, paint or glyph run on cr: a source set by SetSource whose image
  // does not cover the current clip is replaced by its gradient.
  static void BeforePaint(cairo_t* cr);

  // User space to the pixels of the surface cr draws on (its device scale included).
  static void UserToPixels(cairo_t* cr, cairo_matrix_t& m);

  // Process-wide switch, on by default (tests compare against the gradients themselves).
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Images kept now, and their bytes (tests, benchmarks).
  size_t ImageCount() const;
  size_t ImageBytes() const;

  static constexpr size_t kBudgetBytes = 32u << 20;
  static constexpr size_t kMaxSeen = 16;
  // Gradients set on the context since an image was last used, after which it is let go.
  static constexpr uint64_t kIdleUses = 4096;

private:
  struct Box
  {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(const Box& b) const { return b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1; }
    bool operator==(const Box& b) const { return x0 == b.x0 && y0 == b.y0 && x1 == b.x1 && y1 == b.y1; }
  };
  struct Key
  {
    // The gradient's line in user space and user space to target pixels; a vertical gradient
    // keeps only what places its rows.
    double points[4] = {0, 0, 0, 0};
    cairo_matrix_t toPixels{};
    int32_t extend = 0;
    std::vector<double> stops;             // offset, r, g, b, a of each stop
    bool operator==(const Key& k) const;
  };
  struct Entry
  {
    Key key;
    Box box;
    cairo_surface_t* image = nullptr;  // null while the gradient has been seen only once
    uint64_t lastUse = 0;
  };

  static bool ReadKey(cairo_t* cr, cairo_pattern_t* gradient, Key& key, Box& box);
  Entry* Find(const Key& key, const Box& box);
  cairo_surface_t* Render(cairo_pattern_t* gradient, const Key& key, const Box& box);
  void MakeRoom(size_t bytes);
  void Forget(size_t index);

  std::vector<Entry> mEntries;
  uint64_t mClock = 0;
};
