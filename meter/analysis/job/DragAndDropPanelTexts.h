#pragma once
// The texts of the drag-and-drop panel and of the caption under the graphs, by the job's state:
// the prompt, the progress columns, the success screen and the failure screen with its label
// per error code. Pure functions; any thread.
#include <cstdint>
#include <string>

// The analysed file's name as the caption shows it: the text after the last '/' or '\' (the
// whole path without one), cut at its last '.'.
std::string AnalysedFileName(const std::string& path);

// The export name taken from an analysed file's name: the name, or "Vantrel Loudness Meter
// Export" when it is empty, without the characters a file name may not hold.
std::string ExportNameFromAnalysedFile(const std::string& name);

// One screen of the panel: a one-line title, a wrapped message, and either a label (success,
// failure) or two line-paired columns (progress).
struct DropPanelScreenTexts
{
  std::string title;
  std::string message;
  std::string label;
  std::string leftColumn;
  std::string rightColumn;
};

// The prompt while files are held over the panel (showGraph: parameter ShowHistogramGraph).
DropPanelScreenTexts DropPanelPromptTexts(bool showGraph);

// What a running job shows. normalize: the job normalises; shownState: 2..6; stage: the five
// stage percentages; attempt: 0-based; remaining times in seconds (shown only when above 0).
DropPanelScreenTexts DropPanelProgressTexts(bool normalize, int32_t shownState, const int32_t stage[5],
                                            int32_t attempt, int32_t attemptLimit, int32_t remainingMeasure,
                                            int32_t remainingWrite);

// The success screen.
DropPanelScreenTexts DropPanelSuccessTexts(bool normalize);

// The failure label of an error code ("UNKNOWN ERROR" for codes outside 1..9).
const char* DropPanelErrorLabel(int32_t code);

// The failure screen: title "ERROR" (code 10 with showGraph: the job's error title), the
// message of the code (code 10: the job's status text), the label; for code 10 the job's two
// columns.
DropPanelScreenTexts DropPanelFailureTexts(int32_t code, bool showGraph, const std::string& errorTitle,
                                           const std::string& statusText, const std::string& leftColumn,
                                           const std::string& rightColumn);

// The title of the caption's channel pop-up.
std::string ChannelPopupTitle(const std::string& configurationName);
// The pop-up's text size: 15, or 13 with 15 or more lines.
int32_t ChannelPopupTextSize(int32_t lineCount);
