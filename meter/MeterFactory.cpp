// The meter of this deliverable, built on its format class.
#include "meter/core/MeterFactory.h"

#include "meter/Vantrel_Loudness_Meter.h"

MeterHandle CreateMeter()
{
  ScopedCriticalSection lock(&MeterConstructionLock());
  return MeterHandle(new Vantrel_Loudness_Meter());
}
