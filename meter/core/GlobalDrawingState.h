#pragma once
// One entry of the drawing-state stack that every product control shares: whole groups of
// controls (a pop-up window and its contents, the message box, a greyed drop-down) fade, grey
// and move together because each control picks its colours and transform through the top entry.
// The meter owns the stack and pushes the initial entry, so it is never empty.
//
// Plain data; GUI thread only.
#include <vector>

struct GlobalDrawingState
{
  // Clip box; the initial box clips nothing.
  float clipLeft = 0.0f;
  float clipTop = 0.0f;
  float clipRight = 1000000.0f;
  float clipBottom = 1000000.0f;
  float opacity = 1.0f;     // multiplies the alpha of colours
  float saturation = 1.0f;  // below 1 mixes colours towards grey
  float brightness = 1.0f;  // below 1 darkens colours
  float offsetX = 0.0f;     // translation, applied first
  float offsetY = 0.0f;
  float scaleX = 1.0f;      // scale about the pivot
  float scaleY = 1.0f;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
};

using GlobalDrawingStateStack = std::vector<GlobalDrawingState>;
