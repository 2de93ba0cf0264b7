#pragma once
// The common look of knobs, buttons and the message box's buttons: a rounded box, filled
// (buttons) or outlined with two small chevrons at its right end (knobs); a hover highlight that
// fades in and out; a slight scale-up of buttons under the pointer; the click ripple of buttons;
// the chevron turn of knobs under the pointer.
//
// The owner calls these operations from its own draw and mouse handlers and passes itself where
// the look needs the control; the animation nodes are attached to the GUI lazily with the owner
// as their owner, so a running node redraws it.
//
// Threads: GUI thread only.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;
class IControl;

class VKnobDesignVG
{
public:
  // Every member at its default; the nodes have their ranges, easings and durations but are not
  // attached yet.
  VKnobDesignVG();
  VKnobDesignVG(const VKnobDesignVG&) = delete;
  VKnobDesignVG& operator=(const VKnobDesignVG&) = delete;

  // The box in rect: knob style = outlined pill with chevrons (never scaled); otherwise a box of
  // radius 5 scaled from 97 % to 100 % by the hover value, filled or outlined. Remembers the
  // frame colour (fill with alpha 255 when filled, 178 when not) and the style.
  void DrawFrame(DrawContext& ctx, const Rect& rect, const Color& fill, bool knobStyle,
                 bool filled, const Color& outline);
  // Hover fill and ripple over the box of the last DrawFrame.
  void DrawHoverAndRipple(DrawContext& ctx, const Rect& rect);
  // Starts the click ripple at (x, y); a new click restarts a running ripple.
  void StartRipple(IControl& owner, float x, float y);
  // Pointer entered / left a knob: cursor, chevron turn and size.
  void StartKnobHover(IControl& knob);
  void EndKnobHover(IControl& knob);
  // The two chevrons of a knob frame (a = chevron size, m = right margin), stroked 2 wide in
  // the current source.
  void DrawKnobArrows(DrawContext& ctx, double a, const Rect& rect, double m);

  // Button hover as buttons and the message box drive it: the hover node in (unless it is
  // already going in) or out (unless already going out), attached to owner first.
  void HoverIn(IControl& owner);
  void HoverOut(IControl& owner);

  AnimationNode& Hover() { return mHover; }
  AnimationNode& ArrowAngle() { return mArrowAngle; }
  AnimationNode& ArrowScale() { return mArrowScale; }
  AnimationNode& RippleOpacity() { return mRippleOpacity; }
  AnimationNode& RippleSize() { return mRippleSize; }

  double clickX = 0.0;
  double clickY = 0.0;
  Color frameColor{255, 0, 0, 0};
  double rippleSizeDuration = 0.375;
  double rippleOpacityDuration = 0.375;
  double hoverFillFactor = 0.2;
  double opacity = 1.0;
  float lineWidth = 2.0f;
  bool knobStyle = false;

private:
  // The inset box and corner radius of a frame over rect in the remembered style.
  void FramePath(DrawContext& ctx, const Rect& rect, double& x, double& y, double& w, double& h,
                 double& radius) const;

  AnimationNode mHover;
  AnimationNode mArrowAngle;
  AnimationNode mArrowScale;
  AnimationNode mRippleOpacity;
  AnimationNode mRippleSize;
};

// Attaches node to the GUI once, with owner as its owner.
void AttachNodeTo(AnimationNode& node, IControl& owner);
// Starts the in phase unless the node is already going in; the out phase unless already out.
void StartInIfOut(AnimationNode& node);
void StartOutIfIn(AnimationNode& node);
// Sets the node's range, easing and in and out durations (seconds); the second form first
// attaches it to owner as AttachNodeTo does.
void SetUpNode(AnimationNode& node, double from, double to, int easing, double in, double out);
void SetUpNode(AnimationNode& node, IControl& owner, double from, double to, int easing, double in, double out);
// Runs the node towards its in end while condition holds (a theme, a hover, a switch state),
// towards its out end otherwise, leaving a phase already running that way alone.
void FollowCondition(AnimationNode& node, bool condition);
// The value of the control's plug-in parameter index; 0 without a plug-in or such a parameter.
double PlugParamValue(const IControl& control, int index);
// Sets the mouse cursor of the control's window; nothing without a GUI.
void SetControlCursor(IControl& control, int cursor);
