#pragma once
// Building and destroying the meter object of this deliverable. Every construction and
// destruction of a meter object in the process takes one lock.
#include <memory>

#include "WDL/IPlug/util/ScopedCriticalSection.h"

class MeterAccess;

// The process-wide lock every construction and destruction of a meter object takes.
CriticalSection& MeterConstructionLock();

// Destroys a meter under the construction lock.
struct MeterDeleter
{
  void operator()(MeterAccess* meter) const;
};
using MeterHandle = std::unique_ptr<MeterAccess, MeterDeleter>;

// Builds the meter of this deliverable (its format class, default instance information) under
// the construction lock. Defined by each deliverable's meter build. Throws when the meter
// cannot be built. Constructing (GUI) thread.
MeterHandle CreateMeter();
