#pragma once
// Reading the table directory, naming table and metrics of a TrueType / OpenType font file
// (single font or collection). All reads are bounds-checked against the size passed in: a
// truncated or damaged file yields missing tables and empty names, never an out-of-range read.

#include <cstddef>
#include <cstdint>
#include <string>

struct FontFileInfo {
  // Start of the chosen face's table directory inside the file; nullptr when the bytes are not
  // a font or the face index is refused.
  const uint8_t* data = nullptr;
  // Offsets (from the start of the file) of the 'head', 'name', 'hhea' and 'fdsc' tables;
  // 0 when missing. 'fdsc' is only recorded.
  uint32_t headOffset = 0;
  uint32_t nameOffset = 0;
  uint32_t hheaOffset = 0;
  uint32_t fdscOffset = 0;
  std::string family;  // name ID 1
  std::string style;   // name ID 2
  uint16_t macStyle = 0;    // 'head' byte 44
  uint16_t unitsPerEm = 0;  // 'head' byte 18
  int16_t ascender = 0;     // 'hhea' bytes 4, 6, 8
  int16_t descender = 0;
  int16_t lineGap = 0;

  // The whole file the record was parsed from (offsets count from here) and its byte count.
  const uint8_t* fileData = nullptr;
  size_t fileSize = 0;

  // Returns the record of face `faceIndex` of the font file `data` (`size` bytes). Single fonts
  // accept only face 0; collections ("ttcf") any face below their face count. Unknown data or
  // a refused face give a record without data and with empty names. Any thread.
  static FontFileInfo Parse(const void* data, size_t size, int faceIndex);

  // Returns the text of naming-table record `nameId`: Windows (platform 3, encoding 1,
  // language 1033, UTF-16BE converted to UTF-8) or Macintosh (platform 1, encoding 0,
  // language 0, bytes as they are); empty when absent or outside the data. Any thread.
  std::string GetName(int nameId, bool windows) const;

  // The same lookup on raw file bytes with an explicit naming-table offset; empty text when
  // the table or the record lies outside the `size` bytes.
  static std::string GetName(const uint8_t* file, size_t size, uint32_t nameTableOffset,
                             int nameId, bool windows);
};
