#pragma once
// Binds the interface vtr2 drives (CommandLineMeter) to the meter object: the meter built on
// the command-line format class, its preset and channel menus, its drop panel and its report
// exporter.
//
// Threads: built, used and destroyed on the run's main thread.
#include <memory>

#include "WDL/IPlug/util/ScopedCriticalSection.h"
#include "cli/CommandLineMeter.h"

class Vantrel_Loudness_Meter;

// The process-wide lock every construction of a meter object takes.
CriticalSection& MeterConstructionLock();

// Builds the meter object under the construction lock and returns the interface bound to it.
// Throws when the meter cannot be built.
std::unique_ptr<CommandLineMeter> MakeMeterCommandLineHost();

// The meter behind an interface returned by MakeMeterCommandLineHost (tests); null for any
// other implementation.
Vantrel_Loudness_Meter* MeterOfHost(CommandLineMeter& host);
