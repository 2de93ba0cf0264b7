/*
 * Answers the command-line run's calls by forwarding them to one meter, one analysis job and one
 * report exporter, which a single object owns. The exporter is connected to the job at
 * construction, so reports and the text summary draw on the job's results. While the job runs its
 * state is polled; afterwards the outcome is collected from the job, its file reader and the
 * meter's panel texts. The panel texts and the export model belong to the meter and are accessed
 * under its mutex.
 */
#include "cli/MeterCommandLineHost.h"

#include "cli/CommandLineRun.h"

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/core/MeterModels.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/core/ChannelLayoutList.h"
#include "meter/presets/PresetCatalogue.h"

namespace {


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
  // The catalogue's order is kept, because a name given by the user is matched against the labels
  // from first to last and the first match wins. The id is what SelectPresetEntry takes back.
  for (const PresetEntry& entry : presets.GetEntries())
    entries.push_back(MenuEntryView{entry.label, entry.isGroup ? kEntryGroup : kEntryItem, entry.id});
  return entries;
}

// The channel configurations: AUTO, which the tool cannot follow, then the named layouts.
std::vector<MenuEntryView> ChannelEntriesOf(IPlugBase& plug)
{
  std::vector<MenuEntryView> entries;
  // Listed but marked as not choosable, so a search limited to choosable entries passes over it.
  entries.push_back(MenuEntryView{"    AUTO - (UNAVAILABLE)", kEntryUnselectable, kChannelLayoutAutomatic});
  for (const ChannelLayoutRow& row : ChannelLayoutRows(plug))
    entries.push_back(MenuEntryView{row.label, row.isGroup ? kEntryGroup : kEntryItem, row.id});
  return entries;
}

// Owns the meter and the two objects that work on it. Exporter and job are both built with a
// reference to the meter, so the meter must be created before them and destroyed after them.
class MeterCommandLineHost final : public CommandLineMeter
{
public:
  MeterCommandLineHost() : mMeter(CreateMeter())
  {
    // The presets are the meter's; the channel configurations are the fixed list of layouts.
    mChannelEntries = ChannelEntriesOf(mMeter->Plug());
    // The analysis job and the report exporter, which reports on the job's results.
    mExporter = std::make_unique<ReportExporter>(mMeter->GetEngine(), nullptr, nullptr, *mMeter);
    mJob = std::make_unique<FileAnalysisJob>(*mMeter);
    // The exporter gets a plain pointer and does not own the job, so no export or summary may be
    // requested once the job is gone.
    mExporter->SetDragAndDrop(mJob.get());
    // Gives the reports the name of the preset the catalogue starts with, so one is set before any
    // call of SelectPresetEntry.
    ShowSelectedPresetInReports();
  }

  ~MeterCommandLineHost() override
  {
    // The job's worker ends (a running job is cancelled) before anything it uses goes.
    mJob.reset();
    mExporter.reset();
    mMeter.reset();
  }

  MeterAccess& Meter() { return *mMeter; }

  std::string GetVersionText() override { return mMeter->GetVersionText(); }

  std::vector<MenuEntryView> GetPresetMenuEntries() override { return EntriesOf(Presets()); }
  std::vector<MenuEntryView> GetChannelMenuEntries() override { return mChannelEntries; }
  bool SelectPresetEntry(int32_t id) override
  {
    // The name is refreshed even when the selection is refused. It is read back from the catalogue
    // and not derived from the id, so the reports name the preset that is really selected.
    const bool selected = Presets().SelectPreset(id);
    ShowSelectedPresetInReports();
    return selected;
  }
  bool ImportPresetFile(const std::string& path) override { return Presets().ImportPresetFileWithoutAsking(path); }

  double GetParamValue(int index) override
  {
    return mMeter->ParamValue(index);
  }
  // Sets the parameter object directly, without the notification that SetParamFromUserInterface
  // sends. An index for which the meter returns no parameter is ignored.
  void SetParamValue(int index, double value) override
  {
    if (IParam* param = mMeter->GetParam(index))
      param->Set(value);
  }
  void SetParamFromUserInterface(int index, double value) override
  {
    mMeter->SetParamAndNotify(index, value, kParamChangeFromGui);
  }

  void SetNormalizationOutputFolder(const std::string& folder) override { mJob->SetNormalizationFolder(folder); }
  bool StartAnalysis(const std::vector<std::string>& paths, int32_t layoutId, bool normalize) override
  {
    return mJob->AnalyzeFiles(paths, layoutId, normalize, false);
  }
  AnalysisProgress GetAnalysisProgress() override
  {
    AnalysisProgress progress;
    // Whether the task has returned is read first: a state read after it is the final one.
    progress.taskEnded = !mJob->IsJobPending();
    // Read the other way round, the job could finish between the two reads, and the caller would
    // see an ended task together with a state from before its end.
    progress.state = mJob->Status();
    progress.percent = mJob->Progress();
    progress.passIndex = mJob->Attempt();
    progress.passCount = mJob->AttemptLimit();
    progress.remaining = RemainingTimeText(mJob->RemainingMeasure());
    progress.remainingWrite = RemainingTimeText(mJob->RemainingWrite());
    return progress;
  }
  AnalysisOutcome GetAnalysisOutcome() override
  {
    AnalysisOutcome outcome;
    outcome.errorCode = mJob->Error();
    outcome.errorDetail = mJob->ErrorDetail();
    outcome.headerProblem = mJob->reader.HeaderProblem();
    outcome.setMismatch = mJob->reader.SetMismatch();
    outcome.declaredFrames = mJob->reader.DeclaredFrames();
    outcome.measuredFrames = mJob->reader.TotalFrames();
    outcome.sampleRate = mJob->reader.SampleRate();
    outcome.channels = mJob->reader.Channels();
    // Fetched once, so the count and the first sample's frame, channel and value come from the
    // same call.
    const OutOfRangeSamples outOfRange = mJob->OutOfRange();
    outcome.outOfRangeCount = outOfRange.count;
    outcome.outOfRangeFrame = outOfRange.firstFrame;
    outcome.outOfRangeChannel = outOfRange.firstChannel;
    outcome.outOfRangeValue = outOfRange.firstValue;
    outcome.outputFiles = mJob->OutputPaths();
    outcome.fitterStatus = mJob->StatusText();
    outcome.fitterDetailNames = LinesOf(mJob->LeftColumnText());
    outcome.fitterDetailValues = LinesOf(mJob->RightColumnText());
    // Held from here to the return, while the panel's texts are copied. Text 0 holds the channel
    // labels and text 1 the file names, both split into lines; text 2 is the configuration's name
    // and stays whole.
    PlugMutexLock lock(mMeter->GetMutex());
    const DropPanelModel& texts = mMeter->GetDropPanel();
    outcome.channelLabels = LinesOf(texts.channelTexts[0]);
    outcome.channelFiles = LinesOf(texts.channelTexts[1]);
    outcome.channelConfigName = texts.channelTexts[2];
    return outcome;
  }

  void SetExportFileName(const std::string& name) override { mExporter->SetExportName(name); }
  void SetExportFolder(const std::string& folder) override { mExporter->SetExportFolder(folder); }
  // Nothing to refresh: the run polls the job, and no control is built here to show its state.
  void TickDisplays() override {}
  bool StartExport() override { return mExporter->StartExport(false, false); }
  std::string GetLastExportPath() override { return mExporter->GetExportPath(); }
  int GetLastExportFailure() override { return mExporter->GetLastFailure(); }
  std::string CreateTextSummary() override { return mExporter->CreateTextSummary(); }
  uint64_t NonFiniteSampleCount() override { return mMeter->NonFiniteSampleCount(); }

  void SaveStores() override
  {
    // Either store may be absent; a missing one is skipped and the other is still saved.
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
    // Fetched before the lock is taken, so the catalogue is not called while this function holds
    // the meter's mutex.
    const std::string name = Presets().GetSelectedPresetName();
    PlugMutexLock lock(mMeter->GetMutex());
    mMeter->GetExportModel().presetName = name;
  }

  // The order of these members matters. If the constructor throws halfway, the destructor's body
  // does not run and the members go in reverse order: job, exporter, then the meter they refer to.
  MeterHandle mMeter;
  std::vector<MenuEntryView> mChannelEntries;
  std::unique_ptr<ReportExporter> mExporter;
  std::unique_ptr<FileAnalysisJob> mJob;
};

}  // namespace

// A failure while building leaves as an exception; the session catches it and goes on with a null
// meter.
std::unique_ptr<CommandLineMeter> MakeMeterCommandLineHost()
{
  return std::make_unique<MeterCommandLineHost>();
}

// The returned pointer is borrowed and valid only while the host lives. The cast is made on a
// pointer because a failed cast then gives null, where one on the reference would throw.
MeterAccess* MeterOfHost(CommandLineMeter& host)
{
  auto* bound = dynamic_cast<MeterCommandLineHost*>(&host);
  return bound ? &bound->Meter() : nullptr;
}
