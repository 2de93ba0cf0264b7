/*
 * Lets the user pick audio files for the channels of the chosen layout, one row per channel, and
 * hands a checked selection on for analysis. The panel draws its rows itself and passes the mouse
 * on to them. Files arrive through a row's callback or through a drop on the window, and
 * OnRowFileChosen turns them into the mode, the filled-row tally and the selection list that the
 * buttons work with. The row count follows the layout parameter, which is read again on every
 * Draw. The rows exist only once OnInit has found a MeterAccess, so the handlers check
 * mInitialised before they touch them. The continue button asks the panel to validate first, then
 * closes it and starts the analysis.
 */
#include "meter/analysis/panel/DragAndDropFileBrowse.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/analysis/io/MultiMonoMatch.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VectorIcons.h"

using namespace ParameterIndex;

namespace {

const Color kInk(255, 250, 250, 250);
const Color kRed(255, 191, 86, 73);

void SetUpNode(AnimationNode& node, int easing, double in, double out)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(easing);
  node.SetInDuration(in);
  node.SetOutDuration(out);
}

void Cursor(IControl& c, int cursor)
{
  if (IGraphics* g = c.GetGUI())
    g->SetMouseCursor(cursor);
}

double ParamOf(IControl& c, int index)
{
  // A missing plug or an unknown parameter reads as 0.0, so callers need no check of their own.
  const IParam* p = c.GetPlug() ? c.GetPlug()->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

// The folder that holds path, with its trailing "/".
std::string FolderOf(const std::string& path)
{
  // "/a/b.wav" gives "/a/"; a path without a slash gives an empty string.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool AllowedDropCount(size_t n)
{
  // A drop of 17 to 23 files is turned down, and so is one above 24.
  return (n >= 1 && n <= 16) || n == 24;
}

// Restarts the in phase of node from its from value.
void RestartIn(AnimationNode& node)
{
  // The out tween is marked as finished with no delay left, so Update(false) settles the node on
  // its from value at once. Without that, a node caught halfway would start its in phase from
  // where it stood.
  node.StartOut();
  node.OutTween().elapsedMs = node.OutTween().durationMs;
  node.OutTween().delayRemainingMs = 0.0;
  node.Update(false);
  node.StartIn();
}

// Plays node once from its from value: in, then out after its out delay.
void PlayOnce(AnimationNode& node)
{
  node.StartOut();
  node.OutTween().elapsedMs = node.OutTween().durationMs;
  node.OutTween().delayRemainingMs = 0.0;
  node.Update(false);
  node.SetPhaseState(0);
  node.Update(true);
}

}  // namespace

// ---- The panel ----------------------------------------------------------------------------------

DragAndDropFileBrowse::DragAndDropFileBrowse(const Rect& rect) : IControl(rect, -1)
{
  SetUpNode(mRowAnimation, kEaseQuadOut, 0.3, 0.0);
  SetUpNode(mDropOverlay, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mErrorOverlay, kEaseQuintOut, 0.0, 0.6);
  // With an in duration of 0.0 the error is there at once, holds for 1.2 and fades over 0.6, so it
  // shows for 1.8 in all, in the units these setters take.
  mErrorOverlay.SetOutDelay(1.2);
  SetTooltip("Select individual or multi-mono files per channel. Pro tip: Drop individual or multi-mono files in this "
             "section to quickly pre-select them.");
}

DragAndDropFileBrowse::~DragAndDropFileBrowse() = default;

void DragAndDropFileBrowse::OnInit()
{
  // Draw calls this too as long as the panel is not initialised; the guard keeps a second call
  // from rebuilding the rows and losing their paths.
  if (mInitialised)
    return;
  mMeter = dynamic_cast<MeterAccess*>(GetPlug());
  // mInitialised stays false here, so the next Draw tries again.
  if (!mMeter)
    return;
  mInitialised = true;
  for (AnimationNode* node : {&mRowAnimation, &mDropOverlay, &mErrorOverlay})
    AttachNodeTo(*node, *this);
  mRowAnimation.StartIn();
  for (int32_t i = 0; i < kRowCapacity; ++i)
  {
    auto row = std::make_unique<BrowseAudioFilePanel>(*mMeter, mDrawRect);
    row->AttachToPlug(GetPlug());
    row->SetRowIndex(i);
    // The lambda keeps a bare this, which holds because mRows owns the rows and they go when the
    // panel goes.
    row->SetCallback([this](const std::string& path, int32_t index, bool decoded, int32_t channels) {
      OnRowFileChosen(path, index, decoded, channels);
    });
    // SetStateStack reaches just the rows that exist at the time, so rows made after it take the
    // stored stack here.
    row->SetStateStack(mStateStack);
    mRows[static_cast<size_t>(i)] = std::move(row);
  }
}

void DragAndDropFileBrowse::SetStateStack(GlobalDrawingStateStack* stack)
{
  VantrelIGraphicsGlobal::SetStateStack(stack);
  for (auto& row : mRows)
    if (row)
      row->SetStateStack(stack);
}

bool DragAndDropFileBrowse::PanelOpen() const
{
  return mMeter && mMeter->ParamValue(FileAnalysisPanelOpen) >= 0.5;
}

void DragAndDropFileBrowse::OnRowFileChosen(const std::string& path, int32_t row, bool, int32_t channels)
{
  if (!mInitialised || row < 0 || row >= kRowCapacity)
    return;
  // Capped so that the loops below stay inside mRows. With n at 0 or less neither branch runs: the
  // mode and paths stay, and just the folder and the tally are refreshed.
  const int32_t n = std::min(channels, kRowCapacity);
  if (n > 1)
  {
    // One file covers several channels: a 6-channel file sets the mode to 6, fills rows 0 to 5
    // with the same path and empties the rest.
    mMode = n;
    for (int32_t i = 0; i < kRowCapacity; ++i)
      mRows[static_cast<size_t>(i)]->SetPath(i < n ? path : std::string());
  }
  else if (n == 1)
  {
    // A mono file replaces a multichannel one, whose path still stands in the other rows and would
    // otherwise count as a pick for them. When the mode is already 1, the other rows keep their
    // mono files.
    if (mMode > 1)
      for (int32_t i = 0; i < kRowCapacity; ++i)
        if (i != row)
          mRows[static_cast<size_t>(i)]->SetPath(std::string());
    mMode = 1;
  }
  // The next dialog opens where the last file was picked.
  const std::string folder = mRows[static_cast<size_t>(row)]->DialogFolder().Get()
                               ? mRows[static_cast<size_t>(row)]->DialogFolder().Get()
                               : "";
  for (auto& r : mRows)
    r->DialogFolder().Set(folder.c_str());

  // Counted afresh on each call, so choosing another file for a filled row does not count it
  // twice.
  mFilledRows = 0;
  mSelection.clear();
  if (mMode == 1)
  {
    for (int32_t i = 0; i < mRowCount; ++i)
    {
      const std::string& p = mRows[static_cast<size_t>(i)]->GetPath();
      // Empty paths are added too, so that an index in mSelection is the index of its row. In the
      // multichannel case the list holds the one shared path instead.
      mSelection.push_back(p);
      if (!p.empty())
        ++mFilledRows;
    }
  }
  else if (mMode >= 2)
    mSelection.push_back(mRows[0]->GetPath());
}

bool DragAndDropFileBrowse::ValidateSelection()
{
  // With six rows in use, mode 1 passes when all six are filled and a multichannel file passes
  // when its mode is 6. Mode 0 means that nothing has been chosen.
  const char* failure = nullptr;
  if (mMode == 0)
    failure = kMsgSelectionNotValid;
  else if (mMode == 1 && mFilledRows != mRowCount)
    failure = kMsgChannelNumber;
  else if (mMode >= 2 && mMode != mRowCount)
    failure = kMsgChannelNumber;
  if (!failure)
    return true;
  mErrorText = failure;
  PlayOnce(mErrorOverlay);
  SetDirty(false);
  return false;
}

void DragAndDropFileBrowse::ShowError(const std::string& text)
{
  mErrorText = text;
  AttachNodeTo(mErrorOverlay, *this);
  PlayOnce(mErrorOverlay);
  // A refused drop leaves the drop overlay up, so it fades out while the error takes its place.
  StartOutIfIn(mDropOverlay);
  SetDirty(false);
}

void DragAndDropFileBrowse::ClearAll()
{
  if (!mInitialised)
    return;
  // OnRowFileChosen sets the mode to 1 or more but never back to 0, so that has to happen here.
  mMode = 0;
  mSelection.clear();
  for (auto& row : mRows)
  {
    row->SetPath(std::string());
    row->OnFileChosen();
  }
}

void DragAndDropFileBrowse::OnFilesDropped(float, float, const std::vector<std::string>& dropped,
                                           const std::vector<int32_t>&)
{
  if (!PanelOpen() || !mInitialised)
    return;
  if (dropped.empty())
  {
    StartOutIfIn(mDropOverlay);
    return;
  }
  std::vector<std::string> paths;
  for (const std::string& d : dropped)
    paths.push_back(ExtractDroppedFilePath(d));
  if (!AllowedDropCount(paths.size()))
  {
    ShowError(kMsgSelectionNotValid);
    return;
  }
  std::vector<std::string> candidates;
  if (paths.size() >= 2)
  {
    // The matcher gets the current layout, and its files are used in row order: the first goes to
    // row 0, the second to row 1.
    const MultiMonoMatch match = MatchMultiMonoFilesByChannel(
      mMeter->Plug(), paths, static_cast<ChannelLayoutId>(mMeter->ParamValue(FileAnalysisChannelLayout)));
    if (!match.IsValid())
    {
      ShowError(kMsgMultiMonoNotValid);
      return;
    }
    candidates = match.files;
  }
  else
  {
    // The first row doubles as the reader of a single dropped file: it is given the path and then
    // asked for the channel count, where 0 means that the file could not be opened.
    BrowseAudioFilePanel& first = *mRows[0];
    first.SetPath(paths.front());
    first.OnFileChosen();
    const int32_t n = first.ChannelCount();
    if (n == 0)
    {
      ShowError(kMsgCannotOpen);
      return;
    }
    // One entry per channel, all with the same path, so a stereo file gives two candidates and the
    // check against mRowCount serves both kinds of drop.
    candidates.assign(static_cast<size_t>(n), paths.front());
  }
  if (candidates.empty())
  {
    ShowError(kMsgSelectionNotValid);
    return;
  }
  if (static_cast<int32_t>(candidates.size()) != mRowCount)
  {
    ShowError(kMsgNoMatch);
    return;
  }
  const std::string folder = FolderOf(candidates.front());
  for (int32_t j = 0; j < kRowCapacity; ++j)
  {
    BrowseAudioFilePanel& row = *mRows[static_cast<size_t>(j)];
    // Every row's next dialog opens where the dropped files are.
    row.DialogFolder().Set(folder.c_str());
    // Rows past the layout are emptied, so no path of an earlier selection stays behind in them.
    row.SetPath(j < mRowCount ? candidates[static_cast<size_t>(j)] : std::string());
  }
  for (auto& row : mRows)
    row->OnFileChosen();
  StartOutIfIn(mDropOverlay);
}

void DragAndDropFileBrowse::OnFileDragOver(float, float)
{
  if (PanelOpen())
    StartInIfOut(mDropOverlay);
}

void DragAndDropFileBrowse::OnFileDragLeave()
{
  if (PanelOpen())
    StartOutIfIn(mDropOverlay);
}

void DragAndDropFileBrowse::OnMouseDown(float x, float y, const MouseMod& mod)
{
  if (!mInitialised)
    return;
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(mChannelNames.size()), kRowCapacity);
  // The click goes to each row in use with its panel coordinates; unlike OnMouseOver, nothing is
  // tested here.
  for (int32_t i = 0; i < n; ++i)
    mRows[static_cast<size_t>(i)]->OnMouseDown(x, y, mod);
}

void DragAndDropFileBrowse::OnMouseOver(float x, float y, const MouseMod& mod)
{
  if (!mInitialised)
    return;
  for (int32_t i = 0; i < kRowCapacity; ++i)
  {
    BrowseAudioFilePanel& row = *mRows[static_cast<size_t>(i)];
    // Rows beyond mRowCount count as outside, so a row that was hovered when the layout shrank is
    // released on the next mouse move.
    const bool inside = i < mRowCount && vtrdraw::Contains(row.GetDrawRect(), x, y);
    if (inside)
    {
      mRowHover[static_cast<size_t>(i)] = 1;
      row.OnMouseOver(x, y, mod);
    }
    else if (mRowHover[static_cast<size_t>(i)])
    {
      // The flag makes the leave call happen once, when the pointer goes from this row to another
      // or into the gap between them, and not on every move.
      mRowHover[static_cast<size_t>(i)] = 0;
      row.OnMouseOut();
    }
  }
}

void DragAndDropFileBrowse::OnMouseOut()
{
  if (!mInitialised)
    return;
  for (int32_t i = 0; i < kRowCapacity; ++i)
  {
    mRowHover[static_cast<size_t>(i)] = 0;
    mRows[static_cast<size_t>(i)]->OnMouseOut();
  }
}

void DragAndDropFileBrowse::OnTimerTick()
{
  // The scroll page sizes its content by the rows in use.
  const Rect r = mDrawRect;
  // Each row takes 30 units, so six rows make the panel 180 high; its top left corner stays put.
  SetTargetAndDrawRects(Rect(r.L, r.T, r.R, r.T + 30.f * mRowCount));
}

bool DragAndDropFileBrowse::IsDirty()
{
  // An error overlay that is holding still also counts as dirty, so frames keep coming until its
  // fade has ended.
  if (IControl::IsDirty() || mDropOverlay.GetValue() > 0.001 || mErrorOverlay.GetValue() > 0.001)
    return true;
  // The rows are drawn by the panel and attached to no window: a row marked dirty (a new path,
  // its hover or ripple) or fading needs the panel redrawn.
  for (const auto& row : mRows)
    if (row && (row->IsDirty() || row->VisibilityNode().IsRunning()))
      return true;
  return mRowAnimation.IsRunning();
}

void DragAndDropFileBrowse::FollowConfiguration()
{
  // mMeter is not checked here: Draw calls this after mInitialised is known to be true, and OnInit
  // sets that only with a meter found.
  mChannelNames = ChannelNamesForLayout(mMeter->Plug(),
                                        static_cast<ChannelLayoutId>(mMeter->ParamValue(FileAnalysisChannelLayout)));
  const int32_t count = std::min<int32_t>(static_cast<int32_t>(mChannelNames.size()), kRowCapacity);
  // A layout with other names but the same number of channels changes the labels alone; the chosen
  // files stay.
  if (count == mRowCount)
    return;
  mPreviousRowCount = mRowCount;
  // Must be set before the rows are told below, because OnRowFileChosen tallies up to mRowCount.
  mRowCount = count;
  mSelection.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    mRows[static_cast<size_t>(i)]->OnFileChosen();
  RestartIn(mRowAnimation);
}

void DragAndDropFileBrowse::Draw(IGraphics* graphics)
{
  if (!mInitialised)
    OnInit();
  if (!mInitialised || !mDrawContext)
    return;
  FollowConfiguration();
  const int32_t current = mRowCount, previous = mPreviousRowCount;
  int32_t visible = current;
  if (current != previous)
  {
    const double a = mRowAnimation.GetValue();
    // Each row added or removed takes 1/24 of the animation's range, so small changes end sooner.
    // From 2 to 8 rows p is 4a: at a = 0.125 it is 0.5 and 5 rows show, and from a = 0.25 on all 8
    // do. The outer test keeps the divisor from being zero.
    const double p = std::min(1.0, 24.0 * a / std::abs(current - previous));
    visible = static_cast<int32_t>(std::floor((1.0 - p) * previous + p * current));
  }
  DrawContext& ctx = *mDrawContext;
  // Runs over all rows, not just the visible ones, so that a row being hidden is still drawn while
  // it fades.
  for (int32_t h = 0; h < kRowCapacity; ++h)
  {
    BrowseAudioFilePanel& row = *mRows[static_cast<size_t>(h)];
    const bool show = h < visible;
    // Direction 0 stands for a shown row. SetHidden is called on a change, or while the node is
    // not yet attached, and not on every frame.
    if (!row.VisibilityNode().IsAttached() || show != (row.VisibilityNode().GetDirection() == 0))
      row.SetHidden(!show);
    // Each 30-unit slot holds a 20-unit row with 5 above and below: row 2 starts at 60 and is
    // drawn from 65 to 85.
    const float top = mDrawRect.T + 30.f * h;
    row.SetTargetAndDrawRects(Rect(mDrawRect.L, top + 5, mDrawRect.R, top + 25));
    const std::string name = h < static_cast<int32_t>(mChannelNames.size()) ? mChannelNames[static_cast<size_t>(h)] : "";
    row.SetLabel(std::to_string(h + 1) + ". " + name, 60.f);
    ctx.Save();
    row.BindContext();
    row.Draw(graphics);
    // IsDirty asks the rows as well, so a flag left set here would have the panel redrawn without
    // end.
    row.ClearDirty();
    ctx.Restore();
  }
  if (graphics && std::max(mDropOverlay.GetValue(), mErrorOverlay.GetValue()) >= 0.001)
    DrawOverlays(*graphics, ctx);
}

void DragAndDropFileBrowse::DrawOverlays(IGraphics& graphics, DrawContext& ctx)
{
  const double drop = mDropOverlay.GetValue(), error = mErrorOverlay.GetValue();
  // Both overlays share one backdrop at the stronger of the two values, so it does not darken
  // twice while one gives way to the other.
  const double t = std::max(drop, error);
  const Rect window = vtrdraw::WindowGuiRect(&graphics);
  ctx.Save();
  // The backdrop reaches past the panel to the whole window, so the clip is lifted; the Restore at
  // the end brings it back.
  ctx.ResetClip();
  // At t = 1 the alpha is 0.93 * 255, cut to 237, so the window stays faintly visible behind.
  Color backdrop = ApplyToColor(Color(static_cast<int>(std::min(1.0, 0.93 * t) * 255), 26, 28, 32));
  vtrdraw::SetSource(ctx, backdrop);
  ctx.NewPath();
  ctx.Rectangle(window.L, window.T, window.W(), window.H());
  ctx.Fill();
  const float cy = (window.T + window.B) / 2.f;
  const Rect box(window.L, cy - 80, window.R, cy + 80);
  SetFontId(ctx.fonts.Find("OpenSans-ExtraBold"));
  // Moves the 160-high box up or down without resizing it; -128 puts its top 208 above the
  // window's middle.
  auto at = [](const Rect& b, float dy) { return Rect(b.L, b.T + dy, b.R, b.B + dy); };
  if (drop >= 0.001)
  {
    const Color c = ApplyToColor(Color(static_cast<int>(drop * 255), 250, 250, 250));
    DrawFileIcon(ctx, box, c, 4.0, drop);
    DrawText(&ctx, "ADD FILES", 14, c, at(box, 16), kHAlignCenter, kVAlignBottom);
    DrawText(&ctx, "SELECT FILES", 40, c, at(box, -128), kHAlignCenter, kVAlignTop);
    DrawTextWrapped(&ctx, "Drop single or multi-mono files.", 17, c, at(box, -72), kHAlignCenter, 0);
  }
  if (error >= 0.001)
  {
    const Color c = ApplyToColor(Color(static_cast<int>(error * 255), kRed.R, kRed.G, kRed.B));
    DrawCrossIcon(ctx, Rect(box.L, box.T + 24, box.R, box.B - 24), c, 4.0, error);
    DrawText(&ctx, "ERROR", 14, c, at(box, 80), kHAlignCenter, kVAlignBottom);
    DrawText(&ctx, "SELECT FILES", 40, c, at(box, -128), kHAlignCenter, kVAlignTop);
    DrawTextWrapped(&ctx, mErrorText, 17, c, at(box, -72), kHAlignCenter, 0);
  }
  ctx.Restore();
  // The backdrop covers the whole window: every control is redrawn with it.
  graphics.SetAllControlsDirty(false);
}

// ---- CLEAR ALL ------------------------------------------------------------------------------------

DragAndDropFileBrowseClearButton::DragAndDropFileBrowseClearButton(const Rect& rect) : IControl(rect, -1)
{
  SetTooltip("All file paths will be cleared.");
}

void DragAndDropFileBrowseClearButton::OnMouseDown(float x, float y, const MouseMod&)
{
  StartRipple(*this, x, y);
  if (mPanel)
    mPanel->ClearAll();
}

void DragAndDropFileBrowseClearButton::OnMouseOver(float, float, const MouseMod&)
{
  Cursor(*this, kCursorHand);
  HoverIn(*this);
}

void DragAndDropFileBrowseClearButton::OnMouseOut()
{
  Cursor(*this, kCursorArrow);
  HoverOut(*this);
}

void DragAndDropFileBrowseClearButton::Draw(IGraphics*)
{
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  DrawFrame(ctx, mDrawRect, ApplyToColor(Color(76, 200, 200, 200)), false, true, ApplyToColor(kInk));
  DrawHoverAndRipple(ctx, mDrawRect);
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  DrawText(&ctx, "CLEAR ALL", 15, ApplyToColor(kInk), mDrawRect, kHAlignCenter, kVAlignMiddle);
}

// ---- CONTINUE -------------------------------------------------------------------------------------

DragAndDropFileBrowseContinueButton::DragAndDropFileBrowseContinueButton(const Rect& rect) : IControl(rect, -1)
{
  SetUpNode(mArrow, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mGrey, kEaseQuintOut, 0.3, 0.6);
  SetTooltip("Proceed to analyze or normalize the audio.");
}

void DragAndDropFileBrowseContinueButton::PrepareNodes()
{
  // Called from OnInit, the hover handlers and Draw, so the nodes get attached at the first of
  // these that finds a GUI.
  if (!GetGUI())
    return;
  AttachNodeTo(mArrow, *this);
  AttachNodeTo(mGrey, *this);
}

void DragAndDropFileBrowseContinueButton::OnInit()
{
  PrepareNodes();
}

void DragAndDropFileBrowseContinueButton::OnMouseDown(float x, float y, const MouseMod&)
{
  StartRipple(*this, x, y);
  // On failure the panel has already put up its own error, so the button just stops and the panel
  // stays open.
  if (!mPanel || !mPanel->ValidateSelection())
    return;
  IPlugBase* plug = GetPlug();
  if (!plug)
    return;
  // The controls in the window and the plug's own parameter are both set to 0, which is what
  // PanelOpen reads as closed.
  if (IGraphics* gui = GetGUI())
    gui->SetControlsFromPlug(FileAnalysisPanelOpen, 0.0, false);
  plug->SetParamAndNotify(FileAnalysisPanelOpen, 0.0, kParamChangeFromGui);
  // True when each row has its own mono file. A multichannel file has a mode of 2 or more, and a
  // single mono row is no set.
  const bool multiMono = mPanel->SelectionMode() == 1 && mPanel->RowCount() > 1;
  if (mDragAndDrop)
    mDragAndDrop->AnalyzeFiles(mPanel->SelectionList(),
                               static_cast<ChannelLayoutId>(ParamOf(*this, FileAnalysisChannelLayout)),
                               ParamOf(*this, FileAnalysisTab) >= 0.5, multiMono);
}

void DragAndDropFileBrowseContinueButton::OnMouseOver(float, float, const MouseMod&)
{
  PrepareNodes();
  Cursor(*this, kCursorHand);
  HoverIn(*this);
  StartInIfOut(mArrow);
}

void DragAndDropFileBrowseContinueButton::OnMouseOut()
{
  PrepareNodes();
  Cursor(*this, kCursorArrow);
  HoverOut(*this);
  StartOutIfIn(mArrow);
}

void DragAndDropFileBrowseContinueButton::Draw(IGraphics*)
{
  PrepareNodes();
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  if (IsGrayed())
    StartInIfOut(mGrey);
  else
    StartOutIfIn(mGrey);
  const double g = mGrey.GetValue();
  GlobalDrawingState* top = MutableTopState();
  if (g > 0.01 && top)
  {
    // Done before any color goes through ApplyToColor below. At g = 0.5 saturation is halved and
    // brightness is multiplied by 0.85; at g = 1 the factors are 0 and 0.7.
    top->saturation *= static_cast<float>(1.0 - g);
    top->brightness *= static_cast<float>(0.7 + 0.3 * (1.0 - g));
  }
  DrawFrame(ctx, mDrawRect, ApplyToColor(Color(255, 101, 148, 245)), false, true, ApplyToColor(kInk));
  DrawHoverAndRipple(ctx, mDrawRect);
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  DrawText(&ctx, "CONTINUE", 15, ApplyToColor(kInk),
           Rect(mDrawRect.L + 17.5f, mDrawRect.T, mDrawRect.R - 17.5f, mDrawRect.B), kHAlignLeft, kVAlignMiddle);
  // The arrow: a shaft ending at right - 17.5 and its head, sliding in with the hover.
  const double h = mDrawRect.H(), offset = 2.5 * mArrow.GetValue() - 2.5;
  // The offset runs from -2.5 at rest to 0 when hovered: with the right edge at 200, the tip moves
  // from 180 to 182.5.
  const double tip = mDrawRect.R - 17.5 + offset, y = vtrdraw::MidY(mDrawRect);
  // For a button 40 high the shaft is 10 long, and the head's two strokes start 5 behind the tip
  // and 5 above and below it.
  const double shaft = 0.25 * h, head = 0.25 * h;
  vtrdraw::SetSource(ctx, ApplyToColor(kInk));
  vtrdraw::SetLine(ctx, 2.0, vtrdraw::kCapRound, vtrdraw::kJoinRound);
  ctx.NewPath();
  ctx.MoveTo(tip - shaft, y);
  ctx.LineTo(tip, y);
  ctx.MoveTo(tip - head / 2.0, y - head / 2.0);
  ctx.LineTo(tip, y);
  ctx.LineTo(tip - head / 2.0, y + head / 2.0);
  ctx.Stroke();
  if (g > 0.01 && top)
  {
    top->saturation = 1.0f;
    top->brightness = 1.0f;
  }
}
