/*
 * Converts, formats and splits text in free functions that can be called in any order. The two UTF
 * converters work one code point at a time: file-local helpers classify a lead byte or append a
 * code point in the target encoding, and the cut-length function reuses the same byte tests.
 * Malformed text turns into a replacement character and conversion goes on, whereas the
 * printf-style formatter throws. Table and range lookups answer unknown input with a fixed
 * fallback value.
 */
#include "WDL/IPlug/util/TextHelpers.h"

#include <sys/utsname.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the bit form 10xxxxxx, that is 0x80 to 0xBF.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Expected length of the sequence a lead byte starts, 0 for bytes that cannot lead.
int SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  // Leads above 0xF4 would encode values past U+10FFFF.
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Does not check cp, so callers must have replaced surrogates already. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += char16_t(cp);
  } else {
    // The remaining 20 bits are split into two halves of ten: U+1F600 becomes 0xF600, which gives
    // D83D and DE00.
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  }
}

// Gives an empty string when the local time cannot be had, and also when the result does not fit
// the buffer, since strftime then returns 0.
std::string FormatLocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  char buffer[256];
  size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, n);
}
}  // namespace

std::string WideToUtf8(std::u16string text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        // Reverses the surrogate split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
        // extra increment skips the low half, which would otherwise be replaced as unpaired.
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
        ++i;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Utf8ToWide(std::string text) {
  std::u16string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int len = SequenceLength(c);
    if (len == 1) {
      out += char16_t(c);
      ++i;
      continue;
    }
    if (len == 0) {
      out += char16_t(kReplacement);
      ++i;
      continue;
    }
    // Strips the length marker from the lead byte, leaving 5, 4 or 3 payload bits.
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    size_t j = 1;
    for (; j < size_t(len) && i + j < n; ++j) {
      const unsigned char d = static_cast<unsigned char>(text[i + j]);
      // The second byte has a narrower range for E0, ED, F0 and F4 (no overlongs, surrogates
      // or values above U+10FFFF).
      unsigned char lo = 0x80, hi = 0xBF;
      if (j == 1) {
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      // The offending byte is not consumed, because it may start a character itself: E2 82 41
      // gives one U+FFFD and then "A".
      if (d < lo || d > hi) break;
      cp = (cp << 6) | (d & 0x3F);
    }
    // j falls short of len both after a bad byte and when the text ends inside a sequence. It is
    // at least 1, so the outer loop always advances.
    if (j == size_t(len)) {
      AppendUtf16(out, cp);
      i += j;
    } else {
      out += char16_t(kReplacement);  // the maximal valid prefix counts as one bad character
      i += j;
    }
  }
  return out;
}

int Utf8CutLength(const char* text, int length, int maxBytes) {
  if (!text || length <= 0 || maxBytes <= 0) return 0;
  if (maxBytes >= length) return length;
  // Only the kept bytes are read: find the lead byte of the last character before the cut and
  // drop that character when its sequence runs past the cut.
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  const int n = maxBytes;
  // Four steps back are enough, as no sequence is longer. For E2 82 AC cut at 2 bytes, k stops at
  // 0, where 0 + 3 > 2, so nothing is kept. If four continuation bytes are found, the text is
  // invalid and the cut stays at n.
  for (int k = n - 1; k >= 0 && k >= n - 4; --k) {
    if (!IsContinuation(s[k])) {
      const int len = SequenceLength(s[k]);
      return (len > 1 && k + len > n) ? k : n;
    }
  }
  return n;
}

std::string PrintfToString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The sizing call uses up the list it is given, so it gets a copy and args stays fresh for the
  // second call.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0 || n == INT_MAX) {
    va_end(args);
    throw std::runtime_error("Error during formatting.");
  }
  // One byte more than the text, for the terminator vsnprintf writes; the resize below drops it
  // again.
  std::string out(size_t(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(size_t(n));
  return out;
}

double RoundToOneDecimal(double value) { return std::round(value * 10.0) / 10.0; }

int32_t ClampToRange(int32_t value, int32_t low, int32_t high) {
  int32_t v = value < low ? low : value;
  return v > high ? high : v;
}

std::string MonthName(int month) {
  static const char* const kNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
  if (month < 1 || month > 12) return "Error";
  return kNames[month - 1];
}

std::string CurrentTimeText() { return FormatLocalTime("%X"); }
std::string CurrentDateText() { return FormatLocalTime("%m/%d/%Y"); }

double TextScaleFactor(int index) {
  static const double kFactors[8] = {1.05, 1.1, 1.15, 1.2, 1.25, 1.3, 1.4, 1.5};
  if (index < 1 || index > 8) return 1.0;
  return kFactors[index - 1];
}

int32_t GraphTimeRangeLength(int i, int customSeconds) {
  if (customSeconds > 0) {
    // Multiplied in 64 bits because more than 21474836 seconds would overflow the 32-bit result;
    // such lengths are capped at INT32_MAX.
    const int64_t cs = int64_t(customSeconds) * 100;
    return cs > INT32_MAX ? INT32_MAX : int32_t(cs);
  }
  if (i == -2) return 200;
  if (i == -1) return 300;
  if (i == 0) return 500;
  // From here the step widens with the index: 3 gives 30 s, 4 one minute, 12 nine minutes, 13 ten
  // minutes, 23 one hour and 72 a full day.
  if (i >= 1 && i <= 3) return i * 1000;
  if (i >= 4 && i <= 12) return (i - 3) * 6000;
  if (i >= 13 && i <= 22) return (i - 11) * 30000;
  if (i >= 23 && i <= 46) return (i - 17) * 60000;
  if (i >= 47 && i <= 60) return (i - 37) * 180000;
  if (i >= 61 && i <= 72) return (i - 48) * 360000;
  return 1000;
}

// Fractions of a second are cut off, not rounded. For 366100, h is 1, the remaining 6100 gives m =
// 1 and s = 1, so the text is "1h 1m 1s".
std::string FormatDuration(int32_t t) {
  const int32_t s = (t % 360000 % 6000) / 100;
  const int32_t m = (t % 360000) / 6000;
  const int32_t h = t / 360000;
  const std::string S = std::to_string(s), M = std::to_string(m), H = std::to_string(h);
  if (s > 0) {
    if (h > 0) return H + "h " + M + "m " + S + "s";
    if (m > 0) return M + "m " + S + "s";
    return S + " sec";
  }
  // Whole minutes and hours use shorter forms. When all three parts are zero, or any negative
  // length was passed, no branch returns and the error text is reached.
  if (s == 0) {
    if (m > 0) return h > 0 ? H + "h " + M + "m" : M + " min";
    if (m == 0 && h > 0) return H + " hrs";
  }
  return "ERROR";
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Empty lines in the middle are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  if (start < text.size()) out.emplace_back(text, start);
  return out;
}

std::vector<std::string> SplitString(const std::string& text, char delimiter) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == delimiter) {
      out.emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  // Added without a test, unlike in SplitLines, so the result has one piece more than there are
  // delimiters; an empty text gives one empty piece.
  out.emplace_back(text, start);
  return out;
}

std::string EscapeControlBytes(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes are negative and would fall below 0x20, so they are
    // compared as unsigned.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out.push_back(c);
      continue;
    }
    switch (byte) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        out += "\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xf]);
      }
    }
  }
  return out;
}

std::string GetOSVersionString() {
  struct utsname info {};
  if (uname(&info) != 0) return "Linux-Unknown ";
  // The release field is a fixed array: read it only up to its own size.
  const size_t n = strnlen(info.release, sizeof info.release);
  if (n == 0) return "Linux-Unknown ";
  return "Linux-" + std::string(info.release, n);
}
