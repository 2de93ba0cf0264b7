/*
 * Follows the engine's per-channel true peaks with smoothed bars, and names the channels over the
 * target in a caption that scrolls when it is too long. For the bars, IsDirty and Draw share
 * NextStep: IsDirty only compares the step with the present state while Draw stores it, so bars
 * advance per painted frame and repainting stops once a step changes nothing. Draw also keeps the
 * levels, rect and parameters it used for IsDirty to test against. The caption does likewise with
 * its text: Draw saves the list, and IsDirty rebuilds it after RequestRedraw has set the flag.
 */
#include "meter/gui/displays/PeakMeterBars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/DisplayCommon.h"

using namespace ParameterIndex;
using displays::Param;
using displays::ParamInt;
using displays::RoundTenth;

namespace {

constexpr Color kWhite{255, 250, 250, 250};

std::vector<std::string> LayoutNames(MeterAccess& meter)
{
  return ChannelNamesForLayout(meter.Owner(), ParamInt(meter, ChannelLayout));
}

}  // namespace

VantrelPeakMeterBars::VantrelPeakMeterBars(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), ScaleDraw(meter), MeterBarPainter(meter), mBuiltRect(rect)
{
  // Longest name length per layout id, worked out once so that Draw picks its font size by a table
  // lookup.
  mLongestName.reserve(kChannelLayoutCount);
  for (int id = 0; id < kChannelLayoutCount; ++id)
  {
    size_t longest = 0;
    for (const std::string& name : ChannelNamesForResolvedLayout(id))
      longest = std::max(longest, name.size());
    mLongestName.push_back(longest);
  }
  // Taking over the present count keeps the first Draw from treating earlier clears as new ones.
  mSeenResets = mPainterMeter.GetEngine().measurementResets.Get();
  for (ChannelRecord& r : mRecords)
  {
    r.smoothing.attack = 1.0;
    r.smoothing.release = 1.0;
    r.smoothing.mode = true;
  }
}

// Writes -120 past both the slew limit and the smoothing. The smoothed value has to be set along
// with the levels, because it is the height that gets drawn.
void VantrelPeakMeterBars::ResetLevels()
{
  for (ChannelRecord& r : mRecords)
  {
    r.input = r.held = r.displayed = -120.0;
    r.smoothing.SetTimes(r.rate, 10.0, 30.0, false);
    r.smoothing.value = -120.0;
  }
}

// Refreshes mNames and mLayoutChannels as a side effect, on IsDirty's calls as well as Draw's. The
// result can exceed the number of names: PeakMeterChannels at 8 with a two-channel layout gives
// eight bars.
int VantrelPeakMeterBars::ChannelsShown()
{
  mNames = LayoutNames(mPainterMeter);
  mLayoutChannels = static_cast<int64_t>(mNames.size());
  int shown = ParamInt(mPainterMeter, PeakMeterChannels);
  if (shown < 1)
    shown = static_cast<int>(mLayoutChannels);
  // The parameter reaches 1000 (presets, states, hosts) but only 24 channels are measured.
  return std::min(shown, kChannels);
}

// Changes nothing in the record, which lets IsDirty look ahead without moving a bar. With maxFall
// 1, a bar at -10 whose input drops to -20 gets level -11, then -12 on the next draw. A rise from
// -120 to -10 passes in one step because maxRise is 1000.
VantrelPeakMeterBars::BarStep VantrelPeakMeterBars::NextStep(const ChannelRecord& c)
{
  // Instant rise, at most 1 dB fall per frame, then the attack/release smoothing.
  double level = c.input > c.displayed ? std::min(c.input, c.displayed + c.maxRise) : std::max(c.input, c.displayed - c.maxFall);
  level = std::max(level, -120.0);
  const EnvelopeFollower& e = c.smoothing;
  const double in = e.mode ? std::fabs(level) : level;
  // The coefficient is the part of the old distance that remains: 0 jumps to the input, 1 leaves
  // the value where it is. With mode off, going from -20 towards -10 at 0.5 gives (-20 + 10) * 0.5
  // - 10 = -15.
  return {level, (e.value - in) * (in > e.value ? e.attack : e.release) + in};
}

bool VantrelPeakMeterBars::IsDirty()
{
  if (IControl::IsDirty() || !mHasDrawn || !(mDrawRect == mDrawnRect) || mDrawnParams.Differs(GetPlug()))
    return true;
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  if (ChannelsShown() != mChannelsShown || engine.measurementResets.Get() != mSeenResets)
    return true;
  for (int i = 0; i < mChannelsShown; ++i)
  {
    const ChannelRecord& c = mRecords[static_cast<size_t>(i)];
    // Exact comparison works here because Draw stores the engine's values unaltered.
    if (engine.channelTruePeakDb[i].Get() != c.input || engine.ShownChannelTruePeakMaxDb(i) != c.held)
      return true;
    // Dirty while the next draw's step would still move a bar.
    const BarStep next = NextStep(c);
    if (next.displayed != c.displayed || next.smoothed != c.smoothing.value)
      return true;
  }
  return false;
}

void VantrelPeakMeterBars::Draw(IGraphics* graphics)
{
  DrawContext* ctx = GetDrawContext();
  const LoudnessEngine& engine = mPainterMeter.GetEngine();
  // This test must come before the engine's levels are copied below, since ResetLevels overwrites
  // input and held.
  if (engine.measurementResets.Get() != mSeenResets)
  {
    mSeenResets = engine.measurementResets.Get();
    ResetLevels();
  }
  mHasDrawn = true;
  mDrawnRect = mDrawRect;
  mDrawnParams.Take(GetPlug());
  for (int i = 0; i < kChannels; ++i)
  {
    mRecords[static_cast<size_t>(i)].input = engine.channelTruePeakDb[i].Get();
    mRecords[static_cast<size_t>(i)].held = engine.ShownChannelTruePeakMaxDb(i);
  }
  mLayoutId = ParamInt(mPainterMeter, ChannelLayout);
  mChannelsShown = ChannelsShown();
  // An id outside the table counts as three characters, which selects the larger size. A single
  // long name shrinks the names of the whole layout, so they stay alike.
  const size_t longest = mLayoutId >= 0 && mLayoutId < kChannelLayoutCount ? mLongestName[static_cast<size_t>(mLayoutId)] : 3;
  const double nameSize = longest <= 3 ? 12.0 : 9.0;
  const double f = displays::TextScale(mPainterMeter);

  const Rect& r = mDrawRect;
  const float x = r.L + 40.0f, top = r.T + 30.0f, bottom = r.B - 30.0f;
  // One set of lines more than there are bars, so each bar has lines on both sides. For two bars
  // the lines span x+5 to x+10, x+30 to x+35 and x+55 to x+60, around bars at x+15 to x+25 and
  // x+40 to x+50.
  for (int k = 0; k <= mChannelsShown; ++k)
    DrawTruePeakScaleLines(ctx, kWhite, Rect(x + 5 + 25.0f * k, top, x + 10 + 25.0f * k, bottom), 1.0, false, false);

  const double target = RoundTenth(Param(mPainterMeter, TruePeakMaxTarget));
  for (int i = 0; i < mChannelsShown; ++i)
  {
    ChannelRecord& c = mRecords[static_cast<size_t>(i)];
    const BarStep next = NextStep(c);
    c.displayed = next.displayed;
    EnvelopeFollower& e = c.smoothing;
    e.value = next.smoothed;

    const Rect bar(x + 15 + 25.0f * i, top, x + 25 + 25.0f * i, bottom);
    DrawPeakMeterBar(ctx, bar, e.value, c.held);
    // Bars past the layout's channels have no entry in mNames and get neither name nor number.
    if (i < mLayoutChannels && graphics)
    {
      // One box serves both texts: it reaches 20.25 beyond the bar at either end, with the name
      // aligned to its bottom and the number to its top.
      const Rect box(bar.L - 10, static_cast<float>(bar.T - 20.25), bar.R + 10, static_cast<float>(bar.B + 20.25));
      const Color colour = c.held > target ? Color(255, 255, 0, 0) : kWhite;
      graphics->DrawText(displays::Style("OpenSans-SemiBold", nameSize, colour, kHAlignCenter, kVAlignBottom),
                         mNames[static_cast<size_t>(i)].c_str(), box);
      char number[32];
      if (c.held < -99.0)
        std::snprintf(number, sizeof number, "-");
      else
        std::snprintf(number, sizeof number, "%.1f", RoundTenth(c.held));
      graphics->DrawText(displays::Style("OpenSans-ExtraBold", 9.0 * f, colour, kHAlignCenter, kVAlignTop), number, box);
    }
  }
  DrawTruePeakScaleText(ctx, kWhite, 15.0, Rect(x - 15, top, x, bottom));
}

// ---- The channel indicator ----

bool ClippingChannelIndicator::IsDirty()
{
  // Returning before the exchange leaves a pending request in place for a later look.
  if (IControl::IsDirty())
    return true;
  // After an update: dirty only when the channel list differs from the one last drawn.
  return mRedrawRequested.exchange(false, std::memory_order_relaxed) && ChannelListText() != mShownList;
}

ClippingChannelIndicator::ClippingChannelIndicator(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mMeter(meter)
{
  displays::SetUpNode(mScroll, this, &meter.Plug(), kEaseLinear, 1.0, 1.0);
}

// Both sides are rounded to a tenth, so with a target of -1.0 a maximum of -0.96 is not listed.
// Maxima of -0.5, -2.0 and -0.8 on L, R and C give " (L C)"; the leading space separates the list
// from the caption drawn before it.
std::string ClippingChannelIndicator::ChannelListText()
{
  const double target = RoundTenth(Param(mMeter, TruePeakMaxTarget));
  const std::vector<std::string> names = LayoutNames(mMeter);
  const LoudnessEngine& engine = mMeter.GetEngine();
  std::string list;
  const size_t n = std::min(names.size(), static_cast<size_t>(LoudnessEngine::kMaxChannels));
  for (size_t i = 0; i < n; ++i)
    if (RoundTenth(engine.ShownChannelTruePeakMaxDb(static_cast<int>(i))) > target)
      list += (list.empty() ? " (" : " ") + names[i];
  if (!list.empty())
    list += ")";
  return list;
}

void ClippingChannelIndicator::Draw(IGraphics* graphics)
{
  if (!graphics)
    return;
  const double s = 12.0 * displays::TextScale(mMeter);
  const Rect& r = mDrawRect;
  const TextStyle caption = displays::Style("OpenSans-SemiBold", s, kWhite, kHAlignLeft, kVAlignMiddle);
  const std::string list = ChannelListText();
  mShownList = list;
  if (list.empty())
  {
    // Back to the start without running.
    if (mScroll.GetValue() != 0.0 || mScroll.GetDirection() != 1)
    {
      // Setting the elapsed time to the full duration before Update puts the tween at its end in
      // one go.
      mScroll.StartOut();
      mScroll.OutTween().elapsedMs = mScroll.OutTween().durationMs;
      mScroll.Update(false);
    }
    TextStyle centred = caption;
    centred.align = kHAlignCenter;
    graphics->DrawText(centred, "TRUE PEAK MAX", r);
    // No list has length 0, so the next one to appear is measured afresh.
    mLastLength = 0;
    return;
  }
  TextStyle red = caption;
  red.color = Color(255, 241, 60, 69);
  Rect m = r;
  const float a = graphics->MeasureText(caption, "TP MAX", m);
  m = r;
  const float b = graphics->MeasureText(caption, "TRUE PEAK MAX", m);
  m = r;
  const float w = graphics->MeasureText(red, list.c_str(), m);
  // Duration is distance over speed, which keeps the pace equal for short and long lists: an
  // overflow of 50 at speed 10 gives 5.
  if (static_cast<int64_t>(list.size()) != mLastLength)
  {
    mOverflow = std::max(w - r.W(), 0.0f);
    mScroll.SetInDuration(mOverflow / mScrollSpeed);
    mScroll.SetOutDuration(mOverflow / mScrollSpeed);
    mLastLength = static_cast<int64_t>(list.size());
  }
  // When not even the short caption fits beside the list, the list is drawn alone. It slides left
  // by up to mOverflow and back, each end of the run starting the opposite one; a list that fits
  // by itself has overflow 0 and stands still.
  if (w + a > r.W())
  {
    const float shift = static_cast<float>(mOverflow * mScroll.GetValue());
    graphics->DrawText(red, list.c_str(), Rect(r.L - shift, r.T, r.R - shift, r.B));
    if (mScroll.GetValue() <= 0.0 && mScroll.GetDirection() == 1)
      mScroll.StartIn();
    else if (mScroll.GetValue() >= 1.0 && mScroll.GetDirection() == 0)
      mScroll.StartOut();
    return;
  }
  // The longer caption is used if it fits, and caption plus list are centred as one block. With a
  // width of 100, a caption of 70 and a list of 20, the block starts 5 from the left edge.
  const bool full = w + b <= r.W();
  const char* text = full ? "TRUE PEAK MAX" : "TP MAX";
  const float cw = full ? b : a;
  const float left = r.L + (r.W() - (cw + w)) / 2.0f;
  graphics->DrawText(caption, text, Rect(left, r.T, left + cw, r.B));
  TextStyle listStyle = red;
  listStyle.align = kHAlignRight;
  graphics->DrawText(listStyle, list.c_str(), Rect(left + cw, r.T, left + cw + w, r.B));
}
