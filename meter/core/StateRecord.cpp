/*
 * Saves a measurement record to a state chunk and reads it back through one table, kRows, whose
 * rows pair a field's writer with its reader and an optional check. Writing and reading both walk
 * the rows in order and pass over fields newer than the record's version, so a change to a row
 * affects both directions. A read keeps its progress in the record: the version comes first
 * because it decides which rows follow and how arrays and the graph block are laid out. A failed
 * read or check ends the walk with -1, leaving the fields read so far in the record. When the last
 * row is done, the stored sample position is converted to the caller's rate and the record is
 * marked complete.
 */
#include "meter/core/StateRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ReadoutTable.h"
#include "meter/engine/LoudnessEngine.h"

namespace
{
constexpr int32_t kV20000 = kStateVersionFirst;
constexpr int32_t kV20200 = 20200;
constexpr int32_t kV20201 = 20201;
constexpr int32_t kV20300 = 20300;
constexpr int32_t kV20301 = 20301;
constexpr int32_t kV20400 = kStateVersionDialogue;
constexpr int32_t kV20503 = kStateVersionLoudnessSeries;
constexpr int32_t kV20506 = 20506;

constexpr double kMaxStateSampleRate = 768000.0;
constexpr double kDefaultStateSampleRate = 44100.0;
// Longest texts and small arrays accepted from a state (file names, folder paths, panel texts,
// menu group states, per-channel maxima).
constexpr int64_t kMaxStateText = 65536;
constexpr int64_t kMaxStateSmallArray = 4096;

// Arrays carry their own length, so a stored text can hold zero bytes; "abc\0xyz" is cut to "abc",
// and a text without a zero byte comes back whole.
std::string UpToZero(const std::string& text)
{
  const size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

bool IsExistingFolder(const std::string& path)
{
  if (path.empty() || path.find('\0') != std::string::npos)
    return false;
  // The error_code overload reports a failed lookup through ec instead of throwing, so an
  // unreachable path counts as no folder.
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec) && !ec;
}

using WriteFn = void (*)(StateChunk&, const StateRecord&, const StateWriteContext&);
using ReadFn = int (*)(const StateChunk&, int, StateRecord&, StateReadContext&);
// Refuses (false) or clamps what was read.
using CheckFn = bool (*)(StateRecord&, const StateReadContext&);

// The three function pointers carry no state of their own. The templates below take the member
// pointer as a template argument, so each instantiation is a plain function that fits a constexpr
// table. A null check accepts whatever was read.
struct StateFieldRow
{
  int field;
  int32_t since;
  WriteFn write;
  ReadFn read;
  CheckFn check;
};

// ---- the common encodings: one value, a flag, an array, a text ----

template <auto M>
void PutValue(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  c.Put(r.*M);
}
template <auto M>
int GetValue(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  return c.Get(r.*M, p);
}
template <auto M>
void PutFlag(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  c.PutBool(r.*M);
}
template <auto M>
int GetFlag(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  return c.GetBool(r.*M, p);
}
template <auto M>
void PutArray(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  StateChunkArrays::PutArray(c, r.*M);
}
template <auto M, int64_t Cap>
int GetArray(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  return StateChunkArrays::GetArray(c, r.*M, p, Cap);
}
// Text encoding: int32 length up to the first zero byte, then those bytes.
template <auto M>
void PutText(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  c.PutString(UpToZero(r.*M));
}
template <auto M>
int GetText(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  return c.GetString(r.*M, p);
}

// ---- the fields that need more than an encoding ----

// A value a measurement cannot give its readout (not a number, infinite, beyond the readout's
// range) did not come from one: the state is refused rather than shown and saved again.
template <auto M, ReadoutId Id>
bool CheckReadout(StateRecord& r, const StateReadContext&)
{
  // The definition is dereferenced without a null test, so Id must be a readout that has a row in
  // the table. Not-a-number is refused too, because both comparisons in Holds are false for it.
  return GetReadoutDefinition(Id)->Range().Holds(r.*M);
}

// The gating sums and counts only ever grow from 0 by finite powers.
template <auto M>
bool CheckAccumulator(StateRecord& r, const StateReadContext&)
{
  // The finiteness test is needed for positive infinity, which would pass the comparison with 0.
  return std::isfinite(r.*M) && r.*M >= 0.0;
}

bool CheckVersion(StateRecord& r, const StateReadContext&)
{
  return r.version >= kStateVersionFirst && r.version <= StateVersion;
}

// The layout details of an accepted version: the legacy flag travels with the chunk being read
// (its array readers honour it); the graph block reader takes the version and its flag layout.
void UseVersion(const StateChunk& chunk, StateReadContext& ctx, int32_t version)
{
  // Readers take the chunk as const, yet the layout flag lives in it, hence the cast. The chunk
  // object passed in must therefore not itself be declared const.
  const_cast<StateChunk&>(chunk).SetLegacy(version <= kStateVersionLastLegacyArrays);
  if (ctx.serializer)
  {
    ctx.serializer->SetVersion(version);
    ctx.serializer->SetLegacyByteSeries(version <= kStateVersionLastByteFlags32);
  }
}

// Older versions stored the count in 32 bits, so the width depends on r.version, and field 1 must
// have been read before this runs. Reading the wrong width would shift every later field by four
// bytes.
int GetSamples(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  if (r.version >= kStateVersionInt64Samples)
    return c.Get(r.samples, p);
  int32_t narrow = 0;
  p = c.Get(narrow, p);
  // Widening keeps the sign, so a negative 32-bit count stays negative and is brought to 0 by
  // ClampSamples.
  r.samples = narrow;
  return p;
}

bool ClampSamples(StateRecord& r, const StateReadContext&)
{
  r.samples = std::max<int64_t>(r.samples, 0);
  return true;
}

bool ClampSampleRate(StateRecord& r, const StateReadContext&)
{
  // Noted before the next statement replaces the rate; afterwards a stored not-a-number could not
  // be told from a real 44100, and RescalePosition treats the two differently.
  r.sampleRateIsNaN = std::isnan(r.sampleRate);
  // Written as a negated comparison so that not-a-number takes the default as well. 768000 itself
  // is kept, while 0, -48000 and infinity become 44100.
  if (!(r.sampleRate > 0.0) || r.sampleRate > kMaxStateSampleRate)
    r.sampleRate = kDefaultStateSampleRate;
  return true;
}

// Nothing is written for the field unless graphsPresent is 1, which matches the reader consuming
// nothing in that case. When it is 1, all four context pointers must be set, as they are
// dereferenced untested.
void PutGraphBlock(StateChunk& c, const StateRecord& r, const StateWriteContext& ctx)
{
  if (r.graphsPresent == 1)
    WriteStateGraphBlock(*ctx.serializer, c, *ctx.histories, *ctx.loudnessBins, *ctx.plrBins, r.packed == 1);
}

int GetGraphBlock(const StateChunk& c, int p, StateRecord& r, StateReadContext& ctx)
{
  return ReadStateGraphBlock(c, p, ctx, r);
}

// A PLR outside +-1000000 (or not a number) is not applied; one inside that a measurement cannot
// give is refused.
bool CheckPlr(StateRecord& r, const StateReadContext&)
{
  // Not-a-number fails both comparisons and so counts as out of range. For example, 2000000 is
  // accepted with plrInRange false, whereas 500 is in range here but above either readout range,
  // so the state is refused.
  r.plrInRange = r.plr > -1000000.0 && r.plr < 1000000.0;
  return !r.plrInRange || GetReadoutDefinition(kReadoutPlr)->Range().Holds(r.plr);
}

// Slots beyond the stored count get -120; stored values beyond the engine's slots are ignored.
// Each slot is a true-peak maximum.
bool FitChannelMaxima(StateRecord& r, const StateReadContext&)
{
  // The resize comes before the range test, so a stored value in a surplus slot cannot cause a
  // refusal, and the -120 filling passes as the lowest level allowed.
  r.channelMaxima.resize(LoudnessEngine::kMaxChannels, -120.0);
  const ReadoutRange range = GetReadoutDefinition(kReadoutTruePeakMax)->Range();
  return std::all_of(r.channelMaxima.begin(), r.channelMaxima.end(), [&](double v) { return range.Holds(v); });
}

// A folder that no longer exists (or never did) is not taken over.
bool CheckExportFolder(StateRecord& r, const StateReadContext&)
{
  r.exportFolder = UpToZero(r.exportFolder);
  // A missing folder only clears the flag; the path stays in the record and the state is still
  // accepted.
  r.exportFolderExists = IsExistingFolder(r.exportFolder);
  return true;
}

void PutChannelTexts(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  for (const std::string& text : r.channelTexts)
    StateChunkArrays::PutArray(c, text);
}

int GetChannelTexts(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  // Read into local strings first, so that a failure leaves the record's own texts as they were.
  std::array<std::string, 3> texts;
  for (std::string& t : texts)
    p = StateChunkArrays::GetArray(c, t, p, kMaxStateText);
  if (p < 0)
    return -1;
  for (size_t i = 0; i < texts.size(); ++i)
    r.channelTexts[i] = UpToZero(texts[i]);
  return p;
}

// A sized block: int32 length, then the 56 bytes of the statistics.
void PutSpeech(StateChunk& c, const StateRecord& r, const StateWriteContext&)
{
  const SpeechFractionCounts& s = r.speech;
  // The length goes first, then seven values of 8 bytes (7 x 8 = 56). Their order must match the
  // offsets GetSpeech copies from.
  c.Put(kStateSpeechStatisticsBytes);
  c.Put(s.percent);
  c.Put(s.speechCount);
  c.Put(s.blockCount);
  c.Put(s.previousFirst);
  c.Put(s.previousLast);
  c.Put(s.first);
  c.Put(s.last);
}

// A length of 0 or below is refused; a shorter record keeps the start values for the rest, a
// longer one is read as its first 56 bytes and the reading goes on after those.
int GetSpeech(const StateChunk& c, int p, StateRecord& r, StateReadContext&)
{
  int32_t length = 0;
  p = c.Get(length, p);
  if (p < 0 || length <= 0)
    return -1;
  const int32_t used = std::min(length, kStateSpeechStatisticsBytes);
  uint8_t raw[kStateSpeechStatisticsBytes];
  // Start values for whatever a short block leaves out: zeros for the percentage and both counts,
  // -1 for the previous pair and 0 for first and last. A length of 24 fills just the first three
  // values, and the four integers keep these.
  const double d0[3] = {0.0, 0.0, 0.0};
  const int64_t i0[4] = {-1, -1, 0, 0};
  std::memcpy(raw, d0, sizeof(d0));
  std::memcpy(raw + sizeof(d0), i0, sizeof(i0));
  // The bytes land in the local buffer, so a failed read leaves r.speech unchanged.
  if (c.GetBytes(raw, used, p) < 0)
    return -1;
  SpeechFractionCounts& s = r.speech;
  std::memcpy(&s.percent, raw, 8);
  std::memcpy(&s.speechCount, raw + 8, 8);
  std::memcpy(&s.blockCount, raw + 16, 8);
  std::memcpy(&s.previousFirst, raw + 24, 8);
  std::memcpy(&s.previousLast, raw + 32, 8);
  std::memcpy(&s.first, raw + 40, 8);
  std::memcpy(&s.last, raw + 48, 8);
  return p + used;
}

// The speech share is a percentage of counted blocks.
bool CheckSpeech(StateRecord& r, const StateReadContext&)
{
  const SpeechFractionCounts& s = r.speech;
  // The bounds on the percentage already exclude not-a-number and infinity; the two counts have no
  // upper bound and need the explicit finiteness tests.
  return s.percent >= 0.0 && s.percent <= 100.0 && std::isfinite(s.speechCount) && s.speechCount >= 0.0 &&
         std::isfinite(s.blockCount) && s.blockCount >= 0.0;
}

// A history cannot start beyond what a measurement can hold; the next audio block would
// otherwise grow every series to that index.
bool CheckHistoryStart10(StateRecord& r, const StateReadContext& ctx)
{
  // A negative start is mended to 0, while one above the limit is refused, not clamped. The limit
  // itself is still accepted.
  r.historyStart10 = std::max(r.historyStart10, 0);
  return r.historyStart10 <= ctx.limits.max10ms;
}
bool CheckHistoryStart100(StateRecord& r, const StateReadContext& ctx)
{
  r.historyStart100 = std::max(r.historyStart100, 0);
  return r.historyStart100 <= ctx.limits.max100ms;
}

using R = StateRecord;

// The record in writing order.
constexpr StateFieldRow kRows[kStateRecordFields] = {
    // field, since, write, read, check
    {1, kV20000, PutValue<&R::version>, GetValue<&R::version>, CheckVersion},
    {2, kV20000, PutValue<&R::momentaryMax>, GetValue<&R::momentaryMax>, CheckReadout<&R::momentaryMax, kReadoutMomentaryMax>},
    {3, kV20000, PutValue<&R::shortTermMax>, GetValue<&R::shortTermMax>, CheckReadout<&R::shortTermMax, kReadoutShortTermMax>},
    {4, kV20000, PutValue<&R::truePeakMax>, GetValue<&R::truePeakMax>, CheckReadout<&R::truePeakMax, kReadoutTruePeakMax>},
    {5, kV20000, PutValue<&R::integrated>, GetValue<&R::integrated>, CheckReadout<&R::integrated, kReadoutIntegrated>},
    {6, kV20000, PutValue<&R::loudnessRange>, GetValue<&R::loudnessRange>, CheckReadout<&R::loudnessRange, kReadoutLoudnessRange>},
    {7, kV20000, PutValue<&R::integratedSum>, GetValue<&R::integratedSum>, CheckAccumulator<&R::integratedSum>},
    {8, kV20000, PutValue<&R::integratedCount>, GetValue<&R::integratedCount>, CheckAccumulator<&R::integratedCount>},
    {9, kV20000, PutValue<&R::rangeSum>, GetValue<&R::rangeSum>, CheckAccumulator<&R::rangeSum>},
    {10, kV20000, PutValue<&R::rangeCount>, GetValue<&R::rangeCount>, CheckAccumulator<&R::rangeCount>},
    {11, kV20000, PutValue<&R::samples>, GetSamples, ClampSamples},
    {12, kV20000, PutValue<&R::startTimeOfDay>, GetValue<&R::startTimeOfDay>, nullptr},
    {13, kV20000, PutValue<&R::scrollPosition>, GetValue<&R::scrollPosition>, nullptr},
    {14, kV20000, PutValue<&R::sampleRate>, GetValue<&R::sampleRate>, ClampSampleRate},
    {15, kV20000, PutValue<&R::always1>, GetValue<&R::always1>, nullptr},
    {16, kV20000, PutValue<&R::quantised>, GetValue<&R::quantised>, nullptr},
    {17, kV20000, PutValue<&R::packed>, GetValue<&R::packed>, nullptr},
    {18, kV20000, PutValue<&R::graphsPresent>, GetValue<&R::graphsPresent>, nullptr},
    {19, kV20000, PutGraphBlock, GetGraphBlock, nullptr},
    {20, kV20000, PutArray<&R::exportFileName>, GetArray<&R::exportFileName, kMaxStateText>, nullptr},
    {21, kV20000, PutValue<&R::plr>, GetValue<&R::plr>, CheckPlr},
    {22, kV20200, PutValue<&R::liveEdge>, GetValue<&R::liveEdge>, nullptr},
    {23, kV20201, PutText<&R::infoLine>, GetText<&R::infoLine>, nullptr},
    {24, kV20201, PutText<&R::secondLine>, GetText<&R::secondLine>, nullptr},
    {25, kV20300, PutArray<&R::channelMaxima>, GetArray<&R::channelMaxima, kMaxStateSmallArray>, FitChannelMaxima},
    {26, kV20301, PutArray<&R::presetGroupStates>, GetArray<&R::presetGroupStates, kMaxStateSmallArray>, nullptr},
    {27, kV20301, PutArray<&R::channelGroupStates>, GetArray<&R::channelGroupStates, kMaxStateSmallArray>, nullptr},
    {28, kV20400, PutArray<&R::exportFolder>, GetArray<&R::exportFolder, kMaxStateText>, CheckExportFolder},
    {29, kV20400, PutValue<&R::speechPercent>, GetValue<&R::speechPercent>, nullptr},
    {30, kV20400, PutValue<&R::zero30>, GetValue<&R::zero30>, nullptr},
    {31, kV20400, PutValue<&R::zero31>, GetValue<&R::zero31>, nullptr},
    {32, kV20400, PutValue<&R::dialIntegrated>, GetValue<&R::dialIntegrated>,
     CheckReadout<&R::dialIntegrated, kReadoutDialIntegrated>},
    {33, kV20400, PutValue<&R::dialRange>, GetValue<&R::dialRange>, CheckReadout<&R::dialRange, kReadoutDialLoudnessRange>},
    {34, kV20503, PutChannelTexts, GetChannelTexts, nullptr},
    {35, kV20503, PutSpeech, GetSpeech, CheckSpeech},
    {36, kV20503, PutValue<&R::historyStart10>, GetValue<&R::historyStart10>, CheckHistoryStart10},
    {37, kV20503, PutValue<&R::historyStart100>, GetValue<&R::historyStart100>, CheckHistoryStart100},
    {38, kV20503, PutArray<&R::truePeakBins>, GetArray<&R::truePeakBins, kDistributionBinCount>, nullptr},
    {39, kV20506, PutFlag<&R::historyStartKnown>, GetFlag<&R::historyStartKnown>, nullptr},
};

// Lookups elsewhere index kRows with field - 1, and the reader relies on versions not falling:
// once a row is too new for the record, so are the rows after it, and skipping them consumes no
// bytes. A new field therefore goes at the end, with a version at least that of the row before it.
constexpr bool RowsNumberedInOrder()
{
  for (int i = 0; i < kStateRecordFields; ++i)
    if (kRows[i].field != i + 1 || (i > 0 && kRows[i].since < kRows[i - 1].since))
      return false;
  return true;
}
static_assert(RowsNumberedInOrder(), "one row per field, in field order, versions never falling");

// After the last field: the elapsed time stays the same when the rate changed; a position
// beyond the longest history would make the next block grow every series there.
bool RescalePosition(StateRecord& r, const StateReadContext& ctx)
{
  // This has to wait until the rows are done, since the sample count is read before its sample
  // rate. Example: 441000 samples saved at 44100 become 480000 at 48000; a 10 ms period is then
  // 480 samples, so the position is 1000 periods, which is compared with max10ms.
  const double rate = ctx.sampleRate;
  // A rate stored as not-a-number gives no elapsed time to preserve, so the position restarts at 0
  // although sampleRate now reads 44100.
  const int64_t position = r.sampleRateIsNaN ? 0 : PositionAtRate(r.samples, r.sampleRate, rate);
  r.position = position;
  // Set before the limit test, so the flag and the position are also there when the record is
  // refused for lying too far out.
  r.positionRescaled = true;
  const double period10 = rate / 100.0;
  // With a current rate of 0 or below there is no period to divide by, and the position passes
  // without a limit test.
  return !(period10 > 0.0 && static_cast<double>(position) / period10 > static_cast<double>(ctx.limits.max10ms));
}
} // namespace

bool StateRecord::Has(int field) const
{
  // Progress alone is not enough, because readThrough also moves over fields the version lacks. A
  // fully read 20300 record has readThrough 39, yet Has(30) is false since that field begins with
  // 20400.
  return field >= 1 && readThrough >= field && version >= StateFieldSince(field);
}

int32_t StateFieldSince(int field)
{
  // A number outside the table gives 0 instead of indexing past the rows.
  return field >= 1 && field <= kStateRecordFields ? kRows[field - 1].since : 0;
}

void WriteStateRecord(StateChunk& chunk, const StateRecord& record, const StateWriteContext& context, int firstField,
                      int lastField)
{
  for (const StateFieldRow& row : kRows)
  {
    // The range lets a caller write the record in consecutive pieces: fields 1 to 18 and then 19
    // to 39 give the same sequence as a single call. A record of version 20300 stops after field
    // 25, as later rows need a higher version.
    if (row.field >= firstField && row.field <= lastField && record.version >= row.since)
      row.write(chunk, record, context);
  }
}

void WriteStateGraphBlock(GraphHistorySerializer& serializer, StateChunk& chunk, const LoudnessEngine& histories,
                          const std::vector<float>& loudnessBins, const std::vector<float>& plrBins, bool packed)
{
  serializer.SetChunk(chunk);
  serializer.SetVersion(StateVersion);
  if (packed)
    serializer.BeginPacking();
  serializer.WriteGraphs(histories, loudnessBins, plrBins, StateVersion);
  if (packed)
    serializer.PackGraphs();
  // Also called on the unpacked path, so the serializer is left on its main chunk either way.
  serializer.UseMainChunk();
}

int ReadStateRecord(const StateChunk& chunk, int position, StateReadContext& context, StateRecord& record,
                    int lastField)
{
  // Progress is cleared first so that a reused record does not report an earlier read. The field
  // values are not reset: those the version lacks keep what the caller put there.
  record.readThrough = 0;
  record.positionRescaled = false;
  record.complete = false;
  if (chunk.Size() == 0 || position < 0)
    return -1;
  if (context.serializer)
  {
    // Done before the first row, because the graph reader hands the serializer positions and not
    // the chunk.
    context.serializer->SetChunk(const_cast<StateChunk&>(chunk));
    context.serializer->SetLimits(context.limits);
  }
  int p = position;
  for (const StateFieldRow& row : kRows)
  {
    // A partial read ends here: the position is not rescaled and complete stays false, even though
    // the fields up to lastField were accepted.
    if (row.field > lastField)
      return p;
    // Field 1 is exempt because the version compared here is not known until that row has been
    // read.
    if (row.field > 1 && record.version < row.since)
    {
      record.readThrough = row.field;
      continue;
    }
    p = row.read(chunk, p, record, context);
    // The check runs on the value already stored in the record, so after a refusal that value is
    // still there; readThrough stays at the field before it, and Has reports the refused one as
    // absent.
    if (p < 0 || (row.check && !row.check(record, context)))
      return -1;
    // Must follow the version check and precede the array and graph rows, whose decoding depends
    // on the flags set here.
    if (row.field == 1)
      UseVersion(chunk, context, record.version);
    record.readThrough = row.field;
  }
  if (!RescalePosition(record, context))
    return -1;
  record.complete = true;
  return p;
}

bool IsNewerStateRecord(const StateChunk& chunk, int position)
{
  StateRecord r;
  int p = chunk.Get(r.version, position);
  if (p < 0 || r.version <= StateVersion || r.version >= 1000000)
    return false;
  // An empty context is enough, since the readers and checks of fields 2 to 6 do not use it.
  StateReadContext context;
  for (int field = 2; field <= 6; ++field)
  {
    const StateFieldRow& row = kRows[field - 1];
    p = row.read(chunk, p, r, context);
    // The check pointer is called without a null test, which holds because rows 2 to 6 each have
    // one. Giving one of them a null check would break this call.
    if (p < 0 || !row.check(r, context))
      return false;
  }
  return true;
}

int ReadStateGraphBlock(const StateChunk&, int position, StateReadContext& context, StateRecord& record)
{
  if (record.graphsPresent != 1)
    return position;
  // Tested before the pointers below, so a block read ahead needs neither serializer nor targets.
  // Both the position and the continuation come from the caller.
  if (context.stagedAt >= 0 && context.stagedAt == position)
  {
    record.graphsStaged = true;
    return context.stagedAfter;
  }
  if (!context.serializer || !context.histories || !context.loudnessBins || !context.plrBins)
    return -1;
  GraphHistorySerializer& ser = *context.serializer;
  int at = position;
  if (record.packed == 1)
  {
    if (ser.UnpackGraphs(position) < 0)
    {
      // The failure path must switch back as well, or the serializer would stay on the unpacked
      // data for its next use.
      ser.UseMainChunk();
      return -1;
    }
    // Unpacked graphs are read from the start of their own buffer, so the position in the main
    // chunk no longer applies.
    at = 0;
  }
  LoudnessEngine& e = *context.histories;
  const int next = record.quantised == 1
                       ? ser.ReadQuantisedGraphs(at, e, *context.loudnessBins, *context.plrBins, record.version)
                       : ser.ReadGraphs(at, e, *context.loudnessBins, *context.plrBins, record.version);
  ser.UseMainChunk();
  if (next < 0)
    return -1;
  // For a packed block, next is a position in the unpacked data; the record goes on after the
  // packed bytes in the main chunk.
  return record.packed == 1 ? ser.PositionAfterPacked() : next;
}

int64_t PositionAtRate(int64_t samples, double savedRate, double rate)
{
  // Equal rates skip the floating-point path, which would lose precision on counts above 2^53.
  if (savedRate == rate)
    return samples;
  const double scaled = std::trunc(static_cast<double>(samples) * rate / savedRate);
  // The bounds keep the cast within int64, whose maximum is about 9.22e18. Infinity from a saved
  // rate of 0 and not-a-number fail them too and give 0. In the ordinary case 1000 samples from
  // 44100 to 48000 scale to 1088.4 and become 1088.
  return scaled > 0.0 && scaled < 9.0e18 ? static_cast<int64_t>(scaled) : 0;
}
