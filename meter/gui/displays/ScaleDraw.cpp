#include "meter/gui/displays/ScaleDraw.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/gui/displays/DisplayCommon.h"

namespace {

// Font height of a size (the layout's ascent plus descent).
constexpr double kFontHeightFactor = 1.215;

}  // namespace

void ScaleDraw::StrokeLines(DrawContext* context, const std::vector<ScaleLine>& lines, double lineWidth,
                            const Rect& rect)
{
  if (!context)
    return;
  displays::SetLineWidth(context, lineWidth);
  // A grid line spans the rect exactly, whatever cap the control drawn before left set.
  context->SetLineCap(0);
  // Lines of one colour that lie well apart share one stroke: no pixel is touched by two of
  // them, so the pixels are those of one stroke per line, for a fraction of the cost.
  size_t start = 0;
  while (start < lines.size())
  {
    size_t end = start + 1;
    const auto apart = [&](size_t k) {
      for (size_t j = start; j < k; ++j)
        if (std::fabs(lines[k].y - lines[j].y) <= lineWidth + 2.0)
          return false;
      return true;
    };
    while (end < lines.size() && lines[end].colour == lines[start].colour && apart(end))
      ++end;
    context->NewPath();
    for (size_t k = start; k < end; ++k)
    {
      context->MoveTo(rect.L, lines[k].y + 0.5);
      context->LineTo(rect.R, lines[k].y + 0.5);
    }
    displays::SetSource(context, lines[start].colour);
    context->Stroke();
    start = end;
  }
}

void ScaleDraw::PrintLabels(const std::vector<ScaleLabel>& labels, const Rect& rect, double size, double half)
{
  IGraphics* graphics = mScaleMeter.GetGUI();
  if (!graphics)
    return;
  // The control clips to its rectangle, so a right-aligned number reaching past the clip's left
  // edge would lose its first characters: at a large text scaling "-18" would read "18". All
  // numbers of the scale take the largest size up to the scaled one at which the widest of them
  // fits between that edge and the box's right edge.
  const auto widest = [&](double s) {
    float w = 0.0f;
    for (const ScaleLabel& label : labels)
    {
      Rect box;
      w = std::max(w, graphics->MeasureText(displays::Style("OpenSans-SemiBold", s, label.colour, kHAlignRight,
                                                            kVAlignMiddle),
                                            label.text.c_str(), box));
    }
    return static_cast<double>(w);
  };
  const Rect& clip = graphics->GetControlClipRect();
  const double room = clip.W() > 0.0f ? rect.R - clip.L : rect.W();
  const double full = size;
  if (room > 0.0)
  {
    const double w = widest(size);
    if (w > room)
    {
      size *= room / w;
      for (int i = 0; i < 40 && size > 1.0 && widest(size) > room; ++i)
        size -= 0.25;
      half *= size / full;
    }
  }
  for (const ScaleLabel& label : labels)
  {
    const TextStyle style = displays::Style("OpenSans-SemiBold", size, label.colour, kHAlignRight, kVAlignMiddle);
    graphics->DrawText(style, label.text.c_str(),
                       Rect(rect.L, static_cast<float>(label.y - half), rect.R, static_cast<float>(label.y + half)));
  }
}

void ScaleDraw::DrawLoudnessScaleLines(DrawContext* context, const Color& lineColour, double lineWidth,
                                       const Rect& rect, bool noTargetHighlight, bool targetAccent,
                                       bool thresholdLines)
{
  StrokeLines(context,
              LoudnessScaleLines(LoudnessScaleSettingsOf(mScaleMeter), rect, lineWidth, lineColour, noTargetHighlight,
                                 targetAccent, thresholdLines),
              lineWidth, rect);
}

void ScaleDraw::DrawLoudnessScaleText(DrawContext*, const Color& textColour, double fontSize, const Rect& rect)
{
  const double size = fontSize * displays::TextScale(mScaleMeter);
  PrintLabels(LoudnessScaleLabels(LoudnessScaleSettingsOf(mScaleMeter), rect, textColour), rect, size,
              size * kFontHeightFactor / 2.0);
}

void ScaleDraw::DrawTruePeakScaleLines(DrawContext* context, const Color& lineColour, const Rect& rect,
                                       double opacity, bool noTargetHighlight, bool targetAccent)
{
  StrokeLines(context,
              TruePeakScaleLines(TruePeakScaleSettingsOf(mScaleMeter), rect, lineColour, opacity, noTargetHighlight,
                                 targetAccent),
              1.0, rect);
}

void ScaleDraw::DrawTruePeakScaleText(DrawContext*, const Color& textColour, double fontSize, const Rect& rect)
{
  const double size = fontSize * displays::TextScale(mScaleMeter);
  PrintLabels(TruePeakScaleLabels(TruePeakScaleSettingsOf(mScaleMeter), rect, textColour), rect, size, size);
}

void ScaleDraw::DrawPlrScaleLines(DrawContext* context, const Color& lineColour, double lineWidth, const Rect& rect,
                                  bool centred)
{
  const double rd = displays::Param(mScaleMeter, ParameterIndex::DynamicsGraphRange);
  StrokeLines(context, PlrScaleLines(rd, rect, lineWidth, lineColour, centred), lineWidth, rect);
}

void ScaleDraw::DrawPlrScaleText(DrawContext*, const Color& textColour, double fontSize, const Rect& rect,
                                 bool centred)
{
  const double rd = displays::Param(mScaleMeter, ParameterIndex::DynamicsGraphRange);
  const double size = fontSize * displays::TextScale(mScaleMeter);
  PrintLabels(PlrScaleLabels(rd, rect, textColour, centred), rect, size, size * kFontHeightFactor / 2.0);
}
