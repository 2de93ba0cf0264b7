/*
 * Drives the update check from the GUI timer and draws its result. OnInit loads the stored
 * choices, and OnTimerTick asks for permission, starts a request when one is due and notices when
 * the reply has arrived. ReadNewsReply then loads the reply from the news store and starts the
 * fade. Visibility follows that fade: the timer hides the control when its value is zero. Draw
 * lays out the button rectangles that the mouse handlers test, and pressing either button fades
 * the panel out.
 */
#include "meter/extras/gui/NewsPannel.h"

#include <chrono>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/HostLookup.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"

using namespace vtrdraw;

namespace {

// These names address stored values. A renamed key makes a choice saved earlier read as its
// default.
constexpr const char* kAskKey = "Ask To Enable News 2";
constexpr const char* kEnableKey = "Enable News";
constexpr const char* kLastCheckKey = "Last Checked News Date Sec";
constexpr const char* kLastNewsKey = "Last News Version";
constexpr const char* kDayKey = "Last Checked News Time Days";
constexpr const char* kAvailableKey = "Available Plugin Version";
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kAskAgainDays = 224;
constexpr int32_t kMaxRunningRequests = 3;

const Color kText(255, 250, 250, 250);

int64_t NowSeconds()
{
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

NewsPannel::NewsPannel(MeterAccess& meter, UserSettingsStore* settings, NewsStore* news, const Rect& rect,
                       const NewsRequestSettings& request)
    : IControl(rect, -1), MultilineTextDraw(meter.GetGUI()), mMeter(meter), mSettings(settings), mNews(news),
      mButtonLayout(meter.GetGUI()), mTitleText(meter.GetGUI()), mRequestSettings(request)
{
  mFade.SetRange(0.0, 1.0);
  mFade.SetEasing(kEaseQuintOut);
  mFade.SetInEasing(kEaseQuintOut);
  mFade.SetOutEasing(kEaseQuintOut);
  mFade.SetInDuration(0.3);
  mFade.SetOutDuration(0.6);
  // Hidden from the start; OnTimerTick shows the panel once the fade has left zero.
  mHidden = true;
}

NewsPannel::~NewsPannel() = default;

bool NewsPannel::HostWithoutNews()
{
  const int host = static_cast<int>(mMeter.Plug().GetHost());
  return host == kHostFinalCut || host == kHostAudacity;
}

// Starts only from direction 0, so repeated calls, as from each timer tick in a host without news,
// do not restart a fade that is already going out.
void NewsPannel::FadeOut()
{
  if (mFade.GetDirection() == 0)
    mFade.StartOut();
}

void NewsPannel::SetParamFromPanel(int index, double value)
{
  mMeter.SetParamAndNotify(index, value, 2);
}

void NewsPannel::OnInit()
{
  if (!mFade.IsAttached())
    mFade.Attach(this, &mMeter.Plug(), false);
  AttachAnimations(&mMeter.Plug(), this);
  // Without a settings store the defaults stay: the question is still asked, but no request is
  // started.
  if (!mSettings)
    return;
  SettingsStore& s = mSettings->Store();
  mLastCheck = s.GetInt64(kLastCheckKey, 0, kUserSettingsSection);
  mAskToEnable = s.GetBool(kAskKey, true, kUserSettingsSection);
  mNewsEnabled = s.GetBool(kEnableKey, false, kUserSettingsSection);
  mLastNewsVersion = s.GetInt(kLastNewsKey, 1, kUserSettingsSection);

  const int64_t today = NowSeconds() / kSecondsPerDay;
  int64_t storedDay = s.GetInt64(kDayKey, 0, kUserSettingsSection);
  // While checks are enabled the stored day moves to today at each start, so the waiting time
  // counts from the last start with checks enabled, or from the first start. With day 20000
  // stored, the question returns on day 20224.
  if (storedDay == 0 || mNewsEnabled)
  {
    s.SetInt64(kDayKey, today, kUserSettingsSection);
    storedDay = today;
  }
  if (today - storedDay >= kAskAgainDays)
  {
    // A user who declined is asked again after this many days.
    mAskToEnable = true;
    s.SetBool(kAskKey, true, kUserSettingsSection);
    // Starts a new waiting period; with the old day left in place, each later start would ask
    // again.
    s.SetInt64(kDayKey, today, kUserSettingsSection);
  }
}

// Order matters here: the host test comes first so that such hosts see neither question nor
// request, and a finished reply is read before the visibility is set.
void NewsPannel::OnTimerTick()
{
  if (HostWithoutNews())
  {
    if (!IsHidden())
      SetHidden(true);
    FadeOut();
    return;
  }
  if (!mNewsEnabled && mAskToEnable && !mAsked)
  {
    // Set before the box opens, so later ticks do not ask again. The callback holds this, so the
    // panel must still exist when the answer comes.
    mAsked = true;
    mMeter.ShowMessage("Ensure you have the latest software by enabling daily update checks.\n"
                       "This can be changed at any time in the meter settings.",
                       "Enable Automatic Update Checks?", kMBYesNo,
                       [this](MessageBoxResult r) { OnEnableUpdateChecksAnswer(r); });
  }
  const int64_t now = NowSeconds();
  // With no stored check mLastCheck is 0 and a check is due at once. If the clock is set back, the
  // difference is negative and nothing is due until the time has caught up.
  const bool due = now - mLastCheck >= kSecondsPerDay;
  ServerRequestRecord& record = mRequest.Record();
  // State 0 is what permits the start below. A due check resets it even while up to three earlier
  // threads still run, but not with four.
  if (due && record.runningThreads.load() <= kMaxRunningRequests)
    record.state.store(0);
  if (mNewsEnabled && due && record.state.load() == 0 && mSettings)
  {
    const std::string url =
        BuildServerRequestUrl(mRequestSettings.endpoint, mMeter.Plug().GetAPI(), static_cast<int>(mMeter.Plug().GetHost()));
    const std::string path = GetNewsFilePath(kNewsStoreName);
    if (!url.empty() && !path.empty())
    {
      mRequest.Start(url, path, mRequestSettings);
      // The time is noted at the start of the request, not on success, so an unreachable server is
      // also asked only once per day.
      mLastCheck = now;
      mSettings->Store().SetInt64(kLastCheckKey, now, kUserSettingsSection);
    }
  }
  // The exchange reads and clears the flag in one atomic step, so each finished request is read
  // once even though another thread sets it.
  if (mNewsEnabled && record.completed.exchange(false))
    ReadNewsReply();
  // A closing panel stays visible until its fade has reached zero.
  const bool hide = mFade.GetValue() == 0.0;
  if (IsHidden() != hide)
    SetHidden(hide);
  mTicked = true;
}

// Any answer other than YES or NO stores nothing, so the question can return with the next panel.
// The choice goes to the store and the parameter; the members used by the timer keep what OnInit
// read.
void NewsPannel::OnEnableUpdateChecksAnswer(MessageBoxResult result)
{
  if (result != kMBResultYes && result != kMBResultNo)
    return;
  const bool yes = result == kMBResultYes;
  if (mSettings)
  {
    mSettings->Store().SetBool(kAskKey, false, kUserSettingsSection);
    mSettings->Store().SetBool(kEnableKey, yes, kUserSettingsSection);
  }
  SetParamFromPanel(ParameterIndex::EnableNews, yes ? 1.0 : 0.0);
}

void NewsPannel::ReadNewsReply()
{
  if (!mNews)
    return;
  SettingsStore& store = mNews->Store();
  {
    // Covers only the clearing and loading. A std::mutex cannot be locked twice by one thread, so
    // nothing called in this block may lock it again.
    std::lock_guard<std::mutex> lock(store.Mutex());
    // Emptied first, so that a key missing from the new reply reads as its default and not as the
    // value of an earlier reply.
    store.Sections().clear();
    const bool loaded = store.Load(store.GetPath(), store, false);
    // A failed load does not take back an earlier success.
    store.SetLoaded(store.IsLoaded() || loaded);
  }
  mAvailableVersion = store.GetInt(kAvailableKey, -1, kNewsSection);
  mNewsVersion = store.GetInt("News Version", -1, kNewsSection);
  mTitle = store.GetString("News Title", "", kNewsSection);
  mContent = store.GetString("News Content Text", "", kNewsSection);
  mButtonText = store.GetString("News Button Text", "", kNewsSection);
  mSkipText = store.GetString("News Skip Button Text", "", kNewsSection);
  mLink = store.GetString("News Button URL", DefaultUpdatePageUrl(), kNewsSection);

  const int32_t current = mMeter.Plug().GetVersionNumber();
  // A version of -1 means the reply lacks that entry, and nothing is shown. With version 5 running
  // and news 3 seen, version 6 shows the panel, and so does version 5 with news 4. Version 5 with
  // news 3 does not, nor does version 4 with any news.
  const bool show = mAvailableVersion != -1 && mNewsVersion != -1 &&
                    (current < mAvailableVersion || (mNewsVersion > mLastNewsVersion && current == mAvailableVersion));
  if (show)
  {
    if (mFade.GetDirection() == 1)
      mFade.StartIn();
  }
  else
  {
    SetHidden(true);
    FadeOut();
  }
  // Stored whether or not the panel shows. UpdateNotice reads the available version from here when
  // it is built.
  if (mSettings)
  {
    mSettings->SetInt(kAvailableKey, mAvailableVersion);
    mSettings->SetInt(kLastNewsKey, mNewsVersion);
  }
}

// Prefers the path of the open news store, so that the request writes to the file ReadNewsReply
// loads. Without a GUI the result is empty and the caller starts no request.
std::string NewsPannel::GetNewsFilePath(const std::string& name)
{
  if (mNews && !mNews->Store().GetPath().empty() && name == kNewsStoreName)
    return mNews->Store().GetPath();
  IGraphics* gui = GetGUI();
  if (!gui)
    return std::string();
  WDL_String folder;
  gui->GetAppDataFolder(folder, false);
  StoreLocation location{folder.Get(), mMeter.Plug().GetMfrName(), mMeter.Plug().GetEffectName()};
  return MakeNewsStorePath(location, name);
}

void NewsPannel::Draw(IGraphics* graphics)
{
  DrawContext* ctx = GetDrawContext();
  if (!ctx || !graphics)
    return;
  if (!mAskToEnable)
  {
    // A reply without a title or either button label cannot be shown as a panel; an empty content
    // text is accepted.
    if (mTitle.empty() || mButtonText.empty() || mSkipText.empty())
    {
      SetHidden(true);
      FadeOut();
      return;
    }
    // Drawing has a side effect: while the panel is drawn, a histogram graph that is off is
    // switched on.
    if (mTicked && mMeter.ParamValue(ParameterIndex::ShowHistogramGraph) < 0.5)
      SetParamFromPanel(ParameterIndex::ShowHistogramGraph, 1.0);
  }
  mButtonLayout.LoadFontResource(ctx, "OpenSans-SemiBold");
  mButtonLayout.SetFontId(ctx->fonts.Find("OpenSans-SemiBold"));
  mTitleText.LoadFontResource(ctx, "OpenSans-ExtraBold");
  mTitleText.SetFontId(ctx->fonts.Find("OpenSans-ExtraBold"));

  ctx->Save();
  // The backdrop and the shadow reach beyond the panel's rectangle.
  ctx->ResetClip();
  // Multiplied rather than set, so an opacity already in force is kept. It applies to everything
  // up to the Restore.
  ctx->Top().opacity *= mFade.GetValue();

  const Rect& r = mDrawRect;
  const float cx = (r.L + r.R) * 0.5f;
  // Recomputed on each draw because the mouse handlers use these rectangles. For a centre of 400,
  // the main button spans 420 to 640 and the skip button 160 to 380.
  mButtonRow = Rect(cx - 220.f, r.B - 70.f, cx + 220.f, r.B - 40.f);
  mMainButton = Rect(cx + 20.f, mButtonRow.T, cx + 240.f, mButtonRow.B);
  mSkipButton = Rect(cx - 240.f, mButtonRow.T, cx - 20.f, mButtonRow.B);

  SetSource(*ctx, Color(153, 26, 28, 32));
  const Rect window = WindowGuiRect(graphics);
  ctx->NewPath();
  ctx->Rectangle(window.L, window.T, window.W(), window.H());
  ctx->Fill();

  DropShadowStyle shadow;
  shadow.opacity = 0.3f;
  shadow.blur = 40.f;
  shadow.distance = 0.f;
  shadow.angle = 90.f;
  DrawDropShadow(shadow, *graphics, r, 5.f);
  graphics->FillRoundRect(Color(255, 97, 109, 116), r, 5.f);

  double w = 0.0, titleH = 0.0;
  int lines = 0;
  const Rect titleRect(r.L + 20.f, r.T + 40.f, r.R - 20.f, r.B);
  // The title is measured first because its height places the text below it. With the panel top at
  // 100 and a title 38 high, the title starts at 140 and the text box at 208.
  mTitleText.MeasureWrapped(ctx, mTitle, 28.0, titleRect, w, titleH, lines);
  mTitleText.DrawTextWrapped(ctx, mTitle, 28.0, kText, Rect(titleRect.L, titleRect.T, titleRect.R, titleRect.T + static_cast<float>(titleH)), 1, 0);

  MultilineTextDraw::DrawText(ctx, this, mContent, 17.0, kText,
                              Rect(r.L + 40.f, static_cast<float>(r.T + 40.0 + titleH + 30.0), r.R - 40.f, r.B - 90.f));

  mMainLook.DrawFrame(*ctx, mMainButton, Color(255, 101, 148, 245), false, true, kText);
  mMainLook.DrawHoverAndRipple(*ctx, mMainButton);
  mButtonLayout.DrawText(ctx, mButtonText, 15.0, kText, mMainButton, 1, 1);
  mSkipLook.DrawFrame(*ctx, mSkipButton, Color(76, 200, 200, 200), false, true, kText);
  mSkipLook.DrawHoverAndRipple(*ctx, mSkipButton);
  mButtonLayout.DrawText(ctx, mSkipText, 15.0, kText, mSkipButton, 1, 1);

  ctx->Restore();
  // The window under the backdrop follows the fade.
  graphics->ForEachControl([](IControl* c) { c->SetDirty(false); });
}

// The text sees the press first, for its scroll bar. The main button closes the panel even if the
// link cannot be opened.
void NewsPannel::OnMouseDown(float x, float y, const MouseMod&)
{
  MultilineTextDraw::OnMouseDown(x, y);
  if (Contains(mMainButton, x, y))
  {
    // Only web addresses reach the desktop's opener.
    if (IGraphics* gui = GetGUI(); gui && IsOpenableNewsUrl(mLink))
      gui->OpenURL(mLink.c_str(), nullptr, nullptr, nullptr);
    SetDirty(false);
    FadeOut();
  }
  else if (Contains(mSkipButton, x, y))
  {
    SetDirty(false);
    FadeOut();
  }
}

// The movement deltas are dropped, since the text works from the distance to where the drag began.
void NewsPannel::OnMouseDrag(float x, float y, float, float, const MouseMod&) { MultilineTextDraw::OnMouseDrag(x, y); }

void NewsPannel::OnMouseWheel(float, float, const MouseMod&, float delta) { MultilineTextDraw::OnMouseWheel(delta); }

void NewsPannel::OnMouseOver(float x, float y, const MouseMod&)
{
  MultilineTextDraw::OnMouseOver(x, y);
  IGraphics* gui = GetGUI();
  if (Contains(mMainButton, x, y))
  {
    if (gui)
      gui->SetMouseCursor(11);
    // Each branch also fades the other button out, as the pointer can jump from one to the other
    // without a move in between.
    mMainLook.HoverIn(*this);
    mSkipLook.HoverOut(*this);
  }
  else if (Contains(mSkipButton, x, y))
  {
    if (gui)
      gui->SetMouseCursor(11);
    mSkipLook.HoverIn(*this);
    mMainLook.HoverOut(*this);
  }
  else
  {
    if (gui)
      gui->SetMouseCursor(0);
    mMainLook.HoverOut(*this);
    mSkipLook.HoverOut(*this);
  }
}

void NewsPannel::OnMouseOut()
{
  MultilineTextDraw::OnMouseOut();
  mMainLook.HoverOut(*this);
  mSkipLook.HoverOut(*this);
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(0);
}
