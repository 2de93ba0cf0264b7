#pragma once
// The graphics object in a real X window (Xlib). The whole GUI is built without a display: the
// connection to the X server is opened only by OpenWindow and closed by CloseWindow.
//
// The window is a child of the X window a plug-in host hands to OpenWindow, or a top-level
// window when OpenWindow gets no parent (the standalone program). Every frame paints into the
// render target's cairo image surface and presents the painted rectangle with XPutImage
// (through MIT-SHM when the server offers it: the surface's pixels then live in the segment the
// server reads, so nothing is copied).
//
// The event loop. One service drives everything of the window: the X connection's events, the
// frame tick (every 1/60 s: CollectDirtyRect and an immediate paint of what it reports) and the
// framework timers of the GUI thread (TimerRegistry). Two ways to run it:
//   - as the program's main loop: RunLoop() returns when the window has been closed;
//   - from a host's own loop: watch ConnectionFd() for input and call PumpEvents() when it is
//     readable, and call OnFrameTimer() from a host timer of about 16 ms (a VST3 run loop's fd
//     and timer handlers); or call Idle() from a periodic idle callback (VST2's idle), which does
//     both and fires the due framework timers.
// Everything here runs on the GUI thread (the thread that opened the window), except
// DownloadFile.
// Xlib names its key-code type KeyCode, like the GUI's key values: its headers see another name.
#define KeyCode XlibKeyCode
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#undef KeyCode
#include <cairo/cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/platform/DropData.h"
#include "WDL/IPlug/platform/TextEntryEditor.h"

class IGraphicsResize;
class WindowRenderTarget;

class IGraphicsX11 : public IGraphics {
 public:
  // The text-entry states, resolved on the next frame tick.
  enum TextEntryState : int32_t { kEntryNone = 0, kEntryFocused = 1, kEntryCancel = 3, kEntryCommit = 4 };
  // The frame period: 60 ticks per second.
  static constexpr int64_t kFramePeriodNs = 1000000000 / 60;

  explicit IGraphicsX11(IPlugBase* plug);
  ~IGraphicsX11() override;

  // ---- The event loop ----
  // The X connection's file descriptor, -1 while no window is open.
  int ConnectionFd() const;
  // Handles every event already received (never blocks), then paints what Expose events
  // asked for.
  void PumpEvents();
  // One frame tick: resolves a pending text-entry request, else CollectDirtyRect and, when
  // something is dirty (or a full repaint was asked for), paints it at once.
  void OnFrameTimer();
  // Milliseconds until the next frame tick is due (0 when due now).
  int MillisecondsUntilNextFrame() const;
  // PumpEvents, the frame tick when due, and the due framework timers of this thread.
  void Idle();
  // Waits up to maxWaitMs (negative: until something is due) for X input, the next frame or the
  // next framework timer, then does what Idle does. False once the window is closed.
  bool RunOnce(int maxWaitMs);
  // Runs the loop until the window is closed (by CloseWindow or the window manager).
  void RunLoop();
  // Idle pacing: once kQuietFramesBeforeSlowing frame ticks in a row painted nothing, with no
  // input, no mouse button held and no text entry open, ticks come only every `periods` frame
  // periods, until a tick paints or input arrives (which brings the next tick at once). 1, the
  // default, ticks at every period. For a window whose controls count no ticks of their own
  // while nothing on screen changes; the standalone program's window is one.
  void SetIdleFramePeriods(int periods) { mIdleFramePeriods = periods > 1 ? periods : 1; }
  static constexpr int kQuietFramesBeforeSlowing = 60;
  bool IsPacedForIdle() const { return mIdleFramePeriods > 1 && mQuietFrames >= kQuietFramesBeforeSlowing; }

  // ---- Test and tool hooks ----
  Display* GetDisplay() const { return mDisplay; }
  Window GetXWindow() const { return mWindow; }
  int GetCursorType() const { return mCursorType; }
  int GetPaintCount() const { return mPaintCount; }
  bool HasTextEntry() const { return mEntryControl != nullptr; }
  int GetTextEntryState() const { return mEntryState; }
  const TextEntryEditor& GetTextEntryEditor() const { return mEntry; }
  bool IsUsingSharedMemory() const { return mShmAttached; }
  // Whether frames are drawn in the shared segment itself (else each presented rect is copied
  // there from the surface's own pixels).
  bool IsDrawingIntoSharedMemory() const;
  // Benchmarks compare with the copying way: set before OpenWindow.
  void SetCopyIntoSharedMemory(bool copy) { mCopyIntoShm = copy; }
  // Whether wheel input comes from XInput 2 scroll valuators (else the core wheel buttons).
  bool IsUsingSmoothScrolling() const { return mXiOpcode >= 0; }
  // Whether the screen's configuration (its monitors, their sizes) changed since the last call;
  // clears the flag. Seen for the program's own top-level window. GUI thread.
  bool TakeDisplayChanged() {
    const bool changed = mDisplayChanged;
    mDisplayChanged = false;
    return changed;
  }
  // The X display name to connect to (default: $DISPLAY).
  void SetDisplayName(const std::string& name) { mDisplayName = name; }
  // The painted pixels of the current surface, or null.
  cairo_surface_t* GetSurface() const;

  // ---- Platform services ----
  WindowRenderTarget* GetRenderTarget() override { return mTarget.get(); }
  void ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType type,
                              MessageBoxCallback callback) override;
  void CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect, int maxLength,
                       const char* text) override;
  PlatformFont* CreatePlatformFont(int fontId, const char* family, int style) override;
  bool LoadPlatformFontFromMemory(PlatformFont** outFont, const char* name, const void* data,
                                  int size) override;
  bool LoadPlatformFontFromResource(PlatformFont** outFont, const char* name, const char* path) override;
  void CacheScaledFont(const char* name, PlatformFont* font) override;
  void EndTextEntry() override;
  bool Resize(int width, int height) override;
  std::string GetDrawingApiName() override { return "Cairo image (X11)"; }
  void ReleaseMouseCapture() override;
  void GetHostFolder(WDL_String& out) override;
  void GetModuleFolder(WDL_String& out) override;
  void GetDesktopFolder(WDL_String& out) override;
  void GetDocumentsFolder(WDL_String& out) override;
  void GetAppDataFolder(WDL_String& out, bool common) override;
  void GetUserAppDataFolder(WDL_String& out) override;
  bool RevealInExplorer(const char* path, bool select) override;
  void PromptForFile(WDL_String& fileName, WDL_String& folder, int action, const char* extensions,
                     FileChooserCallback callback) override;
  void PromptForDirectory(WDL_String& folder, FileChooserCallback callback) override;
  bool PromptForColor(Color& color, const char* title, ColorChooserCallback callback) override;
  bool OpenURL(const char* url, const char* title, const char* confirmText, const char* errorText) override;
  bool DownloadFile(const char* url, const char* path) override;
  // Opens the window: a child of the X window whose id parent holds, or a top-level window
  // when parent is null. Returns the window id as a handle (null on failure).
  void* OpenWindow(void* parent) override;
  // Why the last OpenWindow returned null (empty after a window was made).
  const std::string& OpenWindowError() const { return mOpenWindowError; }
  void CloseWindow() override;
  void* GetWindow() override;
  void* GetParentWindow() override;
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
  void SetMouseCursor(int cursorType) override;
  void HideCursor() override;
  void ShowCursor() override;

  // The screen scale of a display: Xft.dpi / 96 clamped to 1..8, else 1.0.
  static double ScreenScaleOf(Display* display);
  // The screen scale the window has, or, while it is closed, the one it takes when it opens (the
  // display it opens, read on a short connection of its own; 1.0 when that cannot be opened).
  // GUI thread.
  double ScreenScaleAtOpening() const;
  // The size the window takes when it opens, for a host that asks before: the resize control's
  // pixel size (made at the current screen scale) at the scale of ScreenScaleAtOpening. width
  // and height stay as they are when resize is null or holds no size. GUI thread.
  void SizeAtOpening(const IGraphicsResize* resize, int& width, int& height) const;
  // The root ancestor of the GUI window (cached until the window closes or its parent
  // changes); 0 when there is none.
  Window GetTopLevelWindow();

 private:
  struct Atoms;
  void HandleEvent(XEvent& e);
  void HandleButtonPress(const XButtonEvent& e);
  void HandleButtonRelease(const XButtonEvent& e);
  void HandleMotion(const XMotionEvent& e);
  void HandleKey(XKeyEvent& e);
  void HandleEntryKey(XKeyEvent& e, unsigned long keysym, const std::string& typed);
  void HandleClientMessage(const XClientMessageEvent& e);
  void SetUpXInput2();
  void HandleXInput2(XGenericEventCookie& cookie);
  void HandleSelectionRequest(const XSelectionRequestEvent& e);
  void HandleSelectionNotify(const XSelectionEvent& e);
  void ForwardKeyToTopLevel(XKeyEvent& e);
  void Paint(const Rect& pixelRect);
  // One frame over several pixel rects: the controls of each are drawn (IGraphics::
  // DrawDirtyRegions) and each rect is presented on its own. Falls back to their union while a
  // text entry is open or on the GPU surface (one buffer swap per frame).
  void PaintRegions(const Rect* pixelRects, int count);
  void Present(int x, int y, int w, int h);
  void DrawTextEntry();
  void FinishTextEntry();
  void UpdateCursorShape(int shape);
  void AttachPresenter();
  void CreateShmImage();
  void DestroyShmImage();
  // Whether the server takes the surface's 32-bit pixels as they are (24-bit TrueColor visual).
  bool VisualTakesPixels() const;
  // Moves the window surface onto the shared segment (made or remade at the surface's size),
  // so that presenting a rect sends no pixels; nothing without MIT-SHM.
  void DrawIntoSharedMemory();
  void AddExposed(const Rect& r);
  MouseMod ModsFromState(unsigned int state, int pressedButton = 0) const;
  Rect WindowRectOnRoot(Window w);
  std::vector<Rect> MonitorRects(bool workAreas);
  Rect PrimaryWorkArea();
  bool ReadProperty(Window w, Atom property, Atom& type, std::string& bytes, size_t maxBytes,
                    bool deleteAfter);
  void SendXdndStatus(bool accept);
  void SendXdndFinished(bool accepted);
  void FinishDrop(const DropList& list);
  void PointerPosition(float& x, float& y);
  static void PresentThunk(DrawSurface* s, void* user, int x, int y, int w, int h);

  std::unique_ptr<WindowRenderTarget> mTarget;
  std::unique_ptr<Atoms> mAtoms;
  std::string mDisplayName;
  std::string mOpenWindowError;
  Display* mDisplay = nullptr;
  int mScreen = 0;
  Visual* mVisual = nullptr;
  int mDepth = 0;
  GC mGC = nullptr;
  Window mWindow = 0;
  Window mParent = 0;
  Window mTopLevel = 0;
  bool mTopLevelOwn = false;   // the window is top-level (no host parent)
  XIM mXim = nullptr;
  XIC mXic = nullptr;
  // Presentation
  XImage* mImage = nullptr;    // plain XPutImage wrapper over the surface's pixels
  XShmSegmentInfo mShm{};
  XImage* mShmImage = nullptr;
  // Our mapping of the segment: detached once neither the XImage nor a cairo surface drawing
  // on it needs it any more.
  std::shared_ptr<void> mShmMapping;
  bool mShmAttached = false;
  bool mShmTried = false;
  bool mCopyIntoShm = false;
  int mShmWidth = 0, mShmHeight = 0;
  // Frame clock and repaint requests
  int64_t mNextFrameNs = 0;
  int mIdleFramePeriods = 1;
  int mQuietFrames = 0;
  bool mFullRepaint = false;
  Rect mExposed;
  int mPaintCount = 0;
  bool mInFrame = false;
  // While set, Present leaves the wait for the server's read of the shared segment to the
  // caller (one wait after all rects of a frame).
  bool mDeferShmSync = false;
  bool mShmSyncPending = false;
  // Input
  int mCursorType = kCursorArrow;
  int mShownShape = -1;
  Cursor mCursor = 0;
  Cursor mBlankCursor = 0;
  bool mGrabbed = false;
  unsigned int mLastClickButton = 0;
  Time mLastClickTime = 0;
  int mLastClickX = 0, mLastClickY = 0;
  bool mPointerInside = false;
  // Smooth scrolling (XInput 2.1): the scroll valuators of each device and their last values.
  struct ScrollValuator {
    int device = 0;
    int number = 0;
    bool vertical = true;
    double increment = 1.0;
    double last = 0.0;
    bool known = false;
  };
  int mXiOpcode = -1;
  int mRandrEventBase = -1;  // the XRandR extension's first event, -1 when not listened to
  bool mDisplayChanged = false;
  std::vector<ScrollValuator> mScrollValuators;
  int mLastXiX = -1, mLastXiY = -1;
  bool mTrackLeave = false;
  // Text entry
  IControl* mEntryControl = nullptr;
  int32_t mEntryState = kEntryNone;
  TextStyle mEntryStyle;
  Rect mEntryRect;   // GUI units
  TextEntryEditor mEntry;
  int64_t mCaretBlinkStartNs = 0;
  // Clipboard
  std::string mClipboardText;
  bool mOwnsClipboard = false;
  // File drops (XDND)
  bool mFileDrop = false;
  Window mDndSource = 0;
  int mDndVersion = 0;
  Atom mDndType = 0;     // the type we will ask for, 0 when the source offers none we read
  float mDndX = -1, mDndY = -1;
  bool mDndAwaitingData = false;
};
