#pragma once
// The one file format of user presets (the numbered files of the presets folder and exported
// "vtrpreset" files), "Settings-Global" and "App-Session": three LF-ended text lines and a
// binary payload.
//
//   <writer's StateVersion in decimal> LF <name> LF <check of the payload> LF <payload bytes>
//
// The check is the CRC-32 of the payload as 8 lower-case hex digits when the version is above
// 20505, else its 64-bit FNV-1a hash as an unsigned decimal number. Only the payload is covered.
// Every deliverable reads and writes the same files.
//
// These functions keep no state and take no lock; any thread but the audio thread (they touch
// files and allocate).
#include <cstddef>
#include <cstdint>
#include <string>

class StateChunk;

// The last version whose files carry the FNV-1a check; later versions write CRC-32.
inline constexpr int32_t kLastFnvCheckVersion = 20505;
// Files larger than this are not containers of this program (a parameter block is under 2 kB,
// the global settings under 4 kB); they are refused before anything is read into memory.
inline constexpr size_t kMaxStoredFileBytes = size_t(16) << 20;
// How much of a file ReadStoredFileName reads: the name line of a real container is short.
inline constexpr size_t kStoredFileNamePrefixBytes = size_t(64) << 10;

// Returns the 64-bit FNV-1a hash of the bytes (offset basis 0xcbf29ce484222325, prime
// 0x100000001b3).
uint64_t StoredFileFnv1a64(const std::string& bytes);

// Returns the check line (without its LF) that a container of this version carries for the
// payload: CRC-32 hex above kLastFnvCheckVersion, else FNV-1a decimal.
std::string StoredFileCheckLine(int32_t version, const std::string& payload);

// Returns the decimal integer at the start of text as the version line is read: leading white
// space and one sign accepted, parsing stops at the first other character; 0 when there are no
// digits or the number does not fit a 32-bit signed integer.
int32_t ParseStoredFileNumber(const std::string& text);

// Builds the container bytes into out. Returns false (out unchanged) when the name holds an LF,
// which would shift every following line and make the file unreadable.
bool BuildStoredFileText(int32_t version, const std::string& name, const std::string& payload,
                         std::string& out);

// The parts of a container file.
struct StoredFileParts {
  int32_t version = 0;
  std::string versionLine;
  std::string name;
  std::string check;
  std::string payload;
};

// Splits the bytes of a file into its parts. Returns false for 0 or 1 bytes, or when fewer than
// two bytes follow the LF that ends the version line, the name line or the check line (a line
// running to the end of the file without an LF fails the same way). Does not verify the check.
bool SplitStoredFileText(const std::string& bytes, StoredFileParts& out);

// True when the check line equals, byte for byte, the check that the version line asks for.
bool StoredFileCheckMatches(const StoredFileParts& parts);

// Reads the whole file into out. False (out emptied) when it cannot be opened or read, is not a
// regular file, or is larger than maxBytes.
bool ReadStoredFileBytes(const std::string& path, std::string& out,
                         size_t maxBytes = kMaxStoredFileBytes);

// Replaces the file with the bytes: written to a temporary file beside it, flushed and renamed
// over the target, so a reader sees the old or the new complete file and a failed write leaves
// the old file in place. Does not create folders. Returns true only when the target now holds
// the bytes.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Reads and verifies a container. On success appends the payload to chunk, fills *name (when
// given; appended to what it holds) and returns true. On failure returns false with chunk
// unchanged; *name may already hold the name line, so callers use it only on success.
bool ReadStoredFile(const std::string& path, StateChunk& chunk, std::string* name = nullptr);
// The same for the bytes of a container file already in memory.
bool ReadStoredFileText(const std::string& bytes, StateChunk& chunk, std::string* name = nullptr);

// Reads only the name line into name (cleared first); the check is not verified. False when the
// file cannot be read or is too short to hold a name line.
bool ReadStoredFileName(const std::string& path, std::string& name);
// The same for the first bytes of a container file (ReadStoredFileName reads up to
// kStoredFileNamePrefixBytes of it).
bool StoredFileNameOf(const std::string& prefix, std::string& name);
