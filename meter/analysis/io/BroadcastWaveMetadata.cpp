/*
 * Builds the bext payload in two stages: MakeBextRecord turns a measurement and a clock reading
 * into fixed-size fields, and SerializeBext flattens those into the chunk's bytes. The
 * time-dependent fields come from the one BextClock passed in, so date, time, originator reference
 * and UMID instance number describe the same moment. Only the UMID's random half differs between
 * two records made from the same clock. The functions share no state between calls.
 */
#include "meter/analysis/io/BroadcastWaveMetadata.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "meter/analysis/normalization/Rand15.h"

namespace {
constexpr const char* kDescriptionDial =
    "Note: Loudness Value and Loudness Range calculated using Dolby Dialogue Intelligence algorithm.";
constexpr const char* kDescriptionItu = "Note: Loudness Value and Loudness Range calculated using ITU-R BS.1770 algorithm.";
constexpr const char* kOriginator = "Vantrel Loudness Meter 2";
// The program's packed version number, as the originator reference carries it.
constexpr int kPackedVersion = 132367;

// Longer text is cut and shorter text is zero-filled. Text that fills the field leaves no
// terminator, so a field must be read by its size.
void CopyField(char* field, size_t size, const std::string& text)
{
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Shifting makes the result independent of the host's byte order: 602 (0x025A) in 2 bytes gives 5A
// 02.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

BextClock BextClock::Now()
{
  BextClock c;
  // One reading feeds the milliseconds, the seconds and the local time, so they cannot disagree.
  const auto now = std::chrono::system_clock::now();
  c.unixMillis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  c.unixSeconds = static_cast<int64_t>(t);
  c.haveLocalTime = localtime_r(&t, &c.local) != nullptr;
  c.processId = static_cast<int64_t>(getpid());
  return c;
}

std::string MakeUmid(int64_t unixMillis)
{
  std::string u(32, '\0');
  const uint8_t label[12] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x01, 0x00};
  for (int i = 0; i < 12; ++i) u[static_cast<size_t>(i)] = static_cast<char>(label[i]);
  u[12] = static_cast<char>(0x0D);
  // 24 bits of milliseconds wrap after about 4.7 hours, so the random bytes below must tell later
  // UMIDs apart.
  const auto instance = static_cast<uint32_t>(static_cast<uint64_t>(unixMillis) & 0xFFFFFF);
  u[13] = static_cast<char>((instance >> 16) & 0xFF);
  u[14] = static_cast<char>((instance >> 8) & 0xFF);
  u[15] = static_cast<char>(instance & 0xFF);
  std::random_device device;
  std::mt19937 generator(device());
  for (size_t i = 16; i < 32; ++i) u[i] = static_cast<char>((generator() >> 24) & 0xFF);
  return u;
}

std::string MakeOriginatorReference(const BextClock& clock)
{
  char text[64];
  // Dropping the sign and keeping six digits holds the field at its width: 1234567 becomes 234567.
  const long long pid = static_cast<long long>(clock.processId < 0 ? -clock.processId : clock.processId) % 1000000;
  int h = 0, m = 0, s = 0;
  if (clock.haveLocalTime)
  {
    h = clock.local.tm_hour;
    m = clock.local.tm_min;
    s = clock.local.tm_sec;
  }
  std::snprintf(text, sizeof(text), "aavtr%06d%06lld%02d%02d%02d", kPackedVersion, pid, h, m, s);
  std::string ref(text);
  Rand15Generator random(static_cast<uint32_t>(clock.unixSeconds));
  for (int i = 0; i < 9; ++i)
  {
    const int r = random.Next();
    // For example, r = 16384 gives 4.5 and so '4'; '9' needs r = 32767.
    ref += static_cast<char>('0' + static_cast<int>(std::floor(static_cast<double>(r) / 32767.0 * 9.0)));
  }
  // The prefix has 23 characters and the loop adds 9, so this normally changes nothing.
  ref.resize(32, '0');
  return ref;
}

int16_t BextHundredths(double x)
{
  // NaN would pass through clamp, and converting it to an integer is undefined. Infinities do
  // clamp: silence at minus infinity becomes -32768.
  if (std::isnan(x)) return 0;
  const double r = std::round(x * 100.0);
  return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

BextRecord MakeBextRecord(const MeasuredLoudness& measured, uint64_t timeReference, bool dial, const BextClock& clock)
{
  BextRecord r;
  r.timeReference = timeReference;
  const std::string umid = MakeUmid(clock.unixMillis);
  std::memcpy(r.umid, umid.data(), umid.size());
  r.version = 2;
  CopyField(r.originator, sizeof(r.originator), kOriginator);
  CopyField(r.originatorReference, sizeof(r.originatorReference), MakeOriginatorReference(clock));
  if (clock.haveLocalTime)
  {
    char date[64], time[64];
    // The year modulo 10000 keeps the date at ten characters. The copies below fill their fields
    // exactly and leave the terminators behind.
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", (clock.local.tm_year + 1900) % 10000, clock.local.tm_mon + 1,
                  clock.local.tm_mday);
    std::snprintf(time, sizeof(time), "%02d:%02d:%02d", clock.local.tm_hour, clock.local.tm_min, clock.local.tm_sec);
    std::memcpy(r.originationDate, date, sizeof(r.originationDate));
    std::memcpy(r.originationTime, time, sizeof(r.originationTime));
  }
  // At most 255 characters, so the last byte stays 0.
  CopyField(r.description, sizeof(r.description) - 1, dial ? kDescriptionDial : kDescriptionItu);
  // Only these two values depend on dial; the peak and maxima below are the same in both modes.
  r.loudnessValue = BextHundredths(dial ? measured.dialIntegrated : measured.integrated);
  r.loudnessRange = BextHundredths(dial ? measured.dialLoudnessRange : measured.loudnessRange);
  r.maxTruePeakLevel = BextHundredths(measured.truePeakMax);
  r.maxMomentaryLoudness = BextHundredths(measured.momentaryMax);
  r.maxShortTermLoudness = BextHundredths(measured.shortTermMax);
  return r;
}

std::vector<uint8_t> SerializeBext(const BextRecord& r)
{
  std::vector<uint8_t> out;
  out.reserve(kBextChunkSize);
  // Fields are appended one by one because the struct may hold padding, for instance after the 338
  // bytes of text before the 8-byte timeReference.
  auto bytes = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  bytes(r.description, sizeof(r.description));
  bytes(r.originator, sizeof(r.originator));
  bytes(r.originatorReference, sizeof(r.originatorReference));
  bytes(r.originationDate, sizeof(r.originationDate));
  bytes(r.originationTime, sizeof(r.originationTime));
  PutLe(out, r.timeReference & 0xFFFFFFFFu, 4);
  PutLe(out, r.timeReference >> 32, 4);
  PutLe(out, r.version, 2);
  bytes(r.umid, sizeof(r.umid));
  // Negative values keep their two's complement bits: -23.00 LUFS is -2300, or 0xF704, written as
  // 04 F7.
  for (int16_t v : {r.loudnessValue, r.loudnessRange, r.maxTruePeakLevel, r.maxMomentaryLoudness, r.maxShortTermLoudness})
    PutLe(out, static_cast<uint16_t>(v), 2);
  // The fields above take 422 bytes. Changing one's size would silently shift this tail, since
  // resize always ends at 602.
  out.resize(kBextChunkSize, 0);  // 180 reserved bytes; the coding history is empty
  return out;
}
