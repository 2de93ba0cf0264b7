#pragma once
// System font files found through fontconfig: the fallback families for the scripts the carried
// fonts lack.
#include <cstdint>
#include <string>
#include <vector>

// A system font file read whole into memory.
struct SystemFontFile {
  std::string family;
  std::string path;  // UTF-8
  std::vector<uint8_t> bytes;
};

// Returns the regular face of the installed family (normal weight, width and slant, or the
// closest of the family), read whole. Throws std::runtime_error: "Font family not found: " +
// family, "Selected font has no accessible file URL on this system", "HRESULT failed" (font
// configuration unavailable), "CreateFileW failed", "GetFileSizeEx failed or size invalid",
// "ReadFile failed or partial read". Any thread.
SystemFontFile LoadSystemFontFile(const std::string& family);

// The fallback families, in order, that stand for the system fonts of Japanese, Korean,
// simplified and traditional Chinese, the general UI face and Thai.
const std::vector<std::string>& DefaultFallbackFamilies();
