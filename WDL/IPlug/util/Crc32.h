#pragma once
// CRC-32 (ISO-HDLC / IEEE 802.3, as zlib computes it: reflected polynomial 0xEDB88320, preset
// all ones, result complemented). Used by the stored-file container of presets and settings.
// Reentrant, no state, any thread.
#include <cstddef>
#include <cstdint>
#include <string>

// Returns the running CRC-32 value continued over the bytes; 0 starts a fresh checksum, and
// feeding a buffer in pieces gives the same result as one call (as zlib's running crc32).
uint32_t Crc32Accumulate(uint32_t running, const void* bytes, size_t length);

// Returns the CRC-32 of the text's bytes as eight lower-case hexadecimal digits, most
// significant first ("abc" gives "352441c2", "" gives "00000000").
std::string Crc32Hex(const std::string& text);
