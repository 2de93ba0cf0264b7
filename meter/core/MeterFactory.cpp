/*
 * Keeps one process-wide lock, created on first use, and deletes meters while holding it.
 */
#include "meter/core/MeterFactory.h"

#include "meter/core/MeterAccess.h"

CriticalSection& MeterConstructionLock()
{
  static CriticalSection section;
  return section;
}

void MeterDeleter::operator()(MeterAccess* meter) const
{
  ScopedCriticalSection lock(&MeterConstructionLock());
  delete meter;
}
