#pragma once
// The per-channel true-peak meter: one bar per channel of the current layout with its held
// maximum line, the maximum as a number above the bar, the channel name below it and the
// true-peak scale beside the bars; and the caption under the TRUE PEAK MAX readout, which lists
// in red the channels whose maximum exceeded the true-peak target.
//
// Threads: GUI thread. Engine values are read without a lock; ResetLevels runs inside the
// measurement resets (plug lock held by the caller).
#include <atomic>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/engine/EnvelopeFollower.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/MeterBarPainter.h"
#include "meter/gui/displays/ScaleDraw.h"

class MeterAccess;

class VantrelPeakMeterBars : public IControl, public ScaleDraw, public MeterBarPainter
{
public:
  static constexpr int kChannels = 24;

  struct ChannelRecord
  {
    double input = -120.0;      // true peak of the latest 10 ms point, dB
    double held = -120.0;       // the channel's true-peak maximum, dB
    double spare = 30.0;
    double displayed = -120.0;  // after the per-frame slew limit
    double maxRise = 1000.0;    // dB per frame
    double maxFall = 1.0;       // dB per frame
    double rate = 60.0;         // frames per second of the smoothing
    EnvelopeFollower smoothing;
  };

  VantrelPeakMeterBars(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Dirty when marked, while a bar still moves towards its level (the fall and smoothing run
  // per draw), or when a level, a held maximum, a parameter or the rect changed since the last
  // draw. Bars at rest over unchanged levels are not repainted.
  bool IsDirty() override;

  // Every bar back to silence at once.
  void ResetLevels();

  // The number of bars drawn for the current parameters: parameter PeakMeterChannels, or the layout's channel
  // count when it is below 1, never more than the 24 channel records.
  int ChannelsShown();
  const ChannelRecord& Record(int i) const { return mRecords[static_cast<size_t>(i)]; }
  const std::vector<std::string>& ChannelNames() const { return mNames; }
  // Left edge of bar k.
  float BarLeft(int k) const { return mDrawRect.L + 40.0f + 15.0f + 25.0f * k; }

private:
  float mBarWidth = 10.0f;
  float mScaleWidth = 15.0f;
  int32_t mChannelsShown = -1;
  int64_t mLayoutChannels = 2;
  int32_t mLayoutId = 0;
  Rect mBuiltRect;
  std::vector<size_t> mLongestName;  // per layout id 0..96
  std::array<ChannelRecord, kChannels> mRecords;
  std::vector<std::string> mNames;
  // One draw's step of a bar: the slew-limited level and the smoothed value drawn.
  struct BarStep
  {
    double displayed;
    double smoothed;
  };
  static BarStep NextStep(const ChannelRecord& c);
  bool mHasDrawn = false;
  // The engine's count of measurement clears the bars last followed: when it moves, the next
  // draw starts from silence (ResetLevels) instead of gliding down.
  uint32_t mSeenResets = 0;
  Rect mDrawnRect;
  displays::ParamSnapshot mDrawnParams;
};

class ClippingChannelIndicator : public IControl
{
public:
  ClippingChannelIndicator(MeterAccess& meter, const Rect& rect);
  void Draw(IGraphics* graphics) override;
  // Asks for a redraw at the next frame, after the measurement's maxima moved on. Any thread
  // (the audio thread after the distributions update); never blocks.
  void RequestRedraw() { mRedrawRequested.store(true, std::memory_order_relaxed); }
  // Dirty when marked, or when a redraw was asked for since the last look and the channel list
  // differs from the one last drawn. GUI thread.
  bool IsDirty() override;

  // The channel list text of the current maxima ("" when no channel is over the target).
  std::string ChannelListText();
  const AnimationNode& GetScroll() const { return mScroll; }
  float GetOverflow() const { return mOverflow; }

private:
  MeterAccess& mMeter;
  float mScrollSpeed = 10.0f;
  float mOverflow = 0.0f;
  int64_t mLastLength = 0;
  AnimationNode mScroll;
  std::atomic<bool> mRedrawRequested{false};
  std::string mShownList;  // the channel list of the last Draw
};
