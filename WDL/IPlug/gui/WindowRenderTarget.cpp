/*
 * Gives a window something to draw on: a surface and the drawing context built on it, sized from
 * the graphics object's size and combined scale. ChooseBackend builds the pair, trying OpenGL
 * first in GPU mode and falling back to an image surface. RecreateSurface then follows size or
 * scale changes and lost OpenGL contexts, and does nothing until a pair exists.
 */
#include "WDL/IPlug/gui/WindowRenderTarget.h"

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"

namespace {

struct Metrics {
  double width = 0, height = 0, scale = 1;
};

// A screen scale of 2 and a GUI scale of 1.5 give 3, so a width of 1500 becomes a logical 500.
Metrics ReadMetrics(const WindowRenderTarget* t) {
  Metrics m;
  IGraphics* g = t->GetGraphics();
  if (!g) return m;
  // Both scales are single precision and multiplied as such, then widened.
  const float s = g->GetScreenScale() * g->GetGUIScale();
  m.scale = static_cast<double>(s);
  // The negated test also turns NaN into 1, not just zero and negatives, before the divisions.
  if (!(m.scale > 0)) m.scale = 1;
  m.width = g->Width() / m.scale;
  m.height = g->Height() / m.scale;
  return m;
}

void MarkAllDirty(WindowRenderTarget* t) {
  if (IGraphics* g = t->GetGraphics()) {
    for (int i = 0; i < g->GetControlCount(); ++i) g->GetControl(i)->SetDirty(false);
  }
}

}  // namespace

// mGpuActive is provisional here; ChooseBackend sets it again once it knows whether the OpenGL
// surface was made.
WindowRenderTarget::WindowRenderTarget(IGraphics* graphics, IPlugBase* plug)
    : mPlug(plug), mGraphics(graphics), mText(graphics) {
  mGpuActive = (mRenderMode == kRenderModeGPU);
}

WindowRenderTarget::~WindowRenderTarget() { Release(); }

// The context was created for the surface, so it goes first. The cleared pointers make a repeated
// call harmless.
void WindowRenderTarget::Release() {
  if (mContext) DrawContext::Destroy(mContext);
  if (mSurface) DrawSurface::Destroy(&mGL, mSurface);
  mContext = nullptr;
  mSurface = nullptr;
  mReady = false;
}

// RecreateSurface leaves mReady set even when it gets no usable surface, so the pointer and kind
// tests report that failure.
bool WindowRenderTarget::IsValid() const {
  return mReady && mContext && mSurface && mContext->backend != kDrawBackendNone &&
         mSurface->kind != kDrawSurfaceNone;
}

void ChooseBackend(WindowRenderTarget* t, void* window) {
  if (!t) return;
  t->Release();
  const Metrics m = ReadMetrics(t);
  if (t->mRenderMode == kRenderModeGPU) {
    DrawSurface* s = DrawSurface::CreateGLWindow(&t->mGL, window, m.width, m.height, m.scale);
    if (s && s->kind != kDrawSurfaceNone) {
      t->mSurface = s;
      t->mContext = DrawContext::CreateForSurface(s);
      t->mGpuActive = true;
      t->mReady = true;
      return;
    }
    DrawSurface::Destroy(&t->mGL, s);
    t->mRenderMode = kRenderModeImage;  // for the rest of this window's life
  }
  if (t->mRenderMode == kRenderModeImage) {
    t->mSurface = DrawSurface::CreateImage(window, m.width, m.height, m.scale, 1);
  } else {
    t->mSurface = DrawSurface::CreateWindow(window, m.width, m.height, m.scale, 1);
  }
  t->mContext = DrawContext::CreateForSurface(t->mSurface);
  t->mGpuActive = false;
  t->mReady = true;
}

void RecreateSurface(WindowRenderTarget* t) {
  if (!t || !t->mContext || !t->mSurface || t->mSurface->kind == kDrawSurfaceNone) return;
  const Metrics m = ReadMetrics(t);
  if (t->mGpuActive && t->mSurface->kind == kDrawSurfaceGL && !GLContext::MakeCurrent(&t->mGL)) {
    // The OpenGL context is gone (a driver reset): a new one for the same window. When none
    // can be made the surface stays at kind 0 and the target reports not ready.
    void* window = t->mSurface->ownerWindow;
    // The window was read beforehand because the surface holding it is destroyed here.
    DrawContext::Destroy(t->mContext);
    DrawSurface::Destroy(&t->mGL, t->mSurface);
    t->mSurface = DrawSurface::CreateGLWindow(&t->mGL, window, m.width, m.height, m.scale);
    t->mContext = DrawContext::CreateForSurface(t->mSurface);
    MarkAllDirty(t);
    return;
  }
  if (m.width == t->mSurface->logicalWidth && m.height == t->mSurface->logicalHeight &&
      m.scale == t->mSurface->scale)
    return;
  // The context belongs to the old surface, and Resize may return a different one.
  DrawContext::Destroy(t->mContext);
  t->mContext = nullptr;
  const bool gpu = t->mGpuActive && t->mSurface->kind == kDrawSurfaceGL;
  if (gpu) GLContext::MakeCurrent(&t->mGL);
  t->mSurface = DrawSurface::Resize(&t->mGL, t->mSurface, m.width, m.height, m.scale);
  t->mContext = DrawContext::CreateForSurface(t->mSurface);
  if (gpu) GLContext::Release(&t->mGL);
  MarkAllDirty(t);
}
