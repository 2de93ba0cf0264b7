#pragma once
// The graph block of the meter's saved state: the loudness and PLR distribution bins and the
// twenty history series of the measurement, in the run layout (stretches of identical values
// become one 32-byte segment, the rest is copied raw), optionally zlib-packed; older layouts
// (plain arrays, the quantised 8/16-bit layout) are still read.
//
// Saved states come from hosts, dropped files and project files, so every count, start index,
// series length and packed size read here is checked against what a real measurement can hold
// (GraphHistoryLimits) before anything is allocated; a reader never reads past its chunk and
// returns -1 on anything that does not fit.
//
// Threads: used only inside the meter's state writer and reader, under the plug lock.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/engine/HistorySeries.h"

class LoudnessEngine;

// Version thresholds of the saved-state layout.
inline constexpr int32_t kStateVersionFirst = 20000;
inline constexpr int32_t kStateVersionInt64Samples = 20204;  // field 11 is int64 from here on
inline constexpr int32_t kStateVersionLastByteFlags32 = 20203; // flags stored as 32-bit values
inline constexpr int32_t kStateVersionDialogue = 20400;       // S12-S16 present
inline constexpr int32_t kStateVersionLastLegacyArrays = 20502; // arrays without start field
inline constexpr int32_t kStateVersionLoudnessSeries = 20503; // S17-S20, first indices stored
inline constexpr int32_t kStateVersionRunLayout = 20507;

// Number of bins of each distribution display (loudness, PLR, true peak).
inline constexpr int32_t kDistributionBinCount = 1000;

// What a real measurement can hold, used to cap everything read from a saved state.
struct GraphHistoryLimits
{
  int64_t max10ms = 0;   // longest 10 ms series
  int64_t max100ms = 0;  // longest 100 ms series and sorted power set
  int64_t maxPackedRaw = 0; // largest unpacked graph block in bytes

  // Limits for an engine: its reserved history (at least the 24-hour reservation, the most a
  // meter reserves) plus one day of time-code offset, since in TIME CODE mode the history index
  // is the host's time-code position.
  static GraphHistoryLimits ForEngine(const LoudnessEngine& engine);
};

// The array encoding of the saved state: int32 start (absent in legacy chunks), int32 count,
// count elements. Readers fail (-1) on a size-only chunk, a negative position, a negative start,
// a count rejected for its element type (negative; int16: bit 30, 32-bit: bit 29, f64: bit 28),
// start + count above cap, or fields and elements not lying wholly inside the chunk. Otherwise
// the container is grown (never shrunk) to start + count, the elements are copied to
// [start, start + count) and the position after them is returned.
struct StateChunkArrays
{
  static int GetArray(const StateChunk& chunk, std::string& text, int position, int64_t cap);
  static int GetArray(const StateChunk& chunk, std::vector<int16_t>& values, int position, int64_t cap);
  static int GetArray(const StateChunk& chunk, std::vector<float>& values, int position, int64_t cap);
  static int GetArray(const StateChunk& chunk, std::vector<int32_t>& values, int position, int64_t cap);
  static int GetArray(const StateChunk& chunk, std::vector<double>& values, int position, int64_t cap);
  static int GetArray(const StateChunk& chunk, std::vector<uint8_t>& values, int position, int64_t cap);

  // Appends start 0, the count and the elements; returns the chunk's new size or -1.
  static int PutArray(StateChunk& chunk, const std::string& text);
  static int PutArray(StateChunk& chunk, const std::vector<int16_t>& values);
  static int PutArray(StateChunk& chunk, const std::vector<float>& values);
  static int PutArray(StateChunk& chunk, const std::vector<double>& values);

  // Reads start (unless the chunk is legacy) and count of an array of elementSize-byte elements
  // and checks them as above; returns the position of the first element or -1.
  static int GetArrayHeader(const StateChunk& chunk, int position, int elementSize, int32_t rejectBits,
                            int64_t cap, int32_t& start, int32_t& count);
};

// Cuts a series into segments of constant runs and raw stretches.
class ContainerSplitter
{
public:
  // One segment; 32 bytes when written: type (1 byte), 7 reserved, int64 start, int64 count,
  // the run's value (4-byte float or 1-byte flag), reserved zeros.
  struct SplitterData
  {
    uint8_t type = 0;   // 1 constant run, 2 raw values, 0 invalid
    int64_t start = 0;
    int64_t count = 0;
    float value = 0.0f; // float series
    uint8_t flag = 0;   // flag series
  };
  static constexpr int kHeaderBytes = 32;
  static constexpr uint8_t kConstant = 1;
  static constexpr uint8_t kRaw = 2;

  // A stretch of silence: 10 ms and 100 ms bounds.
  struct SilentRange
  {
    int64_t first10 = 0;
    int64_t last10 = 0;
    int64_t first100 = 0;
    int64_t last100 = 0;
  };

  ContainerSplitter() { mRanges.reserve(128); }

  // 0 none, 1 10 ms bounds, 2 100 ms bounds (set before each series).
  void SetMode(int32_t mode) { mMode = mode; }
  int32_t Mode() const { return mMode; }

  // True when a silent range covers [blockStart, blockStart + blockLength] in the bounds of the
  // current mode (always false in mode 0).
  bool InSilentRange(int64_t blockStart, int64_t blockLength) const;
  // Appends the inner part of a constant run of exactly -120 that is longer than 10010 blocks,
  // keeping 5000 blocks at each edge out of the range.
  void AddSilentRange(const SplitterData& segment);
  void ClearSilentRanges() { mRanges.clear(); }
  const std::vector<SilentRange>& SilentRanges() const { return mRanges; }

  // Cuts [first, length) of a series (element i = at(i)) into blocks of blockLength, classifies
  // and merges them, and hands every segment to callback in index order.
  template <typename T, typename At, typename Callback>
  void Split(At&& at, int64_t first, int64_t length, int64_t blockLength, bool noScan, Callback&& callback) const;

  int64_t BlockLength() const { return mBlockLength; }

private:
  int64_t mBlockLength = 1024;
  int32_t mMode = 0;
  std::vector<SilentRange> mRanges;
};

class GraphHistorySerializer
{
public:
  GraphHistorySerializer();

  // Points both the main and the current chunk at chunk.
  void SetChunk(StateChunk& chunk);
  StateChunk& MainChunk() { return *mMain; }
  StateChunk& CurrentChunk() { return *mCurrent; }
  // Makes the packing buffer current (emptied) so the next graph block is written into it.
  void BeginPacking();
  // Makes the main chunk current again.
  void UseMainChunk() { mCurrent = mMain; }

  void SetVersion(int32_t version) { mVersion = version; }
  int32_t Version() const { return mVersion; }
  void SetLegacyByteSeries(bool legacy) { mLegacyByteSeries = legacy; }
  bool LegacyByteSeries() const { return mLegacyByteSeries; }
  // Limits applied by the readers (set from the engine before each read).
  void SetLimits(const GraphHistoryLimits& limits) { mLimits = limits; }
  const GraphHistoryLimits& Limits() const { return mLimits; }

  // Writes B1, B2 and S1-S20 to the current chunk in the run layout. Never fails.
  void WriteGraphs(const LoudnessEngine& engine, const std::vector<float>& loudnessBins,
                   const std::vector<float>& plrBins, int32_t version);
  // Appends int32 raw length, int32 packed length and the zlib-packed packing buffer to the
  // main chunk and makes the main chunk current; returns the main chunk's size.
  int PackGraphs();

  // Read the plain / quantised graph block at position from the current chunk into the engine
  // and the bins, padding what the version lacks; return the next position or -1.
  int ReadGraphs(int position, LoudnessEngine& engine, std::vector<float>& loudnessBins,
                 std::vector<float>& plrBins, int32_t version);
  int ReadQuantisedGraphs(int position, LoudnessEngine& engine, std::vector<float>& loudnessBins,
                          std::vector<float>& plrBins, int32_t version);
  // Unpacks the packed block at position of the main chunk into the packing buffer, makes it
  // current and returns 0; -1 on a malformed block (raw length below 1 or above the limits,
  // packed bytes beyond the chunk, zlib failure). PositionAfterPacked is then the position in
  // the main chunk after the packed bytes.
  int UnpackGraphs(int position);
  int PositionAfterPacked() const { return mAfterPacked; }

  // One series in the encoding of the serializer's version (the run layout from 20507).
  // mode: 0 not time-indexed, 1 10 ms, 2 100 ms.
  void WriteSeries(const FloatHistorySeries& series, int32_t mode);
  void WriteFlagSeries(const ByteHistorySeries& series, int32_t mode);
  void WriteSortedSet(const SortedPowerSet& set);
  // fill: value of elements grown without data; cap: longest length accepted.
  int ReadSeries(FloatHistorySeries& series, int position, float fill, int64_t cap);
  int ReadFlagSeries(ByteHistorySeries& series, int position, uint8_t fill, int64_t cap);
  int ReadSortedSet(SortedPowerSet& set, int position, int64_t cap);

  ContainerSplitter& Splitter() { return mSplitter; }

private:
  template <typename T>
  void WriteAnySeries(const HistorySeries<T>& series, int32_t mode);
  template <typename T, typename Source>
  void WriteRunLayout(const Source& source, int64_t first, int64_t length, int32_t mode);
  template <typename T, typename Target>
  int ReadRunLayout(Target& target, int position, T fill, int64_t cap);
  template <typename T, typename Target>
  int ReadArraySeries(Target& target, int position, T fill, int64_t cap, bool withFirst, bool flags32);
  template <typename T, typename Target>
  int ReadSeriesAny(Target& target, int position, T fill, int64_t cap, bool isFlag);

  int ReadBins(int position, std::vector<float>& bins);
  int ReadQuantisedBins(int position, std::vector<float>& bins);
  template <typename Target>
  int ReadQuantisedValues(Target& target, int position, int64_t cap, bool power);
  template <typename Target>
  int ReadQuantisedFlags(Target& target, int position, int64_t cap);
  int ReadAll(int position, LoudnessEngine& engine, std::vector<float>& loudnessBins,
              std::vector<float>& plrBins, int32_t version, bool quantised);
  void PadAbsent(LoudnessEngine& engine, int32_t version);

  StateChunk* mMain = nullptr;
  StateChunk* mCurrent = nullptr;
  StateChunk mPacking{4096};
  int32_t mVersion = kStateVersionFirst;
  bool mLegacyByteSeries = false;
  std::vector<int32_t> mScratch;
  std::vector<float> mSetScratch;
  std::vector<uint8_t> mCopyBuffer;
  std::vector<uint8_t> mPackedBytes;
  // The last packed block when it went into a size-only chunk (reused by the write after it).
  bool mPackCacheValid = false;
  unsigned long mPackCacheCrc = 0;
  unsigned long mPackCacheRaw = 0;
  unsigned long mPackCacheSize = 0;
  FloatHistorySeries mDiscard; // the reserved float series is read and dropped
  int32_t mAfterPacked = -1;
  GraphHistoryLimits mLimits;
  ContainerSplitter mSplitter;
};

// ---------------------------------------------------------------------------------------------

template <typename T, typename At, typename Callback>
void ContainerSplitter::Split(At&& at, int64_t first, int64_t length, int64_t blockLength, bool noScan,
                              Callback&& callback) const
{
  if (blockLength < 1)
    blockLength = 1;
  SplitterData pending;
  bool havePending = false;
  for (int64_t s = first < 0 ? 0 : first; s < length;)
  {
    const int64_t n = std::min(blockLength, length - s);
    SplitterData block;
    block.start = s;
    block.count = n;
    const T v0 = at(s);
    if constexpr (std::is_same_v<T, float>)
      block.value = v0;
    else
      block.flag = v0;
    if (InSilentRange(s, n))
      block.type = kConstant;
    else if (noScan)
      block.type = kRaw;
    else
    {
      bool same = true;
      for (int64_t i = 0; i < n && same; ++i)
        same = (at(s + i) == v0); // a NaN never equals anything
      block.type = same ? kConstant : kRaw;
    }
    if (!havePending)
    {
      pending = block;
      havePending = true;
    }
    else
    {
      bool merge = pending.type == block.type;
      if (merge && block.type == kConstant)
      {
        if constexpr (std::is_same_v<T, float>)
          merge = pending.value == block.value;
        else
          merge = pending.flag == block.flag;
      }
      if (merge)
        pending.count += n;
      else
      {
        callback(pending);
        pending = block;
      }
    }
    s += n;
  }
  if (havePending)
    callback(pending);
}
