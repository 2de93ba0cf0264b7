#pragma once
// The distribution display of a view (0 loudness, 1 dynamics, 2 true peak), linked to the reset
// button (may be null) so that a reset clears it.
#include "WDL/IPlug/util/IPlugStructs.h"

class IControl;
class MeterAccess;
class ResetSwitch;

IControl* NewDistributionDisplay(MeterAccess& meter, int view, const Rect& rect, ResetSwitch* reset);
