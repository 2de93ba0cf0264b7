// The three distribution displays, each linked to the reset button that clears it.
#include "meter/layout/LayoutDistributionDisplays.h"

#include "meter/gui/displays/DistributionDisplays.h"
#include "meter/gui/displays/ResetSwitch.h"

// Creates the display for one view and, when a reset button is given, registers the display with
// it through the setter for that type. Views other than 0 and 1 give the true-peak display. The
// caller still has to attach the result.
IControl* NewDistributionDisplay(MeterAccess& meter, int view, const Rect& rect, ResetSwitch* reset)
{
  switch (view)
  {
  case 0:
  {
    auto* d = new LoudnessDistributionDisplay(meter, rect);
    if (reset)
      reset->SetLoudnessDistributionDisplay(d);
    return d;
  }
  case 1:
  {
    auto* d = new PlrDistributionDisplay(meter, rect);
    if (reset)
      reset->SetPlrDistributionDisplay(d);
    return d;
  }
  default:
  {
    auto* d = new TruePeakDistributionDisplay(meter, rect);
    if (reset)
      reset->SetTruePeakDistributionDisplay(d);
    return d;
  }
  }
}
