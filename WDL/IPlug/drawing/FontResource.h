#pragma once
// Locating a font by name, and the UTF-16 to UTF-8 conversion that it and the file choosers use.
// The fonts a deliverable carries are embedded as data and registered by name with the font
// table; no font lives among module resources, so a name is found only as a file on disk.
#include <cstdint>
#include <string>

#include "WDL/IPlug/util/WDL_String.h"

enum : int32_t { kFontNotFound = 0, kFontFoundAsFile = 1, kFontFoundAsResource = 2 };

// Returns kFontFoundAsFile with out = name when name is the path of an existing file, else
// kFontNotFound with out unchanged (also for a null or empty name). module is accepted for the
// callers' sake and not used. Any thread.
int32_t LocateFontResource(const char* name, WDL_String& out, const void* module = nullptr);

// Replaces the string with the UTF-8 form of the UTF-16 text; an empty (or null) text, or a
// string that cannot hold the result, leaves the string empty. Any thread.
void SetUtf8FromWide(WDL_String& string, const char16_t* text);
void SetUtf8FromWide(WDL_String& string, const std::u16string& text);
