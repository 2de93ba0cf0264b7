#pragma once
// Fixtures of the menu and preset-application tests: a plug-in with the meter's parameter table
// that owns a loudness engine (so the preset menu's reset check has a real measurement history)
// and stands in for the meter's handler where the menus rely on it (a preset-controlled change
// marks the preset as modified, ResetMeasurementsCommand clears the measurement); a headless GUI
// whose file dialogs answer with scripted paths; and a message-box control that records every
// request and answers when the test says so, as the in-window message box does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/PresetCatalogue.h"
#include "meter/presets/PresetTestSupport.h"
#include "kit/FakeMeterAccess.h"
#include "kit/GuiTestFixtures.h"
#include "support/TestEnv.h"

namespace menutest {

struct MessageRequest {
  std::string text;
  std::string caption;
  int type = 0;
  MessageBoxCallback callback;
};

// Registered as the GUI's message box: keeps every request; Answer() calls the oldest open one.
class RecordingMessageBox : public IControl {
public:
  RecordingMessageBox() : IControl(Rect(0, 0, 0, 0)) {}
  void ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                      MessageBoxCallback callback) override {
    if (callback) ++open;
    requests.push_back({text ? text : "", caption ? caption : "", type, std::move(callback)});
  }
  // Answers the oldest unanswered request; false when none is open.
  bool Answer(int result) {
    for (MessageRequest& r : requests) {
      if (!r.callback) continue;
      MessageBoxCallback cb = std::move(r.callback);
      r.callback = nullptr;
      --open;
      cb(result);
      return true;
    }
    return false;
  }
  const MessageRequest& Last() const { return requests.back(); }
  std::vector<MessageRequest> requests;
  int open = 0;
};

// A headless GUI whose file dialogs hand the scripted path to their callbacks.
class DialogGui : public IGraphicsHeadless {
public:
  explicit DialogGui(IPlugBase* plug) : IGraphicsHeadless(plug) {}
  void PromptForFile(WDL_String& fileName, WDL_String& folder, int action, const char* extensions,
                     FileChooserCallback callback) override {
    proposedName = fileName.Get() ? fileName.Get() : "";
    lastAction = action;
    lastExtensions = extensions ? extensions : "";
    ++prompts;
    fileName.Set(nextPath.c_str());
    if (callback) callback(fileName, folder);
  }
  // The folder chooser: writes the scripted folder (empty = cancelled).
  void PromptForDirectory(WDL_String& folder, FileChooserCallback callback) override {
    folder.Set(nextFolder.c_str());
    if (callback) callback(folder, folder);
  }
  std::string nextPath;
  std::string nextFolder;
  std::string proposedName;
  std::string lastExtensions;
  int lastAction = -1;
  int prompts = 0;
};

class MenuTestPlug : public vtrtest::RecordingPlug, public EngineOwner {
public:
  explicit MenuTestPlug(bool withGui = true, int api = kAPIStandalone)
      : RecordingPlug(api), engine(this) {
    InitParameterTable(*this);
    InitPresetIndexParameter(*this, kDefaultPresetIndexFallback);
    if (withGui) {
      gui = new DialogGui(this);
      SetGUI(gui);
      box = new RecordingMessageBox();
      gui->AttachControl(box);
      gui->SetMessageBoxControl(box);
      gui->SetUseMessageBoxControl(true);
    }
  }
  // The controls go before the catalogues they show.
  ~MenuTestPlug() override {
    ownedMenu.reset();
    SetGUI(nullptr);
  }
  // EngineOwner
  PlugMutex& GetPlugMutex() override { return GetMutex(); }
  double GetSampleRate() const override { return 48000.0; }
  void SetParameterValue(int32_t index, double value) override { GetParam(index)->Set(value); }

  int AutoLayoutId(int hostLayout) override { return autoLayouts ? LayoutForChannelCount(hostLayout) : -1; }

  void ParamChanged(int index, int source) override {
    changes.emplace_back(index, source);
    if (onChange) onChange(index, source);
    if (menu && source != kParamChangeRefresh && IsPresetControlledParameter(index)) menu->MarkPresetModified();
    if (index == ParameterIndex::ResetMeasurementsCommand && source != kParamChangeRefresh) engine.Reset();
    IPlugBase::ParamChanged(index, source);
  }
  int Count(int index, int source) const {
    int n = 0;
    for (const auto& c : changes) n += (c.first == index && c.second == source) ? 1 : 0;
    return n;
  }
  double Value(int index) const { return GetParam(index)->Value(); }
  double Default(int index) const { return GetParam(index)->GetDefault(); }
  void Set(int index, double v) { GetParam(index)->Set(v); }
  std::vector<double> Values() const {
    std::vector<double> v;
    for (int i = 0; i < NParams(); ++i) v.push_back(GetParam(i)->Value());
    return v;
  }
  std::vector<double> Defaults() const {
    std::vector<double> v;
    for (int i = 0; i < NParams(); ++i) v.push_back(GetParam(i)->GetDefault());
    return v;
  }
  // Gives the engine a measurement history (every series holds values).
  void Measure() {
    engine.ReserveHistories(100, 1000);
    engine.PadHistories(10, 100);
  }
  // A preset catalogue over this plug-in, with settings as its "Settings" store (may be null).
  PresetCatalogue* MakeCatalogue(UserSettingsStore* settings = nullptr) {
    meters.push_back(std::make_unique<vtrtest::FakeMeterAccess>(*this, *this, engine, settings));
    catalogues.push_back(std::make_unique<PresetCatalogue>(*meters.back()));
    return catalogues.back().get();
  }
  // Builds the preset menu over a new catalogue, attached to the GUI (when there is one).
  StandardDropDownMenu* MakeMenu(UserSettingsStore* settings = nullptr) {
    auto* m = new StandardDropDownMenu(*MakeCatalogue(settings), Rect(160, 565, 300, 595));
    if (gui) gui->AttachControl(m);
    else ownedMenu.reset(m);
    menu = m;
    return m;
  }

  LoudnessEngine engine;
  std::vector<std::unique_ptr<vtrtest::FakeMeterAccess>> meters;
  std::vector<std::unique_ptr<PresetCatalogue>> catalogues;
  DialogGui* gui = nullptr;
  RecordingMessageBox* box = nullptr;
  StandardDropDownMenu* menu = nullptr;
  std::unique_ptr<StandardDropDownMenu> ownedMenu;
  bool autoLayouts = false;
  std::function<void(int, int)> onChange;  // called first in every ParamChanged
  std::vector<std::pair<int, int>> changes;
};

// The product-folder fixture and file helpers of the preset tests.
using pstest::GetFile;
using pstest::ProductFolderTest;
using pstest::PutFile;

}  // namespace menutest
