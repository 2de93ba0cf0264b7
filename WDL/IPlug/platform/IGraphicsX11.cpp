/*
 * Runs a plug-in's or program's window on its own X connection. Idle takes events through
 * PumpEvents to HandleEvent and the handlers, which call the mouse, key and drop methods of
 * IGraphics; then, when a frame is due, OnFrameTimer paints what is dirty. A paint draws into the
 * surface of mTarget and ends in Present, which sends the pixels through shared memory or as plain
 * images. A null mDisplay means closed: callbacks can close the window, so code that runs after
 * them tests it again. Clipboard, drops, text entry and dialogs work on the same state.
 */
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"

// A KeyCode type declared by these headers comes out as XlibKeyCode, which leaves the plain name
// free for the rest of the program.
#define KeyCode XlibKeyCode
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#undef KeyCode
#include <dlfcn.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "WDL/IPlug/gpu/GlxDevice.h"
#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/platform/ChildProcess.h"
#include "WDL/IPlug/platform/DesktopServices.h"
#include "WDL/IPlug/platform/ScreenGeometry.h"
#include "WDL/IPlug/platform/X11KeyTable.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/util/Timer.h"
#include "WDL/IPlug/util/UserFolders.h"

namespace {

constexpr int kXdndVersion = 5;
constexpr size_t kMaxTransferBytes = 16u << 20;  // clipboard and drop data from other programs
constexpr int kDoubleClickMs = 400;
// In pixels, tested on each axis separately: a second click 4 to the right and 4 below still
// counts.
constexpr int kDoubleClickSlop = 4;
constexpr int kClipboardWaitMs = 1000;

// The steady clock does not jump when the system time is set, so frame deadlines and clipboard
// timeouts computed from it stay valid.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// X errors on our own connections (a host window that went away, a refused shared-memory
// attach) are recorded and ignored: Xlib's default handler would end the host process. Errors
// on connections of others go to the handler that was installed before ours.
std::mutex gDisplaysLock;
// Guarded by gDisplaysLock. Windows of several plug-in instances in one process share this set and
// the one error handler.
std::set<Display*> gOurDisplays;
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerInstalled = false;
// X errors arrive later than the request that caused them. Code that wants a verdict sets this to
// 0, makes the request, calls XSync so the server has answered, and then reads it.
int gLastErrorCode = 0;

// Xlib has one error handler for the whole process, so the connection decides who deals with the
// error. The lock is released before the earlier handler is called, so that foreign code does not
// run while it is held.
int OnXError(Display* d, XErrorEvent* e) {
  {
    std::lock_guard<std::mutex> lock(gDisplaysLock);
    if (gOurDisplays.count(d)) {
      gLastErrorCode = e->error_code;
      return 0;
    }
  }
  return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void RegisterDisplay(Display* d) {
  std::lock_guard<std::mutex> lock(gDisplaysLock);
  gOurDisplays.insert(d);
  // Installing a second time would return OnXError itself as the previous handler, and errors on
  // foreign connections would then recurse without end.
  if (!gHandlerInstalled) {
    gPreviousHandler = XSetErrorHandler(OnXError);
    gHandlerInstalled = true;
  }
}

// Comes before XCloseDisplay: once the connection is freed, its address can be given to a
// connection of somebody else, whose errors would then be swallowed here.
void UnregisterDisplay(Display* d) {
  std::lock_guard<std::mutex> lock(gDisplaysLock);
  gOurDisplays.erase(d);
}

unsigned int CursorShapeFor(int type) {
  switch (type) {
    case kCursorIBeam: return XC_xterm;
    case kCursorWait: return XC_watch;
    case kCursorCross: return XC_crosshair;
    case kCursorUpArrow: return XC_sb_up_arrow;
    case kCursorSizeNWSE: return XC_bottom_right_corner;
    case kCursorSizeNESW: return XC_bottom_left_corner;
    case kCursorSizeWE: return XC_sb_h_double_arrow;
    case kCursorSizeNS: return XC_sb_v_double_arrow;
    case kCursorSizeAll: return XC_fleur;
    case kCursorNo: return XC_X_cursor;
    case kCursorHand: return XC_hand2;
    case kCursorAppStarting: return XC_watch;
    case kCursorHelp: return XC_question_arrow;
    default: return XC_left_ptr;
  }
}

// The link names the running program, which is the host when this code is loaded as a plug-in. An
// unreadable link gives an empty string.
std::string ExecutablePath() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// "/opt/a/tool" gives "/opt/a/". A name without a slash, or one that ends in a slash, gives an
// empty string.
std::string FolderWithSlash(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash + 1 == file.size()) return std::string();
  return file.substr(0, slash + 1);
}

// Divides pixels by the scale: at 2.0 a right edge of 1600 becomes 800. The test is written as a
// negation so that a NaN scale leaves the rectangle unchanged, just as zero does.
Rect Scaled(const Rect& r, bool scaled, float s) {
  if (!scaled || !(s > 0.0f)) return r;
  return Rect(r.L / s, r.T / s, r.R / s, r.B / s);
}

// Rectangles that merely touch have no area in common and give the empty Rect, so callers can test
// the result with Empty.
Rect Intersection(const Rect& a, const Rect& b) {
  const Rect r(std::max(a.L, b.L), std::max(a.T, b.T), std::min(a.R, b.R), std::min(a.B, b.B));
  if (r.R <= r.L || r.B <= r.T) return Rect();
  return r;
}

// An XDND message of `type` to the drag source, from this window (data.l[0]); the other data
// words are 0.
XClientMessageEvent XdndMessage(Display* display, Window source, Atom type, Window self) {
  XClientMessageEvent m{};
  m.type = ClientMessage;
  m.display = display;
  m.window = source;
  m.message_type = type;
  m.format = 32;
  m.data.l[0] = static_cast<long>(self);
  return m;
}

// With an empty event mask the server delivers the event to the client that created the window,
// here the drag source. The flush is needed because nothing waits for a reply that would push the
// message out.
void SendToSource(Display* display, Window source, XClientMessageEvent& m) {
  XSendEvent(display, source, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
  XFlush(display);
}

}  // namespace

// The atoms are looked up once for each connection and live as long as it does. Handlers that can
// run without them test mAtoms first, since it is null while the window is closed.
struct IGraphicsX11::Atoms {
  Atom wmProtocols, wmDeleteWindow, clipboard, targets, utf8String, text, textPlainUtf8, incr,
      selectionProperty, netWorkArea, netCurrentDesktop, xdndAware, xdndEnter, xdndPosition,
      xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection, xdndTypeList, xdndActionCopy,
      uriList, dndProperty;
  explicit Atoms(Display* d) {
    // False lets the server create a name that it does not know yet, so each atom is valid and can
    // be compared without a test for None.
    auto a = [d](const char* n) { return XInternAtom(d, n, False); };
    wmProtocols = a("WM_PROTOCOLS");
    wmDeleteWindow = a("WM_DELETE_WINDOW");
    clipboard = a("CLIPBOARD");
    targets = a("TARGETS");
    utf8String = a("UTF8_STRING");
    text = a("TEXT");
    textPlainUtf8 = a("text/plain;charset=utf-8");
    incr = a("INCR");
    selectionProperty = a("VTR_SELECTION");
    netWorkArea = a("_NET_WORKAREA");
    netCurrentDesktop = a("_NET_CURRENT_DESKTOP");
    xdndAware = a("XdndAware");
    xdndEnter = a("XdndEnter");
    xdndPosition = a("XdndPosition");
    xdndStatus = a("XdndStatus");
    xdndLeave = a("XdndLeave");
    xdndDrop = a("XdndDrop");
    xdndFinished = a("XdndFinished");
    xdndSelection = a("XdndSelection");
    xdndTypeList = a("XdndTypeList");
    xdndActionCopy = a("XdndActionCopy");
    uriList = a("text/uri-list");
    dndProperty = a("VTR_DND_DATA");
  }
};

IGraphicsX11::IGraphicsX11(IPlugBase* plug)
    : IGraphics(plug), mTarget(std::make_unique<WindowRenderTarget>(this, plug)) {
  // The GPU back end is tried first; without an OpenGL renderer the target keeps the cairo image
  // surface for the window's life.
  mTarget->SetRenderMode(kRenderModeGPU);
  mTarget->SetGpuActive(true);
}

// Closing calls the controls and the target, so it has to happen here, while the members and the
// base class still exist.
IGraphicsX11::~IGraphicsX11() {
  if (mDisplay) CloseWindow();
}

// ---------------------------------------------------------------------------------------------
// Window

double IGraphicsX11::ScreenScaleOf(Display* display) {
  // Xlib keeps the resource string as it was when the connection was opened. A scale changed later
  // on the desktop is seen by a new connection, not by this one.
  if (!display) return 1.0;
  return ScreenScaleFromResources(XResourceManagerString(display));
}

// While the window is closed, a short-lived connection reads the scale that OpenWindow would find
// now. If the display cannot be reached the answer is 1.0.
double IGraphicsX11::ScreenScaleAtOpening() const {
  if (mDisplay) return GetScreenScale();
  Display* display = XOpenDisplay(mDisplayName.empty() ? nullptr : mDisplayName.c_str());
  if (!display) return 1.0;
  const double scale = ScreenScaleOf(display);
  XCloseDisplay(display);
  return scale;
}

void IGraphicsX11::SizeAtOpening(const IGraphicsResize* resize, int& width, int& height) const {
  if (!resize || resize->GetPixelWidth() <= 0 || resize->GetPixelHeight() <= 0) return;
  width = resize->GetPixelWidth();
  height = resize->GetPixelHeight();
  const double now = GetScreenScale();
  const double opening = ScreenScaleAtOpening();
  if (now > 0.0 && opening != now) {
    width = static_cast<int>(std::lround(width * opening / now));
    height = static_cast<int>(std::lround(height * opening / now));
  }
}

void* IGraphicsX11::OpenWindow(void* parentHandle) {
  // The handle is an X window id carried in a pointer, not an address. Null means no parent and
  // makes a top-level window.
  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(parentHandle));
  int x = 0, y = 0;
  int w = Width(), h = Height();
  if (mDisplay && mWindow) {
    // Reopening keeps the place relative to the parent and the size.
    XWindowAttributes wa{};
    if (XGetWindowAttributes(mDisplay, mWindow, &wa)) {
      x = wa.x;
      y = wa.y;
      w = wa.width;
      h = wa.height;
    }
    CloseWindow();
  }
  if (parent != mParent) mTopLevel = 0;  // never reuse the root of another parent
  mParent = parent;

  mOpenWindowError.clear();
  mDisplay = XOpenDisplay(mDisplayName.empty() ? nullptr : mDisplayName.c_str());
  if (!mDisplay) {
    mOpenWindowError = std::string("the X display ") + XDisplayName(mDisplayName.empty() ? nullptr : mDisplayName.c_str()) +
                       " cannot be opened";
    ChooseBackend(mTarget.get(), nullptr);
    return nullptr;
  }
  RegisterDisplay(mDisplay);
  mAtoms = std::make_unique<Atoms>(mDisplay);
  SetScreenScale(static_cast<float>(ScreenScaleOf(mDisplay)));
  mScreen = DefaultScreen(mDisplay);
  mVisual = DefaultVisual(mDisplay, mScreen);
  mDepth = DefaultDepth(mDisplay, mScreen);

  XSetWindowAttributes attrs{};
  attrs.background_pixmap = None;  // never erased: every paint covers its region
  attrs.bit_gravity = NorthWestGravity;
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                     KeyPressMask | KeyReleaseMask | EnterWindowMask | LeaveWindowMask |
                     FocusChangeMask | StructureNotifyMask;
  const Window xparent = parent ? parent : RootWindow(mDisplay, mScreen);
  // Creating a window reports failure through the error handler, not through the id that
  // XCreateWindow returns, so the code is cleared here and read after the XSync.
  gLastErrorCode = 0;
  // X refuses a width or height of 0, hence the lower limit of 1.
  mWindow = XCreateWindow(mDisplay, xparent, x, y, static_cast<unsigned>(std::max(1, w)),
                          static_cast<unsigned>(std::max(1, h)), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attrs);
  XSync(mDisplay, False);
  if (!mWindow || gLastErrorCode != 0) {
    mOpenWindowError = "the X server refused the window (X error " + std::to_string(gLastErrorCode) + ")";
    if (mWindow) XDestroyWindow(mDisplay, mWindow);
    mWindow = 0;
    UnregisterDisplay(mDisplay);
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mAtoms.reset();
    ChooseBackend(mTarget.get(), nullptr);
    return nullptr;
  }
  mTopLevelOwn = (parent == 0);
  if (mTopLevelOwn) {
    XSetWMProtocols(mDisplay, mWindow, &mAtoms->wmDeleteWindow, 1);
    XStoreName(mDisplay, mWindow, "IPlug");
    // A changed monitor configuration is the program's to follow (a host follows its own).
    int randrError = 0;
    mRandrEventBase = -1;
    if (XRRQueryExtension(mDisplay, &mRandrEventBase, &randrError))
      XRRSelectInput(mDisplay, RootWindow(mDisplay, mScreen), RRScreenChangeNotifyMask);
    else
      mRandrEventBase = -1;
  }
  mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);
  if (mFileDrop) {
    // For format 32 Xlib expects an array of long, even where long has 64 bits. Passing the
    // address of an int here would make it read past the value.
    const long version = kXdndVersion;
    XChangeProperty(mDisplay, mWindow, mAtoms->xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  }
  // Without an input method, or without a context for it, mXic stays null and HandleKey falls back
  // to XLookupString for typed text.
  mXim = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
  if (mXim) {
    mXic = XCreateIC(mXim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, mWindow,
                     XNFocusWindow, mWindow, nullptr);
  }
  // An empty cursor for HideCursor.
  static const char kEmpty[1] = {0};
  // The bitmap serves as both picture and mask. Its single bit is 0, so the mask lets no pixel of
  // the cursor through.
  Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, kEmpty, 1, 1);
  XColor black{};
  mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
  XFreePixmap(mDisplay, blank);
  // No cursor shape has the value -1, so the next UpdateCursorShape is sure to define a cursor on
  // the new window.
  mShownShape = -1;
  UpdateCursorShape(mCursorType);
  SetUpXInput2();
  XMapWindow(mDisplay, mWindow);
  XFlush(mDisplay);

  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowOpen();
  // A loop of its own, so that each control has been told of the open window before the first one
  // is marked.
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->SetDirty(false);
  // GPU contexts are made on this window's own connection.
  GlxDevice::InstallShared();
  // Must be set before ChooseBackend, which gets no other hint of the connection this window
  // belongs to.
  mTarget->GetGLContext()->display = mDisplay;
  ChooseBackend(mTarget.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)));
  AttachPresenter();
  mFullRepaint = true;
  mExposed = Rect();
  // The first frame is due at once; with mFullRepaint set it paints the whole window.
  mNextFrameNs = NowNs();
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow));
}

// Safe to call again, as a null mDisplay ends it at once. The order matters: controls are told
// while the window still exists, then everything made on the connection is given back, and the
// connection itself goes last.
void IGraphicsX11::CloseWindow() {
  if (!mDisplay) return;
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnWindowClose();
  // An open text entry is dropped without a commit; its control gets no OnTextEntryCompleted.
  mEntryControl = nullptr;
  mEntryState = kEntryNone;
  // The target's surface and GPU context depend on this window and connection, so they go before
  // either is destroyed.
  mTarget->Release();
  DestroyShmImage();
  if (mGrabbed) XUngrabPointer(mDisplay, CurrentTime);
  mGrabbed = false;
  // An input context belongs to its input method, so it is destroyed before the method is closed.
  if (mXic) XDestroyIC(mXic);
  if (mXim) XCloseIM(mXim);
  mXic = nullptr;
  mXim = nullptr;
  mXiOpcode = -1;
  mRandrEventBase = -1;
  mDisplayChanged = false;
  mScrollValuators.clear();
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
  mCursor = mBlankCursor = 0;
  if (mGC) XFreeGC(mDisplay, mGC);
  mGC = nullptr;
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  mWindow = 0;
  // Errors caused by the requests above arrive during this call, while the connection is still
  // registered and OnXError can absorb them.
  XSync(mDisplay, False);
  UnregisterDisplay(mDisplay);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
  mAtoms.reset();
  mTopLevel = 0;  // a cached root must never outlive the window it was found from
  mOwnsClipboard = false;
  mFullRepaint = false;
  mExposed = Rect();
  mDndSource = 0;
  mDndAwaitingData = false;
  mCursorHidden = -1;
}

void* IGraphicsX11::GetWindow() {
  return mWindow ? reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)) : nullptr;
}

void* IGraphicsX11::GetParentWindow() {
  return mParent ? reinterpret_cast<void*>(static_cast<uintptr_t>(mParent)) : nullptr;
}

// Climbs from parent to parent until the next one is the root. With root, window manager frame,
// host window and ours nested in this order, the result is the frame. The answer is kept in
// mTopLevel; a failed query gives 0 and is not kept.
Window IGraphicsX11::GetTopLevelWindow() {
  if (mTopLevel) return mTopLevel;
  if (!mDisplay || !mWindow) return 0;
  Window w = mWindow;
  for (;;) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(mDisplay, w, &root, &parent, &children, &count)) return 0;
    // XQueryTree allocates the child list on each round, although only the parent is wanted here.
    if (children) XFree(children);
    if (parent == 0 || parent == root) break;
    w = parent;
  }
  mTopLevel = w;
  return mTopLevel;
}

// Returns false when nothing changes. The window does not wait for a ConfigureNotify: the surface
// is rebuilt and a full repaint requested right here.
bool IGraphicsX11::Resize(int width, int height) {
  if (width == Width() && height == Height()) return false;
  // Taken before the base class call, since the parent is later resized by the difference between
  // old and new size.
  int oldW = Width(), oldH = Height();
  const bool hostResized = IGraphics::Resize(width, height);
  if (mDisplay && mWindow) {
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(std::max(1, width)),
                  static_cast<unsigned>(std::max(1, height)));
    // A parent that the host did not resize follows by the same difference (never in VST3
    // hosts, which size their own frame, and never in AAX hosts).
    if (mParent && !hostResized && GetPlug() && GetPlug()->GetAPI() != kAPIVST3 &&
        GetPlug()->GetAPI() != kAPIAAX) {
      XWindowAttributes pa{};
      if (XGetWindowAttributes(mDisplay, mParent, &pa)) {
        // A parent of 820 x 640 around a window of 800 x 600 becomes 920 x 740 when the window
        // goes to 900 x 700, so the host's border of 20 and 40 pixels is kept.
        XResizeWindow(mDisplay, mParent, static_cast<unsigned>(std::max(1, pa.width + width - oldW)),
                      static_cast<unsigned>(std::max(1, pa.height + height - oldH)));
      }
    }
    // The surface has to match the new size before the next frame, and a new surface has no
    // presenter yet.
    RecreateSurface(mTarget.get());
    AttachPresenter();
    Invalidate();
  }
  return true;
}

// Only sets a flag, so calls are cheap and several of them before the next frame lead to one paint
// in OnFrameTimer.
void IGraphicsX11::Invalidate() { mFullRepaint = true; }

cairo_surface_t* IGraphicsX11::GetSurface() const {
  DrawSurface* s = mTarget->GetDrawSurface();
  return s ? s->cairoSurface : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The loop

int IGraphicsX11::ConnectionFd() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }

void IGraphicsX11::PumpEvents() {
  // Handling an event may close the window, for instance on WM_DELETE_WINDOW, so mDisplay is
  // tested again on each round.
  while (mDisplay && XPending(mDisplay) > 0) {
    XEvent e;
    XNextEvent(mDisplay, &e);
    if (XFilterEvent(&e, None)) continue;  // taken by the input method
    HandleEvent(e);
  }
  // Exposed areas are painted once the queue is empty, as one union. The member is cleared before
  // the paint, so an area added during it is kept for the next time.
  if (mDisplay && !mExposed.Empty()) {
    const Rect r = mExposed;
    mExposed = Rect();
    Paint(r);
  }
}

// Rounds up: with 2.3 ms left the answer is 3. Rounding down would give 0 shortly before the
// deadline, and the loop would spin until the frame is due.
int IGraphicsX11::MillisecondsUntilNextFrame() const {
  const int64_t left = mNextFrameNs - NowNs();
  return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
}

// One turn of the loop: events first, so that the frame shows their effect, then the frame if it
// is due, then the timers. A host that has its own loop can call this regularly instead of
// RunLoop.
void IGraphicsX11::Idle() {
  PumpEvents();
  if (mDisplay) {
    const int64_t now = NowNs();
    if (now >= mNextFrameNs) {
      const int paints = mPaintCount;
      OnFrameTimer();
      // A frame is quiet when it painted nothing, no text entry is open and no control holds the
      // mouse. Enough quiet frames in a row allow the longer period; any other frame starts the
      // count again.
      if (mPaintCount != paints || mEntryControl || GetCapturedIdx() >= 0)
        mQuietFrames = 0;
      else if (mQuietFrames < kQuietFramesBeforeSlowing)
        ++mQuietFrames;
      const int64_t period = IsPacedForIdle() ? kFramePeriodNs * mIdleFramePeriods : kFramePeriodNs;
      mNextFrameNs += period;
      // With a period of 16 and a deadline of 100, a turn at 110 sets the next frame to 116 and
      // keeps the rhythm. A turn at 150 finds 116 already past and sets 166.
      if (mNextFrameNs <= now) mNextFrameNs = now + period;  // late: no catching up
    }
  }
  TimerRegistry::RunDueTimers();
}

// Sleeps until the next frame, the next timer, the caller's limit or an X event, whichever comes
// first, and then calls Idle. A negative maxWaitMs sets no limit. Returns false once the window is
// closed, which ends RunLoop.
bool IGraphicsX11::RunOnce(int maxWaitMs) {
  if (!mDisplay) return false;
  int wait = MillisecondsUntilNextFrame();
  const int64_t timer = TimerRegistry::MillisecondsUntilNextTimer();
  if (timer >= 0 && timer < wait) wait = static_cast<int>(timer);
  if (maxWaitMs >= 0 && maxWaitMs < wait) wait = maxWaitMs;
  // Requests still in Xlib's output buffer must leave before the sleep, or the server would not
  // act on them and the expected answer would not wake the poll.
  XFlush(mDisplay);
  // Events Xlib has read already would not wake the poll; those still in the socket do, so
  // Xlib's own queue is all there is to look at (no read of the socket here).
  if (wait > 0 && XEventsQueued(mDisplay, QueuedAlready) == 0) {
    pollfd p{ConnectionNumber(mDisplay), POLLIN, 0};
    poll(&p, 1, wait);
  }
  Idle();
  return mDisplay != nullptr;
}

void IGraphicsX11::RunLoop() {
  while (RunOnce(-1)) {
  }
}

// The event handlers merely set mEntryState for a commit or cancel; the entry is really ended
// here, outside the handler that asked for it. Frames that do this do not paint; the areas they
// mark are painted later.
void IGraphicsX11::OnFrameTimer() {
  if (!mDisplay) return;
  if (mEntryControl && (mEntryState == kEntryCancel || mEntryState == kEntryCommit)) {
    FinishTextEntry();
    return;
  }
  if (mEntryControl && mEntryState != kEntryNone && mEntryState != kEntryFocused) {
    mEntryState = kEntryNone;
    return;
  }
  Rect r;
  const bool dirty = CollectDirtyRect(r);
  // Collecting the dirty area runs code of the controls, which may have closed the window.
  if (!mDisplay) return;
  if (mFullRepaint) {
    // Cleared before the paint, so that an Invalidate made while painting leads to another full
    // frame.
    mFullRepaint = false;
    Paint(Rect(0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())));
  } else if (dirty) {
    // Separate rects for controls far apart: readouts and a graph repaint what they cover, not
    // the whole span between them.
    Rect updates[kMaxDirtyRegions];
    int n = 0;
    for (int k = 0; k < GetDirtyRegionCount(); ++k) {
      const Rect& d = GetDirtyRegions()[k];
      const Rect update(std::trunc(d.L), std::trunc(d.T), std::trunc(d.R), std::trunc(d.B));
      if (update.W() > 0.0f && update.H() > 0.0f) updates[n++] = update;
    }
    if (n > 0) PaintRegions(updates, n);
  }
  XFlush(mDisplay);
}

void IGraphicsX11::AddExposed(const Rect& r) { mExposed = Rect::Union(mExposed, r); }

// ---------------------------------------------------------------------------------------------
// Painting and presentation

void IGraphicsX11::Paint(const Rect& requested) {
  // The rectangle is in window pixels. mInFrame keeps a paint that is requested from inside a
  // frame from starting a second one on the same draw context.
  if (!mDisplay || mInFrame) return;
  Rect pixelRect = requested;
  const float s = PixelsToGui();
  if (mEntryControl) {
    // The open entry is redrawn whole with each paint, so its full area has to be in the frame.
    // Its rectangle is in GUI units; floor and ceil round outwards, so a left edge at 15.75 pixels
    // becomes 15 and no partly covered pixel is lost.
    const Rect er(std::floor(mEntryRect.L * s), std::floor(mEntryRect.T * s), std::ceil(mEntryRect.R * s),
                  std::ceil(mEntryRect.B * s));
    pixelRect = Rect::Union(pixelRect, er);
  }
  pixelRect = Intersection(pixelRect, Rect(0, 0, static_cast<float>(Width()), static_cast<float>(Height())));
  const bool ready = mTarget->IsValid();
  // The controls are told of the paint even when the target is not ready; ready says which case it
  // is.
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnPaint(ready);
  if (!ready || pixelRect.Empty()) return;
  mInFrame = true;
  // This may replace the surface, so the presenter is attached and the move to shared memory made
  // after it, and the draw context is fetched last of all.
  RecreateSurface(mTarget.get());
  AttachPresenter();
  DrawIntoSharedMemory();
  DrawContext* ctx = mTarget->GetDrawContext();
  DrawContext::BeginFrame(mTarget->GetGLContext(), ctx);
  if (GetControlCount() > 0 && pixelRect.W() > 0.0f && pixelRect.H() > 0.0f) {
    SetPaintRect(pixelRect);
    DrawDirty(pixelRect);
    DrawTextEntry();
    ClearInvalidateRequested();
    ++mPaintCount;
  }
  // Ends the frame for this rectangle; for surfaces shown through the presenter, that is the way
  // to Present.
  DrawContext::EndFrame(mTarget->GetGLContext(), mTarget->GetDrawContext(), pixelRect.L, pixelRect.T,
                        pixelRect.W(), pixelRect.H());
  mInFrame = false;
}

// Does the work of Paint for several separate rectangles in one frame: all are drawn first, then
// each is presented. With an open text entry, or a surface kind other than the two named here, it
// hands the union to Paint.
void IGraphicsX11::PaintRegions(const Rect* pixelRects, int count) {
  if (!mDisplay || mInFrame || count <= 0) return;
  Rect all;
  for (int k = 0; k < count; ++k) all = Rect::Union(all, pixelRects[k]);
  DrawSurface* surface = mTarget->GetDrawSurface();
  if (mEntryControl || !surface ||
      (surface->kind != kDrawSurfaceImage && surface->kind != kDrawSurfaceWindow)) {
    Paint(all);
    return;
  }
  const Rect window(0, 0, static_cast<float>(Width()), static_cast<float>(Height()));
  Rect rects[kMaxDirtyRegions];
  int n = 0;
  // The array holds kMaxDirtyRegions entries, so n is bounded as well as k. Parts outside the
  // window are cut off and empty ones dropped.
  for (int k = 0; k < count && n < kMaxDirtyRegions; ++k) {
    const Rect r = Intersection(pixelRects[k], window);
    if (r.W() > 0.0f && r.H() > 0.0f) rects[n++] = r;
  }
  const bool ready = mTarget->IsValid();
  for (int i = 0; i < GetControlCount(); ++i) GetControl(i)->OnPaint(ready);
  if (!ready || n == 0) return;
  mInFrame = true;
  RecreateSurface(mTarget.get());
  AttachPresenter();
  DrawIntoSharedMemory();
  DrawContext* ctx = mTarget->GetDrawContext();
  DrawContext::BeginFrame(mTarget->GetGLContext(), ctx);
  if (GetControlCount() > 0) {
    SetPaintRect(Intersection(all, window));
    DrawDirtyRegions(rects, n);
    ClearInvalidateRequested();
    ++mPaintCount;
  }
  // The rects do not overlap the server's reads of one another: one wait after the last.
  mDeferShmSync = true;
  for (int k = 0; k < n; ++k)
    DrawContext::EndFrame(mTarget->GetGLContext(), mTarget->GetDrawContext(), rects[k].L, rects[k].T,
                          rects[k].W(), rects[k].H());
  mDeferShmSync = false;
  // mDeferShmSync made Present note the wait instead of doing it. This one round trip covers all
  // rectangles, where each would otherwise cost its own.
  if (mShmSyncPending && mDisplay) XSync(mDisplay, False);
  mShmSyncPending = false;
  mInFrame = false;
}

// The surface stores a plain function pointer, which cannot hold an object; presentUser carries
// the window back in.
void IGraphicsX11::PresentThunk(DrawSurface*, void* user, int x, int y, int w, int h) {
  static_cast<IGraphicsX11*>(user)->Present(x, y, w, h);
}

// A surface knows nothing of the window until this has run, so it follows each RecreateSurface.
void IGraphicsX11::AttachPresenter() {
  DrawSurface* s = mTarget->GetDrawSurface();
  if (!s) return;
  s->present = &IGraphicsX11::PresentThunk;
  s->presentUser = this;
}

// Makes a shared image of the surface's size, or leaves mShmImage null. An image that already fits
// is kept. A width of -1 together with mShmTried records that shared memory was refused, so later
// frames do not try again.
void IGraphicsX11::CreateShmImage() {
  DrawSurface* s = mTarget->GetDrawSurface();
  if (!s || !mDisplay) return;
  if (mShmImage && mShmWidth == s->pixelWidth && mShmHeight == s->pixelHeight) return;
  DestroyShmImage();
  if (mShmTried && !mShmAttached && mShmWidth == -1) return;  // refused before: plain images
  mShmTried = true;
  if (!XShmQueryExtension(mDisplay)) {
    mShmWidth = -1;
    return;
  }
  mShmImage = XShmCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, nullptr, &mShm,
                              static_cast<unsigned>(s->pixelWidth), static_cast<unsigned>(s->pixelHeight));
  if (!mShmImage) {
    mShmWidth = -1;
    return;
  }
  // The server decides how long a padded row is, so the size comes from bytes_per_line and not
  // from width times 4.
  mShm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(mShmImage->bytes_per_line) * mShmImage->height,
                      IPC_CREAT | 0600);
  if (mShm.shmid < 0) {
    XDestroyImage(mShmImage);
    mShmImage = nullptr;
    mShmWidth = -1;
    return;
  }
  // shmat reports failure as the address -1, not as null; the tests below compare with that value.
  mShm.shmaddr = mShmImage->data = static_cast<char*>(shmat(mShm.shmid, nullptr, 0));
  mShm.readOnly = False;
  gLastErrorCode = 0;
  const bool attached = mShm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(mDisplay, &mShm);
  // The attach is answered late, so the error code means something only after this round trip. It
  // also ensures that the server has mapped the segment before it is marked for removal.
  XSync(mDisplay, False);
  // Marked for removal now: the segment goes away with the last detach, even after a crash.
  shmctl(mShm.shmid, IPC_RMID, nullptr);
  if (!attached || gLastErrorCode != 0) {
    if (mShm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(mShm.shmaddr);
    mShmImage->data = nullptr;
    XDestroyImage(mShmImage);
    mShmImage = nullptr;
    mShmWidth = -1;  // a remote server: plain XPutImage from now on
    return;
  }
  mShmAttached = true;
  mShmWidth = s->pixelWidth;
  mShmHeight = s->pixelHeight;
  // From here on the mapping is counted: the window holds one reference, a surface that draws in
  // it another, and the last one to go unmaps it.
  mShmMapping = std::shared_ptr<void>(mShm.shmaddr, [](void* addr) { shmdt(addr); });
}

void IGraphicsX11::DestroyShmImage() {
  if (!mShmImage) return;
  if (mDisplay && mShmAttached) {
    XShmDetach(mDisplay, &mShm);
    // Waits until the server has let go of the segment before our own side gives it up.
    XSync(mDisplay, False);
  }
  // The window surface may still draw on our mapping: it goes with the last user.
  mShmMapping.reset();
  mShmImage->data = nullptr;
  XDestroyImage(mShmImage);
  mShmImage = nullptr;
  mShmAttached = false;
  mShmWidth = mShmHeight = 0;
}

// True for the one layout that can be sent unconverted, with red in bits 16 to 23, green in 8 to
// 15 and blue in 0 to 7: 0xFF8000 is red 255, green 128, blue 0. Present draws nothing on any
// other visual.
bool IGraphicsX11::VisualTakesPixels() const {
  return mVisual && (mDepth == 24 || mDepth == 32) && mVisual->red_mask == 0xFF0000 &&
         mVisual->green_mask == 0xFF00 && mVisual->blue_mask == 0xFF;
}

// The surface draws in the segment exactly when its pixel pointer is the segment's address.
bool IGraphicsX11::IsDrawingIntoSharedMemory() const {
  const DrawSurface* s = mTarget->GetDrawSurface();
  return mShmImage && s && s->cairoSurface && cairo_surface_get_type(s->cairoSurface) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_data(s->cairoSurface) == reinterpret_cast<unsigned char*>(mShmImage->data);
}

// Moves the surface's pixels into the shared segment, so that drawing writes where the server
// reads and Present has no copy to make. When a condition is not met the surface stays where it
// is.
void IGraphicsX11::DrawIntoSharedMemory() {
  DrawSurface* s = mTarget->GetDrawSurface();
  if (!mDisplay || !s || !s->cairoSurface || !VisualTakesPixels() || mCopyIntoShm ||
      (s->kind != kDrawSurfaceImage && s->kind != kDrawSurfaceWindow))
    return;
  const int sw = cairo_image_surface_get_width(s->cairoSurface);
  const int sh = cairo_image_surface_get_height(s->cairoSurface);
  CreateShmImage();
  // CreateShmImage uses the size stored in the surface record, while the cairo image has its own.
  // They must agree, or drawing would run over the segment's rows.
  if (!mShmImage || mShmWidth != sw || mShmHeight != sh || !mShmMapping) return;
  if (cairo_image_surface_get_data(s->cairoSurface) == reinterpret_cast<unsigned char*>(mShmImage->data))
    return;
  // The surface keeps the mapping alive for as long as it draws on it.
  auto* keep = new std::shared_ptr<void>(mShmMapping);
  // After a successful move the callback owns keep and deletes it when the surface is done with
  // the pixels; after a refusal it is deleted here. Exactly one of the two may happen.
  if (!DrawSurface::MoveToPixels(mTarget->GetDrawContext(), s, reinterpret_cast<unsigned char*>(mShmImage->data),
                                 mShmImage->bytes_per_line,
                                 [](void* p) { delete static_cast<std::shared_ptr<void>*>(p); }, keep))
    delete keep;  // Present copies into the segment instead
}

// Shows one rectangle of the surface in the window, by shared memory if possible and otherwise by
// sending the pixels through the connection.
void IGraphicsX11::Present(int x, int y, int w, int h) {
  DrawSurface* s = mTarget->GetDrawSurface();
  if (!mDisplay || !mWindow || !s || !s->cairoSurface) return;
  // Pixels go to the server as they are: 32-bit cells of a 24-bit TrueColor visual.
  if (!VisualTakesPixels()) return;
  unsigned char* data = cairo_image_surface_get_data(s->cairoSurface);
  const int stride = cairo_image_surface_get_stride(s->cairoSurface);
  const int sw = cairo_image_surface_get_width(s->cairoSurface);
  const int sh = cairo_image_surface_get_height(s->cairoSurface);
  if (!data) return;
  // Clips to the surface: x = -5 with w = 20 gives 0 to 15. Without this the copy below would read
  // and write outside the pixel memory.
  const int x0 = std::clamp(x, 0, sw), y0 = std::clamp(y, 0, sh);
  const int x1 = std::clamp(x + w, 0, sw), y1 = std::clamp(y + h, 0, sh);
  if (x1 <= x0 || y1 <= y0) return;
  CreateShmImage();
  if (mShmImage && mShmWidth == sw && mShmHeight == sh) {
    // Normally the surface draws in the segment itself; else the rect is copied there first.
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * 4;
    // The address test is part of the loop condition, so no row is copied when surface and segment
    // are the same memory. Source and target rows can differ in length, hence the two strides.
    for (int row = y0; data != reinterpret_cast<unsigned char*>(mShmImage->data) && row < y1; ++row) {
      std::memcpy(mShmImage->data + static_cast<size_t>(row) * mShmImage->bytes_per_line + static_cast<size_t>(x0) * 4,
                  data + static_cast<size_t>(row) * stride + static_cast<size_t>(x0) * 4, rowBytes);
    }
    XShmPutImage(mDisplay, mWindow, mGC, mShmImage, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                 static_cast<unsigned>(y1 - y0), False);
    // The server reads the segment asynchronously: wait before the next frame rewrites it.
    if (mDeferShmSync)
      mShmSyncPending = true;
    else
      XSync(mDisplay, False);
    return;
  }
  // XCreateImage wraps the existing pixels without copying them, which is why the pointer is taken
  // out again before the image is destroyed.
  XImage* img = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0,
                             reinterpret_cast<char*>(data), static_cast<unsigned>(sw), static_cast<unsigned>(sh), 32,
                             stride);
  if (!img) return;
  // Declares how the bytes lie in memory; Xlib swaps them itself if the server wants another
  // order.
  img->byte_order = LSBFirst;
  XPutImage(mDisplay, mWindow, mGC, img, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
            static_cast<unsigned>(y1 - y0));
  img->data = nullptr;  // the pixels belong to the surface
  XDestroyImage(img);
  XFlush(mDisplay);
}

// ---------------------------------------------------------------------------------------------
// Events

MouseMod IGraphicsX11::ModsFromState(unsigned int state, int pressedButton) const {
  // The state of an X button event describes the moment before it, so the button just pressed is
  // missing from it. pressedButton adds it; without it, a left press would arrive with L false.
  MouseMod m;
  m.L = (state & Button1Mask) != 0 || pressedButton == 1;
  m.R = (state & Button3Mask) != 0 || pressedButton == 3;
  m.S = (state & ShiftMask) != 0;
  m.C = (state & ControlMask) != 0;
  m.A = (state & Mod1Mask) != 0;
  return m;
}

void IGraphicsX11::SetUpXInput2() {
  mXiOpcode = -1;
  mRandrEventBase = -1;
  mDisplayChanged = false;
  mScrollValuators.clear();
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(mDisplay, "XInputExtension", &opcode, &event, &error)) return;
  int major = 2, minor = 1;
  // Scroll classes exist from version 2.1 of the extension on. With an older server the window
  // keeps to the core events, where the wheel is buttons 4 and 5.
  if (XIQueryVersion(mDisplay, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) return;
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(mDisplay, XIAllDevices, &count);
  for (int i = 0; devices && i < count; ++i) {
    for (int c = 0; c < devices[i].num_classes; ++c) {
      if (devices[i].classes[c]->type != XIScrollClass) continue;
      const auto* sc = reinterpret_cast<const XIScrollClassInfo*>(devices[i].classes[c]);
      ScrollValuator v;
      v.device = devices[i].deviceid;
      v.number = sc->number;
      v.vertical = sc->scroll_type == XIScrollTypeVertical;
      // HandleXInput2 divides by the increment, so a device that reports 0 gets 1 instead.
      v.increment = sc->increment != 0.0 ? sc->increment : 1.0;
      mScrollValuators.push_back(v);
    }
  }
  if (devices) XIFreeDeviceInfo(devices);
  if (mScrollValuators.empty()) return;  // no smooth scrolling: the core wheel buttons serve
  // Buttons and motion then come through XInput 2 (the core events stop for this window); while
  // the pointer is grabbed they arrive as core events again, which the same handlers take.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_ButtonPress);
  XISetMask(bits, XI_ButtonRelease);
  XISetMask(bits, XI_Motion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  gLastErrorCode = 0;
  XISelectEvents(mDisplay, mWindow, &mask, 1);
  XSync(mDisplay, False);
  // If another answer than success came back, the opcode stays -1, HandleEvent passes no event to
  // HandleXInput2, and the core events go on as before.
  if (gLastErrorCode == 0) mXiOpcode = opcode;
  else mScrollValuators.clear();
}

// Translates XInput 2 events into core motion and button events, so that one set of handlers
// serves both. The event data must be fetched before it is read and freed afterwards.
void IGraphicsX11::HandleXInput2(XGenericEventCookie& cookie) {
  if (!XGetEventData(mDisplay, &cookie)) return;
  const auto* de = static_cast<const XIDeviceEvent*>(cookie.data);
  unsigned int state = static_cast<unsigned int>(de->mods.effective);
  // XInput 2 gives the held buttons as a bit set; they are put back into the core state mask.
  // Button 3 becomes Button1Mask shifted by 2, which is Button3Mask.
  for (int b = 1; b <= 5 && b < de->buttons.mask_len * 8; ++b)
    if (XIMaskIsSet(de->buttons.mask, b)) state |= static_cast<unsigned int>(Button1Mask << (b - 1));
  const int x = static_cast<int>(std::floor(de->event_x)), y = static_cast<int>(std::floor(de->event_y));
  bool hasScroll = false;
  for (const ScrollValuator& v : mScrollValuators)
    if (v.device == de->sourceid || v.device == de->deviceid) hasScroll = true;
  if (cookie.evtype == XI_Motion) {
    double wheel = 0.0;
    for (ScrollValuator& v : mScrollValuators) {
      if (v.device != de->sourceid || !v.vertical) continue;
      if (v.number >= de->valuators.mask_len * 8 || !XIMaskIsSet(de->valuators.mask, v.number)) continue;
      // The values are packed: a valuator takes a place only if its bit is set. With bits 0, 1 and
      // 3 set, valuator 3 is found at index 2.
      int index = 0;
      for (int i = 0; i < v.number; ++i)
        if (XIMaskIsSet(de->valuators.mask, i)) ++index;
      const double value = de->valuators.values[index];
      // A scroll valuator is a running total, so only differences count: from 120 to 135 with an
      // increment of 15 is one notch. The first value after a reset serves as the starting point
      // and scrolls nothing.
      if (v.known) wheel += (value - v.last) / v.increment;
      v.last = value;
      v.known = true;
    }
    if (wheel != 0.0) {
      if (mEntryControl) mEntryState = kEntryCancel;
      else OnMouseWheel(static_cast<float>(x), static_cast<float>(y), ModsFromState(state), static_cast<float>(-wheel));
    }
    // Scrolling also arrives as motion. Without a change of position it is not passed on, so
    // turning the wheel does not look like a move.
    if (x != mLastXiX || y != mLastXiY) {
      mLastXiX = x;
      mLastXiY = y;
      XMotionEvent m{};
      m.type = MotionNotify;
      m.window = mWindow;
      m.x = x;
      m.y = y;
      m.state = state;
      m.time = de->time;
      HandleMotion(m);
    }
  } else if (cookie.evtype == XI_ButtonPress || cookie.evtype == XI_ButtonRelease) {
    // Wheel buttons made up from smooth scrolling were already counted by their valuators.
    const bool emulated = (de->flags & XIPointerEmulated) != 0;
    if (!(emulated && hasScroll && de->detail >= 4 && de->detail <= 7)) {
      XButtonEvent b{};
      b.type = cookie.evtype == XI_ButtonPress ? ButtonPress : ButtonRelease;
      b.window = mWindow;
      b.x = x;
      b.y = y;
      b.x_root = static_cast<int>(de->root_x);
      b.y_root = static_cast<int>(de->root_y);
      b.state = state;
      b.button = static_cast<unsigned int>(de->detail);
      b.time = de->time;
      if (b.type == ButtonPress) HandleButtonPress(b);
      else HandleButtonRelease(b);
    }
  }
  // A handler may have closed the window, and with it the connection the data belongs to.
  if (mDisplay) XFreeEventData(mDisplay, &cookie);
}

void IGraphicsX11::HandleEvent(XEvent& e) {
  // Input ends idle pacing: what it starts (a hover, a press) is drawn at the full rate at once.
  if (IsPacedForIdle()) mNextFrameNs = std::min(mNextFrameNs, NowNs());
  mQuietFrames = 0;
  if (e.type == GenericEvent && mXiOpcode >= 0 && e.xcookie.extension == mXiOpcode) {
    HandleXInput2(e.xcookie);
    return;
  }
  if (mRandrEventBase >= 0 && e.type == mRandrEventBase + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&e);
    mDisplayChanged = true;
    return;
  }
  switch (e.type) {
    case Expose:
      if (e.xexpose.window == mWindow) {
        AddExposed(Rect(static_cast<float>(e.xexpose.x), static_cast<float>(e.xexpose.y),
                        static_cast<float>(e.xexpose.x + e.xexpose.width),
                        static_cast<float>(e.xexpose.y + e.xexpose.height)));
      }
      break;
    case ButtonPress: HandleButtonPress(e.xbutton); break;
    case ButtonRelease: HandleButtonRelease(e.xbutton); break;
    case MotionNotify: {
      // Of a run of moves only the latest position matters; a move after another event (a
      // button release) stays after it.
      XEvent next;
      while (XPending(mDisplay) > 0 && XPeekEvent(mDisplay, &next) == 1 && next.type == MotionNotify &&
             next.xmotion.window == e.xmotion.window)
        XNextEvent(mDisplay, &e);
      HandleMotion(e.xmotion);
      break;
    }
    case KeyPress:
    case KeyRelease: HandleKey(e.xkey); break;
    case EnterNotify:
      mPointerInside = true;
      // Scroll valuators are relative: values seen before the pointer left mean nothing now.
      for (ScrollValuator& v : mScrollValuators) v.known = false;
      break;
    case LeaveNotify:
      mPointerInside = false;
      // Crossings caused by a grab have another mode and are no real leave. mTrackLeave is set by
      // HandleMotion, so a leave is reported once, and only after the pointer was over something
      // that answered.
      if (e.xcrossing.mode == NotifyNormal && !mGrabbed && mTrackLeave) {
        mTrackLeave = false;
        OnMouseLeave();
      }
      break;
    case FocusOut:
      // Switching to another window commits the text entry.
      if (mEntryControl && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior &&
          e.xfocus.detail != NotifyPointer)
        mEntryState = kEntryCommit;
      if (mXic) XUnsetICFocus(mXic);
      break;
    case FocusIn:
      if (mXic) XSetICFocus(mXic);
      break;
    case ConfigureNotify: break;
    case ClientMessage: HandleClientMessage(e.xclient); break;
    case SelectionRequest: HandleSelectionRequest(e.xselectionrequest); break;
    case SelectionClear:
      // Another program has taken the clipboard. From now on GetClipboardText must ask that owner
      // instead of returning our own text.
      if (mAtoms && e.xselectionclear.selection == mAtoms->clipboard) mOwnsClipboard = false;
      break;
    case SelectionNotify: HandleSelectionNotify(e.xselection); break;
    case DestroyNotify:
      if (e.xdestroywindow.window == mWindow) {
        // The host destroyed its parent (and so our window): forget it without touching it.
        mWindow = 0;
        // With mWindow at 0 the clean-up skips XDestroyWindow; the rest is released as in any
        // other close.
        CloseWindow();
      }
      break;
    default: break;
  }
}

// Sorts a press into wheel, text entry, double click or plain press, in this order. While an entry
// is open the controls below see no presses at all.
void IGraphicsX11::HandleButtonPress(const XButtonEvent& e) {
  if (e.window != mWindow) return;
  const float x = static_cast<float>(e.x), y = static_cast<float>(e.y);
  if (e.button == 4 || e.button == 5 || e.button == 6 || e.button == 7) {
    if (mEntryControl) {
      // Scrolling could move the control from under its entry, so the entry is cancelled and this
      // notch is not passed on.
      mEntryState = kEntryCancel;
      return;
    }
    if (e.button >= 6) return;  // horizontal wheels have no meaning here
    OnMouseWheel(x, y, ModsFromState(e.state), e.button == 4 ? 1.0f : -1.0f);
    return;
  }
  if (e.button < 1 || e.button > 3) return;
  if (mEntryControl) {
    const float s = PixelsToGui();
    const bool inside = x >= mEntryRect.L * s && x < mEntryRect.R * s && y >= mEntryRect.T * s && y < mEntryRect.B * s;
    if (inside) {
      if (e.button == 1) mEntryState = kEntryFocused;  // the entry takes the keyboard focus
    } else if (mEntryState == kEntryFocused) {
      if (e.button != 2) mEntryState = kEntryCancel;
    } else {
      mEntryState = kEntryCommit;
    }
    return;
  }
  // Times are the server's milliseconds. Presses of the same button at 1000 and 1300, 3 pixels
  // apart, make a pair; a second one at 1450 comes too late.
  const bool quick = e.button == mLastClickButton && e.time - mLastClickTime <= static_cast<Time>(kDoubleClickMs) &&
                     std::abs(e.x - mLastClickX) <= kDoubleClickSlop && std::abs(e.y - mLastClickY) <= kDoubleClickSlop;
  mLastClickButton = quick ? 0 : e.button;  // a third click starts a new pair
  mLastClickTime = e.time;
  mLastClickX = e.x;
  mLastClickY = e.y;
  const MouseMod mod = ModsFromState(e.state, static_cast<int>(e.button));
  if (quick) {
    // A quick second click is a double click; only the left button has one.
    if (e.button == 1 && OnMouseDblClick(x, y, mod) && !mGrabbed) {
      mGrabbed = XGrabPointer(mDisplay, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, None, None, e.time) == GrabSuccess;
    }
    return;
  }
  // A window inside a host does not get the keyboard by itself, so a press asks for it.
  XSetInputFocus(mDisplay, mWindow, RevertToParent, e.time);
  // The grab keeps moves and the release coming while the pointer is outside the window. It is
  // made before OnMouseDown, because that call may open a dialog and release the grab again;
  // grabbing afterwards would lock the mouse away from the dialog.
  if (!mGrabbed) {
    mGrabbed = XGrabPointer(mDisplay, mWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, None, None, e.time) == GrabSuccess;
  }
  OnMouseDown(x, y, mod);
}

void IGraphicsX11::HandleButtonRelease(const XButtonEvent& e) {
  if (e.button < 1 || e.button > 3) return;
  unsigned int state = e.state;
  const unsigned int mask = e.button == 1 ? Button1Mask : e.button == 2 ? Button2Mask : Button3Mask;
  // The state still contains the button being released, so it is taken out. With left and right
  // held, letting go of one leaves the other in the mask and the grab stays until the second
  // release.
  state &= ~mask;
  if (mGrabbed && (state & (Button1Mask | Button2Mask | Button3Mask)) == 0) {
    XUngrabPointer(mDisplay, e.time);
    mGrabbed = false;
  }
  if (mEntryControl) return;
  OnMouseUp(static_cast<float>(e.x), static_cast<float>(e.y), ModsFromState(state));
}

void IGraphicsX11::UpdateCursorShape(int type) {
  if (!mDisplay || !mWindow) return;
  // While the cursor is hidden a new shape would make it visible; ShowCursor applies the wanted
  // shape later.
  if (mCursorHidden == 1) return;
  const int shape = static_cast<int>(CursorShapeFor(type));
  // Motion events come here all the time, so an unchanged shape costs no request to the server.
  if (shape == mShownShape) return;
  if (mCursor) XFreeCursor(mDisplay, mCursor);
  mCursor = XCreateFontCursor(mDisplay, static_cast<unsigned>(shape));
  XDefineCursor(mDisplay, mWindow, mCursor);
  mShownShape = shape;
}

void IGraphicsX11::HandleMotion(const XMotionEvent& e) {
  const float x = static_cast<float>(e.x), y = static_cast<float>(e.y);
  if (mEntryControl) {
    // Both sides in pixels: the entry rectangle is kept in GUI units.
    const float s = PixelsToGui();
    const bool inside = x >= mEntryRect.L * s && x < mEntryRect.R * s && y >= mEntryRect.T * s && y < mEntryRect.B * s;
    UpdateCursorShape(mEntryRect.Empty() || !inside ? kCursorArrow : kCursorIBeam);
    return;
  }
  UpdateCursorShape(mCursorType);
  const MouseMod mod = ModsFromState(e.state);
  if (e.state & (Button1Mask | Button3Mask)) {
    // A drag is passed on only while we hold the grab. After ReleaseMouseCapture, moves with the
    // button still down are ignored.
    if (mGrabbed) OnMouseDrag(x, y, mod);
    return;
  }
  if (OnMouseOver(x, y, mod)) mTrackLeave = true;
}

// In pixels relative to this window. Both values are -1 when there is no window or the pointer is
// on another screen.
void IGraphicsX11::PointerPosition(float& x, float& y) {
  x = y = -1.0f;
  if (!mDisplay || !mWindow) return;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (XQueryPointer(mDisplay, mWindow, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    x = static_cast<float>(wx);
    y = static_cast<float>(wy);
  }
}

void IGraphicsX11::ForwardKeyToTopLevel(XKeyEvent& e) {
  // A top-level window of our own has nobody above it to tell.
  if (mTopLevelOwn) return;
  const Window top = GetTopLevelWindow();
  if (!top || top == mWindow) return;
  // The host receives keys that no control used, so its shortcuts keep working while our window
  // has the focus. The event is copied, as the caller's event must keep its own window.
  XKeyEvent copy = e;
  copy.window = top;
  copy.subwindow = None;
  XSendEvent(mDisplay, top, True, e.type == KeyPress ? KeyPressMask : KeyReleaseMask,
             reinterpret_cast<XEvent*>(&copy));
  XFlush(mDisplay);
}

// Presses go to the open text entry if there is one, otherwise to the controls, and to the host's
// window when no control takes them. Releases are not used here and are only forwarded.
void IGraphicsX11::HandleKey(XKeyEvent& e) {
  if (e.type == KeyRelease) {
    if (!mEntryControl) ForwardKeyToTopLevel(e);
    return;
  }
  if (mEntryControl) {
    char buf[64];
    KeySym sym = NoSymbol;
    int n = 0;
    if (mXic) {
      Status status;
      n = Xutf8LookupString(mXic, &e, buf, sizeof buf - 1, &sym, &status);
      // On overflow n is the length that would have been needed, not the number of bytes in buf;
      // using it would read past the buffer.
      if (status == XBufferOverflow) n = 0;
      if (status != XLookupChars && status != XLookupBoth) n = 0;
      // With this status Xlib sets no key symbol, so a leftover value must not be taken for an
      // editing key.
      if (status == XLookupChars) sym = NoSymbol;
    } else {
      n = XLookupString(&e, buf, sizeof buf - 1, &sym, nullptr);
    }
    if (n < 0) n = 0;
    HandleEntryKey(e, sym, std::string(buf, static_cast<size_t>(n)));
    return;
  }
  // Key values come from the unshifted symbol, so letters and digits keep their key.
  const KeySym sym = XLookupKeysym(&e, 0);
  const int key = KeyValueForKeysym(sym);
  if (key >= 0 && OnKeyDown(static_cast<float>(e.x), static_cast<float>(e.y), key)) return;
  ForwardKeyToTopLevel(e);
}

// ---------------------------------------------------------------------------------------------
// Text entry

void IGraphicsX11::CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect, int maxLength,
                                   const char* text) {
  // One entry at a time: a call while another is open is ignored, so a caller has to let the old
  // one finish first.
  if (!control || mEntryControl || !mDisplay) return;
  mEntryControl = control;
  mEntryStyle = style;
  mEntryRect = rect;
  // Rectangles of one pixel or less grow by one, as the entry needs room for its caret.
  const float s = PixelsToGui();
  if (mEntryRect.H() * s <= 1.0f) mEntryRect.B += 1.0f / s;
  if (mEntryRect.W() * s <= 1.0f) mEntryRect.R += 1.0f / s;
  mEntry.Reset(text ? text : "", maxLength, control->GetTextEntryFilterChars() ? control->GetTextEntryFilterChars() : "",
               control->GetTextEntryFilterDeny());
  // The entry is open but not clicked into yet. It already receives keys; the difference from
  // kEntryFocused lies in what a click outside does.
  mEntryState = kEntryNone;
  if (mXic) XSetICFocus(mXic);
  AddExposed(Rect(mEntryRect.L * s, mEntryRect.T * s, mEntryRect.R * s, mEntryRect.B * s));
}

// Asks for the end; the next OnFrameTimer carries it out without reporting a text.
void IGraphicsX11::EndTextEntry() {
  if (mEntryControl) mEntryState = kEntryCancel;
}

// Editing keys change mEntry and fall through to the repaint at the end. Enter, Escape and keys
// without effect return early.
void IGraphicsX11::HandleEntryKey(XKeyEvent& e, unsigned long sym, const std::string& typed) {
  const bool shift = (e.state & ShiftMask) != 0;
  const bool ctrl = (e.state & ControlMask) != 0;
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: mEntryState = kEntryCommit; return;
    case XK_Escape: mEntryState = kEntryCancel; return;
    case XK_BackSpace: mEntry.Backspace(); break;
    case XK_Delete:
    case XK_KP_Delete: mEntry.Delete(); break;
    case XK_Left:
    case XK_KP_Left: mEntry.Left(shift); break;
    case XK_Right:
    case XK_KP_Right: mEntry.Right(shift); break;
    case XK_Home:
    case XK_KP_Home: mEntry.Home(shift); break;
    case XK_End:
    case XK_KP_End: mEntry.End(shift); break;
    default:
      // Control combinations are decided by the unshifted key symbol, because the typed string for
      // them is a control character. Other combinations are swallowed here and not inserted as
      // text.
      if (ctrl) {
        const KeySym plain = XLookupKeysym(&e, 0);
        if (plain == XK_a) mEntry.SelectAll();
        else if (plain == XK_c && mEntry.HasSelection())
          SetClipboardText(mEntry.Text().substr(mEntry.SelectionStart(), mEntry.SelectionEnd() - mEntry.SelectionStart()).c_str());
        else if (plain == XK_v) {
          WDL_String clip;
          if (GetClipboardText(clip) && clip.Get()) mEntry.Insert(clip.Get());
        } else
          return;
      } else if (!typed.empty()) {
        mEntry.Insert(typed);
      } else {
        return;
      }
  }
  const float s = PixelsToGui();
  AddExposed(Rect(mEntryRect.L * s, mEntryRect.T * s, mEntryRect.R * s, mEntryRect.B * s));
}

// Draws the entry over the controls in GUI units. Paint calls it after DrawDirty, so the entry
// stays on top.
void IGraphicsX11::DrawTextEntry() {
  if (!mEntryControl || !mDrawContext) return;
  TextStyle style = mEntryStyle;
  if (FindFontIndex(style.font) < 0) style.SetFont(mTarget->GetFontName().c_str());
  style.color = mEntryStyle.textEntryTextColor;
  const Rect& r = mEntryRect;
  mDrawContext->Save();
  // The clip left by drawing the controls could cut the entry; it is replaced by the entry's own
  // rectangle and restored at the end.
  mDrawContext->ResetClip();
  mDrawContext->Clip(r.L, r.T, r.W(), r.H());
  FillRect(mEntryStyle.textEntryBackground, r);
  const std::string& text = mEntry.Text();
  Rect box = r;
  const float full = text.empty() ? 0.0f : MeasureText(style, text.c_str(), box);
  float left = r.L;
  // In a field from 100 to 200, a text 40 wide starts at 160 when aligned right and at 130 when
  // centred. A text wider than the field starts outside it and is cut by the clip.
  if (style.align == kHAlignRight) left = r.R - full;
  else if (style.align != kHAlignLeft) left = (r.L + r.R) / 2 - full / 2;
  // Finds the x offset of a byte position by measuring the text before it. The caret and both ends
  // of the selection use the same measure, so they line up with the drawn text.
  auto advance = [&](size_t bytes) {
    if (bytes == 0) return 0.0f;
    const std::string part = text.substr(0, bytes);
    Rect b = r;
    return MeasureText(style, part.c_str(), b);
  };
  const float lineH = std::min(r.H(), style.size * 1.215f);
  const float top = style.valign == kVAlignTop ? r.T : style.valign == kVAlignBottom ? r.B - lineH : (r.T + r.B) / 2 - lineH / 2;
  if (mEntry.HasSelection()) {
    const float a = left + advance(mEntry.SelectionStart());
    const float b = left + advance(mEntry.SelectionEnd());
    FillRect(Color(255, 51, 153, 255), Rect(a, top, b, top + lineH));
  }
  if (!text.empty()) {
    Rect tr(left, r.T, left + full + 1.0f, r.B);
    TextStyle drawn = style;
    // The alignment is already worked into left; aligning a second time would move the text away
    // from its caret.
    drawn.align = kHAlignLeft;
    // Selected text shows in white on the highlight.
    if (mEntry.HasSelection() && mEntry.SelectionStart() == 0 && mEntry.SelectionEnd() == text.size())
      drawn.color = Color(255, 255, 255, 255);
    DrawText(drawn, text.c_str(), tr);
  }
  if (!mEntry.HasSelection()) {
    const float cx = left + advance(mEntry.Caret());
    // One window pixel expressed in GUI units, so the caret keeps its width at any scale.
    const float w = 1.0f / PixelsToGui();
    FillRect(mEntryStyle.textEntryTextColor, Rect(cx, top, cx + w, top + lineH));
  }
  mDrawContext->Restore();
}

// Copies everything it needs and clears the entry before it calls the control. The control may
// open the next entry from OnTextEntryCompleted, and CreateTextEntry refuses while mEntryControl
// is set.
void IGraphicsX11::FinishTextEntry() {
  IControl* control = mEntryControl;
  const int state = mEntryState;
  const std::string text = mEntry.Text();
  const float s = PixelsToGui();
  const Rect area(mEntryRect.L * s, mEntryRect.T * s, mEntryRect.R * s, mEntryRect.B * s);
  mEntryControl = nullptr;
  mEntryState = kEntryNone;
  mEntry.Reset("", 0, "", false);
  if (mXic) XUnsetICFocus(mXic);
  // What lay under the entry shows again.
  AddExposed(area);
  // The exposed area alone repaints the window; the controls touching the entry are marked as
  // well, so that they draw themselves anew.
  for (int i = 0; i < GetControlCount(); ++i) {
    IControl* c = GetControl(i);
    const Rect cr = c->GetTargetRect();
    if (cr.Intersects(mEntryRect)) c->SetDirty(false);
  }
  if (state == kEntryCommit && control) control->OnTextEntryCompleted(text.c_str());
}

// ---------------------------------------------------------------------------------------------
// Cursor

void IGraphicsX11::SetMouseCursor(int cursorType) { mCursorType = cursorType; }

void IGraphicsX11::HideCursor() {
  if (mCursorHidden == 1 || !mDisplay || !mWindow) return;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask;
  if (XQueryPointer(mDisplay, mWindow, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    // Kept in root coordinates, because ShowCursor warps relative to the root. The pointer thus
    // returns to where it vanished, however far it was moved during the drag.
    mHiddenCursorX = rx;
    mHiddenCursorY = ry;
  }
  XDefineCursor(mDisplay, mWindow, mBlankCursor);
  mCursorHidden = 1;
}

void IGraphicsX11::ShowCursor() {
  if (mCursorHidden != 1 || !mDisplay || !mWindow) return;
  XWarpPointer(mDisplay, None, RootWindow(mDisplay, mScreen), 0, 0, 0, 0, mHiddenCursorX, mHiddenCursorY);
  // Must change before UpdateCursorShape, which does nothing while the value is 1. The shape is
  // reset as well, because the blank cursor was defined without being noted in mShownShape.
  mCursorHidden = 0;
  mShownShape = -1;
  UpdateCursorShape(mCursorType);
  XFlush(mDisplay);
}

// Forgets the captured control and the last mouse position along with the pointer grab. The
// dialogs below call it before they open.
void IGraphicsX11::ReleaseMouseCapture() {
  mCapturedIdx = -1;
  mLastMouseX = mLastMouseY = -1.0f;
  if (mGrabbed && mDisplay) XUngrabPointer(mDisplay, CurrentTime);
  mGrabbed = false;
}

// ---------------------------------------------------------------------------------------------
// Geometry

Rect IGraphicsX11::WindowRectOnRoot(Window w) {
  if (!mDisplay || !w) return Rect();
  XWindowAttributes wa{};
  if (!XGetWindowAttributes(mDisplay, w, &wa)) return Rect();
  // The x and y in the attributes are relative to the parent window, so the corner is translated
  // to the root to get a position on the screen.
  int rx = 0, ry = 0;
  Window child;
  if (!XTranslateCoordinates(mDisplay, w, RootWindow(mDisplay, mScreen), 0, 0, &rx, &ry, &child)) return Rect();
  return Rect(static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(rx + wa.width),
              static_cast<float>(ry + wa.height));
}

Rect IGraphicsX11::GetWindowBounds(bool scaled) {
  return Scaled(WindowRectOnRoot(mWindow), scaled, GetScreenScale());
}

Rect IGraphicsX11::GetTopLevelWindowBounds(bool scaled) {
  return Scaled(WindowRectOnRoot(GetTopLevelWindow()), scaled, GetScreenScale());
}

std::vector<Rect> IGraphicsX11::MonitorRects(bool workAreas) {
  std::vector<Rect> out;
  if (!mDisplay) return out;
  const Window root = RootWindow(mDisplay, mScreen);
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(mDisplay, root, True, &count);
  for (int i = 0; monitors && i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    Rect r(static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.x + m.width),
           static_cast<float>(m.y + m.height));
    // The primary monitor goes to the front, whatever order the server uses; GetMonitorBounds
    // starts from the first entry.
    if (m.primary) out.insert(out.begin(), r);
    else out.push_back(r);
  }
  if (monitors) XRRFreeMonitors(monitors);
  // A server that lists no monitors is treated as one monitor of the full screen size, so the list
  // is not empty while a display is open.
  if (out.empty()) {
    out.emplace_back(0.0f, 0.0f, static_cast<float>(DisplayWidth(mDisplay, mScreen)),
                     static_cast<float>(DisplayHeight(mDisplay, mScreen)));
  }
  if (workAreas) {
    const Rect work = PrimaryWorkArea();
    for (Rect& r : out) {
      // A monitor that has nothing in common with the work area keeps its full rectangle instead
      // of shrinking to nothing.
      const Rect cut = Intersection(r, work);
      if (!cut.Empty()) r = cut;
    }
  }
  return out;
}

// Reads the area that the window manager leaves free of panels, for the current desktop. When the
// property is missing or unusable, the whole screen is returned.
Rect IGraphicsX11::PrimaryWorkArea() {
  if (!mDisplay || !mAtoms) return Rect();
  const Window root = RootWindow(mDisplay, mScreen);
  const Rect whole(0.0f, 0.0f, static_cast<float>(DisplayWidth(mDisplay, mScreen)),
                   static_cast<float>(DisplayHeight(mDisplay, mScreen)));
  long desktop = 0;
  Atom type = 0;
  std::string bytes;
  if (ReadProperty(root, mAtoms->netCurrentDesktop, type, bytes, 64, false) && type == XA_CARDINAL &&
      bytes.size() >= sizeof(long))
    std::memcpy(&desktop, bytes.data(), sizeof(long));
  if (!ReadProperty(root, mAtoms->netWorkArea, type, bytes, 4096, false) || type != XA_CARDINAL) return whole;
  const size_t n = bytes.size() / sizeof(long);
  // The property holds x, y, width and height for each desktop, so desktop 2 uses the values 8 to
  // 11. An index without a full set of four falls back to desktop 0.
  if (desktop < 0 || static_cast<size_t>(desktop) * 4 + 4 > n) desktop = 0;
  if (n < 4) return whole;
  long v[4];
  std::memcpy(v, bytes.data() + static_cast<size_t>(desktop) * 4 * sizeof(long), sizeof v);
  if (v[2] <= 0 || v[3] <= 0) return whole;
  return Rect(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[0] + v[2]),
              static_cast<float>(v[1] + v[3]));
}

Rect IGraphicsX11::GetMonitorBounds(bool scaled) {
  const std::vector<Rect> monitors = MonitorRects(false);
  if (monitors.empty()) return Rect();
  const Rect w = WindowRectOnRoot(mWindow);
  Rect chosen = monitors.front();
  if (!w.Empty()) {
    const float cx = (w.L + w.R) / 2, cy = (w.T + w.B) / 2;
    float best = -1;
    for (const Rect& m : monitors) {
      // The distance from the window's centre to the monitor, 0 on an axis where the centre lies
      // inside. With a monitor from 0 to 1920 and a centre at 2000, dx is 80. The nearest monitor
      // wins, so a window partly or fully off the screen still gets one.
      const float dx = std::max({m.L - cx, 0.0f, cx - m.R}), dy = std::max({m.T - cy, 0.0f, cy - m.B});
      const float d = dx * dx + dy * dy;
      if (best < 0 || d < best) {
        best = d;
        chosen = m;
      }
    }
  }
  return Scaled(chosen, scaled, GetScreenScale());
}

// The part of this window's monitor inside the work area, or the whole monitor where the two do
// not meet. The cut is made in pixels and scaled afterwards.
Rect IGraphicsX11::GetWorkArea(bool scaled) {
  if (!mDisplay) return Rect();
  const Rect monitor = GetMonitorBounds(false);
  const Rect cut = Intersection(monitor, PrimaryWorkArea());
  return Scaled(cut.Empty() ? monitor : cut, scaled, GetScreenScale());
}

Rect IGraphicsX11::CenterInWorkArea(const Rect& rect, bool scaled) { return CenterRectIn(rect, GetWorkArea(scaled)); }

Rect IGraphicsX11::KeepOnScreen(const Rect& rect, float xPercent, float yPercent, bool scaled) {
  std::vector<Rect> works = MonitorRects(true);
  // The work areas must be in the same units as rect, which the caller states through scaled.
  for (Rect& r : works) r = Scaled(r, scaled, GetScreenScale());
  return KeepRectOnScreen(rect, works, xPercent, yPercent, GetWorkArea(scaled));
}

// ---------------------------------------------------------------------------------------------
// Properties, clipboard and drops

bool IGraphicsX11::ReadProperty(Window w, Atom property, Atom& type, std::string& bytes, size_t maxBytes,
                                bool deleteAfter) {
  // Both results are reset first, so a failed read leaves no value of an earlier one behind.
  bytes.clear();
  type = None;
  if (!mDisplay) return false;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is asked for in units of 4 bytes, rounded up: a limit of 64 bytes gives 16 units,
  // 65 gives 17.
  const long maxLongs = static_cast<long>((maxBytes + 3) / 4);
  if (XGetWindowProperty(mDisplay, w, property, 0, maxLongs, deleteAfter ? True : False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success) {
    return false;
  }
  bool ok = type != None && after == 0;  // a longer value than we read is refused whole
  if (ok && data) {
    // Xlib returns items of format 32 as long, so their size is sizeof(long) and not 4. Readers of
    // the bytes therefore step by sizeof(long).
    const size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : format == 32 ? sizeof(long) : 0;
    if (unit == 0) ok = false;
    else bytes.assign(reinterpret_cast<const char*>(data), count * unit);
  }
  if (data) XFree(data);
  // The server deletes the property with the read only if it was read to its end. After a value
  // that was too long it is still there and is removed here.
  if (!ok && deleteAfter) XDeleteProperty(mDisplay, w, property);
  return ok;
}

// X has no store for the clipboard: the text stays in mClipboardText, and HandleSelectionRequest
// hands it out when another program pastes.
bool IGraphicsX11::SetClipboardText(const char* text) {
  if (!mDisplay || !mWindow || !mAtoms) return false;
  mClipboardText = text ? text : "";
  XSetSelectionOwner(mDisplay, mAtoms->clipboard, mWindow, CurrentTime);
  // The request to become owner can fail without an error, so the server is asked who owns the
  // selection now.
  mOwnsClipboard = XGetSelectionOwner(mDisplay, mAtoms->clipboard) == mWindow;
  XFlush(mDisplay);
  return mOwnsClipboard;
}

bool IGraphicsX11::GetClipboardText(WDL_String& out) {
  out.Set("");
  if (!mDisplay || !mWindow || !mAtoms) return false;
  // Asking ourselves through the server would time out, as the request would wait in the queue
  // that this function does not serve.
  if (mOwnsClipboard) {
    out.Set(mClipboardText.c_str());
    return true;
  }
  if (XGetSelectionOwner(mDisplay, mAtoms->clipboard) == None) return false;
  // UTF-8 is asked for first, and the older string form only when the owner says that it has no
  // UTF-8.
  for (Atom target : {mAtoms->utf8String, static_cast<Atom>(XA_STRING)}) {
    XDeleteProperty(mDisplay, mWindow, mAtoms->selectionProperty);
    XConvertSelection(mDisplay, mAtoms->clipboard, target, mAtoms->selectionProperty, mWindow, CurrentTime);
    XFlush(mDisplay);
    const int64_t deadline = NowNs() + static_cast<int64_t>(kClipboardWaitMs) * 1000000;
    XEvent e;
    bool got = false;
    while (!got) {
      // Takes just the awaited event out of the queue. Everything else stays there in order and is
      // handled by PumpEvents later.
      if (XCheckTypedWindowEvent(mDisplay, mWindow, SelectionNotify, &e)) {
        got = true;
        break;
      }
      const int64_t left = deadline - NowNs();
      if (left <= 0) break;
      pollfd p{ConnectionNumber(mDisplay), POLLIN, 0};
      // The division rounds down, so 1 is added; with less than a millisecond left the poll would
      // otherwise return at once and the loop would spin.
      poll(&p, 1, static_cast<int>(left / 1000000) + 1);
      XPending(mDisplay);  // reads what arrived
    }
    if (!got) return false;  // no answer from the owner
    if (e.xselection.property == None) continue;  // the owner has no such form
    Atom type = None;
    std::string bytes;
    const bool ok = ReadProperty(mWindow, mAtoms->selectionProperty, type, bytes, kMaxTransferBytes, true);
    // The type INCR means that the owner wants to send the text in pieces, which is not supported
    // here.
    if (!ok || type == mAtoms->incr) {
      XDeleteProperty(mDisplay, mWindow, mAtoms->selectionProperty);
      return false;  // too large for one transfer: refused
    }
    if (type != mAtoms->utf8String && type != XA_STRING && type != mAtoms->textPlainUtf8) return false;
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    out.Set(bytes.c_str());
    return true;
  }
  return false;
}

void IGraphicsX11::HandleSelectionRequest(const XSelectionRequestEvent& r) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = r.display;
  reply.requestor = r.requestor;
  reply.selection = r.selection;
  reply.target = r.target;
  reply.time = r.time;
  // None in the reply tells the requestor that it gets nothing. It is replaced once the data has
  // been stored, and the reply goes out in either case, as the other program is waiting for it.
  reply.property = None;
  // Old clients may leave the property empty; by convention the target atom then names it.
  const Atom property = r.property != None ? r.property : r.target;
  if (mAtoms && r.selection == mAtoms->clipboard && mOwnsClipboard) {
    if (r.target == mAtoms->targets) {
      const Atom list[] = {mAtoms->targets, mAtoms->utf8String, XA_STRING, mAtoms->text, mAtoms->textPlainUtf8};
      XChangeProperty(mDisplay, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), 5);
      reply.property = property;
    } else if (r.target == mAtoms->utf8String || r.target == XA_STRING || r.target == mAtoms->text ||
               r.target == mAtoms->textPlainUtf8) {
      // One property holds at most what one request can carry; larger texts are refused.
      const size_t limit = static_cast<size_t>(XMaxRequestSize(mDisplay)) * 4 - 256;
      if (mClipboardText.size() <= limit) {
        // TEXT leaves the encoding to the owner, so the reply names the one really used.
        const Atom type = r.target == mAtoms->text ? mAtoms->utf8String : r.target;
        XChangeProperty(mDisplay, r.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(mClipboardText.data()),
                        static_cast<int>(mClipboardText.size()));
        reply.property = property;
      }
    }
  }
  XSendEvent(mDisplay, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(mDisplay);
}

void IGraphicsX11::SendXdndStatus(bool accept) {
  if (!mDndSource) return;
  XClientMessageEvent m = XdndMessage(mDisplay, mDndSource, mAtoms->xdndStatus, mWindow);
  // Bit 0 says whether a drop would be taken, bit 1 asks for further positions: 3 is both, 2 is a
  // refusal that still follows the pointer. The rectangle words stay 0.
  m.data.l[1] = accept ? 3 : 2;  // accept, and send a position for every move
  m.data.l[4] = accept ? static_cast<long>(mAtoms->xdndActionCopy) : 0;
  SendToSource(mDisplay, mDndSource, m);
}

// Ends the exchange; the source may wait for this message before it gives up its data, so a drop
// that fails is answered too.
void IGraphicsX11::SendXdndFinished(bool accepted) {
  if (!mDndSource) return;
  XClientMessageEvent m = XdndMessage(mDisplay, mDndSource, mAtoms->xdndFinished, mWindow);
  m.data.l[1] = accepted ? 1 : 0;
  m.data.l[2] = accepted ? static_cast<long>(mAtoms->xdndActionCopy) : 0;
  SendToSource(mDisplay, mDndSource, m);
}

// Handles the close button and the steps of a drag: enter notes the source and picks a type,
// position reports the pointer, leave forgets the source, and drop asks for the data, which
// arrives later in HandleSelectionNotify.
void IGraphicsX11::HandleClientMessage(const XClientMessageEvent& m) {
  if (!mAtoms) return;
  if (m.message_type == mAtoms->wmProtocols && static_cast<Atom>(m.data.l[0]) == mAtoms->wmDeleteWindow) {
    CloseWindow();
    return;
  }
  if (!mFileDrop) return;
  if (m.message_type == mAtoms->xdndEnter) {
    mDndSource = static_cast<Window>(m.data.l[0]);
    // The top byte holds the protocol version and bit 0 tells that there are more than three
    // types: 0x05000001 is version 5 with the full list in a property of the source window.
    mDndVersion = static_cast<int>((static_cast<unsigned long>(m.data.l[1]) >> 24) & 0xFF);
    mDndType = 0;
    mDndAwaitingData = false;
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
      Atom type = None;
      std::string bytes;
      if (ReadProperty(mDndSource, mAtoms->xdndTypeList, type, bytes, 64 * 1024, false) && type == XA_ATOM) {
        const size_t n = bytes.size() / sizeof(long);
        for (size_t i = 0; i < n; ++i) {
          long v;
          std::memcpy(&v, bytes.data() + i * sizeof(long), sizeof v);
          types.push_back(static_cast<Atom>(v));
        }
      }
    } else {
      for (int i = 2; i <= 4; ++i)
        if (m.data.l[i]) types.push_back(static_cast<Atom>(m.data.l[i]));
    }
    // A list of files is preferred; plain text is taken only if no list is offered. If neither is,
    // mDndType stays 0 and the drag is refused.
    for (Atom t : types)
      if (t == mAtoms->uriList) mDndType = t;
    if (!mDndType)
      for (Atom t : types)
        if (t == mAtoms->textPlainUtf8) mDndType = t;
  } else if (m.message_type == mAtoms->xdndPosition) {
    // Messages from a window other than the one that entered last are ignored, so an old drag
    // cannot disturb the current one.
    if (static_cast<Window>(m.data.l[0]) != mDndSource) return;
    // Both root coordinates are packed in one word, x in the upper half: 0x01F40064 is x = 500 and
    // y = 100.
    const int rx = static_cast<int>((static_cast<unsigned long>(m.data.l[2]) >> 16) & 0xFFFF);
    const int ry = static_cast<int>(static_cast<unsigned long>(m.data.l[2]) & 0xFFFF);
    int wx = -1, wy = -1;
    Window child;
    if (XTranslateCoordinates(mDisplay, RootWindow(mDisplay, mScreen), mWindow, rx, ry, &wx, &wy, &child)) {
      mDndX = static_cast<float>(wx);
      mDndY = static_cast<float>(wy);
    } else {
      mDndX = mDndY = -1.0f;
    }
    OnFileDragOver(mDndX, mDndY);
    SendXdndStatus(mDndType != 0);
  } else if (m.message_type == mAtoms->xdndLeave) {
    if (static_cast<Window>(m.data.l[0]) != mDndSource) return;
    OnFileDragLeave();
    mDndSource = 0;
    mDndType = 0;
  } else if (m.message_type == mAtoms->xdndDrop) {
    if (static_cast<Window>(m.data.l[0]) != mDndSource) return;
    if (!mDndType) {
      OnFileDragLeave();
      SendXdndFinished(false);
      mDndSource = 0;
      return;
    }
    // A value left over from an earlier drop must not be mistaken for the new data.
    XDeleteProperty(mDisplay, mWindow, mAtoms->dndProperty);
    XConvertSelection(mDisplay, mAtoms->xdndSelection, mDndType, mAtoms->dndProperty, mWindow,
                      mDndVersion >= 1 ? static_cast<Time>(m.data.l[2]) : CurrentTime);
    XFlush(mDisplay);
    // Makes HandleSelectionNotify accept the coming answer; a notification that was not asked for
    // is ignored there.
    mDndAwaitingData = true;
  }
}

// The data of a drop has arrived, or the source has refused it. Every way out after the first test
// sends a finished message.
void IGraphicsX11::HandleSelectionNotify(const XSelectionEvent& e) {
  if (!mAtoms || e.selection != mAtoms->xdndSelection || !mDndAwaitingData) return;
  mDndAwaitingData = false;
  Atom type = None;
  std::string bytes;
  if (e.property == None ||
      !ReadProperty(mWindow, mAtoms->dndProperty, type, bytes, kMaxTransferBytes, true) || type == mAtoms->incr) {
    OnFileDragLeave();
    SendXdndFinished(false);
    mDndSource = 0;
    return;
  }
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  FinishDrop(mDndType == mAtoms->uriList ? ParseUriList(bytes) : TextDrop(bytes));
}

// Takes place at the position of the last move, as the drop message brings none. A list without
// usable entries counts as a refused drop, and the controls get a leave instead.
void IGraphicsX11::FinishDrop(const DropList& list) {
  if (list.paths.empty()) {
    OnFileDragLeave();
    SendXdndFinished(false);
  } else {
    // The source is told only after the controls have handled the drop.
    OnFilesDropped(mDndX, mDndY, list.paths, list.isFolder);
    SendXdndFinished(true);
  }
  mDndSource = 0;
  mDndType = 0;
}

// ---------------------------------------------------------------------------------------------
// Message boxes, fonts, folders

void IGraphicsX11::ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType type,
                                          MessageBoxCallback callback) {
  // The box needs the mouse, which a grab held by this window would keep from it.
  ReleaseMouseCapture();
  // Returns with the answer, so the callback runs before this function ends.
  const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
  if (callback) callback(result);
}

PlatformFont* IGraphicsX11::CreatePlatformFont(int, const char*, int) { return nullptr; }

bool IGraphicsX11::LoadPlatformFontFromMemory(PlatformFont** outFont, const char*, const void*, int) {
  if (outFont) *outFont = nullptr;
  return false;
}

bool IGraphicsX11::LoadPlatformFontFromResource(PlatformFont** outFont, const char*, const char*) {
  if (outFont) *outFont = nullptr;
  return false;
}

void IGraphicsX11::CacheScaledFont(const char*, PlatformFont*) {}

void IGraphicsX11::GetHostFolder(WDL_String& out) { out.Set(FolderWithSlash(ExecutablePath()).c_str()); }

void IGraphicsX11::GetModuleFolder(WDL_String& out) {
  // The shared object this code lives in (a plug-in's module), else the executable.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&IGraphicsX11::PresentThunk), &info) && info.dli_fname && info.dli_fname[0] == '/') {
    out.Set(FolderWithSlash(info.dli_fname).c_str());
    return;
  }
  GetHostFolder(out);
}

void IGraphicsX11::GetDesktopFolder(WDL_String& out) { out.Set(::GetDesktopFolder().c_str()); }
void IGraphicsX11::GetDocumentsFolder(WDL_String& out) { out.Set(::GetDocumentsFolder().c_str()); }
void IGraphicsX11::GetAppDataFolder(WDL_String& out, bool) { out.Set(GetLocalAppDataFolder().c_str()); }
void IGraphicsX11::GetUserAppDataFolder(WDL_String& out) { out.Set(GetLocalAppDataFolder().c_str()); }

std::string IGraphicsX11::GetHostExecutableName() {
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Desktop services

bool IGraphicsX11::RevealInExplorer(const char* path, bool select) {
  if (!path || !*path) return false;
  // Tested beforehand so that the user learns of a missing program; other failures are reported
  // through the return value alone.
  if (!ProgramExists("xdg-open")) {
    ShowMessageBox("The desktop opener xdg-open is not installed.", "Error", kMBOk, nullptr);
    return false;
  }
  return RevealPathInFileManager(path, select);
}

// Runs the chooser as a child process and waits for it, so this window handles no events
// meanwhile. A cancel ends with an empty fileName and an unchanged folder, and the callback is
// called in that case too.
void IGraphicsX11::PromptForFile(WDL_String& fileName, WDL_String& folder, int action, const char* extensions,
                                 FileChooserCallback callback) {
  if (!mDisplay || !mWindow) {
    fileName.Set("");
    return;
  }
  ReleaseMouseCapture();  // a held pointer grab would keep the dialog from the mouse
  const bool save = action == 1;
  const std::string exts = extensions ? extensions : "";
  const ChooserProgram program = FindChooser();
  std::string chosen;
  if (program == ChooserProgram::kNone) {
    ShowMessageBox("No file chooser is installed (zenity or kdialog).", "Error", kMBOk, nullptr);
  } else {
    const ChildResult r = RunChildProcess(
        FileChooserArgs(program, save, fileName.Get() ? fileName.Get() : "", folder.Get() ? folder.Get() : "", exts), true);
    if (r.started && r.exited && r.exitCode == 0) chosen = FirstLine(r.output);
    // A chooser answers with an absolute path; output of any other form is treated as a cancel.
    if (!chosen.empty() && chosen[0] != '/') chosen.clear();
    if (!chosen.empty()) {
      const std::string withExt = ApplyDefaultExtension(chosen, exts, save);
      std::error_code ec;
      // The chooser asked about the name it returned; a name we extended is asked about here.
      if (withExt != chosen && std::filesystem::exists(withExt, ec) &&
          !AskYesNo(program, "Confirm", "\"" + withExt + "\" already exists. Replace it?"))
        chosen.clear();
      else
        chosen = withExt;
    }
  }
  fileName.Set(chosen.c_str());
  if (!chosen.empty()) folder.Set(FolderWithSlash(chosen).c_str());
  if (callback) callback(fileName, folder);
  // Forgets the mouse state once more, since the callback ran in between and the release of the
  // button went to the dialog.
  ReleaseMouseCapture();
}

void IGraphicsX11::PromptForDirectory(WDL_String& folder, FileChooserCallback callback) {
  ReleaseMouseCapture();
  const ChooserProgram program = FindChooser();
  std::string chosen;
  if (program == ChooserProgram::kNone) {
    ShowMessageBox("No folder chooser is installed (zenity or kdialog).", "Error", kMBOk, nullptr);
  } else {
    const ChildResult r = RunChildProcess(FolderChooserArgs(program, "Choose a Directory"), true);
    if (r.started && r.exited && r.exitCode == 0) chosen = FirstLine(r.output);
    if (!chosen.empty() && chosen[0] != '/') chosen.clear();
  }
  // The folder is handed on with a trailing slash, as in PromptForFile. After a cancel it is
  // empty, and the callback still runs.
  if (!chosen.empty() && chosen.back() != '/') chosen += '/';
  folder.Set(chosen.c_str());
  WDL_String noFile;
  if (callback) callback(noFile, folder);
  ReleaseMouseCapture();
}

bool IGraphicsX11::PromptForColor(Color& color, const char* title, ColorChooserCallback callback) {
  ReleaseMouseCapture();
  if (!mDisplay || !mWindow) return false;
  const ChooserProgram program = FindChooser();
  if (program == ChooserProgram::kNone) {
    ShowMessageBox("No colour chooser is installed (zenity or kdialog).", "Error", kMBOk, nullptr);
    return false;
  }
  const ChildResult r = RunChildProcess(ColorChooserArgs(program, color.R, color.G, color.B, title ? title : ""), true);
  int red, green, blue;
  // All three numbers are set before color is touched, so a cancel or an unreadable answer leaves
  // the caller's colour as it was and calls no callback.
  if (!(r.started && r.exited && r.exitCode == 0) || !ParseChosenColor(r.output, red, green, blue)) return false;
  color.R = red;
  color.G = green;
  color.B = blue;
  if (callback) callback(color);
  return true;
}

bool IGraphicsX11::OpenURL(const char* url, const char* title, const char* confirmText, const char* errorText) {
  const std::string address = url ? url : "";
  const std::string caption = title ? title : "";
  const std::string error = errorText ? errorText : "";
  // The strings are captured by value, because the message box may answer after this function has
  // returned and the caller's pointers are gone.
  auto open = [this, address, caption, error]() {
    // The address is checked first, so one that is neither http nor https reaches no program and
    // ends in the error box.
    const bool ok = IsWebAddress(address) && ProgramExists("xdg-open") && OpenWebAddress(address);
    if (!ok) {
      const std::string text = !error.empty() ? error
                               : ProgramExists("xdg-open") ? "The address could not be opened."
                                                           : "The desktop opener xdg-open is not installed.";
      ShowMessageBox(text.c_str(), caption.c_str(), kMBOk, nullptr);
    }
    return ok;
  };
  if (confirmText && *confirmText) {
    // The in-window message box answers later: the address is opened then, and this call
    // reports only what happened before it returned.
    auto opened = std::make_shared<bool>(false);
    // The flag is shared with the callback, which may outlive this call; a reference to a local
    // variable would then point to nothing. If the answer comes later, false is returned here
    // although the address may still be opened.
    ShowMessageBox(confirmText, caption.c_str(), kMBYesNo, [open, opened](MessageBoxResult r) {
      if (r == kMBResultYes) *opened = open();
    });
    return *opened;
  }
  return open();
}

bool IGraphicsX11::DownloadFile(const char* url, const char* path) {
  if (!url || !path) return false;
  // Uses the default limits: 15 seconds to connect, 120 seconds in all and 64 MiB. The call blocks
  // until the transfer has ended.
  return DownloadUrlToFile(url, path);
}
