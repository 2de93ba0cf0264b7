// The meter's saved state: the versioned measurement record, the A/B tail and the parameter
// block. The same bytes are the plug-in state of every format, the body of a graph-memory file,
// the state inside a project file and the content of the two A/B slots.
//
// Saved states come from hosts, dropped files and project files: everything read is checked
// before it is used or allocated for, and any field that does not fit resets the measurement
// and makes the load fail (-1).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "meter/MeterAbSwap.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

namespace
{
constexpr int32_t kStateVersionAbTail = 20200;
constexpr int32_t kStateVersionLiveEdge = 20200;
constexpr int32_t kStateVersionDropTexts = 20201;
constexpr int32_t kStateVersionChannelMaxima = 20300;
constexpr int32_t kStateVersionMenuGroups = 20301;
constexpr int32_t kStateVersionExportFolder = 20400;
constexpr int32_t kStateVersionHistoryStartFlag = 20506;

constexpr double kMaxStateSampleRate = 768000.0;
constexpr double kDefaultStateSampleRate = 44100.0;
constexpr int32_t kSpeechStatisticsBytes = 56;
// Longest texts and small arrays accepted from a state (file names, folder paths, panel texts,
// menu group states, per-channel maxima).
constexpr int64_t kMaxStateText = 65536;
constexpr int64_t kMaxStateSmallArray = 4096;

// The export file name as the file-name editor keeps it: characters not allowed in file names
// removed; an empty name gives the default name.
std::string SanitisedExportFileName(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  for (char ch : text)
  {
    if (ch == '\0')
      break;
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || std::strchr("\\/:*?\"<>|", ch) != nullptr)
      continue;
    out.push_back(ch);
  }
  return out.empty() ? std::string(ExportModel::kDefaultFileName) : out;
}

// Each newline ends a line; a non-empty rest after the last newline is one more line.
int32_t CountLines(const std::string& text)
{
  int32_t lines = 0;
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i)
  {
    if (text[i] == '\n')
    {
      ++lines;
      lineStart = i + 1;
    }
  }
  if (lineStart < text.size())
    ++lines;
  return lines;
}

bool IsExistingFolder(const std::string& path)
{
  if (path.empty() || path.find('\0') != std::string::npos)
    return false;
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec) && !ec;
}

// Text encoding: int32 length up to the first zero byte, then those bytes.
void PutText(StateChunk& chunk, const std::string& text)
{
  const size_t zero = text.find('\0');
  chunk.PutString(zero == std::string::npos ? text : text.substr(0, zero));
}

std::string UpToZero(const std::string& text)
{
  const size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}
} // namespace

// ---- SaveState / LoadState ------------------------------------------------------------------

bool Vantrel_Loudness_Meter::SaveState(StateChunk& chunk)
{
  const HostId host = GetHost();
  if ((host == kHostAudacity || host == kHostFinalCut) && !mExport.graphMemoryExport.load())
    return true;
  return WriteWholeState(chunk, false);
}

bool Vantrel_Loudness_Meter::SaveStateToRestore(StateChunk& chunk)
{
  return WriteWholeState(chunk, true);
}

bool Vantrel_Loudness_Meter::WriteWholeState(StateChunk& chunk, bool forceGraphs)
{
  PlugMutexLock lock(GetMutex());
  if (!mSizingState.exchange(true))
  {
    // Measure the exact size once so the real write appends without reallocating.
    int needed = 0;
    {
      StateChunk sizing(HeapBuffer::kPageGrowthStep, true);
      WriteWholeState(sizing, forceGraphs);
      needed = sizing.Size();
    }
    if (!chunk.IsSizeOnly())
    {
      const int64_t want = static_cast<int64_t>(chunk.Size()) + needed + 256;
      if (want <= StateChunk::kMaxSize)
        chunk.Reserve(static_cast<int>(want));
    }
    mSizingState.store(false);
  }

  WriteStateFields(chunk, forceGraphs);

  const int32_t abState = GetParam(ParameterIndex::AbState)->Int();
  chunk.Put(abState);
  const StateChunk& inactive = abState == 0 ? mSlotB : mSlotA;
  if (mAbLeaving && mAbLeaving->slot == &inactive)
  {
    // An A/B swap is still writing this slot: write its record from the swap's parts.
    StateChunk record(HeapBuffer::kPageGrowthStep);
    mAbLeaving->WriteTo(*mGraphSerializer, record);
    chunk.Put(static_cast<int32_t>(record.Size()));
    if (record.Size() > 0)
      chunk.PutBytes(record.GetData(), record.Size());
  }
  else
  {
    chunk.Put(static_cast<int32_t>(inactive.Size()));
    if (inactive.Size() > 0)
      chunk.PutBytes(inactive.GetData(), inactive.Size());
  }

  return SerializeParams(chunk);
}

int Vantrel_Loudness_Meter::LoadState(const StateChunk& chunk, int position)
{
  const HostId host = GetHost();
  if ((host == kHostAudacity || host == kHostFinalCut) && !mExport.importing.load() &&
      mDropPanel.loadingGraphMemory.load())
    return -1;

  {
    // The loaded state decides the measurement and the slots: a swap under way drops its own.
    PlugMutexLock lock(GetMutex());
    ++mAbSlotGeneration;
    mAbLeaving = nullptr;
  }
  int p = ReadStateFields(chunk, position);
  if (p < 0)
    return -1;

  PlugMutexLock lock(GetMutex());
  mEngine.SyncGatingIndexes();
  int32_t abState = -1;
  if (mStateVersion >= kStateVersionAbTail)
  {
    p = RunReadStep(p, [&](int q) { return chunk.Get(abState, q); });
    if (p < 0)
      return -1;
    p = RunReadStep(p, [&](int q) {
      int32_t length = 0;
      const int at = chunk.Get(length, q);
      if (at < 0 || length < 0 || static_cast<int64_t>(at) + length > chunk.Size())
        return -1;
      std::lock_guard<std::mutex> slotLock(mAbSlotWriteMutex);
      StateChunk& target = abState != 0 ? mSlotA : mSlotB;
      if (!target.Assign(length > 0 ? chunk.GetData() + at : nullptr, length))
        return -1;
      return at + length;
    });
    if (p < 0)
      return -1;
  }
  p = RunReadStep(p, [&](int q) { return UnserializeParams(chunk, q); });
  if (p < 0)
    return -1;
  // The loaded record is the measurement of the side the state names (older states name none:
  // then the side AbState holds); should AbState name the other side, the swap to it runs at
  // the next GUI tick.
  const IParam* ab = GetParam(ParameterIndex::AbState);
  const int32_t asked = ab ? ab->Int() : 0;
  mAbLive = abState < 0 ? asked : (abState != 0 ? 1 : 0);
  if (asked != mAbLive)
    mAbSwapPending.store(asked);
  return p;
}

int Vantrel_Loudness_Meter::RunReadStep(int position, const ReadStep& step)
{
  const int next = position < 0 ? -1 : step(position);
  if (next < 0)
  {
    ResetMeasurements();
    return -1;
  }
  return next;
}

// ---- the record writer ----------------------------------------------------------------------

void Vantrel_Loudness_Meter::WriteStateFields(StateChunk& chunk, bool forceGraphs)
{
  PlugMutexLock lock(GetMutex());
  bool packed = false;
  if (WriteStateHead(chunk, forceGraphs, packed))                 // 19
    WriteGraphBlock(*mGraphSerializer, chunk, mEngine, mLoudnessDistribution.counts, mDynamicsDistribution.counts,
                    packed);
  WriteStateTail(chunk);
}

bool Vantrel_Loudness_Meter::WriteStateHead(StateChunk& chunk, bool forceGraphs, bool& packed)
{
  PlugMutexLock lock(GetMutex());
  mStateVersion = StateVersion;
  chunk.Put(static_cast<int32_t>(StateVersion));                  // 1

  LoudnessEngine& e = mEngine;
  chunk.Put(e.GetReadout(kReadoutMomentaryMax));                  // 2
  chunk.Put(e.GetReadout(kReadoutShortTermMax));                  // 3
  chunk.Put(e.GetReadout(kReadoutTruePeakMax));                   // 4
  chunk.Put(e.GetReadout(kReadoutIntegrated));                    // 5
  chunk.Put(e.GetReadout(kReadoutLoudnessRange));                 // 6
  chunk.Put(e.integratedSum);                                     // 7
  chunk.Put(e.integratedCount);                                   // 8
  chunk.Put(e.rangeSum);                                          // 9
  chunk.Put(e.rangeCount);                                        // 10
  chunk.Put(static_cast<int64_t>(e.position));                    // 11
  chunk.Put(static_cast<int32_t>(mTransport.startTimeOfDay));     // 12
  chunk.Put(static_cast<int32_t>(mGraphView.scrollPosition));     // 13
  chunk.Put(static_cast<double>(GetSampleRate()));                // 14
  chunk.Put(uint8_t{1});                                          // 15
  chunk.Put(uint8_t{0});                                          // 16: plain layout

  const int32_t histogramMode = GetParam(ParameterIndex::HistogramMode)->Int();
  const bool graphs = forceGraphs || mGraphSavingMode == 1 || (mGraphSavingMode == 2 && histogramMode == 1);
  packed = mCompressGraphs;
  chunk.PutBool(packed);                                          // 17
  chunk.PutBool(graphs);                                          // 18
  return graphs;
}

void Vantrel_Loudness_Meter::WriteGraphBlock(GraphHistorySerializer& ser, StateChunk& chunk, const LoudnessEngine& graphs,
                                             const std::vector<float>& loudnessBins, const std::vector<float>& plrBins,
                                             bool packed)
{
  ser.SetChunk(chunk);
  ser.SetVersion(StateVersion);
  if (packed)
    ser.BeginPacking();
  ser.WriteGraphs(graphs, loudnessBins, plrBins, StateVersion);
  if (packed)
    ser.PackGraphs();
  ser.UseMainChunk();
}

void Vantrel_Loudness_Meter::WriteStateTail(StateChunk& chunk)
{
  PlugMutexLock lock(GetMutex());
  LoudnessEngine& e = mEngine;
  StateChunkArrays::PutArray(chunk, mExport.fileName);            // 20
  chunk.Put(e.GetReadout(kReadoutPlr));                           // 21
  chunk.Put(static_cast<int32_t>(mGraphView.liveEdge));           // 22
  PutText(chunk, mDropPanel.infoLine);                            // 23
  PutText(chunk, mDropPanel.secondLine);                          // 24

  // 25: the per-channel maxima the bars show (a range's while one not spanning the whole
  // history is selected).
  std::vector<double> channelMaxima(LoudnessEngine::kMaxChannels);
  for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
    channelMaxima[static_cast<size_t>(i)] = e.ShownChannelTruePeakMaxDb(i);
  StateChunkArrays::PutArray(chunk, channelMaxima);
  // 26, 27: the group headers of the preset menu, then of the channel menu: as they are now on
  // the GUI thread, as the last GUI tick saw them on any other.
  SyncMenuGroupStates();
  StateChunkArrays::PutArray(chunk, mMenus.presetGroupStates);    // 26
  StateChunkArrays::PutArray(chunk, mMenus.channelGroupStates);   // 27
  StateChunkArrays::PutArray(chunk, mExport.folderPath);          // 28
  chunk.Put(e.dialogue.GetSpeechPercentage());                    // 29
  chunk.Put(0.0);                                                 // 30
  chunk.Put(0.0);                                                 // 31
  chunk.Put(e.dialogue.GetIntegratedDial());                      // 32
  chunk.Put(e.dialogue.GetLoudnessRangeDial());                   // 33
  for (const std::string& text : mDropPanel.channelTexts)         // 34
    StateChunkArrays::PutArray(chunk, text);

  const SpeechFraction& speech = e.dialogue.speechFraction;       // 35
  chunk.Put(kSpeechStatisticsBytes);
  chunk.Put(speech.percent);
  chunk.Put(speech.speechCount);
  chunk.Put(speech.blockCount);
  chunk.Put(static_cast<int64_t>(speech.previousFirst));
  chunk.Put(static_cast<int64_t>(speech.previousLast));
  chunk.Put(static_cast<int64_t>(speech.first));
  chunk.Put(static_cast<int64_t>(speech.last));

  chunk.Put(static_cast<int32_t>(e.historyStart10));              // 36
  chunk.Put(static_cast<int32_t>(e.historyStart100));             // 37
  StateChunkArrays::PutArray(chunk, mTruePeakDistribution.counts); // 38
  chunk.PutBool(e.historyStartKnown);                             // 39
}

// ---- the record reader ----------------------------------------------------------------------

int Vantrel_Loudness_Meter::ReadStateFields(const StateChunk& chunk, int position)
{
  PlugMutexLock lock(GetMutex());
  if (chunk.Size() == 0)
  {
    ResetMeasurements();
    return -1;
  }
  // The legacy flag travels with the chunk being read (its array readers honour it).
  StateChunk& c = const_cast<StateChunk&>(chunk);
  GraphHistorySerializer& ser = *mGraphSerializer;
  ser.SetChunk(c);
  const GraphHistoryLimits limits = GraphHistoryLimits::ForEngine(mEngine);
  ser.SetLimits(limits);
  LoudnessEngine& e = mEngine;

  int p = position;
  auto step = [&](const ReadStep& f) {
    if (p >= 0)
      p = RunReadStep(p, f);
  };

  int32_t version = 0;
  step([&](int q) { return c.Get(version, q); });
  if (p < 0)
    return -1;
  if (version > StateVersion || version < kStateVersionFirst)
  {
    ResetMeasurements();
    return -1;
  }
  mStateVersion = version;
  ser.SetVersion(version);
  if (mControls.histogramMenu)
    mControls.histogramMenu->SetStateVersion(version);
  c.SetLegacy(version <= kStateVersionLastLegacyArrays);
  ser.SetLegacyByteSeries(version <= kStateVersionLastByteFlags32);

  // 2-10, applied only when all nine were read.
  double results[9] = {};
  step([&](int q) {
    for (double& v : results)
      q = c.Get(v, q);
    return q;
  });
  if (p < 0)
    return -1;
  e.momentaryMax = results[0];
  e.shortTermMax = results[1];
  e.truePeakMax = results[2];
  e.integrated = results[3];
  e.loudnessRange = results[4];
  e.integratedSum = results[5];
  e.integratedCount = results[6];
  e.rangeSum = results[7];
  e.rangeCount = results[8];

  // 11
  step([&](int q) {
    int64_t samples = 0;
    if (version < kStateVersionInt64Samples)
    {
      int32_t narrow = 0;
      q = c.Get(narrow, q);
      samples = narrow;
    }
    else
      q = c.Get(samples, q);
    if (q < 0)
      return -1;
    if (samples < 0)
      samples = 0;
    mTransport.position = samples;
    e.position = samples;
    return q;
  });
  // 12, 13, 14
  step([&](int q) { return c.Get(mTransport.startTimeOfDay, q); });
  step([&](int q) {
    int32_t scroll = 0;
    q = c.Get(scroll, q);
    if (q >= 0)
      mGraphView.scrollPosition = scroll;
    return q;
  });
  double storedRate = kDefaultStateSampleRate;
  step([&](int q) { return c.Get(storedRate, q); });
  const bool storedRateIsNaN = std::isnan(storedRate);
  if (!(storedRate > 0.0) || storedRate > kMaxStateSampleRate)
    storedRate = kDefaultStateSampleRate;

  // 15-18 and the graph block
  uint8_t always1 = 0, quantised = 0, packed = 0, present = 0;
  step([&](int q) {
    q = c.Get(always1, q);
    q = c.Get(quantised, q);
    q = c.Get(packed, q);
    return c.Get(present, q);
  });
  if (present == 1)
  {
    step([&](int q) {
      int staged = -1;
      if (TakeStagedAbGraphs(chunk, q, staged))
        return staged;
      int at = q;
      if (packed == 1)
      {
        if (ser.UnpackGraphs(q) < 0)
        {
          ser.UseMainChunk();
          return -1;
        }
        at = 0;
      }
      const int next = quantised == 1
                           ? ser.ReadQuantisedGraphs(at, e, mLoudnessDistribution.counts, mDynamicsDistribution.counts, version)
                           : ser.ReadGraphs(at, e, mLoudnessDistribution.counts, mDynamicsDistribution.counts, version);
      ser.UseMainChunk();
      if (next < 0)
        return -1;
      return packed == 1 ? ser.PositionAfterPacked() : next;
    });
  }
  // 20, 21
  step([&](int q) {
    std::string name;
    q = StateChunkArrays::GetArray(c, name, q, kMaxStateText);
    if (q >= 0)
      mExport.fileName = SanitisedExportFileName(name);
    return q;
  });
  step([&](int q) {
    double plr = 0.0;
    q = c.Get(plr, q);
    if (q >= 0 && plr > -1000000.0 && plr < 1000000.0)
      e.plr = plr;
    return q;
  });

  if (version >= kStateVersionLiveEdge) // 22
    step([&](int q) { return c.Get(mGraphView.liveEdge, q); });
  if (version >= kStateVersionDropTexts) // 23, 24
  {
    step([&](int q) {
      std::string first, second;
      q = c.GetString(first, q);
      q = c.GetString(second, q);
      if (q >= 0)
      {
        mDropPanel.infoLine = first;
        mDropPanel.secondLine = second;
      }
      return q;
    });
  }
  if (version >= kStateVersionChannelMaxima) // 25
  {
    step([&](int q) {
      std::vector<double> maxima;
      q = StateChunkArrays::GetArray(c, maxima, q, kMaxStateSmallArray);
      if (q < 0)
        return -1;
      for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
        e.channelTruePeakMaxDb[i] = static_cast<size_t>(i) < maxima.size() ? maxima[static_cast<size_t>(i)] : -120.0;
      return q;
    });
  }
  if (version >= kStateVersionMenuGroups) // 26, 27: read and discarded
  {
    step([&](int q) {
      std::vector<int16_t> discard;
      q = StateChunkArrays::GetArray(c, discard, q, kMaxStateSmallArray);
      discard.clear();
      return StateChunkArrays::GetArray(c, discard, q, kMaxStateSmallArray);
    });
  }
  if (version >= kStateVersionExportFolder) // 28-33
  {
    step([&](int q) {
      std::string folder;
      q = StateChunkArrays::GetArray(c, folder, q, kMaxStateText);
      // A folder that no longer exists (or never did) is not taken over.
      if (q >= 0 && IsExistingFolder(UpToZero(folder)))
        mExport.folderPath = UpToZero(folder);
      return q;
    });
    step([&](int q) {
      double speech = 0.0, zero1 = 0.0, zero2 = 0.0, dialIntegrated = 0.0, dialRange = 0.0;
      q = c.Get(speech, q);
      q = c.Get(zero1, q);
      q = c.Get(zero2, q);
      q = c.Get(dialIntegrated, q);
      q = c.Get(dialRange, q);
      if (q >= 0)
      {
        e.dialogue.dialIntegrated = dialIntegrated;
        e.dialogue.dialRange = dialRange;
      }
      return q;
    });
  }
  if (version >= kStateVersionLoudnessSeries) // 34-38
  {
    step([&](int q) {
      std::array<std::string, 3> texts;
      for (std::string& t : texts)
        q = StateChunkArrays::GetArray(c, t, q, kMaxStateText);
      if (q < 0)
        return -1;
      for (size_t i = 0; i < texts.size(); ++i)
        mDropPanel.channelTexts[i] = UpToZero(texts[i]);
      mDropPanel.relayout = true;
      mDropPanel.secondChannelTextLines = CountLines(mDropPanel.channelTexts[1]);
      return q;
    });
    step([&](int q) {
      int32_t length = 0;
      q = c.Get(length, q);
      if (q < 0 || length <= 0)
        return -1;
      const int32_t used = std::min(length, kSpeechStatisticsBytes);
      uint8_t raw[kSpeechStatisticsBytes];
      // Start values for a shorter record.
      const double d0[3] = {0.0, 0.0, 0.0};
      const int64_t i0[4] = {-1, -1, 0, 0};
      std::memcpy(raw, d0, sizeof(d0));
      std::memcpy(raw + sizeof(d0), i0, sizeof(i0));
      if (c.GetBytes(raw, used, q) < 0)
        return -1;
      SpeechFraction& s = e.dialogue.speechFraction;
      int64_t indices[4];
      std::memcpy(&s.percent, raw, 8);
      std::memcpy(&s.speechCount, raw + 8, 8);
      std::memcpy(&s.blockCount, raw + 16, 8);
      std::memcpy(indices, raw + 24, sizeof(indices));
      s.previousFirst = indices[0];
      s.previousLast = indices[1];
      s.first = indices[2];
      s.last = indices[3];
      s.changed = false;
      e.dialogue.speechPercent = s.percent;
      return q + used;
    });
    step([&](int q) {
      int32_t start10 = 0, start100 = 0;
      q = c.Get(start10, q);
      q = c.Get(start100, q);
      if (q < 0)
        return -1;
      if (start10 < 1)
        start10 = 0;
      if (start100 < 1)
        start100 = 0;
      // A history cannot start beyond what a measurement can hold; the next audio block would
      // otherwise grow every series to that index.
      if (start10 > limits.max10ms || start100 > limits.max100ms)
        return -1;
      e.historyStart10 = start10;
      e.historyStart100 = start100;
      e.SetHistoryStart(start10, start100);
      e.dialogue.SetHistoryStart(start100);
      mGraphView.historyStart = start10;
      e.UpdateBlockIndex10ms();
      e.UpdateBlockIndex100ms();
      return q;
    });
    step([&](int q) {
      std::vector<float> counts;
      q = StateChunkArrays::GetArray(c, counts, q, kDistributionBinCount);
      if (q < 0)
        return -1;
      std::vector<float>& target = mTruePeakDistribution.counts;
      if (target.size() < counts.size())
        target.resize(counts.size());
      for (size_t i = 0; i < counts.size(); ++i)
        mTruePeakDistribution.SetCount(i, counts[i]);
      return q;
    });
  }
  if (version >= kStateVersionHistoryStartFlag) // 39
  {
    step([&](int q) {
      uint8_t known = 0;
      q = c.Get(known, q);
      if (q >= 0)
        e.historyStartKnown = known != 0;
      return q;
    });
  }

  // The elapsed time stays the same when the rate changed.
  step([&](int q) {
    const double rate = GetSampleRate();
    if (storedRateIsNaN)
      mTransport.position = 0;
    else if (storedRate != rate)
    {
      const double scaled = std::trunc(static_cast<double>(mTransport.position) * rate / storedRate);
      mTransport.position = scaled > 0.0 && scaled < 9.0e18 ? static_cast<int64_t>(scaled) : 0;
    }
    // A position beyond the longest history would make the next block grow every series there.
    const double period10 = rate / 100.0;
    if (period10 > 0.0 && static_cast<double>(mTransport.position) / period10 > static_cast<double>(limits.max10ms))
      return -1;
    e.position = mTransport.position;
    e.UpdateBlockIndex10ms();
    e.UpdateBlockIndex100ms();
    return q;
  });
  if (p < 0)
    return -1;
  // The state holds no per-channel history: the restored blocks count for each channel with its
  // restored maximum (capped by each block's true peak).
  {
    double maxima[LoudnessEngine::kMaxChannels];
    for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
      maxima[i] = e.channelTruePeakMaxDb[i].Get();
    e.channelPeaks.MarkLoaded(e.truePeakHistory.Length(), maxima);
  }
  // The bars start again from the loaded maxima rather than gliding down from the old levels
  // (the latest 10 ms level belongs to the measurement that was replaced).
  for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
    e.channelTruePeakDb[i] = -120.0;
  e.measurementResets = e.measurementResets.Get() + 1;
  // The newest history point is already in the restored counts: the next update must not count
  // it again.
  for (DistributionModel* d : {&mLoudnessDistribution, &mDynamicsDistribution, &mTruePeakDistribution})
    d->lastIndex = e.index10;
  mGraphView.rebuildRequested.store(true);
  mGraphView.redrawRequested.store(true);
  mLoudnessDistribution.redraw.store(true);
  mDynamicsDistribution.redraw.store(true);
  mTruePeakDistribution.redraw.store(true);
  return p;
}
