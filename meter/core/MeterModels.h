#pragma once
// Small records owned by the meter that hold what its controls show and edit: the graph view's
// scroll position and live edge, the export panel's file name and folder, the drop panel's
// texts, the menus' group states, the distribution counts, and the flags that the panels raise.
//
// The meter core, its saved state and its parameter-change handler read and write these
// records; the controls of the window (placed by the GUI builder) show them and write
// the user's edits into them. So the meter measures, saves and restores the same values with
// or without a window.
//
// Threads. Unless a field says otherwise it belongs to the thread that holds the plug lock
// (the audio thread while a block is processed, the GUI thread or a worker otherwise). The
// distribution counts are written under the plug lock and read by the displays without it;
// their vectors never change size after construction, so a reader sees whole floats.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "meter/engine/EnvelopeFollower.h"

// One distribution histogram (loudness, dynamics or true peak).
struct DistributionModel
{
  // kind: which engine series feeds the histogram and how a value maps to a bin.
  enum Kind : int32_t { kLoudness = 0, kDynamics = 1, kTruePeak = 2 };

  // Builds the histogram of a kind: loudness and dynamics 1000 bins of 0.1 LU (loudness from
  // -70 LUFS, dynamics from 0 LU); true peak 1000 bins of 0.2 dB from -150 dBTP. Allocates.
  explicit DistributionModel(Kind kind);

  // Returns the bin of a value, or -1 when the value is not counted (outside the bins, or a
  // value the kind skips: dynamics exactly 0, true peak at or below the -120 dB floor). Pure.
  int32_t BinOf(double value) const;

  // Sets every count to 0 and forgets the counted indices (the vector keeps its size). Plug
  // lock held; never allocates.
  void Clear();

  // One count as a relaxed atomic access: the displays read the counts on the GUI thread without
  // the plug lock while the audio thread writes them. bin must lie within counts.
  float Count(size_t bin) const
  {
    return std::atomic_ref<float>(const_cast<float&>(counts[bin])).load(std::memory_order_relaxed);
  }
  void SetCount(size_t bin, float value) { std::atomic_ref<float>(counts[bin]).store(value, std::memory_order_relaxed); }
  // Copies bins over the first counts, one SetCount each (counts grown first should bins hold
  // more). Plug lock held.
  void SetCounts(const std::vector<float>& bins);

  Kind kind;
  std::vector<float> counts;     // binCount entries, never resized after construction
  int32_t binCount = 1000;
  double binsPerUnit = 10.0;     // bins per LU (per dB for true peak)
  int32_t valueOffset = 0;       // added to the value before binning (150 for true peak)
  int32_t lastIndex = -1;        // last history index counted; -1 = none yet
  std::atomic<bool> redraw{false};  // set by the update, cleared by the display when drawn
};

// The graph view (the scrolling history graphs) as the meter core sees it.
struct GraphViewModel
{
  int32_t scrollPosition = 0;    // scroll position in history points (state field 13)
  int32_t liveEdge = 0;          // index of the newest history point (state field 22)
  int32_t historyStart = 0;      // first valid 10 ms index of the view
  int32_t windowLength = 1000;   // graph window length in 1/100 s (parameters GraphTimeRangeIndex and CustomGraphWindowSeconds)
  int64_t displayBufferCapacity = 0;  // points the display buffers are reserved for
  // Requests raised by the meter and taken by the graph view's tick (any thread sets, the GUI
  // thread clears).
  std::atomic<bool> rebuildRequested{false};
  std::atomic<bool> viewResetRequested{false};
  std::atomic<bool> scrollResetRequested{false};  // after the view reset, scroll to 0 (the reset button)
  std::atomic<bool> redrawRequested{false};
};

// The export panel and its exporter.
struct ExportModel
{
  static constexpr const char* kDefaultFileName = "Vantrel Loudness Meter Export";
  std::string fileName = kDefaultFileName;  // state field 20
  std::string folderPath;                   // state field 28 (export-folder menu)
  std::string presetName;                   // preset text of the report (parameter PresetIndex)
  // Set while a graph-memory export runs SaveState (then a save in the hosts that otherwise
  // skip it writes the full state). Any thread reads.
  std::atomic<bool> graphMemoryExport{false};
  // Set while the IMPORT button loads a file through LoadState.
  std::atomic<bool> importing{false};
  // Texts of the export-path menu's three entries (parameter ExportAutoPath).
  std::array<std::string, 3> pathEntryTexts{"DESKTOP", "DOCUMENTS", "CUSTOM"};
};

// The drag-and-drop panel and the file-information text under the graphs.
struct DropPanelModel
{
  std::string infoLine;       // first text line (state field 23)
  std::string secondLine;     // second text line (state field 24)
  std::array<std::string, 3> channelTexts;  // channel-configuration texts (state field 34)
  bool relayout = false;      // the texts changed: lay them out again
  int32_t secondChannelTextLines = 0;
  std::string normalizationFolderText;  // parameter NormalizationExportPathIndex
  // Set while a dropped graph-memory file is being loaded through LoadState.
  std::atomic<bool> loadingGraphMemory{false};

  // Empties the five texts (reset button, measurement reset).
  void ClearTexts();
};

// The drop-down menus whose state the meter keeps.
struct MenuModel
{
  std::vector<int16_t> presetGroupStates;   // one per group header: 1 expanded, 0 collapsed
  std::vector<int16_t> channelGroupStates;
  bool histogramHostDefaultApplied = false; // its host default ran once
};

// Values that controls show which the handler writes directly.
struct ControlValueModel
{
  bool autoButtonGreyed = false;      // the AUTO button (parameter AutoReset), greyed in CONTINUOUS
  bool syncPausedGreyed = true;       // parameter SyncPlayheadWhenPaused's switch, greyed unless TIME CODE
  bool resizeTooltips = false;        // the resize corner's tooltip switch (parameter EnableTooltips)
};
