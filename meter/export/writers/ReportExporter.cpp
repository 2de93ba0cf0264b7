// The report exporter: construction, the export sequence (folder, path, free name, dispatch)
// and the helpers the writers share.
#include "meter/export/writers/ReportExporter.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/UserFolders.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

const char* ExportKindExtension(int kind)
{
  switch (kind)
  {
  case kExportNone:
    return "";
  case kExportPdf:
    return "pdf";
  case kExportPng:
    return "png";
  case kExportSvg:
    return "svg";
  case kExportCsv:
  case kExportDolbyCsv:
    return "csv";
  case kExportGraphMemory:
    return "vtrs";
  default:
    return "txt";
  }
}

void ExportResolutionSize(int index, int32_t& width, int32_t& height)
{
  static constexpr int32_t kSizes[13][2] = {
      {1280, 720},  {1920, 1080}, {2560, 1080}, {2560, 1440}, {3440, 1440}, {2560, 1600}, {2880, 1800},
      {3840, 2160}, {5120, 2160}, {5120, 2880}, {6016, 3384}, {7680, 4320}, {15360, 8640},
  };
  if (index < 0 || index > 12)
    index = 1;
  width = kSizes[index][0];
  height = kSizes[index][1];
}

int32_t ExportGraphDensityFactor(int index)
{
  return index >= 1 && index <= 6 ? (1 << index) : 1;
}

ReportExporter::ReportExporter(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                               MeterAccess& meter)
    : mEngine(engine), mMeter(meter), mGraphView(graphView), mFontFallbacks(fallbacks)
{
  const ExportModel& model = meter.GetExportModel();
  switch (ParamInt(ParameterIndex::SpareParam28))
  {
  case 1:
    mExportFolder = GetDocumentsFolder();
    break;
  case 2:
    mExportFolder = IsDirectory(model.folderPath) ? model.folderPath : GetDesktopFolder();
    break;
  default:
    mExportFolder = GetDesktopFolder();
    break;
  }
}

std::string ReportExporter::GetExportName() const
{
  return mMeter.ExportFileName();
}

void ReportExporter::SetExportName(const std::string& name)
{
  mMeter.SetExportFileName(name);
}

ReportExporter::~ReportExporter() = default;

// ---- Parameters and messages ----------------------------------------------------------------

double ReportExporter::Param(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Value() : 0.0;
}

int ReportExporter::ParamInt(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Int() : 0;
}

void ReportExporter::ShowError(const char* text)
{
  mMeter.ShowMessage(text, kCaptionError, kMBOk);
}

bool ReportExporter::FinishedAnalysis(AnalysedFileFacts& facts) const
{
  return mDragAndDrop != nullptr && mDragAndDrop->GetFinishedAnalysis(facts);
}

void ReportExporter::ClearCustomRangeSelection()
{
  VantrelRecalculate* recalc = mEngine.recalculation;
  if (!recalc)
    return;
  recalc->WaitForWorker();
  if (recalc->selectionStart.load() != -1 || recalc->selectionEnd.load() != -1)
  {
    recalc->selectionStart.exchange(-1);
    recalc->selectionEnd.exchange(-1);
  }
}

// ---- The export sequence --------------------------------------------------------------------

bool ReportExporter::StartExport(bool askBeforeReplace, bool fromAnalysis)
{
  const std::string keptFolder = mExportFolder;

  if (fromAnalysis || ParamOn(ParameterIndex::ExportAutoPath))
  {
    AnalysedFileFacts facts;
    if (FinishedAnalysis(facts) && !facts.paths.empty())
    {
      const std::string& last = facts.paths.back();
      const size_t cut = last.find_last_of("/\\");
      if (cut != std::string::npos)
      {
        const std::string folder = last.substr(0, cut);
        if (IsDirectory(folder))
          mExportFolder = folder;
      }
    }
  }

  bool result = false;
  if (ParamInt(ParameterIndex::ExportFileType) != kExportNone)
  {
    BuildExportPath();
    std::error_code ec;
    if (askBeforeReplace && std::filesystem::exists(std::filesystem::path(mExportPath), ec))
    {
      // The in-window box answers later; the path asked about is the one the answer applies to.
      const std::string asked = mExportPath;
      mMeter.ShowMessage(kMsgFileExists, kCaptionWarning, kMBYesNoCancel,
                         [this, asked](MessageBoxResult answer) { AnswerReplaceQuestion(asked, answer); });
      mExportFolder = keptFolder;
      return false;
    }
    // Another export of the same name may run at this moment: the free " (N)" name is taken by
    // creating the file exclusively, and the writer then replaces that empty file.
    const int reserved = CreateUniqueFileExclusively(mExportPath);
    if (reserved >= 0)
    {
      ::close(reserved);
      result = WriteExportFile();
      if (!result)
        RemoveFile(mExportPath);
    }
    else if (errno == EEXIST)
      ShowError(kMsgNoNewFile);
    else
      result = WriteExportFile();  // the folder refuses the file: the writer reports why
  }

  // The analysed file's folder served this export only.
  mExportFolder = keptFolder;
  return result;
}

bool ReportExporter::AnswerReplaceQuestion(const std::string& path, MessageBoxResult answer)
{
  bool written = false;
  if (answer == kMBResultYes)
  {
    if (IsFileInUse(path))
    {
      ShowError(kMsgFileInUse);
      return false;
    }
    mExportPath = path;
    written = WriteExportFile();
  }
  else if (answer == kMBResultNo)
  {
    std::string free = path;
    const int reserved = CreateUniqueFileExclusively(free);
    if (reserved < 0)
    {
      ShowError(kMsgNoNewFile);
      return false;
    }
    ::close(reserved);
    mExportPath = free;
    written = WriteExportFile();
    if (!written)
      RemoveFile(mExportPath);
  }
  if (written && mWrittenHandler)
    mWrittenHandler();
  return written;
}

void ReportExporter::BuildExportPath()
{
  ExportResolutionSize(ParamInt(ParameterIndex::ExportResolutionIndex), mImageWidth, mImageHeight);
  mUnexpandedImageWidth = mImageWidth;
  mGraphDensity = ExportGraphDensityFactor(ParamInt(ParameterIndex::ExportGraphDensity));
  const int kind = ParamInt(ParameterIndex::ExportFileType);
  mExtension = ExportKindExtension(kind);
  if (kind == kExportNone)
    return;
  mExportPath = mExportFolder + "/" + GetExportName() + "." + mExtension;
}

bool ReportExporter::WriteExportFile()
{
  switch (ParamInt(ParameterIndex::ExportFileType))
  {
  case kExportPdf:
  case kExportPng:
  case kExportSvg:
    return ExportImage();
  case kExportCsv:
    return ExportCSV();
  case kExportGraphMemory:
    return ExportGraphMemory();
  case kExportDolbyCsv:
    return ExportDolbyCSV();
  case kExportTextSummary:
    if (WriteTextFile(mExportPath, CreateTextSummary()))
      return true;
    ShowError(kMsgCannotSave);
    return false;
  default:
    return false;
  }
}

// ---- Text helpers ---------------------------------------------------------------------------

std::string ReportExporter::DisplayPath(const std::string& path) const
{
  if (!ParamOn(ParameterIndex::ExportFileNameOnly) || path.size() < 2)
    return path;
  // The last separator with at least one character after it.
  const size_t cut = path.find_last_of("/\\", path.size() - 2);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void ReportExporter::DisplayPaths(std::vector<std::string>& paths) const
{
  for (std::string& p : paths)
    p = DisplayPath(p);
}

// ---- Shared by the writers --------------------------------------------------------------------

ReportExporter::Results ReportExporter::ReadResults() const
{
  Results r;
  r.integrated = mEngine.GetReadout(kReadoutIntegrated);
  r.loudnessRange = mEngine.GetReadout(kReadoutLoudnessRange);
  r.plr = mEngine.GetReadout(kReadoutPlr);
  r.momentaryMax = mEngine.GetReadout(kReadoutMomentaryMax);
  r.shortTermMax = mEngine.GetReadout(kReadoutShortTermMax);
  r.truePeakMax = mEngine.GetReadout(kReadoutTruePeakMax);
  r.dialIntegrated = mEngine.dialogue.GetIntegratedDial();
  r.dialLoudnessRange = mEngine.dialogue.GetLoudnessRangeDial();
  r.speechPercent = mEngine.dialogue.GetSpeechPercentage();
  return r;
}

int32_t ReportExporter::SecondsToIndex10(double seconds)
{
  const double x = seconds * 100.0;
  if (!(x == x))
    return 0;
  if (x >= 2147483647.0)
    return 2147483647;
  if (x <= -2147483648.0)
    return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

void ReportExporter::RecalculateCustomRange()
{
  mEngine.RecalculateSelectionNow(SecondsToIndex10(Param(ParameterIndex::ExportStartTimeCode)),
                                  SecondsToIndex10(Param(ParameterIndex::ExportEndTimeCode)));
}

const char* ReportExporter::LoudnessUnit() const
{
  return ParamOn(ParameterIndex::LkfsUnit) ? "LKFS" : "LUFS";
}
