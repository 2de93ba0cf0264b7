#pragma once
// The scales beside the meters and graphs: ten passive controls that each draw one scale
// operation of ScaleDraw on their rectangle (they take no mouse input, so clicks reach the control
// below), and the level pointer triangle of the momentary meter, which points at the short-term
// loudness on the loudness scale.
#include <cstdint>
#include <utility>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/KeptControlPicture.h"
#include "meter/gui/displays/DisplayCommon.h"
#include "meter/gui/displays/ScaleDraw.h"

class MeterAccess;

// The shared base of the ten scale controls: unbound, empty target rectangle.
class ScaleControlBase : public IControl, public ScaleDraw
{
public:
  ScaleControlBase(MeterAccess& meter, const Rect& rect);
  // Dirty also when a parameter moved since the last draw: a changed range, target or layout
  // is drawn at once, not only when the meter or graph beside it happens to repaint.
  bool IsDirty() override { return IControl::IsDirty() || mPicture.ParamsMoved(*this); }

protected:
  // The draw rectangle with top and bottom moved in by `inset`, then by `fraction` of what is left.
  Rect Inset(double inset, double fraction) const;
  // Draws through the kept picture: a scale shows nothing but the parameters, and most scales
  // lie over or beside a graph or meter that repaints at every frame.
  template <typename DrawFn>
  void Keep(DrawFn&& draw)
  {
    if (DrawContext* ctx = GetDrawContext())
      mPicture.Draw(*this, *ctx, {}, std::forward<DrawFn>(draw));
    else
      draw();
  }
  static constexpr Color kScaleColour{255, 250, 250, 250};

private:
  KeptControlPicture mPicture{ParameterIndex::ElapsedSeconds};
};

#define VTR_SCALE_CONTROL(Name)                                                   \
  class Name : public ScaleControlBase                                            \
  {                                                                               \
  public:                                                                         \
    Name(MeterAccess& meter, const Rect& rect) : ScaleControlBase(meter, rect) {} \
    void Draw(IGraphics* graphics) override;                                      \
  };

VTR_SCALE_CONTROL(MeterLines)
VTR_SCALE_CONTROL(MeterLinesTop)
VTR_SCALE_CONTROL(MeterText)
VTR_SCALE_CONTROL(MeterTextTop)
VTR_SCALE_CONTROL(MeterLinesTP)
VTR_SCALE_CONTROL(MeterTextTP)
VTR_SCALE_CONTROL(PLRLines)
VTR_SCALE_CONTROL(PLRLinesTop)
VTR_SCALE_CONTROL(PLRText)
VTR_SCALE_CONTROL(PLRTextTop)

#undef VTR_SCALE_CONTROL

// The triangle that points at the short-term loudness from the right edge of its rectangle.
class MeterTriangle : public IControl
{
public:
  MeterTriangle(MeterAccess& meter, const Rect& rect, float size);
  void Draw(IGraphics* graphics) override;
  // Nothing else marks the triangle dirty when the short-term loudness moves: it compares the
  // value and the parameters with its last draw at every frame.
  bool IsDirty() override;

  // The tip's y for a value under the current scale parameters.
  double TipY(double value) const;

private:
  MeterAccess& mMeter;
  double mValue = -120.0;
  int32_t mOffset = 0;
  double mRange = 60.0;
  Color mColour{255, 216, 216, 216};
  float mSize;
  int32_t mReadoutId = 2;
  displays::DrawnReadings mDrawn;
};
