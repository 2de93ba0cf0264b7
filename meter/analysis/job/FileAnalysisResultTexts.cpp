// What the drag-and-drop panel says about the file it analysed: file name, information line,
// channel names and files per channel, kept in the meter (they travel in its saved state) and
// shown by the caption under the graphs; and the export name taken from the analysed file.
#include <mutex>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/analysis/job/DragAndDropPanelTexts.h"

using namespace ParameterIndex;

std::string AnalysedFileName(const std::string& path)
{
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  return name;
}

std::string ExportNameFromAnalysedFile(const std::string& name)
{
  std::string text = name.empty() ? std::string(ExportModel::kDefaultFileName) : name;
  StripIllegalFileNameChars(text);
  return text;
}

void FileAnalysisJob::SetAnalysisTexts(ChannelLayoutId layout, bool incomplete)
{
  const std::vector<std::string>& paths = mJob.paths;
  const std::vector<std::string> names = ChannelNamesForLayout(mMeter.Plug(), layout);
  const std::string layoutName = LayoutDisplayName(mMeter.Plug(), layout);

  std::string fileName;
  std::string info;
  std::vector<std::string> fileList;
  if (paths.size() == 1)
  {
    fileName = AnalysedFileName(paths.front());
    info = GetFileExtension(paths.front());
    fileList.assign(names.size(), paths.front());
  }
  else if (paths.size() >= 2)
  {
    const std::vector<std::string>& matched = reader.Paths();
    const std::vector<std::string>& labels = reader.Labels();
    if (paths.size() != matched.size() || paths.size() != labels.size())
      info = "error: channel size doesn't match";
    else
    {
      fileName = AnalysedFileName(ReplaceFileExtension(matched.front(), labels.front()));
      info = GetFileExtension(paths.front());
    }
    fileList = matched;
  }
  info += " | " + layoutName;
  if (paths.size() >= 2)
    info += " | multi-mono";
  if (incomplete)
    info += " | [INCOMPLETE]";
  else if (mJob.normalize == 1)
    info += " | normalized";

  // One line per channel: a line break (or any control byte) in a file's name would split the
  // list and give the next channel a piece of the name.
  std::vector<std::string> fileLines;
  for (const std::string& file : fileList)
    fileLines.push_back(EscapeControlBytes(file));

  const bool exportName = ParamOn(ExportAutoName);
  {
    PlugMutexLock lock(mMeter.GetMutex());
    DropPanelModel& model = mMeter.GetDropPanel();
    model.infoLine = info;
    model.secondLine = fileName;
    model.channelTexts[0] = JoinLines(names);
    model.channelTexts[1] = JoinLines(fileLines);
    model.channelTexts[2] = layoutName;
    model.relayout = true;
    model.secondChannelTextLines = static_cast<int32_t>(fileList.size());
    if (exportName)
      mMeter.GetExportModel().fileName = ExportNameFromAnalysedFile(fileName);
  }
  if (exportName)
  {
    {
      std::lock_guard<std::mutex> lock(mResultsMutex);
      mPendingExportName = ExportNameFromAnalysedFile(fileName);
    }
    mExportNamePending.store(true);
  }
}
