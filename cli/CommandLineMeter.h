#pragma once
// What vtr2 uses of the meter object, as one narrow interface: the preset and channel menus,
// the preset import, a few parameters, the drop panel's analysis job and its results, the
// report exporter and the key/value stores. The run sequence and its output are written
// against this interface only, so they are the same whether the meter object or a test double
// stands behind it; MeterCommandLineHost binds it to Vantrel_Loudness_Meter.
//
// Threads: every operation is called from the run's main thread. The analysis job runs on the
// drop panel's own worker; GetAnalysisProgress only reads what that worker publishes.
#include <cstdint>
#include <string>
#include <vector>

// One entry of a drop-down menu, in display order. kind: 0 item, 1 hidden item, 2 not
// selectable, 3 open group header, 4 collapsed group header; a group header has id -1.
struct MenuEntryView
{
  std::string label;
  int32_t kind = 0;
  int32_t id = 0;
};

// The published state of the analysis job while the main thread polls it.
struct AnalysisProgress
{
  int32_t state = 0;        // FileAnalysisState
  int32_t percent = 0;      // progress of the current step
  int32_t passIndex = 0;    // normalisation pass (0-based) and number of passes
  int32_t passCount = 0;
  std::string remaining;       // remaining time of measuring/normalising, as displayed
  std::string remainingWrite;  // remaining time of writing, as displayed (empty: not known)
  // True once the job's task has returned (or thrown) on the worker, whatever state it left.
  bool taskEnded = false;
};

// What the drop panel holds once the job has ended (read after state 7 or 8 only).
struct AnalysisOutcome
{
  int32_t errorCode = 0;                   // FileAnalysisError
  std::vector<std::string> outputFiles;    // normalised files written
  std::string channelConfigName;           // file-information text: configuration name
  std::vector<std::string> channelLabels;  // one channel label per line
  std::vector<std::string> channelFiles;   // the file of the channel on the same line
  std::string fitterStatus;                // normalisation fitter: status line
  std::vector<std::string> fitterDetailNames;   // and its two detail lists
  std::vector<std::string> fitterDetailValues;
  std::string errorDetail;                 // the job's detail of the error (kAnalysisDetail...)
  std::string headerProblem;               // with kAnalysisDetailHeaderRefused: why
  std::string setMismatch;                 // with kAnalysisDetailSetMismatch: how the files differ
  // A file that held less than its header declares: both lengths (declared 0: complete).
  uint64_t declaredFrames = 0;
  uint64_t measuredFrames = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;  // of the file or set measured (0: unknown)
  // With the detail kAnalysisDetailOutOfRange: how many samples lay beyond the measurable
  // range, and the first of them (frame, 0-based channel, value).
  uint64_t outOfRangeCount = 0;
  uint64_t outOfRangeFrame = 0;
  int32_t outOfRangeChannel = 0;
  double outOfRangeValue = 0.0;
};

class CommandLineMeter
{
public:
  virtual ~CommandLineMeter() = default;

  // "V2.5.15".
  virtual std::string GetVersionText() = 0;
  // The entries of the preset menu and of the channel-configuration menu, in display order.
  virtual std::vector<MenuEntryView> GetPresetMenuEntries() = 0;
  virtual std::vector<MenuEntryView> GetChannelMenuEntries() = 0;
  // Chooses the preset entry of id as a choice in the menu does (the preset is applied and the
  // choice saved to the global settings); returns false when the menu refused it.
  virtual bool SelectPresetEntry(int32_t id) = 0;
  // Imports the preset file into the user presets without asking; returns true when imported.
  virtual bool ImportPresetFile(const std::string& path) = 0;

  // The plain value of a parameter.
  virtual double GetParamValue(int index) = 0;
  // Stores a plain value (constrained) without any notification.
  virtual void SetParamValue(int index, double value) = 0;
  // Stores a plain value, tells the host and calls the meter's change handler (source 2).
  virtual void SetParamFromUserInterface(int index, double value) = 0;

  // The drop panel's output folder for normalised files.
  virtual void SetNormalizationOutputFolder(const std::string& folder) = 0;
  // Hands the files to the drop panel as a drop does (keep file order off). Returns true when
  // an analysis job was queued; false when none was (a graph-memory file is loaded instead, or
  // the panel refused the files).
  virtual bool StartAnalysis(const std::vector<std::string>& paths, int32_t layoutId, bool normalize) = 0;
  virtual AnalysisProgress GetAnalysisProgress() = 0;
  virtual AnalysisOutcome GetAnalysisOutcome() = 0;

  // The report exporter: file name, export folder, one tick of the graph view so the display
  // buffers hold the measured history, an export of the kind parameter ExportFileType holds (replacing an
  // existing file without asking; returns true on success) and the path of the last export.
  virtual void SetExportFileName(const std::string& name) = 0;
  virtual void SetExportFolder(const std::string& folder) = 0;
  virtual void TickDisplays() = 0;
  virtual bool StartExport() = 0;
  virtual std::string GetLastExportPath() = 0;
  // The system error number of the last export's failed file step; 0 when it met none.
  virtual int GetLastExportFailure() = 0;
  // The exporter's text summary of the current measurement.
  virtual std::string CreateTextSummary() = 0;
  // NaN and infinite input samples the current measurement took as 0.
  virtual uint64_t NonFiniteSampleCount() = 0;

  // Saves the "Settings" and "News" stores.
  virtual void SaveStores() = 0;
};
