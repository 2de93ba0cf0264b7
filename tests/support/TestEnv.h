#pragma once
// Helpers every test program may use. HOME, XDG_DATA_HOME and XDG_CONFIG_HOME already point at
// TempHome() when a test starts.
#include <string>

namespace vtrtest {
// The temporary home folder of this test program (removed when it ends).
const std::string& TempHome();
// A new empty folder below TempHome(); empty string on failure.
std::string MakeTempDir(const std::string& tag);
}  // namespace vtrtest
