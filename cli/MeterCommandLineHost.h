#pragma once
// Binds the interface vtr2 drives (CommandLineMeter) to the meter object built for this
// deliverable (CreateMeter), the analysis job and the report exporter; no control is built for
// analysing or exporting.
//
// Threads: built, used and destroyed on the run's main thread.
#include <memory>

#include "cli/CommandLineMeter.h"

class MeterAccess;

// Builds the meter object under the construction lock and returns the interface bound to it.
// Throws when the meter cannot be built.
std::unique_ptr<CommandLineMeter> MakeMeterCommandLineHost();

// The meter behind an interface returned by MakeMeterCommandLineHost (tests); null for any
// other implementation.
MeterAccess* MeterOfHost(CommandLineMeter& host);
