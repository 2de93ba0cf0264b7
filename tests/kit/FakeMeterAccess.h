#pragma once
// A MeterAccess over a plain plug-in object, for the services that need only the plug-in, the
// engine, the "Settings" store and the message boxes (the preset catalogue). Messages go to the
// plug-in's GUI when it has one, else to the process's message-box sink, as the meter routes
// them. The operations such tests never reach stop the test program.
#include <cstdlib>
#include <utility>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "meter/core/GlobalDrawingState.h"
#include "meter/core/MeterAccess.h"
#include "meter/engine/EngineOwner.h"

namespace vtrtest {

class FakeMeterAccess : public MeterAccess {
public:
  FakeMeterAccess(IPlugBase& plug, EngineOwner& owner, LoudnessEngine& engine, UserSettingsStore* settings)
      : mPlug(plug), mOwner(owner), mEngine(engine), mSettings(settings) {}

  IPlugBase& Plug() override { return mPlug; }
  EngineOwner& Owner() override { return mOwner; }
  LoudnessEngine& GetEngine() override { return mEngine; }
  UserSettingsStore* GetUserSettings() override { return mSettings; }
  NewsStore* GetNewsStore() override { return nullptr; }
  void ShowMessage(const char* text, const char* caption, MessageBoxType type,
                   MessageBoxCallback callback) override {
    if (IGraphics* gui = mPlug.GetGUI()) {
      gui->ShowMessageBox(text, caption, type, std::move(callback));
      return;
    }
    const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
    if (callback) callback(result);
  }

  HostTransportTracker& GetTransport() override { std::abort(); }
  VantrelRecalculate& GetRecalculate() override { std::abort(); }
  void FeedMeter(double**, int, int) override { std::abort(); }
  void ResetMeasurements() override { std::abort(); }
  std::atomic<uint8_t>& AudioProcessingFlag() override { std::abort(); }
  std::atomic<uint8_t>& AnalysisHoldsMeterFlag() override { std::abort(); }
  DistributionModel& GetLoudnessDistribution() override { std::abort(); }
  DistributionModel& GetDynamicsDistribution() override { std::abort(); }
  DistributionModel& GetTruePeakDistribution() override { std::abort(); }
  GraphViewModel& GetGraphView() override { std::abort(); }
  ExportModel& GetExportModel() override { std::abort(); }
  DropPanelModel& GetDropPanel() override { std::abort(); }
  MenuModel& GetMenus() override { std::abort(); }
  ControlValueModel& GetControlValues() override { std::abort(); }
  PresetCatalogue& GetPresetCatalogue() override { std::abort(); }
  GlobalDrawingStateStack& GetDrawingStates() override { return mDrawingStates; }
  uint64_t NonFiniteSampleCount() const override { return 0; }
  void BeginHistoryRead() override {}
  void EndHistoryRead() override {}
  StateChunk& GetSlotState(int slot) override { return slot == 0 ? mSlotA : mSlotB; }
  bool RunPendingAbSwap() override { return false; }

private:
  GlobalDrawingStateStack mDrawingStates;
  StateChunk mSlotA;
  StateChunk mSlotB;
  IPlugBase& mPlug;
  EngineOwner& mOwner;
  LoudnessEngine& mEngine;
  UserSettingsStore* mSettings;
};

}  // namespace vtrtest
