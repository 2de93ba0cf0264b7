#pragma once
// The editor view of the VST3 plug-in on Linux: the meter's window embedded in the host's X11
// window ("X11EmbedWindowID"). The window's X connection and its frame tick are served from the
// host's run loop (the IRunLoop of the IPlugFrame): an event handler on the connection's file
// descriptor and a 16 ms timer. No thread of ours draws.
//
// The view holds one reference to its plug-in; the plug-in keeps a plain pointer to its current
// view, which the view clears when it is removed or destroyed, so the plug-in never calls into a
// view the host has released.
//
// Threads: every operation on the host's UI thread.
#include <atomic>

#include "formats/vst3/Vst3Abi.h"

class IPlugVST3;

// Final: release() deletes the view as this class, through interfaces without virtual destructors.
class IPlugVST3View final : public vst3::IPlugView,
                      public vst3::IPlugViewContentScaleSupport,
                      public vst3::ITimerHandler,
                      public vst3::IEventHandler
{
public:
  static constexpr uint64_t kFrameTimerMs = 16;

  explicit IPlugVST3View(IPlugVST3* plug);

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  uint32_t addRef() override;
  uint32_t release() override;

  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  vst3::tresult removed() override;
  vst3::tresult onWheel(float) override { return vst3::kResultFalse; }
  vst3::tresult onKeyDown(char16_t, int16_t, int16_t) override { return vst3::kResultFalse; }
  vst3::tresult onKeyUp(char16_t, int16_t, int16_t) override { return vst3::kResultFalse; }
  vst3::tresult getSize(vst3::ViewRect* size) override;
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultFalse; }
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  vst3::tresult canResize() override { return vst3::kResultFalse; }
  vst3::tresult checkSizeConstraint(vst3::ViewRect*) override { return vst3::kResultFalse; }

  vst3::tresult setContentScaleFactor(float factor) override;

  // Host run-loop callbacks: the X connection has input; the frame tick.
  void onFDIsSet(int fd) override;
  void onTimer() override;

  // The plug-in's side of a resize it asked for (ResizeHostWindow).
  void RequestResize(int width, int height);
  // Drops the link to the plug-in (its current-view pointer was cleared by the plug-in).
  const vst3::ViewRect& GetRect() const { return mRect; }
  bool IsResizedByPlug() const { return mResizedByPlug; }
  vst3::IPlugFrame* GetFrame() const { return mFrame; }

private:
  ~IPlugVST3View();
  void RegisterWithRunLoop();
  void UnregisterFromRunLoop();

  std::atomic<uint32_t> mRefCount{1};
  IPlugVST3* mPlug;
  vst3::IPlugFrame* mFrame = nullptr;
  vst3::IRunLoop* mRunLoop = nullptr;
  bool mTimerRegistered = false;
  bool mHandlerRegistered = false;
  void* mSystemWindow = nullptr;
  vst3::ViewRect mRect{0, 0, 0, 0};
  bool mResizedByPlug = false;
};
