/*
 * Keeps one constant row per export kind and looks rows up with a linear scan, by id or by type
 * word. Every lookup returns a pointer or span into the same static table, so callers never free a
 * result and it stays valid for the whole run.
 */
#include "meter/export/writers/ExportKinds.h"

#include <iterator>

#include "meter/export/writers/ReportExporter.h"

namespace
{
using Notice = ExportFailureNotice;

// Fields are filled by position and must follow the member order of ExportKindRow. Two rows share
// the extension "csv", so an extension can't be used to find a kind.
constexpr ExportKindRow kRows[] = {
    // id, menu text, vtr2 word, extension, writer, page renderer, failure notice, rewritten when renamed
    {kExportPdf, "PDF", "PDF", "pdf", &ReportExporter::ExportImage, true, Notice::kImageError, false},
    {kExportPng, "PNG", "PNG", "png", &ReportExporter::ExportImage, true, Notice::kImageError, false},
    {kExportSvg, "SVG", "SVG", "svg", &ReportExporter::ExportImage, true, Notice::kImageError, false},
    {kExportCsv, "CSV", "CSV", "csv", &ReportExporter::ExportCSV, false, Notice::kNone, false},
    {kExportDolbyCsv, "DOLBY CSV", "DOLBY_CSV", "csv", &ReportExporter::ExportDolbyCSV, false, Notice::kNone, true},
    {kExportGraphMemory, "GRAPH MEMORY", "GRAPH_MEMORY", "vtrs", &ReportExporter::ExportGraphMemory, false,
     Notice::kCannotSave, false},
    {kExportTextSummary, "TEXT SUMMARY", "TEXT_SUMMARY", "txt", &ReportExporter::ExportTextSummary, false,
     Notice::kCannotSave, false},
};
// Checks only the number of rows: a repeated id would still compile, and FindExportKind would
// return the first match.
static_assert(std::size(kRows) == kExportKindCount, "every ExportKind has one row");
}  // namespace

std::span<const ExportKindRow> ExportKindTable()
{
  return kRows;
}

const ExportKindRow* FindExportKind(int id)
{
  for (const ExportKindRow& row : kRows)
    if (row.id == id)
      return &row;
  return nullptr;
}

const ExportKindRow* FindExportKindByTypeWord(const std::string& word)
{
  for (const ExportKindRow& row : kRows)
    if (word == row.typeWord)
      return &row;
  return nullptr;
}

const char* ExportKindExtension(int kind)
{
  // Tested before the lookup because kExportNone has no row and would otherwise get the "txt"
  // fallback.
  if (kind == kExportNone)
    return "";
  const ExportKindRow* row = FindExportKind(kind);
  return row ? row->extension : "txt";
}
