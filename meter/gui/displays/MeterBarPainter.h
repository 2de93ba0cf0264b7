#pragma once
// Painting of the live level meters: the colour-zone bar of the loudness and true-peak meters
// (each part of a bar takes the colour of its height on the scale), the true-peak hold line, the
// dynamics band coloured by its PSR value, and the loudness-range brackets. The zones, the
// colour adjustment (contrast, saturation, opacity over the graph background) and the dynamics
// colours are those of the graph painters (GraphsDraw) and follow the meter's parameters at
// every call.
//
// Threads: GUI thread; parameters are read without a lock.
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/gui/displays/GraphsDraw.h"

class DrawContext;
class MeterAccess;

// Two parallel lists: boundaries (fractions 0..1 of the scale from its bottom; zone j owns the
// band from the previous boundary up to its own) and colours.
struct ColourZones
{
  std::vector<double> boundaries;
  std::vector<Color> colours;
};

class MeterBarPainter
{
public:
  explicit MeterBarPainter(MeterAccess& meter);

  // The loudness zones on the loudness scale (parameters LoudnessGraphOffset and LoudnessGraphRange); with highlight a blue zone
  // covering the whole visible scale is drawn in (216, 219, 226).
  ColourZones LoudnessZoneStops(bool highlight) const;
  // The true-peak zones on the peak scale (parameters PeakMeterTop and PeakMeterRange).
  ColourZones TruePeakZoneStops(bool light) const;
  // The fill-colour adjustment: contrast and saturation, then the opacity composited over the
  // graph background (26, 28, 32).
  Color AdjustColor(const Color& colour, double opacity, double contrast) const;
  // The dynamics colour of a PSR value (LU): each zone stop adjusted, then the colour between
  // the neighbouring stops.
  Color DynamicsColourAt(double psr) const;

  void DrawLoudnessMeterBar(DrawContext* context, const Rect& r, double value);
  void DrawPeakMeterBar(DrawContext* context, const Rect& r, double level, double maximum);
  void DrawDynamicsMeterBar(DrawContext* context, const Rect& r, double psr, double shortTerm);
  void DrawLoudnessRangeBrackets(DrawContext* context, const Rect& r, const Color& colour, double topFraction,
                                 double bottomFraction);

protected:
  MeterAccess& mPainterMeter;

private:
  // The zones, colour adjustment and dynamics colours (its renderer keeps no surface here).
  mutable GraphsDraw mZones;
  void DrawZoneBar(DrawContext* context, const Rect& r, double fraction, const ColourZones& zones, double transition,
                   double opacity);
};
