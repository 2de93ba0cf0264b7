#pragma once
// Text and number helpers used throughout the system: UTF-8 <-> UTF-16 conversion, printf-style
// formatting into a standard string, splitting and joining lines, calendar, time and duration
// texts, the graph time-range table, text-scaling factors, rounding and clamping, and the
// operating-system version text of the news request.
//
// Internal text is UTF-8 in std::string; UTF-16 text is held in std::u16string. Lengths are
// counted in bytes (UTF-8) or 16-bit units (UTF-16). None of these keeps state or locks: every
// function may be called from any thread (none of them should be called on the audio thread,
// since they allocate).
#include <cstdint>
#include <string>
#include <vector>

// ---- UTF conversion ----

// Returns the UTF-8 form of the whole UTF-16 text (embedded NULs included, no terminator
// added). Unpaired surrogates are replaced by U+FFFD. Empty input gives an empty string.
std::string WideToUtf8(std::u16string text);
// Returns the UTF-16 form of the whole UTF-8 text (embedded NULs included, no terminator
// added). Invalid or truncated sequences are replaced by U+FFFD, one per offending byte run.
std::u16string Utf8ToWide(std::string text);

// Returns how many bytes to keep when a text of length bytes is cut to at most maxBytes: the
// whole length when it fits, else the largest count <= maxBytes that does not split a UTF-8
// character. Reads only the first min(length, maxBytes) bytes. Bytes that are not valid UTF-8
// are cut where asked.
int Utf8CutLength(const char* text, int length, int maxBytes);

// ---- Formatting ----

// Returns the printf-style output for format and arguments. Throws std::runtime_error
// ("Error during formatting.") when the output cannot be sized.
std::string PrintfToString(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Returns the value rounded to one decimal (halves away from zero).
double RoundToOneDecimal(double value);
// Returns min(max(value, low), high): low is applied first, so low > high yields high.
int32_t ClampToRange(int32_t value, int32_t low, int32_t high);

// Returns "January" .. "December" for 1 .. 12, "Error" for any other number.
std::string MonthName(int month);
// Returns the current local time formatted with strftime "%X".
std::string CurrentTimeText();
// Returns the current local date formatted with strftime "%m/%d/%Y".
std::string CurrentDateText();

// Returns the factor for the text-scaling menu index: 1 .. 8 give 1.05, 1.1, 1.15, 1.2, 1.25,
// 1.3, 1.4, 1.5; any other index gives 1.0.
double TextScaleFactor(int index);
// Returns the length of the graph window in centiseconds for a time-range index and a custom
// length in seconds (a positive custom length wins). Unknown indices give 1000 (10 s).
int32_t GraphTimeRangeLength(int rangeIndex, int customSeconds);
// Returns the duration text for a length in centiseconds: "5 sec", "1m 1s", "7 min", "1h 10m",
// "1h 0m 1s", "2 hrs"; "ERROR" for lengths below one second and negative lengths.
std::string FormatDuration(int32_t centiseconds);

// ---- Lines and pieces ----

// Returns the items joined with "\n" between them (no line end after the last).
std::string JoinLines(const std::vector<std::string>& lines);
// Returns the pieces between "\n" characters; the text after the last line end is a piece only
// when not empty; "\r" stays in the pieces. An empty text gives an empty list.
std::vector<std::string> SplitLines(const std::string& text);
// Returns the pieces between occurrences of the delimiter; the last piece is always added
// (empty when the text ends with the delimiter).
std::vector<std::string> SplitString(const std::string& text, char delimiter);

// ---- Names in printed text ----

// Returns the name (a file name, a path, a preset name) in a form fit for a line of printed or
// reported text: every C0 control byte and DEL becomes a visible escape ("\n", "\r", "\t",
// otherwise "\x" and two lower-case hex digits, e.g. "\x1b"), so a name can neither start a
// line of its own nor send a terminal control sequence. Every other byte, UTF-8 included, is
// kept as it is; a backslash too, so a name without control bytes (nearly all of them) is
// printed exactly and can be copied and opened from the text.
std::string EscapeControlBytes(const std::string& name);

// ---- Platform text ----

// Returns "Linux-" followed by the kernel release (uname), or the fixed text "Linux-Unknown "
// (with a trailing blank) when it cannot be read.
std::string GetOSVersionString();
