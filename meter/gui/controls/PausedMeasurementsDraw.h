#pragma once
// The overlay over the histogram area: while measuring is paused, a button "PAUSED" that reads
// "RESUME" under the pointer and resumes on a click; in the plug-in deliverables, while audio
// keeps arriving with the host's playback stopped, a warning with DISMISS and SWITCH (to the
// CONTINUOUS histogram mode). Only the buttons take clicks, so the histogram below stays usable;
// with neither overlay shown the control is hidden.
//
// Threads: DetectIncomingAudio on the audio thread (under the plug lock of the block), the rest
// on the GUI thread; the incoming-audio flag is exchanged atomically.
#include <atomic>
#include <cstdint>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/engine/EnvelopeFollower.h"
#include "meter/gui/controls/VKnobDesignVG.h"

struct HostTimeInfo;

class PausedMeasurementsDraw : public IControl
{
public:
  static constexpr const char* kWarningText =
      "Incoming audio detected while a host playback is paused.\nSwitch to \"CONTINUOUS\" histogram mode for continuous measurements.";

  PausedMeasurementsDraw(IPlugBase* plug, const Rect& rect);

  // Records what the control's group asks for; the hidden flag is decided at each tick.
  void SetHidden(bool hidden) override;
  bool IsHit(float x, float y) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;

  // Audio thread, for every block while no offline analysis holds the meter (plug-in
  // deliverables): sets the incoming-audio flag when the host is stopped, the histogram is not
  // CONTINUOUS, the warning was not dismissed and the block carries audio above 0.001.
  void DetectIncomingAudio(const HostTimeInfo& transport, double** inputs, int frames);
  // The standalone program: no warning.
  void ClearIncomingAudio() { mIncoming.store(0); }
  // After a histogram-mode change: the warning logic starts afresh.
  void RestartWarning();

  int IncomingAudio() const { return mIncoming.load(); }
  double Smoothed() const { return mSmoother.value; }
  AnimationNode& PausedFade() { return mPausedFade; }
  AnimationNode& WarningFade() { return mWarningFade; }
  AnimationNode& OverlayHover() { return mOverlayHover; }
  const Rect& ResumeBox() const { return mResumeBox; }
  const Rect& DismissBox() const { return mDismissBox; }
  const Rect& SwitchBox() const { return mSwitchBox; }

private:
  void Prepare();
  double Param(int index) const;
  void SetParamThroughGui(int index, double value);
  void DismissWarning();

  VKnobDesignVG mResumeLook;
  VKnobDesignVG mDismissLook;
  VKnobDesignVG mSwitchLook;
  Rect mResumeBox;
  Rect mDismissBox;
  Rect mSwitchBox;
  bool mRequestedHidden = false;
  int32_t mTransportKnown = -1;  // audio thread only
  std::atomic<int32_t> mIncoming{0};
  AnimationNode mPausedFade;
  AnimationNode mWarningFade;
  AnimationNode mOverlayHover;
  EnvelopeFollower mSmoother;
};
