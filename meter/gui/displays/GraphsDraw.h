#pragma once
// The drawing mix-in of the controls that paint measurement values with the meter's colour
// zones: which series is drawn over which value range with which colours and options (read
// from the parameters at every call), the colour-zone lists and fill-colour adjustment, and
// the painters that turn a series into pixels (one colour, horizontal zones by gradient,
// vertical zones by a column strip, flag runs, clip marks, distribution curves).
//
// Drawing thread only. Every operation saves the context state first and restores it last
// (except the clip-mark painter, which leaves its colour as the source).
#include <cstdint>
#include <vector>

class LoudnessEngine;
class MeterAccess;

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/displays/ArrayPath.h"
#include "meter/gui/displays/ArraySmooth.h"
#include "meter/gui/displays/DisplayBuffers.h"
#include "meter/gui/displays/GraphImageRenderer.h"
#include "meter/gui/displays/SeriesSampler.h"

// A rectangle of a painter (left, top, right, bottom).
struct GraphRect
{
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// How a painter resamples its series: from the points themselves, one maximum per pixel
// column, or power-of-two groups aligned to absolute indices (stable while scrolling).
enum GraphResampling : int32_t
{
  kResampleNone = 0,
  kResamplePerColumn = 1,
  kResampleDecimate = 2,
};

// The side of a curve that its fill covers: down to the bottom edge of the graph, or up to its
// top edge.
enum CurveFillSide : int32_t
{
  kFillBelow = 0,
  kFillAbove = 1,
};

// The ink of a curve painter: its line width, the miter limit it strokes under and the side its
// fill covers. Built from a bare line width where a caller gives only that.
struct CurveInk
{
  CurveInk(double width = 2.0) : lineWidth(width) {}
  double lineWidth;
  // Whatever the join, a stroke stays within this many half widths of its path: a miter join
  // is cut to a bevel beyond it, and bevel and round joins reach one half width.
  double miterLimit = 10.0;
  CurveFillSide fillSide = kFillBelow;

  // How far the ink of a curve reaches beyond its highest point, in graph units with
  // `pixelsPerUnit` device pixels to the unit: the stroke's half width times the miter limit,
  // and the antialiased fringe the curve rasteriser leaves (2 device pixels); without end when
  // the fill covers the side above.
  double ReachAbove(double pixelsPerUnit) const;
};

// How a graph draws its loudness curves: their ink, how their series are resampled and the
// colours of the curve drawn as an overlay over the other.
struct LoudnessCurveStyle
{
  CurveInk ink;
  int32_t resampling = kResampleNone;
  Color momentaryOverlay{255, 180, 180, 180};
  Color shortTermOverlay{255, 216, 219, 226};

  // The style of `lineWidth` and `resampling` with the overlay colours of the dark theme, or of
  // the light theme (129, 135, 137 for both curves) when `light` is set.
  static LoudnessCurveStyle Of(double lineWidth, int32_t resampling, bool light);
};

class GraphsDraw : public vantrel_array_smooth
{
public:
  explicit GraphsDraw(IPlugBase& plug);
  // Bound to the meter: the meter-bar operations are available too.
  explicit GraphsDraw(MeterAccess& meter);
  ~GraphsDraw();

  // Destroys the cached strip surfaces of the four renderers (window close, other context).
  void ReleaseCachedSurfaces();

  // ---- zones and colours ----
  // Boundaries are fractions 0..1 of the scale from its bottom.
  void LoudnessZoneStops(std::vector<double>& boundaries, std::vector<Color>& colors, bool highlight) const;
  void TruePeakZoneStops(std::vector<double>& boundaries, std::vector<Color>& colors, bool light) const;
  void SetupLoudnessZoneRenderer(DrawContext& ctx, GraphImageRenderer& renderer, double transition);
  void SetupTruePeakZoneRenderer(DrawContext& ctx, const std::vector<double>& boundaries,
                                 const std::vector<Color>& colors, GraphImageRenderer& renderer, double transition);
  void SetupDynamicsZoneRenderer(DrawContext& ctx, GraphImageRenderer& renderer, bool commit);
  // The dynamics colour of a PSR value (LU): the renderer's colour between the adjusted stops.
  Color DynamicsColourAt(double psr);
  // Contrast, saturation and opacity applied to a zone colour; a translucent result is
  // composited over the background colour (so it is opaque whenever the background is).
  Color AdjustColor(const Color& c, double opacity, double contrast) const;
  std::vector<Color> AdjustColors(const std::vector<Color>& colors, double opacity, double contrast) const;

  // ---- painters (series: display buffer or history; a, b = first index and count) ----
  // The curve painters take their ink (a bare line width gives the default miter limit and a
  // fill below the curve).
  template <typename S>
  void PaintCurve(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type, double vmin,
                  double vmax, const Color& color, const CurveInk& ink, bool fill, double fillOpacity);
  template <typename S>
  void PaintCurveHorizontalZones(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                                 double vmin, double vmax, const std::vector<Color>& colors,
                                 const std::vector<double>& boundaries, double transition, const CurveInk& ink,
                                 bool fill, double fillOpacity);
  template <typename S>
  void PaintCurveVerticalZones(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                               double vmin, double vmax, double stripWidth, const CurveInk& ink,
                               GraphImageRenderer& renderer, bool fill, double fillOpacity);
  // The dynamics band: the curve over the upper half (value minimum on the middle line) joined
  // with its mirror image below, filled and stroked with the dynamics renderer's column strip.
  template <typename S>
  void PaintMirroredBand(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                         double vmin, double vmax, double stripWidth, double lineWidth, double fillOpacity);
  template <typename S>
  void PaintClipMarks(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, int32_t type,
                      float threshold, const Color& color);
  template <typename S>
  void PaintFlagRuns(DrawContext& ctx, const S& flags, int64_t a, int64_t b, GraphRect r, int32_t type,
                     const Color& color, bool clearRuns = false);

  // ---- history operations ----
  // A loudness curve (short-term or momentary) painted by parameter LoudnessGraphColors.
  template <typename S>
  void DrawLoudnessGraph(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, const CurveInk& ink,
                         int32_t type);
  // The same series in one colour, never filled (180, 180, 180 momentary, 216, 219, 226
  // short-term, 129, 135, 137 light).
  template <typename S>
  void DrawLoudnessOverlay(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, const CurveInk& ink,
                           int32_t type, const Color& color);
  // True-peak clip marks (and the curve when asked) on the peak scale.
  template <typename S>
  void DrawTruePeakGraph(DrawContext& ctx, const S& series, int64_t a, int64_t b, GraphRect r, double lineWidth,
                         int32_t type, bool marks, bool curve, bool light);
  void DrawLoudnessColorBackground(DrawContext& ctx, GraphRect r);

  // ---- history operations over the view's display buffers (a, b in history points; T the
  // painter's resampling) ----
  void DrawShortTermGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type);
  void DrawMomentaryGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type);
  void DrawShortTermOverlay(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type, bool light);
  void DrawMomentaryOverlay(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type, bool light);
  void DrawTruePeakGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double w, int32_t type, bool marks,
                           bool curve, bool light);
  // The loudness curves the user shows (parameters ShowMomentaryGraph and ShowShortTermGraph)
  // in the style: with LoudnessGraphMomentaryPriority on the momentary curve first, else the
  // short-term one, painted by LoudnessGraphColors; the other, when both show, over it as an
  // overlay in the style's colour.
  void DrawLoudnessCurves(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, const LoudnessCurveStyle& style);
  void DrawFlagShading(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type, bool light);
  void DrawUnmeasuredShading(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type);
  // Speech flags in a thin bar under the clip marks, read 2.05 s ahead: the newest points carry
  // no speech decision yet and are left out at the live edge.
  void DrawDialogueBar(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, int32_t type, int32_t scroll);
  // The relative gate of the integrated measurement, dashed, on the loudness scale.
  void DrawGateLevelBar(DrawContext& ctx, GraphRect r, double w);
  void DrawTruePeakColorBackground(DrawContext& ctx, GraphRect r);
  // The dynamics (PSR) history as the mirrored band over 0 .. parameter 2.
  void DrawPlrGraph(DrawContext& ctx, int64_t a, int64_t b, GraphRect r, double stripWidth, double w, int32_t type);
  // The relative gate level in LUFS (-120 without gated blocks).
  double GateLevel() const;
  void DrawDashedLevelLine(DrawContext& ctx, GraphRect r, double level, double span, double top, double lineWidth);

  // ---- distributions ----
  // Histogram bins (bin 0 the lowest value) as a smooth filled curve growing leftwards from
  // the right edge, in the loudness zones. Bins a .. a + b - 1 are shown; the curve is scaled
  // to the maximum over all bins.
  void PaintLoudnessDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b, GraphRect r,
                                 double lineWidth);
  void PaintDistributionCurve(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b, double vmin,
                              double vmax, GraphRect r, const std::vector<Color>& colors,
                              const std::vector<double>& boundaries, double transition, double lineWidth, bool fill,
                              double fillOpacity);

  // The true-peak distribution in the true-peak zones (no transition).
  void PaintTruePeakDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t a, int64_t b, GraphRect r,
                                 double lineWidth);
  // The dynamics distribution: bins 0 .. b - 1 as a band mirrored about floor((y0 + y1) / 2),
  // bin 0 on the middle line, each row in the dynamics colour of the value it stands for (0 on
  // the middle line, rowRange at the top and bottom edges).
  void PaintMirroredDistribution(DrawContext& ctx, const std::vector<float>& bins, int64_t b, double vmin,
                                 double rowRange, GraphRect r, double lineWidth, double fillOpacity);
  // The x of every point of the loudness or true-peak distribution curve these bins give (what
  // PaintDistributionCurve strokes, before its skip tolerance); empty where it paints nothing.
  std::vector<double> DistributionCurveX(const std::vector<float>& bins, int64_t a, int64_t b, GraphRect r,
                                         double lineWidth);

  // ---- meter bars (the live meters' painting; need the meter-bound constructor) ----
  void DrawLoudnessMeterBar(DrawContext& ctx, const Rect& r, double value);
  void DrawPeakMeterBar(DrawContext& ctx, const Rect& r, double level, double maximum);
  void DrawDynamicsMeterBar(DrawContext& ctx, const Rect& r, double psr, double shortTerm);
  void DrawLoudnessRangeBrackets(DrawContext& ctx, const Rect& r, const Color& colour, double topFraction,
                                 double bottomFraction);

  // Parameter value (0 for a missing one).
  double P(ParameterIndex::Index index) const;
  int32_t PInt(ParameterIndex::Index index) const { return static_cast<int32_t>(P(index)); }
  bool POn(ParameterIndex::Index index) const { return P(index) >= 0.5; }

  IPlugBase& plug;
  MeterAccess* meterAccess = nullptr;  // set by the meter-bound constructor
  // The view's display buffers (live graphs) and the engine (gate level); set by the owner.
  const DisplayBuffers* buffers = nullptr;
  const LoudnessEngine* results = nullptr;
  Color background{255, 26, 28, 32};
  GraphImageRenderer dynamicsMeterRenderer, zoneRenderer, dynamicsBandRenderer, distributionRenderer;

  // Painter settings.
  bool singleSample = false;
  int32_t samplesPerSpan = 100;
  int32_t decimationMode = 0;
  int32_t lineJoin = 2;  // bevel
  bool strokeEnabled = true;
  double skipTolerance = 0.01;
  int32_t bufferSizeOverride = -1;
  // Unresampled curves leave out the entries before the first and after the last of these
  // (-1: none), the others each where it stands in the whole curve: a strip of a graph's layer
  // needs only the entries over it.
  int64_t firstDrawnEntry = -1, lastDrawnEntry = -1;
  std::vector<float> pathBuffer, groupBuffer;
  std::vector<int8_t> flagBuffer;

  // Points emitted by the last painter call (for the drawing budget of the graphs).
  int64_t lastPathPoints = 0;

private:
  // The histogram smoothing of the distributions: the maxima of every three bins interpolated
  // back to the bin resolution (second buffer), then 300 maxima over bins a .. a + n - 1 (path
  // buffer). Returns the curve maximum: the larger of vmax and the largest envelope value.
  double SmoothHistogram(const std::vector<float>& bins, int64_t a, int64_t n, double vmax);
  // The vertical path of a distribution: count 0 at the right edge (less half the line), the
  // curve maximum at the left (plus half), bin 0 at `base`.
  void SetUpDistributionPath(vg_array_path& path, GraphRect r, double base, double vmin, double curveMax,
                             double lineWidth) const;
  void AddDynamicsStops(GraphImageRenderer& renderer) const;
  SeriesSampler Sampler() const { return SeriesSampler{singleSample ? 1 : samplesPerSpan, true}; }
  // Resamples by type into the path buffer; returns false when the guards stop the painter.
  // On return n is the point count, x1 the (possibly shortened) right edge; a and x0 move on
  // to the first drawn entry.
  template <typename S>
  bool Prepare(const S& series, int64_t& a, int64_t b, GraphRect& r, int32_t type, int64_t& n);
  template <typename S>
  void BuildCurvePath(DrawContext& ctx, const S& series, int64_t a, int64_t n, const GraphRect& r, int32_t type,
                      double vmin, double vmax, const CurveInk& ink, vg_array_path& path);
  void StrokeWithSettings(DrawContext& ctx, const CurveInk& ink, bool buttCaps);
  // History curves run at about one point per pixel column and swing over much of the graph
  // height; the outline of such a curve is long, and the default rasteriser walks every edge
  // on each of its fifteen sub-rows per pixel. The coarser rasteriser costs a quarter of that
  // and looks the same at these densities. Applies until the caller's Restore.
  static void UseCurveAntialias(DrawContext& ctx);
  void FillWithOpacity(DrawContext& ctx, double opacity);
  void AddZoneStops(DrawPattern* gradient, const std::vector<Color>& colors, const std::vector<double>& boundaries,
                    double transition) const;
  // A graph's zone colours behind its curve: the zones' vertical gradient, adjusted to `opacity`
  // and the fill contrast, over the graph and 4 units to each side, clipped to the graph.
  void FillZoneBackground(DrawContext& ctx, GraphRect r, const std::vector<Color>& colors,
                          const std::vector<double>& bounds, double opacity, double transition);
};

#include "meter/gui/displays/GraphPainters.inl"
