#pragma once
// Two of the export page's selectors that fill the exporter's fields:
//
// ExportFileNameSelector   the editable export name (also the page's title); the characters a
//                          file name may not hold cannot be typed and are removed when the
//                          entry ends.
// BrowseExportLogo         ADD / REMOVE of the custom logo of the report pages. The chosen file
//                          is outside input: it is taken only when it decodes as a PNG or JPEG
//                          image of at most LogoImage::kMaxSide pixels a side and
//                          LogoImage::kMaxFileBytes bytes (LogoImage.h); anything else is
//                          refused with a message and no logo is kept. The path survives
//                          restarts in the "Custom Logo Path" key of the "Settings" store.
//
// Threads: GUI thread only.
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/TimeCodeControl.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class ExportCreatePDF;
class MeterAccess;
class UserSettingsStore;

class ExportFileNameSelector : public IControl, public TextEditBase
{
public:
  static constexpr const char* kDefaultName = "Vantrel Loudness Meter Export";

  ExportFileNameSelector(MeterAccess& meter, const Rect& rect, ExportCreatePDF* exporter);
  ~ExportFileNameSelector() override;

  // The name an analysed file gives or a loaded state holds (the default for an empty one),
  // without the characters a file name may not hold. The editor keeps no copy: the name is the
  // meter's export file name (MeterAccess::ExportFileName), which the exporter writes under.
  void SetFileName(const std::string& name);
  std::string GetName() const;
  bool IsEditing() const { return mEditing; }

  void OnInit() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTextEntryCompleted(const char* text) override;
  void Draw(IGraphics* graphics) override;

private:
  Rect TextRect() const;

  MeterAccess& mMeter;
  bool mEditing = false;
};

class BrowseExportLogo : public IControl, public VKnobDesignVG
{
public:
  static constexpr const char* kStoreKey = "Custom Logo Path";
  static constexpr const char* kMsgUnreadableLogo =
      "The logo cannot be used. Choose a PNG or JPEG image of at most 8192 x 8192 pixels and 32 MB.";

  // The stored logo path is read at once (none without a store). paramIdx: the parameter the
  // page binds the button to (-1 none).
  BrowseExportLogo(MeterAccess& meter, UserSettingsStore* store, const Rect& rect, int paramIdx = -1);
  ~BrowseExportLogo() override;

  // Links the exporter and hands it the stored logo path.
  void SetExporter(ExportCreatePDF* exporter);
  // A chosen file (empty: the chooser was cancelled): taken when it is a readable image,
  // refused with kMsgUnreadableLogo otherwise; the store keeps what was taken.
  void TakeChosenFile(const std::string& path);

  const std::string& GetLogoPath() const { return mLogoPath; }
  const std::string& GetDisplayName() const { return mDisplayName; }

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  void SetLogo(const std::string& path);

  MeterAccess& mMeter;
  UserSettingsStore* mStore;
  ExportCreatePDF* mExporter = nullptr;
  std::string mLogoPath;
  std::string mDisplayName;
  std::string mLastFolder;
  bool mHovered = false;
};
