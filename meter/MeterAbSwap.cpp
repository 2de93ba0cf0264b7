// The A/B swap: stores the running measurement with its graphs in the slot being left, resets,
// and reads the other slot back.
//
// The graph block of a 24-hour history can be hundreds of megabytes, far too much to write or read
// while the audio thread waits for the plug lock. So the lock is held only for what is short:
// the small fields of both records and O(1) exchanges of the histories. Before the lock is
// taken, the entering slot's graph block is read into spare histories; under the lock the
// running histories are moved out into a second spare set, the measurement is reset, the small
// fields are read and the spare histories are moved in; after the lock the moved-out histories
// are written into the slot being left. Every measured point of both sides is kept, and the
// slot records are byte for byte what writing them under the lock gives.
#include "meter/MeterAbSwap.h"

#include <thread>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/StateRecord.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

void SwapGraphHistories(LoudnessEngine& a, LoudnessEngine& b) noexcept
{
  a.momentaryHistory.SwapStorage(b.momentaryHistory);
  a.shortTermHistory.SwapStorage(b.shortTermHistory);
  a.truePeakHistory.SwapStorage(b.truePeakHistory);
  a.pausedHistory.SwapStorage(b.pausedHistory);
  a.validity10.SwapStorage(b.validity10);
  a.gatedMomentary.SwapWithSeries(a.momentaryPowerHistory, b.gatedMomentary, b.momentaryPowerHistory);
  a.shortTermPowerHistory.SwapStorage(b.shortTermPowerHistory);
  a.rangeSet.Swap(b.rangeSet);
  a.validity100.SwapStorage(b.validity100);
  a.psrHistory.SwapStorage(b.psrHistory);
  a.speechHistory.SwapStorage(b.speechHistory);
  a.integratedHistory.SwapStorage(b.integratedHistory);
  a.rangeHistory.SwapStorage(b.rangeHistory);
  DialogueFrontEnd& da = a.dialogue;
  DialogueFrontEnd& db = b.dialogue;
  da.dialGatedMomentary.SwapWithSeries(da.dialMomentaryPowerHistory, db.dialGatedMomentary, db.dialMomentaryPowerHistory);
  da.dialShortTermPowerHistory.SwapStorage(db.dialShortTermPowerHistory);
  da.dialRangeSet.Swap(db.dialRangeSet);
  da.dialValidity100.SwapStorage(db.dialValidity100);
  da.dialIntegratedHistory.SwapStorage(db.dialIntegratedHistory);
  da.dialRangeHistory.SwapStorage(db.dialRangeHistory);
}

void Vantrel_Loudness_Meter::AbLeavingRecord::WriteTo(GraphHistorySerializer& serializer, StateChunk& chunk) const
{
  chunk.PutBytes(head.GetData(), head.Size());
  if (graphs)
    WriteStateGraphBlock(serializer, chunk, *histories, loudnessBins, plrBins, packed);
  chunk.PutBytes(tail.GetData(), tail.Size());
}

namespace
{
// Histories without a measurement, with the capacity the running ones have (so that the audio
// thread keeps writing without mapping memory once they are moved in). Allocates.
std::unique_ptr<LoudnessEngine> MakeSpareHistories(int64_t reserved100, int64_t reserved10)
{
  auto spare = std::make_unique<LoudnessEngine>(nullptr);
  spare->reserved100 = static_cast<int32_t>(reserved100);
  spare->reserved10 = static_cast<int32_t>(reserved10);
  spare->ReserveHistories(reserved100, reserved10);
  return spare;
}
} // namespace

// Reads the graph block of a record of this program's version into staged (with the gated
// indexes built over it), leaving the rest of the record to ReadStateFields. False when the
// record is of another version, holds no graph block or does not read; ReadStateFields then
// reads it all, as for any state.
bool Vantrel_Loudness_Meter::StageAbGraphs(const StateChunk& chunk, const GraphHistoryLimits& limits,
                                           int64_t reserved100, int64_t reserved10, AbStagedGraphs& staged)
{
  if (chunk.Size() == 0 || chunk.IsLegacy())
    return false;
  GraphHistorySerializer ser;
  StateReadContext context;
  context.serializer = &ser;
  context.limits = limits;
  StateRecord head;
  const int q = ReadStateRecord(chunk, 0, context, head, 18);
  if (q < 0 || head.version != StateVersion || head.graphsPresent != 1)
    return false;

  staged.histories = MakeSpareHistories(reserved100, reserved10);
  context.histories = staged.histories.get();
  context.loudnessBins = &staged.loudnessBins;
  context.plrBins = &staged.plrBins;
  const int next = ReadStateGraphBlock(chunk, q, context, head);
  if (next < 0)
    return false;
  staged.chunk = &chunk;
  staged.graphAt = q;
  staged.afterGraphs = next;
  // The integrated loudness keeps an index over the momentary powers; built here, it moves in
  // with them, so that the audio thread does not rebuild it over the whole history.
  staged.histories->SyncGatingIndexes();
  return true;
}

void Vantrel_Loudness_Meter::TakeStagedAbGraphs()
{
  AbStagedGraphs* staged = mAbStaged;
  if (!staged)
    return;
  mAbStaged = nullptr;
  SwapGraphHistories(mEngine, *staged->histories);
  mLoudnessDistribution.SetCounts(staged->loudnessBins);
  mDynamicsDistribution.SetCounts(staged->plrBins);
}

bool Vantrel_Loudness_Meter::RunPendingAbSwap()
{
  const int32_t selected = mAbSwapPending.exchange(-1);
  if (selected < 0)
    return false;
  StateChunk& leavingSlot = selected == 1 ? mSlotA : mSlotB;
  StateChunk& enteringSlot = selected == 1 ? mSlotB : mSlotA;

  // 1. The entering slot's graph block is read ahead without the plug lock (no other writer
  //    changes the slot meanwhile; a state loaded meanwhile is noticed by its generation).
  uint64_t generation = 0;
  int64_t reserved100 = 0, reserved10 = 0;
  GraphHistoryLimits limits;
  {
    PlugMutexLock lock(GetMutex());
    // The side asked for may already be the running one (AbState went there and back).
    if (selected == mAbLive)
      return false;
    generation = mAbSlotGeneration;
    reserved100 = mReserved100;
    reserved10 = mReserved10;
    limits = GraphHistoryLimits::ForEngine(mEngine);
  }
  auto staged = std::make_unique<AbStagedGraphs>();
  bool haveStaged = false;
  {
    std::lock_guard<std::mutex> slotLock(mAbSlotWriteMutex);
    haveStaged = StageAbGraphs(enteringSlot, limits, reserved100, reserved10, *staged);
  }
  auto leaving = std::make_unique<AbLeavingRecord>();
  leaving->slot = &leavingSlot;
  leaving->histories = MakeSpareHistories(reserved100, reserved10);

  // 2. Under the lock only the short fields and O(1) exchanges.
  {
    PlugMutexLock lock(GetMutex());
    // A state loaded meanwhile set the measurement, the slots and the side.
    if (generation != mAbSlotGeneration)
      return true;
    // Nothing may read the histories while they change hands (as for a reset).
    if (mEngine.recalculation)
      mEngine.recalculation->WaitForWorker();
    while (mHistoryReaders.load() > 0)
      std::this_thread::yield();
    leaving->graphs = WriteStateHead(leaving->head, true, leaving->packed);
    WriteStateTail(leaving->tail);
    leaving->loudnessBins = mLoudnessDistribution.counts;
    leaving->plrBins = mDynamicsDistribution.counts;
    SwapGraphHistories(mEngine, *leaving->histories);
    mAbLeaving = leaving.get();
    ResetMeasurements();
    if (enteringSlot.Size() > 0)
    {
      mAbStaged = haveStaged ? staged.get() : nullptr;
      ReadStateFields(enteringSlot, 0);
      mAbStaged = nullptr;
    }
    mAbLive = selected;
    mGraphView.rebuildRequested.store(true);
    mGraphView.viewResetRequested.store(true);
  }

  // 3. The slot being left gets its record; SaveState writes it from `leaving` until then.
  StateChunk record(HeapBuffer::kPageGrowthStep);
  {
    GraphHistorySerializer serializer;
    leaving->WriteTo(serializer, record);
  }
  {
    PlugMutexLock lock(GetMutex());
    if (mAbLeaving == leaving.get())
    {
      mAbLeaving = nullptr;
      leavingSlot = std::move(record);
    }
  }
  // The moved-out histories and the spare ones are freed here, without the lock.
  return true;
}
