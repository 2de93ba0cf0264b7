/*
 * Applies a shared stack of drawing states, holding opacity, saturation, brightness, scale and
 * offset, to colours and to a control's draw context. ShareGlobalStateStack hands one stack to all
 * controls of this type in a window, so a state pushed through one of them affects the others. The
 * stack belongs to the caller and must outlive its use by them. Without a stack, pushes and pops
 * do nothing and the initial state applies.
 */
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

#include <algorithm>
#include <cairo/cairo.h>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"

namespace {

const GlobalDrawingState kInitialState{};

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

void VantrelIGraphicsGlobal::PushState()
{
  if (!mStateStack)
    return;
  // An empty stack first gets a default entry, so the first push leaves two and its pop returns to
  // the defaults.
  if (mStateStack->empty())
    mStateStack->push_back(GlobalDrawingState());
  // A copy first: push_back may reallocate while its argument refers into the vector.
  const GlobalDrawingState top = mStateStack->back();
  mStateStack->push_back(top);
}

void VantrelIGraphicsGlobal::PopState()
{
  // The bottom entry is never removed, so surplus pops do no harm.
  if (mStateStack && mStateStack->size() > 1)
    mStateStack->pop_back();
}

const GlobalDrawingState& VantrelIGraphicsGlobal::TopState() const
{
  if (!mStateStack || mStateStack->empty())
    return kInitialState;
  return mStateStack->back();
}

// The pointer refers into the vector, so a later push can invalidate it. Null when there is no
// entry to change.
GlobalDrawingState* VantrelIGraphicsGlobal::MutableTopState()
{
  if (!mStateStack || mStateStack->empty())
    return nullptr;
  return &mStateStack->back();
}

Color VantrelIGraphicsGlobal::ApplyStateToColor(const GlobalDrawingState& s, const Color& color)
{
  // Single precision, as the state's factors are.
  Color c = color;
  if (s.opacity < 1.0f)
    c.A = Clamp255(static_cast<int32_t>(static_cast<float>(c.A) * s.opacity));
  if (s.saturation < 1.0f)
  {
    // k is the share of grey. At saturation 0.5, pure red (255, 0, 0) has grey 76.5 and becomes
    // (165, 38, 38).
    const float k = std::clamp(1.0f - s.saturation, 0.0f, 1.0f);
    const float grey = 0.3f * c.R + 0.59f * c.G + 0.11f * c.B;
    auto mix = [&](int32_t v) { return Clamp255(static_cast<int32_t>(v * (1.0f - k) + grey * k)); };
    c.R = mix(c.R);
    c.G = mix(c.G);
    c.B = mix(c.B);
    c.A = Clamp255(c.A);
  }
  if (s.brightness < 1.0f)
  {
    const float v = s.brightness;
    c.R = Clamp255(static_cast<int32_t>(c.R * v));
    c.G = Clamp255(static_cast<int32_t>(c.G * v));
    c.B = Clamp255(static_cast<int32_t>(c.B * v));
  }
  return c;
}

Color VantrelIGraphicsGlobal::ApplyToColor(const Color& color) const
{
  return ApplyStateToColor(TopState(), color);
}

void VantrelIGraphicsGlobal::ApplyTransform(IControl& control)
{
  DrawContext* ctx = control.GetDrawContext();
  if (!ctx)
    return;
  const GlobalDrawingState& s = TopState();
  // The clip is set again after the transform, so the control's rect is clipped where it now
  // appears. With pivot 100, scale 2 and offset 10, x = 100 moves to 110 and then to 120.
  ctx->ResetClip();
  // In this order a point is first moved by the offset, then scaled about the pivot.
  ctx->Translate(s.pivotX, s.pivotY);
  ctx->Scale(s.scaleX, s.scaleY);
  ctx->Translate(-s.pivotX, -s.pivotY);
  ctx->Translate(s.offsetX, s.offsetY);
  const Rect& r = control.GetDrawRect();
  ctx->Clip(r.L, r.T, r.W(), r.H());
}

void ShareGlobalStateStack(IGraphics& graphics, GlobalDrawingStateStack& stack)
{
  for (int i = graphics.GetControlCount() - 1; i >= 0; --i)
    if (auto* global = dynamic_cast<VantrelIGraphicsGlobal*>(graphics.GetControl(i)))
      global->SetStateStack(&stack);
}
