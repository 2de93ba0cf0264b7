#pragma once
// What the subsystems use of the meter object: its plug-in object (parameters, plug lock,
// graphics object, state), the measurement engine with its transport tracker and range
// recalculation, the models the controls and exporters share, the two key/value stores, and the
// operations the offline analysis drives (feed, reset, sample rate, the analysis flags).
//
// The meter class implements it; displays, controls, menus, presets, analysis, exporters and the
// command-line tool are written against this interface only, so they are compiled once for every
// deliverable, whatever format class the deliverable's meter derives from.
//
// Threads: each operation says which threads may call it; the plug lock (GetMutex) guards the
// engine, the tracker and the models across the audio, GUI and worker threads.
#include <atomic>
#include <cstdint>
#include <string>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "meter/core/GlobalDrawingState.h"

class EngineOwner;
class HostTransportTracker;
class IGraphics;
class LoudnessEngine;
class FontFallbackList;
class GameAudio;
class NewsStore;
class PresetCatalogue;
class UserSettingsStore;
class VantrelRecalculate;
struct ControlValueModel;
struct DistributionModel;
struct DropPanelModel;
struct ExportModel;
struct GraphViewModel;
struct MenuModel;

class MeterAccess
{
public:
  virtual ~MeterAccess() = default;

  // ---- The plug-in object ----

  // The meter as a plug-in object. Any thread.
  virtual IPlugBase& Plug() = 0;
  // The meter as the engine's owner (lock, rate, automatic channel layout). Any thread.
  virtual EngineOwner& Owner() = 0;

  // ---- Measurement ----

  // The engine, the host transport tracker and the range recalculation. Plug lock for the
  // engine's and tracker's state; the recalculation has its own synchronisation.
  virtual LoudnessEngine& GetEngine() = 0;
  virtual HostTransportTracker& GetTransport() = 0;
  virtual VantrelRecalculate& GetRecalculate() = 0;
  // Feeds sample frames to the engine as an audio block does. Plug lock held; no allocation.
  virtual void FeedMeter(double** inputs, int frames, int channels) = 0;
  // Resets every measurement (engine, tracker position, distributions). Plug lock (re-entrant).
  virtual void ResetMeasurements() = 0;
  // NaN and infinite input samples that FeedMeter measured as 0 since the last measurement
  // reset. Any thread.
  virtual uint64_t NonFiniteSampleCount() const = 0;
  // Readers of the histories outside the plug lock (the report writers format long histories
  // without holding it; the histories never move in memory). A measurement reset off the audio
  // thread waits until no reader is left. Begin while holding the plug lock. Any thread.
  virtual void BeginHistoryRead() = 0;
  virtual void EndHistoryRead() = 0;
  // Set while an audio block is in progress / while an offline analysis holds the meter (the
  // audio block then only zeroes its outputs). Any thread.
  virtual std::atomic<uint8_t>& AudioProcessingFlag() = 0;
  virtual std::atomic<uint8_t>& AnalysisHoldsMeterFlag() = 0;

  // ---- A/B measurements ----

  // The stored-measurement slot A (0) or B (1). GUI thread.
  virtual StateChunk& GetSlotState(int slot) = 0;
  // Runs the swap that a GUI change of AbState asked for (a restore never asks): under the plug
  // lock the running measurement with its graphs goes into the slot being left, every
  // measurement is reset and the other slot's measurement is read back (an empty slot leaves
  // the meter reset). Returns true when a swap ran. GUI thread.
  virtual bool RunPendingAbSwap() = 0;

  // ---- Shared models (plug lock) ----

  virtual DistributionModel& GetLoudnessDistribution() = 0;
  virtual DistributionModel& GetDynamicsDistribution() = 0;
  virtual DistributionModel& GetTruePeakDistribution() = 0;
  virtual GraphViewModel& GetGraphView() = 0;
  virtual ExportModel& GetExportModel() = 0;
  // The export file name (ExportModel::fileName, the default name while that is empty): the one
  // name the export file-name editor shows and edits, the exporter writes under and state
  // field 20 keeps. Each takes the plug lock. Any thread.
  std::string ExportFileName();
  void SetExportFileName(const std::string& name);
  virtual DropPanelModel& GetDropPanel() = 0;
  virtual MenuModel& GetMenus() = 0;
  // The presets: the list, the rules and their application. GUI thread.
  virtual PresetCatalogue& GetPresetCatalogue() = 0;
  virtual ControlValueModel& GetControlValues() = 0;

  // The drawing-state stack shared by the product's controls (never empty). GUI thread.
  virtual GlobalDrawingStateStack& GetDrawingStates() = 0;

  // ---- Stores (null when a store could not be made) ----

  virtual UserSettingsStore* GetUserSettings() = 0;
  virtual NewsStore* GetNewsStore() = 0;
  // The game's sound player (null in builds without one).
  virtual GameAudio* GetGameAudio() { return nullptr; }
  // The system fallback fonts for texts the carried fonts lack (null in builds without one);
  // the window's fonts and the report pages share it. GUI thread, or the exporting thread.
  virtual FontFallbackList* GetFontFallbacks() { return nullptr; }

  // ---- The user ----

  // Shows a message box: the window's (in-window) box once the GUI exists, else the process's
  // message-box sink, which answers at once with the button that changes nothing. callback (may
  // be empty) receives the answer. GUI thread.
  virtual void ShowMessage(const char* text, const char* caption, MessageBoxType type = kMBOk,
                           MessageBoxCallback callback = nullptr) = 0;

  // ---- Shorthands for the plug-in object ----

  PlugMutex& GetMutex() { return Plug().GetMutex(); }
  IParam* GetParam(int index) { return Plug().GetParam(index); }
  // The plain value of a parameter (0 for an index without one). Any thread.
  double ParamValue(int index)
  {
    const IParam* param = Plug().GetParam(index);
    return param ? param->Value() : 0.0;
  }
  void SetParamAndNotify(int index, double value, int source) { Plug().SetParamAndNotify(index, value, source); }
  IGraphics* GetGUI() { return Plug().GetGUI(); }
  double GetSampleRate() { return Plug().GetSampleRate(); }
  void SetSampleRate(double rate) { Plug().SetSampleRate(rate); }
  void ResetDsp() { Plug().ResetDsp(); }
  bool SaveState(StateChunk& chunk) { return Plug().SaveState(chunk); }
  int LoadState(const StateChunk& chunk, int position) { return Plug().LoadState(chunk, position); }
  int LoadOutsideState(const StateChunk& chunk, int position) { return Plug().LoadOutsideState(chunk, position); }
  std::string GetVersionText() { return Plug().GetVersionText(); }
};

// A history read for the time of a scope (see MeterAccess::BeginHistoryRead).
class HistoryReadScope
{
public:
  explicit HistoryReadScope(MeterAccess& meter) : mMeter(meter) { mMeter.BeginHistoryRead(); }
  ~HistoryReadScope() { mMeter.EndHistoryRead(); }
  HistoryReadScope(const HistoryReadScope&) = delete;
  HistoryReadScope& operator=(const HistoryReadScope&) = delete;

private:
  MeterAccess& mMeter;
};
