// The report exporter: construction, the export sequence (folder, path, free name, dispatch)
// and the helpers the writers share.
#include "meter/export/writers/ReportExporter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "meter/analysis/io/PartialOutputs.h"
#include "meter/core/ExportTextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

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
  mLastFailure = 0;

  if (fromAnalysis || ParamOn(ParameterIndex::ExportAutoPath))
  {
    AnalysedFileFacts facts;
    if (FinishedAnalysis(facts) && !facts.paths.empty())
    {
      const std::string& last = facts.paths.back();
      const size_t cut = last.rfind('/');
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
    // Nothing is reserved under the name: the finished file takes the first free one.
    const std::string namedAfter = mExportPath;
    if (MakeUniqueFileName(mExportPath))
      result = WriteExportFile(false, namedAfter);
    else
      ShowError(kMsgNoNewFile);
  }

  // The analysed file's folder served this export only.
  mExportFolder = keptFolder;
  return result;
}

bool ReportExporter::AnswerReplaceQuestion(const std::string& path, MessageBoxResult answer)
{
  mLastFailure = 0;
  bool written = false;
  if (answer == kMBResultYes)
  {
    if (IsFileInUse(path))
    {
      ShowError(kMsgFileInUse);
      return false;
    }
    mExportPath = path;
    written = WriteExportFile(true);
  }
  else if (answer == kMBResultNo)
  {
    std::string free = path;
    if (!MakeUniqueFileName(free))
    {
      ShowError(kMsgNoNewFile);
      return false;
    }
    mExportPath = free;
    written = WriteExportFile(false, path);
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

namespace
{
// The folder part of a path: "." for a bare name, "/" for a name in the root folder.
std::string FolderOf(const std::string& path)
{
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos)
    return ".";
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}
}  // namespace

void ReportExporter::ReportWriteFailure(int kind, int error)
{
  mLastFailure = error;
  const ExportKindRow* row = FindExportKind(kind);
  switch (row ? row->failureNotice : ExportFailureNotice::kNone)
  {
  case ExportFailureNotice::kImageError:
    ReportImageError(FileFailureText(error));
    break;
  case ExportFailureNotice::kCannotSave:
    // A report that cannot even be created says so in the box's own words. Once its file was
    // open, the system's reason follows as the image box gives it: a full disk, a file in the
    // way or a replaced temporary each ask for something else of the user.
    if (error != 0 && mOutputFd >= 0)
      mMeter.ShowMessage(WithFailureInfo(kMsgCannotSave, FileFailureText(error)).c_str(), kCaptionError, kMBOk);
    else
      ShowError(kMsgCannotSave);
    break;
  case ExportFailureNotice::kNone:
    break;  // the CSV logs show no box; the reason stays for the caller (vtr2 prints it)
  }
}

bool ReportExporter::WriteOutput(const std::string& bytes)
{
  if (mOutputFd < 0)
    return false;
  if (WriteAll(mOutputFd, bytes.data(), bytes.size()))
    return true;
  mLastFailure = errno != 0 ? errno : EIO;
  return false;
}

bool ReportExporter::WriteExportFile(bool replace, const std::string& namedAfter)
{
  const int kind = ParamInt(ParameterIndex::ExportFileType);
  const ExportKindRow* row = FindExportKind(kind);
  mLastFailure = 0;
  if (!row || mExportPath.empty())
    return false;
  if (mExportPath.find('\0') != std::string::npos)
  {
    ReportWriteFailure(kind, EINVAL);
    return false;
  }
  // The report is written under a temporary name beside its final one and named only when
  // complete: a kill or a crash never leaves a truncated report under the name, a link planted
  // at the name is never written through, and what a killed export left is cleared here.
  const std::string folder = FolderOf(mExportPath);
  RemoveStalePartialFiles(folder);
  std::string partial;
  int slot = -1;
  const int fd = CreatePartialFile(folder, partial, &slot, ExportKindExtension(kind));
  if (fd < 0)
  {
    ReportWriteFailure(kind, errno);
    return false;
  }
  mOutputFd = fd;
  bool written = WriteReport(kind);
  if (written && ::fsync(fd) != 0)
  {
    ReportWriteFailure(kind, errno);
    written = false;
  }
  bool published = false;
  int failure = 0;
  for (int attempt = 0; written && attempt < 64; ++attempt)
  {
    if (replace)
    {
      // The replaced report keeps its permissions.
      struct stat st;
      if (::stat(mExportPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
      published = PublishWrittenFile(fd, partial, mExportPath, true);
    }
    else
      published = PublishPartialFile(fd, partial, mExportPath);
    if (published)
      break;
    failure = errno;
    if (replace || failure != EEXIST)
    {
      ReportWriteFailure(kind, failure);
      break;
    }
    // Another program took the name while the report was written: the next free one.
    mExportPath = namedAfter.empty() ? mExportPath : namedAfter;
    if (!MakeUniqueFileName(mExportPath))
    {
      ShowError(kMsgNoNewFile);
      break;
    }
    // The loudness log names its own file in a row: it is written again for the new name.
    if (row->rewrittenWhenRenamed)
      written = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && WriteReport(kind) && ::fsync(fd) == 0;
    if (!written && mLastFailure == 0)
      mLastFailure = errno != 0 ? errno : EIO;
  }
  // A temporary name that another program took over holds its file now, not this one's.
  const bool partialReplaced = !published && failure == kFailureTemporaryReplaced;
  mOutputFd = -1;
  ::close(fd);
  if (!published && !partialReplaced)
    ::unlink(partial.c_str());
  UnregisterPartialFile(slot);
  return published;
}

bool ReportExporter::WriteReport(int kind)
{
  const ExportKindRow* row = FindExportKind(kind);
  return row && (this->*row->write)();
}

bool ReportExporter::ExportTextSummary()
{
  if (WriteOutput(WithCrLf(CreateTextSummary())))
    return true;
  ReportWriteFailure(kExportTextSummary, mLastFailure);
  return false;
}

// ---- Text helpers ---------------------------------------------------------------------------

std::string ReportExporter::DisplayPath(const std::string& path) const
{
  if (!ParamOn(ParameterIndex::ExportFileNameOnly) || path.size() < 2)
    return path;
  // The last separator with at least one character after it.
  const size_t cut = path.rfind('/', path.size() - 2);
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
  r.readouts = ReadReadoutValues(mEngine);
  r.speechPercent = mEngine.dialogue.GetSpeechPercentage();
  return r;
}

std::vector<ReportExporter::SummaryLine> ReportExporter::SummaryLines(const Results& results) const
{
  const bool dial = ParamOn(ParameterIndex::DialReadouts);
  const bool all = ParamOn(ParameterIndex::ExportAllMeasurements);
  const std::string loudness = LoudnessUnit();
  auto unitText = [&](ReadoutUnit unit) -> std::string {
    switch (unit)
    {
      case ReadoutUnit::kDecibel: return "dBTP";
      case ReadoutUnit::kDifference: return "LU";
      case ReadoutUnit::kLoudness: break;
    }
    return loudness;
  };
  std::vector<SummaryLine> lines;
  for (const ReadoutSummary group : {ReadoutSummary::kDialogue, ReadoutSummary::kUngated, ReadoutSummary::kAlways})
  {
    bool listed = false;
    for (const ReadoutDefinition& row : ReadoutTable())
    {
      if (row.summary != group || !ReadoutInSummary(row, dial, all))
        continue;
      lines.push_back({row.summaryLabel, OneDecimalText(results[row.id]) + " " + unitText(row.unit)});
      listed = true;
    }
    if (group == ReadoutSummary::kDialogue && listed)
      lines.push_back({"Speech Content", std::to_string(static_cast<int>(results.speechPercent)) + "%"});
  }
  return lines;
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
