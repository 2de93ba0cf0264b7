// The shared drawing-state stack: colours through the top state, nested pushes and pops, the
// transform and clip, and sharing the stack with the product's controls only.
#include <gtest/gtest.h>

#include "meter/gui/controls/VantrelIGraphicsGlobal.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

namespace {

// These tests drive a control with the mix-in through pushing, changing, drawing and popping on a
// stack that the test itself owns. Controls hold a pointer to that stack, so what one of them
// pushes is what the next one reads. A push starts from the values of the state beneath it, which
// is why nested factors multiply, and the bottom entry has to stay for the pops to return to. The
// last test skips the push call and checks the geometry in rendered pixels instead.
class GlobalControl : public IControl, public VantrelIGraphicsGlobal {
public:
  explicit GlobalControl(const Rect& r) : IControl(r, -1) {}
};

GlobalDrawingStateStack InitialStack() { return GlobalDrawingStateStack{GlobalDrawingState()}; }

}  // namespace

// Alpha takes the opacity, and the colour channels take saturation first and then brightness. In
// the "all three" case, 255 * 0.5 gives alpha 127 (the half is cut off), red 255 turns into grey
// 76, and 76 * 0.5 gives 38.
TEST(VantrelIGraphicsGlobal, ColoursFollowTheTopState) {
  struct Case {
    const char* what;
    float opacity, saturation, brightness;
    Color in, out;
  } cases[] = {
      {"opacity 0.5", 0.5f, 1, 1, Color(200, 100, 150, 50), Color(100, 100, 150, 50)},
      {"saturation 0", 1, 0.0f, 1, Color(255, 255, 0, 0), Color(255, 76, 76, 76)},
      {"brightness 0.7", 1, 1, 0.7f, Color(255, 200, 100, 10), Color(255, 140, 70, 7)},
      {"factors above 1 change nothing", 1.5f, 2.0f, 1.5f, Color(200, 10, 20, 30), Color(200, 10, 20, 30)},
      {"all three", 0.5f, 0.0f, 0.5f, Color(255, 255, 0, 0), Color(127, 38, 38, 38)},
  };
  for (const Case& c : cases) {
    GlobalDrawingStateStack stack = InitialStack();
    GlobalControl control(Rect(0, 0, 10, 10));
    control.SetStateStack(&stack);
    // The push comes before the factors are set, so they land in a new entry and the initial state
    // keeps its neutral values for the check after the pop.
    control.PushState();
    control.MutableTopState()->opacity = c.opacity;
    control.MutableTopState()->saturation = c.saturation;
    control.MutableTopState()->brightness = c.brightness;
    EXPECT_EQ(control.ApplyToColor(c.in), c.out) << c.what;
    control.PopState();
    EXPECT_EQ(control.ApplyToColor(c.in), c.in) << c.what << ": the pop restores the initial state";
  }
}

TEST(VantrelIGraphicsGlobal, NestedPushesMultiplyAndPopsRestoreWithoutAllocating) {
  GlobalDrawingStateStack stack = InitialStack();
  // The capacity must be reserved before the data pointer is taken: a later reallocation would
  // move the entries and fail the storage check at the end. Three entries are in use at most, well
  // within 8.
  stack.reserve(8);
  const GlobalDrawingState* storage = stack.data();
  GlobalControl outer(Rect(0, 0, 10, 10)), inner(Rect(0, 0, 10, 10));
  outer.SetStateStack(&stack);
  inner.SetStateStack(&stack);
  outer.PushState();
  outer.MutableTopState()->opacity *= 0.5f;
  inner.PushState();
  inner.MutableTopState()->opacity *= 0.5f;
  EXPECT_FLOAT_EQ(inner.TopState().opacity, 0.25f);
  EXPECT_EQ(stack.size(), 3u);
  inner.PopState();
  EXPECT_FLOAT_EQ(outer.TopState().opacity, 0.5f);
  outer.PopState();
  EXPECT_FLOAT_EQ(outer.TopState().opacity, 1.0f);
  // This is the third pop for two pushes, so it meets only the bottom entry and must leave it
  // there.
  outer.PopState();
  EXPECT_EQ(stack.size(), 1u) << "the initial state is never popped";
  EXPECT_EQ(stack.data(), storage) << "pushes within the capacity do not move the stack";

  // Without a shared stack a control draws with the initial state and pushes nothing.
  GlobalControl alone(Rect(0, 0, 10, 10));
  alone.PushState();
  // The null result means that a caller without a shared stack must test the pointer before
  // writing through it.
  EXPECT_EQ(alone.MutableTopState(), nullptr);
  EXPECT_EQ(alone.ApplyToColor(Color(10, 20, 30, 40)), Color(10, 20, 30, 40));
}

TEST(VantrelIGraphicsGlobal, SharingReachesOnlyControlsWithTheMixIn) {
  ctltest::Window w;
  auto* plain = w.Attach(new ctltest::FillControl(Rect(0, 0, 10, 10), Color()));
  auto* a = w.Attach(new GlobalControl(Rect(0, 0, 10, 10)));
  auto* b = w.Attach(new GlobalControl(Rect(0, 0, 10, 10)));
  GlobalDrawingStateStack stack = InitialStack();
  ShareGlobalStateStack(w.gui(), stack);
  EXPECT_EQ(a->GetStateStack(), &stack);
  EXPECT_EQ(b->GetStateStack(), &stack);
  // The cast goes through IControl because the mix-in is no base of it; the run-time type decides,
  // and a control without the mix-in yields null.
  EXPECT_EQ(dynamic_cast<VantrelIGraphicsGlobal*>(static_cast<IControl*>(plain)), nullptr);
}

TEST(VantrelIGraphicsGlobal, TransformMovesByTheOffsetThenScalesAboutThePivot) {
  ctltest::Window w;
  w.Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 0, 0, 0)));
  GlobalDrawingStateStack stack = InitialStack();
  GlobalDrawingState s;
  s.offsetX = 10;
  s.scaleX = s.scaleY = 2;
  s.pivotX = 100;
  s.pivotY = 100;
  stack.push_back(s);
  class Square : public GlobalControl {
  public:
    using GlobalControl::GlobalControl;
    void Draw(IGraphics*) override {
      mDrawContext->Save();  // the transform is the drawing's own; the caller restores it
      ApplyTransform(*this);
      mDrawContext->NewPath();
      mDrawContext->Rectangle(100, 100, 10, 10);
      mDrawContext->SetSourceRGBA(1, 0, 0, 1);
      mDrawContext->Fill();
      mDrawContext->Restore();
    }
  };
  auto* sq = w.Attach(new Square(Rect(0, 0, 400, 400)));
  sq->SetStateStack(&stack);
  w.RepaintAll();
  // (100, 100) moves by 10 to (110, 100) and then scales about (100, 100) to (120, 100): the
  // square covers 120..140 x 100..120.
  EXPECT_EQ(w.Rgb(125, 110), 0xFF0000u);
  EXPECT_EQ(w.Rgb(138, 118), 0xFF0000u);
  // This point tells the orders apart: scaling first and moving afterwards would cover 110..130,
  // making 115 red and 138 black.
  EXPECT_EQ(w.Rgb(115, 110), 0x000000u);
  EXPECT_EQ(w.Rgb(142, 110), 0x000000u);
}
