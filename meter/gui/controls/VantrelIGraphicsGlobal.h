#pragma once
// The second base class, beside IControl, of the product's own controls: it holds the pointer
// to the shared drawing-state stack and picks colours and the transform through its top entry,
// so that whatever a start control pushes (a fade, a grey, a slide) reaches every control drawn
// after it until the matching pop. Framework controls (the knob base, the resize control) do
// not have it.
//
// Threads: GUI thread only (drawing).
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/core/GlobalDrawingState.h"

class IControl;
class IGraphics;

class VantrelIGraphicsGlobal
{
public:
  virtual ~VantrelIGraphicsGlobal() = default;

  // Stores the pointer to the shared stack (null: the control draws with the initial state).
  virtual void SetStateStack(GlobalDrawingStateStack* stack) { mStateStack = stack; }
  GlobalDrawingStateStack* GetStateStack() const { return mStateStack; }

  // Appends a copy of the top state; nothing without a stack. The caller pops it (PopState)
  // before its drawing ends.
  void PushState();
  // Removes the top state; the initial state is never removed.
  void PopState();
  // The top state; the initial state when no stack is shared (or it is empty).
  const GlobalDrawingState& TopState() const;
  // The top state for changing; null without a stack.
  GlobalDrawingState* MutableTopState();

  // The colour as the top state shows it: each of opacity, saturation and brightness acts only
  // when below 1.
  Color ApplyToColor(const Color& color) const;
  // Resets the drawing context's clip, moves the current transform by the top state's offset
  // and scales it about the pivot, then clips to the control's draw rectangle.
  void ApplyTransform(IControl& control);

  // The colour computation on an explicit state (what ApplyToColor does with the top one).
  static Color ApplyStateToColor(const GlobalDrawingState& state, const Color& color);

protected:
  GlobalDrawingStateStack* mStateStack = nullptr;
};

// Gives the shared stack to every attached control that has the mix-in, from the last control
// to the first. The GUI builder calls it once, after all controls are attached. GUI thread.
void ShareGlobalStateStack(IGraphics& graphics, GlobalDrawingStateStack& stack);
