#pragma once
// A picture kept between frames: what a control draws, recorded once into a layer of its own
// and painted again, as it is, for as long as nothing that the picture shows has changed. A
// control that lies over a region repainting at every frame (a small switch over a scrolling
// graph) then costs one paint of a small layer instead of all its shapes again.
//
// The layer is recorded on the context it is painted on, so that it has the same transform,
// clip and pixel grid; it is painted back with the over operator. The drawing state the
// picture's draw left behind (line settings, source, font, antialiasing, the context's colour
// adjustments) is set again after every paint, as a direct draw would have left it: the next
// control drawn sees the same context either way. Only a picture that itself
// draws with the over operator looks the same through a layer (to a unit of rounding at
// antialiased edges). The cairo back end on image surfaces only: elsewhere BeginRecording says
// no, and the caller draws directly. GUI thread.
#include <cairo/cairo.h>

#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"


class KeptPicture
{
public:
  KeptPicture() = default;
  ~KeptPicture();
  KeptPicture(const KeptPicture&) = delete;
  KeptPicture& operator=(const KeptPicture&) = delete;

  // Whether a picture is kept that was recorded under the context's current transform, device
  // scale, clip box, colour adjustments (opacity, saturation, brightness) and stroke and fill
  // settings: a picture recorded half faded in, or half outside a sliding page's clip, is not
  // the picture now.
  bool Fits(const DrawContext& ctx) const;
  // Paints the kept picture; false (and nothing painted) when none fits.
  bool Paint(DrawContext& ctx) const;
  // Starts recording what is drawn on ctx from now on (the old picture is dropped); false when
  // the context cannot record, and nothing was started.
  bool BeginRecording(DrawContext& ctx);
  // Ends the recording started by BeginRecording, keeps it and paints it.
  void EndRecording(DrawContext& ctx);
  void Drop();
  // A picture drawn with fills and text only does not depend on the line settings it starts
  // from; told so, it fits whatever they are. Default: it strokes.
  void SetStrokes(bool strokes) { mStrokes = strokes; }

private:
  struct Conditions
  {
    const cairo_surface_t* target = nullptr;  // compared, not held
    cairo_matrix_t device{};
    double clip[4] = {0, 0, 0, 0};
    double opacity = 1, saturation = 1, brightness = 1;
    // The stroke and fill settings the draw starts from: a picture that uses one it does not
    // set itself (a cap, a width) looks as what was drawn before it left them.
    double lineWidth = 2, miterLimit = 10, tolerance = 0.1;
    int cap = 0, join = 0, antialias = 0, fillRule = 0, op = 2, dashCount = 0;
    bool operator==(const Conditions& o) const;
  };
  Conditions Read(const DrawContext& ctx) const;

  // What a draw leaves on the context for whatever is drawn next.
  struct LeftState
  {
    LeftState() = default;
    ~LeftState();
    LeftState(const LeftState&) = delete;
    LeftState& operator=(const LeftState&) = delete;
    void Take(DrawContext& ctx);
    void Apply(DrawContext& ctx) const;
    void Clear();

    bool taken = false;
    double lineWidth = 2, miterLimit = 10, tolerance = 0.1, dashOffset = 0;
    int cap = 0, join = 0, antialias = 0, fillRule = 0, op = 2;
    std::vector<double> dashes;
    cairo_matrix_t ctm{}, fontMatrix{};
    cairo_pattern_t* source = nullptr;
    cairo_font_face_t* fontFace = nullptr;
    cairo_font_options_t* fontOptions = nullptr;
    bool contextSourceKept = false;
    DrawPattern contextSource;
    DrawState top;
  };

  cairo_pattern_t* mPattern = nullptr;
  bool mStrokes = true;
  Conditions mConditions;
  LeftState mLeft;
};
