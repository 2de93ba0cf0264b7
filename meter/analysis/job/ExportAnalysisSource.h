#pragma once
// What the report exporter reads of the drag-and-drop panel: whether an analysis has finished
// and, for the report's source block, the analysed file's facts. The panel implements this
// interface (or hands the exporter an adapter that does); the exporter never reaches into the
// panel or its reader otherwise.
//
// Threads: the exporter calls it on the exporting thread (the GUI thread, or the command-line
// tool's main thread) after the analysis job has published its final state.
#include <cstdint>
#include <string>
#include <vector>

class AudioFileReader;

// The analysed file, as the reports print it.
struct AnalysedFileFacts
{
  std::vector<std::string> paths;         // the reader's opened files (one, or one per mono file)
  std::vector<std::string> channelNames;  // names of the analysed channel configuration
  int32_t sampleRate = 0;
  int32_t channels = 0;
  uint64_t frames = 0;                    // length in sample frames
  int32_t bitsPerSample = 0;              // 0 (or less) when the format has none
};

class ExportAnalysisSource
{
public:
  virtual ~ExportAnalysisSource() = default;

  // Returns true and fills facts when an analysis has finished and its results are valid;
  // false (facts untouched) otherwise.
  virtual bool GetFinishedAnalysis(AnalysedFileFacts& facts) const = 0;
};

// The facts of an opened (or closed after reading) reader with the channel names of the
// configuration the analysis used. Pure; the reader's fields must no longer change.
AnalysedFileFacts AnalysedFileFactsFromReader(const AudioFileReader& reader,
                                              const std::vector<std::string>& channelNames);
