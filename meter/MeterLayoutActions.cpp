// The meter's operations that buttons of the window call: handed to the GUI builder, which gives
// each to its button.
#include "meter/Vantrel_Loudness_Meter.h"

MeterLayoutActions Vantrel_Loudness_Meter::MakeLayoutActions()
{
  MeterLayoutActions actions;
  return actions;
}
