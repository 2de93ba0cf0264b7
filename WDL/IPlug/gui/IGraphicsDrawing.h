#pragma once
// Options of the IGraphics stroke and fill operations, and the conversion of a Pattern into a
// drawing-context source. The operations themselves are members of IGraphics.

#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;

struct StrokeOptions {
  float miterLimit = 10.f;
  bool preserve = false;  // keep the path after stroking
  int32_t cap = 0;        // 0 butt, 1 round, 2 square
  int32_t join = 0;       // 0 miter, 1 round, 2 bevel
};

struct FillOptions {
  int32_t fillRule = 0;   // 0 winding, 1 even-odd
  bool preserve = false;  // keep the path after filling
};

// Makes pattern the context's source with the over operator: solid from stop 0's colour, linear
// from the image of (0, 0) to the image of (0, 1) under the inverse transform, radial centred on
// the image of (0, 0) with the inverse's yy factor as radius; every stop's colour / 255.
// The thread that owns the context.
void ApplyPattern(DrawContext* context, const Pattern& pattern);
