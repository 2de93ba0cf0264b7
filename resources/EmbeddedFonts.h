#pragma once
// The fonts the program carries, compiled into the binary at build time (no font file is read
// at run time). The bytes are constant and live for the whole process.

namespace vtr_resources {

struct EmbeddedFont {
  const char* name;           // registered name, e.g. "OpenSans-SemiBold"
  const unsigned char* data;  // the TTF file's bytes
  int size;                   // byte count
};

// Returns the carried Open Sans faces in table order ("OpenSans-Regular", "OpenSans-SemiBold",
// "OpenSans-SemiBoldItalic", "OpenSans-Bold", "OpenSans-ExtraBold"); *count (when given)
// receives their number. Any thread; the table is constant.
const EmbeddedFont* EmbeddedFontList(int* count);

// Returns the carried font registered under exactly this name (the Open Sans faces and the
// game's "PressStart2P"), or nullptr. Any thread.
const EmbeddedFont* FindEmbeddedFont(const char* name);

}  // namespace vtr_resources
