// Control groups: membership while open, bounds, anchors applied by the edge movers, child group
// reactions, keep-inside-parent, and hidden / grayed states inherited down the tree.
#include <gtest/gtest.h>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;

namespace {

// A GUI with a background and a resize control, so that groups can move controls.
struct GroupGui : HeadlessGui {
  IGraphicsResize* resize;
  GroupGui() {
    // Added before any group is opened, so the background joins none and its 1390 x 630 never
    // widens a group's bounds.
    Add("bg", Rect(0, 0, 1390, 630));
    resize = new IGraphicsResize(&plug, gui);
    // Has to be in place before FinishBuild, since that call is what makes the resize control
    // record the layout that the edge movers work from.
    plug.SetResizeControl(resize);
  }
  // Ends the build: the resize control records every control's layout.
  void FinishBuild() { plug.AttachGui(gui); }
};

}  // namespace

// Each root keeps its own stack of open groups, and a new control joins the top group of each
// stack. One control can therefore belong to several trees at once, but to only one group within a
// tree.
TEST(ControlGroup, ControlsJoinTheInnermostOpenGroupOfEveryRoot) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  ControlGroup* other = h.gui->CreateControlGroup();
  root->Begin();
  LogControl* a = h.Add("a", Rect(10, 10, 20, 20));
  ControlGroup* inner = root->AddChildGroup();
  inner->Begin();
  other->Begin();
  LogControl* b = h.Add("b", Rect(30, 30, 40, 40));
  // inner closes before other although other was opened later. That works because the two sit on
  // different stacks; closing inner makes root the innermost open group again, which is where c
  // lands.
  inner->End();
  other->End();
  LogControl* c = h.Add("c", Rect(50, 50, 60, 60));
  root->End();
  LogControl* d = h.Add("d", Rect(70, 70, 80, 80));

  EXPECT_EQ(a->GetGroups(), (std::vector<ControlGroup*>{root}));
  // root is not listed for b, because only the innermost group takes the control. Its bounds still
  // cover b, through inner.
  EXPECT_EQ(b->GetGroups(), (std::vector<ControlGroup*>{inner, other}));
  EXPECT_EQ(c->GetGroups(), (std::vector<ControlGroup*>{root}));
  EXPECT_TRUE(d->GetGroups().empty());
  // Bounds are the union of the controls in and below the group.
  EXPECT_EQ(inner->GetBounds(), Rect(30, 30, 40, 40));
  // The right and bottom 60 come from c. d was added after the last End, so its 80 does not count.
  EXPECT_EQ(root->GetBounds(), Rect(10, 10, 60, 60));
  EXPECT_EQ(root->GetInitialBounds(), Rect(10, 10, 60, 60));
  EXPECT_EQ(other->GetBounds(), Rect(30, 30, 40, 40));
}

TEST(ControlGroup, BoundsAreClippedToTheWindowAndEndRemovesOnlyTheFirstOfAdjacentEntries) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  h.Add("wide", Rect(-20, 600, 1500, 700));
  // Clipping works on each side: left -20 becomes 0, right 1500 becomes 1390 and bottom 700
  // becomes 630. The bounds are already valid while the group is still open.
  EXPECT_EQ(root->GetBounds(), Rect(0, 600, 1390, 630));
  root->Begin();  // twice on the stack, adjacent
  root->End();
  EXPECT_EQ(root->GetOpenGroup(), root);
  root->End();
  EXPECT_EQ(root->GetOpenGroup(), nullptr);
  root->End();  // not on the stack: nothing happens
  EXPECT_EQ(root->GetOpenGroup(), nullptr);
}

TEST(ControlGroup, AnchorCodeZeroAddsTheFourEdgesWithTheSameOffset) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->AddControlAnchor(1, 0);  // no control yet: nothing
  root->Begin();
  h.Add("a", Rect(10, 10, 20, 20));
  // Offsets run parallel to the anchor codes, so expanding code 0 into 1 to 4 also stores the 5
  // four times. The earlier call with code 1 left no trace, as it had no control to attach to.
  root->AddControlAnchor(0, 5.0f);
  root->AddGroupAnchor(0);
  root->End();
  ASSERT_EQ(root->GetEntries().size(), 1u);
  EXPECT_EQ(root->GetEntries()[0].anchors, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(root->GetEntries()[0].offsets, (std::vector<float>{5, 5, 5, 5}));
  EXPECT_EQ(root->GetGroupAnchors(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(ControlGroup, RightEdgeMoveAppliesControlAnchorsAndChildGroupAnchors) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  LogControl* span = h.Add("span", Rect(0, 0, 400, 50));
  LogControl* stay = h.Add("stay", Rect(10, 60, 30, 80));
  LogControl* mover = h.Add("mover", Rect(100, 60, 150, 80));
  // The call names no control: it applies to the one added last, so it must directly follow that
  // Add. stay gets no anchor for this reason.
  root->AddControlAnchor(kAnchorMoveWithRight);
  LogControl* stretch = h.Add("stretch", Rect(200, 60, 300, 80));
  root->AddControlAnchor(kAnchorRightEdge);
  LogControl* centred = h.Add("centred", Rect(150, 90, 250, 100));
  root->AddControlAnchor(kAnchorCenterHorizontal);
  LogControl* prop = h.Add("prop", Rect(100, 110, 200, 120));
  // Anchors on one control add up, here one for each edge. Both edges scale with the group's
  // width, 500 / 400 = 1.25, so 100..200 becomes 125..250.
  root->AddControlAnchor(kAnchorLeftProportional);
  root->AddControlAnchor(kAnchorRightProportional);

  ControlGroup* cCentre = root->AddChildGroup();
  cCentre->Begin();
  LogControl* inCentre = h.Add("inCentre", Rect(150, 200, 250, 220));
  // A group anchor says how the group reacts to its parent's edge, while a control anchor says how
  // a control reacts to its own group's edge. inCentre needs no anchor of its own, because a group
  // that is shifted takes its controls along.
  cCentre->AddGroupAnchor(kAnchorCenterHorizontal);
  cCentre->End();
  ControlGroup* cMove = root->AddChildGroup();
  cMove->Begin();
  LogControl* inMove = h.Add("inMove", Rect(50, 250, 100, 270));
  cMove->AddGroupAnchor(kAnchorMoveWithRight);
  cMove->End();
  ControlGroup* cGrow = root->AddChildGroup();
  cGrow->Begin();
  LogControl* inGrow = h.Add("inGrow", Rect(300, 300, 350, 320));
  // Growing takes both kinds of anchor: the group anchor passes root's move on to cGrow's right
  // edge, and this one passes it on to inGrow. With the group anchor alone, inGrow would keep its
  // place as span does.
  cGrow->AddControlAnchor(kAnchorRightEdge);
  cGrow->AddGroupAnchor(kAnchorRightEdge);
  cGrow->AddGroupAnchor(kAnchorLeftEdge);  // a left-edge code never moves a child group
  cGrow->End();
  root->End();
  h.FinishBuild();

  ASSERT_EQ(root->GetBounds(), Rect(0, 0, 400, 320));
  // The argument is a distance, not a position: the edge goes from 400 to 500.
  root->MoveRightEdge(100);

  // The group's edge is moved, not worked out again from its controls: after the move the furthest
  // control, inGrow, ends at 450, yet the bounds reach 500.
  EXPECT_EQ(root->GetBounds(), Rect(0, 0, 500, 320));
  EXPECT_EQ(root->GetLayoutBounds(), root->GetBounds());
  EXPECT_EQ(span->GetDrawRect(), Rect(0, 0, 400, 50)) << "no anchor: keeps its place";
  EXPECT_EQ(stay->GetDrawRect(), Rect(10, 60, 30, 80));
  EXPECT_EQ(mover->GetDrawRect(), Rect(200, 60, 250, 80));
  EXPECT_EQ(mover->GetTargetRect(), Rect(200, 60, 250, 80));
  EXPECT_EQ(stretch->GetDrawRect(), Rect(200, 60, 400, 80));
  EXPECT_EQ(centred->GetDrawRect(), Rect(200, 90, 300, 100));
  EXPECT_EQ(prop->GetDrawRect(), Rect(125, 110, 250, 120));
  // Child groups: re-centred (centre 200 of 0..400 -> 250 of 0..500), moved, grown.
  EXPECT_EQ(cCentre->GetBounds(), Rect(200, 200, 300, 220));
  EXPECT_EQ(inCentre->GetDrawRect(), Rect(200, 200, 300, 220));
  EXPECT_EQ(cMove->GetBounds(), Rect(150, 250, 200, 270));
  EXPECT_EQ(inMove->GetDrawRect(), Rect(150, 250, 200, 270));
  EXPECT_EQ(cGrow->GetBounds(), Rect(300, 300, 450, 320));
  EXPECT_EQ(inGrow->GetDrawRect(), Rect(300, 300, 450, 320));

  // The positions are kept in the resize control's record, so the next move starts from them.
  root->MoveRightEdge(-100);
  EXPECT_EQ(mover->GetDrawRect(), Rect(100, 60, 150, 80));
  EXPECT_EQ(stretch->GetDrawRect(), Rect(200, 60, 300, 80));
  EXPECT_EQ(*h.resize->GetRecordedDrawRect(mover), mover->GetDrawRect());
}

TEST(ControlGroup, BottomAndTopEdgeMovesAndVerticalCentring) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  h.Add("span", Rect(0, 0, 100, 400));
  LogControl* bottomFollow = h.Add("bottomFollow", Rect(10, 300, 20, 350));
  // Only the bottom edge follows, so 300..350 stretches to 300..450. The move anchor on the next
  // control shifts both edges and keeps its height of 30.
  root->AddControlAnchor(kAnchorBottomEdge);
  LogControl* bottomMove = h.Add("bottomMove", Rect(30, 350, 40, 380));
  root->AddControlAnchor(kAnchorMoveWithBottom);
  LogControl* vcentre = h.Add("vcentre", Rect(50, 150, 60, 250));
  root->AddControlAnchor(kAnchorCenterVertical);
  ControlGroup* child = root->AddChildGroup();
  child->Begin();
  LogControl* inChild = h.Add("inChild", Rect(70, 100, 80, 120));
  child->AddGroupAnchor(kAnchorMoveWithBottom);
  child->End();
  root->End();
  h.FinishBuild();

  root->MoveBottomEdge(100);
  EXPECT_EQ(bottomFollow->GetDrawRect(), Rect(10, 300, 20, 450));
  EXPECT_EQ(bottomMove->GetDrawRect(), Rect(30, 450, 40, 480));
  EXPECT_EQ(vcentre->GetDrawRect(), Rect(50, 200, 60, 300)) << "centre 200 of 0..400 -> 250 of 0..500";
  EXPECT_EQ(inChild->GetDrawRect(), Rect(70, 200, 80, 220));

  // A move of the whole group shifts everything by the full distance, whatever the anchors:
  // vcentre goes down by 10, not by half of it as it would for an edge move.
  root->MoveVertically(10);
  EXPECT_EQ(root->GetBounds(), Rect(0, 10, 100, 510));
  EXPECT_EQ(vcentre->GetDrawRect(), Rect(50, 210, 60, 310));
  EXPECT_EQ(inChild->GetDrawRect(), Rect(70, 210, 80, 230)) << "children move with the group";
}

TEST(ControlGroup, AnchorsDoNothingBeforeTheLayoutIsRecorded) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  h.Add("span", Rect(0, 0, 400, 50));
  LogControl* mover = h.Add("mover", Rect(100, 60, 150, 80));
  root->AddControlAnchor(kAnchorMoveWithRight);
  root->End();
  // FinishBuild has not been called, so there is no recorded layout to start from. The same anchor
  // and distance take mover to 200..250 in the right edge test.
  root->MoveRightEdge(100);
  EXPECT_EQ(mover->GetDrawRect(), Rect(100, 60, 150, 80));
}

TEST(ControlGroup, KeepInsideParentClampsAndLaterReturnsToItsOwnPosition) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  h.Add("span", Rect(0, 0, 400, 50));
  ControlGroup* child = root->AddChildGroup();
  child->Begin();
  LogControl* inChild = h.Add("inChild", Rect(300, 100, 380, 120));
  child->AddGroupAnchor(kAnchorMoveWithRight);
  child->EnableKeepInsideParent();
  child->End();
  root->End();
  h.FinishBuild();

  // root shrinks to 0..90. The child is pushed back in by shifting, not by cutting, so it keeps
  // its width of 80 and ends at 0..80.
  root->MoveRightEdge(-310);  // the child would go to -10..70
  EXPECT_EQ(child->GetBounds(), Rect(0, 100, 80, 120));
  EXPECT_EQ(inChild->GetDrawRect(), Rect(0, 100, 80, 120));
  // The saved bounds hold the position the child would have without the clamp.
  EXPECT_EQ(child->GetSavedBounds(), Rect(-10, 100, 70, 120));
  // The way back starts from the saved position: -10 + 310 = 300. Starting from the clamped 0
  // would leave the child 10 too far right. Once it fits again, the saved bounds are emptied.
  root->MoveRightEdge(310);
  EXPECT_EQ(child->GetBounds(), Rect(300, 100, 380, 120));
  EXPECT_EQ(inChild->GetDrawRect(), Rect(300, 100, 380, 120));
  EXPECT_TRUE(child->GetSavedBounds().Empty());
}

TEST(ControlGroup, HiddenAndGrayedStatesAreInheritedDownTheTree) {
  GroupGui h;
  ControlGroup* root = h.gui->CreateControlGroup();
  root->Begin();
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10));
  ControlGroup* child = root->AddChildGroup();
  child->Begin();
  LogControl* b = h.Add("b", Rect(20, 0, 30, 10));
  ControlGroup* grandchild = child->AddChildGroup();
  grandchild->Begin();
  LogControl* c = h.Add("c", Rect(40, 0, 50, 10));
  grandchild->End();
  child->End();
  ControlGroup* sibling = root->AddChildGroup();
  sibling->Begin();
  LogControl* d = h.Add("d", Rect(60, 0, 70, 10));
  sibling->End();
  root->End();

  root->Hide();
  EXPECT_TRUE(a->IsHidden() && b->IsHidden() && c->IsHidden() && d->IsHidden());
  // This clears only the child's own flag. What a control shows also depends on the groups above
  // it, so b appears later, when root is shown.
  child->Show();
  EXPECT_TRUE(b->IsHidden()) << "a shown child stays hidden while its parent is hidden";
  EXPECT_TRUE(c->IsHidden());
  // Hiding a group under a hidden parent changes nothing visible yet, but the flag is kept and
  // still holds d back after root is shown.
  sibling->Hide();
  root->Show();
  EXPECT_FALSE(a->IsHidden());
  EXPECT_FALSE(b->IsHidden());
  EXPECT_FALSE(c->IsHidden());
  EXPECT_TRUE(d->IsHidden()) << "its own hidden flag holds";

  // Graying spreads downwards only: c in the grandchild takes on the state and its alpha of 0.25,
  // while a in the parent group is untouched.
  child->GrayOut();
  EXPECT_TRUE(b->IsGrayed() && c->IsGrayed());
  EXPECT_FLOAT_EQ(c->GetGrayedAlpha(), 0.25f);
  EXPECT_FALSE(a->IsGrayed());
  grandchild->SetGrayedFlag(false);
  grandchild->ApplyGrayState();
  EXPECT_TRUE(c->IsGrayed()) << "still grayed through its parent";
  child->SetGrayedFlag(false);
  // Applying the state on child also updates the groups below it. c clears without a call on
  // grandchild, whose own flag is already false.
  child->ApplyGrayState();
  EXPECT_FALSE(b->IsGrayed());
  EXPECT_FALSE(c->IsGrayed());
  EXPECT_EQ(c->GetGrayedAlpha(), 1.0f);
  EXPECT_TRUE(c->IsDirty()) << "visibility and gray changes mark the controls for repainting";
}
