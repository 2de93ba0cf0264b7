#include "meter/gui/displays/graphs/DisplayProperties.h"

#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

using namespace ParameterIndex;

namespace
{
constexpr double kGlideSeconds = 0.3;
}

DisplayProperties::DisplayProperties(MeterAccess& meter, FontFallbackList* fallbacks)
    : IControl(Rect(0, 0, 1, 1), -1), mMeter(meter), mFallbacks(fallbacks)
{
  SetDrawAlways(true);
  scroll.SetRange(0.0, 1.0);
  scroll.SetEasing(kEaseQuintOut);
  scroll.SetInDuration(kGlideSeconds);
  scroll.SetOutDuration(kGlideSeconds);
}

DisplayProperties::~DisplayProperties() = default;

void DisplayProperties::OnInit()
{
  if (!scroll.IsAttached())
    scroll.Attach(this, GetPlug(), true);
}

double DisplayProperties::P(int index) const
{
  const IParam* param = mMeter.Plug().GetParam(index);
  return param ? param->Value() : 0.0;
}

void DisplayProperties::SyncGlide()
{
  view.scrolling = scroll.IsAttached() && scroll.IsRunning();
  view.scrollProgress = view.scrolling ? scroll.GetValue() : 1.0;
}

void DisplayProperties::EndGlide()
{
  if (scroll.IsAttached() && scroll.IsRunning())
  {
    scroll.InTween().elapsedMs = scroll.InTween().durationMs;
    scroll.Update(false);
  }
  view.scrolling = false;
  view.scrollProgress = 1.0;
}

int32_t DisplayProperties::GetScrollPosition()
{
  SyncGlide();
  return view.GetScrollPosition();
}

void DisplayProperties::SetScrollPosition(int32_t v)
{
  EndGlide();
  view.SetScrollPosition(v);
}

void DisplayProperties::ResetView()
{
  SyncGlide();
  const bool follow = P(GraphFollowsInput) >= 0.5;
  const bool timeCode = mMeter.GetTransport().mode == kHistogramTimeCode;
  view.ResetView(follow, timeCode);
  if (view.scrolling && scroll.IsAttached())
    scroll.StartIn();
  else
    EndGlide();
  if (!scroll.IsAttached())
  {
    // Without a window there is nothing to glide with: the view jumps.
    view.scrolling = false;
    view.scrollProgress = 1.0;
  }
}

GraphViewState::Inputs DisplayProperties::ReadInputs()
{
  GraphViewState::Inputs in;
  HostTransportTracker& transport = mMeter.GetTransport();
  in.follow = P(GraphFollowsInput) >= 0.5;
  in.timeCode = transport.mode == kHistogramTimeCode;
  in.hostPlaying = transport.IsPlaying();
  in.syncWhenPaused = P(SyncPlayheadWhenPaused) >= 0.5;
  in.engineIndex = mMeter.GetEngine().index10;
  in.availableLength = availableLength;
  in.windowLength = GraphTimeRangeLength(static_cast<int>(P(GraphTimeRangeIndex)), static_cast<int>(P(CustomGraphWindowSeconds)));
  in.historyStart = historyStart;
  in.ratio = displayRatio;
  return in;
}

void DisplayProperties::Refresh()
{
  SyncGlide();
  view.Refresh(ReadInputs());
}

void DisplayProperties::Tick()
{
  if (UserSettingsStore* settings = mMeter.GetUserSettings())
  {
    // A "Settings" that is no regular file (a FIFO, say) is refused once and left alone for
    // the rest of the run; the user hears of it that once.
    if (!settings->Store().Save())
    {
      const std::string notice = settings->Store().TakeRefusalNotice();
      if (!notice.empty())
        mMeter.ShowMessage(notice.c_str(), "WARNING");
    }
  }
  if (NewsStore* news = mMeter.GetNewsStore())
    news->Store().Save();
  view.divider = GraphViewState::RefreshDivider(static_cast<int32_t>(P(GraphRefreshRateIndex)), view.window);

  GraphViewModel& model = mMeter.GetGraphView();
  if (model.rebuildRequested.exchange(false))
  {
    // A state load (or a reset) put the view's position into the model.
    rebuild = true;
    ++view.generation;
    SetScrollPosition(model.scrollPosition);
    view.liveEdge = model.liveEdge;
  }
  if (model.viewResetRequested.exchange(false))
    ResetView();
  // The reset button's view reset ends at the scroll position 0.
  if (model.scrollResetRequested.exchange(false))
    SetScrollPosition(0);
  if (model.redrawRequested.exchange(false))
    RequestRedraw();

  view.TakeRedrawRequest();
  SyncGlide();
  view.window = GraphTimeRangeLength(static_cast<int>(P(GraphTimeRangeIndex)), static_cast<int>(P(CustomGraphWindowSeconds)));
  windowLength = view.window;
  UpdateVisibleRange();

  // The A/B switch runs here or on the A/B tabs' tick, whichever comes first, exactly once.
  if (mMeter.RunPendingAbSwap())
  {
    rebuild = true;
    mSwitched = true;
  }
  Update(mMeter.GetEngine(), mMeter.GetMutex(), static_cast<int32_t>(P(GraphSamplingType)));
  if (mSwitched)
  {
    mSwitched = false;
    view.dirty = true;
    ++view.generation;
    view.forceRefresh = true;
  }
  Refresh();

  model.scrollPosition = view.target;
  model.liveEdge = view.liveEdge;
  model.historyStart = historyStart;
}

void DisplayProperties::OnWindowOpen()
{
  // The window shows the whole history at once, not only what arrives from now on.
  rebuild = true;
  ++view.generation;
  Update(mMeter.GetEngine(), mMeter.GetMutex(), static_cast<int32_t>(P(GraphSamplingType)));
}

void DisplayProperties::Draw(IGraphics* graphics)
{
  if (mFallbacks && graphics && !mFallbacks->IsRegistered())
    mFallbacks->RegisterFallbacks(*graphics);
}
