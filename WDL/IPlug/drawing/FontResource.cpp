#include "WDL/IPlug/drawing/FontResource.h"

#include <climits>
#include <cstring>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/TextHelpers.h"

int32_t LocateFontResource(const char* name, WDL_String& out, const void* /*module*/) {
  if (!name || !*name) return kFontNotFound;
  if (IsExistingFile(name)) {
    out.Set(name);
    return kFontFoundAsFile;
  }
  return kFontNotFound;
}

void SetUtf8FromWide(WDL_String& string, const std::u16string& text) {
  const std::string utf8 = WideToUtf8(text);
  if (utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX - 1)) {
    string.Set("");
    return;
  }
  // The string keeps text up to its first NUL, as the system's strings do.
  const size_t length = std::strlen(utf8.c_str());
  string.Set(utf8.c_str(), static_cast<int>(length));
  if (static_cast<size_t>(string.GetLength()) != length) string.Set("");  // could not be sized
}

void SetUtf8FromWide(WDL_String& string, const char16_t* text) {
  if (!text) {
    string.Set("");
    return;
  }
  SetUtf8FromWide(string, std::u16string(text));
}
