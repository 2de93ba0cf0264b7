#pragma once
// A picture kept between frames: what a control draws, recorded once into a layer of its own
// and painted again, as it is, for as long as nothing that the picture shows has changed. A
// control that lies over a region repainting at every frame (a small switch over a scrolling
// graph) then costs one paint of a small layer instead of all its shapes again.
//
// The layer is recorded on the context it is painted on, so that it has the same transform,
// clip and pixel grid; it is painted back with the over operator. Only a picture that itself
// draws with the over operator looks the same through a layer (to a unit of rounding at
// antialiased edges). The cairo back end only: elsewhere Record says no, and the caller draws
// directly. GUI thread.
#include <cairo/cairo.h>

class DrawContext;

class KeptPicture
{
public:
  KeptPicture() = default;
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  // Whether a picture is kept that was recorded under the context's current transform, device
  // scale, clip box and colour adjustments (opacity, saturation, brightness): a picture
  // recorded half faded in, or half outside a sliding page's clip, is not the picture now.
  bool Fits(const DrawContext& ctx) const;
  // Paints the kept picture; false (and nothing painted) when none fits.
  bool Paint(DrawContext& ctx) const;
  // Starts recording what is drawn on ctx from now on (the old picture is dropped); false when
  // the context cannot record, and nothing was started.
  bool BeginRecording(DrawContext& ctx);
  // Ends the recording started by BeginRecording, keeps it and paints it.
  void EndRecording(DrawContext& ctx);
  void Drop();

private:
  struct Conditions
  {
    cairo_matrix_t device{};
    double clip[4] = {0, 0, 0, 0};
    double opacity = 1, saturation = 1, brightness = 1;
    bool operator==(const Conditions& o) const;
  };
  static Conditions Read(const DrawContext& ctx);

  cairo_pattern_t* mPattern = nullptr;
  Conditions mConditions;
};
