// The report page: its layout, the copy of what it shows, and the drawing.
#include "meter/export/page/ReportPage.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "VantrelVersion.h"
#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "meter/export/page/LogoImage.h"
#include "meter/export/writers/ExportValueHelpers.h"
#include "meter/gui/displays/ScaleDraw.h"
#include "meter/gui/displays/ScaleLayout.h"
#include "meter/gui/displays/GraphsDraw.h"

using namespace ParameterIndex;

namespace
{
// The layout is made in units of a page 1080 high, whatever the image height in pixels;
// DrawReportPage scales the units to pixels.
constexpr double kPageHeight = 1080.0;
// Nearly 16/9, so that height * factor / 1920 is the horizontal scale: a height of 1080 gives 1.
// The scale follows from the height and not from the width, so a wider image gains units instead
// of stretching its text.
constexpr double kHorizontalFactor = 1.7777777777777;
// The title starts at 30 and is 81.6 high; another 30 below it gives 141.6.
constexpr double kGraphTop = 141.6;
constexpr double kGap = 15.0;
constexpr double kAxisHeight = 24.0;
constexpr double kTitleHeight = 81.6;
// Speech decisions are stored 2.05 s after the audio they describe.
constexpr int64_t kSpeechLookAhead = 205;

bool On(MeterAccess& meter, int index) { return meter.ParamValue(index) >= 0.5; }
int Int(MeterAccess& meter, int index)
{
  const IParam* p = meter.GetParam(index);
  return p ? p->Int() : 0;
}

// Rounding to what is displayed comes before the text is chosen: a difference of 0.04 becomes
// exactly 0.
double Tenth(double v) { return std::round(v * 10.0) / 10.0; }

struct Theme
{
  Color page, text, graphBackground;
  int footerAlpha;
  bool light;
};

Theme ThemeOf(bool dark)
{
  if (dark)
    return Theme{Color(255, 26, 28, 32), Color(255, 250, 250, 250), Color(255, 26, 28, 32), 25, false};
  // The light theme's text is not opaque (216 of 255), which Labels takes into account as an upper
  // limit.
  return Theme{Color(255, 255, 255, 255), Color(216, 29, 31, 35), Color(255, 255, 255, 255), 51, true};
}

// The alpha is replaced, not multiplied with the colour's own.
Color WithAlpha(const Color& c, int alpha) { return Color(alpha, c.R, c.G, c.B); }

void SetSource(DrawContext& ctx, const Color& c)
{
  ctx.SetSourceRGBA(c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

GraphRect ToGraphRect(const Rect& r) { return GraphRect{r.L, r.T, r.R, r.B}; }

// The text layouts of the page: one font chosen by name, then text drawn in rectangles.
class PageText
{
public:
  explicit PageText(DrawContext& ctx) : mCtx(ctx) {}

  // The choice stays in force for all later Draw and Advance calls, so a caller sets it before
  // measuring or drawing in another face.
  void Font(const char* name) { mText.SetFontId(mCtx.fonts.Find(name)); }

  // One line in rect by the aligns (0 left/top, 1 centre, 2 right/bottom).
  void Draw(const std::string& text, double size, const Color& colour, const Rect& rect, int hAlign, int vAlign)
  {
    // If the font cannot be applied the text is left out and the rest of the page is still drawn.
    if (text.empty() || !mText.ApplyFont(&mCtx))
      return;
    SetSource(mCtx, colour);
    mText.SetFontSize(&mCtx, size);
    mText.SetText(text);
    mText.Layout(&mCtx, mText, rect, hAlign, vAlign);
    mText.ShowText(&mCtx, mText);
  }

  // The width is that of the font chosen last, in page units; 0 when the font cannot be applied.
  double Advance(const std::string& text, double size)
  {
    if (!mText.ApplyFont(&mCtx))
      return 0.0;
    mText.SetFontSize(&mCtx, size);
    TextExtents te;
    mText.TextExtents(&mCtx, text, te);
    return te.xAdvance;
  }

private:
  DrawContext& mCtx;
  vgraphics_text mText;
};

// The painters the GUI's graphs use, over the page's copy.
class PagePainters : public GraphsDraw, public ScaleDraw
{
public:
  // The snapshot and the theme are kept by reference, and the base class gets a pointer to the
  // snapshot's buffers, so both must outlive the painters.
  PagePainters(MeterAccess& meter, const ReportPageSnapshot& page, const Theme& theme, bool strokes)
      : GraphsDraw(meter.Plug()), ScaleDraw(meter), mMeter(meter), mPage(page), mTheme(theme)
  {
    buffers = &page.buffers;
    results = nullptr;
    background = theme.graphBackground;
    strokeEnabled = strokes;
    decimationMode = 1;
  }

  void Loudness(DrawContext& ctx, PageText& text, const ReportPageLayout::Graph& g)
  {
    const GraphRect r = ToGraphRect(g.area);
    const int64_t b = mPage.count;
    // A cairo clip can only shrink, so the clip of the graph drawn before must be dropped first;
    // otherwise the two areas would intersect to nothing.
    ctx.ResetClip();
    ctx.Clip(g.area.L, g.area.T, g.area.W(), g.area.H());
    // The clip is set before this Save and so survives the matching Restore: curves and scale
    // lines are both cut to the graph area.
    ctx.Save();
    if (POn(LoudnessColoredBackground))
      DrawLoudnessColorBackground(ctx, r);
    // The range runs from 0 to the page's count, not from its place in the history, because the
    // buffers hold nothing but the exported range.
    DrawLoudnessCurves(ctx, 0, b, r, LoudnessCurveStyle::Of(2.0, kResampleNone, mTheme.light));
    if (POn(ShowTruePeakClipping))
      DrawTruePeakGraph(ctx, 0, b, r, 2.0, kResampleNone, true, false, mTheme.light);
    // The copy's speech flags are already aligned with the audio they describe.
    if (POn(ShowDialogDetection))
      DrawDialogueBar(ctx, -kSpeechLookAhead, b, r, kResampleNone, static_cast<int32_t>(kSpeechLookAhead));
    if (POn(ShowGateBar))
      DrawDashedLevelLine(ctx, r, mPage.gateLevel, PInt(LoudnessGraphRange), PInt(LoudnessGraphOffset), 1.5);
    DrawFlagShading(ctx, 0, b, r, kResampleNone, mTheme.light);
    ctx.Restore();
    DrawLoudnessScaleLines(&ctx, WithAlpha(mTheme.text, 20), 1, g.area, true, POn(LoudnessTargetAccent),
                           POn(LoudnessColoredLines));
    // The labels and the unit lie left and right of the graph area, so they would be cut away
    // under its clip.
    ctx.ResetClip();
    Labels(text, LoudnessScaleLabels(LoudnessScaleSettingsOf(mMeter), g.scale, mTheme.text), g.scale,
           16.0 * 1.215 / 2.0);
    Unit(text, g, "LU");
  }

  // The order is that of Loudness: clip, curve, scale lines, then the clip dropped for the texts
  // outside the graph.
  void Dynamics(DrawContext& ctx, PageText& text, const ReportPageLayout::Graph& g)
  {
    const GraphRect r = ToGraphRect(g.area);
    ctx.ResetClip();
    ctx.Clip(g.area.L, g.area.T, g.area.W(), g.area.H());
    ctx.Save();
    DrawPlrGraph(ctx, 0, mPage.count, r, g.area.W(), 2.0, kResampleNone);
    ctx.Restore();
    DrawPlrScaleLines(&ctx, WithAlpha(mTheme.text, 20), 1, g.area, true);
    ctx.ResetClip();
    Labels(text, PlrScaleLabels(P(DynamicsGraphRange), g.scale, mTheme.text, true), g.scale, 16.0 * 1.215 / 2.0);
    Unit(text, g, "DR");
  }

  void TruePeak(DrawContext& ctx, PageText& text, const ReportPageLayout::Graph& g)
  {
    const GraphRect r = ToGraphRect(g.area);
    ctx.ResetClip();
    ctx.Clip(g.area.L, g.area.T, g.area.W(), g.area.H());
    ctx.Save();
    if (POn(TruePeakColoredBackground))
      DrawTruePeakColorBackground(ctx, r);
    // The loudness graph can draw true peak as well, but with other flags; here the curve is the
    // graph's own content and is drawn whatever ShowTruePeakClipping says.
    DrawTruePeakGraph(ctx, 0, mPage.count, r, 2.0, kResampleNone, POn(TruePeakAlerts), true, mTheme.light);
    ctx.Restore();
    DrawTruePeakScaleLines(&ctx, mTheme.text, g.area, 0.078, true, false);
    ctx.ResetClip();
    Labels(text, TruePeakScaleLabels(TruePeakScaleSettingsOf(mMeter), g.scale, mTheme.text), g.scale, 16.0);
    Unit(text, g, "TP");
  }

private:
  // Scale numbers right-aligned in the scale rectangle, each centred on its line.
  void Labels(PageText& text, const std::vector<ScaleLabel>& labels, const Rect& rect, double half)
  {
    text.Font("OpenSans-SemiBold");
    // A label keeps its own fading but is never more opaque than the theme's text: alpha 255
    // becomes 216 in the light theme, 100 stays 100. The text is centred in its box, so half sets
    // only the box height and the middle stays on label.y.
    for (const ScaleLabel& label : labels)
      text.Draw(label.text, 16.0, WithAlpha(mTheme.text, std::min<int>(mTheme.text.A, label.colour.A)),
                Rect(rect.L, static_cast<float>(label.y - half), rect.R, static_cast<float>(label.y + half)), 2, 1);
  }

  void Unit(PageText& text, const ReportPageLayout::Graph& g, const char* unit)
  {
    text.Font("OpenSans-ExtraBold");
    text.Draw(unit, 24.0, mTheme.text, g.unit, 1, 1);
  }

  MeterAccess& mMeter;
  const ReportPageSnapshot& mPage;
  const Theme& mTheme;
};

std::string AxisText(double seconds, bool timeCode)
{
  // The cast cuts the fraction off, so callers that want the nearest second add 0.5 first.
  const int64_t s = static_cast<int64_t>(seconds);
  return timeCode ? SignedClockText(s) : FormatShortDuration(static_cast<double>(s));
}

void DrawTimeAxis(MeterAccess& meter, PageText& text, const Rect& axis, const ReportPageSnapshot& page,
                  const ReportPageSettings& settings, const Color& colour)
{
  // This is how many times wider than normal the image is: 3840 over 1920 gives 2 and so twice the
  // labels. Without a known normal width it is 1.
  const double widthFactor =
      settings.unexpandedWidth > 0 ? static_cast<double>(settings.width) / settings.unexpandedWidth : 1.0;
  const bool timeCode = Int(meter, HistogramMode) == 1;
  text.Font("OpenSans-SemiBold");
  // The width is measured with the font and size the labels are drawn in, so Font must come before
  // it.
  const double widest = text.Advance(ReportTimeAxisWidestLabel(page.count, timeCode), 16.0);
  // Labels are left-aligned at their x, and the rectangle reaches 200 units past the axis so that
  // the last one has room.
  for (const ReportAxisLabel& label :
       ReportTimeAxisLabels(page.count, page.axisStartSeconds, widthFactor, timeCode, axis.W(), widest))
    text.Draw(label.text, 16.0, colour, Rect(static_cast<float>(axis.L + label.x), axis.T, axis.R + 200.0f, axis.B), 0,
              1);
}

void DrawReadoutBand(MeterAccess& meter, DrawContext& ctx, PageText& text, const Rect& band,
                     const ReportPageSnapshot& page, const Color& colour)
{
  const std::vector<ReportReadoutBox> boxes = page.ReadoutBoxes(meter);
  // The boxes share the band equally, whatever the length of their texts.
  const double w = band.W() / static_cast<double>(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i)
  {
    const double left = band.L + static_cast<double>(i) * w;
    const Rect value(static_cast<float>(left), band.T, static_cast<float>(left + w), band.T + 40.0f);
    const Rect label(static_cast<float>(left), band.T + 40.0f, static_cast<float>(left + w), band.T + 60.0f);
    text.Font("OpenSans-ExtraBold");
    text.Draw(boxes[i].value, 24.0, colour, value, 1, 1);
    text.Font("OpenSans-SemiBold");
    text.Draw(boxes[i].label, 16.0, colour, label, 1, 1);
    // Dividers stand between boxes only, so there is none after the last.
    if (i + 1 < boxes.size())
    {
      const double x = left + w;
      ctx.NewPath();
      ctx.MoveTo(x, band.T + 15.0);
      ctx.LineTo(x, band.T + 45.0);
      SetSource(ctx, colour);
      if (ctx.cairo)
        cairo_set_line_width(ctx.cairo, 1.0);
      ctx.Stroke();
    }
  }
}

void DrawLogo(DrawContext& ctx, const std::string& path, double right)
{
  if (path.empty() || !ctx.cairo)
    return;
  LogoImage logo;
  // A file that has gone or changed since it was chosen just leaves the page without a logo; the
  // export goes on.
  if (!logo.Load(path))
    return;
  const double w = logo.Width(), h = logo.Height();
  if (w <= 0 || h <= 0)
    return;
  // The logo is only ever scaled down, first to the title's height, then to the width from 60 to
  // right. With right at 1860, an image of 8000 x 100 gets 0.816 from its height, would be 6528
  // wide, and so ends at 0.225: 1800 x 22.5.
  double s = 1.0;
  if (h > kTitleHeight)
    s = kTitleHeight / h;
  if (w * s > right - 60.0)
    s = s * (right - 60.0) / (w * s);
  // A logo lower than the title band is centred in it: a height of 22.5 gives y = 30 + 29.55 =
  // 59.55.
  const double y = h * s < kTitleHeight ? 30.0 + (kTitleHeight - h * s) / 2.0 : 30.0;
  cairo_t* cr = ctx.cairo;
  cairo_save(cr);
  // The translation comes before the scale so that the position is in page units, while the source
  // and the rectangle after it are in the logo's own pixels. The source must be set after both,
  // since cairo fixes its placement by the transformation in force at that moment.
  cairo_translate(cr, right - w * s, y);
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, logo.Surface(), 0, 0);
  // The filter belongs to the pattern made by the line above, so it cannot be set earlier.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}
}  // namespace

// ---- Layout -----------------------------------------------------------------------------------

std::string ReportTimeAxisWidestLabel(int64_t count, bool timeCode)
{
  // The length of the range, at 100 entries a second, stands in for the widest label: a count of
  // 6000 gives the text for 60 seconds.
  return AxisText(timeCode ? static_cast<double>(count / 100) : static_cast<double>(count) / 100.0, timeCode);
}

std::vector<ReportAxisLabel> ReportTimeAxisLabels(int64_t count, double startSeconds, double widthFactor, bool timeCode,
                                                  double axisWidth, double widestAdvance)
{
  const double c = static_cast<double>(count);
  const int64_t d = count / 100;
  // One step per whole second, at most 20, times the width factor: 6000 entries give 20 steps, or
  // 40 in an image twice as wide. Time codes are longer texts, so 20 steps become 13. With 20
  // steps, an axis of 1800 and a widest label of 60, the step is 87 and label 20 starts at 1740,
  // so it ends at the right edge.
  int64_t n = static_cast<int64_t>(widthFactor * static_cast<double>(std::min<int64_t>(d, 20)));
  if (timeCode)
    n = static_cast<int64_t>(static_cast<double>(n) * 0.65);
  // Less than a second (no step) gives the one label at the left edge.
  const double step = n > 0 ? (axisWidth - widestAdvance) / static_cast<double>(n) : axisWidth;
  // The time per step in seconds: 6000 entries over 20 steps give 3.
  const double dt = n > 0 ? (c / static_cast<double>(n)) / 100.0 : 0.0;
  std::vector<ReportAxisLabel> labels;
  double x = 0.0, t = startSeconds;
  // The body runs once even without steps. The check on step stops the loop when the widest label
  // does not fit the axis, where x would stand still or run backwards.
  do
  {
    // With the half second added, AxisText's truncation rounds to the nearest second: 3.6 shows as
    // 4.
    labels.push_back({x, AxisText(t + 0.5, timeCode)});
    x += step;
    t += dt;
  } while (n > 0 && x < axisWidth && step > 0.0);
  return labels;
}

ReportPageLayout MakeReportPageLayout(int32_t width, int32_t height, int32_t unexpandedWidth, int content)
{
  ReportPageLayout layout;
  // This must equal the horizontal scale DrawReportPage sets, or the right edge of the layout
  // would miss the right edge of the image.
  const double sx = static_cast<double>(height) * kHorizontalFactor / 1920.0;
  // The page width in units: an image of 3840 x 1080 has about 3840, one of 3840 x 2160 about
  // 1920. A height of 0 would divide by zero, so it gets the normal width.
  const double P = height > 0 ? static_cast<double>(width) / sx : 1920.0;
  const double E = P - 60.0;
  layout.pageWidth = P;
  layout.contentRight = E;
  auto R = [](double l, double t, double r, double b) {
    return Rect(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b));
  };
  layout.title = R(60.0, 30.0, E, 30.0 + kTitleHeight);

  std::vector<ReportGraph> kinds;
  switch (content)
  {
  case 0: kinds = {kReportGraphLoudness, kReportGraphDynamics}; break;
  case 1: kinds = {kReportGraphLoudness}; break;
  case 2: kinds = {kReportGraphDynamics}; break;
  case 3: kinds = {kReportGraphTruePeak}; break;
  case 4: kinds = {kReportGraphLoudness, kReportGraphTruePeak}; break;
  case 5: kinds = {kReportGraphDynamics, kReportGraphTruePeak}; break;
  case 6: kinds = {kReportGraphLoudness, kReportGraphDynamics, kReportGraphTruePeak}; break;
  // Any other content value gives a page without graphs, which then has just the time axis and the
  // readouts.
  default: break;
  }

  double lastBottom = 0.0;
  if (kinds.empty())
  {
    layout.standaloneAxis = true;
    // This is the place the axis also has under a single graph, whose bottom is at 868.
    layout.axis = R(60.0, 883.0, E, 907.0);
    lastBottom = 907.0;
  }
  else
  {
    // Graph heights: one graph fills the room above a single time axis; with two or three, the
    // last has no axis and the room is shared equally.
    const size_t n = kinds.size();
    // The limit is the bottom of the last graph. It moves down by 54 for each further graph, the
    // room one axis with its gaps takes, so the graphs always share the same 726.4: one of 726.4,
    // two of 363.2 or three of about 242.1.
    const double bottomLimit = n == 1 ? 868.0 : (n == 2 ? 922.0 : 976.00004);
    const double axes = static_cast<double>(n == 1 ? 1 : n - 1);
    // With two or three graphs the count of axes is n - 1, so the last term in the brackets is 0.
    // For two: 922 - 141.6 - 54 = 726.4, halved 363.2.
    const double height1 = n == 1 ? bottomLimit - kGraphTop
                                  : (bottomLimit - kGraphTop - axes * (kGap + kAxisHeight + kGap) -
                                     static_cast<double>(n - 1 - axes) * kGap) /
                                        static_cast<double>(n);
    // top runs down the page; lastBottom follows the lowest thing placed, be it an axis or a
    // graph, and the readouts start below it.
    double top = kGraphTop;
    for (size_t i = 0; i < n; ++i)
    {
      ReportPageLayout::Graph g;
      g.kind = kinds[i];
      const double bottom = top + height1;
      g.area = R(60.0, top, E, bottom);
      g.scale = R(0.0, top, 52.5, bottom);
      g.unit = R(E, top, P, bottom);
      // The last of several graphs relies on the axes above it, since all graphs show the same
      // range.
      g.timeAxis = n == 1 || i + 1 < n;
      if (g.timeAxis)
      {
        g.axis = R(60.0, bottom + kGap, E, bottom + kGap + kAxisHeight);
        top = bottom + kGap + kAxisHeight + kGap;
        lastBottom = bottom + kGap + kAxisHeight;
      }
      else
      {
        top = bottom + kGap;
        lastBottom = bottom;
      }
      layout.graphs.push_back(g);
    }
  }

  const double widthFactor = unexpandedWidth > 0 ? static_cast<double>(width) / unexpandedWidth : 1.0;
  // The readouts keep about their normal width in a widened image instead of spreading over all of
  // it: with 3840 against 1920 at height 1080, E is 3780 and the result 60 + 3720 / 2 = 1920.
  const double readoutRight = width == unexpandedWidth ? E : 60.0 + (E - 60.0) / widthFactor;
  layout.readoutBand = R(0.0, lastBottom + kGap, readoutRight + 60.0, 1050.0);
  layout.footer = R(60.0, 1050.0, E + 54.0, kPageHeight);
  return layout;
}

int32_t ExpandedImageWidth(int32_t width, int expansion, int64_t points, int32_t maxWidth)
{
  static constexpr double kAutoFactors[] = {1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
  // A negative number of points would make no sense as a width and counts as none.
  const double p = static_cast<double>(std::max<int64_t>(points, 0));
  double w = width;
  // 1 asks for the widest image allowed. 2 to 11 give a number of pixels per history point but
  // never less than the normal width: 4 is 0.2, so 36000 points give 7200. 12 to 20 multiply the
  // width by 2 to 10. Any other value leaves it unchanged.
  if (expansion == 1)
    w = maxWidth;
  else if (expansion >= 2 && expansion <= 11)
    w = std::max(static_cast<double>(width), std::trunc(kAutoFactors[expansion - 2] * p));
  else if (expansion >= 12 && expansion <= 20)
    w = std::trunc(static_cast<double>(expansion - 10) * width);
  // The limit holds in every case, also for an unexpanded width, and is applied before the cast
  // because a long history can exceed 32 bits.
  return static_cast<int32_t>(std::min(w, static_cast<double>(maxWidth)));
}

int32_t ReportGraphPoints(const ReportPageSettings& s)
{
  // The content is passed as 0 because contentRight depends on the image size alone.
  const ReportPageLayout layout = MakeReportPageLayout(s.width, s.height, s.unexpandedWidth, 0);
  // One point for every two units of graph width, times the density: a page of 1920 x 1080 gives
  // 1800 * 0.5 = 900 at density 1. Densities below 1 count as 1.
  const double points = (layout.contentRight - 60.0) * 0.5 * std::max(1, s.graphDensity);
  return static_cast<int32_t>(std::max(100.0, std::trunc(points)));
}

// ---- The copy ---------------------------------------------------------------------------------

void ReportPageSnapshot::Take(MeterAccess& meter, int32_t points, double* lockSeconds)
{
  LoudnessEngine& engine = meter.GetEngine();
  using Clock = std::chrono::steady_clock;
  const bool customRange = On(meter, ExportCustomRange);
  int64_t available = 0;
  {
    // Range, recalculation and readouts share one lock, so no audio processed in between can make
    // them disagree.
    PlugMutexLock lock(meter.GetMutex());
    const Clock::time_point locked = Clock::now();
    const int64_t n = engine.HistoryLength10ms();
    available = n;
    // Without a custom range the page runs from the history's start mark to its end; the clamp
    // keeps a mark beyond the end from giving a negative count.
    start = std::clamp<int64_t>(engine.historyStart10, 0, std::max<int64_t>(n, 0));
    count = std::max<int64_t>(0, n - start);
    axisStartSeconds = static_cast<double>(start) / 100.0;
    if (customRange)
    {
      const double from = meter.ParamValue(ExportStartTimeCode), to = meter.ParamValue(ExportEndTimeCode);
      auto index = [](double seconds) {
        // Seconds become entries of 10 ms by truncation: 12.345 gives 1234. NaN fails x == x and
        // becomes 0, and the clamp keeps the later casts to 32 bits in range.
        const double x = std::trunc(seconds * 100.0);
        return static_cast<int64_t>(std::clamp(x == x ? x : 0.0, -2147483648.0, 2147483647.0));
      };
      const int64_t s = index(from), e = index(to);
      start = std::clamp<int64_t>(s, 0, std::max<int64_t>(n - 1, 0));
      // With n = 1000 and a range from 2 s to 5 s, s is 200 and e is 500, giving 300 entries; an
      // end of 99 s is held at entry 999 and gives 799. An end before the start gives 0.
      count = std::min(n - 1, std::max<int64_t>(0, std::min(std::max<int64_t>(e, 0), n - 1) - s));
      // For an empty history n - 1 is -1, and this line brings the count back to 0.
      count = std::max<int64_t>(0, std::min(count, n - start));
      // This must precede the reading of the readouts below, and under the same lock, for them to
      // reflect the chosen range.
      engine.RecalculateSelectionNow(static_cast<int32_t>(s), static_cast<int32_t>(e));
      axisStartSeconds = from;
    }
    readouts = ReadReadoutValues(engine);
    speechPercent = engine.dialogue.GetSpeechPercentage();
    // This value stays when nothing has been integrated yet.
    gateLevel = -120.0;
    if (engine.integratedCount > 0)
    {
      // The sum over the count is the mean power, and the factor turns it into the gate: a mean of
      // 0.01 with a factor of 0.1 gives 0.001, a level of -30. A power at or below the floor skips
      // the logarithm, which has no finite value at 0.
      const double p = engine.integratedSum / engine.integratedCount * engine.gateFactor;
      gateLevel = p > engine.levels.powerFloor ? std::max(10.0 * std::log10(p), -120.0)
                                               : std::max(engine.levels.loudnessFloorDb, -120.0);
    }
    // The time counts from when the lock was obtained, so waiting for it is not included.
    if (lockSeconds)
      *lockSeconds = std::chrono::duration<double>(Clock::now() - locked).count();
  }
  if (customRange)
  {
    if (VantrelRecalculate* recalc = engine.recalculation)
    {
      // The wait is done after the lock is released, so it does not lengthen the time others are
      // kept out. The selection is reset to -1 only after the wait, not while the worker may still
      // be busy.
      recalc->WaitForWorker();
      if (recalc->selectionStart.load() != -1 || recalc->selectionEnd.load() != -1)
      {
        recalc->selectionStart.exchange(-1);
        recalc->selectionEnd.exchange(-1);
      }
    }
  }

  // The points, reduced without the lock: entries below `available` were complete while the
  // lock was held, and the chunks that hold them never move; a reset waits for this read.
  HistoryReadScope reading(meter);
  // There are never more points than entries, so a short range is copied one to one; an empty
  // range gives empty buffers.
  const int64_t m = std::min<int64_t>(count, std::max(points, 1));
  buffers = DisplayBuffers{};
  buffers.historyStart = 0;
  buffers.availableLength = static_cast<int32_t>(std::min<int64_t>(m, INT32_MAX));
  // Half an entry over, so that the painters' truncated buffer ranges cover all m entries.
  buffers.displayRatio = count > 0 ? (static_cast<double>(m) + 0.5) / static_cast<double>(count) : 1.0;
  // Every series is read through a view that ends at the length seen under the lock, so entries
  // added since then do not get in. A series can be shorter than that, hence the minimum.
  auto frozen = [available](const auto& s) {
    return FrozenSeries<std::decay_t<decltype(s)>>{s, std::min(available, SeriesLength(s))};
  };
  const SeriesSampler all{-1, true};
  // Maximum is the default, so a short peak still shows when many entries fall into one point.
  int32_t mode = kSpanMaximum;
  float threshold = 0.0f;
  switch (Int(meter, GraphSamplingType))
  {
  case kSamplingMaxAndSilence: mode = kSpanMinOrMax; threshold = -70.0f; break;
  case kSamplingMean: mode = kSpanMean; break;
  case kSamplingNearest: mode = kSpanValue; break;
  default: break;
  }
  auto floats = [&](const FloatHistorySeries& source, std::vector<float>& out, int32_t spanMode) {
    // Points the source has no data for stay at -120, the same bottom value the gate level uses.
    out.assign(static_cast<size_t>(m), -120.0f);
    SeriesSampler::ResampleRange(all, frozen(source), out, start, count, m, 2, spanMode, threshold);
  };
  floats(engine.momentaryHistory, buffers.momentary, mode);
  floats(engine.shortTermHistory, buffers.shortTerm, mode);
  floats(engine.truePeakHistory, buffers.truePeak, mode);
  // The dynamics curve keeps the maximum whatever sampling the user chose for the others.
  floats(engine.psrHistory, buffers.dynamics, kSpanMaximum);
  auto flags = [&](const auto& source, std::vector<int8_t>& out, int64_t from) {
    out.assign(static_cast<size_t>(m), 0);
    // A series may end before the range does, above all the speech flags, which are read 205
    // entries later. With 3000 entries, 900 points and a series 205 entries short, 2795 are usable
    // and fill trunc(838.5) = 838 points; the rest stay 0. Stretching them over all 900 would
    // shift the flags against the curves.
    const int64_t length = SeriesLength(source);
    const int64_t usable = std::max<int64_t>(0, std::min(count, length - from));
    // This return also keeps an empty range from reaching the division by count below.
    if (usable <= 0)
      return;
    // The part of the range the series covers, at the same entries per point.
    const int64_t entries = std::clamp<int64_t>(
        static_cast<int64_t>(std::trunc(static_cast<double>(m) * static_cast<double>(usable) / count)), 1, m);
    std::vector<int8_t> part(static_cast<size_t>(entries), 0);
    SeriesSampler::ResampleFlags(all, source, part, from, usable, entries);
    std::copy(part.begin(), part.end(), out.begin());
  };
  flags(frozen(engine.pausedHistory), buffers.pausedFlags, start);
  flags(frozen(MeasuredFlagView{&engine.validity10}), buffers.measuredFlags, start);
  // Reading starts later by the look-ahead, so that flag 0 belongs to the first entry of the
  // range. Loudness passes the painter the opposite offset for this reason.
  flags(frozen(engine.speechHistory), buffers.speechFlags, start + kSpeechLookAhead);
}

std::vector<ReportReadoutBox> ReportPageSnapshot::ReadoutBoxes(MeterAccess& meter) const
{
  const bool dial = On(meter, DialReadouts);
  const bool all = On(meter, ExportAllMeasurements);
  std::vector<ReportReadoutBox> boxes;
  // The ungated boxes come before the dialogue-gated ones when both are shown.
  for (const ReadoutSummary group : {ReadoutSummary::kUngated, ReadoutSummary::kDialogue, ReadoutSummary::kAlways})
    for (const ReadoutDefinition& row : ReadoutTable())
    {
      // A row without a report label never gets a box, even when all measurements are asked for.
      if (!row.reportLabel || row.summary != group || !ReadoutInSummary(row, dial, all))
        continue;
      std::string label = row.reportLabel;
      // The dialogue-gated integrated loudness is labelled with the speech share it rests on.
      if (row.id == kReadoutDialIntegrated)
        label += " " + std::to_string(static_cast<int>(speechPercent)) + "%";
      // Differences read "-" at exactly 0, levels below -70.
      boxes.push_back({label, ExportReadoutText(Tenth(readouts[row.id]), row.unit == ReadoutUnit::kDifference)});
    }
  return boxes;
}

// ---- Drawing ----------------------------------------------------------------------------------

void RegisterReportFonts(DrawContext& context, const std::string& title, FontFallbackList* fallbacks)
{
  vgraphics_text text;
  const FontTable table;
  for (const FontTableEntry& e : table.Entries())
    text.AddFontFromMemory(&context, e.name, e.data, e.size);
  // A title in a script the carried fonts lack is drawn with a system font.
  text.SetFontId(context.fonts.Find(table.Entries().empty() ? "" : table.Entries().front().name));
  // The flag is cleared so that after the measuring below it speaks of the title alone. Measuring
  // looks up the glyphs without drawing anything.
  context.missingGlyph = false;
  if (text.ApplyFont(&context))
  {
    TextExtents te;
    // The size is the one DrawReportPage uses for the title.
    text.SetFontSize(&context, 40.8);
    text.TextExtents(&context, title, te);
  }
  if (context.missingGlyph)
  {
    // The fallback bytes must outlive every context that borrows them: the meter's list, or
    // without one a list of the process's own.
    static FontFallbackList processFallbacks;
    // Exports on several threads may get here at once; call_once lets one resolve the families
    // while the others wait for the finished list.
    static std::once_flag resolved;
    if (fallbacks)
      fallbacks->ResolveFamilies();
    else
      std::call_once(resolved, [] { processFallbacks.ResolveFamilies(); });
    const FontFallbackList& list = fallbacks ? *fallbacks : processFallbacks;
    // Every carried font gets every fallback, so the text finds the missing glyphs in whichever
    // weight it is drawn.
    for (const FontTableEntry& e : table.Entries())
      for (const SystemFontFile& file : list.Resolved())
        if (!file.bytes.empty())
          text.AddFallbackFont(&context, e.name, file.family.c_str(), file.bytes.data(),
                               static_cast<int>(file.bytes.size()), nullptr);
  }
  // The flag goes back to its cleared state, so what the title check found is not taken for a
  // result of the drawing.
  context.missingGlyph = false;
}

void DrawReportPage(MeterAccess& meter, DrawContext& ctx, const ReportPageSettings& settings,
                    const ReportPageSnapshot& page)
{
  const Theme theme = ThemeOf(On(meter, ExportDarkTheme));
  // Width, height and normal width must be those given to ReportGraphPoints, or the number of
  // points copied would not suit the graphs' width.
  const ReportPageLayout layout =
      MakeReportPageLayout(settings.width, settings.height, settings.unexpandedWidth, Int(meter, ExportContent));

  ctx.Save();
  SetSource(ctx, theme.page);
  ctx.NewPath();
  // The background is filled before the scale is set, so these are pixels; everything after the
  // Scale is in page units.
  ctx.Rectangle(0, 0, settings.width, settings.height);
  ctx.Fill();
  // For a height of 2160 both scales are 2. They differ only by the rounding in the horizontal
  // factor, so texts and logos keep their proportions at any image width.
  ctx.Scale(static_cast<double>(settings.height) * kHorizontalFactor / 1920.0,
            static_cast<double>(settings.height) / kPageHeight);

  PageText text(ctx);
  // The logo goes first, so a long title that reaches it is drawn on top.
  DrawLogo(ctx, settings.logoPath, layout.contentRight);
  text.Font("OpenSans-ExtraBold");
  text.Draw(settings.title, 40.8, theme.text, layout.title, 0, 1);

  PagePainters painters(meter, page, theme, settings.drawGraphStrokes);
  for (const ReportPageLayout::Graph& g : layout.graphs)
  {
    switch (g.kind)
    {
    case kReportGraphLoudness: painters.Loudness(ctx, text, g); break;
    case kReportGraphDynamics: painters.Dynamics(ctx, text, g); break;
    case kReportGraphTruePeak: painters.TruePeak(ctx, text, g); break;
    }
    // The axis is drawn right after its graph, whose painter has dropped its clip by then; a clip
    // still in force would hide the labels below the graph.
    if (g.timeAxis)
      DrawTimeAxis(meter, text, g.axis, page, settings, theme.text);
  }
  if (layout.standaloneAxis)
    DrawTimeAxis(meter, text, layout.axis, page, settings, theme.text);

  DrawReadoutBand(meter, ctx, text, layout.readoutBand, page, theme.text);

  char footer[96];
  // snprintf never writes past the buffer and always ends the text, so a longer version number
  // would be cut at worst.
  std::snprintf(footer, sizeof(footer), "Made by Vantrel Loudness Meter v%d.%d.%d", kPlugVersionMajor,
                kPlugVersionMinor, kPlugVersionPatch);
  text.Font("OpenSans-SemiBold");
  text.Draw(footer, 16.0, WithAlpha(theme.text, theme.footerAlpha), layout.footer, 2, 1);
  ctx.Restore();
}
