#pragma once
// The measurement record of the meter's saved state as plain values (StateRecord), and the one
// table of its 39 fields that both the writer and the reader walk: per field its number, the
// version it first appears in, how it is written, how it is read and how what was read is
// checked. The meter fills a record from its measurement and writes it; a read fills a record
// that the meter then applies. Reading needs no meter: the graph block (field 19) goes into the
// histories and bins the caller names.
//
// Saved states come from hosts, dropped files and project files: a check refuses (-1) whatever
// a real measurement cannot hold, before anything is allocated for it (among it readouts outside
// their ReadoutRange, and gating sums, speech counts and a speech share that are not finite or
// out of bounds), and clamps what the record lets it (negative sample counts, history starts
// below 1, sample rates outside (0, 768000], a speech statistics block longer than 56 bytes, a
// PLR outside +-1000000 not applied).
//
// Threads: any; a record, its chunk and its serializer belong to one caller at a time.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/engine/SpeechFractionCounts.h"

class LoudnessEngine;

inline constexpr int kStateRecordFields = 39;
inline constexpr int32_t kStateSpeechStatisticsBytes = 56;


struct StateRecord
{
  int32_t version = 0;                                            // 1
  double momentaryMax = 0.0;                                      // 2
  double shortTermMax = 0.0;                                      // 3
  double truePeakMax = 0.0;                                       // 4
  double integrated = 0.0;                                        // 5
  double loudnessRange = 0.0;                                     // 6
  double integratedSum = 0.0;                                     // 7
  double integratedCount = 0.0;                                   // 8
  double rangeSum = 0.0;                                          // 9
  double rangeCount = 0.0;                                        // 10
  int64_t samples = 0;                                            // 11: read as 0 when negative
  int32_t startTimeOfDay = 0;                                     // 12
  int32_t scrollPosition = 0;                                     // 13
  double sampleRate = 44100.0;                                    // 14: read as 44100 outside (0, 768000]
  bool sampleRateIsNaN = false;                                   //     the stored rate was not a number
  uint8_t always1 = 1;                                            // 15
  uint8_t quantised = 0;                                          // 16: the quantised graph layout
  uint8_t packed = 0;                                             // 17: the graph block is packed
  uint8_t graphsPresent = 0;                                      // 18
  bool graphsStaged = false;                                      // 19: skipped as read ahead (StateReadContext)
  std::string exportFileName;                                     // 20: as stored
  double plr = 0.0;                                               // 21
  bool plrInRange = false;                                        //     strictly inside +-1000000
  int32_t liveEdge = 0;                                           // 22
  std::string infoLine;                                           // 23
  std::string secondLine;                                         // 24
  std::vector<double> channelMaxima;                              // 25: one per engine channel slot
  std::vector<int16_t> presetGroupStates;                         // 26
  std::vector<int16_t> channelGroupStates;                        // 27
  std::string exportFolder;                                       // 28: up to its first zero byte
  bool exportFolderExists = false;                                //     an existing folder
  double speechPercent = 0.0;                                     // 29
  double zero30 = 0.0;                                            // 30
  double zero31 = 0.0;                                            // 31
  double dialIntegrated = 0.0;                                    // 32
  double dialRange = 0.0;                                         // 33
  std::array<std::string, 3> channelTexts;                        // 34: each up to its first zero byte
  SpeechFractionCounts speech;                                   // 35
  int32_t historyStart10 = 0;                                     // 36: read as 0 below 1
  int32_t historyStart100 = 0;                                    // 37: read as 0 below 1
  std::vector<float> truePeakBins;                                // 38
  bool historyStartKnown = false;                                 // 39

  // Reading progress: the last field read and checked, or passed as newer than the version.
  int readThrough = 0;
  // After the last field: the meter's sample position at its current rate (the same elapsed
  // time as stored), set once computed, and whether the whole record was accepted.
  int64_t position = 0;
  bool positionRescaled = false;
  bool complete = false;

  // True when the read reached field number and the record's version holds it.
  bool Has(int field) const;
};

// The first version that holds field number (1..39).
int32_t StateFieldSince(int field);

// What writing needs besides the record: the graph block's sources (field 19, written when
// graphsPresent is 1).
struct StateWriteContext
{
  GraphHistorySerializer* serializer = nullptr;
  const LoudnessEngine* histories = nullptr;
  const std::vector<float>* loudnessBins = nullptr;
  const std::vector<float>* plrBins = nullptr;
};

// Appends fields firstField..lastField of the record in table order, for the record's version
// (the writer always gives this program's). Never fails (a chunk at its size limit drops puts).
void WriteStateRecord(StateChunk& chunk, const StateRecord& record, const StateWriteContext& context,
                      int firstField = 1, int lastField = kStateRecordFields);

// Writes the graph block of the program's version from the sources into chunk, packed when
// asked (then the block goes through the serializer's packing buffer). Touches only its
// arguments.
void WriteStateGraphBlock(GraphHistorySerializer& serializer, StateChunk& chunk, const LoudnessEngine& histories,
                          const std::vector<float>& loudnessBins, const std::vector<float>& plrBins, bool packed);

// A position of `samples` saved at `savedRate`, at `rate` with the same elapsed time (truncated;
// what is not above 0 or not below 9e18 samples becomes 0). Pure.
int64_t PositionAtRate(int64_t samples, double savedRate, double rate);

// What reading needs besides the chunk.
struct StateReadContext
{
  GraphHistorySerializer* serializer = nullptr; // pointed at the chunk while reading
  GraphHistoryLimits limits;                    // what a real measurement can hold
  double sampleRate = 44100.0;                  // the rate the record is read at (the position rescale)
  // The graph block's targets (grown as the block says; the histories may be a running engine's).
  LoudnessEngine* histories = nullptr;
  std::vector<float>* loudnessBins = nullptr;
  std::vector<float>* plrBins = nullptr;
  // A graph block already read elsewhere: when field 19 lies at stagedAt it is not read again,
  // graphsStaged is set and reading goes on at stagedAfter.
  int stagedAt = -1;
  int stagedAfter = -1;
};

// Reads the record at position into record, up to field lastField (all of them by default,
// then also the position rescale). Returns the position after the last field read, or -1 when
// a field does not read or its check refuses it (record.readThrough then says how far it got).
// An empty chunk, a version newer than this program's or older than 20000 are refused. Sets
// the chunk's legacy flag (arrays without a start field) for versions up to 20502.
int ReadStateRecord(const StateChunk& chunk, int position, StateReadContext& context, StateRecord& record,
                    int lastField = kStateRecordFields);

// True when the chunk at position begins a record of a version newer than this program's: its
// version lies above StateVersion and below 1000000 (a two-digit major version), and the
// readouts that every version opens with (fields 2-6) are ones a measurement gives. Such a
// record is refused like any other; this only names the cause.
bool IsNewerStateRecord(const StateChunk& chunk, int position);

// Field 19 alone: reads the graph block at position into the context's targets as the record's
// flags (fields 15-18) and version say; returns the position after it or -1.
int ReadStateGraphBlock(const StateChunk& chunk, int position, StateReadContext& context, StateRecord& record);
