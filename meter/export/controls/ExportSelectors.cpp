/*
 * These controls edit two values an export runs with, the file name and the logo path, and draw
 * themselves from the current state. The name is read from and written to the meter at each use,
 * so its control holds just a flag that an entry is open. The logo path lives in its control; a
 * chosen and a removed logo both pass through SetLogo, which updates the exporter and the settings
 * store together. A path restored from the store waits in the control until SetExporter links the
 * exporter.
 */
#include "meter/export/controls/ExportSelectors.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/MeterAccess.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/page/LogoImage.h"

namespace
{
const Color kWhite(255, 250, 250, 250);

// The text after the last "/"; the whole path without one.
std::string FileNamePart(const std::string& path)
{
  // For "/pics/logo.png" the cut is at 5 and the result is "logo.png"; a path ending in "/" gives
  // an empty name.
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

// ---- ExportFileNameSelector ---------------------------------------------------------------------

ExportFileNameSelector::ExportFileNameSelector(MeterAccess& meter, const Rect& rect, ExportCreatePDF*)
    : IControl(rect, -1), TextEditBase(&meter.Plug(), this), mMeter(meter)
{
  // Characters no file name may hold cannot be typed.
  SetTextEntryFilter("\\/<>|\":?*", true);
  SetTextEntryLength(128);
}

ExportFileNameSelector::~ExportFileNameSelector() = default;

void ExportFileNameSelector::OnInit()
{
  AttachAnimations(&mMeter.Plug());
  if (IGraphics* gui = GetGUI())
    gui->SetMouseOverEvents(true);
}

Rect ExportFileNameSelector::TextRect() const
{
  const Rect& r = GetDrawRect();
  return Rect(r.L + 5, r.T, r.R - 5, r.B);
}

std::string ExportFileNameSelector::GetName() const
{
  return mMeter.ExportFileName();
}

void ExportFileNameSelector::SetFileName(const std::string& name)
{
  // The default replaces just an empty name, and it passes through the same stripping as any
  // other.
  std::string cleaned = name.empty() ? std::string(kDefaultName) : name;
  StripIllegalFileNameChars(cleaned);
  mMeter.SetExportFileName(cleaned);
  SetDirty(false);
}

void ExportFileNameSelector::OnMouseDown(float, float, const MouseMod&)
{
  Clicked();
  // The entry opens over the rectangle Draw uses for the name, so the text stays in place when
  // editing starts.
  StartTextEntry(16.0f, TextRect(), GetName());
  mEditing = true;
  SetDirty(false);
}

void ExportFileNameSelector::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorIBeam);
  PointerEntered();
}

void ExportFileNameSelector::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  PointerLeft();
}

void ExportFileNameSelector::OnTextEntryCompleted(const char* text)
{
  EntryCompleted();
  // A std::string cannot be built from a null pointer, so a null text counts as an empty name.
  std::string name = text ? text : "";
  mEditing = false;
  // A pasted name may still hold characters the filter keeps from being typed.
  StripIllegalFileNameChars(name);
  mMeter.SetExportFileName(name);
  SetDirty(false);
}

void ExportFileNameSelector::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!graphics || !context)
    return;
  DrawContext& ctx = *context;
  const Rect text = TextRect();
  // While an entry is open the name is left out, so that it does not show behind the text being
  // typed.
  if (!mEditing)
  {
    ctx.Save();
    // The clip ends 15 units before the right edge of the text rectangle, and a longer name is cut
    // there.
    ctx.Clip(text.L, text.T, text.W() - 15, text.H());
    TextStyle style("OpenSans-SemiBold", 16.0f, kWhite);
    style.align = kHAlignLeft;
    graphics->DrawText(style, GetName().c_str(), text);
    ctx.Restore();
  }
  ctx.Save();
  const Rect& r = GetDrawRect();
  // The fill is painted after the name and lies over it. At alpha 38 of 255, about 15 percent, the
  // name shows through; the opaque fill appears only while the name is not drawn.
  const Color fill = mEditing ? Color(255, 250, 250, 250) : Color(38, 250, 250, 250);
  ctx.SetSourceRGBA(fill.R / 255.0, fill.G / 255.0, fill.B / 255.0, fill.A / 255.0);
  ctx.NewPath();
  ctx.RoundedRectangle(r.L, r.T, r.W(), r.H(), 3, 3, 3, 3);
  ctx.Fill();
  if (!mEditing)
    DrawEditDecoration(ctx, text, 5);
  ctx.Restore();
}

// ---- BrowseExportLogo ---------------------------------------------------------------------------

BrowseExportLogo::BrowseExportLogo(MeterAccess& meter, UserSettingsStore* store, const Rect& rect, int paramIdx)
    : IControl(rect, paramIdx), mMeter(meter), mStore(store)
{
  // The restored path is not decoded here. DrawLogo loads the file when a page is drawn and leaves
  // the logo out if that fails.
  if (mStore)
    mLogoPath = mStore->Store().GetString(kStoreKey, "", kUserSettingsSection);
  mDisplayName = FileNamePart(mLogoPath);
}

BrowseExportLogo::~BrowseExportLogo() = default;

void BrowseExportLogo::SetExporter(ExportCreatePDF* exporter)
{
  mExporter = exporter;
  if (mExporter && !mLogoPath.empty())
    mExporter->Exporter().SetLogoPath(mLogoPath);
}

void BrowseExportLogo::SetLogo(const std::string& path)
{
  // An empty path means no logo. It is handed on and stored like any other, so a removal also
  // lasts over a restart.
  mLogoPath = path;
  mDisplayName = FileNamePart(mLogoPath);
  if (mExporter)
    mExporter->Exporter().SetLogoPath(mLogoPath);
  if (mStore)
    mStore->Store().SetString(kStoreKey, mLogoPath, kUserSettingsSection);
  SetDirty(false);
}

void BrowseExportLogo::TakeChosenFile(const std::string& path)
{
  // An empty path skips the check. Coming from OnMouseDown it changes nothing, since the chooser
  // opens only while no logo is set.
  if (!path.empty() && !LogoImage::IsReadable(path))
  {
    mMeter.ShowMessage(kMsgUnreadableLogo, "Error", kMBOk);
    // A refused file also clears the path held by the exporter and the store.
    SetLogo("");
    return;
  }
  SetLogo(path);
}

void BrowseExportLogo::OnMouseDown(float x, float y, const MouseMod&)
{
  StartRipple(*this, x, y);
  IGraphics* gui = GetGUI();
  // One button does both jobs: with a logo set a click removes it, without one it opens the
  // chooser. With no GUI there is no chooser to open, and the path is just cleared.
  if (!mLogoPath.empty() || !gui)
  {
    SetLogo("");  // REMOVE
  }
  else
  {
    // The chooser returns when the user has chosen (an empty name: cancelled).
    WDL_String file, folder;
    folder.Set(mLastFolder.c_str());
    gui->PromptForFile(file, folder, 0, "png jpg jpeg", nullptr);
    // An empty folder is not kept, so the next chooser still starts in the last known one.
    if (folder.Get() && folder.Get()[0])
      mLastFolder = folder.Get();
    TakeChosenFile(file.Get() ? file.Get() : "");
  }
  if (gui)
    gui->SetMouseCursor(kCursorArrow);
  // Dropping the hover makes Draw show the name of a newly chosen logo instead of REMOVE until
  // OnMouseOver runs again.
  mHovered = false;
  SetDirty(false);
}

void BrowseExportLogo::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
  HoverIn(*this);
  mHovered = true;
  SetDirty(false);
}

void BrowseExportLogo::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  HoverOut(*this);
  mHovered = false;
  SetDirty(false);
}

void BrowseExportLogo::Draw(IGraphics* graphics)
{
  DrawContext* context = GetDrawContext();
  if (!graphics || !context)
    return;
  DrawContext& ctx = *context;
  const Rect& r = GetDrawRect();
  DrawFrame(ctx, r, Color(255, 101, 148, 245), false, true, kWhite);
  DrawHoverAndRipple(ctx, r);
  if (mLogoPath.empty())
  {
    graphics->DrawText(TextStyle("OpenSans-SemiBold", 15.0f, kWhite), "ADD", r);
  }
  else if (mHovered)
  {
    graphics->DrawText(TextStyle("OpenSans-SemiBold", 16.0f, kWhite), "REMOVE", r);
  }
  else
  {
    ctx.Save();
    ctx.Clip(r.L + 3, r.T + 3, r.W() - 6, r.H() - 6);
    graphics->DrawText(TextStyle("OpenSans-SemiBold", 16.0f, kWhite), mDisplayName.c_str(),
                       Rect(r.L + 6, r.T, r.R - 6, r.B));
    ctx.Restore();
  }
}
