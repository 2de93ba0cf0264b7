#pragma once
// Small helpers shared by the meter's display controls: parameter reads through the meter,
// decimal rounding as the readouts show values, colours as drawing sources and the set-up of
// the animation nodes the controls own.
#include <cmath>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/ParamValues.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"

namespace displays {

// Every parameter value as a display last drew them, the elapsed time left out: the audio
// thread writes it after every block, and no display that keeps a snapshot draws it. GUI thread.
class ParamSnapshot : public ParamValues
{
public:
  ParamSnapshot() : ParamValues(ParameterIndex::ElapsedSeconds) {}
};

// What a display that reads the engine and the parameters afresh at every draw drew last: the
// engine values it showed, every parameter and its rect. Such a display is dirty only when one
// of them moved.
class DrawnReadings
{
public:
  void Take(const IControl& control, std::vector<double> values)
  {
    mTaken = true;
    mValues = std::move(values);
    mRect = control.GetDrawRect();
    mParams.Take(control.GetPlug());
  }
  bool Differs(const IControl& control, const std::vector<double>& values) const
  {
    return !mTaken || mValues != values || !(mRect == control.GetDrawRect()) || mParams.Differs(control.GetPlug());
  }
  // As above, but a value within `tolerance` of the one drawn counts as unchanged. The drawn
  // values stay the reference, so slow drifts add up until they are drawn.
  bool Differs(const IControl& control, const std::vector<double>& values, double tolerance) const
  {
    if (!mTaken || mValues.size() != values.size() || !(mRect == control.GetDrawRect()) ||
        mParams.Differs(control.GetPlug()))
      return true;
    for (size_t i = 0; i < values.size(); ++i)
      if (values[i] != mValues[i] && !(std::fabs(values[i] - mValues[i]) <= tolerance))
        return true;
    return false;
  }

private:
  bool mTaken = false;
  std::vector<double> mValues;
  Rect mRect;
  ParamSnapshot mParams;
};

// A 32nd of a device pixel in the control's GUI units: moving an antialiased edge that far
// changes no pixel by more than a few levels, so a display need not be drawn again for it.
inline double InvisibleShift(const IControl& control)
{
  const IGraphics* gui = control.GetGUI();
  const double scale = gui ? static_cast<double>(gui->GetGUIScale()) * gui->GetScreenScale() : 1.0;
  return 1.0 / 32.0 / (scale > 0.0 ? scale : 1.0);
}

// The change of a value shown on a scale of `span` units over `extent` GUI units that moves
// what is drawn by no more than InvisibleShift. 0 when the scale has no extent.
inline double InvisibleValueStep(const IControl& control, double span, double extent)
{
  return extent > 0.0 && span > 0.0 ? span / extent * InvisibleShift(control) : 0.0;
}

// Rounds to one decimal, halves away from zero (-69.96 -> -70.0, 0.05 -> 0.1).
inline double RoundTenth(double v) { return std::round(v * 10.0) / 10.0; }

// A parameter's plain value; a switch is on at 0.5 or more. Any thread, no lock.
inline double Param(MeterAccess& meter, int index) { return meter.ParamValue(index); }
inline bool ParamOn(MeterAccess& meter, int index) { return meter.ParamValue(index) >= 0.5; }
inline int ParamInt(MeterAccess& meter, int index) { return static_cast<int>(meter.ParamValue(index)); }

// The factor of the text-scaling choice (parameter TextScalingIndex).
inline double TextScale(MeterAccess& meter)
{
  return TextScaleFactor(ParamInt(meter, ParameterIndex::TextScalingIndex));
}

// Sets an (alpha, red, green, blue) colour as the context's source.
inline void SetSource(DrawContext* context, const Color& c)
{
  context->SetSourceRGBA(c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

// A text style of a font, size, colour and the two alignments.
inline TextStyle Style(const char* font, double size, const Color& colour, int hAlign, int vAlign)
{
  TextStyle s(font, static_cast<float>(size), colour);
  s.align = hAlign;
  s.valign = vAlign;
  return s;
}

// Line settings of the context's back end (the drawing context keeps no line state of its own).
inline void SetLineWidth(DrawContext* context, double width)
{
  if (context) context->SetLineWidth(width);
}
inline void SetLineCap(DrawContext* context, int cap)  // 0 butt, 1 round, 2 square
{
  if (context) context->SetLineCap(cap == 1 || cap == 2 ? cap : 0);
}
inline void SetAntialias(DrawContext* context, bool on)
{
  if (context) context->SetAntialias(on ? CAIRO_ANTIALIAS_BEST : CAIRO_ANTIALIAS_NONE);
}

// True when the node's current phase has run to its end.
inline bool PhaseFinished(const AnimationNode& node)
{
  return node.GetDirection() == 0 ? node.GetInTween().Finished() : node.GetOutTween().Finished();
}

// Range 0..1, the same easing for both phases, durations in seconds, attached to its owner and
// registered with the owner's window.
inline void SetUpNode(AnimationNode& node, IControl* owner, IPlugBase* plug, int easing,
                      double inSeconds, double outSeconds)
{
  node.SetRange(0.0, 1.0);
  node.SetEasing(easing);
  node.SetInEasing(easing);
  node.SetOutEasing(easing);
  node.SetInDuration(inSeconds);
  node.SetOutDuration(outSeconds);
  node.Attach(owner, plug, false);
}

}  // namespace displays
