#pragma once
// The number of parameters of the plug-in object, in a header of its own so that the meter's
// parameter table takes its length from it without including the plug-in base. The table checks
// at compile time that it holds one row per parameter.
inline constexpr int kPlugParamCount = 221;
