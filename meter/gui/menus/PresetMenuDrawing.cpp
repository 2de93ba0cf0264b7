// The preset menu's additions to the shared list: the footer band with SET DEFAULT, IMPORT and
// SAVE PRESET, and the export, rename and delete buttons of every user-preset row, with their
// hover animations and icons. The footer fades in with the list; its colours are the same in
// both themes.
#include <algorithm>
#include <cmath>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/ControlDrawing.h"
#include "meter/gui/controls/VectorIcons.h"
#include "meter/gui/menus/DropDownText.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/BuiltInPresets.h"

namespace {

// Clamps before scaling, so a fade factor outside 0 to 1 cannot leave the 8-bit range. The cast
// cuts the fraction: 0.5 gives 127.
int Alpha(float f) { return static_cast<int>(255.0f * std::clamp(f, 0.0f, 1.0f)); }

// Moves the transform so that a design square of `design` units at (left, top) is drawn `size`
// high, enlarged by `grow` about the design centre.
void PlaceDesign(DrawContext& ctx, double left, double top, double size, double design, double grow) {
  // With size 24 and design 48 the factor is 0.5, so without growth the design point (34, 6) lands
  // at left + 17, top + 3. The change adds to the current transform, so callers wrap it in Save
  // and Restore.
  const double s = size / design;
  ctx.Translate(left, top);
  ctx.Scale(s, s);
  vtrdraw::ScaleAbout(ctx, design / 2.0, design / 2.0, grow);
}

void Box(DrawContext& ctx, double l, double t, double r, double b) {
  // Starts a new path but leaves the source colour alone, so several boxes can be filled after one
  // SetSource.
  ctx.NewPath();
  ctx.Rectangle(l, t, r - l, b - t);
}

}  // namespace

void StandardDropDownMenu::DrawFooter(const Rect& F, float f) {
  // Each button is centred in a third of the band. With F.L = 0 and a width of 360, w is 120 and
  // the buttons span 10 to 120, 138 to 222 and 240 to 350; the outer two reach 10 units further
  // towards the middle.
  const float w = (F.R - F.L) / 3.0f;
  // The band starts 2 units below F.T, so the vertical middle is taken from there.
  const float m = (F.T + 2.0f + F.B) / 2.0f;
  mFooterButtons[0] = Rect(F.L + w / 2 - 50, m - 12.5f, F.L + w / 2 + 50 + 10, m + 12.5f);
  mFooterButtons[1] = Rect(F.L + 1.5f * w - 42, m - 12.5f, F.L + 1.5f * w + 42, m + 12.5f);
  mFooterButtons[2] = Rect(F.L + 2.5f * w - 50 - 10, m - 12.5f, F.L + 2.5f * w + 50, m + 12.5f);
  BindContext();
  // Without a context the drawing ends here, but the button rectangles that OnFooterHover tests
  // are already up to date.
  if (!mDrawContext) return;
  DrawContext& ctx = *mDrawContext;
  const double radius = mLook.ListCornerRadius;
  ctx.NewPath();
  ctx.RoundedRectangle(F.L, F.T + 2.0, F.W(), F.B - F.T - 2.0, 0, 0, radius, radius);
  // The band reaches a tenth of full opacity at most: f = 1 gives 25.5, cut to alpha 25.
  const Color band(static_cast<int>(255.0f * std::clamp(0.1f * f, 0.0f, 1.0f)), mLook.ButtonFill.R,
                   mLook.ButtonFill.G, mLook.ButtonFill.B);
  vtrdraw::SetSource(ctx, ApplyToColor(band));
  ctx.Fill();
  // While a name is being entered only the band is drawn; the button rectangles keep their places.
  if (mNameEntryOpen) return;

  static constexpr const char* kLabels[3] = {"SET DEFAULT", "IMPORT", "SAVE PRESET"};
  const Color light = ApplyToColor(Color(Alpha(f), 250, 250, 250));
  const Color dark = ApplyToColor(Color(Alpha(f), 29, 31, 35));
  for (int i = 0; i < 3; ++i) {
    const Rect& r = mFooterButtons[i];
    const double hover = mFooterHover[i].GetValue();
    ctx.Save();
    // The frame rests at 97 percent and grows to full size on hover. The hit rectangle does not
    // change with it.
    vtrdraw::ScaleAbout(ctx, vtrdraw::MidX(r), vtrdraw::MidY(r), 0.97 + 0.03 * hover);
    ctx.NewPath();
    ctx.RoundedRectangle(r.L, r.T, r.W(), r.H(), 5, 5, 5, 5);
    // The frame turns from the dark fill to the light hover colour.
    const Color frame(dark.A, static_cast<int>(dark.R + (light.R - dark.R) * hover * 0.15),
                      static_cast<int>(dark.G + (light.G - dark.G) * hover * 0.15),
                      static_cast<int>(dark.B + (light.B - dark.B) * hover * 0.15));
    // At full hover the fill has gone 15 percent of the way to the light colour. Starting from red
    // values of 29 and 250, that is 29 + 221 * 0.15 = 62.15, cut to 62.
    vtrdraw::SetSource(ctx, frame);
    ctx.Fill();
    // Ends the hover scaling before the label and icon, which are placed in unscaled coordinates.
    ctx.Restore();
    vtrmenu::DrawLine(*this, ctx, mLook.TextFont, 12.0f, light, Rect(r.L, r.T, r.R - 10.0f, r.B), 2, kLabels[i]);
    if (i == 2) {
      // For the 25-unit button the inset is 5.375, which leaves a height of 14.25. DrawSaveIcon
      // takes its size from the height alone, so the icon stays square at the left end of this
      // wide rectangle.
      const float inset = 0.175f * r.H() + 1.0f;
      DrawSaveIcon(ctx, Rect(r.L + inset, r.T + inset, r.R - inset, r.B - inset), hover, f);
    } else {
      // The icon sits at the button's left end, a square of its height.
      const Rect icon(r.L + 2.0f, r.T + 2.0f, r.L + r.H() - 2.0f, r.B - 2.0f);
      if (i == 0) DrawStarIcon(ctx, icon, light, hover);
      else DrawImportIcon(ctx, icon, light, hover);
    }
  }
}

void StandardDropDownMenu::OnFooterHover(float x, float y, const MouseMod&) {
  // -1 means that the pointer is on none of the three buttons.
  int hit = -1;
  for (int i = 0; i < 3 && hit < 0; ++i)
    if (vtrdraw::Contains(mFooterButtons[i], x, y)) hit = i;
  for (int i = 0; i < 3; ++i) {
    if (i == hit) {
      // Direction 0 is the inward run. Starting only on a change of direction keeps repeated mouse
      // moves over one button from restarting its animation.
      if (mFooterHover[i].GetDirection() != 0) mFooterHover[i].StartIn();
    } else if (mFooterHover[i].GetDirection() == 0) {
      mFooterHover[i].StartOut();
    }
  }
  if (IGraphics* gui = GetGUI()) gui->SetMouseCursor(hit >= 0 ? kCursorHand : kCursorArrow);
  // The pointer is in the footer now, so row buttons that are still lit or lighting up are sent
  // back.
  for (RowButtonAnimations& record : mRowButtons)
    for (HoverAnimation& a : record.buttons)
      if (a.GetDirection() == 0) a.StartOut();
}

void StandardDropDownMenu::OnFooterLeave() {
  // Reverses only the animations that run inward; one already fading out is not started again.
  for (HoverAnimation& a : mFooterHover)
    if (a.GetDirection() == 0) a.StartOut();
}

void StandardDropDownMenu::OnListNoRowHover() {
  // Empty list space counts as leaving the footer, so a lit footer button fades out here too.
  OnFooterLeave();
  if (IGraphics* gui = GetGUI()) gui->SetMouseCursor(kCursorArrow);
}

void StandardDropDownMenu::DrawRowExtras(int id, int button, const Rect& r, int) {
  // Rows that are not user presets get no buttons.
  if (button < 0 || button > 2 || !IsUserPresetId(id) || !mDrawContext) return;
  // Stays 0, the resting look, when no animation record carries this id.
  double h = 0.0;
  for (const RowButtonAnimations& record : mRowButtons)
    if (record.id == id) h = std::clamp(static_cast<double>(record.buttons[button].GetValue()), 0.0, 1.0);
  DrawContext& ctx = *mDrawContext;
  const Color& c0 = mLook.ButtonText;
  // Blends from the button text colour at alpha 33 to a solid blue. At h = 0.5 the alpha is 33 +
  // 111 = 144.
  const Color disc(33 + static_cast<int>(222 * h), c0.R + static_cast<int>((101 - c0.R) * h),
                   c0.G + static_cast<int>((148 - c0.G) * h), c0.B + static_cast<int>((245 - c0.B) * h));
  ctx.NewPath();
  // The radius is 0.4 of the row height, so a row 25 high gets a disc 20 across.
  ctx.Arc(vtrdraw::MidX(r), vtrdraw::MidY(r), 0.4 * r.H(), 0.0, 2.0 * M_PI);
  vtrdraw::SetSource(ctx, ApplyToColor(disc));
  ctx.Fill();
  const Color icon = ApplyToColor(mLook.ItemText);
  // The theme is needed only for the bars of the delete icon; the other colours come from mLook.
  const IParam* theme = mCatalogue.GetPlug().GetParam(ParameterIndex::DarkTheme);
  const bool darkTheme = theme && theme->Value() >= 0.5;
  // The icons sit in the disc, a square of the row height centred in the button.
  const float side = r.H();
  const Rect square(vtrdraw::MidX(r) - side / 2.0f, r.T, vtrdraw::MidX(r) + side / 2.0f, r.B);
  if (button == 0) {
    const float inset = 0.3f * side;
    // This icon and the two below get a hover of 0, so they keep their size while the disc behind
    // them shows the hover.
    DrawCircularArrowIcon(ctx, Rect(square.L + inset, square.T + inset, square.R - inset, square.B - inset), icon, 0.0);
  } else if (button == 1) {
    DrawRenameIcon(ctx, square, icon, 0.0);
  } else {
    DrawDeleteIcon(ctx, square, icon, ApplyToColor(darkTheme ? Color(255, 68, 70, 72) : Color(255, 222, 222, 222)), 0.0);
  }
}

void StandardDropDownMenu::DrawSaveIcon(DrawContext& ctx, const Rect& r, double hover, float f) {
  ctx.Save();
  // The outline is given in a 48-unit square and grows by up to 11 percent about its middle.
  PlaceDesign(ctx, r.L, r.T, r.H(), 48.0, 1.0 + 0.11 * hover);
  ctx.NewPath();
  ctx.MoveTo(34, 6);
  ctx.LineTo(10, 6);
  ctx.CurveTo(7.8, 6, 6, 7.8, 6, 10);
  ctx.LineTo(6, 38);
  ctx.CurveTo(6, 40.2, 7.8, 42, 10, 42);
  ctx.LineTo(38, 42);
  ctx.CurveTo(40.2, 42, 42, 40.2, 42, 38);
  ctx.LineTo(42, 14);
  // Closing from (42, 14) back to (34, 6) draws the slanted upper right corner.
  ctx.ClosePath();
  vtrdraw::SetSource(ctx, Color(Alpha(f), 250, 250, 250));
  ctx.Fill();
  // The two openings are painted over the body rather than cut out of it, so they must come after
  // its fill.
  const Color inner(Alpha(f), 29, 31, 35);
  Box(ctx, 20, 28, 28, 36);
  vtrdraw::SetSource(ctx, inner);
  ctx.Fill();
  Box(ctx, 10, 10, 30, 18);
  ctx.Fill();
  ctx.Restore();
}

void StandardDropDownMenu::DrawRenameIcon(DrawContext& ctx, const Rect& rect, const Color& color, double hover) {
  // Takes 27 percent off each side, which leaves 46 percent of a square rect for the icon.
  const float inset = 0.27f * rect.H();
  const Rect r(rect.L + inset, rect.T + inset, rect.R - inset, rect.B - inset);
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, vtrdraw::MidX(r), vtrdraw::MidY(r), 1.0 + 0.15 * hover);
  // The hover scaling is already applied about the icon's middle, so the growth here stays 1. The
  // extra fifteenth of the width moves the drawing to the right.
  PlaceDesign(ctx, r.L + r.W() / 15.0, r.T, r.H(), 512.0, 1.0);
  vtrdraw::SetSource(ctx, color);
  // Body: a slanted bar from the lower left to the upper right.
  ctx.NewPath();
  vtrdraw::Polyline(ctx, {{96, 352}, {336, 112}, {400, 176}, {160, 416}});
  ctx.ClosePath();
  ctx.Fill();
  // Tip.
  ctx.NewPath();
  vtrdraw::Polyline(ctx, {{80, 368}, {144, 432}, {48, 464}});
  ctx.ClosePath();
  ctx.Fill();
  // Cap.
  ctx.NewPath();
  vtrdraw::Polyline(ctx, {{360, 88}, {400, 48}, {464, 112}, {424, 152}});
  ctx.ClosePath();
  ctx.Fill();
  ctx.Restore();
}

void StandardDropDownMenu::DrawDeleteIcon(DrawContext& ctx, const Rect& rect, const Color& color, const Color& inner,
                                          double hover) {
  // Takes 21.25 percent off each side, which leaves 57.5 percent of a square rect.
  const float inset = 0.2125f * rect.H();
  const Rect r(rect.L + inset, rect.T + inset, rect.R - inset, rect.B - inset);
  ctx.Save();
  vtrdraw::ScaleAbout(ctx, vtrdraw::MidX(r), vtrdraw::MidY(r), 1.0 + 0.15 * hover);
  PlaceDesign(ctx, r.L + r.W() / 18.0, r.T, r.H(), 512.0, 1.0);
  vtrdraw::SetSource(ctx, color);
  Box(ctx, 64, 80, 448, 128);   // lid
  ctx.Fill();
  Box(ctx, 192, 32, 320, 80);   // handle
  ctx.Fill();
  ctx.NewPath();                // body, narrowing to the bottom
  vtrdraw::Polyline(ctx, {{96, 160}, {416, 160}, {384, 480}, {128, 480}});
  ctx.ClosePath();
  ctx.Fill();
  vtrdraw::SetSource(ctx, inner);
  // Three bars 32 units wide with gaps of 32, centred on x = 256. They are painted over the body,
  // so they read as slots only if inner is close to the colour behind the icon.
  for (double x : {176.0, 240.0, 304.0}) {
    Box(ctx, x, 208, x + 32, 432);
    ctx.Fill();
  }
  ctx.Restore();
}
