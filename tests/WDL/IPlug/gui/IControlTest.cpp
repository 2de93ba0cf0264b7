// The control base: value clamping and pushing, values from the plug-in, the default on a
// double-click, hit rects, position and size, grayed alpha, attachment order, message boxes.
#include <gtest/gtest.h>

#include "WDL/IPlug/gui/IControl.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;

namespace {

// Writes each hook into a borrowed log in the order the hooks run. The log belongs to the test and
// is touched only from the hooks.
class OrderControl : public IControl {
public:
  explicit OrderControl(std::vector<std::string>* log) : IControl(Rect(1, 2, 3, 4), -1), mLog(log) {}
  void OnAttaching() override { mLog->push_back("attaching"); }
  void OnRectChanged() override { mLog->push_back("rect"); }
  void OnAttached() override { mLog->push_back("attached"); }
  // Records the index as it stands at this moment, which shows whether OnInit runs before or after
  // the indices are written.
  void OnInit() override { mLog->push_back("init:" + std::to_string(GetControlIdx())); }

private:
  std::vector<std::string>* mLog;
};

}  // namespace

TEST(IControl, SetDirtyClampsTheValueAndPushesOnlyBoundControlsWhenAsked) {
  HeadlessGui h;
  h.plug.GetParam(4)->InitDouble("P", 0.0, 0.0, 1.0, 0.01);
  LogControl* bound = h.Add("bound", Rect(0, 0, 10, 10), 4);
  LogControl* free = h.Add("free", Rect(0, 0, 10, 10));
  // The value is clamped to 0..1 with either flag: 1.7 ends as 1.0 without a push, and -0.2 ends
  // as 0.0 with one.
  bound->SetValue(1.7);
  bound->SetDirty(false);
  EXPECT_EQ(bound->GetValue(), 1.0);
  EXPECT_TRUE(h.plug.log.empty()) << "no push without the flag";
  bound->SetValue(-0.2);
  bound->SetDirty(true);
  EXPECT_EQ(bound->GetValue(), 0.0);
  // The order counts: the plug-in first receives the value from the GUI and then the change
  // notice.
  EXPECT_EQ(h.plug.log, (std::vector<std::string>{"fromgui:4", "changed:4"}));
  h.plug.log.clear();
  free->SetDirty(true);
  EXPECT_TRUE(free->IsDirty());
  EXPECT_TRUE(h.plug.log.empty());
  LogControl unattached(nullptr, "u", Rect(), 4);
  // Cleared first, so that the dirty flag checked below can only come from SetDirty.
  unattached.ClearDirty();
  unattached.SetDirty(true);  // no plug-in: only dirty
  EXPECT_TRUE(unattached.IsDirty());
}

TEST(IControl, FirstValueFromThePlugInBecomesTheDefaultThatDoubleClickRestores) {
  HeadlessGui h;
  h.plug.GetParam(4)->InitDouble("P", 0.0, 0.0, 1.0, 0.01);
  IControl* c = h.gui->AttachControl(new IControl(Rect(0, 0, 10, 10), 4));
  c->ClearDirty();
  // The first value sets both the value and the default and leaves the control clean. Later values
  // change only the value, and mark the control dirty only when they differ from it.
  c->SetValueFromPlug(0.3);
  EXPECT_EQ(c->GetValue(), 0.3);
  EXPECT_EQ(c->GetDefaultValue(), 0.3);
  EXPECT_FALSE(c->IsDirty());
  c->SetValueFromPlug(0.3);
  EXPECT_FALSE(c->IsDirty());
  c->SetValueFromPlug(0.6);
  EXPECT_TRUE(c->IsDirty());
  EXPECT_EQ(c->GetDefaultValue(), 0.3);
  // Emptied so that the first entry read below stems from the double-click.
  h.plug.log.clear();
  c->OnMouseDblClick(5, 5, MouseMod(true));
  EXPECT_EQ(c->GetValue(), 0.3);
  EXPECT_EQ(h.plug.log.front(), "fromgui:4") << "the restored default is pushed";

  // This control never got a value from a plug-in, so it has no default to return to.
  IControl fresh(Rect(0, 0, 10, 10), -1);
  fresh.SetValue(0.8);
  fresh.OnMouseDblClick(5, 5, MouseMod(true));
  EXPECT_EQ(fresh.GetValue(), 0.8) << "no default yet: nothing happens";
}

TEST(IControl, HitRectExcludesRightAndBottomEdgesAndAnEmptyRectNeverHits) {
  IControl c(Rect(10, 20, 30, 40), -1);
  // The rect covers 10 <= x < 30 and 20 <= y < 40, so neighbouring controls that share an edge
  // never both claim a point on it.
  EXPECT_TRUE(c.IsHit(10, 20));
  EXPECT_TRUE(c.IsHit(29.9f, 39.9f));
  EXPECT_FALSE(c.IsHit(30, 25));
  EXPECT_FALSE(c.IsHit(15, 40));
  EXPECT_FALSE(c.IsHit(9.9f, 25));
  IControl none(Rect(), -1);
  // With zero width and height not even the rect's own corner counts as inside.
  EXPECT_FALSE(none.IsHit(0, 0));
}

TEST(IControl, PositionAndSizeKeepTheTargetRelativeToTheDrawRect) {
  IControl c(Rect(10, 20, 30, 40), -1);
  c.SetTargetRect(Rect(12, 22, 28, 38));
  // The negative x is raised to 0, so the draw rect moves by (-10, -10). The target moves by the
  // same amount, from (12, 22) to (2, 12), and keeps its inset of 2.
  c.SetPosition(-5, 10);
  EXPECT_EQ(c.GetDrawRect(), Rect(0, 10, 20, 30));
  EXPECT_EQ(c.GetTargetRect(), Rect(2, 12, 18, 28));
  // A negative height counts as 0, which puts the bottom on the top at y 10. Unlike a move, a
  // resize drops the inset and sets the target equal to the draw rect.
  c.SetSize(50, -3);
  EXPECT_EQ(c.GetDrawRect(), Rect(0, 10, 50, 10));
  EXPECT_EQ(c.GetTargetRect(), c.GetDrawRect());
}

TEST(IControl, GrayingSetsAndRestoresTheAlphaExactlyAndMarksDirty) {
  IControl c(Rect(0, 0, 10, 10), -1);
  c.ClearDirty();
  c.SetGrayed(true);
  EXPECT_EQ(c.GetGrayedAlpha(), 0.25f);
  c.SetGrayed(false);
  EXPECT_EQ(c.GetGrayedAlpha(), 1.0f);
  EXPECT_TRUE(c.IsDirty());
  // An unset tooltip is an empty string and not null; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(c.GetTooltip(), "");
  c.SetTooltip("Resize");
  EXPECT_STREQ(c.GetTooltip(), "Resize");
  // This is 0.3f widened to double. The comparison is exact, so the literal 0.3 would not match.
  EXPECT_EQ(c.mShadowOpacity, 0.30000001192092896);
  EXPECT_EQ(c.GetTextStyle().size, 14.0f);
  EXPECT_EQ(c.GetTextEntryLength(), 7);
}

TEST(IControl, AttachmentRunsItsHooksInOrderAndNumbersTheControls) {
  HeadlessGui h;
  std::vector<std::string> log;
  // Takes index 0, so the control under test must end up with index 1.
  h.Add("bg", Rect(0, 0, 10, 10));
  auto* c = new OrderControl(&log);
  log.clear();  // the constructor's OnRectChanged is the base's, not the override
  h.gui->AttachControl(c);
  // OnInit comes once the control is in the list, before the indices are written.
  EXPECT_EQ(log, (std::vector<std::string>{"attaching", "rect", "attached", "init:-1"}));
  EXPECT_EQ(c->GetControlIdx(), 1);
  EXPECT_EQ(c->GetGUI(), h.gui);
  EXPECT_EQ(c->GetPlug(), &h.plug);
}

TEST(IControl, AuxiliaryParametersFollowThePlugInOnlyOnChange) {
  IControl c(Rect(0, 0, 10, 10), -1);
  c.AddAuxParam(7);
  c.AddAuxParam(9);
  // The result is the position in the auxiliary list, not a parameter number: parameter 9 was
  // added second. SetAuxValueFromPlug and GetAuxParam below take that same position.
  EXPECT_EQ(c.FindAuxParam(9), 1);
  EXPECT_EQ(c.FindAuxParam(8), -1);
  c.ClearDirty();
  // 0.0 is the value an auxiliary parameter starts with, so this is no change and the control
  // stays clean.
  c.SetAuxValueFromPlug(1, 0.0);
  EXPECT_FALSE(c.IsDirty());
  c.SetAuxValueFromPlug(1, 0.5);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_EQ(c.GetAuxParam(1)->mValue, 0.5);
}

// A control that shows no box must still answer: callers continue (or clean up) in the callback.
TEST(IControl, BaseMessageBoxAnswersWithTheButtonThatChangesNothing) {
  struct Case {
    MessageBoxType type;
    MessageBoxResult expected;
  };
  const Case cases[] = {{kMBOk, kMBResultOk},
                        {kMBOkCancel, kMBResultCancel},
                        {kMBYesNoCancel, kMBResultCancel},
                        {kMBYesNo, kMBResultNo},
                        {kMBRetryCancel, kMBResultCancel},
                        {kMBYesNo | 0x30, kMBResultNo}};  // with an icon flag
  IControl c(Rect(), -1);
  // Cancel is the answer wherever the box would offer it, otherwise No, and OK only when it is the
  // sole button. The 0x30 case shows that extra bits must not disturb the choice of buttons.
  for (const Case& k : cases) {
    int answers = 0;
    // -1 is none of the expected answers, so a callback that never ran cannot pass for one.
    MessageBoxResult got = -1;
    c.ShowMessageBox("text", "Info", k.type, [&](MessageBoxResult r) {
      ++answers;
      got = r;
    });
    // The count is read straight after the call, so the answer must arrive before ShowMessageBox
    // returns, and only once.
    EXPECT_EQ(answers, 1) << k.type;
    EXPECT_EQ(got, k.expected) << k.type;
  }
  c.ShowMessageBox("text", "Info", kMBOk, nullptr);  // an empty callback is fine
}
