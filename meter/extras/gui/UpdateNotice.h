#pragma once
// The small circular icon with an upward arrow next to the version text, shown when an earlier
// update check recorded that the server offers a newer version than the running one; a click
// opens the update page. Decided once, when the GUI is built.
//
// Threads: GUI thread.
#include <string>

#include "WDL/IPlug/gui/IControl.h"

class MeterAccess;
class NewsStore;
class UserSettingsStore;

class UpdateNotice : public IControl
{
public:
  // Reads the stores here (either may be null: the notice then stays hidden or uses the default
  // page).
  UpdateNotice(MeterAccess& meter, UserSettingsStore* settings, NewsStore* news, const Rect& rect);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  bool IsShown() const { return mShown; }
  const std::string& Link() const { return mLink; }

private:
  bool mShown = false;
  std::string mLink;
  UserSettingsStore* mSettings;
  NewsStore* mNews;
};
