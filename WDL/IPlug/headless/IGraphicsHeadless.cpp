/*
 * Paints the GUI into an image surface and moves it forward one call at a time instead of by
 * timers and window events. OpenWindow has the render target build its surface, Tick then resolves
 * a pending text entry or gathers the dirty area and hands it to Paint or PaintRegions, and
 * CloseWindow releases the surface. Both paint paths draw between BeginFrame and EndFrame and
 * record what they completed. Text entry spans several calls: it is opened, edited, marked as
 * committed or cancelled, and reported to its control only by a later Tick.
 */
#include "WDL/IPlug/headless/IGraphicsHeadless.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gui/WindowPlacement.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"

namespace {

std::string ExecutablePath() {
  // The error_code overload reports failure through ec instead of throwing; callers then get an
  // empty path.
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

IGraphicsHeadless::IGraphicsHeadless(IPlugBase* plug)
    : IGraphics(plug), mTarget(std::make_unique<WindowRenderTarget>(this, plug)) {
  // A new target starts in GPU mode with the GPU flag on. Both are changed before OpenWindow calls
  // ChooseBackend, which picks the back end by mode.
  mTarget->SetRenderMode(kRenderModeImage);
  mTarget->SetGpuActive(false);
}

IGraphicsHeadless::~IGraphicsHeadless() {
  if (mOpen) CloseWindow();
  // The controls go with the base destructor; the render target stays until then, so a control
  // that still looks at it finds it.
}

// ---- The frame ----

bool IGraphicsHeadless::Tick() {
  if (mEntryControl && mEntryState != kEntryNone) {
    if (mEntryState == kEntryFocused) return false;  // the entry has the keyboard: no tick
    IControl* control = mEntryControl;
    const int state = mEntryState;
    const std::string text = mEntry.Text();
    // The entry is cleared before the callback, because CreateTextEntry refuses while
    // mEntryControl is set and the control may open another entry from its callback. The text is
    // copied first since Reset wipes it.
    mEntryControl = nullptr;
    mEntryState = kEntryNone;
    mEntry.Reset("", 0, "", false);
    if (state == kEntryCommit) control->OnTextEntryCompleted(text.c_str());
    return false;
  }
  Rect r;
  // Collected even while the window is closed or a full repaint is due; only the painting below
  // depends on those.
  const bool dirty = CollectDirtyRect(r);
  if (!mOpen) return false;
  if (mFullRepaint) {
    // Cleared before painting, so an Invalidate made during the paint is kept for the next tick.
    mFullRepaint = false;
    Paint(Rect(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
    return true;
  }
  if (!dirty) return false;
  // The window invalidates the region with its coordinates truncated to whole pixels.
  Rect updates[kMaxDirtyRegions];
  // Regions that lose their area by truncation are dropped: 10.2 to 10.8 becomes 10 to 10. If none
  // is left, the union below can still have area: 10.2 to 10.8 and 12.1 to 12.6 together give 10
  // to 12.
  int n = 0;
  for (int k = 0; k < GetDirtyRegionCount(); ++k) {
    const Rect& d = GetDirtyRegions()[k];
    const Rect u(std::trunc(d.L), std::trunc(d.T), std::trunc(d.R), std::trunc(d.B));
    if (u.W() > 0.0f && u.H() > 0.0f) updates[n++] = u;
  }
  if (mPaintsDirtyRects && n > 0) {
    PaintRegions(updates, n);
    return true;
  }
  const Rect update(std::trunc(r.L), std::trunc(r.T), std::trunc(r.R), std::trunc(r.B));
  if (update.W() <= 0.0f || update.H() <= 0.0f) return false;
  Paint(update);
  return true;
}

void IGraphicsHeadless::PaintRegions(const Rect* pixelRects, int count) {
  if (!mOpen || count <= 0) return;
  Rect all;
  for (int k = 0; k < count; ++k) all = Rect::Union(all, pixelRects[k]);
  const bool ready = mTarget->IsValid();
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnPaint(ready);
  if (!ready) return;
  // May destroy and rebuild the context when size or scale changed, so the context pointer is
  // fetched only afterwards.
  RecreateSurface(mTarget.get());
  DrawContext* ctx = mTarget->GetDrawContext();
  DrawContext::BeginFrame(mTarget->GetGLContext(), ctx);
  if (GetControlCount() > 0) {
    SetPaintRect(all);
    DrawDirtyRegions(pixelRects, count);
    ClearInvalidateRequested();
    ++mPaintCount;
    mLastPaintRect = all;
    // The record holds at most kMaxDirtyRegions rects; a longer list is drawn in full but
    // remembered only up to that limit.
    mLastPaintRectCount = std::min(count, static_cast<int>(kMaxDirtyRegions));
    for (int k = 0; k < mLastPaintRectCount; ++k) mLastPaintRects[k] = pixelRects[k];
  }
  // One BeginFrame is answered by an EndFrame for each rect, so only these areas are presented and
  // not the whole union.
  for (int k = 0; k < count; ++k)
    DrawContext::EndFrame(mTarget->GetGLContext(), mTarget->GetDrawContext(), pixelRects[k].L,
                          pixelRects[k].T, pixelRects[k].W(), pixelRects[k].H());
}

void IGraphicsHeadless::Paint(const Rect& pixelRect) {
  if (!mOpen) return;
  const bool ready = mTarget->IsValid();
  // Controls get OnPaint even when the target cannot draw; the flag tells them which case it is.
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnPaint(ready);
  if (!ready) return;
  RecreateSurface(mTarget.get());
  DrawContext* ctx = mTarget->GetDrawContext();
  DrawContext::BeginFrame(mTarget->GetGLContext(), ctx);
  // With no controls or an empty rect the frame is still opened and closed, but the paint count
  // and last-paint record stay as they were.
  if (GetControlCount() > 0 && pixelRect.W() > 0.0f && pixelRect.H() > 0.0f) {
    SetPaintRect(pixelRect);
    DrawDirty(pixelRect);
    ClearInvalidateRequested();
    ++mPaintCount;
    mLastPaintRect = pixelRect;
    mLastPaintRects[0] = pixelRect;
    mLastPaintRectCount = 1;
  }
  DrawContext::EndFrame(mTarget->GetGLContext(), mTarget->GetDrawContext(), pixelRect.L, pixelRect.T,
                        pixelRect.W(), pixelRect.H());
}

cairo_surface_t* IGraphicsHeadless::GetSurface() const {
  // The surface stays the target's property. Resizing or closing can destroy it, so callers should
  // fetch it again rather than keep the pointer.
  DrawSurface* s = mTarget->GetDrawSurface();
  return s ? s->cairoSurface : nullptr;
}

void IGraphicsHeadless::Invalidate() {
  // Counts requests, not repaints: three calls between two ticks add three here but lead to one
  // full paint.
  ++mInvalidateCount;
  mFullRepaint = true;
}

// ---- Window ----

void* IGraphicsHeadless::OpenWindow(void* parent) {
  // Reopening goes through a full close, so each control sees OnWindowClose before its next
  // OnWindowOpen and the old surface is released.
  if (mOpen) CloseWindow();
  mParent = parent;
  mOpen = true;
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowOpen();
  // Marks every control dirty so that the first tick draws it; false keeps the plug-in from being
  // informed of a change.
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->SetDirty(false);
  if (mNativeWindow) {
    // The display has to be in the GL context before ChooseBackend starts using the window.
    mTarget->GetGLContext()->display = mNativeDisplay;
    ChooseBackend(mTarget.get(), mNativeWindow);
  } else {
    ChooseBackend(mTarget.get(), this);
  }
  return this;
}

void IGraphicsHeadless::CloseWindow() {
  if (!mOpen) return;
  // Controls are told first, while the context and surface they may refer to still exist.
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowClose();
  mTarget->Release();
  mOpen = false;
  mFullRepaint = false;
}

bool IGraphicsHeadless::Resize(int width, int height) {
  // Compared before the base call changes the size. The result tells whether the size differed,
  // whatever the base call reports; while closed, only the size changes and OpenWindow builds the
  // surface later.
  if (width == Width() && height == Height()) return false;
  const bool hostResized = IGraphics::Resize(width, height);
  (void)hostResized;
  if (mOpen) {
    RecreateSurface(mTarget.get());
    Invalidate();
  }
  return true;
}

void IGraphicsHeadless::ReleaseMouseCapture() {
  mCapturedIdx = -1;
  // Until the next mouse position arrives, PressKey passes a point derived from -1, -1.
  mLastMouseX = mLastMouseY = -1.0f;
}

// ---- Message boxes and text entry ----

void IGraphicsHeadless::ShowPlatformMessageBox(const char* text, const char* caption,
                                               MessageBoxType type, MessageBoxCallback callback) {
  ReleaseMouseCapture();
  const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
  // The callback runs before this method returns, so callers must be ready for the answer during
  // their own call.
  if (callback) callback(result);
}

void IGraphicsHeadless::CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect, int maxLength,
                                        const char* text) {
  // One entry at a time: a second request is dropped, not queued, until Tick has finished the
  // first.
  if (!control || mEntryControl) return;
  mEntryControl = control;
  mEntryStyle = style;
  mEntryRect = rect;
  mEntry.Reset(text ? text : "", maxLength, control->GetTextEntryFilterChars() ? control->GetTextEntryFilterChars() : "",
               control->GetTextEntryFilterDeny());
  mEntryState = kEntryFocused;
}

void IGraphicsHeadless::SetTextEntryText(const char* text) {
  if (!mEntryControl) return;
  // Replacing goes through select, delete and insert, so the new text meets the same filter and
  // length limit as typed text. Null leaves the entry empty.
  mEntry.SelectAll();
  mEntry.Delete();
  mEntry.Insert(text ? text : "");
}

void IGraphicsHeadless::TypeTextEntry(const char* typed) {
  if (!mEntryControl) return;
  mEntry.Insert(typed ? typed : "");
}

void IGraphicsHeadless::EndTextEntry() {
  // The control stays set until the next tick, so HasTextEntry remains true. Called after a commit
  // but before that tick, this turns the commit into a cancel and the text is discarded.
  if (mEntryControl) mEntryState = kEntryCancel;
}

// ---- Fonts: the drawing context loads the font table itself; there are no platform fonts ----

PlatformFont* IGraphicsHeadless::CreatePlatformFont(int, const char*, int) { return nullptr; }

bool IGraphicsHeadless::LoadPlatformFontFromMemory(PlatformFont** outFont, const char*, const void*, int) {
  // Failure leaves a defined null in the caller's pointer.
  if (outFont) *outFont = nullptr;
  return false;
}

bool IGraphicsHeadless::LoadPlatformFontFromResource(PlatformFont** outFont, const char*, const char*) {
  if (outFont) *outFont = nullptr;
  return false;
}

void IGraphicsHeadless::CacheScaledFont(const char*, PlatformFont*) {}

// ---- Folders ----

void IGraphicsHeadless::GetHostFolder(WDL_String& out) {
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  // "/opt/app/tool" gives "/opt/app", without a trailing slash. An unreadable path and a program
  // directly in the root both give an empty string.
  out.Set(slash == std::string::npos ? "" : exe.substr(0, slash).c_str());
}

void IGraphicsHeadless::GetModuleFolder(WDL_String& out) { GetHostFolder(out); }

// The leading :: reaches the free function; inside the class the plain name finds this method
// instead.
void IGraphicsHeadless::GetDesktopFolder(WDL_String& out) { out.Set(::GetDesktopFolder().c_str()); }

void IGraphicsHeadless::GetDocumentsFolder(WDL_String& out) { out.Set(::GetDocumentsFolder().c_str()); }

// The flag for common data is ignored, so this and GetUserAppDataFolder give the same folder.
void IGraphicsHeadless::GetAppDataFolder(WDL_String& out, bool) { out.Set(GetLocalAppDataFolder().c_str()); }

void IGraphicsHeadless::GetUserAppDataFolder(WDL_String& out) { out.Set(GetLocalAppDataFolder().c_str()); }

std::string IGraphicsHeadless::GetHostExecutableName() {
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

// ---- Choosers, URLs, downloads: none without a window ----

void IGraphicsHeadless::PromptForFile(WDL_String& fileName, WDL_String&, int, const char*, FileChooserCallback) {
  // The emptied name is the whole answer; the callback is not called.
  fileName.Set("");
}

void IGraphicsHeadless::PromptForDirectory(WDL_String&, FileChooserCallback) {}

bool IGraphicsHeadless::PromptForColor(Color&, const char*, ColorChooserCallback) {
  ReleaseMouseCapture();
  return false;
}

bool IGraphicsHeadless::OpenURL(const char*, const char*, const char*, const char*) { return false; }

bool IGraphicsHeadless::DownloadFile(const char*, const char*) { return false; }

// ---- Geometry of the virtual screen ----

Rect IGraphicsHeadless::GetWindowBounds(bool scaled) {
  if (!mOpen) return Rect();
  float s = scaled ? GetScreenScale() : 1.0f;
  // A scale of zero or less counts as 1, which avoids dividing by zero. An 800 x 600 window at
  // scale 2 gives 400 x 300.
  if (s <= 0.0f) s = 1.0f;
  return Rect(0.0f, 0.0f, static_cast<float>(Width()) / s, static_cast<float>(Height()) / s);
}

Rect IGraphicsHeadless::GetTopLevelWindowBounds(bool scaled) { return GetWindowBounds(scaled); }

Rect IGraphicsHeadless::GetMonitorBounds(bool scaled) {
  float s = scaled ? GetScreenScale() : 1.0f;
  if (s <= 0.0f) s = 1.0f;
  return Rect(mMonitor.L / s, mMonitor.T / s, mMonitor.R / s, mMonitor.B / s);
}

Rect IGraphicsHeadless::GetWorkArea(bool scaled) { return GetMonitorBounds(scaled); }

Rect IGraphicsHeadless::CenterInWorkArea(const Rect& rect, bool scaled) {
  return CenterRectIn(rect, GetWorkArea(scaled));
}

// The one work area is the only monitor.
Rect IGraphicsHeadless::KeepOnScreen(const Rect& rect, float xPercent, float yPercent, bool scaled) {
  const Rect work = GetWorkArea(scaled);
  return KeepRectOnScreen(rect, {work}, xPercent, yPercent, work);
}

// ---- Clipboard (kept in the process) ----

bool IGraphicsHeadless::GetClipboardText(WDL_String& out) {
  // The output is overwritten even when the clipboard is empty and the result is false.
  out.Set(mClipboard.c_str());
  return !mClipboard.empty();
}

bool IGraphicsHeadless::SetClipboardText(const char* text) {
  mClipboard = text ? text : "";
  return true;
}

bool IGraphicsHeadless::PressKey(int key)
{
  if (mEntryControl)
  {
    if (key == kKeyEnter)
      CommitTextEntry();
    else if (key == kKeyEscape)
      CancelTextEntry();
    // Other keys are swallowed too, and this lasts until Tick resolves the entry, so Escape
    // pressed after Enter within the same tick still cancels.
    return true;
  }
  // The last mouse position is in pixels, while OnKeyDown takes GUI units.
  const float s = PixelsToGui();
  return OnKeyDown(mLastMouseX * s, mLastMouseY * s, key);
}
