#pragma once
// The report exporter: the one object that writes every report (the EXPORT button of the export
// page, ExportCreatePDF, is its view). It holds the export name, folder and path, the image size
// and the links to the engine and to the analysis job's results, and writes the export kind of
// parameter ExportFileType by its row of the export kinds (ExportKinds.h): the page images
// (page/ImageExport.cpp), the CSV time series, graph memory (the whole measurement,
// reloadable), the Dolby-style one-second loudness log and the text summary, each in its
// writer's file.
//
// A click, the end of an analysis with automatic export (parameter AnalyzeAutoExport) and the command-line
// tool all go through StartExport. An existing report is never replaced: the exporter writes the
// next free name with " (N)" before the extension. Every report is written into a new temporary
// file in its folder (PartialOutputs.h; removed on SIGINT/SIGTERM in the command-line tool, and
// by the next export into the folder once its process is gone) and takes its name only when
// complete, by a rename that never replaces a file: an interrupted export leaves nothing under
// the name, and a link planted at the name is never written through. Every writer reports failure through its
// result (and, where the user must be told, a message box through the meter's graphics object:
// the in-window box, or in the command-line tool the standard-error sink); a failed write is
// never reported as success.
//
// Threads: everything runs on the thread that starts the export (the GUI thread, or the
// command-line tool's main thread). The writers take the plug lock only to read what the
// report needs besides the histories (results, texts, lengths); the histories never move and
// are read without the lock, inside a history read that a measurement reset waits for; the file
// is formatted and written without the lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/analysis/job/ExportAnalysisSource.h"
#include "meter/core/ReadoutTable.h"
#include "meter/export/writers/ExportKinds.h"
#include "meter/export/writers/TextTable.h"

class DisplayProperties;
class FontFallbackList;
class LoudnessEngine;
class MeterAccess;

// The report format of parameter ExportFileType, as an integer: the ids of the rows of the export
// kinds (ExportKinds.cpp).
enum ExportKind : int32_t
{
  kExportNone = -1,
  kExportPdf = 0,
  kExportPng = 1,
  kExportSvg = 2,
  kExportCsv = 3,
  kExportGraphMemory = 4,
  kExportDolbyCsv = 5,
  kExportTextSummary = 6,
  kExportKindCount  // one more than the highest kind
};

// Image size of an EXPORT FILE RESOLUTION index (0..12; any other index 1920 x 1080).
void ExportResolutionSize(int index, int32_t& width, int32_t& height);

// Graph density of parameter ExportGraphDensity: 1..6 give 2, 4, 8, 16, 32, 64; any other value 1.
int32_t ExportGraphDensityFactor(int index);

class ReportExporter : public IPlugFileSystem, public IPlugUTF, public CSVExport
{
public:
  static constexpr const char* kMsgFileExists =
      "This file already exists. Do you want to replace the existing file?";
  static constexpr const char* kMsgFileInUse =
      "The file is in use. Please close all applications that have opened this file!";
  static constexpr const char* kMsgNoNewFile = "A new file could not be created. Please try again.";
  static constexpr const char* kMsgCannotSave = "The file cannot be saved.";
  static constexpr const char* kMsgStateNotSaved = "An error occurred while saving the state.";
  static constexpr const char* kMsgImageError = "An error occurred while creating the image file.";
  static constexpr const char* kCaptionError = "Error";
  static constexpr const char* kCaptionWarning = "Warning";

  // Builds the exporter of meter (engine: the meter's engine; graphView and fallbacks may be
  // null until the report pages exist). Export name: the meter's export file name; export
  // folder: the user's desktop or documents folder by parameter SpareParam28, or the meter's custom
  // export folder when that is an existing folder. Not bound to a parameter. GUI thread.
  ReportExporter(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                 MeterAccess& meter);
  virtual ~ReportExporter();

  // Links the drag-and-drop panel, source of the analysed file's facts (null: none). GUI thread.
  void SetDragAndDrop(ExportAnalysisSource* panel) { mDragAndDrop = panel; }
  ExportAnalysisSource* GetDragAndDrop() const { return mDragAndDrop; }

  // ---- The export sequence ----

  // Exports the current measurement in the kind of parameter ExportFileType. With fromAnalysis, or while
  // parameter ExportAutoPath is on, the report goes into the folder of the last analysed file when the
  // panel reports a finished analysis and that folder exists; the chosen folder is restored
  // afterwards. When a file of the name exists: with askBeforeReplace (a click) the user is asked
  // "This file already exists. Do you want to replace the existing file?" ("Warning", YES / NO /
  // CANCEL) and the answer decides later (AnswerReplaceQuestion); the result is then false.
  // Without it (automatic exports, the command-line tool) nothing is replaced: the next free
  // " (N)" name is written. Returns true when a file was written before the call returns; false
  // for kind -1, an unknown kind, a failed write, a question asked, or when no free name exists
  // (then "A new file could not be created. Please try again." is shown). GUI thread or the
  // command-line tool's main thread.
  bool StartExport(bool askBeforeReplace, bool fromAnalysis);
  // The answer to the replace question for the file at path: YES replaces it unless another
  // program holds it ("The file is in use. ..."), NO writes the next free " (N)" name, anything
  // else does nothing. Returns true when a file was written. GUI thread.
  bool AnswerReplaceQuestion(const std::string& path, MessageBoxResult answer);
  // Called after every file the exporter wrote on its own (the answer to the replace question);
  // the EXPORT button starts its completion animation there.
  void SetWrittenHandler(std::function<void()> handler) { mWrittenHandler = std::move(handler); }
  // Image size, graph density, extension and export path from the parameters. A kind of -1
  // leaves the export path as it was.
  void BuildExportPath();
  // Writes the kind of parameter ExportFileType to a temporary file beside the export path and
  // gives it that name once complete; returns true when the report now has its name. With
  // replace, an existing file of the name is replaced (its permissions kept); without, nothing
  // is replaced: when the name is taken by the time the report is complete, the first free
  // " (N)" name of namedAfter (the export path when empty) is taken instead and becomes the
  // export path. On failure nothing is left of the report.
  bool WriteExportFile(bool replace = false, const std::string& namedAfter = std::string());

  // ---- The writers ----

  // The text summary (lines ended by "\n"). No lock; with a custom range (parameter ExportCustomRange) the
  // range results are computed on the calling thread and the selection is cleared afterwards.
  std::string CreateTextSummary();
  // CSV time series / Dolby-style log / graph memory / page image to the export path. Each
  // returns true when the file now holds the report.
  bool ExportCSV();
  bool ExportDolbyCSV();
  bool ExportGraphMemory();
  // The text summary with CR LF line ends; "The file cannot be saved." and the system's reason when
  // it cannot be written.
  bool ExportTextSummary();
  // The page image of kind PDF, PNG or SVG: true only when the whole file was written; every
  // cairo failure shows "An error occurred while creating the image file." with cairo's reason.
  bool ExportImage();

  // ---- Text helpers of the writers ----

  // While parameter ExportFileNameOnly is on, the part of path after its last "/" or "\" that has at least one
  // character after it (a trailing separator is passed over); otherwise the path unchanged.
  std::string DisplayPath(const std::string& path) const;
  void DisplayPaths(std::vector<std::string>& paths) const;

  // The Dolby-style log's warning helpers (the current row of table).
  void WriteTargetWarningLine(TextTable& table, const char* label, int enableIndex, int targetIndex,
                              int plusIndex, int minusIndex);
  void WriteMinMaxWarningLine(TextTable& table, const char* label, int enableIndex, int maximumIndex,
                              int minimumIndex);
  void ToleranceText(TextTable& table, int column, double value);
  bool IsOutsideTarget(double value, double fill, int enableIndex, int targetIndex, int plusIndex, int minusIndex,
                       bool roundToInteger) const;

  // ---- Fields ----

  // The meter's export file name (MeterAccess::ExportFileName).
  std::string GetExportName() const;
  void SetExportName(const std::string& name);
  const std::string& GetExportFolder() const { return mExportFolder; }
  void SetExportFolder(const std::string& folder) { mExportFolder = folder; }
  // The path of the last export (kept after the call).
  const std::string& GetExportPath() const { return mExportPath; }
  const std::string& GetExtension() const { return mExtension; }
  const std::string& GetLogoPath() const { return mLogoPath; }
  void SetLogoPath(const std::string& path) { mLogoPath = path; }
  int32_t GetImageWidth() const { return mImageWidth; }
  int32_t GetUnexpandedImageWidth() const { return mUnexpandedImageWidth; }
  int32_t GetImageHeight() const { return mImageHeight; }
  int32_t GetGraphDensity() const { return mGraphDensity; }
  LoudnessEngine& GetEngine() const { return mEngine; }
  DisplayProperties* GetGraphView() const { return mGraphView; }
  FontFallbackList* GetFontFallbacks() const { return mFontFallbacks; }
  // The system error number of the last export's failed file step (creating, writing, syncing
  // or naming its file; kFailureTemporaryReplaced and kFailureNotRegularFile included): 0 when
  // the last export met none. FileFailureText gives its text.
  int GetLastFailure() const { return mLastFailure; }
  // How long the last page image held the plug lock while it copied the page's data (seconds).
  double GetLastImageLockSeconds() const { return mLastImageLockSeconds; }


protected:
  // The summary results every text report prints, by ReadoutId: the selection's while a
  // selection is set, else the live ones (the dialogue-gated values by the dialogue front end's
  // rules), and the speech share of the measurement in percent.
  struct Results
  {
    ReadoutValues readouts;
    double speechPercent = 0.0;
    double operator[](ReadoutId id) const { return readouts[id]; }
  };
  Results ReadResults() const;
  // One result line of the text summary and the CSV log: "Integrated" and "-23.0 LUFS".
  struct SummaryLine
  {
    std::string label;
    std::string value;
  };
  // The result lines in the summaries' order: the dialogue-gated ones and the speech content,
  // the ungated ones, then the rest, as parameters DialReadouts and ExportAllMeasurements choose.
  std::vector<SummaryLine> SummaryLines(const Results& results) const;
  // Computes the range results of a custom export range (parameters ExportStartTimeCode and ExportEndTimeCode, seconds) on
  // the calling thread.
  void RecalculateCustomRange();
  // The loudness unit text: "LKFS" while parameter LkfsUnit is on, else "LUFS".
  const char* LoudnessUnit() const;
  // A time in seconds as a history index (x 100, truncated, kept inside the int32 range).
  static int32_t SecondsToIndex10(double seconds);

  // Shows a message box through the meter's graphics object (the headless sink without one);
  // OK box, no callback.
  void ShowError(const char* text);
  // Parameter values of the meter.
  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }
  int ParamInt(int index) const;
  // The analysed file's facts; false when no analysis has finished.
  bool FinishedAnalysis(AnalysedFileFacts& facts) const;
  // Custom range support shared by the writers: waits for the recalculation worker and clears
  // the selection when one is set.
  void ClearCustomRangeSelection();
  // The number of 10 ms history points the graph view spans (the history without a view), for
  // the automatic image widths.
  int64_t ImagePointsSpanned();
  // The image error box with cairo's status text.
  void ReportImageError(const std::string& cairoStatus);
  // Runs the writer of kind into the open temporary file (mOutputFd).
  bool WriteReport(int kind);
  // Appends bytes to the open temporary file; false without one or on a write error (kept as
  // the last failure).
  bool WriteOutput(const std::string& bytes);
  // What the user is told when the report's file cannot be created, written or named (system
  // error number error, kept as the last failure), by the kind's failure notice: the image box
  // with the system's reason, "The file cannot be saved." (with the reason in an INFO line once
  // the temporary file is open, mOutputFd), or nothing.
  void ReportWriteFailure(int kind, int error);

  LoudnessEngine& mEngine;
  MeterAccess& mMeter;
  DisplayProperties* mGraphView = nullptr;
  FontFallbackList* mFontFallbacks = nullptr;
  ExportAnalysisSource* mDragAndDrop = nullptr;

  std::string mExportFolder;
  std::string mLogoPath;
  int32_t mImageWidth = 1920;
  int32_t mUnexpandedImageWidth = 1920;
  int32_t mImageHeight = 1080;
  int32_t mGraphDensity = 1;
  int32_t mMaxImageWidth = 32000;
  std::string mExportPath;
  std::string mExtension;
  double mLastImageLockSeconds = 0.0;
  // The temporary file the writers write into while WriteExportFile runs, else -1.
  int mOutputFd = -1;
  int mLastFailure = 0;
  std::function<void()> mWrittenHandler;

};
