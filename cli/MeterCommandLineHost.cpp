#include "cli/MeterCommandLineHost.h"

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/writers/ExportTextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/core/ChannelLayoutList.h"
#include "meter/presets/PresetCatalogue.h"

namespace {

// Where the exporter sits in the window; the tool never draws it.
const Rect kExporterRect{1240.0f, 470.0f, 1380.0f, 510.0f};
const Rect kDropPanelRect{0.0f, 0.0f, 1390.0f, 605.0f};

// The lines of a text joined with "\n"; none for an empty text.
std::vector<std::string> LinesOf(const std::string& text)
{
  return text.empty() ? std::vector<std::string>() : SplitString(text, '\n');
}

// Entry kinds as the tool reports them: a choosable row, a row that cannot be chosen, an open
// group header.
constexpr int32_t kEntryItem = 0;
constexpr int32_t kEntryUnselectable = 2;
constexpr int32_t kEntryGroup = 3;

std::vector<MenuEntryView> EntriesOf(const PresetCatalogue& presets)
{
  std::vector<MenuEntryView> entries;
  for (const PresetEntry& entry : presets.GetEntries())
    entries.push_back(MenuEntryView{entry.label, entry.isGroup ? kEntryGroup : kEntryItem, entry.id});
  return entries;
}

// The channel configurations: AUTO, which the tool cannot follow, then the named layouts.
std::vector<MenuEntryView> ChannelEntriesOf(IPlugBase& plug)
{
  std::vector<MenuEntryView> entries;
  entries.push_back(MenuEntryView{"    AUTO - (UNAVAILABLE)", kEntryUnselectable, kChannelLayoutAutomatic});
  for (const ChannelLayoutRow& row : ChannelLayoutRows(plug))
    entries.push_back(MenuEntryView{row.label, row.isGroup ? kEntryGroup : kEntryItem, row.id});
  return entries;
}

class MeterCommandLineHost final : public CommandLineMeter
{
public:
  MeterCommandLineHost()
  {
    ScopedCriticalSection lock(&MeterConstructionLock());
    mMeter = std::make_unique<Vantrel_Loudness_Meter>();
    // The presets are the meter's; the channel configurations are the fixed list of layouts.
    mChannelEntries = ChannelEntriesOf(*mMeter);
    // The report exporter and the drop panel, as the GUI builder makes them. The tool never
    // opens the window, so they stay unattached and are owned here.
    mExporter = std::make_unique<ExportCreatePDF>(mMeter->GetEngine(), nullptr, nullptr, *mMeter, kExporterRect);
    mDropPanel = std::make_unique<DragAndDrop>(*mMeter, kDropPanelRect, nullptr, mExporter.get());
    mExporter->SetDragAndDrop(mDropPanel.get());
    ShowSelectedPresetInReports();
  }

  ~MeterCommandLineHost() override
  {
    // The panel's worker ends (a running job is cancelled) before anything it uses goes.
    mDropPanel.reset();
    mExporter.reset();
    ScopedCriticalSection lock(&MeterConstructionLock());
    mMeter.reset();
  }

  Vantrel_Loudness_Meter& Meter() { return *mMeter; }

  std::string GetVersionText() override { return mMeter->GetVersionText(); }

  std::vector<MenuEntryView> GetPresetMenuEntries() override { return EntriesOf(Presets()); }
  std::vector<MenuEntryView> GetChannelMenuEntries() override { return mChannelEntries; }
  bool SelectPresetEntry(int32_t id) override
  {
    const bool selected = Presets().SelectPreset(id);
    ShowSelectedPresetInReports();
    return selected;
  }
  bool ImportPresetFile(const std::string& path) override { return Presets().ImportPresetFileWithoutAsking(path); }

  double GetParamValue(int index) override
  {
    const IParam* param = mMeter->GetParam(index);
    return param ? param->Value() : 0.0;
  }
  void SetParamValue(int index, double value) override
  {
    if (IParam* param = mMeter->GetParam(index))
      param->Set(value);
  }
  void SetParamFromUserInterface(int index, double value) override
  {
    mMeter->SetParamAndNotify(index, value, kParamChangeFromGui);
  }

  void SetNormalizationOutputFolder(const std::string& folder) override { mDropPanel->SetNormalizationFolder(folder); }
  bool StartAnalysis(const std::vector<std::string>& paths, int32_t layoutId, bool normalize) override
  {
    return mDropPanel->AnalyzeFiles(paths, layoutId, normalize, false);
  }
  AnalysisProgress GetAnalysisProgress() override
  {
    AnalysisProgress progress;
    // Whether the task has returned is read first: a state read after it is the final one.
    progress.taskEnded = !mDropPanel->IsJobPending();
    progress.state = mDropPanel->Status();
    progress.percent = mDropPanel->Progress();
    progress.passIndex = mDropPanel->Attempt();
    progress.passCount = mDropPanel->AttemptLimit();
    progress.remaining = FormatShortDuration(mDropPanel->RemainingMeasure());
    progress.remainingWrite = FormatShortDuration(mDropPanel->RemainingWrite());
    return progress;
  }
  AnalysisOutcome GetAnalysisOutcome() override
  {
    AnalysisOutcome outcome;
    outcome.errorCode = mDropPanel->Error();
    outcome.outputFiles = mDropPanel->OutputPaths();
    outcome.fitterStatus = mDropPanel->StatusText();
    outcome.fitterDetailNames = LinesOf(mDropPanel->LeftColumnText());
    outcome.fitterDetailValues = LinesOf(mDropPanel->RightColumnText());
    PlugMutexLock lock(mMeter->GetMutex());
    const DropPanelModel& texts = mMeter->GetDropPanel();
    outcome.channelLabels = LinesOf(texts.channelTexts[0]);
    outcome.channelFiles = LinesOf(texts.channelTexts[1]);
    outcome.channelConfigName = texts.channelTexts[2];
    return outcome;
  }

  void SetExportFileName(const std::string& name) override { mExporter->SetExportName(name); }
  void SetExportFolder(const std::string& folder) override { mExporter->SetExportFolder(folder); }
  void TickDisplays() override {}
  bool StartExport() override { return mExporter->StartExport(false, false); }
  std::string GetLastExportPath() override { return mExporter->GetExportPath(); }
  std::string CreateTextSummary() override { return mExporter->CreateTextSummary(); }

  void SaveStores() override
  {
    if (UserSettingsStore* settings = mMeter->GetUserSettings())
      settings->Store().Save();
    if (NewsStore* news = mMeter->GetNewsStore())
      news->Store().Save();
  }

private:
  PresetCatalogue& Presets() { return mMeter->GetPresetCatalogue(); }

  // The reports name the preset the run uses, as the meter's handler of PresetIndex sets it.
  void ShowSelectedPresetInReports()
  {
    const std::string name = Presets().GetSelectedPresetName();
    PlugMutexLock lock(mMeter->GetMutex());
    mMeter->GetExportModel().presetName = name;
  }

  std::unique_ptr<Vantrel_Loudness_Meter> mMeter;
  std::vector<MenuEntryView> mChannelEntries;
  std::unique_ptr<ExportCreatePDF> mExporter;
  std::unique_ptr<DragAndDrop> mDropPanel;
};

}  // namespace

CriticalSection& MeterConstructionLock()
{
  static CriticalSection section;
  return section;
}

std::unique_ptr<CommandLineMeter> MakeMeterCommandLineHost()
{
  return std::make_unique<MeterCommandLineHost>();
}

Vantrel_Loudness_Meter* MeterOfHost(CommandLineMeter& host)
{
  auto* bound = dynamic_cast<MeterCommandLineHost*>(&host);
  return bound ? &bound->Meter() : nullptr;
}
