#pragma once
// The graphics object without a window: it paints into a cairo image surface of the window's
// pixel size and is driven tick by tick by its owner, so that the command-line tool can build
// the whole GUI without a display server and tests can exercise the dirty-region loop, the
// drawing order and the input dispatch exactly as a window does.
//
// Platform services: message boxes (unless the in-window message-box control takes them) go to
// a sink that writes "caption: text" to standard error and answers at once with the button that
// changes nothing; the choosers, URL opening and downloads are unavailable and answer as a
// platform without them does; the clipboard is kept in the process; the "monitor" is a
// configurable virtual screen.
//
// Threads: GUI thread (the thread that drives Tick), like every graphics object.
#include <cstdint>
#include <memory>
#include <string>

#include <cairo/cairo.h>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/platform/TextEntryEditor.h"

class WindowRenderTarget;

class IGraphicsHeadless : public IGraphics {
public:
  // The text-entry states, resolved on the next tick.
  enum TextEntryState : int32_t { kEntryNone = 0, kEntryFocused = 1, kEntryCancel = 3, kEntryCommit = 4 };

  // plug may be null. The render target uses the image (cairo) back end.
  explicit IGraphicsHeadless(IPlugBase* plug);
  ~IGraphicsHeadless() override;

  // ---- Driving the frame, as the window's 6 ms timer and paint handler do ----
  // One timer tick: resolves a pending text entry instead when there is one (and does nothing
  // while the entry has the focus); otherwise CollectDirtyRect and, while the window is open and
  // a region was reported (or a full repaint was requested), one paint of that region (of its
  // separate rects, as the window paints them). Returns true when something was painted.
  bool Tick();
  // One paint of rect (pixels), as the window's paint handler: OnPaint on every control, then,
  // when the target is ready and the rect has an area, DrawDirty between the frame bracket.
  // Nothing while the window is closed.
  void Paint(const Rect& pixelRect);
  // The same paint over several rects (IGraphics::DrawDirtyRegions), as the X window paints a
  // running frame; the last paint rect is their union. Only the rects are complete afterwards:
  // a control drawn whole may leave stale pixels outside them, which a window never presents.
  void PaintRegions(const Rect* pixelRects, int count);
  // Whether Tick paints the dirty rects one by one (PaintRegions) instead of their union. Off
  // by default, so that the whole surface stays a complete picture.
  void SetPaintsDirtyRects(bool on) { mPaintsDirtyRects = on; }
  // The rects the last paint completed (pixels): the paint rect, or PaintRegions' rects.
  int GetLastPaintRectCount() const { return mLastPaintRectCount; }
  const Rect* GetLastPaintRects() const { return mLastPaintRects; }
  int GetPaintCount() const { return mPaintCount; }
  const Rect& GetLastPaintRect() const { return mLastPaintRect; }
  // The painted pixels (ARGB32 premultiplied, or RGB24), or null while no surface exists.
  cairo_surface_t* GetSurface() const;

  // ---- Text entry (the window's in-window entry) ----
  // The entry edits through the same editor as the X window's: it opens with all text
  // selected, typed characters pass the control's filter and stop at its maximum length.
  bool HasTextEntry() const { return mEntryControl != nullptr; }
  int GetTextEntryState() const { return mEntryState; }
  const std::string& GetTextEntryText() const { return mEntry.Text(); }
  IControl* GetTextEntryControl() const { return mEntryControl; }
  const TextEntryEditor& GetTextEntryEditor() const { return mEntry; }
  const TextStyle& GetTextEntryStyle() const { return mEntryStyle; }
  const Rect& GetTextEntryRect() const { return mEntryRect; }
  // The user replaced the whole text (select all, then typed or pasted text).
  void SetTextEntryText(const char* text);
  // The user typed UTF-8 text at the caret (in place of the selection), as a key press does.
  void TypeTextEntry(const char* typed);
  // Backspace, Delete, and the caret keys Home and End (shift extends the selection).
  void TextEntryBackspace() { if (mEntryControl) mEntry.Backspace(); }
  void TextEntryDelete() { if (mEntryControl) mEntry.Delete(); }
  void TextEntryHome(bool extend = false) { if (mEntryControl) mEntry.Home(extend); }
  void TextEntryEnd(bool extend = false) { if (mEntryControl) mEntry.End(extend); }
  // The user pressed Enter / Escape: resolved on the next tick.
  void CommitTextEntry() { if (mEntryControl) mEntryState = kEntryCommit; }
  void CancelTextEntry() { if (mEntryControl) mEntryState = kEntryCancel; }

  // ---- Keys ----
  // The user pressed key (a KeyCode) with the pointer where it last was, as the window does:
  // while a text entry is open Enter commits and Escape cancels it (other keys then reach
  // nothing); otherwise the key goes to IGraphics::OnKeyDown. Returns whether it was taken.
  // GUI thread.
  bool PressKey(int key);

  // ---- Test and tool hooks ----
  int GetCursorType() const { return mCursorType; }
  int GetInvalidateCount() const { return mInvalidateCount; }
  void SetVirtualScreen(const Rect& monitor) { mMonitor = monitor; }
  // Draws into a window of a window system (an X Display* and Window) on the GPU back end when
  // the process has a GPU device; set before OpenWindow. nullptr: the image surface.
  void SetNativeWindow(void* display, void* window) {
    mNativeDisplay = display;
    mNativeWindow = window;
  }

  // ---- Platform services ----
  WindowRenderTarget* GetRenderTarget() override { return mTarget.get(); }
  void CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect, int maxLength,
                       const char* text) override;
  PlatformFont* CreatePlatformFont(int fontId, const char* family, int style) override;
  bool LoadPlatformFontFromMemory(PlatformFont** outFont, const char* name, const void* data,
                                  int size) override;
  bool LoadPlatformFontFromResource(PlatformFont** outFont, const char* name, const char* path) override;
  void CacheScaledFont(const char* name, PlatformFont* font) override;
  void EndTextEntry() override;
  bool Resize(int width, int height) override;
  std::string GetDrawingApiName() override { return "Cairo image"; }
  void ReleaseMouseCapture() override;
  void GetHostFolder(WDL_String& out) override;
  void GetModuleFolder(WDL_String& out) override;
  void GetDesktopFolder(WDL_String& out) override;
  void GetDocumentsFolder(WDL_String& out) override;
  void GetAppDataFolder(WDL_String& out, bool common) override;
  void GetUserAppDataFolder(WDL_String& out) override;
  void PromptForFile(WDL_String& fileName, WDL_String& folder, int action, const char* extensions,
                     FileChooserCallback callback) override;
  void PromptForDirectory(WDL_String& folder, FileChooserCallback callback) override;
  bool PromptForColor(Color& color, const char* title, ColorChooserCallback callback) override;
  bool OpenURL(const char* url, const char* title, const char* confirmText, const char* errorText) override;
  bool DownloadFile(const char* url, const char* path) override;
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  void* GetWindow() override { return mOpen ? this : nullptr; }
  void* GetParentWindow() override { return mParent; }
  std::string GetHostExecutableName() override;
  Rect GetWindowBounds(bool scaled) override;
  Rect GetTopLevelWindowBounds(bool scaled) override;
  Rect GetMonitorBounds(bool scaled) override;
  Rect GetWorkArea(bool scaled) override;
  Rect CenterInWorkArea(const Rect& rect, bool scaled) override;
  Rect KeepOnScreen(const Rect& rect, float xPercent, float yPercent, bool scaled) override;
  bool GetClipboardText(WDL_String& out) override;
  bool SetClipboardText(const char* text) override;
  void EnableFileDrop(bool enable) override { mFileDrop = enable; }
  void Invalidate() override;
  void SetMouseCursor(int cursorType) override { mCursorType = cursorType; }

protected:
  // The stand-in for the platform's box: the message-box sink, answered at once.
  void ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType type,
                              MessageBoxCallback callback) override;

private:
  std::unique_ptr<WindowRenderTarget> mTarget;
  bool mOpen = false;
  void* mParent = nullptr;
  bool mFullRepaint = false;
  int mPaintCount = 0;
  int mInvalidateCount = 0;
  Rect mLastPaintRect;
  bool mPaintsDirtyRects = false;
  Rect mLastPaintRects[kMaxDirtyRegions];
  int mLastPaintRectCount = 0;
  int mCursorType = kCursorArrow;
  bool mFileDrop = false;
  std::string mClipboard;
  Rect mMonitor{0.0f, 0.0f, 1920.0f, 1080.0f};
  IControl* mEntryControl = nullptr;
  int32_t mEntryState = kEntryNone;
  TextEntryEditor mEntry;
  TextStyle mEntryStyle;
  Rect mEntryRect;
  void* mNativeDisplay = nullptr;
  void* mNativeWindow = nullptr;
};
