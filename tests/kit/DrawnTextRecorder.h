#pragma once
// Records every line of text the text layer draws while it exists (its text, measured width
// and rectangle), for tests that hold drawn texts against their rectangles. One at a time; GUI
// thread.
#include <vector>

#include "WDL/IPlug/drawing/vgraphics_text.h"

namespace vtrtest {

class DrawnTextRecorder
{
public:
  DrawnTextRecorder()
  {
    SetDrawnTextObserver(
        [](void* user, const DrawnTextLine& line) { static_cast<DrawnTextRecorder*>(user)->lines.push_back(line); },
        this);
  }
  ~DrawnTextRecorder() { SetDrawnTextObserver(nullptr, nullptr); }
  DrawnTextRecorder(const DrawnTextRecorder&) = delete;
  DrawnTextRecorder& operator=(const DrawnTextRecorder&) = delete;

  std::vector<DrawnTextLine> lines;
};

}  // namespace vtrtest
