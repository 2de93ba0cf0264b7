/*
 * Reads names and metrics out of a font file held in memory. Parse picks the face from the leading
 * tag, walks its table directory to record the offsets of four tables, then reads the metrics and
 * calls GetName for the family and style. Each read at an offset taken from the file is preceded
 * by a Has check, while U16 and U32 check nothing themselves. The record keeps pointers into the
 * caller's bytes, so these must outlive any later GetName call on it.
 */
#include "WDL/IPlug/drawing/FontFileInfo.h"

#include <cstring>

namespace {

// Big-endian readers that refuse to look past the end of the data.
bool Has(size_t size, uint64_t offset, uint64_t count) {
  // Subtracting after the first test avoids the overflow that offset + count could have. With size
  // 100 and offset 96, a count of 4 passes and 5 fails.
  return offset <= size && count <= size - offset;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t U32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Lead byte first, then six bits per following byte: 0xE9 becomes C3 A9. Surrogates are not
// filtered here, so the caller must replace them beforehand.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Bytes of the smallest table that can hold the fields read from it.
constexpr uint32_t kHeadNeeded = 46;  // mac style at 44..45
constexpr uint32_t kHheaNeeded = 10;  // line gap at 8..9
constexpr uint32_t kNameNeeded = 6;   // header up to the storage offset

}  // namespace

std::string FontFileInfo::GetName(const uint8_t* file, size_t size, uint32_t nameTable,
                                  int nameId, bool windows) {
  std::string out;
  if (!file || nameTable == 0 || !Has(size, nameTable, kNameNeeded)) return out;
  const uint8_t* t = file + nameTable;
  const uint32_t count = U16(t + 2);
  const uint32_t storage = U16(t + 4);
  const uint16_t platform = windows ? 3 : 1;
  const uint16_t encoding = windows ? 1 : 0;
  const uint16_t language = windows ? 1033 : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Records are 12 bytes each after the 6-byte header, so record 2 starts 30 bytes into the
    // table. The 64-bit sum cannot wrap, even with a large table offset.
    const uint64_t rec = uint64_t(nameTable) + 6 + uint64_t(i) * 12;
    if (!Has(size, rec, 12)) break;  // records beyond the data count as missing
    const uint8_t* r = file + rec;
    if (U16(r) != platform || U16(r + 2) != encoding || U16(r + 4) != language ||
        U16(r + 6) != nameId)
      continue;
    const uint32_t length = U16(r + 8);
    // The string offset counts from the storage area, which itself counts from the start of the
    // naming table.
    const uint64_t at = uint64_t(nameTable) + storage + U16(r + 10);
    if (!Has(size, at, length)) return out;  // string outside the data: absent
    const uint8_t* s = file + at;
    if (!windows) return std::string(reinterpret_cast<const char*>(s), length);
    // Steps through whole 16-bit units; an odd last byte is ignored.
    for (uint32_t k = 0; k + 1 < length; k += 2) {
      uint32_t unit = U16(s + k);
      if (unit >= 0xD800 && unit < 0xDC00 && k + 3 < length) {
        const uint32_t low = U16(s + k + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
          // step of 2 skips the low half, which would otherwise be read again as a lone surrogate.
          AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          k += 2;
          continue;
        }
      }
      if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;  // lone surrogate
      AppendUtf8(out, unit);
    }
    return out;
  }
  return out;
}

std::string FontFileInfo::GetName(int nameId, bool windows) const {
  if (!data) return std::string();
  return GetName(fileData, fileSize, nameOffset, nameId, windows);
}

FontFileInfo FontFileInfo::Parse(const void* dataIn, size_t size, int faceIndex) {
  FontFileInfo info;
  const uint8_t* file = static_cast<const uint8_t*>(dataIn);
  if (!file || !Has(size, 0, 4) || faceIndex < 0) return info;

  uint64_t dir = 0;
  const uint32_t tag = U32(file);
  if (tag == 0x00010000u || std::memcmp(file, "typ1", 4) == 0 || std::memcmp(file, "OTTO", 4) == 0 ||
      std::memcmp(file, "1\0\0\0", 4) == 0 || std::memcmp(file, "\x01\0\0\0", 4) == 0) {
    if (faceIndex != 0) return info;
    dir = 0;
  } else if (std::memcmp(file, "ttcf", 4) == 0) {
    if (!Has(size, 0, 12)) return info;
    const uint32_t version = U32(file + 4);
    if (version != 0x00010000u && version != 0x00020000u) return info;
    const uint32_t faces = U32(file + 8);
    if (static_cast<uint32_t>(faceIndex) >= faces) return info;
    // The collection header is 12 bytes, followed by one 4-byte directory offset per face, so face
    // 2 has its slot at byte 20. That offset counts from the start of the file.
    const uint64_t slot = 12 + uint64_t(faceIndex) * 4;
    if (!Has(size, slot, 4)) return info;
    dir = U32(file + slot);
  } else {
    return info;
  }
  if (!Has(size, dir, 12)) return info;

  // From here on the record counts as a font, even if tables turn out to be missing. The file
  // pointer and size must be set before the GetName calls below, which read through them.
  info.data = file + dir;
  info.fileData = file;
  info.fileSize = size;

  const uint32_t tables = U16(file + dir + 4);
  // These three arrays run in parallel: the tag, the least length accepted and the field that
  // receives the offset. The last table needs no bytes because nothing is read from it.
  const char* wanted[4] = {"head", "name", "hhea", "fdsc"};
  const uint32_t needed[4] = {kHeadNeeded, kNameNeeded, kHheaNeeded, 0};
  uint32_t* slots[4] = {&info.headOffset, &info.nameOffset, &info.hheaOffset, &info.fdscOffset};
  for (int w = 0; w < 4; ++w) {
    for (uint32_t i = 0; i < tables; ++i) {
      const uint64_t rec = dir + 12 + uint64_t(i) * 16;
      if (!Has(size, rec, 16)) break;
      if (std::memcmp(file + rec, wanted[w], 4) != 0) continue;
      const uint32_t off = U32(file + rec + 8);
      const uint32_t len = U32(file + rec + 12);
      // A table that lies (partly) outside the data, or is too short for what we read from
      // it, counts as missing.
      if (off != 0 && Has(size, off, len) && len >= needed[w] && Has(size, off, needed[w]))
        *slots[w] = off;
      // The first record with the tag decides; a later duplicate is not tried, even when this one
      // was rejected.
      break;
    }
  }

  // Names and metrics are filled only when all three tables were accepted, otherwise they keep
  // their empty and zero defaults. The minimum lengths checked above cover the fixed offsets read
  // here.
  if (info.headOffset && info.nameOffset && info.hheaOffset) {
    const uint8_t* head = file + info.headOffset;
    const uint8_t* hhea = file + info.hheaOffset;
    info.unitsPerEm = U16(head + 18);
    info.macStyle = U16(head + 44);
    info.family = info.GetName(1, true);
    // The Macintosh name is used only when the Windows one is absent or empty, and its bytes are
    // not converted to UTF-8.
    if (info.family.empty()) info.family = info.GetName(1, false);
    info.style = info.GetName(2, true);
    if (info.style.empty()) info.style = info.GetName(2, false);
    // The cast restores the sign of the 16-bit value: 0xFF38 reads as -200.
    info.ascender = static_cast<int16_t>(U16(hhea + 4));
    info.descender = static_cast<int16_t>(U16(hhea + 6));
    info.lineGap = static_cast<int16_t>(U16(hhea + 8));
  }
  return info;
}
