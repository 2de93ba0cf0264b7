#pragma once
// The spinner shown while the engine recalculates the selected range: it fades in while a
// selection exists and the recalculation runs, and out otherwise. GUI thread.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class GraphSelection;

class RecalculateLoadingAnimation : public IControl, public VantrelIGraphicsGlobal
{
public:
  RecalculateLoadingAnimation(const Rect& rect, GraphSelection& selection);
  ~RecalculateLoadingAnimation() override;

  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  void OnInit() override;

  AnimationNode fade;
  double phase = 0;

private:
  GraphSelection& mSelection;
};
