// The meter's saved state: the versioned measurement record, the A/B tail and the parameter
// block. The same bytes are the plug-in state of every format, the body of a graph-memory file,
// the state inside a project file and the content of the two A/B slots.
//
// Saved states come from hosts, dropped files and project files: the record is read and checked
// field by field into a plain StateRecord (meter/core/StateRecord.*, the field table) before
// the meter applies it; any field that does not fit resets the measurement and makes the load
// fail (-1).
#include <cstring>

#include "meter/MeterAbSwap.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/StateRecord.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/ChannelDropDownMenu.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

namespace
{
constexpr int32_t kStateVersionAbTail = 20200;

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

void Vantrel_Loudness_Meter::CaptureStateRecord(StateRecord& r, bool forceGraphs)
{
  PlugMutexLock lock(GetMutex());
  mStateVersion = StateVersion;
  LoudnessEngine& e = mEngine;
  r.version = StateVersion;
  // The whole measurement's values, also while a range is selected: the range is saved as its
  // selection (parameters 149 and 150) and computed again from the history after a load, and
  // the values it replaces on screen must come back when it is cleared. (Saving the range's
  // values here made them the loaded measurement's, and the whole one was lost.)
  r.momentaryMax = e.momentaryMax.Get();
  r.shortTermMax = e.shortTermMax.Get();
  r.truePeakMax = e.truePeakMax.Get();
  r.integrated = e.integrated.Get();
  r.loudnessRange = e.loudnessRange.Get();
  r.integratedSum = e.integratedSum;
  r.integratedCount = e.integratedCount;
  r.rangeSum = e.rangeSum;
  r.rangeCount = e.rangeCount;
  r.samples = static_cast<int64_t>(e.position);
  r.startTimeOfDay = static_cast<int32_t>(mTransport.startTimeOfDay);
  r.scrollPosition = static_cast<int32_t>(mGraphView.scrollPosition);
  r.sampleRate = static_cast<double>(GetSampleRate());
  r.always1 = 1;
  r.quantised = 0; // the plain layout
  const int32_t histogramMode = GetParam(ParameterIndex::HistogramMode)->Int();
  const bool graphs = forceGraphs || mGraphSavingMode == 1 || (mGraphSavingMode == 2 && histogramMode == 1);
  r.packed = mCompressGraphs ? 1 : 0;
  r.graphsPresent = graphs ? 1 : 0;
  r.exportFileName = mExport.fileName;
  r.plr = e.plr.Get();
  r.liveEdge = static_cast<int32_t>(mGraphView.liveEdge);
  r.infoLine = mDropPanel.infoLine;
  r.secondLine = mDropPanel.secondLine;
  // The whole measurement's per-channel maxima, as above.
  r.channelMaxima.resize(LoudnessEngine::kMaxChannels);
  for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
    r.channelMaxima[static_cast<size_t>(i)] = e.channelTruePeakMaxDb[i].Get();
  // The group headers of the preset menu, then of the channel menu: as they are now on the GUI
  // thread, as the last GUI tick saw them on any other.
  SyncMenuGroupStates();
  r.presetGroupStates = mMenus.presetGroupStates;
  r.channelGroupStates = mMenus.channelGroupStates;
  r.exportFolder = mExport.folderPath;
  // The dialogue readouts of the whole measurement, as above (the integrated one is the
  // ungated copy while too little speech was found, as on screen).
  const DialogueFrontEnd& d = e.dialogue;
  r.speechPercent = d.speechPercent.Get();
  r.zero30 = 0.0;
  r.zero31 = 0.0;
  r.dialIntegrated = d.dialRelative.Get() && d.minimumSpeechPercent.Get() > d.speechPercent.Get()
                         ? d.programmeIntegrated.Get()
                         : d.dialIntegrated.Get();
  r.dialRange = d.dialRange.Get();
  r.channelTexts = mDropPanel.channelTexts;
  r.speech = e.dialogue.speechFraction;  // its counts
  r.historyStart10 = static_cast<int32_t>(e.historyStart10);
  r.historyStart100 = static_cast<int32_t>(e.historyStart100);
  r.truePeakBins = mTruePeakDistribution.counts;
  r.historyStartKnown = e.historyStartKnown;
}

void Vantrel_Loudness_Meter::WriteStateFields(StateChunk& chunk, bool forceGraphs)
{
  PlugMutexLock lock(GetMutex());
  StateRecord record;
  CaptureStateRecord(record, forceGraphs);
  const StateWriteContext graphs{mGraphSerializer.get(), &mEngine, &mLoudnessDistribution.counts,
                                 &mDynamicsDistribution.counts};
  WriteStateRecord(chunk, record, graphs);
}

bool Vantrel_Loudness_Meter::WriteStateHead(StateChunk& chunk, bool forceGraphs, bool& packed)
{
  PlugMutexLock lock(GetMutex());
  StateRecord record;
  CaptureStateRecord(record, forceGraphs);
  WriteStateRecord(chunk, record, StateWriteContext{}, 1, 18);
  packed = record.packed == 1;
  return record.graphsPresent == 1;
}

void Vantrel_Loudness_Meter::WriteStateTail(StateChunk& chunk)
{
  PlugMutexLock lock(GetMutex());
  StateRecord record;
  CaptureStateRecord(record, false);
  WriteStateRecord(chunk, record, StateWriteContext{}, 20, kStateRecordFields);
}

// ---- the record reader ----------------------------------------------------------------------

int Vantrel_Loudness_Meter::ReadStateFields(const StateChunk& chunk, int position)
{
  PlugMutexLock lock(GetMutex());
  StateReadContext context;
  context.serializer = mGraphSerializer.get();
  context.limits = GraphHistoryLimits::ForEngine(mEngine);
  context.sampleRate = GetSampleRate();
  // The graph block goes straight into the running histories and distributions, unless the A/B
  // swap read it ahead.
  context.histories = &mEngine;
  context.loudnessBins = &mLoudnessDistribution.counts;
  context.plrBins = &mDynamicsDistribution.counts;
  if (mAbStaged && mAbStaged->chunk == &chunk)
  {
    context.stagedAt = mAbStaged->graphAt;
    context.stagedAfter = mAbStaged->afterGraphs;
  }
  StateRecord record;
  // What was read before a field that does not read is applied as well; the reset that follows
  // clears the measurement part of it.
  const int p = RunReadStep(position, [&](int q) {
    const int next = ReadStateRecord(chunk, q, context, record);
    ApplyStateRecord(record);
    return next;
  });
  if (p < 0)
    return -1;
  const bool positionKept = record.positionRescaled && !record.sampleRateIsNaN;
  mLoadedSamples = positionKept ? record.samples : -1;
  mLoadedRate = record.sampleRate;

  LoudnessEngine& e = mEngine;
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

void Vantrel_Loudness_Meter::ApplyStateRecord(const StateRecord& r)
{
  if (!r.Has(1))
    return;
  LoudnessEngine& e = mEngine;
  mStateVersion = r.version;
  if (mControls.histogramMenu)
    mControls.histogramMenu->SetStateVersion(r.version);
  if (r.Has(10)) // 2-10 only together
  {
    e.momentaryMax = r.momentaryMax;
    e.shortTermMax = r.shortTermMax;
    e.truePeakMax = r.truePeakMax;
    e.integrated = r.integrated;
    e.loudnessRange = r.loudnessRange;
    e.integratedSum = r.integratedSum;
    e.integratedCount = r.integratedCount;
    e.rangeSum = r.rangeSum;
    e.rangeCount = r.rangeCount;
  }
  if (r.Has(11))
  {
    mTransport.position = r.samples;
    e.position = r.samples;
  }
  if (r.Has(12))
    mTransport.startTimeOfDay = r.startTimeOfDay;
  if (r.Has(13))
    mGraphView.scrollPosition = r.scrollPosition;
  if (r.Has(19) && r.graphsStaged)
    TakeStagedAbGraphs();
  if (r.Has(20))
    mExport.fileName = SanitisedExportFileName(r.exportFileName);
  if (r.Has(21) && r.plrInRange)
    e.plr = r.plr;
  if (r.Has(22))
    mGraphView.liveEdge = r.liveEdge;
  if (r.Has(24)) // 23 and 24 together
  {
    mDropPanel.infoLine = r.infoLine;
    mDropPanel.secondLine = r.secondLine;
  }
  if (r.Has(25))
  {
    for (int i = 0; i < LoudnessEngine::kMaxChannels; ++i)
      e.channelTruePeakMaxDb[i] = r.channelMaxima[static_cast<size_t>(i)];
  }
  // 26, 27 (the menus' group states) are read and discarded.
  if (r.Has(28) && r.exportFolderExists)
    mExport.folderPath = r.exportFolder;
  if (r.Has(33)) // 29-33 together; 29-31 are discarded
  {
    e.dialogue.dialIntegrated = r.dialIntegrated;
    e.dialogue.dialRange = r.dialRange;
    e.dialogue.resultsRestored = true;
  }
  if (r.Has(34))
  {
    mDropPanel.channelTexts = r.channelTexts;
    mDropPanel.relayout = true;
    mDropPanel.secondChannelTextLines = CountLines(mDropPanel.channelTexts[1]);
  }
  if (r.Has(35))
  {
    SpeechFraction& s = e.dialogue.speechFraction;
    static_cast<SpeechFractionCounts&>(s) = r.speech;
    s.changed = false;
    e.dialogue.speechPercent = s.percent;
    e.dialogue.resultsRestored = true;
  }
  if (r.Has(37)) // 36 and 37 together
  {
    e.historyStart10 = r.historyStart10;
    e.historyStart100 = r.historyStart100;
    e.SetHistoryStart(r.historyStart10, r.historyStart100);
    e.dialogue.SetHistoryStart(r.historyStart100);
    mGraphView.historyStart = r.historyStart10;
    e.UpdateBlockIndex10ms();
    e.UpdateBlockIndex100ms();
  }
  if (r.Has(38))
    mTruePeakDistribution.SetCounts(r.truePeakBins);
  if (r.Has(39))
    e.historyStartKnown = r.historyStartKnown;
  if (r.positionRescaled)
    mTransport.position = r.position;
  if (!r.complete)
    return;
  e.position = mTransport.position;
  e.UpdateBlockIndex10ms();
  e.UpdateBlockIndex100ms();
}
