/*
 * Writes the meter's histories, sorted sets and distribution bins into a state chunk and reads
 * them back, in an order both directions must share because the data names no series. A packed
 * save runs SetChunk, BeginPacking, WriteGraphs, PackGraphs: the graphs collect in an inner chunk
 * that is then deflated into the main one. A packed load runs SetChunk, UnpackGraphs, then
 * ReadGraphs from the position UnpackGraphs returns. mCurrent selects the chunk in use and
 * mVersion the layout. Readers return the next position, or -1 on refusal.
 */
#include "meter/core/GraphHistorySerializer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "meter/engine/LoudnessEngine.h"

// Values and header fields are copied with memcpy in the host's byte order, so a big-endian build
// would write chunks that other builds misread.
static_assert(std::endian::native == std::endian::little, "the state chunk is little-endian");

namespace
{
#ifdef VTR_FUZZ_SHORT_HISTORIES
// Fuzz builds: a saved state may claim ten minutes of history and no reservation counts, so
// that an input claiming the longest history a state may hold is read at once; every check of
// a start, count and packed size against the limits runs as with the day-long limits.
constexpr int64_t kClaimSpan10ms = 10LL * 6000;
constexpr int64_t kClaimSpan100ms = 10LL * 600;
// When false, ForEngine takes both reservations as 0, so the limits depend on the claim spans
// alone.
constexpr bool kClaimsAddReservation = false;
#else
// A saved state may claim the engine's reservation, at least a day, and one day more.
constexpr int64_t kClaimSpan10ms = 24LL * 360000;
constexpr int64_t kClaimSpan100ms = 24LL * 36000;
constexpr bool kClaimsAddReservation = true;
#endif
// Deflate never packs better than about 1032:1, so a packed size bounds the raw size it can
// honestly claim.
constexpr int64_t kDeflateMaxRatio = 1032;

// Each bit is the smallest count whose byte size reaches 2^31 for its element size: 2^30 x 2, 2^29
// x 4 and 2^28 x 8. A single bit is tested, so other oversized counts are left to the 64-bit
// comparison with the chunk size in GetArrayHeader.
constexpr int32_t kRejectInt16 = 1 << 30;
constexpr int32_t kReject32 = 1 << 29;
constexpr int32_t kRejectDouble = 1 << 28;

// The fills stand for points that a state does not store: those ahead of a series' first point,
// gaps before a raw segment, and whole series that an older version lacks.
constexpr float kLevelFill = -120.0f;
constexpr uint8_t kValidityFill = static_cast<uint8_t>(BlockValidity::Unmeasured);
constexpr uint8_t kPausedFill = 1;

template <typename T>
int32_t RejectBitsFor()
{
  if constexpr (sizeof(T) == 1)
    return 0;
  else if constexpr (sizeof(T) == 2)
    return kRejectInt16;
  else if constexpr (sizeof(T) == 4)
    return kReject32;
  else
    return kRejectDouble;
}

// Copies a stored array over the container at its stored start index. The container grows when
// needed but never shrinks: ten values with start 2 and count 3 get new elements 2 to 4 and stay
// ten long. On -1 the container is unchanged.
template <typename Container>
int GetArrayInto(const StateChunk& chunk, Container& values, int position, int64_t cap)
{
  using T = typename Container::value_type;
  int32_t start = 0;
  int32_t count = 0;
  const int at = StateChunkArrays::GetArrayHeader(chunk, position, static_cast<int>(sizeof(T)),
                                                  RejectBitsFor<T>(), cap, start, count);
  if (at < 0)
    return -1;
  const size_t end = static_cast<size_t>(start) + static_cast<size_t>(count);
  if (values.size() < end)
    values.resize(end);
  // With a count of 0 the start may equal the size, and indexing there would be out of range, so
  // the copy is skipped.
  if (count > 0)
    std::memcpy(&values[static_cast<size_t>(start)], chunk.GetData() + at, static_cast<size_t>(count) * sizeof(T));
  return at + count * static_cast<int>(sizeof(T));
}

// Writes an array as an optional int32 start of 0, an int32 count and the elements. GetArrayHeader
// expects the start unless the chunk is marked legacy, so withStart has to agree with the flag the
// chunk will have when it is read.
template <typename T>
int PutValues(StateChunk& chunk, const T* data, size_t count, bool withStart)
{
  // Keeps the byte count within an int: for floats the largest count is 536870911, which is
  // 2147483644 bytes.
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max() / static_cast<int>(sizeof(T))))
    return -1;
  if (withStart && chunk.Put(int32_t{0}) < 0)
    return -1;
  if (chunk.Put(static_cast<int32_t>(count)) < 0)
    return -1;
  return chunk.PutBytes(data, static_cast<int>(count * sizeof(T)));
}

// Read targets: a history series, a plain vector (sorted sets) or nothing (a dropped series).
template <typename T>
struct VectorTarget
{
  // Held by reference: the target writes straight into the caller's vector, which must outlive it.
  // SetFirst does nothing because a plain vector has no first-point mark, but the shared readers
  // call it.
  std::vector<T>& v;
  int64_t Length() const { return static_cast<int64_t>(v.size()); }
  bool Resize(int64_t n, T fill)
  {
    v.resize(static_cast<size_t>(n), fill);
    return true;
  }
  void Set(int64_t i, T x) { v[static_cast<size_t>(i)] = x; }
  void SetFirst(int64_t) {}
};

// Keeps a length although it stores no values, because ReadRunLayout loops until Length() reaches
// the stored total and would otherwise run on past the series.
template <typename T>
struct NullTarget
{
  int64_t length = 0;
  int64_t Length() const { return length; }
  bool Resize(int64_t n, T)
  {
    length = n;
    return true;
  }
  void Set(int64_t, T) {}
  void SetFirst(int64_t) {}
};

// Write sources.
template <typename T>
struct SeriesSource
{
  // Write sources give the splitter single values through At, for finding runs, and give the copy
  // loop whole blocks through Read.
  const HistorySeries<T>& s;
  T At(int64_t i) const { return s.At(i); }
  int64_t Read(int64_t start, int64_t count, T* out) const { return s.Read(start, count, out); }
};

struct SetSource
{
  const SortedPowerSet& s;
  float At(int64_t i) const { return s[i]; }
  int64_t Read(int64_t start, int64_t count, float* out) const { return s.Read(start, count, out); }
};

// Replaces the sorted set with the values read (NaNs dropped, sorted so that the set keeps its
// order whatever the chunk held).
void RebuildSet(SortedPowerSet& set, std::vector<float>& values)
{
  // NaNs have to go before the sort, since comparisons with them break the strict ordering
  // std::sort requires. The set is cleared only once the new values are ready.
  values.erase(std::remove_if(values.begin(), values.end(), [](float x) { return std::isnan(x); }), values.end());
  std::sort(values.begin(), values.end());
  set.Clear();
  set.Reserve(static_cast<int64_t>(values.size()));
  for (float x : values)
    set.Insert(x);
}

// Only lengthens: a series that already has the wanted length or more is left alone, values
// included.
template <typename Series, typename T>
void PadSeries(Series& series, int64_t length, T fill)
{
  if (length > series.Length())
    series.Resize(length, fill);
}
} // namespace

// ---- limits ---------------------------------------------------------------------------------

GraphHistoryLimits GraphHistoryLimits::ForEngine(const LoudnessEngine& engine)
{
  // With reservations of at most a day the normal build gives 8640000 + 8640000 = 17280000 points
  // at 10 ms and 1728000 at 100 ms. The packed limit is then 17280000 x 40 + 1048576 = 692248576
  // bytes, or StateChunk::kMaxSize if that is lower. A longer reservation raises the limits, so
  // the claim limit always exceeds what the engine reserved.
  GraphHistoryLimits l;
  const int64_t reserved10 = kClaimsAddReservation ? engine.reserved10 : 0;
  const int64_t reserved100 = kClaimsAddReservation ? engine.reserved100 : 0;
  l.max10ms = std::max<int64_t>(reserved10, kClaimSpan10ms) + kClaimSpan10ms;
  l.max100ms = std::max<int64_t>(reserved100, kClaimSpan100ms) + kClaimSpan100ms;
  // Per 10 ms point at most eight 4-byte values of the 10 ms series and 4.8 bytes of the 100 ms
  // series, plus segment headers: 40 bytes a point is ample.
  l.maxPackedRaw = std::min<int64_t>(l.max10ms * 40 + (1 << 20), StateChunk::kMaxSize);
  return l;
}

// ---- arrays ---------------------------------------------------------------------------------

int StateChunkArrays::GetArrayHeader(const StateChunk& chunk, int position, int elementSize, int32_t rejectBits,
                                     int64_t cap, int32_t& start, int32_t& count)
{
  // A size-only chunk cannot be read from, and a negative position is the failure result of an
  // earlier read, so both are passed on as a failure.
  if (chunk.IsSizeOnly() || position < 0)
    return -1;
  int32_t s = 0;
  int p = position;
  // Legacy chunks hold no start field; s then stays 0 and the count is the first field.
  if (!chunk.IsLegacy())
    p = chunk.Get(s, p);
  int32_t n = 0;
  p = chunk.Get(n, p);
  if (p < 0 || s < 0 || n < 0 || (n & rejectBits) != 0)
    return -1;
  // The sum is formed in 64 bits, so two large int32 values cannot wrap round and slip under the
  // cap. The second test keeps start + count usable as an int32 even when the cap is higher.
  if (static_cast<int64_t>(s) + n > cap || static_cast<int64_t>(s) + n > std::numeric_limits<int32_t>::max())
    return -1;
  // The elements must lie wholly inside the chunk. Callers copy straight from its data after this
  // and make no further bounds check.
  if (static_cast<int64_t>(p) + static_cast<int64_t>(n) * elementSize > chunk.Size())
    return -1;
  // The outputs are written only on success; a refused header leaves the caller's values as they
  // were. The position returned is that of the first element.
  start = s;
  count = n;
  return p;
}

// The overloads differ only in element type, which sets the element size and the reject bit. They
// share GetArrayInto's rule that elements outside the stored range keep their values.
int StateChunkArrays::GetArray(const StateChunk& chunk, std::string& text, int position, int64_t cap)
{
  return GetArrayInto(chunk, text, position, cap);
}
int StateChunkArrays::GetArray(const StateChunk& chunk, std::vector<int16_t>& values, int position, int64_t cap)
{
  return GetArrayInto(chunk, values, position, cap);
}
int StateChunkArrays::GetArray(const StateChunk& chunk, std::vector<float>& values, int position, int64_t cap)
{
  return GetArrayInto(chunk, values, position, cap);
}
int StateChunkArrays::GetArray(const StateChunk& chunk, std::vector<int32_t>& values, int position, int64_t cap)
{
  return GetArrayInto(chunk, values, position, cap);
}
int StateChunkArrays::GetArray(const StateChunk& chunk, std::vector<double>& values, int position, int64_t cap)
{
  return GetArrayInto(chunk, values, position, cap);
}
int StateChunkArrays::GetArray(const StateChunk& chunk, std::vector<uint8_t>& values, int position, int64_t cap)
{
  return GetArrayInto(chunk, values, position, cap);
}

// The written start is 0, so GetArray puts the elements back from the container's beginning; a
// longer container keeps its tail.
int StateChunkArrays::PutArray(StateChunk& chunk, const std::string& text)
{
  return PutValues(chunk, text.data(), text.size(), true);
}
int StateChunkArrays::PutArray(StateChunk& chunk, const std::vector<int16_t>& values)
{
  return PutValues(chunk, values.data(), values.size(), true);
}
int StateChunkArrays::PutArray(StateChunk& chunk, const std::vector<float>& values)
{
  return PutValues(chunk, values.data(), values.size(), true);
}
int StateChunkArrays::PutArray(StateChunk& chunk, const std::vector<double>& values)
{
  return PutValues(chunk, values.data(), values.size(), true);
}

// ---- splitter -------------------------------------------------------------------------------

bool ContainerSplitter::InSilentRange(int64_t blockStart, int64_t blockLength) const
{
  if (mMode != 1 && mMode != 2)
    return false;
  const int64_t end = blockStart + blockLength;
  for (const SilentRange& r : mRanges)
  {
    if (mMode == 1 ? (r.first10 <= blockStart && r.last10 >= end) : (r.first100 <= blockStart && r.last100 >= end))
      return true;
  }
  return false;
}

void ContainerSplitter::AddSilentRange(const SplitterData& segment)
{
  // The comparison is exact: only a constant run at the level fill counts as silence, not one that
  // is merely very quiet.
  if (segment.type != kConstant || segment.value != -120.0f)
    return;
  // Cuts 5000 points from each end of the run, so blocks near its edges are not taken as silent. A
  // run from 0 with 20000 points gives 5000 to 15000, or 500 to 1500 in 100 ms points. A run needs
  // more than 10010 points to leave a range.
  const int64_t a = segment.start + 5000;
  const int64_t c = segment.start + segment.count - 5000;
  if (c - a > 10)
    mRanges.push_back({a, c, a / 10, c / 10});
}

// ---- serializer -----------------------------------------------------------------------------

GraphHistorySerializer::GraphHistorySerializer()
{
  // Limits for use without an engine: the same point counts ForEngine gives when the reservations
  // do not exceed one claim span.
  mLimits.max10ms = kClaimSpan10ms * 2;
  mLimits.max100ms = kClaimSpan100ms * 2;
  mLimits.maxPackedRaw = mLimits.max10ms * 40;
}

void GraphHistorySerializer::SetChunk(StateChunk& chunk)
{
  // The chunk is kept by pointer and must outlive the calls that follow. Without BeginPacking or
  // UnpackGraphs the graphs are written to or read from it directly.
  mMain = &chunk;
  mCurrent = &chunk;
}

void GraphHistorySerializer::BeginPacking()
{
  mPacking.Clear();
  // Arrays written while packing are marked as having a start field. UnpackGraphs instead copies
  // the flag from the main chunk, so inner arrays are read the way the outer ones are.
  mPacking.SetLegacy(false);
  mCurrent = &mPacking;
}

// Writes first, length and then the segments that the splitter emits, with no segment count; the
// reader stops when it has rebuilt length points. The mode decides which silent ranges
// InSilentRange compares with.
template <typename T, typename Source>
void GraphHistorySerializer::WriteRunLayout(const Source& source, int64_t first, int64_t length, int32_t mode)
{
  StateChunk& c = *mCurrent;
  mSplitter.SetMode(mode);
  c.Put(first);
  c.Put(length);
  // Nothing is stored for an empty series or one whose first point is at or past its end.
  // ReadRunLayout rebuilds the latter from fill values alone.
  if (first >= length)
    return;
  mSplitter.template Split<T>(
      [&](int64_t i) { return source.At(i); }, first, length, mSplitter.BlockLength(), true,
      [&](const ContainerSplitter::SplitterData& seg) {
        // Zeroed so that the unused bytes are the same at each save; PackGraphs compares a
        // checksum of these bytes between passes. The type is at 0, start at 8, count at 16 and
        // the constant value at 24, and ReadRunLayout uses the same offsets.
        uint8_t header[ContainerSplitter::kHeaderBytes] = {};
        header[0] = seg.type;
        std::memcpy(header + 8, &seg.start, 8);
        std::memcpy(header + 16, &seg.count, 8);
        if constexpr (std::is_same_v<T, float>)
          std::memcpy(header + 24, &seg.value, 4);
        else
          header[24] = seg.flag;
        c.PutBytes(header, sizeof(header));
        if (seg.type != ContainerSplitter::kRaw)
          return;
        // A raw segment repeats start and count as int32 after its header, which forms the array
        // header that GetArrayHeader reads.
        c.Put(static_cast<int32_t>(seg.start));
        c.Put(static_cast<int32_t>(seg.count));
        const int64_t bytes = seg.count * static_cast<int64_t>(sizeof(T));
        if (c.IsSizeOnly())
        {
          // A measuring chunk needs only the byte count, so the series is not read. The clamp
          // keeps the count within an int.
          c.PutBytes(nullptr, static_cast<int>(std::min<int64_t>(bytes, StateChunk::kMaxSize)));
          return;
        }
        // Copies at most 65536 values at a time, so a day-long raw segment does not need a buffer
        // of its own size. 150000 values go out as 65536, 65536 and 18928.
        constexpr int64_t kCopyStep = 65536;
        mCopyBuffer.resize(static_cast<size_t>(kCopyStep * sizeof(T)));
        T* buffer = reinterpret_cast<T*>(mCopyBuffer.data());
        for (int64_t done = 0; done < seg.count;)
        {
          const int64_t want = std::min(kCopyStep, seg.count - done);
          const int64_t got = source.Read(seg.start + done, want, buffer);
          // A short read is filled up with zeros, because the header has already promised
          // seg.count values and fewer would shift what follows.
          if (got < want)
            std::fill(buffer + got, buffer + want, T{});
          c.PutBytes(buffer, static_cast<int>(want * sizeof(T)));
          done += want;
        }
      });
}

template <typename T>
void GraphHistorySerializer::WriteAnySeries(const HistorySeries<T>& series, int32_t mode)
{
  StateChunk& c = *mCurrent;
  const int64_t length = series.Length();
  // Chooses the layout by version: run segments for the newest, otherwise one plain array,
  // preceded by the first point from the loudness-series version on. ReadSeriesAny makes the
  // matching choice when reading.
  if (mVersion >= kStateVersionRunLayout)
  {
    WriteRunLayout<T>(SeriesSource<T>{series}, series.First(), length, mode);
    return;
  }
  // The older layouts: one array per series (written for tests of the readers of old states).
  if (mVersion >= kStateVersionLoudnessSeries)
    c.Put(static_cast<int32_t>(std::min<int64_t>(series.First(), std::numeric_limits<int32_t>::max())));
  std::vector<T> values(static_cast<size_t>(length));
  series.Read(0, length, values.data());
  // The oldest layouts store each flag as an int32 without a start field; ReadArraySeries narrows
  // such values again when flags32 is set.
  if (std::is_same_v<T, uint8_t> && mVersion <= kStateVersionLastByteFlags32)
  {
    std::vector<int32_t> wide(values.begin(), values.end());
    PutValues(c, wide.data(), wide.size(), false);
    return;
  }
  PutValues(c, values.data(), values.size(), mVersion > kStateVersionLastLegacyArrays);
}

void GraphHistorySerializer::WriteSeries(const FloatHistorySeries& series, int32_t mode)
{
  WriteAnySeries(series, mode);
}

void GraphHistorySerializer::WriteFlagSeries(const ByteHistorySeries& series, int32_t mode)
{
  WriteAnySeries(series, mode);
}

void GraphHistorySerializer::WriteSortedSet(const SortedPowerSet& set)
{
  StateChunk& c = *mCurrent;
  if (mVersion >= kStateVersionRunLayout)
  {
    // Mode 0, because positions in a sorted set are ranks and not times, so the silent ranges say
    // nothing about them.
    WriteRunLayout<float>(SetSource{set}, 0, set.Size(), 0);
    return;
  }
  if (mVersion >= kStateVersionLoudnessSeries)
    c.Put(int32_t{0});
  const std::vector<float> values = set.Values();
  PutValues(c, values.data(), values.size(), mVersion > kStateVersionLastLegacyArrays);
}

void GraphHistorySerializer::WriteGraphs(const LoudnessEngine& e, const std::vector<float>& loudnessBins,
                                         const std::vector<float>& plrBins, int32_t version)
{
  mVersion = version;
  // Silent ranges of the true-peak series, which every time-indexed series then reuses.
  mSplitter.ClearSilentRanges();
  // The ranges have to be found before the first series is written, and with mode 0, so that the
  // search does not consult ranges itself.
  mSplitter.SetMode(0);
  if (mVersion >= kStateVersionRunLayout)
  {
    mSplitter.Split<float>([&](int64_t i) { return e.truePeakHistory.At(i); }, e.truePeakHistory.First(),
                           e.truePeakHistory.Length(), mSplitter.BlockLength(), false,
                           [&](const ContainerSplitter::SplitterData& seg) { mSplitter.AddSilentRange(seg); });
  }
  const bool withStart = mVersion > kStateVersionLastLegacyArrays;
  PutValues(*mCurrent, loudnessBins.data(), loudnessBins.size(), withStart);
  PutValues(*mCurrent, plrBins.data(), plrBins.size(), withStart);

  // The order from here on is the format. A series added, removed or moved must change in ReadAll
  // under the same version test, or each later series is read from the wrong bytes. The second
  // argument is 1 for 10 ms series and 2 for 100 ms series.
  WriteSeries(e.momentaryHistory, 1);      // S1
  WriteSeries(e.shortTermHistory, 1);      // S2
  WriteSeries(e.truePeakHistory, 1);       // S3
  WriteFlagSeries(e.pausedHistory, 1);     // S4
  WriteFlagSeries(e.validity10, 1);        // S5
  WriteSeries(e.momentaryPowerHistory, 2); // S6
  WriteSeries(e.shortTermPowerHistory, 2); // S7
  WriteSortedSet(e.rangeSet);              // S8
  WriteFlagSeries(e.validity100, 2);       // S9
  WriteSeries(e.psrHistory, 1);            // S10
  // Keeps the slot in place, so that a reader, which consumes S11 in every version, stays aligned.
  WriteSeries(mDiscard, 1);                // S11, always empty
  if (mVersion >= kStateVersionDialogue)
  {
    WriteSeries(e.dialogue.dialMomentaryPowerHistory, 2); // S12
    WriteSeries(e.dialogue.dialShortTermPowerHistory, 2); // S13
    WriteSortedSet(e.dialogue.dialRangeSet);              // S14
    WriteFlagSeries(e.dialogue.dialValidity100, 2);       // S15
    WriteFlagSeries(e.speechHistory, 1);                  // S16
  }
  if (mVersion >= kStateVersionLoudnessSeries)
  {
    WriteSeries(e.integratedHistory, 2);              // S17
    WriteSeries(e.rangeHistory, 2);                   // S18
    WriteSeries(e.dialogue.dialIntegratedHistory, 2); // S19
    WriteSeries(e.dialogue.dialRangeHistory, 2);      // S20
  }
  mSplitter.SetMode(0);
}

int GraphHistorySerializer::PackGraphs()
{
  const uLong raw = static_cast<uLong>(mPacking.Size());
  static const Bytef kEmpty = 0;
  // zlib gets a valid address even when the inner chunk holds no data.
  const Bytef* src = mPacking.GetData() ? mPacking.GetData() : &kEmpty;
  const bool sizing = mMain->IsSizeOnly();
  // A state save measures its size first and then writes the same data under the same lock:
  // the packed bytes of the measuring pass serve the real write.
  const uLong crc = crc32(0L, src, static_cast<uInt>(raw));
  uLongf packed = 0;
  // The packed bytes are reused only by a real write that directly follows a measuring pass, and
  // only if checksum and raw size agree. Deflating twice would cost time, and the real write must
  // not come out longer than the size measured.
  if (!sizing && mPackCacheValid && crc == mPackCacheCrc && raw == mPackCacheRaw)
    packed = mPackCacheSize;
  else
  {
    packed = compressBound(raw);
    mPackedBytes.resize(static_cast<size_t>(packed));
    if (compress2(mPackedBytes.data(), &packed, src, raw, 1) != Z_OK)
      packed = 0;
  }
  // A real write ends the cache's validity, so the next save compresses afresh.
  mPackCacheValid = sizing;
  mPackCacheCrc = crc;
  mPackCacheRaw = raw;
  mPackCacheSize = packed;
  // The raw size goes first because the reader needs it to size its output buffer before it
  // inflates.
  mMain->Put(static_cast<int32_t>(raw));
  mMain->Put(static_cast<int32_t>(packed));
  mMain->PutBytes(mPackedBytes.data(), static_cast<int>(packed));
  // Later writes go to the main chunk again, behind the packed block.
  mCurrent = mMain;
  return mMain->Size();
}

int GraphHistorySerializer::UnpackGraphs(int position)
{
  const StateChunk& main = *mMain;
  if (main.IsSizeOnly() || position < 0)
    return -1;
  int32_t raw = 0;
  int32_t packed = 0;
  int p = main.Get(raw, position);
  p = main.Get(packed, p);
  if (p < 0)
    return -1;
  // A negative packed size turns into a value of at least 2^31 here and so fails the comparison
  // with the chunk size, with no test of its own.
  const uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(p)) + static_cast<uint32_t>(packed);
  if (end > static_cast<uint64_t>(main.Size()) || raw < 1)
    return -1;
  // Tested before the buffer is allocated, so a small block cannot claim a huge one. With 100
  // packed bytes the largest raw size accepted is 100 x 1032 + 1024 = 104224.
  if (raw > mLimits.maxPackedRaw || raw > static_cast<int64_t>(packed) * kDeflateMaxRatio + 1024)
    return -1;
  mPacking.Clear();
  mPacking.SetLegacy(main.IsLegacy());
  if (!mPacking.Resize(raw))
    return -1;
  uLongf outLength = static_cast<uLongf>(raw);
  if (uncompress(mPacking.GetData(), &outLength, main.GetData() + p, static_cast<uLong>(packed)) != Z_OK)
  {
    mPacking.Clear();
    return -1;
  }
  // The stream may inflate to less than it claimed. Shrinking to the real length makes the bounds
  // checks of the readers stop at the inflated data.
  mPacking.Resize(static_cast<int>(outLength));
  // Remembers where the main chunk continues, since the positions used from here on belong to the
  // inner chunk, which starts at the returned 0.
  mAfterPacked = static_cast<int32_t>(end);
  mCurrent = &mPacking;
  return 0;
}

// ---- series readers -------------------------------------------------------------------------

template <typename T, typename Target>
int GraphHistorySerializer::ReadRunLayout(Target& target, int position, T fill, int64_t cap)
{
  const StateChunk& c = *mCurrent;
  int64_t first = 0;
  int64_t total = 0;
  int p = c.Get(first, position);
  p = c.Get(total, p);
  // The total is checked before the target grows, as it alone decides how long the series becomes.
  if (p < 0 || total < 0 || total > cap)
    return -1;
  if (first < 0)
    first = 0;
  if (first > cap)
    return -1;
  // Points ahead of first are not stored and get the fill. With first 3 and total 10 the series
  // starts with three fill points, and the segments supply the other seven.
  if (!target.Resize(std::min(first, total), fill))
    return -1;
  target.SetFirst(first);
  // Driven by the length reached. An unknown type or an empty segment adds nothing but still moves
  // p past its header, so the loop ends at the latest when the chunk runs out and GetBytes fails.
  while (target.Length() < total)
  {
    uint8_t header[ContainerSplitter::kHeaderBytes];
    const int next = c.GetBytes(header, sizeof(header), p);
    if (next < 0)
      return -1;
    p = next;
    const uint8_t type = header[0];
    if (type == 0)
      return -1;
    if (type == ContainerSplitter::kRaw)
    {
      int32_t start = 0;
      int32_t count = 0;
      // The cap is the total here, so a raw segment cannot write past the length the series
      // declared.
      const int at = StateChunkArrays::GetArrayHeader(c, p, static_cast<int>(sizeof(T)), RejectBitsFor<T>(), total,
                                                      start, count);
      if (at < 0)
        return -1;
      const int64_t end = static_cast<int64_t>(start) + count;
      // Raw values are placed at their own start index: a gap before it takes the fill, and an
      // overlap with points already read overwrites them.
      if (end > target.Length() && !target.Resize(end, fill))
        return -1;
      const uint8_t* src = c.GetData() + at;
      for (int32_t i = 0; i < count; ++i)
      {
        T v;
        // Copied byte by byte into a local because the values may lie at an unaligned address in
        // the chunk.
        std::memcpy(&v, src + static_cast<size_t>(i) * sizeof(T), sizeof(T));
        target.Set(start + i, v);
      }
      p = at + count * static_cast<int>(sizeof(T));
    }
    else if (type == ContainerSplitter::kConstant)
    {
      int64_t count = 0;
      std::memcpy(&count, header + 16, 8);
      // Compared by subtraction, since adding a count near the int64 limit to the length would
      // overflow.
      if (count < 0 || count > total - target.Length())
        return -1;
      T v;
      if constexpr (std::is_same_v<T, float>)
        std::memcpy(&v, header + 24, 4);
      else
        v = header[24];
      // A constant run is appended at the current length by growing the target with v as the fill;
      // the start in the segment header is not consulted.
      if (!target.Resize(target.Length() + count, v))
        return -1;
    }
    // Any other type is a segment this version does not know: skipped.
  }
  return p;
}

template <typename T, typename Target>
int GraphHistorySerializer::ReadArraySeries(Target& target, int position, T fill, int64_t cap, bool withFirst,
                                            bool flags32)
{
  const StateChunk& c = *mCurrent;
  int p = position;
  int32_t first = 0;
  if (withFirst)
  {
    p = c.Get(first, p);
    if (p < 0)
      return -1;
    // An unusable first point does not refuse the state: the series is then treated as starting at
    // 0.
    if (first < 0 || first > 2147483646)
      first = 0;
  }
  const int elementSize = flags32 ? 4 : static_cast<int>(sizeof(T));
  int32_t start = 0;
  int32_t count = 0;
  const int at = StateChunkArrays::GetArrayHeader(c, p, elementSize, flags32 ? kReject32 : RejectBitsFor<T>(), cap,
                                                  start, count);
  if (at < 0)
    return -1;
  // The stored array is the whole series: it replaces what the series held.
  if (!target.Resize(0, fill) || !target.Resize(static_cast<int64_t>(start) + count, fill))
    return -1;
  const uint8_t* src = c.GetData() + at;
  for (int32_t i = 0; i < count; ++i)
  {
    T v;
    if (flags32)
    {
      int32_t wide;
      std::memcpy(&wide, src + static_cast<size_t>(i) * 4, 4);
      // Only the low byte counts: a stored 257 becomes 1.
      v = static_cast<T>(wide & 0xFF);
    }
    else
      std::memcpy(&v, src + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    target.Set(start + i, v);
  }
  target.SetFirst(std::min<int64_t>(first, cap));
  return at + count * elementSize;
}

template <typename T, typename Target>
int GraphHistorySerializer::ReadSeriesAny(Target& target, int position, T fill, int64_t cap, bool isFlag)
{
  if (position < 0)
    return -1;
  // mVersion must already hold the version of the state being read; ReadAll sets it before its
  // first read.
  if (mVersion >= kStateVersionRunLayout)
    return ReadRunLayout<T>(target, position, fill, cap);
  const bool withFirst = mVersion >= kStateVersionLoudnessSeries;
  const bool flags32 = isFlag && mLegacyByteSeries;
  return ReadArraySeries<T>(target, position, fill, cap, withFirst, flags32);
}

int GraphHistorySerializer::ReadSeries(FloatHistorySeries& series, int position, float fill, int64_t cap)
{
  return ReadSeriesAny<float>(series, position, fill, cap, false);
}

int GraphHistorySerializer::ReadFlagSeries(ByteHistorySeries& series, int position, uint8_t fill, int64_t cap)
{
  return ReadSeriesAny<uint8_t>(series, position, fill, cap, true);
}

int GraphHistorySerializer::ReadSortedSet(SortedPowerSet& set, int position, int64_t cap)
{
  // Values go through a scratch vector, so a refused read leaves the set as it was. The scratch
  // memory is given back afterwards, since it may have held as many values as the cap allows.
  mSetScratch.clear();
  VectorTarget<float> target{mSetScratch};
  const int p = ReadSeriesAny<float>(target, position, kHistoryPowerFill, cap, false);
  if (p >= 0)
    RebuildSet(set, mSetScratch);
  mSetScratch.clear();
  mSetScratch.shrink_to_fit();
  return p;
}

// ---- quantised layout -----------------------------------------------------------------------

int GraphHistorySerializer::ReadBins(int position, std::vector<float>& bins)
{
  if (position < 0)
    return -1;
  // A stored array shorter than bins replaces the bins it covers and leaves the others.
  return StateChunkArrays::GetArray(*mCurrent, bins, position, kDistributionBinCount);
}

int GraphHistorySerializer::ReadQuantisedBins(int position, std::vector<float>& bins)
{
  const StateChunk& c = *mCurrent;
  float scale = 0.0f;
  int32_t count = 0;
  int p = c.Get(scale, position);
  p = c.Get(count, p);
  if (p < 0)
    return -1;
  // An empty array is valid and leaves the bins unchanged.
  if (count <= 0)
    return p;
  if (count > kDistributionBinCount || static_cast<int64_t>(p) + count > c.Size())
    return -1;
  if (bins.size() < static_cast<size_t>(count))
    bins.resize(static_cast<size_t>(count));
  const uint8_t* src = c.GetData() + p;
  // Each byte is a share of the scale: with scale 200 a byte of 51 gives 51 / 255 x 200 = 40.
  for (int32_t i = 0; i < count; ++i)
    bins[static_cast<size_t>(i)] = static_cast<float>(src[i] / 255.0 * scale);
  return p + count;
}

template <typename Target>
int GraphHistorySerializer::ReadQuantisedValues(Target& target, int position, int64_t cap, bool power)
{
  const StateChunk& c = *mCurrent;
  int32_t count = 0;
  const int p = c.Get(count, position);
  if (p < 0)
    return -1;
  // A count of 0 or less is accepted as no data: the target keeps what it held, and reading goes
  // on after the count.
  if (count <= 0)
    return p;
  if (count > cap || static_cast<int64_t>(p) + static_cast<int64_t>(count) * 2 > c.Size())
    return -1;
  if (!target.Resize(0, 0.0f) || !target.Resize(count, 0.0f))
    return -1;
  const uint8_t* src = c.GetData() + p;
  for (int32_t i = 0; i < count; ++i)
  {
    uint16_t q;
    std::memcpy(&q, src + static_cast<size_t>(i) * 2, 2);
    // Levels are stored in hundredths above -100, so 7700 gives -23.0, and as a power 10^-2.3,
    // about 0.00501. The representable range is -100 to 555.35.
    const double level = q / 100.0 - 100.0;
    target.Set(i, static_cast<float>(power ? std::pow(10.0, level / 10.0) : level));
  }
  target.SetFirst(0);
  return p + count * 2;
}

template <typename Target>
int GraphHistorySerializer::ReadQuantisedFlags(Target& target, int position, int64_t cap)
{
  const StateChunk& c = *mCurrent;
  int32_t count = 0;
  int32_t bytes = 0;
  int p = c.Get(count, position);
  p = c.Get(bytes, p);
  // The byte length is stored apart from the flag count, so the block can be skipped even when the
  // count is unusable.
  if (p < 0 || bytes < 0 || static_cast<int64_t>(p) + bytes > c.Size())
    return -1;
  if (bytes == 0)
    return p;
  if (count <= 0)
    return p + bytes;
  if (count > cap || static_cast<int64_t>(bytes) * 3 < count)
    return -1;
  if (!target.Resize(0, 0) || !target.Resize(count, 0))
    return -1;
  const uint8_t* src = c.GetData() + p;
  for (int32_t i = 0; i < count; ++i)
  {
    // A byte packs three flags as decimal digits, the lowest first: 201 gives 1, 0 and 2 for three
    // successive points. Hence a count above three times the byte length is refused.
    int digit = src[i / 3];
    for (int k = i % 3; k > 0; --k)
      digit /= 10;
    target.Set(i, static_cast<uint8_t>(digit % 10));
  }
  target.SetFirst(0);
  return p + bytes;
}

// ---- the block ------------------------------------------------------------------------------

int GraphHistorySerializer::ReadAll(int p, LoudnessEngine& e, std::vector<float>& loudnessBins,
                                    std::vector<float>& plrBins, int32_t version, bool q)
{
  mVersion = version;
  const int64_t c10 = mLimits.max10ms;
  const int64_t c100 = mLimits.max100ms;
  // The helpers share p: each one starts where the last ended, and once p is negative the rest do
  // nothing, so one test at the end covers the whole sequence. The fill matters only for the
  // unquantised layouts, as quantised arrays store each point.
  auto level = [&](FloatHistorySeries& s, int64_t cap, float fill) {
    if (p < 0)
      return;
    p = q ? ReadQuantisedValues(s, p, cap, false) : ReadSeries(s, p, fill, cap);
  };
  auto power = [&](FloatHistorySeries& s, int64_t cap) {
    if (p < 0)
      return;
    p = q ? ReadQuantisedValues(s, p, cap, true) : ReadSeries(s, p, kHistoryPowerFill, cap);
  };
  auto flags = [&](ByteHistorySeries& s, int64_t cap, uint8_t fill) {
    if (p < 0)
      return;
    p = q ? ReadQuantisedFlags(s, p, cap) : ReadFlagSeries(s, p, fill, cap);
  };
  auto sorted = [&](SortedPowerSet& set, int64_t cap) {
    if (p < 0)
      return;
    if (!q)
    {
      p = ReadSortedSet(set, p, cap);
      return;
    }
    mSetScratch.clear();
    VectorTarget<float> target{mSetScratch};
    const int next = ReadQuantisedValues(target, p, cap, true);
    // An empty quantised array leaves the set as it was, in line with how quantised series treat a
    // count of 0.
    if (next >= 0 && !mSetScratch.empty())
      RebuildSet(set, mSetScratch);
    mSetScratch.clear();
    p = next;
  };

  if (p >= 0)
    p = q ? ReadQuantisedBins(p, loudnessBins) : ReadBins(p, loudnessBins); // B1
  if (p >= 0)
    p = q ? ReadQuantisedBins(p, plrBins) : ReadBins(p, plrBins); // B2
  level(e.momentaryHistory, c10, kLevelFill);   // S1
  level(e.shortTermHistory, c10, kLevelFill);   // S2
  level(e.truePeakHistory, c10, kLevelFill);    // S3
  flags(e.pausedHistory, c10, kPausedFill);     // S4
  flags(e.validity10, c10, kValidityFill);      // S5
  power(e.momentaryPowerHistory, c100);         // S6
  power(e.shortTermPowerHistory, c100);         // S7
  sorted(e.rangeSet, c100);                     // S8
  flags(e.validity100, c100, kValidityFill);    // S9
  level(e.psrHistory, c10, kLevelFill);         // S10
  if (p >= 0)                                   // S11: reserved, dropped
  {
    // S11 is read into a target that drops the values, since p must still move past its bytes to
    // reach S12.
    NullTarget<float> none;
    p = q ? ReadQuantisedValues(none, p, c10, false) : ReadSeriesAny<float>(none, p, 0.0f, c10, false);
  }
  if (version >= kStateVersionDialogue)
  {
    power(e.dialogue.dialMomentaryPowerHistory, c100);      // S12
    power(e.dialogue.dialShortTermPowerHistory, c100);      // S13
    sorted(e.dialogue.dialRangeSet, c100);                  // S14
    flags(e.dialogue.dialValidity100, c100, kValidityFill); // S15
    flags(e.speechHistory, c10, 0);                         // S16
  }
  if (version >= kStateVersionLoudnessSeries)
  {
    level(e.integratedHistory, c100, kLevelFill);           // S17
    level(e.rangeHistory, c100, 0.0f);                      // S18
    level(e.dialogue.dialIntegratedHistory, c100, kLevelFill); // S19
    level(e.dialogue.dialRangeHistory, c100, 0.0f);         // S20
  }
  // Series read before the failure are already changed in the engine, so a caller that needs the
  // old measurement has to restore it.
  if (p < 0)
    return -1;
  PadAbsent(e, version);
  return p;
}

void GraphHistorySerializer::PadAbsent(LoudnessEngine& e, int32_t version)
{
  // The 100 ms power series is present in each version and therefore gives the length for the 100
  // ms series that are absent. The speech flags are a 10 ms series and follow the short-term
  // history instead.
  const int64_t n100 = e.momentaryPowerHistory.Length();
  if (version < kStateVersionDialogue)
  {
    PadSeries(e.dialogue.dialMomentaryPowerHistory, n100, kHistoryPowerFill);
    PadSeries(e.dialogue.dialShortTermPowerHistory, n100, kHistoryPowerFill);
    // A sorted set has no time positions to pad, so it is emptied; otherwise values of the
    // previous measurement would remain.
    e.dialogue.dialRangeSet.Clear();
    PadSeries(e.dialogue.dialValidity100, n100, kValidityFill);
    PadSeries(e.speechHistory, e.shortTermHistory.Length(), uint8_t{0});
  }
  if (version < kStateVersionLoudnessSeries)
  {
    PadSeries(e.integratedHistory, n100, kLevelFill);
    PadSeries(e.rangeHistory, n100, 0.0f);
    PadSeries(e.dialogue.dialIntegratedHistory, n100, kLevelFill);
    PadSeries(e.dialogue.dialRangeHistory, n100, 0.0f);
  }
}

int GraphHistorySerializer::ReadGraphs(int position, LoudnessEngine& engine, std::vector<float>& loudnessBins,
                                       std::vector<float>& plrBins, int32_t version)
{
  // Both public readers share ReadAll, and the last argument selects the quantised layout. The
  // caller has to choose the right one, because the data is not examined to tell them apart.
  return ReadAll(position, engine, loudnessBins, plrBins, version, false);
}

int GraphHistorySerializer::ReadQuantisedGraphs(int position, LoudnessEngine& engine,
                                                std::vector<float>& loudnessBins, std::vector<float>& plrBins,
                                                int32_t version)
{
  return ReadAll(position, engine, loudnessBins, plrBins, version, true);
}
