/*
 * Gathers the reader's file facts and the caller's channel names into one value for the reports.
 */
#include "meter/analysis/job/ExportAnalysisSource.h"

#include "meter/analysis/io/AudioFileReader.h"

AnalysedFileFacts AnalysedFileFactsFromReader(const AudioFileReader& reader,
                                              const std::vector<std::string>& channelNames)
{
  AnalysedFileFacts facts;
  facts.paths = reader.Paths();
  // An empty list falls back to the single path; with both empty, paths stays empty.
  if (facts.paths.empty() && !reader.Path().empty())
    facts.paths.push_back(reader.Path());
  facts.channelNames = channelNames;
  facts.sampleRate = reader.SampleRate();
  facts.channels = reader.Channels();
  facts.frames = reader.TotalFrames();
  // A negative depth is stored as 0.
  facts.bitsPerSample = reader.BitsPerSample() > 0 ? reader.BitsPerSample() : 0;
  return facts;
}
