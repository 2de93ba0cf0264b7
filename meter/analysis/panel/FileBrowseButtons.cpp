/*
 * Runs the button that opens the file-analysis window and the rows in which a file is chosen. A
 * click on a row's "..." button opens the modal dialog; a chosen path is stored and handed to
 * OnFileChosen, which in the audio row opens the file, reads its channel count and reports to the
 * owner's callback. Draw computes the button rectangle that the mouse handlers test, so it has to
 * run before a row can respond properly. Row visibility is an animation value that Draw multiplies
 * into its colours.
 */
#include "meter/analysis/panel/FileBrowseButtons.h"

#include <algorithm>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/analysis/io/AudioFileReader.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VectorIcons.h"

using namespace ParameterIndex;

namespace {

// Without a GUI the request is dropped, so the handlers also work on a detached control.
void Cursor(IControl& c, int cursor)
{
  if (IGraphics* g = c.GetGUI())
    g->SetMouseCursor(cursor);
}

void SetUpNode(AnimationNode& node, double in, double out)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(kEaseQuintOut);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

}  // namespace

// ---- BrowseFile -------------------------------------------------------------------------------

BrowseFile::BrowseFile(MeterAccess& meter, const Rect& rect) : IControl(rect, FileDialogBusy), mMeter(meter)
{
  SetUpNode(mHoverNode, 0.3, 0.3);
  SetTooltip("Select an audio or video file for quick analysis.");
}

void BrowseFile::OnMouseDown(float, float, const MouseMod&)
{
  // The click just sets the parameter to 1, so a repeated click leaves the window open rather than
  // toggling it.
  mMeter.SetParamAndNotify(FileAnalysisPanelOpen, 1.0, kParamChangeFromGui);
  Cursor(*this, kCursorArrow);
  AttachNodeTo(mHoverNode, *this);
  // The hover is ended here instead of waiting for the pointer to leave the button.
  StartOutIfIn(mHoverNode);
  HoverOut(*this);
  SetDirty(false);
}

void BrowseFile::OnMouseOver(float, float, const MouseMod&)
{
  Cursor(*this, kCursorHand);
  HoverIn(*this);
  AttachNodeTo(mHoverNode, *this);
  StartInIfOut(mHoverNode);
}

void BrowseFile::OnMouseOut()
{
  Cursor(*this, kCursorArrow);
  HoverOut(*this);
  AttachNodeTo(mHoverNode, *this);
  StartOutIfIn(mHoverNode);
}

void BrowseFile::Draw(IGraphics*)
{
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  const double h = mHoverNode.GetValue();
  const bool dark = mMeter.ParamValue(DarkTheme) >= 0.5;
  // At rest the ink's alpha is 216 in the dark theme and 229 in the light one; hovering raises
  // both to full.
  mInk = dark ? Color(static_cast<int>((0.85 + 0.15 * h) * 255), 250, 250, 250)
              : Color(static_cast<int>((0.9 + 0.1 * h) * 255), 29, 31, 35);
  const Rect frame(mDrawRect.L, mDrawRect.T + 3, mDrawRect.R, mDrawRect.B - 3);
  DrawFrame(ctx, frame, Color(38, mInk.R, mInk.G, mInk.B), false, true, mInk);
  DrawHoverAndRipple(ctx, frame);
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  DrawText(&ctx, "FILES", 12, mInk, Rect(mDrawRect.L + 20, mDrawRect.T, mDrawRect.R - 20, mDrawRect.B), kHAlignLeft,
           kVAlignMiddle);
  const float height = mDrawRect.H();
  // For a control 40 high the icon box is 33 wide and 26 high.
  DrawFileIcon(ctx, Rect(mDrawRect.R - height - 7, mDrawRect.T + 7, mDrawRect.R - 14, mDrawRect.B - 7), mInk, 1.25, h);
}

// ---- BrowseFileWithLabel ----------------------------------------------------------------------

BrowseFileWithLabel::BrowseFileWithLabel(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mMeter(meter), mDialogFolder()
{
  SetUpNode(mVisibilityNode, 0.3, 0.15);
}

void BrowseFileWithLabel::PrepareNodes()
{
  // Draw calls this every time, so a node that is already attached must be left alone or its fade
  // would restart. If SetHidden came first, its starting visibility stands.
  if (!mVisibilityNode.IsAttached() && GetGUI())
  {
    // A row shows at once; later changes of its visibility fade it.
    mVisibilityNode.Attach(this, GetPlug(), true);
  }
}

void BrowseFileWithLabel::OnMouseDown(float x, float y, const MouseMod&)
{
  if (!vtrdraw::Contains(mButtonRect, x, y))
    return;
  IGraphics* gui = GetGUI();
  WDL_String name;
  name.Set(mPath.c_str());
  // Stays set until OnFileChosen has returned, so mouse moves arriving meanwhile don't light the
  // button again.
  mDialogOpen = true;
  // The call blocks and writes its result into name, which starts as the current path. Without a
  // GUI name is emptied, so the click counts as cancelled instead of choosing the old file again.
  if (gui)
    gui->PromptForFile(name, mDialogFolder, mDialogAction, mExtensions.c_str(), nullptr);
  else
    name.Set("");
  const std::string chosen = name.Get() ? name.Get() : "";
  // A cancelled dialog keeps the previous path.
  if (!chosen.empty())
  {
    // Stored before OnFileChosen, because the override reads it through GetPath. Choosing the same
    // file again runs the whole check again.
    mPath = chosen;
    mTextRefresh = true;
    OnFileChosen();
  }
  Cursor(*this, kCursorArrow);
  SetDirty(false);
  mDialogOpen = false;
}

void BrowseFileWithLabel::OnMouseOver(float x, float y, const MouseMod& mod)
{
  // Moving from the button to another part of the row counts as leaving, and so does any move
  // while the dialog is open.
  if (vtrdraw::Contains(mButtonRect, x, y) && !mDialogOpen)
  {
    Cursor(*this, kCursorHand);
    HoverIn(*this);
  }
  else
    BrowseFileWithLabel::OnMouseOut();
  (void)mod;
}

void BrowseFileWithLabel::OnMouseOut()
{
  Cursor(*this, kCursorArrow);
  HoverOut(*this);
}

void BrowseFileWithLabel::SetHidden(bool hidden)
{
  // The first visibility is taken at once; later changes fade.
  if (!mVisibilityNode.IsAttached() && GetGUI())
  {
    // Attaches the node directly in its final state, so a row that starts hidden never flashes up.
    // Later calls find it attached and take the fading path below.
    mVisibilityNode.Attach(this, GetPlug(), !hidden);
    SetDirty(false);
    return;
  }
  if (hidden)
    StartOutIfIn(mVisibilityNode);
  else
    StartInIfOut(mVisibilityNode);
  SetDirty(false);
}

void BrowseFileWithLabel::Draw(IGraphics* graphics)
{
  PrepareNodes();
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  // A node not yet attached counts as fully visible, so a row without a GUI is still drawn.
  const double visibility = mVisibilityNode.IsAttached() ? mVisibilityNode.GetValue() : 1.0;
  PushState();
  if (GlobalDrawingState* top = MutableTopState())
    top->opacity *= static_cast<float>(visibility);
  const float opacity = TopState().opacity;

  TextStyle style("OpenSans-SemiBold", 13, ApplyToColor(Color(255, 250, 250, 250)));
  style.align = kHAlignLeft;
  style.valign = kVAlignMiddle;
  // Without a state stack the fade still applies.
  if (!GetStateStack())
    style.color.A = static_cast<int>(style.color.A * visibility);
  // With a stack this already includes the surrounding opacity: 0.5 outside and a visibility of
  // 0.5 give 0.25. Without one the row's own visibility is all there is.
  const double fade = GetStateStack() ? opacity : visibility;

  // All three start as the whole row and are then narrowed. In a row 400 wide and 20 high with a
  // label width of 60, the button spans 370 to 400, the field 60 to 360 and the path text 65 to
  // 355.
  mButtonRect = mLabelRect = mPathRect = mDrawRect;
  float areaLeft = mDrawRect.L;
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  if (mLabelWidth > 0.f && !mLabel.empty())
  {
    mLabelRect = Rect(mDrawRect.L, mDrawRect.T, mDrawRect.L + mLabelWidth, mDrawRect.B);
    DrawText(&ctx, mLabel, 13, style.color, mLabelRect, kHAlignLeft, kVAlignMiddle);
    areaLeft = mDrawRect.L + mLabelWidth;
  }
  mButtonRect.L = mDrawRect.R - 1.5f * mDrawRect.H();
  mPathRect = Rect(areaLeft + 5, mDrawRect.T, mButtonRect.L - 15, mDrawRect.B);
  Color field = ApplyToColor(Color(38, 250, 250, 250));
  if (!GetStateStack())
    field.A = static_cast<int>(field.A * visibility);
  vtrdraw::SetSource(ctx, field);
  ctx.NewPath();
  ctx.RoundedRectangle(areaLeft, mDrawRect.T, mButtonRect.L - 10 - areaLeft, mDrawRect.H(), 3, 3, 3, 3);
  ctx.Fill();

  // Fitting needs text measurement, so it is repeated only for a marked path or a changed
  // rectangle. Without graphics the path is kept at full length.
  if (mTextRefresh || !(mPathRect == mFittedRect))
  {
    if (graphics)
    {
      mFitCache.Update(*graphics, style, mPath, mPathRect.W(), 0.2f);
      mFittedPath = mFitCache.result;
    }
    else
      mFittedPath = mPath;
    mFittedRect = mPathRect;
    mTextRefresh = false;
  }
  DrawText(&ctx, mFittedPath, 13, style.color, mPathRect, kHAlignLeft, kVAlignMiddle);

  // The class name is required, because the local variable opacity hides the inherited member.
  VKnobDesignVG::opacity = fade;
  DrawFrame(ctx, mButtonRect, ApplyToColor(Color(255, 101, 148, 245)), false, true, Color(255, 250, 250, 250));
  DrawHoverAndRipple(ctx, mButtonRect);
  const float half = mButtonRect.H() / 2.f;
  // The rectangle is shifted up so that bottom-aligned dots sit near the middle: for a button 20
  // high it moves by 8 and ends 2 below the centre.
  DrawText(&ctx, "...", 13, style.color,
           Rect(mButtonRect.L, mButtonRect.T - (half - 2), mButtonRect.R, mButtonRect.B - (half - 2)), kHAlignCenter,
           kVAlignBottom);
  PopState();
}

// ---- BrowseAudioFilePanel ---------------------------------------------------------------------

void BrowseAudioFilePanel::OnFileChosen()
{
  // Cleared first, so an empty or refused file doesn't report the channel count of the previous
  // one.
  mDecoded = false;
  mChannelCount = 0;
  // A copy, since GetPath returns a reference to the member that SetPath changes below.
  std::string path = GetPath();
  if (!path.empty())
  {
    AudioFileReader reader(&mMeter.Plug());
    if (reader.Open(path))
    {
      mDecoded = true;
      mChannelCount = reader.Channels();
    }
    else
    {
      // SetPath doesn't call OnFileChosen, so emptying the row here causes no recursion. The local
      // copy is cleared too, because the callback receives that one.
      SetPath("");
      path.clear();
      if (IGraphics* gui = GetGUI())
        gui->ShowMessageBox("The file could not be decoded.", "Error", kMBOk, nullptr);
      else
        mMeter.ShowMessage("The file could not be decoded.", "Error", kMBOk);
    }
    // The reader is closed before the callback runs, so the owner isn't called while this row
    // still has the file open.
    reader.Close();
  }
  // The owner hears of failures too: a refused file in row 3 arrives as an empty path, 3, false
  // and 0 channels.
  if (mCallback)
    mCallback(path, mRowIndex, mDecoded, mChannelCount);
}
