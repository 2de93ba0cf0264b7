#pragma once
// The pill that shows the selected time range ("hh:mm:ss - hh:mm:ss", cross-fading into
// "DISMISS" under the pointer) and removes the selection when clicked. Its timer tick is what
// hands a new or changed range to the engine's range recalculation, whose results the readouts
// then show. GUI thread.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"

class GraphSelection;
class MeterAccess;

class RecalculateSelectionIndicator : public IControl
{
public:
  RecalculateSelectionIndicator(MeterAccess& meter, GraphSelection& selection, const Rect& rect);
  ~RecalculateSelectionIndicator() override;

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  bool IsHit(float x, float y) override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  void OnInit() override;

  // The range text of two history indices ("%02i:%02i:%02i - %02i:%02i:%02i").
  static std::string RangeText(int32_t start, int32_t end);

  AnimationNode visibility, hover;

private:
  MeterAccess& mMeter;
  GraphSelection& mSelection;
  // The range the last draw printed: the graphs store a new range without telling any control,
  // so the tick compares (a drag goes on changing the range after the pill has faded in).
  int32_t mDrawnStart = -1, mDrawnEnd = -1;
};
