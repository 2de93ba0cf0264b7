#pragma once
// The export kinds: one row per report format that parameter ExportFileType chooses, with all
// that the places naming a kind need of it. The EXPORT FILE FORMAT menu lists the rows' menu
// texts, vtr2 takes and lists the rows' --export-type words, and the exporter names, writes and
// reports every export from the row of its kind (a click, the automatic export after an
// analysis and vtr2 alike). Rows are in menu order; their ids are the parameter's values
// (ExportKind in ReportExporter.h).
//
// Threads: read-only data, any thread.
#include <cstdint>
#include <span>
#include <string>

class ReportExporter;

// What the user is told when a kind's file cannot be created, written or named.
enum class ExportFailureNotice : int32_t
{
  kNone = 0,  // nothing (the CSV logs)
  kImageError = 1,  // the image box with the system's or cairo's reason
  kCannotSave = 2,  // "The file cannot be saved.", with the system's reason once the file was open
};

// One export kind.
struct ExportKindRow
{
  int32_t id;  // the ExportFileType value (ExportKind)
  const char* menuText;  // item of the EXPORT FILE FORMAT menu
  const char* typeWord;  // vtr2's --export-type word
  const char* extension;  // file extension, without the dot
  // Writes the report into the exporter's open temporary file; true when it holds the report.
  bool (ReportExporter::*write)();
  // Drawn by the report page renderer: the image options (resolution, width, density, strokes)
  // apply.
  bool pageRenderer;
  ExportFailureNotice failureNotice;
  // The report names its own file inside: written again when it takes another free name.
  bool rewrittenWhenRenamed;
};

// Every row, in menu order.
std::span<const ExportKindRow> ExportKindTable();

// The row of ExportFileType value id, or null for -1 and any value without one.
const ExportKindRow* FindExportKind(int id);

// The row of a vtr2 --export-type word (exact, case-sensitive), or null.
const ExportKindRow* FindExportKindByTypeWord(const std::string& word);

// The file extension of a kind: the row's, "" for -1 and "txt" for any value without a row.
const char* ExportKindExtension(int kind);
