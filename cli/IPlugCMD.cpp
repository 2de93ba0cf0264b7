// Compile-time checks of the command-line format class: it can be instantiated (every host
// operation of the plug-in base is answered) and it answers as the tool's host identity says.
#include "cli/IPlugCMD.h"

#include <type_traits>

static_assert(!std::is_abstract_v<IPlugCMD>, "the command-line format class answers every host operation");
static_assert(std::has_virtual_destructor_v<IPlugCMD>, "plug-in objects are deleted through their base");
static_assert(IPlugCMD::kHostVersion == kPlugPackedVersion, "the tool's host version is its own version");
