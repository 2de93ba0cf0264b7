#pragma once
// Control groups: a tree of rectangular regions of the GUI. Each group knows its bounds, the
// controls attached while it was open, its child groups and, for every control and every child
// group, anchor codes that say how it follows the group's edges. Moving an edge re-lays out the
// controls by their anchors and moves or stretches the child groups by theirs; hiding or graying
// a group hides or grays everything in and below it, and a group stays hidden or grayed while any
// ancestor is.
//
// Controls are never placed directly: groups move them through the layout that the resize
// control records (IGraphicsResize), so that later rescaling keeps the moved positions.
//
// Threads: GUI thread only; no lock.
#include <cstdint>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"

class IPlugBase;
class IControl;
class IGraphics;

// How a control or a child group follows its group's edges. B = the group's bounds, L = its
// layout bounds, S = the control's recorded rect, C = its current rect, o = the anchor offset.
enum ControlAnchor : int32_t {
  kAnchorAllEdges = 0,          // shorthand for 1, 2, 3, 4
  kAnchorLeftEdge = 1,          // left = S.L - L.L + B.L + o
  kAnchorTopEdge = 2,           // top = S.T - L.T + B.T + o
  kAnchorRightEdge = 3,         // right = B.R - (L.R - S.R) + o
  kAnchorBottomEdge = 4,        // bottom = B.B - (L.B - S.B) + o
  kAnchorMoveWithLeft = 5,      // x = S.L - L.L + B.L + o, size kept
  kAnchorMoveWithTop = 6,       // y = S.T - L.T + B.T + o
  kAnchorMoveWithRight = 7,     // x = B.R - (L.R - S.L) + o
  kAnchorMoveWithBottom = 8,    // y = B.B - (L.B - S.T) + o
  kAnchorCenterVertical = 9,    // stays vertically centred
  kAnchorCenterHorizontal = 10, // stays horizontally centred
  kAnchorLeftProportional = 11,
  kAnchorTopProportional = 12,
  kAnchorRightProportional = 13,
  kAnchorBottomProportional = 14,
};

// One control of a group, with the rects it had when it was added and its anchors.
struct ControlGroupEntry {
  IControl* control = nullptr;  // not owned
  Rect drawRect;
  Rect targetRect;
  std::vector<int32_t> anchors;
  std::vector<float> offsets;  // one per anchor, GUI units
};

class ControlGroup {
public:
  // A root group of plug's GUI (parent null) or a child group. Use IGraphics::CreateControlGroup
  // or AddChildGroup rather than constructing directly.
  ControlGroup(IPlugBase* owner, ControlGroup* parent, IGraphics* graphics);
  // Deletes the child groups (recursively); never touches the controls.
  ~ControlGroup();
  ControlGroup(const ControlGroup&) = delete;
  ControlGroup& operator=(const ControlGroup&) = delete;

  // ---- Structure ----
  // A new child group with the same owner, appended and returned.
  ControlGroup* AddChildGroup();
  // Pushes this group on its root's open-group stack: controls attached while it is on top join
  // it.
  void Begin();
  // Removes this group from its root's open-group stack (of two adjacent entries only the first
  // goes). A group not on the stack changes nothing.
  void End();
  // Adds an anchor to the control added last (code 0 adds 1, 2, 3, 4 with the same offset).
  // Nothing when the group has no control.
  void AddControlAnchor(int code, float offset = 0.0f);
  // Adds a group anchor code to this group (code 0 adds 1, 2, 3, 4).
  void AddGroupAnchor(int code);
  void EnableKeepInsideParent() { mKeepInsideParent = true; }
  // Step of IGraphics::AttachControl: control joins this group; the bounds become the union of
  // the group's controls clipped to the window, and grow up the tree.
  void AddControl(IControl* control);
  // For every ancestor: layout bounds = union(layout bounds, r); bounds = initial = that.
  void ExtendBounds(const Rect& r);

  // ---- Layout ----
  void MoveHorizontally(float dx);
  void MoveVertically(float dy);
  void MoveToX(float x);
  void MoveTopEdge(float dy);
  void MoveRightEdge(float dx);
  void MoveBottomEdge(float dy);
  // Re-places the group's own controls after a translation (keeping sizes).
  void MoveControls();
  // Re-places the group's own controls by their anchors after an edge move.
  void ApplyAnchors();

  // ---- Visibility ----
  void Hide();
  void Show();
  void GrayOut();
  void HideAll();
  void ShowOwnControls();
  void GrayOwnControls();
  void UngrayOwnControls();
  void GrayAll();
  // Hides this subtree while this group or an ancestor is hidden; otherwise shows its own
  // controls and recurses into the children.
  void ApplyVisibility();
  // The same for the grayed flag.
  void ApplyGrayState();
  // To undo a gray-out the owner clears the flag and calls ApplyGrayState.
  void SetGrayedFlag(bool grayed) { mGrayed = grayed; }
  void SetHiddenFlag(bool hidden) { mHidden = hidden; }

  // ---- State ----
  IPlugBase* GetOwner() const { return mOwner; }
  ControlGroup* GetParent() const { return mParent; }
  ControlGroup* GetRoot();
  const Rect& GetBounds() const { return mBounds; }
  const Rect& GetLayoutBounds() const { return mLayoutBounds; }
  const Rect& GetInitialBounds() const { return mInitialBounds; }
  const Rect& GetSavedBounds() const { return mSavedBounds; }
  const std::vector<ControlGroup*>& GetChildren() const { return mChildren; }
  const std::vector<ControlGroupEntry>& GetEntries() const { return mControls; }
  const std::vector<int32_t>& GetGroupAnchors() const { return mGroupAnchors; }
  // The top of the open-group stack (roots only); null when empty.
  ControlGroup* GetOpenGroup() const;
  bool IsHidden() const { return mHidden; }
  bool IsGrayed() const { return mGrayed; }
  // Whether this group or any ancestor has the flag.
  bool IsHiddenInTree() const;
  bool IsGrayedInTree() const;

private:
  void KeepInsideRestore();
  void KeepInsideClamp();
  bool KeepInsideActive() const;
  // Applies one anchor code to one rect kind (1 draw, 2 target) of an entry's control.
  void ApplyAnchor(const ControlGroupEntry& entry, int code, float offset, int which,
                   const Rect& recorded);

  IPlugBase* mOwner = nullptr;
  Rect mBounds{999999.0f, 999999.0f, 0.0f, 0.0f};
  Rect mLayoutBounds;
  Rect mInitialBounds;
  std::vector<ControlGroup*> mChildren;
  std::vector<ControlGroupEntry> mControls;
  std::vector<ControlGroup*> mOpenStack;
  std::vector<int32_t> mGroupAnchors;
  ControlGroup* mParent = nullptr;
  bool mHidden = false;
  bool mGrayed = false;
  Rect mSavedBounds;
  bool mKeepInsideParent = false;
  bool mClamping = false;
  bool mRestoring = false;
  // The GUI the group belongs to (window size for the bounds clip); not owned.
  IGraphics* mGraphics = nullptr;
};
