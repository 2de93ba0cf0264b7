// The editor view: embedding, the host run loop, sizing and content scale.
#include "formats/vst3/IPlugVST3View.h"

#include <cstring>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "formats/vst3/IPlugVST3.h"

using namespace vst3;

// The reference taken on the plug-in is balanced by the last statement of the destructor, so mPlug
// stays valid for every method here, even when the host lets go of the plug-in before the view.
IPlugVST3View::IPlugVST3View(IPlugVST3* plug) : mPlug(plug)
{
  mPlug->addRef();
}

IPlugVST3View::~IPlugVST3View()
{
  // The order matters: the run loop has to drop its pointers to this object first, and ForgetView
  // still needs the plug-in, which the release at the end may destroy.
  UnregisterFromRunLoop();
  if (mFrame)
    mFrame->release();
  mPlug->ForgetView(this);
  mPlug->release();
}

tresult IPlugVST3View::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  void* answer = nullptr;
  // FUnknown is inherited four times, so a direct cast to it would be ambiguous; the IPlugView
  // base stands for it. Each interface has its own sub-object address, hence the cast before the
  // pointer becomes void*.
  if (SameUid(iid, kIPlugViewIid) || SameUid(iid, kFUnknownIid))
    answer = static_cast<IPlugView*>(this);
  else if (SameUid(iid, kIPlugViewContentScaleSupportIid))
    answer = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (SameUid(iid, kITimerHandlerIid))
    answer = static_cast<ITimerHandler*>(this);
  else if (SameUid(iid, kIEventHandlerIid))
    answer = static_cast<IEventHandler*>(this);
  if (!answer)
    return kNoInterface;
  addRef();
  *obj = answer;
  return kResultOk;
}

uint32_t IPlugVST3View::addRef() { return mRefCount.fetch_add(1) + 1; }

uint32_t IPlugVST3View::release()
{
  // fetch_sub returns the count before the subtraction. The result lives in a local because no
  // member may be read after delete this.
  const uint32_t left = mRefCount.fetch_sub(1) - 1;
  if (left == 0)
    delete this;
  return left;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type)
{
  if (!mPlug->GetGUI() || !type)
    return kResultFalse;
  return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type)
{
  IGraphics* gui = mPlug->GetGUI();
  if (!gui)
    return kResultFalse;
  if (type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
  {
    mSystemWindow = parent;
    // A view attached again after removed() is the one the plug-in resizes.
    mPlug->SetCurrentView(this);
    // Values queued while no window was open are stale: the controls take the parameters.
    mPlug->DrainControlQueue();
    mPlug->SyncControlsToParams();
    gui->OpenWindow(parent);
    RegisterWithRunLoop();
  }
  mPlug->GuiOpened();
  if (IGraphicsResize* resize = mPlug->GetResizeControl())
    resize->RestoreWindowSize();
  return kResultOk;
}

tresult IPlugVST3View::removed()
{
  // Comes first so that no timer or descriptor callback reaches the view while its window is being
  // closed.
  UnregisterFromRunLoop();
  if (IGraphics* gui = mPlug->GetGUI())
  {
    mPlug->GuiClosed();
    gui->CloseWindow();
  }
  mSystemWindow = nullptr;
  mPlug->ForgetView(this);
  return kResultOk;
}

tresult IPlugVST3View::getSize(ViewRect* size)
{
  IGraphics* gui = mPlug->GetGUI();
  if (!gui || !size)
    return kResultFalse;
  int width = gui->Width(), height = gui->Height();
  // Before the window opens a host sizes its container by this answer: the size the window
  // takes on the screen it opens on (a HiDPI screen doubles it).
  if (!mSystemWindow)
    if (auto* x11 = dynamic_cast<IGraphicsX11*>(gui))
      x11->SizeAtOpening(mPlug->GetResizeControl(), width, height);
  *size = ViewRect{0, 0, width, height};
  return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize)
{
  if (newSize)
    mRect = *newSize;
  // RequestResize raises this flag and its own onSize call lowers it, so it is true only while the
  // host is being asked for the new size.
  mResizedByPlug = false;
  return kResultOk;
}

tresult IPlugVST3View::setFrame(IPlugFrame* frame)
{
  if (frame == mFrame)
    return kResultOk;
  // The run loop was obtained from the old frame, so it is given up before that frame is released.
  UnregisterFromRunLoop();
  if (mFrame)
    mFrame->release();
  mFrame = frame;
  if (mFrame)
    mFrame->addRef();
  return kResultOk;
}

tresult IPlugVST3View::setContentScaleFactor(float factor)
{
  if (IGraphics* gui = mPlug->GetGUI())
  {
    // Read before the new scale is stored; a host that repeats the same factor then causes no
    // further resize.
    const float before = gui->GetScreenScale();
    gui->SetScreenScale(factor);
    if (factor != before)
      if (IGraphicsResize* resize = mPlug->GetResizeControl())
        resize->ApplyWindowSize();
  }
  return kResultOk;
}

void IPlugVST3View::onFDIsSet(int)
{
  if (auto* x11 = dynamic_cast<IGraphicsX11*>(mPlug->GetGUI()))
    x11->PumpEvents();
}

void IPlugVST3View::onTimer()
{
  // Values queued by process reach the controls before Idle runs, within the same tick.
  mPlug->DrainControlQueue();
  if (auto* x11 = dynamic_cast<IGraphicsX11*>(mPlug->GetGUI()))
    x11->Idle();
}

void IPlugVST3View::RegisterWithRunLoop()
{
  // Needs the frame to be set before attached. A loop already held means the handlers are
  // registered, so a second attached does not register them twice.
  if (!mFrame || mRunLoop)
    return;
  IRunLoop* loop = nullptr;
  // A successful query hands over a counted reference, which UnregisterFromRunLoop releases.
  if (mFrame->queryInterface(kIRunLoopIid.bytes, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
    return;
  mRunLoop = loop;
  auto* x11 = dynamic_cast<IGraphicsX11*>(mPlug->GetGUI());
  // Without an X11 window the descriptor is -1 and only the timer is registered. The two flags
  // record which registrations succeeded, and only those are undone later.
  const int fd = x11 ? x11->ConnectionFd() : -1;
  if (fd >= 0)
    mHandlerRegistered = mRunLoop->registerEventHandler(static_cast<IEventHandler*>(this), fd) == kResultOk;
  mTimerRegistered = mRunLoop->registerTimer(static_cast<ITimerHandler*>(this), kFrameTimerMs) == kResultOk;
}

void IPlugVST3View::UnregisterFromRunLoop()
{
  if (!mRunLoop)
    return;
  if (mHandlerRegistered)
    mRunLoop->unregisterEventHandler(static_cast<IEventHandler*>(this));
  if (mTimerRegistered)
    mRunLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
  mHandlerRegistered = false;
  mTimerRegistered = false;
  // The member is cleared before the release, so a nested call finds no loop and returns at once.
  IRunLoop* loop = mRunLoop;
  mRunLoop = nullptr;
  loop->release();
}

void IPlugVST3View::RequestResize(int width, int height)
{
  mResizedByPlug = true;
  ViewRect rect{0, 0, width, height};
  if (mFrame)
    mFrame->resizeView(static_cast<IPlugView*>(this), &rect);
  onSize(&rect);
}

// ---- The plug-in's side of its view ----

bool IPlugVST3::ResizeHostWindow(int width, int height)
{
  if (!GetGUI() || !mCurrentView)
    return false;
  mCurrentView->RequestResize(width, height);
  return true;
}

void IPlugVST3::ForgetView(IPlugVST3View* view)
{
  // An older view may go away after a newer one became current; the comparison keeps the newer
  // pointer intact.
  if (mCurrentView == view)
    mCurrentView = nullptr;
}
