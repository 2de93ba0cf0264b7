// The exporter control: construction, the export sequence (folder, path, free name, dispatch),
// the shared text helpers and the button's small control behaviour.
#include "meter/export/ExportCreatePDF.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/IGraphics.h"
#include "WDL/IPlug/IGraphicsHeadless.h"
#include "WDL/IPlug/UserFolders.h"
#include "meter/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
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

ExportCreatePDF::ExportCreatePDF(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                                 Vantrel_Loudness_Meter& meter, const Rect& rect)
    : IControl(rect, -1), mEngine(engine), mMeter(meter), mGraphView(graphView), mFontFallbacks(fallbacks)
{
  const ExportModel& model = meter.GetExportModel();
  mExportName = model.fileName.empty() ? std::string(ExportModel::kDefaultFileName) : model.fileName;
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

  mCompletion.SetRange(0.0, 1.0);
  mCompletion.SetEasing(kEaseQuintOut);
  mCompletion.SetInDuration(0.3);
  mCompletion.SetOutDuration(0.6);
  mCompletion.SetOutDelay(0.6);
  mCheckMark.SetRange(0.0, 1.0);
  mCheckMark.SetEasing(kEaseQuintOut);
  mCheckMark.SetInDuration(0.9);
  mCheckMark.SetOutDuration(0.6);
}

ExportCreatePDF::~ExportCreatePDF() = default;

// ---- Parameters and messages ----------------------------------------------------------------

double ExportCreatePDF::Param(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Value() : 0.0;
}

int ExportCreatePDF::ParamInt(int index) const
{
  const IParam* p = mMeter.GetParam(index);
  return p ? p->Int() : 0;
}

void ExportCreatePDF::ShowError(const char* text)
{
  if (IGraphics* gui = mMeter.GetGUI())
    gui->ShowMessageBox(text, kCaptionError, kMBOk, MessageBoxCallback());
  else
    ShowHeadlessMessageBox(text, kCaptionError, kMBOk);
}

bool ExportCreatePDF::FinishedAnalysis(AnalysedFileFacts& facts) const
{
  return mDragAndDrop != nullptr && mDragAndDrop->GetFinishedAnalysis(facts);
}

void ExportCreatePDF::ClearCustomRangeSelection()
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

bool ExportCreatePDF::StartExport(bool /*askBeforeReplace*/, bool fromAnalysis)
{
  // An existing report is never replaced, so there is nothing to ask before the write.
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

void ExportCreatePDF::BuildExportPath()
{
  ExportResolutionSize(ParamInt(ParameterIndex::ExportResolutionIndex), mImageWidth, mImageHeight);
  mUnexpandedImageWidth = mImageWidth;
  mGraphDensity = ExportGraphDensityFactor(ParamInt(ParameterIndex::ExportGraphDensity));
  const int kind = ParamInt(ParameterIndex::ExportFileType);
  mExtension = ExportKindExtension(kind);
  if (kind == kExportNone)
    return;
  mExportPath = mExportFolder + "/" + mExportName + "." + mExtension;
}

bool ExportCreatePDF::WriteExportFile()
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
    if (!WriteTextFile(mExportPath, CreateTextSummary()))
      return false;
    StartCompletionAnimation();
    return true;
  default:
    return false;
  }
}

bool ExportCreatePDF::ExportImage()
{
  // The report pages are drawn by the page layout, which this build does not have yet: the
  // export is reported as failed and nothing is written.
  return false;
}

// ---- Text helpers ---------------------------------------------------------------------------

std::string ExportCreatePDF::DisplayPath(const std::string& path) const
{
  if (!ParamOn(ParameterIndex::ExportFileNameOnly) || path.size() < 2)
    return path;
  // The last separator with at least one character after it.
  const size_t cut = path.find_last_of("/\\", path.size() - 2);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void ExportCreatePDF::DisplayPaths(std::vector<std::string>& paths) const
{
  for (std::string& p : paths)
    p = DisplayPath(p);
}

// ---- Animations and control operations ---------------------------------------------------------

void ExportCreatePDF::StartCompletionAnimation()
{
  if (mCompletion.GetPhaseState() == -1)
  {
    mCompletion.SetPhaseState(0);
    mCompletion.SetAutoStop(false);
  }
}

void ExportCreatePDF::OnInit()
{
  // Registered with the GUI only once the GUI owns this control, so that the GUI never steps a
  // node whose control is gone.
  mCompletion.Attach(this, GetPlug(), false);
  mCheckMark.Attach(this, GetPlug(), false);
}

void ExportCreatePDF::OnMouseDown(float, float, const MouseMod&)
{
  // The completion animation of an earlier export ends at once.
  for (ValueTween* tween : {&mCompletion.InTween(), &mCompletion.OutTween()})
  {
    tween->elapsedMs = tween->durationMs;
    tween->delayMs = 0.0;
    tween->delayRemainingMs = 0.0;
  }
  mCompletion.SetInDelay(0.0);
  mCompletion.SetOutDelay(0.0);
  mCompletion.SetAutoStop(true);
  mCompletion.Update(false);
  mCompletion.SetPhaseState(-1);
  mCompletion.SetOutDelay(0.6);
  StartExport(true, false);
}

void ExportCreatePDF::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
}

void ExportCreatePDF::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}

void ExportCreatePDF::OnTimerTick()
{
  if (mAutoExportPending.exchange(false))
    StartExport(false, true);
}

void ExportCreatePDF::Draw(IGraphics* graphics)
{
  // The button's full look (hover, ripple, check mark) arrives with the export page.
  if (!graphics)
    return;
  graphics->FillRoundRect(Color{255, 101, 148, 245}, GetDrawRect(), 5.0f);
  const TextStyle style("OpenSans-SemiBold", 15.0f, Color{255, 250, 250, 250});
  graphics->DrawText(style, "EXPORT", GetDrawRect());
}

// ---- Shared by the writers --------------------------------------------------------------------

ExportCreatePDF::Results ExportCreatePDF::ReadResults() const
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

int32_t ExportCreatePDF::SecondsToIndex10(double seconds)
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

void ExportCreatePDF::RecalculateCustomRange()
{
  mEngine.RecalculateSelectionNow(SecondsToIndex10(Param(ParameterIndex::ExportStartTimeCode)),
                                  SecondsToIndex10(Param(ParameterIndex::ExportEndTimeCode)));
}

const char* ExportCreatePDF::LoudnessUnit() const
{
  return ParamOn(ParameterIndex::LkfsUnit) ? "LKFS" : "LUFS";
}
