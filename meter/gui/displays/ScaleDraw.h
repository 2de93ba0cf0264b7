#pragma once
// The mix-in that draws every dB and LU scale of the meter: grid lines and numbers of the
// loudness, true-peak and dynamics scales, in the layouts that ScaleLayout computes from the
// meter's parameters at each draw. Scale controls, peak bars, distributions and graphs derive
// from it; it draws through the window's current drawing context.
//
// Threads: GUI thread (or the thread that owns a bound export context). Parameters are read
// without a lock.
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/gui/displays/ScaleLayout.h"

class DrawContext;
class MeterAccess;

class ScaleDraw
{
public:
  explicit ScaleDraw(MeterAccess& meter) : mScaleMeter(meter) {}
  virtual ~ScaleDraw() = default;

  void DrawLoudnessScaleLines(DrawContext* context, const Color& lineColour, double lineWidth, const Rect& rect,
                              bool noTargetHighlight, bool targetAccent, bool thresholdLines);
  void DrawLoudnessScaleText(DrawContext* context, const Color& textColour, double fontSize, const Rect& rect);
  void DrawTruePeakScaleLines(DrawContext* context, const Color& lineColour, const Rect& rect, double opacity,
                              bool noTargetHighlight, bool targetAccent);
  void DrawTruePeakScaleText(DrawContext* context, const Color& textColour, double fontSize, const Rect& rect);
  void DrawPlrScaleLines(DrawContext* context, const Color& lineColour, double lineWidth, const Rect& rect,
                         bool centred);
  void DrawPlrScaleText(DrawContext* context, const Color& textColour, double fontSize, const Rect& rect,
                        bool centred);

protected:
  MeterAccess& mScaleMeter;

private:
  void StrokeLines(DrawContext* context, const std::vector<ScaleLine>& lines, double lineWidth, const Rect& rect);
  // Labels right-aligned in (left, y - half, right, y + half), vertically centred.
  void PrintLabels(const std::vector<ScaleLabel>& labels, const Rect& rect, double size, double half);
};
