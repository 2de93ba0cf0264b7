#pragma once
// A control's kept picture (KeptPicture) together with what it was drawn from: the control's
// draw rect, whether it was greyed, every parameter value and the control's own state that its
// draw shows (the caller's list: animation values, hover, presses). A draw whose inputs all
// match paints the kept picture; any other draw records a new one. For controls whose picture
// depends on nothing else, and that draw with the over operator inside their own rect only.
//
// One parameter can be left out of the comparison: a value the audio thread rewrites after
// every block and that the control does not show would otherwise make every draw a new
// recording. GUI thread.
#include <utility>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/KeptPicture.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/plugin/ParamValues.h"

class KeptControlPicture
{
public:
  explicit KeptControlPicture(int ignoredParam = -1) : mParams(ignoredParam), mShown(ignoredParam) {}

  // Paints the kept picture when it still shows what `draw` would draw now, else calls `draw`
  // (which draws on ctx) and keeps what it drew.
  template <typename DrawFn>
  void Draw(IControl& control, DrawContext& ctx, std::vector<double> own, DrawFn&& draw)
  {
    if (!mDrawn || mShown.Differs(control.GetPlug()))
      mShown.Take(control.GetPlug());
    mDrawn = true;
    own.push_back(control.IsGrayed() ? 1.0 : 0.0);
    // A painted picture draws no text line: an observer of the drawn text sees every draw.
    if (mTaken && !DrawnTextObserved() && mKept.Fits(ctx) && mRect == control.GetDrawRect() && mOwn == own && !mParams.Differs(control.GetPlug()))
    {
      mKept.Paint(ctx);
      return;
    }
    mTaken = false;
    const bool recording = mKept.BeginRecording(ctx);
    std::forward<DrawFn>(draw)();
    if (!recording)
      return;
    mKept.EndRecording(ctx);
    mTaken = true;
    mRect = control.GetDrawRect();
    mOwn = std::move(own);
    mParams.Take(control.GetPlug());
  }

  // For a picture of fills and text only (KeptPicture::SetStrokes).
  KeptControlPicture& FillsOnly()
  {
    mKept.SetStrokes(false);
    return *this;
  }

  // Whether a parameter moved since the last draw, kept or not. A control that shows nothing but
  // parameters is dirty then: nothing else tells it, and the neighbours whose repaint would
  // draw it along need not repaint (an open panel beside it, frames painted rect by rect).
  bool ParamsMoved(const IControl& control) const { return mDrawn && mShown.Differs(control.GetPlug()); }

  void Drop()
  {
    mTaken = false;
    mKept.Drop();
  }

private:
  bool mTaken = false;
  KeptPicture mKept;
  Rect mRect;
  std::vector<double> mOwn;
  ParamValues mParams;
  // The parameters of the last draw (ParamsMoved).
  bool mDrawn = false;
  ParamValues mShown;
};
