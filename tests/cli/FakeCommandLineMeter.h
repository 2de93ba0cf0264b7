/*
 * Replaces the real meter with a class that answers each call from public fields. A test fills the
 * script fields first, runs the code under test, then reads the record fields to see which calls
 * arrived and with what values. The parameter map is shared state: setters write it, and the
 * export calls read index 71 from it to learn the current kind. Progress advances by one scripted
 * state per poll, so a job runs without threads or waiting.
 */
#pragma once
// A scripted stand-in for the meter behind vtr2: menus, parameters and a job whose published
// states the test lists in advance. It records what the run asked of it, so the tests check
// both the printed lines and the calls.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "VantrelVersion.h"
#include "cli/CommandLineMeter.h"

// A published job state (remaining time as displayed).
inline AnalysisProgress Progress(int32_t state, int32_t percent = 0, std::string remaining = std::string())
{
  AnalysisProgress p;
  p.state = state;
  p.percent = percent;
  p.remaining = std::move(remaining);
  return p;
}

class FakeCommandLineMeter : public CommandLineMeter
{
public:
  // ---- Script ----
  std::vector<MenuEntryView> presetEntries{{"    DEFAULT", 0, 0}, {"BROADCAST", 3, -1}, {"EBU R128", 0, 1},
                                            {"EBU R128 S1", 0, 2}, {"SPOTIFY", 0, 3}, {"My Preset", 0, 500}};
  // The first entry's text starts with four spaces, and two rows have id -1 while the others have
  // ids from 0 up, so lookups by name or id meet both padding and negative ids.
  std::vector<MenuEntryView> channelEntries{{"    AUTO - (UNAVAILABLE)", 2, 1000}, {"MONO-STEREO", 3, -1},
                                             {"MONO - (M)", 0, 0},           {"STEREO - (L,R)", 0, 1},
                                             {"5.1 SURROUND", 3, -1},         {"5.1 ITU - (L,R,C,LFE,Ls,Rs)", 0, 3}};
  bool presetAccepted = true;
  bool importSucceeds = true;
  // False makes StartAnalysis report failure, but the call's arguments are recorded all the same.
  bool jobStarts = true;
  // The job's published progress, one entry per poll; the last one repeats.
  std::vector<AnalysisProgress> states{Progress(7)};
  AnalysisOutcome outcome;
  // Export outcome per kind (parameter 71); missing kinds succeed.
  std::map<int, bool> exportSucceeds;
  int exportFailure = 0;  // the failed exports' system error number
  std::string summary = "Integrated: -23.0 LUFS\r\nTrue Peak: -3.0 dBTP\r\n";

  // ---- Record ----
  std::vector<int32_t> selectedPresetIds;
  std::vector<std::string> importedPaths;
  // Reading an index that is not listed here inserts it with 0.0, because GetParamValue uses the
  // map's operator[].
  std::map<int, double> params{{20, 1000.0}, {71, 0.0}, {151, 0.0}, {217, 1.0}};
  std::vector<int> uiParamChanges;
  std::string normalizationFolder;
  std::vector<std::string> startedPaths;
  // Differs from the -1 and the non-negative ids in the entry lists, so a test can tell that
  // StartAnalysis was not called.
  int32_t startedLayout = -2;
  bool startedNormalize = false;
  int polls = 0;
  std::string exportFileName;
  std::string exportFolder;
  int ticks = 0;
  std::vector<int> exportedKinds;
  int storeSaves = 0;
  uint64_t nonFiniteSamples = 0;

  std::string GetVersionText() override { return std::string("V") + std::string(kPlugVersionText); }
  std::vector<MenuEntryView> GetPresetMenuEntries() override { return presetEntries; }
  std::vector<MenuEntryView> GetChannelMenuEntries() override { return channelEntries; }
  bool SelectPresetEntry(int32_t id) override
  {
    selectedPresetIds.push_back(id);
    return presetAccepted;
  }
  bool ImportPresetFile(const std::string& path) override
  {
    importedPaths.push_back(path);
    return importSucceeds;
  }
  double GetParamValue(int index) override { return params[index]; }
  void SetParamValue(int index, double value) override { params[index] = value; }
  void SetParamFromUserInterface(int index, double value) override
  {
    params[index] = value;
    uiParamChanges.push_back(index);
  }
  void SetNormalizationOutputFolder(const std::string& folder) override { normalizationFolder = folder; }
  bool StartAnalysis(const std::vector<std::string>& paths, int32_t layoutId, bool normalize) override
  {
    startedPaths = paths;
    startedLayout = layoutId;
    startedNormalize = normalize;
    return jobStarts;
  }
  AnalysisProgress GetAnalysisProgress() override
  {
    // Clamps the poll number to the last entry: with three states, polls 0, 1, 2, 3 give entries
    // 0, 1, 2, 2. The list must hold at least one entry, since size() - 1 wraps round on an empty
    // one.
    const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(polls), states.size() - 1);
    ++polls;
    return states[i];
  }
  AnalysisOutcome GetAnalysisOutcome() override { return outcome; }
  void SetExportFileName(const std::string& name) override { exportFileName = name; }
  void SetExportFolder(const std::string& folder) override { exportFolder = folder; }
  void TickDisplays() override { ++ticks; }
  bool StartExport() override
  {
    // The kind is whatever parameter 71 holds at this moment, so the caller has to set it before
    // each export. The attempt is recorded even when the scripted outcome is failure.
    const int kind = static_cast<int>(params[71]);
    exportedKinds.push_back(kind);
    const auto it = exportSucceeds.find(kind);
    return it == exportSucceeds.end() || it->second;
  }
  std::string GetLastExportPath() override
  {
    // Indexed by kind, so the order matters; kinds 3 and 5 share "csv". With the name "a", kind 6
    // gives "/exports/a.txt", and a kind outside 0 to 6 gives "/exports/a." with no extension.
    static const char* const kExt[] = {"pdf", "png", "svg", "csv", "vtrs", "csv", "txt"};
    const int kind = static_cast<int>(params[71]);
    return "/exports/" + exportFileName + "." + (kind >= 0 && kind < 7 ? kExt[kind] : "");
  }
  int GetLastExportFailure() override { return exportFailure; }
  std::string CreateTextSummary() override { return summary; }
  void SaveStores() override { ++storeSaves; }
  uint64_t NonFiniteSampleCount() override { return nonFiniteSamples; }
};
