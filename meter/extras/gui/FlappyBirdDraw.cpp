// What each screen of the hidden game draws: flat figures of rectangles, circles and Bezier
// paths with a dark outline, no antialiasing, and every text in the game's pixel font.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/Animation.h"
#include "meter/core/MeterAccess.h"
#include "meter/extras/gui/FlappyBirdClone.h"
#include "meter/gui/controls/ControlDrawing.h"

using namespace vtrdraw;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Color takes alpha first, then red, green and blue. These are all opaque; translucent drawing
// gets its alpha where it is used.
const Color kSky(255, 126, 195, 205);
const Color kCloud(255, 234, 254, 217);
const Color kInk(255, 82, 58, 72);
const Color kPipe(255, 116, 194, 48);
const Color kBody(255, 241, 247, 43);
const Color kBelly(255, 239, 198, 52);
const Color kEye(255, 253, 255, 250);
const Color kBeak(255, 242, 106, 80);
const Color kButton(255, 219, 100, 27);
const Color kTitleTop(255, 255, 238, 178);
const Color kTitleBottom(255, 234, 188, 23);
const Color kPanel(255, 227, 229, 137);
const Color kPanelBorder(255, 201, 180, 97);
const Color kLabel(255, 238, 131, 97);
const Color kLabelInk(255, 35, 34, 24);
const Color kBadge(255, 255, 45, 33);
const Color kSpeaker(255, 30, 30, 30);
const Color kMute(255, 200, 54, 25);
const Color kWhite(255, 255, 255, 255);

// Appends to the current path without starting one, so callers call NewPath first and can put
// several rectangles under one stroke and fill, as DrawPipes does.
void RectPath(DrawContext& ctx, const Rect& r) { ctx.Rectangle(r.L, r.T, r.W(), r.H()); }

// Starts its own path, so whatever was being built before is dropped.
void CirclePath(DrawContext& ctx, double cx, double cy, double radius)
{
  ctx.NewPath();
  ctx.Arc(cx, cy, radius, 0.0, 2.0 * kPi);
  ctx.ClosePath();
}

// Strokes the current path in ink, then fills it (the outline shows half its width outside).
void StrokeThenFill(DrawContext& ctx, double width, const Color& fill, int join = kJoinMiter)
{
  SetLine(ctx, width, kCapButt, join);
  SetSource(ctx, kInk);
  // The path has to survive the stroke because the fill uses it again. The fill then hides the
  // inner half of the line: a width of 10 leaves 5 visible outside the shape.
  ctx.StrokePreserve();
  SetSource(ctx, fill);
  ctx.Fill();
}

// The ink comes last here, so the whole line width stays visible and lines inside the shape are
// not painted over. A width of 4 looks as heavy as 8 in StrokeThenFill.
void FillThenStroke(DrawContext& ctx, double width, const Color& fill, int join = kJoinMiter)
{
  SetSource(ctx, fill);
  ctx.FillPreserve();
  SetLine(ctx, width, kCapButt, join);
  SetSource(ctx, kInk);
  ctx.Stroke();
}

// Rotates the transform by radians about (cx, cy).
void RotateAbout(DrawContext& ctx, double cx, double cy, double radians)
{
  // The calls act on points in reverse order: the centre is moved to the origin, the turn is
  // applied, and the centre is moved back. The transform stays changed, so callers wrap this in
  // Save and Restore.
  ctx.Translate(cx, cy);
  Rotate(ctx, radians);
  ctx.Translate(-cx, -cy);
}

}  // namespace

void FlappyBirdClone::DrawFilledText(DrawContext& ctx, const std::string& text, double size, const Color& fill,
                                     const Rect& rect, int hAlign, int vAlign)
{
  // Without the pixel font no text is drawn at all; the shapes of each screen still appear.
  if (mHasFont)
    DrawText(&ctx, text, size, fill, rect, hAlign, vAlign);
}

// Builds the outline from eight copies of the text, shifted to the sides and corners. The copies
// also cover the middle, so the fill text must be drawn afterwards and with the same rectangle,
// size and alignment.
void FlappyBirdClone::DrawOutlinedText(DrawContext& ctx, const std::string& text, double size, const Color& outline,
                                       const Rect& rect, int hAlign, int vAlign)
{
  if (!mHasFont)
    return;
  SetLine(ctx, 10.0, kCapButt, kJoinMiter);
  // The shift grows with the text but is at least 2 units: size 60 gives 4.8, size 50 gives 4, and
  // size 20 would give 1.6 and is raised to 2.
  const float d = static_cast<float>(std::max(size / 12.5, 2.0));
  const float shifts[8][2] = {{-d, 0}, {-d, -d}, {0, -d}, {d, -d}, {d, 0}, {d, d}, {0, d}, {-d, d}};
  for (const auto& s : shifts)
    DrawText(&ctx, text, size, outline, Rect(rect.L + s[0], rect.T + s[1], rect.R + s[0], rect.B + s[1]), hAlign,
             vAlign);
}

// Gets two-coloured letters by drawing the same text twice, once clipped to the upper half of the
// rectangle and once to the lower. The fills use the declared default alignment, which must match
// the 1, 1 given to the outline.
void FlappyBirdClone::DrawBigTitle(DrawContext& ctx, const std::string& text, const Rect& rect)
{
  DrawOutlinedText(ctx, text, 60.0, kInk, rect, 1, 1);
  const float half = rect.T + rect.H() / 2.f;
  ctx.Save();
  ctx.Clip(rect.L, rect.T, rect.W(), half - rect.T);
  DrawFilledText(ctx, text, 60.0, kTitleTop, rect);
  // Lifts the first clip. Clips intersect, so without this the lower half would be cut down to
  // nothing.
  ctx.Restore();
  ctx.Save();
  ctx.Clip(rect.L, half, rect.W(), rect.B - half);
  DrawFilledText(ctx, text, 60.0, kTitleBottom, rect);
  ctx.Restore();
}

void FlappyBirdClone::DrawButton(DrawContext& ctx, const Rect& rect, const char* label)
{
  ctx.NewPath();
  RectPath(ctx, rect);
  StrokeThenFill(ctx, 10.0, kButton);
  ctx.NewPath();
  ctx.Rectangle(rect.L + 2.0, rect.T + 2.0, rect.W() - 4.0, rect.H() - 4.0);
  SetLine(ctx, 4.0);
  SetSource(ctx, kCloud);
  ctx.Stroke();
  DrawFilledText(ctx, label, 26.0, kCloud, rect);
}

void FlappyBirdClone::DrawCloseButton(DrawContext& ctx, int style)
{
  const Rect& r = mCloseButton;
  ctx.Save();
  ctx.NewPath();
  ctx.MoveTo(r.L, r.T);
  ctx.LineTo(r.R, r.B);
  // A second MoveTo keeps the two diagonals apart; a LineTo would join them along the right side.
  ctx.MoveTo(r.R, r.T);
  ctx.LineTo(r.L, r.B);
  SetLine(ctx, 16.0, kCapSquare);
  SetSource(ctx, kInk);
  // The same cross is stroked twice. Widths 16 and 8 leave 4 units of ink on each side, and since
  // square caps reach out by half the width, 4 units at the ends too.
  ctx.StrokePreserve();
  SetLine(ctx, 8.0, kCapSquare);
  SetSource(ctx, style == 0 ? kCloud : kWhite);
  ctx.Stroke();
  ctx.Restore();
}

void FlappyBirdClone::DrawSoundToggle(DrawContext& ctx, const Rect& icon, bool soundOn)
{
  // A loudspeaker: the magnet box and the cone, then one sound wave.
  const double l = icon.L, t = icon.T, w = icon.W(), h = icon.H();
  ctx.Save();
  ctx.NewPath();
  ctx.MoveTo(l, t + 0.33 * h);
  ctx.LineTo(l + 0.4 * w, t + 0.33 * h);
  ctx.CurveTo(l + 0.7 * w, t + 0.2 * h, l + 0.9 * w, t + 0.05 * h, l + w, t);
  ctx.LineTo(l + w, t + h);
  ctx.CurveTo(l + 0.9 * w, t + 0.95 * h, l + 0.7 * w, t + 0.8 * h, l + 0.4 * w, t + 0.67 * h);
  ctx.LineTo(l, t + 0.67 * h);
  ctx.ClosePath();
  SetSource(ctx, kSpeaker);
  ctx.FillPreserve();
  SetLine(ctx, 4.0, kCapRound, kJoinRound);
  ctx.Stroke();
  ctx.NewPath();
  // The wave is centred on the right edge of the icon and spans 1.8 radians, about 103 degrees. It
  // reaches 0.55 of the width beyond the icon's rectangle.
  ctx.Arc(l + w, t + 0.5 * h, 0.55 * w, -0.9, 0.9);
  SetLine(ctx, 8.0, kCapButt);
  SetSource(ctx, kSpeaker);
  ctx.Stroke();
  if (!soundOn)
  {
    // The cross that marks muted sound is larger than the icon: for a width of 30, g is 25 and the
    // cross is 50 wide and high.
    const double cx = MidX(icon), cy = MidY(icon), g = w / 1.2;
    ctx.NewPath();
    ctx.MoveTo(cx - g, cy + g);
    ctx.LineTo(cx + g, cy - g);
    ctx.MoveTo(cx - g, cy - g);
    ctx.LineTo(cx + g, cy + g);
    SetLine(ctx, 6.0, kCapButt);
    SetSource(ctx, kMute);
    ctx.Stroke();
  }
  ctx.Restore();
}

// Draws the bird from proportions of its rectangle and leaves the transform stretched, so it must
// run inside the Save and Restore of DrawBird. It also updates mBird.wing, so drawing itself moves
// the wing.
void FlappyBirdClone::DrawBirdBody(DrawContext& ctx, const Rect& rect)
{
  const double r = rect.W() / 2.0;
  const double cx = MidX(rect), cy = MidY(rect);
  const double v = rect.H() / 50.0;
  const double lw = 8.0;
  ctx.Translate(cx, cy);
  ctx.Scale(1.15, 1.0);
  ctx.Translate(-cx, -cy);

  // The wing phase advances 0.3 radians per frame count, so one full beat takes about 21 frames.
  double x = static_cast<double>(mFrameCount);
  if (std::sin(x) != 0.0)
    x = 0.3 * x;
  // After the game is over the last wing position is kept, which freezes the wing while the bird
  // is still drawn.
  if (!mGameOver)
    mBird.wing = static_cast<float>(std::sin(x));
  const double wing = mBird.wing;

  CirclePath(ctx, cx, cy, r);
  StrokeThenFill(ctx, lw, kBody);
  ctx.Save();
  // The belly is the body circle filled again, with the clip hiding all of it above this line. For
  // a rectangle 50 high, v is 1 and the belly starts 5 units below the centre.
  ctx.Clip(cx - r, cy + v + lw / 2.0, 2.0 * r, rect.H());
  CirclePath(ctx, cx, cy, r);
  SetSource(ctx, kBelly);
  ctx.Fill();
  ctx.Restore();

  CirclePath(ctx, cx + r / 2.0, cy - r / 2.0, r / 4.5);
  StrokeThenFill(ctx, lw, kEye);
  // The pupil sits further right than the centre of the eye, so the bird looks in its flying
  // direction.
  CirclePath(ctx, cx + r / 1.5, cy - r / 2.0, r / 8.0);
  SetSource(ctx, kInk);
  ctx.Fill();

  const double J = cx + 0.6 * r, U = cx + 0.4 * r, Hx = cx + 1.1 * r, N = cx + 1.3 * r;
  // M is the mouth line, level with the top of the belly, and Y is the bottom of the beak. With a
  // height of 50 they lie 5 and 10 units below the centre.
  const double M = cy + v + lw / 2.0, Y = M + v + lw / 2.0;
  // One contour makes both halves of the beak: out along the mouth line, back over the upper half
  // to U, then round the lower half, closing along the mouth line again.
  ctx.NewPath();
  ctx.MoveTo(J, M);
  ctx.LineTo(N, M);
  ctx.CurveTo(N + v, M, Hx + v, cy, Hx, cy);
  ctx.LineTo(J, cy);
  ctx.CurveTo(J - v, cy, U, M, U, M);
  ctx.CurveTo(U, M, J - v, Y, J, Y);
  ctx.LineTo(Hx, Y);
  ctx.CurveTo(Hx + v, Y, Hx + v, M, Hx, M);
  ctx.ClosePath();
  ctx.MoveTo(J, M);
  ctx.LineTo(Hx, M);
  FillThenStroke(ctx, lw / 2.0, kBeak, kJoinRound);

  const double A = cx - 1.5 * r;
  // The wing value runs from -1 to 1 and y grows downwards. For a height of 50, a value of 1 puts
  // the curve's control points about 16.7 units below the centre and the wing tip 5 below; -1
  // mirrors both upwards.
  const double low = cy + wing * (cy - rect.T) / 1.5;
  ctx.NewPath();
  ctx.MoveTo(A, cy + 5.0 * wing);
  ctx.CurveTo(A, low, A + r / 2.0, low, A + r, cy);
  ctx.ClosePath();
  StrokeThenFill(ctx, lw, kEye, kJoinBevel);
}

void FlappyBirdClone::DrawBird(DrawContext& ctx)
{
  ctx.Save();
  // The angle is in radians, and a positive one turns the beak down. The turn is set before the
  // stretch in DrawBirdBody, so the bird is stretched along its own length and not along the
  // screen.
  RotateAbout(ctx, MidX(mBird.rect), MidY(mBird.rect), mBird.smoothedAngle);
  DrawBirdBody(ctx, mBird.rect);
  ctx.Restore();
}

// Pairs the upper and lower pipes by index, so mPipes.bottom must hold at least as many rectangles
// as mPipes.top.
void FlappyBirdClone::DrawPipes(DrawContext& ctx)
{
  for (size_t i = 0; i < mPipes.top.size(); ++i)
  {
    const Rect& t = mPipes.top[i];
    const Rect& b = mPipes.bottom[i];
    ctx.NewPath();
    RectPath(ctx, t);
    RectPath(ctx, b);
    StrokeThenFill(ctx, mPipes.strokeWidth, kPipe);
    // The caps come after the shafts to cover their ends. They overhang by 5 on each side, so a
    // shaft 60 wide gets a cap 70 wide, and they lie inside the shaft's length, so the opening
    // keeps its height.
    ctx.NewPath();
    ctx.Rectangle(t.L - 5.0, t.B - mPipes.capHeight, t.W() + 10.0, mPipes.capHeight);
    ctx.Rectangle(b.L - 5.0, b.T, b.W() + 10.0, mPipes.capHeight);
    StrokeThenFill(ctx, mPipes.strokeWidth, kPipe);
  }
}

void FlappyBirdClone::DrawSoundQuestion(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  const float H = r.H();
  DrawCloseButton(ctx, 0);
  // For a height of 600 the text band runs from 100 to 250, counted from y = 0.
  const Rect text(r.L, H / 6.f, r.R, H / 6.f + H / 4.f);
  DrawOutlinedText(ctx, "ENABLE SOUNDS", 50.0, kInk, text, 1, 1);
  DrawFilledText(ctx, "ENABLE SOUNDS", 50.0, kCloud, text);
  DrawButton(ctx, mYesButton, "YES");
  DrawButton(ctx, mNoButton, "NO");
}

void FlappyBirdClone::DrawTitle(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  const float H = r.H(), W = r.W();
  DrawCloseButton(ctx, 1);
  DrawBird(ctx);
  const std::string high = "HIGHSCORE " + std::to_string(mHighScore);
  const Rect top(r.L, r.T, r.R, r.T + H / 4.f);
  DrawOutlinedText(ctx, high, 40.0, kInk, top, 1, 1);
  DrawFilledText(ctx, high, 40.0, kWhite, top);
  DrawBigTitle(ctx, "VANTLY BIRD", Rect(r.L, H / 6.f, r.R, H / 6.f + H / 4.f));
  DrawButton(ctx, mStartButton, "START");
  // The version is packed with 16 bits for the first number and 8 for each of the others:
  // 0x00010203 is shown as v1.2.3.
  const int32_t packed = mMeter.Plug().GetPackedVersion();
  char version[64];
  std::snprintf(version, sizeof version, "v%d.%d.%d", (packed >> 16) & 0xFFFF, (packed >> 8) & 0xFF, packed & 0xFF);
  const std::string line = std::string("VANTREL LOUDNESS METER ") + version;
  // The right edge is pulled in by a fortieth of the width, 20 units when W is 800, to keep the
  // line off the border.
  const Rect bottom(r.L, r.B - H / 10.f, r.R - W / 40.f, r.B);
  DrawOutlinedText(ctx, line, 14.0, kInk, bottom, 2, 1);
  DrawFilledText(ctx, line, 14.0, kCloud, bottom, 2, 1);
  DrawSoundToggle(ctx, mSoundIcon, mSoundOn);
}

void FlappyBirdClone::DrawReady(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  const float H = r.H();
  DrawCloseButton(ctx, 1);
  DrawBird(ctx);
  const Rect top(r.L, r.T, r.R, r.T + H / 4.f);
  DrawOutlinedText(ctx, "CLICK TO START", 40.0, kInk, top, 1, 1);
  DrawFilledText(ctx, "CLICK TO START", 40.0, kWhite, top);

  // Places a pointer arrow 25 wide at the middle: with r.R at 800, x0 is 387.5, x1 is 412.5 and xc
  // is 400.
  const double x0 = (r.R - 25.0) / 2.0, x1 = x0 + 25.0, xc = (x0 + x1) / 2.0;
  const double tip = r.B / 2.0, base = r.B / 2.0 + 30.0;
  ctx.Save();
  // Tilts the arrow and its rays together by about 29 degrees to the left, around the middle of
  // the arrow head.
  RotateAbout(ctx, xc, r.B / 2.0 + 15.0, -0.5);
  for (double degrees : {0.0, -60.0, 60.0})
  {
    // Each ray is turned from the same starting position. Without the inner Save and Restore the
    // angles would add up, and the third ray, at -60 + 60, would land on the first.
    ctx.Save();
    RotateAbout(ctx, xc, tip, degrees * kPi / 180.0);
    ctx.NewPath();
    ctx.MoveTo(xc, tip - 20.0);
    ctx.LineTo(xc, tip - 45.0);
    SetLine(ctx, 5.0);
    SetSource(ctx, kInk);
    ctx.Stroke();
    ctx.Restore();
  }
  ctx.NewPath();
  ctx.MoveTo(x0, base);
  ctx.LineTo(xc, tip);
  ctx.LineTo(x1, base);
  // The contour turns in along the base to add a shaft 3 wide and 15 long before it closes.
  ctx.LineTo(xc + 1.5, base);
  ctx.LineTo(xc + 1.5, base + 15.0);
  ctx.LineTo(xc - 1.5, base + 15.0);
  ctx.LineTo(xc - 1.5, base);
  ctx.ClosePath();
  StrokeThenFill(ctx, 10.0, kWhite);
  ctx.Restore();
}

// Serves both the running game and the game-over screen. The large score is left out once the game
// is over, because the panel then shows it.
void FlappyBirdClone::DrawPlayfield(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  DrawPipes(ctx);
  DrawBird(ctx);
  if (!mGameOver)
  {
    const std::string score = std::to_string(mPipes.score);
    const Rect box(r.R - r.W() / 4.f, r.T, r.R, r.T + r.H() / 4.f);
    DrawOutlinedText(ctx, score, 50.0, kInk, box, 1, 1);
    DrawFilledText(ctx, score, 50.0, kWhite, box);
  }
}

void FlappyBirdClone::DrawGameOver(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  const float H = r.H();
  // Read once, so that all animations in this frame are sampled at the same moment.
  const int64_t now = AnimationNow();
  DrawCloseButton(ctx, 1);
  ctx.Save();
  // Moves the title by at most 1 unit sideways and 10 vertically, upwards while the second sine is
  // positive. The Restore below keeps the panel out of this movement.
  ctx.Translate(std::sin(mTitleBounceX.Value(now)), -10.0 * std::sin(mTitleBounceY.Value(now)));
  DrawBigTitle(ctx, "GAME OVER", Rect(r.L, H / 6.f, r.R, H / 6.f + H / 4.f));
  ctx.Restore();

  const Rect& p = mScorePanel;
  ctx.NewPath();
  RectPath(ctx, p);
  StrokeThenFill(ctx, 10.0, kPanel);
  ctx.NewPath();
  ctx.Rectangle(p.L + 2.0, p.T + 2.0, p.W() - 4.0, p.H() - 4.0);
  SetLine(ctx, 4.0);
  SetSource(ctx, kPanelBorder);
  ctx.Stroke();
  const float cx = (p.L + p.R) / 2.f, cy = (p.T + p.B) / 2.f;
  const float third = 13.3333f;
  const Rect scoreLabel(p.L, p.T + third, cx, cy), bestLabel(cx, p.T + third, p.R, cy);
  DrawOutlinedText(ctx, "SCORE", 20.0, kLabelInk, scoreLabel, 1, 1);
  DrawFilledText(ctx, "SCORE", 20.0, kLabel, scoreLabel);
  DrawOutlinedText(ctx, "BEST", 20.0, kLabelInk, bestLabel, 1, 1);
  DrawFilledText(ctx, "BEST", 20.0, kLabel, bestLabel);
  // The animated count is cut to a whole number, so 7.9 still shows 7.
  const std::string count = std::to_string(static_cast<int>(mScoreCount.Value(now)));
  const std::string best = std::to_string(mHighScore);
  const Rect countBox(p.L, cy, cx, p.B - third), bestBox(cx, cy, p.R, p.B - third);
  DrawOutlinedText(ctx, count, 30.0, kLabelInk, countBox, 1, 1);
  DrawFilledText(ctx, count, 30.0, kWhite, countBox);
  DrawOutlinedText(ctx, best, 30.0, kLabelInk, bestBox, 1, 1);
  DrawFilledText(ctx, best, 30.0, kWhite, bestBox);

  if (mNewHighScore)
  {
    // The badge pulses between alpha 50 and 255. A sine of 0.5 gives 177; the sum is capped at
    // 255, so the badge stays fully opaque for a while around each peak.
    const int a = std::min(255, 50 + static_cast<int>(255.0 * std::fabs(std::sin(mTotalFrames * 0.03))));
    const Rect badge(cx - 32.f, cy + 15.f, cx + 32.f, p.B - 28.3333f);
    ctx.NewPath();
    RectPath(ctx, badge);
    SetSourceAlpha(ctx, kBadge, a / 255.0);
    ctx.Fill();
    DrawFilledText(ctx, "NEW", 20.0, Color(a, 255, 255, 255), Rect(badge.L, badge.T, badge.R, badge.B + 3.f));
  }
  // The button appears only after the panel has come to rest.
  if (mPanelSlide.Finished())
    DrawButton(ctx, mRestartButton, "RESTART");
}

// Paints one frame from back to front: sky, clouds, the screen for mState, then the flash. A state
// without a case shows only sky and clouds.
void FlappyBirdClone::DrawFrame(DrawContext& ctx)
{
  const Rect& r = mDrawRect;
  ctx.Save();
  // Set after Save, so the Restore at the end gives other drawing its own setting back.
  SetAntialias(ctx, false);
  ctx.NewPath();
  RectPath(ctx, r);
  SetSource(ctx, kSky);
  ctx.Fill();
  SetSource(ctx, kCloud);
  for (const Rect& c : mClouds.clouds)
  {
    const double h = mClouds.width / 2.0;
    ctx.NewPath();
    ctx.MoveTo(c.L, c.T + h);
    // The control points lie h above c.T and the ends h below it, so the curve peaks at h / 2
    // above c.T. For a width of 80, the sides start 40 below c.T and the top is 20 above it.
    ctx.CurveTo(c.L, c.T - h, c.R, c.T - h, c.R, c.T + h);
    ctx.LineTo(c.R, c.B);
    ctx.LineTo(c.L, c.B);
    ctx.ClosePath();
    ctx.Fill();
  }
  switch (mState)
  {
  case kSoundQuestion: DrawSoundQuestion(ctx); break;
  case kTitle: DrawTitle(ctx); break;
  case kReady: DrawReady(ctx); break;
  case kPlaying: DrawPlayfield(ctx); break;
  case kGameOver:
    DrawPlayfield(ctx);
    DrawGameOver(ctx);
    break;
  default: break;
  }
  // Comes after the screen so that the white covers everything, the score panel included.
  if (mGameOver && mFlashAlpha > 0.0f)
  {
    ctx.NewPath();
    RectPath(ctx, r);
    SetSourceAlpha(ctx, kWhite, mFlashAlpha);
    ctx.Fill();
  }
  ctx.Restore();
}
