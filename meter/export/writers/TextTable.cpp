/*
 * Turns report values into CSV text and puts finished text on disk. Cells are quoted as they are
 * stored, so TextTableToCsv only joins them and must not quote again. Rows are filled from the
 * end: AddRow has to come before the SetCell calls for that row. Both public writers end in
 * WriteWholeFile, which passes the complete text on in one piece.
 */
#include "meter/export/writers/TextTable.h"

#include "WDL/IPlug/util/FilePaths.h"

std::string CsvField(const std::string& value)
{
  if (value.find_first_of(",\"\r\n") == std::string::npos)
    return value;
  return CsvQuotedField(value);
}

std::string CsvQuotedField(const std::string& value)
{
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (char c : value)
  {
    // The value a"b becomes "a""b".
    if (c == '"')
      out += '"';
    out += c;
  }
  out += '"';
  return out;
}

TextTable CSVExport::MakeTable(int columnCount)
{
  return TextTable(static_cast<size_t>(columnCount < 0 ? 0 : columnCount));
}

void CSVExport::AddRow(TextTable& table)
{
  for (auto& column : table)
    column.emplace_back();
}

void CSVExport::SetRawCell(TextTable& table, int column, const std::string& field)
{
  if (column < 0 || static_cast<size_t>(column) >= table.size())
    return;
  auto& cells = table[static_cast<size_t>(column)];
  // back() on an empty column would be undefined behaviour.
  if (!cells.empty())
    cells.back() = field;
}

void CSVExport::SetCell(TextTable& table, int column, const std::string& value)
{
  SetRawCell(table, column, CsvField(value));
}

std::string TextTableToCsv(const TextTable& table)
{
  std::string out;
  if (table.empty())
    return out;
  const size_t rows = table[0].size();
  for (size_t r = 0; r < rows; ++r)
  {
    // Cells "a", "", "c" give just "a". A cell from CsvQuotedField("") holds two quote characters,
    // so it does not end the row.
    for (size_t c = 0; c < table.size(); ++c)
    {
      // Columns always have the same length; a shorter one simply ends the row.
      if (r >= table[c].size() || table[c][r].empty())
        break;
      if (c > 0)
        out += ',';
      out += table[c][r];
    }
    out += "\r\n";
  }
  return out;
}

std::string WithCrLf(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text)
  {
    // Expects bare "\n" line ends; an existing CR LF would come out as CR CR LF.
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

namespace
{
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
  if (path.empty())
    return false;
  return WriteFileAtomically(FileRetryPolicy{}, path, bytes, false);
}
}  // namespace

bool WriteTextTable(const std::string& path, const TextTable& table)
{
  // The table text already has CR LF ends, so it bypasses WithCrLf.
  return WriteWholeFile(path, TextTableToCsv(table));
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
  return WriteWholeFile(path, WithCrLf(text));
}
