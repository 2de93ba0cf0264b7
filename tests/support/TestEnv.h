#pragma once
// Helpers every test program may use. HOME, XDG_DATA_HOME and XDG_CONFIG_HOME already point at
// TempHome() when a test starts (see TestMain.cpp).
#include "kit/TemporaryHome.h"
