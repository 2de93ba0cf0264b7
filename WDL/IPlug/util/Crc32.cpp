/*
 * Computes the checksum eight bytes per step with tables built at compile time, then takes the
 * last 0 to 7 bytes singly through table 0.
 */
#include "WDL/IPlug/util/Crc32.h"

#include <array>

namespace {
using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Slice-by-8 tables: table 0 is the classic byte table of the reflected polynomial, table k
// advances a byte that stands k positions further back.
constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  // Each entry is the previous table's pushed through one more zero byte, which needs table 0
  // complete.
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();
}  // namespace

uint32_t Crc32Accumulate(uint32_t running, const void* bytes, size_t length) {
  if (!bytes || length == 0) return running;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  // Undoes the complement of an earlier result so that pieces chain; 0 becomes the all-ones
  // preset.
  uint32_t c = ~running;
  while (length >= 8) {
    // Shifts give the same byte order on any host; only the first four bytes meet the running
    // value.
    const uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                             uint32_t(p[3]) << 24);
    const uint32_t hi = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 |
                        uint32_t(p[7]) << 24;
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    length -= 8;
  }
  while (length--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return ~c;
}

std::string Crc32Hex(const std::string& text) {
  const uint32_t crc = Crc32Accumulate(0, text.data(), text.size());
  static const char kDigits[] = "0123456789abcdef";
  std::string out(8, '0');
  // i = 0 shifts by 28 for the top digit, i = 7 by 0 for the last.
  for (int i = 0; i < 8; ++i) out[size_t(i)] = kDigits[(crc >> (28 - 4 * i)) & 0xF];
  return out;
}
