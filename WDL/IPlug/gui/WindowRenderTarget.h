#pragma once
// The window's drawing target: the one DrawContext / DrawSurface pair through which the
// window's controls draw, the choice of back end (GPU, image surface, window surface), the
// window's text layout and its default font name. Owned by the platform window; GUI thread.

#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

class IGraphics;
class IPlugBase;

// 2 GPU (OpenGL framebuffer), 1 image surface, 0 window surface.
enum RenderMode : int32_t { kRenderModeWindow = 0, kRenderModeImage = 1, kRenderModeGPU = 2 };

class WindowRenderTarget {
 public:
  // A target of graphics (its window size, screen scale, GUI scale and controls are read from
  // it); RenderMode starts at 2 (GPU) with the GPU-active flag on.
  explicit WindowRenderTarget(IGraphics* graphics = nullptr, IPlugBase* plug = nullptr);
  // Destroys the context and surface. GUI thread.
  ~WindowRenderTarget();
  WindowRenderTarget(const WindowRenderTarget&) = delete;
  WindowRenderTarget& operator=(const WindowRenderTarget&) = delete;

  int32_t GetRenderMode() const { return mRenderMode; }
  void SetRenderMode(int32_t mode) { mRenderMode = mode; }
  bool IsReady() const { return mReady; }
  bool IsGpuActive() const { return mGpuActive; }
  void SetGpuActive(bool on) { mGpuActive = on; }
  IGraphics* GetGraphics() const { return mGraphics; }
  void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }
  IPlugBase* GetPlug() const { return mPlug; }
  DrawContext* GetDrawContext() const { return mContext; }
  DrawSurface* GetDrawSurface() const { return mSurface; }
  GLContext* GetGLContext() { return &mGL; }
  vgraphics_text* GetTextLayout() { return &mText; }
  const std::string& GetFontName() const { return mFontName; }
  // The font name every drawing pass resolves for the controls (the meter sets
  // "OpenSans-SemiBold").
  void SetFontName(const char* name) { mFontName = name ? name : ""; }
  // Destroys the context and surface and clears the ready flag (window close).
  void Release();

  // Returns true while a context and surface exist with a back end and a kind (a frame may be
  // drawn).
  bool IsValid() const;

 private:
  friend void ChooseBackend(WindowRenderTarget* target, void* window);
  friend void RecreateSurface(WindowRenderTarget* target);

  int32_t mRenderMode = kRenderModeGPU;
  IPlugBase* mPlug = nullptr;
  IGraphics* mGraphics = nullptr;
  bool mReady = false;
  bool mGpuActive = true;
  DrawContext* mContext = nullptr;
  DrawSurface* mSurface = nullptr;
  GLContext mGL;
  std::string mFontName;
  vgraphics_text mText;
};

// (Re)creates the window's surface and context by RenderMode: GPU first (falling back to the
// image surface for good when it fails), else the image surface, else the window surface; the
// logical size is the window's pixel size / (screen scale x GUI scale). GUI thread.
void ChooseBackend(WindowRenderTarget* target, void* window);

// Follows a change of window size or scale: nothing when size and scale are unchanged (or there
// is no usable surface); otherwise the surface and context are recreated and every control is
// marked dirty without informing the plug-in. GUI thread, before each frame.
void RecreateSurface(WindowRenderTarget* target);
