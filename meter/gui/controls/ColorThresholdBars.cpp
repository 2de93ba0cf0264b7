/*
 * Draws vertical colour bars whose zones are divided by six threshold parameters, lets the user
 * drag those thresholds, and adds a knob per threshold and a reset button. The parameters hold the
 * truth: UpdateLayout turns them into positions from 0 at the bottom to 1 at the top, and hit
 * testing, neighbour limits and drawing all read these positions. Changes go through SetThreshold,
 * which writes the parameter but leaves the positions alone, so a caller that reads them
 * afterwards has to run UpdateLayout again. Knobs hand their changes to the bar for clamping,
 * which keeps switched-on thresholds from crossing.
 */
#include "meter/gui/controls/ColorThresholdBars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"

using namespace ParameterIndex;

namespace {

constexpr double kPi = 3.14159265358979323846;
const Color kOutline(255, 29, 31, 35);
const Color kWhite(255, 250, 250, 250);

int Clamp255(int v) { return std::clamp(v, 0, 255); }

// Starts a new path, so whatever was left on the context is dropped; the caller then fills or
// strokes.
void Pill(DrawContext& ctx, double x, double y, double w, double h, double r)
{
  ctx.NewPath();
  ctx.RoundedRectangle(x, y, w, h, r, r, r, r);
}

}  // namespace

// Shifts the three channels by the same amount, then scales the saturation. A contrast of 20 adds
// 51 to each channel, and a channel of 230 stops at 255. A missing parameter counts as contrast 0
// or saturation 100.
Color GraphFillAdjusted(IPlugBase* plug, const Color& color)
{
  const IParam* contrast = plug ? plug->GetParam(GraphFillContrast) : nullptr;
  const IParam* saturation = plug ? plug->GetParam(GraphFillSaturation) : nullptr;
  const int c = static_cast<int>((contrast ? contrast->Value() : 0.0) / 100.0 * 255.0);
  Color out(color.A, Clamp255(color.R + c), Clamp255(color.G + c), Clamp255(color.B + c));
  return ColorWithSaturation(out, static_cast<float>((saturation ? saturation->Value() : 100.0) / 100.0));
}

// ---- The bar ----

ColorKnobBase::ColorKnobBase(const Rect& rect, const Setup& setup) : IControl(rect, -1), mSetup(setup) {}

// A missing plug-in, a negative index and an unknown parameter all read as 0, so switches read
// through here count as off.
double ColorKnobBase::ParamValue(int index) const
{
  const IParam* p = (mPlug && index >= 0) ? mPlug->GetParam(index) : nullptr;
  return p ? p->Value() : 0.0;
}

// The switches are addressed by adding the split number to one base index, so the six parameters
// must stay adjacent and in split order in the parameter table.
bool ColorKnobBase::SwitchOn(int split) const { return ParamValue(mSetup.switchBase + split) >= 0.5; }

Color ColorKnobBase::WorkingColor(int band) const { return GraphFillAdjusted(mPlug, mSetup.colors[static_cast<size_t>(band)]); }

// Rebuilds range, offset and positions from the parameters. In integer mode the top of the bar is
// the offset and the bottom is the offset minus the range: with range 60 and offset 0, a value of
// -15 gives (-15 + 60) / 60 = 0.75. Otherwise a value of 5 in a range of 20 with offset 0 gives
// 0.25.
void ColorKnobBase::UpdateLayout()
{
  if (mSetup.integerMode) {
    mRange = static_cast<int>(ParamValue(mSetup.rangeParam));
    mOffset = mSetup.offsetParam >= 0 ? static_cast<int>(ParamValue(mSetup.offsetParam)) : 0;
  } else {
    mRange = ParamValue(mSetup.rangeParam);
    mOffset = mSetup.offsetParam >= 0 ? ParamValue(mSetup.offsetParam) : 0.0;
  }
  // A zero range is replaced for the division only; mRange itself keeps the zero.
  const double range = mRange != 0.0 ? mRange : 1.0;
  for (size_t i = 0; i < 6; ++i) {
    const double v = ParamValue(mSetup.splits[i]);
    mPositions[i] = mSetup.integerMode ? (std::trunc(v) - (mOffset - mRange)) / range : (v + mOffset) / range;
  }
  SetDirty(false);
}

double ColorKnobBase::PositionToValue(double position) const
{
  // With range 60 and offset 0, position 0.75 gives 45, and integer mode shifts that down to -15.
  // Without the small addition, a quotient that came back as 44.9999 recurring would be floored to
  // -16.
  const double v = position * mRange;
  // Positions of integer values come back as the same integer (1e-9 absorbs the division).
  return mSetup.integerMode ? std::floor(v + mOffset - mRange + 1e-9) : v;
}

// Takes the value in parameter units but the limits as bar positions, and converts the limits with
// the current range and offset, so UpdateLayout must have run before. A missing parameter is
// ignored.
void ColorKnobBase::SetThreshold(int paramIdx, double value, double lower, double upper, bool save)
{
  IParam* p = (mPlug && paramIdx >= 0) ? mPlug->GetParam(paramIdx) : nullptr;
  if (!p) return;
  const double lo = PositionToValue(lower), hi = PositionToValue(upper);
  // The limits are sorted first because std::clamp is undefined when the lower one is larger,
  // which happens when thresholds have already crossed. The parameter's own range is applied last
  // and wins over the neighbours.
  p->Set(p->Constrain(std::clamp(value, std::min(lo, hi), std::max(lo, hi))));
  if (save) SaveParamToGlobalSettings(*this, paramIdx);
}

// Finds the closest switched-on split on each side and skips those that are off. With splits at
// 0.2, 0.4 and 0.6 and the middle one off, the split at 0.6 gets 0.2 as its lower limit.
void ColorKnobBase::Neighbours(int split, double& lower, double& upper) const
{
  // Limits one whole bar length beyond either end leave an outermost split to the parameter's own
  // range.
  lower = -1.0;
  upper = 2.0;
  for (int j = split - 1; j >= 0; --j)
    if (SwitchOn(j)) { lower = mPositions[static_cast<size_t>(j)]; break; }
  if (split >= 5) return;
  for (int j = split + 1; j <= 5; ++j)
    if (SwitchOn(j)) { upper = mPositions[static_cast<size_t>(j)]; break; }
}

// Brings one parameter, already changed elsewhere, back between its neighbours without saving it.
// An index that is not one of the six splits just refreshes the layout.
void ColorKnobBase::ClampThreshold(int paramIdx)
{
  UpdateLayout();
  for (int i = 0; i < 6; ++i)
    if (mSetup.splits[static_cast<size_t>(i)] == paramIdx) {
      double lower = 0.0, upper = 0.0;
      Neighbours(i, lower, upper);
      SetThreshold(paramIdx, ParamValue(paramIdx), lower, upper, false);
      return;
    }
}

// Repairs the order of all switched-on thresholds from the bottom up. If split 0 is at 0.5 and
// split 1 at 0.3, split 0 is pulled down to 0.3 and split 1 stays, so the lower split gives way.
void ColorKnobBase::UpdateFromParams()
{
  UpdateLayout();
  for (int i = 0; i < 6; ++i) {
    if (!SwitchOn(i)) continue;
    double lower = 0.0, upper = 0.0;
    Neighbours(i, lower, upper);
    SetThreshold(SplitParam(i), ParamValue(SplitParam(i)), lower, upper, false);
    // The next split must be limited by the corrected position, not by the one read before the
    // loop.
    UpdateLayout();
  }
}

void ColorKnobBase::PrepareNodes()
{
  // The node value is used directly as the handle's height: 2 at rest, 4 when selected.
  for (AnimationNode& n : mHandles) SetUpNode(n, *this, 2.0, 4.0, kEaseQuintOut, 0.3, 0.6);
  SetUpNode(mThemeFade, *this, 0.0, 1.0, kEaseQuintOut, 0.6, 0.6);
  SetUpNode(mGrayFade, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
}

void ColorKnobBase::RefreshZones()
{
  // The lowest zone has no switch in this list, so entry i of the list belongs to zone i + 1.
  mZoneEnabled[0] = true;
  for (size_t i = 0; i < 5; ++i) mZoneEnabled[i + 1] = ParamValue(mSetup.zoneSwitches[i]) >= 0.5;
}

// Selects the split at the upper edge of the zone under the pointer, not the nearest one. With
// splits at 0.2 and 0.5, a pointer at 0.35 takes the second. Zones that are off are passed over,
// and above the last enabled split nothing is selected. It relies on fresh positions, so callers
// run UpdateLayout first.
void ColorKnobBase::HitTest(double flippedY)
{
  PrepareNodes();
  RefreshZones();
  const double height = mDrawRect.B - mDrawRect.T;
  const double x = height != 0.0 ? (flippedY - mDrawRect.T) / height : 0.0;
  mSelected = -1;
  // The lowest split is tested first and with some tolerance, so it can also be grabbed from
  // slightly above.
  if (x < DrawnPosition(0) + kHitTolerance) {
    mSelected = 0;
  } else {
    for (int i = 1; i < 6; ++i)
      if (x < DrawnPosition(i) && mZoneEnabled[static_cast<size_t>(i)]) { mSelected = i; break; }
  }
  if (mGraphics) mGraphics->SetMouseCursor(mSelected >= 0 ? kCursorSizeNS : kCursorArrow);
  for (int i = 0; i < 6; ++i) FollowCondition(mHandles[static_cast<size_t>(i)], i == mSelected);
}

void ColorKnobBase::OnMouseDown(float x, float y, const MouseMod& mod)
{
  // A press with mod.R resets the threshold instead of starting a drag; OnMouseDrag ignores mod.R
  // as well.
  if (mod.R) {
    OnMouseDblClick(x, y, mod);
    return;
  }
  UpdateLayout();
  HitTest(FlipY(y));
  // The drag is computed from this copy and the starting point, not from the previous event, so
  // rounding and clamping do not add up along the way.
  mSnapshot = mPositions;
  mDragStart = FlipY(y);
}

void ColorKnobBase::OnMouseDrag(float, float y, float, float, const MouseMod& mod)
{
  if (mod.R) return;
  const double flipped = FlipY(y);
  // OnMouseUp clears mFineMode, so a press made with mod.C already held also passes through here
  // on its first movement.
  if (mod.C != mFineMode) {
    // Changing the modifier restarts the drag where the handle is, so it never jumps.
    UpdateLayout();
    mFineMode = !mFineMode;
    mSnapshot = mPositions;
    mDragStart = flipped;
  }
  // The selection stays the one made at the press; the pointer may cross other zones without
  // changing it.
  if (mSelected < 0) return;
  const double height = mDrawRect.B - mDrawRect.T;
  double delta = height != 0.0 ? (flipped - mDragStart) / height : 0.0;
  if (mod.C) delta *= 0.25;
  double lower = 0.0, upper = 0.0;
  Neighbours(mSelected, lower, upper);
  // From a start of 0.75 with range 60 and offset 0, moving up a tenth of the bar gives 0.85 * 60
  // = 51, which integer mode turns into -9. With mod.C the same movement counts a quarter and
  // gives -13.5.
  double value = (mSnapshot[static_cast<size_t>(mSelected)] + delta) * mRange;
  if (mSetup.integerMode) value += mOffset - mRange;
  // The split thresholds are kept in the global settings once the drag ends.
  SetThreshold(SplitParam(mSelected), value, lower, upper, false);
  UpdateLayout();
}

void ColorKnobBase::OnMouseUp(float, float y, const MouseMod&)
{
  // HitTest replaces mSelected with whatever lies under the pointer now, so the dragged split has
  // to be remembered first.
  const int dragged = mSelected;
  UpdateLayout();
  HitTest(FlipY(y));
  mFineMode = false;
  if (dragged >= 0) SaveParamToGlobalSettings(*this, SplitParam(dragged));
}

// Puts the selected threshold back to its default and saves it at once. The neighbours still limit
// it, so it may stop short of the default.
void ColorKnobBase::OnMouseDblClick(float, float y, const MouseMod&)
{
  UpdateLayout();
  HitTest(FlipY(y));
  if (mSelected < 0) return;
  IParam* p = mPlug ? mPlug->GetParam(SplitParam(mSelected)) : nullptr;
  if (!p) return;
  double lower = 0.0, upper = 0.0;
  Neighbours(mSelected, lower, upper);
  SetThreshold(SplitParam(mSelected), p->GetDefault(), lower, upper, true);
  UpdateLayout();
}

void ColorKnobBase::OnMouseOver(float, float y, const MouseMod&)
{
  UpdateLayout();
  HitTest(FlipY(y));
}

void ColorKnobBase::OnMouseOut()
{
  UpdateLayout();
  HitTest(0.0);
  // The hit test above may itself select a handle and set the resize cursor, so shrinking the
  // handles and restoring the arrow have to come after it.
  for (AnimationNode& n : mHandles) StartOutIfIn(n);
  if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
}

// Paints in layers: dark base, gradient, handles, corners, outline and the grayed veil. Zones and
// layout are refreshed before the gradient, as its stops and the handles are placed from them.
void ColorKnobBase::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  PrepareNodes();
  std::array<Color, 7> colors;
  for (int i = 0; i < 7; ++i) colors[static_cast<size_t>(i)] = WorkingColor(i);
  FollowCondition(mThemeFade, ParamValue(DarkTheme) >= 0.5);

  const double half = mOutlineWidth / 2.0;
  // Inset by half the outline width, so an outline of that width stays within the control.
  const double x = mDrawRect.L + half, y = mDrawRect.T + half;
  const double w = mDrawRect.W() - mOutlineWidth, h = mDrawRect.H() - mOutlineWidth;
  const double r = mDrawRect.W() / 2.0;
  const double bottom = y + h;
  RefreshZones();
  UpdateLayout();

  Pill(ctx, x, y, w, h, r);
  ctx.SetSourceRGBA(26 / 255.0, 28 / 255.0, 32 / 255.0, 1.0);
  ctx.Fill();

  // The gradient runs from the bottom (offset 0) to the top of the bar.
  DrawPattern* gradient = DrawPattern::CreateLinear(0.0, bottom, 0.0, y);
  // An opacity of 0.7 lets the dark base show through and mutes the colours.
  auto stop = [&](double offset, const Color& c) {
    gradient->AddColorStop(offset, c.R / 255.0, c.G / 255.0, c.B / 255.0, 0.7);
  };
  stop(0.0, colors[0]);
  stop(DrawnPosition(0), colors[0]);
  int previous = 0;
  for (int i = 1; i <= 5; ++i) {
    if (!mZoneEnabled[static_cast<size_t>(i)]) continue;
    // A second stop at the same offset makes a hard edge. With splits at 0.2 and 0.5, colour 0
    // ends at 0.2, colour 1 starts at 0.2 and runs flat to 0.5. The smooth bar leaves this stop
    // out and blends between the two.
    if (!mSetup.smooth) stop(DrawnPosition(previous), colors[static_cast<size_t>(i)]);
    stop(DrawnPosition(i), colors[static_cast<size_t>(i)]);
    previous = i;
  }
  if (!mSetup.smooth) {
    stop(DrawnPosition(previous), colors[6]);
    stop(1.0, colors[6]);
  } else {
    const double p4 = Position(4), p5 = Position(5);
    // The last colour is reached as far above the top split as the split below it lies beneath,
    // but at least one unit of the range away. Splits at 0.6 and 0.75 with range 20 put it at 0.9.
    stop(std::min(1.0, p5 + std::max(p5 - p4, mRange != 0.0 ? 1.0 / mRange : 1.0)), colors[6]);
  }
  Pill(ctx, x, y, w, h, r);
  ctx.SetSource(*gradient);
  ctx.Fill();
  // The pattern is owned here and must outlive the fill that uses it.
  delete gradient;

  // Handles, from the top split down; the band narrows along the pill's rounded ends.
  const double rr = std::min(r, w / 2.0);
  for (int i = 5; i >= 0; --i) {
    if (i > 0 && !mZoneEnabled[static_cast<size_t>(i)]) continue;
    const double hv = mHandles[static_cast<size_t>(i)].GetValue();
    const Color base = colors[static_cast<size_t>(i)];
    // Brightens the handle against its zone by 51 at rest and by 102 when fully selected, so the
    // highlight grows together with the height.
    const int add = static_cast<int>(0.1 * hv * 255.0);
    const Color c(base.A, Clamp255(base.R + add), Clamp255(base.G + add), Clamp255(base.B + add));
    const double cy = bottom - DrawnPosition(i) * h;
    // Distance to the nearer end of the pill, measured from 6 units outside it. For a pill 20
    // wide, reach is 16: a handle level with the very end has d = 6 and about 56 percent of the
    // width, and from 10 units inside it has the full width.
    const double d = std::max(0.0, std::min(cy - (y - 6.0), (bottom + 6.0) - cy));
    const double reach = rr + 6.0;
    const double halfWidth = (w / 2.0) * (d < reach ? std::sin(kPi / 2.0 * d / reach) : 1.0);
    const double cx = x + w / 2.0;
    ctx.NewPath();
    ctx.Rectangle(cx - halfWidth, cy - hv / 2.0, 2.0 * halfWidth, hv);
    vtrdraw::SetSource(ctx, c);
    // Keeps the path, so the outline below can stroke the same rectangle.
    ctx.FillPreserve();
    vtrdraw::SetLine(ctx, 1.0);
    vtrdraw::SetSourceAlpha(ctx, kOutline, 0.2);
    ctx.Stroke();
  }

  // The corners outside the pill take the page colour (light or dark theme).
  if (!ctx.states.empty() && ctx.Top().opacity > 0.9) {
    const double t = mThemeFade.GetValue();
    ctx.NewPath();
    ctx.Rectangle(mDrawRect.L, mDrawRect.T, mDrawRect.W(), mDrawRect.H());
    ctx.RoundedRectangle(x, y, w, h, r, r, r, r);
    // The even-odd rule leaves out the area covered by both shapes, so the pill stays untouched
    // and just the corners are painted. The rule is set back afterwards for later fills.
    ctx.SetFillRule(1);
    // Blends from 97, 109, 116 in the light theme to 75, 78, 81 in the dark one as the theme fade
    // runs.
    ctx.SetSourceRGBA((97 - 22 * t) / 255.0, (109 - 31 * t) / 255.0, (116 - 35 * t) / 255.0, 1.0);
    ctx.Fill();
    ctx.SetFillRule(0);
  }
  Pill(ctx, x, y, w, h, r);
  vtrdraw::SetLine(ctx, 1.0);
  vtrdraw::SetSourceAlpha(ctx, kOutline, 0.2);
  ctx.Stroke();

  FollowCondition(mGrayFade, mGrayed);
  const double v = mGrayFade.GetValue();
  if (v > 0.001) {
    Pill(ctx, x, y, w, h, r);
    // At full fade the veil covers the bar at 40 percent opacity.
    vtrdraw::SetSourceAlpha(ctx, kOutline, std::min(1.0, 0.4 * v));
    ctx.Fill();
  }
}

// Seven colours go with six thresholds: colour i fills the zone below threshold i and the last one
// lies above them all. The three lists must keep the same bottom-to-top order.
LoudnessColorKnob::LoudnessColorKnob(IPlugBase*, const Rect& rect)
    : ColorKnobBase(rect, Setup{{Color(255, 81, 94, 96), Color(255, 50, 46, 103), Color(255, 120, 152, 203),
                                 Color(255, 128, 220, 126), Color(255, 251, 198, 72), Color(255, 227, 117, 55),
                                 Color(255, 191, 86, 73)},
                                {LoudnessColorThresholdGray, LoudnessColorThresholdPurple, LoudnessColorThresholdBlue,
                                 LoudnessColorThresholdGreen, LoudnessColorThresholdYellow, LoudnessColorThresholdOrange},
                                LoudnessColorBaseZoneEnabled,
                                {LoudnessColorPurpleEnabled, LoudnessColorBlueEnabled, LoudnessColorGreenEnabled,
                                 LoudnessColorYellowEnabled, LoudnessColorOrangeEnabled},
                                LoudnessGraphRange, LoudnessGraphOffset, true, false})
{
}

// After the shared gray, the colours run in the opposite order to the loudness bar, so red marks
// low values here. An offset index of -1 makes the layout use an offset of 0.
PLRColorKnob::PLRColorKnob(IPlugBase*, const Rect& rect)
    : ColorKnobBase(rect, Setup{{Color(255, 81, 94, 96), Color(255, 191, 86, 73), Color(255, 227, 117, 55),
                                 Color(255, 251, 198, 72), Color(255, 128, 220, 126), Color(255, 120, 152, 203),
                                 Color(255, 50, 46, 103)},
                                {PlrColorThresholdGray, PlrColorThresholdRed, PlrColorThresholdOrange,
                                 PlrColorThresholdYellow, PlrColorThresholdGreen, PlrColorThresholdBlue},
                                PlrColorBaseZoneEnabled,
                                {PlrColorRedEnabled, PlrColorOrangeEnabled, PlrColorYellowEnabled, PlrColorGreenEnabled,
                                 PlrColorBlueEnabled},
                                DynamicsGraphRange, -1, false, true})
{
}

// ---- Threshold knob ----

ColorThreshKnob::ColorThreshKnob(IPlugBase* plug, ColorKnobBase* bar, const Rect& rect, const Color& zoneColor,
                                 const char* label, int splitParam, int switchParam, int automaticParam, double gearing,
                                 bool relativeDisplay)
    : VKnobBase(plug, rect, splitParam, gearing),
      mBar(bar),
      mZoneColor(zoneColor),
      mLabel(label ? label : ""),
      mSwitchParam(switchParam),
      mAutomaticParam(automaticParam),
      mRelativeDisplay(relativeDisplay)
{
  // Set in the body because a constructor's initialiser list cannot name a member inherited from
  // the base class.
  mRelativeEntry = relativeDisplay;
}

// A knob without a switch parameter counts as on.
bool ColorThreshKnob::ZoneOff() const
{
  const IParam* p = (mPlug && mSwitchParam >= 0) ? mPlug->GetParam(mSwitchParam) : nullptr;
  return p && p->Value() < 0.5;
}

bool ColorThreshKnob::Automatic() const
{
  const IParam* p = (mPlug && mAutomaticParam >= 0) ? mPlug->GetParam(mAutomaticParam) : nullptr;
  return p && p->Value() >= 0.5;
}

// Refuses the pointer when there is no threshold to edit, its zone is off or its value is set
// automatically, so the knob can be seen but not turned.
bool ColorThreshKnob::IsHit(float x, float y)
{
  if (mParamIdx < 0 || ZoneOff() || Automatic()) return false;
  return IControl::IsHit(x, y);
}

// The bar clamps the parameter before the base class handles the change. The clamp works on the
// parameter alone, so mValue is read back; otherwise the knob would keep the unclamped position.
void ColorThreshKnob::SetDirty(bool push)
{
  if (push && mBar && mParamIdx >= 0) {
    mBar->ClampThreshold(mParamIdx);
    if (const IParam* p = Param()) mValue = p->GetNormalized();
  }
  VKnobBase::SetDirty(push);
}

std::string ColorThreshKnob::ValueText() const
{
  const IParam* p = Param();
  if (!p) return std::string();
  char buffer[32];
  if (p->Type() == kTypeDouble) {
    std::snprintf(buffer, sizeof(buffer), "%.1f", std::round(p->Value() * 10.0) / 10.0);
  } else {
    int v = p->Int();
    // Shows the distance to the target: a threshold of -20 with a target of -23 reads 3.
    if (mRelativeDisplay && RelativeNow()) v -= TargetNow();
    std::snprintf(buffer, sizeof(buffer), "%d", v);
  }
  return buffer;
}

// Mixes the zone colour with gray. A zone that is off brings the share g to 0 and gives plain
// gray, whatever the automatic state. Automatic alone halves it: a red channel of 191 becomes (191
// - 81) * 0.5 + 81 = 136.
Color ColorThreshKnob::CurrentColor() const
{
  const Color c = GraphFillAdjusted(mPlug, mZoneColor);
  const Color gray(255, 81, 94, 96);
  const double g = (1.0 - mOffFade.GetValue()) * mAutoFade.GetValue();
  auto mix = [g](int a, int b) { return static_cast<int>((a - b) * g + b); };
  return Color(mix(c.A, gray.A), mix(c.R, gray.R), mix(c.G, gray.G), mix(c.B, gray.B));
}

void ColorThreshKnob::Draw(IGraphics* graphics)
{
  if (!mDrawContext || !graphics) return;
  SetUpNode(mOffFade, *this, 0.0, 1.0, kEaseQuintOut, 0.3, 0.6);
  // This node runs downwards, so its "in" state is the dimmed 0.5.
  SetUpNode(mAutoFade, *this, 1.0, 0.5, kEaseQuintOut, 0.3, 0.6);
  graphics->FillRoundRect(Color(127, 29, 31, 35), mDrawRect, mDrawRect.H() / 2.0f);
  if (mGrayed) {
    // A grayed knob is fully gray through the off fade alone, so the automatic dimming is
    // released.
    StartOutIfIn(mAutoFade);
    StartInIfOut(mOffFade);
  } else {
    FollowCondition(mOffFade, ZoneOff());
    FollowCondition(mAutoFade, Automatic());
  }
  const Color color = CurrentColor();
  // Without a threshold there is no value to show, so a plain ring replaces the value frame and
  // the number is left out.
  if (mParamIdx < 0) {
    const Rect inset(mDrawRect.L + 1, mDrawRect.T + 1, mDrawRect.R - 1, mDrawRect.B - 1);
    graphics->DrawRoundRect(color, inset, inset.H() / 2.0f, 2.0f);
  } else {
    DrawFrame(*mDrawContext, mDrawRect, color, true, false, kWhite);
  }
  const Rect text(mDrawRect.L + 40, mDrawRect.T + 10, mDrawRect.R - 25, mDrawRect.B - 10);
  DrawText(mDrawContext, mLabel, 13, color, text, kHAlignLeft, kVAlignMiddle);
  if (mParamIdx >= 0) DrawText(mDrawContext, ValueText(), 13, color, text, kHAlignRight, kVAlignMiddle);
}

void ColorThreshKnob::OnMouseOver(float, float, const MouseMod&) { StartKnobHover(*this); }

void ColorThreshKnob::OnMouseOut()
{
  EndKnobHover(*this);
  VKnobBase::OnMouseOut();
}

// ---- Reset button ----

ResetColorKnob::ResetColorKnob(const Rect& rect, ColorKnobBase* bar) : IControl(rect, -1), mBar(bar) {}

void ResetColorKnob::OnMouseDown(float, float, const MouseMod&)
{
  if (!mBar || !mPlug) return;
  for (int i = 0; i < 6; ++i)
    if (const IParam* p = mPlug->GetParam(mBar->SplitParam(i)))
      mBar->SetThreshold(mBar->SplitParam(i), p->GetDefault(), -1000.0, 1000.0, false);
  // SetThreshold does not request a redraw of the bar, so one is asked for after all six are set.
  mBar->SetDirty(false);
}

void ResetColorKnob::OnMouseOver(float, float, const MouseMod&)
{
  if (mGraphics) mGraphics->SetMouseCursor(kCursorHand);
  HoverIn(*this);
}

void ResetColorKnob::OnMouseOut()
{
  if (mGraphics) mGraphics->SetMouseCursor(kCursorArrow);
  HoverOut(*this);
}

void ResetColorKnob::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  DrawFrame(*mDrawContext, mDrawRect, ApplyToColor(Color(76, 200, 200, 200)), false, true, kWhite);
  DrawHoverAndRipple(*mDrawContext, mDrawRect);
  vgraphics_text::DrawText(mDrawContext, "R", 15, ApplyToColor(kWhite), mDrawRect, kHAlignCenter, kVAlignMiddle);
}
