#pragma once
// The OpenGL 3.2 core vector renderer behind GPU drawing contexts. Paths are filled by
// stencil-then-cover: the path's triangle fans count the winding per pixel in the stencil
// buffer, a cover pass turns the pixels that pass the fill rule into coverage; this is done
// for 16 sub-pixel offsets of the geometry and summed, which gives anti-aliased edges that
// agree with cairo's area coverage for any path, self-intersecting or not. Strokes are the
// union of convex outline pieces covered the same way. The summed coverage then paints the
// source (solid, linear or radial gradient with any number of stops, image or layer) through
// the clip box with the state's blend function. Text is drawn from a glyph atlas whose glyphs
// are rasterised from the same FreeType faces, at the same sizes and positions, as the cairo
// back end draws them.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/GpuBackend.h"

class VectorRenderer : public GpuRenderer {
 public:
  VectorRenderer();
  ~VectorRenderer() override;
  VectorRenderer(const VectorRenderer&) = delete;
  VectorRenderer& operator=(const VectorRenderer&) = delete;

  // Compiles the programs and makes the buffers; needs a current OpenGL 3.2 context. False
  // (with the reason in Error()) when the driver refuses any of it.
  bool Init();
  const std::string& Error() const { return mError; }

  bool CreateFramebuffer(DrawSurface* surface) override;
  void DestroyFramebuffer(DrawSurface* surface) override;
  bool FramebufferValid(const DrawSurface* surface) override;
  int32_t CreateImage(const uint32_t* pixels, int width, int height, int stride) override;
  void UpdateImage(int32_t image, const uint32_t* pixels, int width, int height,
                   int stride) override;
  void DeleteImage(int32_t image) override;
  void BeginFrame(DrawContext* context) override;
  void EndFrame(DrawContext* context, int x, int y, int w, int h) override;
  void Fill(DrawContext* context, double alpha) override;
  void Stroke(DrawContext* context) override;
  void ShowGlyphs(DrawContext* context, const cairo_glyph_t* glyphs, int count) override;
  bool ReadPixels(const DrawSurface* surface, uint32_t* out, int stride) override;
  int ErrorCount() const override { return mErrors; }

  // Frees every OpenGL object; the context must be current. Later calls draw nothing.
  void Shutdown();

  struct Impl;  // the OpenGL objects and caches

 private:
  std::unique_ptr<Impl> mImpl;
  std::string mError;
  int mErrors = 0;
};
