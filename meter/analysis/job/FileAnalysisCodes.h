#pragma once
// Status and error codes of an offline file analysis. They cross from the analysis worker to the
// GUI and to the command-line tool only as these integers (atomics), so the numbers never change.
#include <cstdint>
#include <string>

// The job's status (atomic int32).
enum FileAnalysisState : int32_t
{
  kAnalysisIdle = 0,
  kAnalysisFilesDraggedOver = 1,
  kAnalysisOpening = 2,
  kAnalysisDecoding = 3,  // defined for the progress texts; no step sets it
  kAnalysisMeasuring = 4,
  kAnalysisNormalizing = 5,
  kAnalysisWriting = 6,
  kAnalysisFinished = 7,
  kAnalysisFailed = 8,
  kAnalysisCancelled = 9,
};

// The job's error (atomic int32); 0 = none, -1 = cancelled.
enum FileAnalysisError : int32_t
{
  kAnalysisErrorCancelled = -1,
  kAnalysisErrorNone = 0,
  kAnalysisErrorFormatNotSupported = 1,
  kAnalysisErrorWriting = 2,
  kAnalysisErrorDecoding = 3,
  kAnalysisErrorExportFolderMissing = 4,
  kAnalysisErrorDspNotBlocked = 5,
  kAnalysisErrorOutOfMemory = 6,
  kAnalysisErrorChannelCount = 7,
  kAnalysisErrorMultiMonoMismatch = 8,
  kAnalysisErrorMultiMonoNotMono = 9,
  kAnalysisErrorNormalization = 10,
  kAnalysisErrorNotRegularFile = 12,  // a FIFO, device, socket or folder given as input
};

// The job's detail of an error whose file opened but holds no audio frames (the block buffers'
// code 2).
inline constexpr const char* kAnalysisDetailNoFrames = "no audio frames";
// The detail of a graph-memory file that could not be loaded (with error code 3).
inline constexpr const char* kAnalysisDetailGraphMemoryRefused = "graph memory refused";
// The detail of a graph-memory file that was loaded in place of an analysis (no error code).
inline constexpr const char* kAnalysisDetailGraphMemoryLoaded = "graph memory loaded";
// The detail of a normalisation refused before its first pass (with error code 2): the output
// name would not fit the file system even without the measurement in it.
inline constexpr const char* kAnalysisDetailNameTooLong = "output name too long";
// The same for an output path longer than the system opens.
inline constexpr const char* kAnalysisDetailPathTooLong = "output path too long";
// The detail of a file refused because it holds finite samples beyond kMaxMeasurableSample
// (with error code 3): no loudness follows from such values.
inline constexpr const char* kAnalysisDetailOutOfRange = "samples out of range";
// The largest sample magnitude a file may hold (full scale is 1): 120 dB above full scale.
inline constexpr double kMaxMeasurableSample = 1e6;
// The start of the detail of a normalised file that could not be written (with error code 2),
// followed by the reason (FileFailureText): "output not written: No space left on device".
inline constexpr const char* kAnalysisDetailWriteFailed = "output not written: ";
// The job's detail of a file measured over fewer frames than its header declares.
inline constexpr const char* kAnalysisDetailTruncated = "truncated";
// The detail of a file whose header the reader refused (with error code 3): the reader's
// HeaderProblem says why.
inline constexpr const char* kAnalysisDetailHeaderRefused = "header refused";
// The detail of a multi-mono set refused because its files differ in sample rate or length
// (with error code 7): the reader's SetMismatch says how.
inline constexpr const char* kAnalysisDetailSetMismatch = "multi-mono files differ";

// The channel counts a file may have: 1..16 and 24.
inline constexpr int kAcceptedChannelCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24};

// Returns true when count is one of kAcceptedChannelCounts. Any thread.
bool IsAcceptedChannelCount(int count) noexcept;

// Returns the accepted counts joined with ", " ("1, 2, ..., 16, 24"). Any thread.
std::string AcceptedChannelCountsText();

// Returns the user-facing text of an error code (codes 1..9 and 12; code 7 with the accepted
// counts in place of %s). Code 10 has no fixed text (the fitter's texts are shown) and gives "". Every other
// code gives "An error occurred!". Any thread.
std::string FileAnalysisErrorText(int32_t code);
