/*
 * Turns the plug-in's current parameter values into read-only text and tints. Each Draw reads the
 * parameters again, so a changed target or alert shows at the next redraw without notification.
 * For the preset panel, BuildPresetInfoGroups produces newline-joined columns;
 * PresetTargetsInfo::Draw then measures them, sizes the panel from those measurements and draws
 * the same columns, so measuring and drawing must use the same gaps. Hover, slide and tint
 * animations are advanced from Draw and the pointer handlers, and the nodes are set up before they
 * are started.
 */
#include "meter/gui/controls/InfoPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gui/DrawingHelpers.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VKnobDesignVG.h"

using namespace ParameterIndex;

namespace {

// A parameter the plug-in does not have reads as 0, so the switches tested against 0.5 count as
// off.
double ValueOf(IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p ? p->Value() : 0.0;
}

// AtMin and AtMax decide whether an alert is off: a minimum alert is off at the bottom of its
// range, a maximum alert at the top. The 0.001 tolerance absorbs rounding from normalised storage,
// and a missing parameter counts as off, so its value stays empty.
bool AtMin(IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return !p || std::fabs(p->Value() - p->GetMin()) < 0.001;
}

bool AtMax(IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return !p || std::fabs(p->Value() - p->GetMax()) < 0.001;
}

bool IsDecibel(int index) { return index == TruePeakMaxTarget || index == TruePeakMaxAlertMin; }
bool IsRange(int index) { return (index >= 38 && index <= 43) || index == 94 || index == 95; }

// In relative mode loudness values are shown as the distance to the target: -20 with a target of
// -23 becomes "3.0". Decibel and range values are not measured against the loudness target and
// stay as they are.
std::string ValueText(IPlugBase& plug, int index)
{
  double v = ValueOf(plug, index);
  if (ValueOf(plug, RelativeScale) >= 0.5 && !IsDecibel(index) && !IsRange(index)) v -= ValueOf(plug, LoudnessTarget);
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.1f", std::round(v * 10.0) / 10.0);  // half away from zero
  return buffer;
}

// Tests in the same order as ValueText, so the unit agrees with the number: decibel first, then LU
// for ranges and relative values, and the absolute unit last.
std::string UnitText(IPlugBase& plug, int index)
{
  if (IsDecibel(index)) return "dB";
  if (IsRange(index) || ValueOf(plug, RelativeScale) >= 0.5) return "LU";
  return ValueOf(plug, LkfsUnit) >= 0.5 ? "LKFS" : "LUFS";
}

// Counts the unbroken run of connected channels from channel 0: with 0, 1 and 3 connected the
// result is 2. When even channel 0 reads as unconnected, the full channel count is returned
// instead of 0.
int ConnectedCount(IPlugBase& plug, bool inputs)
{
  const int n = inputs ? plug.NInChannels() : plug.NOutChannels();
  auto connected = [&](int i) { return inputs ? plug.IsInChannelConnected(i) : plug.IsOutChannelConnected(i); };
  if (n > 0 && !connected(0)) return n;
  int count = 0;
  while (count < n && connected(count)) ++count;
  return count;
}

}  // namespace

// Walks a fixed table whose order is the order on the panel, appending each active row to its
// group's five columns. The columns of a group hold the same number of line breaks, which the
// drawing code relies on to keep rows aligned.
std::array<PresetInfoGroup, 2> BuildPresetInfoGroups(IPlugBase& plug)
{
  struct Row { int group; const char* label; int minParam; int maxParam; };
  static const Row kRows[] = {
      {0, "INTEGRATED", IntegratedAlertMin, IntegratedAlertMax},
      {0, "INTEGRATED DIAL", IntegratedDialAlertMin, IntegratedDialAlertMax},
      {0, "LOUDNESS RANGE", LoudnessRangeAlertMin, LoudnessRangeAlertMax},
      {0, "LOUDNESS RANGE DIAL", LoudnessRangeDialAlertMin, LoudnessRangeDialAlertMax},
      {0, "AVERAGE DYNAMICS (PLR)", PlrAlertMin, PlrAlertMax},
      {0, "MOMENTARY HOLD", MomentaryMaxAlertMin, MomentaryMaxAlertMax},
      {0, "SHORT TERM HOLD", ShortTermMaxAlertMin, ShortTermMaxAlertMax},
      {0, "TRUE PEAK HOLD", TruePeakMaxAlertMin, TruePeakMaxTarget},
      {1, "SHORT TERM", ShortTermAlertMin, ShortTermAlertMax},
      {1, "REALTIME DYNAMICS", PsrAlertMin, PsrAlertMax},
  };
  std::array<PresetInfoGroup, 2> groups;
  for (const Row& row : kRows) {
    const bool minOff = AtMin(plug, row.minParam), maxOff = AtMax(plug, row.maxParam);
    if (minOff && maxOff) continue;
    PresetInfoGroup& g = groups[static_cast<size_t>(row.group)];
    // Every column gets its line break once the group has a row, also where the row above left
    // a value empty, so that each value stays on its label's line.
    if (!g.labels.empty())
      for (std::string* text : {&g.labels, &g.minValues, &g.maxValues, &g.minUnits, &g.maxUnits}) *text += "\n";
    g.labels += row.label;
    // The two sides are independent: with the minimum off and the maximum at -22, the row gets its
    // label and "-22.0" on the right, while its minimum value and unit stay empty.
    if (!minOff) {
      g.minValues += ValueText(plug, row.minParam);
      g.minUnits += UnitText(plug, row.minParam);
    }
    if (!maxOff) {
      g.maxValues += ValueText(plug, row.maxParam);
      g.maxUnits += UnitText(plug, row.maxParam);
    }
  }
  return groups;
}

// Tolerates a null context or surface, in which case the rendering line says software. A hardware
// line needs the NanoVG back end and a surface of a known kind together.
std::string DebugInfoText(IPlugBase& plug, const DrawContext* ctx, const DrawSurface* surface)
{
  std::string text = "HELPER INFORMATION:\n\nLinux ";
  switch (plug.GetAPI()) {
    case kAPIVST2: text += "VST2 64 Bit"; break;
    case kAPIVST3: text += "VST3 64 Bit"; break;
    case kAPIAU: text += "AU 64 Bit"; break;
    case kAPIAAX: text += "AAX 64 Bit"; break;
    case kAPIStandalone: text += "Application 64 Bit"; break;
    default: break;
  }
  text += "\n";
  const bool gl = ctx && ctx->backend == kDrawBackendNanoVG && surface;
  if (gl && surface->kind == kDrawSurfaceGL) text += "Hardware GUI Rendering - OpenGL";
  else if (gl && surface->kind == kDrawSurfaceMetal) text += "Hardware GUI Rendering - Apple Metal";
  else text += "Software GUI Rendering";
  text += "\n\nBus Configuration: ";
  // A negative id means that no layout matches the host's, so it must be caught before the cast to
  // the layout enum.
  const int layout = plug.AutoLayoutId(plug.GetHostLayout());
  text += layout >= 0 ? ResolvedLayoutDisplayName(static_cast<ChannelLayoutId>(layout)) : std::string("Unknown");
  text += "\nInput Channels: " + std::to_string(ConnectedCount(plug, true));
  text += "\nOutput Channels: " + std::to_string(ConnectedCount(plug, false));
  return text;
}

// ---- Preset targets ----

PresetTargetsInfo::PresetTargetsInfo(IPlugBase*, const Rect& rect) : IControl(rect, -1), mPanel(0, 0, 0, 0) {}

// The constructor leaves both nodes unconfigured, so Draw and the two pointer handlers call this
// first, whichever of them happens to run first.
void PresetTargetsInfo::Prepare()
{
  SetUpNode(mHover, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mSlide, *this, 0.0, 1.0, kEaseQuintOut, 0.45, 0.45);
}

void PresetTargetsInfo::OnMouseOver(float, float, const MouseMod&)
{
  Prepare();
  StartInIfOut(mHover);
}

void PresetTargetsInfo::OnMouseOut()
{
  Prepare();
  StartOutIfIn(mHover);
}

// Picks the three colours Draw uses. Until the first tick the initial values from the class apply,
// which equal the light set here.
void PresetTargetsInfo::OnTimerTick()
{
  const bool dark = mPlug && ValueOf(*mPlug, DarkTheme) >= 0.5;
  mSymbol = dark ? Color(255, 210, 210, 210) : Color(255, 29, 31, 35);
  mPanelColor = dark ? Color(255, 49, 51, 53) : Color(255, 250, 250, 250);
  mText = dark ? Color(255, 250, 250, 250) : Color(255, 29, 31, 35);
}

// Draws the symbol at all times and the panel while the hover fade is above 0, so the panel stays
// visible during its fade-out. Its size is worked out anew on each draw, because the texts depend
// on current parameter values.
void PresetTargetsInfo::Draw(IGraphics* graphics)
{
  if (!mDrawContext || !mPlug || !graphics) return;
  DrawContext& ctx = *mDrawContext;
  Prepare();
  FollowCondition(mSlide, ValueOf(*mPlug, ViewPanelOpen) >= 0.5);
  const double hover = mHover.GetValue(), slide = mSlide.GetValue();

  // The symbol, its left part hidden under an opening view panel.
  const Rect t = mTargetRect;
  // The symbol is inset by 2 units, and g is a tenth of the inset height. At a height of 20 the
  // dot runs from 4 to 6 and the stem from 8 to 16 below the top.
  const double L = t.L + 2, T = t.T + 2, R = t.R - 2, B = t.B - 2, x = (L + R) / 2, g = (B - T) * 0.1;
  ctx.Save();
  // The clip edge moves from 304 to 320 as the slide goes from 0 to 1; Save and Restore keep this
  // clip away from the panel drawn below.
  const double clipLeft = 304 + 16 * slide;
  ctx.Clip(clipLeft, -1e6, 2e6, 2e6);
  vtrdraw::SetSourceAlpha(ctx, mSymbol, 0.5 + 0.5 * hover);
  vtrdraw::SetLine(ctx, 1.5);
  ctx.NewPath();
  ctx.Arc(x, (T + B) / 2, (R - L) / 2, 0, 6.283185307179586);
  ctx.Stroke();
  vtrdraw::SetLine(ctx, 2.0);
  ctx.NewPath();
  ctx.MoveTo(x, T + 2 * g);
  ctx.LineTo(x, T + 3 * g);
  ctx.MoveTo(x, T + 4 * g);
  ctx.LineTo(x, B - 2 * g);
  ctx.Stroke();
  ctx.Restore();

  // With the fade finished, the draw area shrinks back to the symbol and PanelRect becomes empty.
  // This return comes before PushState, so pushes and pops stay balanced.
  if (!(hover > 0.0)) {
    mDrawRect = mTargetRect;
    mPanel = Rect(0, 0, 0, 0);
    return;
  }
  PushState();
  // The hover fade multiplies the opacity of the pushed state, so it combines with any opacity
  // already in force and ends with PopState.
  if (GlobalDrawingState* s = MutableTopState()) s->opacity *= hover;
  const auto groups = BuildPresetInfoGroups(*mPlug);
  const int heading = ctx.fonts.Find("OpenSans-ExtraBold"), body = ctx.fonts.Find("OpenSans-SemiBold");
  auto measure = [&](const std::string& text, int font, double size) {
    SetFontId(font);
    ::TextExtents e;
    if (!ApplyFont(&ctx)) return 0.0;
    SetFontSize(&ctx, size);
    TextExtents(&ctx, text, e);
    return e.xAdvance;
  };
  // The widest line sets the column width. A string without a line break is measured once, and an
  // empty string gives one empty line.
  auto widest = [&](const std::string& lines, int font, double size) {
    double w = 0;
    size_t start = 0;
    while (start <= lines.size()) {
      const size_t end = lines.find('\n', start);
      w = std::max(w, measure(lines.substr(start, end == std::string::npos ? std::string::npos : end - start), font, size));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return w;
  };
  auto heightOf = [&](int font, double size) {
    SetFontId(font);
    ::FontExtents e;
    if (!ApplyFont(&ctx)) return 0.0;
    SetFontSize(&ctx, size);
    FontExtents(&ctx, e);
    return e.height;
  };
  // Sample strings reserve the unit and value columns, so the columns keep their widths whatever
  // the current numbers are.
  const double F = measure("-LUFS-", body, 10), G = measure("-99.9999", body, 15);
  // Line heights of the heading, body and unit styles ("PRESET INFO", "LOUDNESS TARGET",
  // "-LUFS-": one line each, so the height of the style's line).
  const double hh = heightOf(heading, 15), hb = heightOf(body, 15), hu = heightOf(body, 10);
  double width = measure("LOUDNESS TARGET", body, 15) + 30 + G + 10 + F;
  // Wide enough for the longest group label beside both value pairs. With G 60, F 30 and a label
  // of 200 the width is 200 + 180 + 80 = 460; the columns further down take 230 from the right,
  // leaving 230 for labels, so they do not wrap.
  for (const auto& grp : groups)
    if (!grp.Empty()) width = std::max(width, widest(grp.labels, body, 15) + 2 * (G + 30) + 2 * (F + 10));
  const double labelLines = 1.5;
  auto rowsOf = [](const PresetInfoGroup& grp) {
    int rows = 1;
    for (char c : grp.labels) rows += c == '\n';
    return rows;
  };
  // This sum must follow the steps of y in the drawing code below. With hh and hb both 20, a group
  // of two rows adds 16 + 16 + 20 + 16 + 60 = 128 to the 56 of the heading and target row.
  double height = hh + 16 + hb;
  for (const auto& grp : groups)
    if (!grp.Empty()) height += 16 + 16 + hh + 16 + rowsOf(grp) * labelLines * hb;
  double left = (t.L + t.R) / 2 - width / 2;
  // The panel hangs above the symbol. Of the 32 units, 16 are taken by the box's padding, leaving
  // a gap of 16.
  const double bottom = t.T - 32, top = bottom - height;
  const double windowWidth = vtrdraw::WindowGuiRect(graphics).W();
  // Moves an overhanging panel so that its right edge ends 40 units inside the window: in a window
  // of 800, an edge at 820 moves by 60 to 760.
  if (left + width > windowWidth) left -= left + width - windowWidth + 40;
  mPanel = Rect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(left + width), static_cast<float>(bottom));
  // The margin of 36 is the box's padding of 16 plus the shadow blur of 20; the lower edge reaches
  // past the symbol so that both are redrawn together.
  mDrawRect = Rect(mPanel.L - 36, mPanel.T - 36, std::max(mPanel.R, t.R) + 36, t.B + 36);

  const Rect box(mPanel.L - 16, mPanel.T - 16, mPanel.R + 16, mPanel.B + 16);
  mShadowOpacity = 0.3 * hover;
  mShadowBlur = 20;
  mShadowDistance = 0;
  mShadowAngle = 135;
  DrawShadow(*this, &ctx, box, 3);
  ctx.NewPath();
  ctx.RoundedRectangle(box.L, box.T, box.W(), box.H(), 3, 3, 3, 3);
  vtrdraw::SetSource(ctx, ApplyToColor(mPanelColor));
  ctx.Fill();

  const Color text = ApplyToColor(mText);
  // One text block, word-wrapped into its column (placement 0 top, 2 bottom) with lineSpacing.
  auto block = [&](const std::string& s, int font, double size, double l, double tp, double r, double b, int align,
                   int placement, double lineSpacing) {
    if (s.empty()) return;
    SetFontId(font);
    SetLineSpacing(lineSpacing);
    DrawTextWrapped(&ctx, s, size, text, Rect(static_cast<float>(l), static_cast<float>(tp), static_cast<float>(r), static_cast<float>(b)), align, placement);
    // Spacing goes back to 1.0 because it is shared state that later text would otherwise inherit.
    SetLineSpacing(1.0);
  };
  // Columns are laid out from the right edge leftwards: maximum unit and value, then minimum unit
  // and value, with the labels taking what remains.
  const double unit2R = mPanel.R, unit2L = unit2R - F, value2R = unit2L - 10, value2L = value2R - G;
  const double unit1R = value2L, unit1L = unit1R - F, value1R = unit1L - 10, value1L = value1R - G;
  const double labelR = value1L - 30;
  double y = mPanel.T;
  block("PRESET INFO", heading, 15, mPanel.L, y, mPanel.R, y + hh, kHAlignCenter, 0, 1.0);
  y += hh + 16;
  block("LOUDNESS TARGET", body, 15, mPanel.L, y, labelR, y + hb, kHAlignLeft, 0, 1.0);
  char target[32];
  std::snprintf(target, sizeof(target), "%.1f", ValueOf(*mPlug, LoudnessTarget));
  block(target, body, 15, value2L, y, value2R, y + hb, kHAlignRight, 0, 1.0);
  // The unit sits at the bottom of the row's box, on the value's line.
  block(ValueOf(*mPlug, LkfsUnit) >= 0.5 ? "LKFS" : "LUFS", body, 10, unit2L, y, unit2R, y + hb, kHAlignLeft, 2,
        1.0);
  y += hb;
  for (int gi = 0; gi < 2; ++gi) {
    const PresetInfoGroup& grp = groups[static_cast<size_t>(gi)];
    if (grp.Empty()) continue;
    y += 16;
    ctx.NewPath();
    ctx.MoveTo(mPanel.L, y);
    ctx.LineTo(mPanel.R, y);
    vtrdraw::SetLine(ctx, 2.0);
    vtrdraw::SetSource(ctx, text);
    ctx.Stroke();
    y += 16;
    block(gi == 0 ? "ALERTS / TARGETS" : "ALERTS", heading, 15, mPanel.L, y, labelR, y + hh, kHAlignLeft, 0, 1.0);
    block("MIN", heading, 15, value1L, y, value1R, y + hh, kHAlignRight, 0, 1.0);
    block("MAX", heading, 15, value2L, y, value2R, y + hh, kHAlignRight, 0, 1.0);
    y += hh + 16;
    // The five texts as columns with the same line pitch (1.5 body lines); a row that leaves a
    // value empty keeps its empty line, so every value stays on its label's line. The smaller
    // unit lines get the same pitch and are moved down onto the value lines.
    const double blockH = rowsOf(grp) * labelLines * hb;
    // Spacing multiplies the font's own line height, so the smaller unit font needs a larger
    // factor. With hb 21 and hu 14 it is 2.25, and 2.25 x 14 equals the 31.5 of the value lines. A
    // failed font gives hu 0, hence the guard against dividing by it.
    const double unitSpacing = hu > 0 ? labelLines * hb / hu : labelLines;
    const double unitShift = (hb - hu) / 2 - 1;
    block(grp.labels, body, 15, mPanel.L, y, labelR, y + blockH, kHAlignLeft, 0, labelLines);
    block(grp.minValues, body, 15, value1L, y, value1R, y + blockH, kHAlignRight, 0, labelLines);
    block(grp.maxValues, body, 15, value2L, y, value2R, y + blockH, kHAlignRight, 0, labelLines);
    block(grp.minUnits, body, 10, unit1L, y + unitShift, unit1R, y + unitShift + blockH, kHAlignLeft, 0, unitSpacing);
    block(grp.maxUnits, body, 10, unit2L, y + unitShift, unit2R, y + unitShift + blockH, kHAlignLeft, 0, unitSpacing);
    y += blockH;
  }
  PopState();
}

// ---- Debug information ----

DebugInfo::DebugInfo(IPlugBase*, const Rect& rect) : IControl(rect, -1) {}

// The text is rebuilt on each draw, so a changed layout or renderer appears without further
// bookkeeping. The backdrop is a faint dark box of alpha 38, and the text is inset by 10 units.
void DebugInfo::Draw(IGraphics*)
{
  if (!mDrawContext || !mPlug) return;
  DrawContext& ctx = *mDrawContext;
  ctx.NewPath();
  ctx.RoundedRectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H(), 2, 2, 2, 2);
  ctx.SetSourceRGBA(20 / 255.0, 20 / 255.0, 20 / 255.0, 38 / 255.0);
  ctx.Fill();
  DrawTextWrapped(&ctx, DebugInfoText(*mPlug, mDrawContext, mDrawSurface), 13, Color(255, 250, 250, 250),
                  Rect(mDrawRect.L + 10, mDrawRect.T + 10, mDrawRect.R - 10, mDrawRect.B - 10), kHAlignLeft, 1);
}

// ---- Recalculation tint ----

RecalculateReadoutsBackground::RecalculateReadoutsBackground(IPlugBase*, const Rect& rect) : IControl(rect, -1) {}

void RecalculateReadoutsBackground::OnInit() { SetUpNode(mTint, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6); }

void RecalculateReadoutsBackground::Draw(IGraphics*)
{
  if (!mDrawContext || !mPlug) return;
  DrawContext& ctx = *mDrawContext;
  SetUpNode(mTint, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  // -1 in both parameters stands for no selection; the tint fades in as soon as either holds
  // something else.
  FollowCondition(mTint, ValueOf(*mPlug, SelectionStart) != -1.0 || ValueOf(*mPlug, SelectionEnd) != -1.0);
  const double v = mTint.GetValue();
  if (v < 0.001) return;
  // Truncated to whole alpha steps: fully faded in, the fill has alpha 12 (from 12.75) and the
  // outline 51.
  const int fill = static_cast<int>(std::min(1.0, 0.05 * v) * 255), line = static_cast<int>(std::min(1.0, 0.2 * v) * 255);
  ctx.NewPath();
  ctx.Rectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H());
  vtrdraw::SetSource(ctx, ApplyToColor(Color(fill, 101, 148, 245)));
  ctx.Fill();
  ctx.NewPath();
  // The half-unit inset keeps the one-unit stroke inside the draw area.
  ctx.Rectangle(mDrawRect.L + 0.5, mDrawRect.T + 0.5, mDrawRect.W() - 1, mDrawRect.H() - 1);
  vtrdraw::SetLine(ctx, 1.0);
  vtrdraw::SetSource(ctx, ApplyToColor(Color(line, 101, 148, 245)));
  ctx.Stroke();
}
