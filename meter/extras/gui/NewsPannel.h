#pragma once
// The daily update and news check and its panel. Asks once whether automatic checks may run,
// starts at most one request per 24 hours while they are enabled, reads the reply from the
// "News" store and, when the server announces a newer version or a news item not seen yet,
// fades in a panel over the darkened window with a title, a scrollable text and two buttons
// (open the announced page, close). Records the newest announced version in the "Settings"
// store for the update notice. Hidden, and doing nothing, in hosts 33 and 39.
//
// Threads: GUI thread; the request thread shares only the request record.
#include <cstdint>
#include <string>

#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "meter/extras/ServerRequest.h"
#include "meter/extras/text/MultilineTextDraw.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class MeterAccess;
class NewsStore;
class UserSettingsStore;

class NewsPannel : public IControl, public MultilineTextDraw
{
public:
  // settings and news may be null (nothing is then read, stored or requested). request: where
  // and how requests go (the build's endpoint unless a caller says otherwise).
  NewsPannel(MeterAccess& meter, UserSettingsStore* settings, NewsStore* news, const Rect& rect,
             const NewsRequestSettings& request = NewsRequestSettings::FromBuild());
  ~NewsPannel() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  void OnInit() override;

  // Answer of the question box: YES enables the checks, NO declines them.
  void OnEnableUpdateChecksAnswer(MessageBoxResult result);
  // Reloads the "News" store and decides whether the panel shows.
  void ReadNewsReply();
  // The local application-data folder, the maker, the product and name joined with "/".
  std::string GetNewsFilePath(const std::string& name);

  // ---- State for tests ----
  AsyncServerRequest& Request() { return mRequest; }
  AnimationNode& Fade() { return mFade; }
  const std::string& Title() const { return mTitle; }
  const std::string& Content() const { return mContent; }
  const std::string& ButtonText() const { return mButtonText; }
  const std::string& SkipText() const { return mSkipText; }
  const std::string& Link() const { return mLink; }
  int32_t AvailableVersion() const { return mAvailableVersion; }
  int32_t NewsVersion() const { return mNewsVersion; }
  const Rect& MainButton() const { return mMainButton; }
  const Rect& SkipButton() const { return mSkipButton; }

private:
  bool HostWithoutNews();
  void FadeOut();
  void SetParamFromPanel(int index, double value);

  MeterAccess& mMeter;
  Rect mButtonRow, mMainButton, mSkipButton;
  UserSettingsStore* mSettings;
  NewsStore* mNews;
  AnimationNode mFade;
  vgraphics_text mButtonLayout;
  vgraphics_text mTitleText;
  AsyncServerRequest mRequest;
  VKnobDesignVG mMainLook;
  VKnobDesignVG mSkipLook;
  NewsRequestSettings mRequestSettings;
  int32_t mAvailableVersion = -1;
  int32_t mNewsVersion = -1;
  int32_t mLastNewsVersion = -1;
  std::string mTitle = "Unknown Error";
  std::string mContent;
  std::string mButtonText = "ERROR";
  std::string mSkipText = "EXIT";
  std::string mLink;
  int64_t mLastCheck = 0;
  bool mAsked = false;
  bool mAskToEnable = true;
  bool mNewsEnabled = false;
  bool mTicked = false;
};
