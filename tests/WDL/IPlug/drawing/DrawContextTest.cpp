// Drawing context: colour adjustment, path recording, shapes, clip, operators and gradients,
// checked on the pixels of an image surface.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/DrawTestCanvas.h"

using drawtest::Canvas;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(DrawContextColor, StateAdjustsColoursBeforeTheyReachTheBackEnd) {
  DrawState s;
  s.opacity = 0.5;
  s.saturation = 0;
  s.brightness = 0.5;
  double r = 1, g = 0, b = 0, a = 1;
  DrawContext::AdjustColor(s, r, g, b, a);
  EXPECT_NEAR(r, 0.15, 1e-12);
  EXPECT_NEAR(g, 0.15, 1e-12);
  EXPECT_NEAR(b, 0.15, 1e-12);
  EXPECT_NEAR(a, 0.5, 1e-12);

  // Values of 1 and more leave colours alone.
  DrawState keep;
  keep.opacity = 2;
  keep.saturation = 1.5;
  keep.brightness = 1;
  r = 0.2, g = 0.4, b = 0.6, a = 0.8;
  DrawContext::AdjustColor(keep, r, g, b, a);
  EXPECT_DOUBLE_EQ(r, 0.2);
  EXPECT_DOUBLE_EQ(a, 0.8);
}

TEST(DrawContextColor, FilledPixelsCarryTheAdjustedColour) {
  Canvas c(40, 40);
  DrawContext* ctx = c.context;
  ctx->Save();
  ctx->Top().saturation = 0;
  ctx->Top().brightness = 0.5;
  ctx->SetSourceRGBA(1, 0, 0, 1);
  ctx->Rectangle(0, 0, 20, 40);
  ctx->Fill();
  ctx->Restore();
  ctx->Top().opacity = 0.5;
  ctx->SetSourceRGBA(0, 0, 1, 1);
  ctx->Rectangle(20, 0, 20, 40);
  ctx->Fill();

  const auto grey = c.At(10, 10);
  EXPECT_EQ(grey.a, 255);
  EXPECT_NEAR(grey.r, 38, 1);  // 0.3 x 0.5 x 255
  EXPECT_NEAR(grey.g, 38, 1);
  EXPECT_NEAR(grey.b, 38, 1);
  const auto half = c.At(30, 10);
  EXPECT_NEAR(half.a, 128, 1);
  EXPECT_NEAR(half.b, 255, 2);
  EXPECT_EQ(half.r, 0);
}

TEST(DrawContextPath, RecordingRulesForEmptyPathsAndRelativeMoves) {
  Canvas c(20, 20);
  DrawContext* ctx = c.context;
  ctx->LineTo(5, 5);
  ASSERT_EQ(ctx->path.size(), 1u);
  EXPECT_EQ(ctx->path[0].kind, kPathMoveTo);
  ctx->SetSourceRGBA(0, 0, 0, 1);
  ctx->Fill();  // a path of one move paints nothing
  EXPECT_EQ(c.Ink(0, 0, 20, 20), 0);
  EXPECT_TRUE(ctx->path.empty());

  ctx->CurveTo(1, 2, 3, 4, 7, 8);
  ASSERT_EQ(ctx->path.size(), 1u);
  EXPECT_EQ(ctx->path[0].kind, kPathMoveTo);
  EXPECT_EQ(ctx->path[0].v[0], 7);
  EXPECT_EQ(ctx->path[0].v[1], 8);
  ctx->RelLineTo(2, 3);
  EXPECT_EQ(ctx->path.back().kind, kPathLineTo);
  EXPECT_EQ(ctx->path.back().v[0], 9);
  EXPECT_EQ(ctx->path.back().v[1], 11);
  ctx->ClosePath();
  ctx->RelMoveTo(1, 1);  // after a close the last point is (0, 0)
  EXPECT_EQ(ctx->path.back().v[0], 1);
  EXPECT_EQ(ctx->path.back().v[1], 1);
  ctx->NewPath();
  ctx->RelLineTo(4, 6);  // on an empty path: a relative move from (0, 0)
  EXPECT_EQ(ctx->path.back().kind, kPathMoveTo);
  EXPECT_EQ(ctx->path.back().v[0], 4);
}

TEST(DrawContextPath, ArcsRunClockwiseAndNegativeArcsCounterClockwise) {
  struct Case {
    bool negative;
    double a1, a2;
    bool topHalf;  // which half of the circle the closed arc covers
  } cases[] = {
      {false, 0, kPi, false},       // 0 -> pi clockwise passes the bottom (y down)
      {false, kPi, 0, true},        // pi -> 2 pi passes the top
      {true, 0, kPi, true},         // 0 -> -pi counter-clockwise passes the top
      {true, kPi, 0, false},        // pi -> 0 counter-clockwise passes the bottom
  };
  for (const Case& k : cases) {
    Canvas c(60, 60);
    DrawContext* ctx = c.context;
    ctx->SetSourceRGBA(0, 0, 0, 1);
    if (k.negative)
      ctx->ArcNegative(30, 30, 20, k.a1, k.a2);
    else
      ctx->Arc(30, 30, 20, k.a1, k.a2);
    // The recorded command keeps the angles as passed.
    EXPECT_EQ(ctx->path.back().v[3], k.a1);
    EXPECT_EQ(ctx->path.back().v[4], k.a2);
    ctx->ClosePath();
    ctx->Fill();
    const int top = c.Alpha(30, 15), bottom = c.Alpha(30, 45);
    SCOPED_TRACE(testing::Message() << "negative " << k.negative << " a1 " << k.a1);
    EXPECT_EQ(top > 0, k.topHalf);
    EXPECT_EQ(bottom > 0, !k.topHalf);
  }
}

TEST(DrawContextShapes, RoundedRectangleRadiiFollowTheArgumentOrder) {
  // Arguments: top-left, top-right, bottom-left, bottom-right.
  struct Case {
    double tl, tr, bl, br;
    int cornerX, cornerY;  // device pixel in the rounded corner
  } cases[] = {
      {20, 0, 0, 0, 11, 11},
      {0, 20, 0, 0, 48, 11},
      {0, 0, 20, 0, 11, 48},
      {0, 0, 0, 20, 48, 48},
  };
  const int corners[4][2] = {{11, 11}, {48, 11}, {11, 48}, {48, 48}};
  for (const Case& k : cases) {
    Canvas c(60, 60);
    c.context->SetSourceRGBA(0, 0, 0, 1);
    c.context->RoundedRectangle(10, 10, 40, 40, k.tl, k.tr, k.bl, k.br);
    c.context->Fill();
    for (const auto& p : corners) {
      const bool rounded = p[0] == k.cornerX && p[1] == k.cornerY;
      SCOPED_TRACE(testing::Message() << "corner " << p[0] << "," << p[1]);
      EXPECT_EQ(c.Alpha(p[0], p[1]) == 0, rounded);
    }
    EXPECT_EQ(c.Alpha(30, 30), 255);
  }
}

TEST(DrawContextShapes, RadiiAreLimitedAndNegativeWidthMirrors) {
  Canvas c(60, 60);
  DrawContext* ctx = c.context;
  ctx->SetSourceRGBA(0, 0, 0, 1);
  // A radius of 100 on a 40 x 20 box is limited to 10 vertically: the box stays inside it.
  ctx->RoundedRectangle(10, 10, 40, 20, 100, 100, 100, 100);
  EXPECT_EQ(ctx->path[0].kind, kPathMoveTo);
  EXPECT_DOUBLE_EQ(ctx->path[0].v[1], 20);  // y + min(100, 10)
  ctx->Fill();
  EXPECT_EQ(c.Ink(0, 0, 60, 9), 0);
  EXPECT_EQ(c.Ink(0, 31, 60, 60), 0);
  EXPECT_EQ(c.Alpha(30, 20), 255);

  c.Clear();
  // w = -20: the box spans x 30..50, its top-left radius sits at the right (mirrored).
  ctx->RoundedRectangle(50, 10, -20, 20, 10, 0, 0, 0);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(48, 11), 0);   // rounded corner near x = 50
  EXPECT_EQ(c.Alpha(31, 11), 255);  // square corner near x = 30
}

TEST(DrawContextShapes, RippleGrowsFromThePressedPointToTheBox) {
  Canvas c(60, 60);
  DrawContext* ctx = c.context;
  ctx->RippleRectangle(0, 100, 15, 10, 10, 40, 20, 5);
  // Progress 0: a zero-size rectangle at the clamped point (50, 15).
  ASSERT_FALSE(ctx->path.empty());
  EXPECT_EQ(ctx->path[0].kind, kPathRectangle);
  EXPECT_DOUBLE_EQ(ctx->path[0].v[0], 50);
  EXPECT_DOUBLE_EQ(ctx->path[0].v[1], 15);
  EXPECT_DOUBLE_EQ(ctx->path[0].v[2], 0);
  ctx->NewPath();
  ctx->RippleRectangle(1, 30, 20, 10, 10, 40, 20, 0);
  ctx->SetSourceRGBA(0, 0, 0, 1);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(10, 10), 255);
  EXPECT_EQ(c.Alpha(49, 29), 255);
  EXPECT_EQ(c.Alpha(50, 30), 0);
}

TEST(DrawContextClip, ClipEdgesAndResetToTheBaseBox) {
  Canvas c(40, 40);
  DrawContext* ctx = c.context;
  ctx->Clip(10, 10, 20, 20);
  EXPECT_EQ(ctx->Top().clipX1, 30);
  ctx->SetSourceRGBA(1, 1, 1, 1);
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(9, 9), 0);
  EXPECT_EQ(c.Alpha(10, 10), 255);
  EXPECT_EQ(c.Alpha(29, 29), 255);
  EXPECT_EQ(c.Alpha(30, 30), 0);

  // Unlimited base clip: reset leaves everything drawable.
  ctx->ResetClip();
  EXPECT_EQ(ctx->Top().clipX1, DBL_MAX);
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(0, 0), 255);

  // A limited base clip is re-applied by every reset.
  c.Clear();
  ctx->Top().baseClipX0 = 0;
  ctx->Top().baseClipY0 = 0;
  ctx->Top().baseClipX1 = 5;
  ctx->Top().baseClipY1 = 5;
  ctx->ResetClip();
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(4, 4), 255);
  EXPECT_EQ(c.Alpha(5, 5), 0);
}

TEST(DrawContextState, OperatorsAndUnpairedRestores) {
  Canvas c(20, 20);
  DrawContext* ctx = c.context;
  ctx->SetOperator(40);  // outside the table: stored, drawn as over
  EXPECT_EQ(ctx->Top().op, 40);
  EXPECT_EQ(cairo_get_operator(ctx->cairo), CAIRO_OPERATOR_OVER);
  ctx->SetOperator(14);
  EXPECT_EQ(cairo_get_operator(ctx->cairo), CAIRO_OPERATOR_MULTIPLY);

  ctx->Save();
  ctx->SetOperator(1);
  ctx->Restore();
  EXPECT_EQ(ctx->Top().op, 14);
  EXPECT_EQ(cairo_get_operator(ctx->cairo), CAIRO_OPERATOR_MULTIPLY);

  // More restores than saves keep the first state and a working cairo context.
  ctx->Restore();
  ctx->Restore();
  EXPECT_EQ(ctx->states.size(), 1u);
  EXPECT_EQ(cairo_status(ctx->cairo), CAIRO_STATUS_SUCCESS);
  ctx->SetOperator(2);
  ctx->SetSourceRGBA(0, 0, 0, 1);
  ctx->Rectangle(0, 0, 20, 20);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(10, 10), 255);
}

TEST(DrawContextPattern, ColorStopsInAnyOrderAreAllKeptSorted) {
  DrawPattern p;
  p.AddColorStop(1.2, 1, 0, 0, 1);  // clamped to 1
  p.AddColorStop(0.5, 0, 1, 0, 1);  // a stop after one at 1 is kept
  p.AddColorStop(-3, 0, 0, 1, 1);   // clamped to 0
  ASSERT_EQ(p.stops.size(), 3u);
  EXPECT_EQ(p.stops[0].offset, 0);
  EXPECT_EQ(p.stops[0].b, 1);
  EXPECT_EQ(p.stops[1].offset, 0.5);
  EXPECT_EQ(p.stops[2].offset, 1);
  EXPECT_EQ(p.stops[2].r, 1);

  DrawPattern copy = DrawPattern::Copy(p);
  copy.stops.clear();
  EXPECT_EQ(p.stops.size(), 3u);
}

TEST(DrawContextPattern, LinearGradientWithEndStopFirstPaintsBothEnds) {
  Canvas c(100, 10);
  DrawContext* ctx = c.context;
  DrawPattern* p = DrawPattern::CreateLinear(0, 0, 100, 0);
  p->AddColorStop(1, 0, 0, 1, 1);  // blue at the end, given first
  p->AddColorStop(0, 1, 0, 0, 1);  // red at the start
  ctx->SetSource(*p);
  delete p;
  ctx->Rectangle(0, 0, 100, 10);
  ctx->Fill();
  const auto left = c.At(0, 5), right = c.At(99, 5);
  EXPECT_GT(left.r, 240);
  EXPECT_LT(left.b, 15);
  EXPECT_GT(right.b, 240);
  EXPECT_LT(right.r, 15);
}

TEST(DrawContextPattern, PendingTransformIsAppliedOnceAndSurfacesPaintWithOpacity) {
  Canvas c(40, 40);
  DrawContext* ctx = c.context;
  DrawPattern* p = DrawPattern::CreateLinear(0, 0, 1, 0);
  p->AddColorStop(0, 0, 0, 0, 1);
  p->AddColorStop(1, 1, 1, 1, 1);
  p->xx = 1.0 / 40;  // user x -> pattern x / 40: the ramp spans the whole width
  p->transformPending = true;
  ctx->SetSource(*p);
  EXPECT_FALSE(p->transformPending);
  delete p;
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  EXPECT_NEAR(c.At(20, 20).r, 128, 8);

  // A layer painted as a source takes the state's opacity.
  Canvas layer(10, 10);
  layer.context->SetSourceRGBA(1, 0, 0, 1);
  layer.context->Rectangle(0, 0, 10, 10);
  layer.context->Fill();
  c.Clear();
  ctx->Top().opacity = 0.5;
  ctx->SetSourceSurface(layer.surface, 5, 5);
  ctx->Rectangle(5, 5, 10, 10);
  ctx->Fill();
  EXPECT_NEAR(c.At(10, 10).a, 128, 2);
  EXPECT_EQ(c.At(20, 20).a, 0);
}

TEST(DrawContextPath, AppendPathReplaysTheRecordedCommands) {
  Canvas a(30, 30), b(30, 30);
  a.context->MoveTo(2, 2);
  a.context->LineTo(28, 2);
  a.context->LineTo(15, 28);
  a.context->ClosePath();
  a.context->Arc(15, 15, 5, 0, 2 * kPi);
  b.context->AppendPath(a.context->path);
  ASSERT_EQ(b.context->path.size(), a.context->path.size());
  for (auto* c : {&a, &b}) {
    c->context->SetSourceRGBA(0, 0, 0, 1);
    c->context->Fill();
  }
  for (int y = 0; y < 30; y += 3)
    for (int x = 0; x < 30; x += 3) EXPECT_EQ(a.Alpha(x, y), b.Alpha(x, y));
}

TEST(DrawContextState, SingularTransformsDrawNothingAndKeepTheContextUsable) {
  Canvas c(40, 40);
  DrawContext* ctx = c.context;
  ctx->SetMatrix(0, 0, 0, 0, 10, 10);  // a scale animated to 0
  ctx->SetSourceRGBA(0, 0, 0, 1);
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  ctx->Scale(0, 1);
  ctx->Translate(std::nan(""), 1);
  EXPECT_EQ(cairo_status(ctx->cairo), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(c.Ink(0, 0, 40, 40), 0);
  ctx->SetMatrix(1, 0, 0, 1, 0, 0);
  ctx->Rectangle(0, 0, 40, 40);
  ctx->Fill();
  EXPECT_EQ(c.Alpha(20, 20), 255);
}

TEST(DrawContextBackend, NoBackEndRecordsButDrawsNothing) {
  DrawContext* ctx = DrawContext::CreateForSurface(nullptr);
  EXPECT_EQ(ctx->backend, kDrawBackendNone);
  ASSERT_EQ(ctx->states.size(), 1u);
  ctx->SetSourceRGBA(1, 0, 0, 1);
  ctx->Rectangle(0, 0, 10, 10);
  EXPECT_EQ(ctx->path.size(), 1u);
  ctx->Fill();
  ctx->Clip(1, 2, 3, 4);
  EXPECT_EQ(ctx->Top().clipY1, 6);
  DrawContext::Destroy(ctx);
}
