// The effect-parameters creation procedure. This file is compiled with the meter build of this
// deliverable, so it constructs the meter class itself on the AAX format class.
#include "WDL/IPlug/AAX/IPlugAAX.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/MeterFactory.h"

AAX_IEffectParameters* IPlugAAX_CreateEffectParameters()
{
  ScopedCriticalSection lock(&MeterConstructionLock());
  try
  {
    auto* meter = new Vantrel_Loudness_Meter(IPlugAAXInstanceInfo());
    return static_cast<AAX_CIPlugParameters*>(meter);
  }
  catch (...)
  {
    return nullptr;
  }
}
