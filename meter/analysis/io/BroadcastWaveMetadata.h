#pragma once
// The Broadcast Wave (bext, version 2) metadata of normalised files: the loudness of the
// normalised audio, a basic SMPTE UMID and an originator reference, laid out in the field order
// of EBU Tech 3285 (602 bytes with an empty coding history).
//
// Pure data and functions; each output file gets its own record. Any thread.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "meter/analysis/normalization/MeasuredLoudness.h"

// Size of the bext chunk's payload with an empty coding history.
inline constexpr size_t kBextChunkSize = 602;

// The bext record, fields in the order of the chunk.
struct BextRecord
{
  char description[256] = {};
  char originator[32] = {};
  char originatorReference[32] = {};
  char originationDate[10] = {};  // yyyy-mm-dd
  char originationTime[8] = {};   // hh:mm:ss
  uint64_t timeReference = 0;     // samples since midnight of the source, or 0
  uint16_t version = 2;
  uint8_t umid[64] = {};
  int16_t loudnessValue = 0;         // LUFS x 100
  int16_t loudnessRange = 0;         // LU x 100
  int16_t maxTruePeakLevel = 0;      // dBTP x 100
  int16_t maxMomentaryLoudness = 0;  // LUFS x 100
  int16_t maxShortTermLoudness = 0;  // LUFS x 100
};

// The moment a record is made: local time (or none) and the wall clock.
struct BextClock
{
  bool haveLocalTime = false;
  std::tm local{};            // valid when haveLocalTime
  int64_t unixMillis = 0;     // milliseconds since 1970-01-01 UTC
  int64_t unixSeconds = 0;    // seeds the originator reference's digits
  int64_t processId = 0;

  // The current moment and this process.
  static BextClock Now();
};

// Returns the 32-byte basic UMID: the 12-byte label 06 0E 2B 34 01 01 01 05 01 01 01 00, the
// length 0x0D, the low 24 bits of unixMillis (most significant byte first) as instance number,
// and 16 material bytes, each the top 8 bits of one output of a new mt19937 seeded from the
// system's random device.
std::string MakeUmid(int64_t unixMillis);

// Returns the 32-character originator reference: "aa", "vtr", "132367", the last six digits of
// the process id, the local time as hhmmss ("000000" without a local time) and nine digits
// floor(r / 32767 x 9) of the 15-bit generator seeded with unixSeconds.
std::string MakeOriginatorReference(const BextClock& clock);

// Rounds x x 100 half away from zero into an int16 (clamped).
int16_t BextHundredths(double x);

// Fills a record for one output file: description by the DIAL flag, originator "Vantrel Loudness
// Meter 2", reference and UMID (32 bytes then 32 zeros) from the clock, date and time (zero bytes
// without a local time), the time reference, version 2 and the five loudness values (dialogue-
// gated integrated loudness and range when dial is set).
BextRecord MakeBextRecord(const MeasuredLoudness& measured, uint64_t timeReference, bool dial, const BextClock& clock);

// Returns the 602 payload bytes of the record (little-endian, 180 reserved zero bytes, empty
// coding history).
std::vector<uint8_t> SerializeBext(const BextRecord& record);
