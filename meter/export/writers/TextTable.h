#pragma once
// The text tables of the CSV exports and the two text-file writers of every text export.
//
// A TextTable is a vector of columns, each a vector of UTF-8 cells; all columns always hold the
// same number of cells, and row r is the set of cells at index r. A table grows at its end:
// CSVExport::AddRow appends one empty cell to every column, and CSVExport::SetCell writes into
// the last row.
//
// Cells are stored as CSV fields: SetCell quotes a value that holds a comma, a double quote, a
// carriage return or a line feed (the value in double quotes, each double quote doubled), so a
// path or a preset name with a comma stays one field. A writer that needs a field in quotes
// whatever it holds (the Dolby-style log's lists) stores CsvQuotedField of it.
//
// Text files end every line with CR LF, as the readers of these reports expect; no byte-order
// mark is written. Files are written through a temporary file and renamed, so a failed write
// leaves no half-written report and is reported as a failure.
//
// Threads: plain data and functions; any thread except the audio thread.
#include <string>
#include <vector>

using TextTable = std::vector<std::vector<std::string>>;

// The value as one CSV field: unchanged unless it holds ',', '"', '\r' or '\n', else quoted.
std::string CsvField(const std::string& value);
// The value in double quotes, each double quote doubled (an empty value gives two quotes).
std::string CsvQuotedField(const std::string& value);

// The table-building mix-in of the exporter.
class CSVExport
{
public:
  // Returns a table of columnCount empty columns.
  static TextTable MakeTable(int columnCount);
  // Appends an empty cell to each column.
  static void AddRow(TextTable& table);
  // Writes CsvField(value) into the last cell of column (nothing for a column outside the
  // table or a table without rows).
  static void SetCell(TextTable& table, int column, const std::string& value);
  // Writes a field that is already in CSV form (CsvQuotedField) into the last cell of column.
  static void SetRawCell(TextTable& table, int column, const std::string& field);
};

// The table as CSV text: rows in order, as many as column 0 has cells; within a row the cells
// from column 0 upwards, stopping at the first empty cell, separated by ","; every row (an
// empty one too) ends with CR LF.
std::string TextTableToCsv(const TextTable& table);

// The text with every "\n" written as CR LF (a text-mode file's line ends).
std::string WithCrLf(const std::string& text);

// Writes TextTableToCsv(table) to path. Returns true when the file now holds the table; false
// when it could not be written (nothing is left at path then, an earlier file stays as it was).
bool WriteTextTable(const std::string& path, const TextTable& table);

// Writes WithCrLf(text) to path; results as WriteTextTable.
bool WriteTextFile(const std::string& path, const std::string& text);
