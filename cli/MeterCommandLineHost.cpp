#include "cli/MeterCommandLineHost.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugStructs.h"
#include "WDL/IPlug/SettingsStore.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/ParameterTable.h"
#include "meter/engine/ChannelLayouts.h"
#include "meter/gui/menus/ChannelLayoutMenu.h"
#include "meter/gui/menus/StandardDropDownMenu.h"

namespace {

// Where the exporter sits in the window; the tool never draws it.
const Rect kExporterRect{1240.0f, 470.0f, 1380.0f, 510.0f};
const Rect kPresetMenuRect{0.0f, 0.0f, 200.0f, 30.0f};
const Rect kChannelMenuRect{0.0f, 0.0f, 200.0f, 30.0f};

// The channel-configuration menu of the command-line build: AUTO is listed first but cannot be
// chosen (there is no host to take the layout from), then every named configuration by group.
std::unique_ptr<VantrelDropDownMenuControlBase> MakeChannelMenu(IPlugBase& plug)
{
  auto menu = std::make_unique<VantrelDropDownMenuControlBase>(kChannelMenuRect, ParameterIndex::ChannelLayout);
  menu->AddItem(kChannelLayoutAutomatic, "    AUTO - (UNAVAILABLE)");
  menu->GetItems().back().Kind = DropDownItemKind::Unselectable;
  FillChannelLayoutMenu(plug, *menu);
  return menu;
}

std::vector<MenuEntryView> EntriesOf(const VantrelDropDownMenu& menu)
{
  std::vector<MenuEntryView> entries;
  for (const DropDownMenuItem& item : menu.GetItems())
    entries.push_back(MenuEntryView{item.Label, static_cast<int32_t>(item.Kind), item.Id});
  return entries;
}

class MeterCommandLineHost final : public CommandLineMeter
{
public:
  MeterCommandLineHost()
  {
    ScopedCriticalSection lock(&MeterConstructionLock());
    mMeter = std::make_unique<Vantrel_Loudness_Meter>();
    // The window's preset menu and report exporter, as the GUI builder makes them. The tool
    // never opens the window, so they stay unattached and are owned here.
    mPresetMenu = std::make_unique<StandardDropDownMenu>(mMeter.get(), mMeter->GetUserSettings(),
                                                         &mMeter->GetEngine(), kPresetMenuRect);
    mChannelMenu = MakeChannelMenu(*mMeter);
    mExporter = std::make_unique<ExportCreatePDF>(mMeter->GetEngine(), nullptr, nullptr, *mMeter, kExporterRect);
  }

  ~MeterCommandLineHost() override
  {
    mExporter.reset();
    mChannelMenu.reset();
    mPresetMenu.reset();
    ScopedCriticalSection lock(&MeterConstructionLock());
    mMeter.reset();
  }

  Vantrel_Loudness_Meter& Meter() { return *mMeter; }

  std::string GetVersionText() override { return mMeter->GetVersionText(); }

  std::vector<MenuEntryView> GetPresetMenuEntries() override { return EntriesOf(*mPresetMenu); }
  std::vector<MenuEntryView> GetChannelMenuEntries() override { return EntriesOf(*mChannelMenu); }
  bool SelectPresetEntry(int32_t id) override { return mPresetMenu->SelectItem(id); }
  bool ImportPresetFile(const std::string& path) override { return mPresetMenu->ImportPresetFileWithoutAsking(path); }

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

  void SetNormalizationOutputFolder(const std::string&) override {}
  bool StartAnalysis(const std::vector<std::string>&, int32_t, bool) override { return false; }
  AnalysisProgress GetAnalysisProgress() override { return {}; }
  AnalysisOutcome GetAnalysisOutcome() override { return {}; }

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
  std::unique_ptr<Vantrel_Loudness_Meter> mMeter;
  std::unique_ptr<StandardDropDownMenu> mPresetMenu;
  std::unique_ptr<VantrelDropDownMenuControlBase> mChannelMenu;
  std::unique_ptr<ExportCreatePDF> mExporter;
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
