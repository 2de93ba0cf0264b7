/*
 * Turns typed text, drags and wheel steps into changes of two parameters, the table index and the
 * custom length, and draws the length that results. A gesture that changes the length first stores
 * the old one with RememberLength, then sets the parameters, then calls KeepScrollAnchored, which
 * compares both lengths to rescale the scroll position; in another order the ratio would be wrong.
 * Drag, wheel and reset also drop a custom length, which would otherwise go on hiding the table
 * entry. Lengths here are hundredths of a second, but the parser and the custom parameter use
 * whole seconds.
 */
#include "meter/gui/controls/WindowSizeKnob.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"

using namespace ParameterIndex;

namespace {

// A decimal 32-bit number (leading blanks and a sign accepted, reading stops at the first other
// character); false without digits or out of range.
bool ReadNumber(const std::string& text, long long& out)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return false;
  // strtoll sets errno only when it fails, so a value left by an earlier call would look like a
  // range error.
  errno = 0;
  const long long v = std::strtoll(text.substr(start, i - start).c_str(), nullptr, 10);
  // The 32-bit limit also keeps the callers' sums from overflowing: 2147483647 hours times 3600 is
  // about 7.7e12, well inside a long long.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  out = v;
  return true;
}

// Leaves the text untouched when it returns false, so calls can be chained until one suffix
// matches.
bool ReplaceSuffix(std::string& text, const char* suffix, const char* with)
{
  const std::string s(suffix);
  if (text.size() < s.size() || text.compare(text.size() - s.size(), s.size(), s) != 0) return false;
  text.replace(text.size() - s.size(), s.size(), with);
  return true;
}

}  // namespace

bool ParseWindowLength(const std::string& typed, long long& seconds)
{
  std::string text(typed);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  if (text.find(':') != std::string::npos) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Runs one step past the last character so that the final part is stored too. An empty part,
    // as in "1:", is stored as well and then fails in ReadNumber.
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == ':') {
        parts.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    long long a = 0, b = 0, c = 0;
    if (parts.size() >= 3) {
      if (!ReadNumber(parts[0], a) || !ReadNumber(parts[1], b) || !ReadNumber(parts[2], c)) return false;
      // "1:15:53" gives 3600 + 900 + 53 = 4553 seconds.
      seconds = a * 3600 + b * 60 + c;
      return true;
    }
    if (parts.size() == 2) {
      if (!ReadNumber(parts[0], a) || !ReadNumber(parts[1], b)) return false;
      seconds = a * 60 + b;
      return true;
    }
    return false;
  }

  if (text.find_first_of("hms") != std::string::npos) {
    long long total = 0;
    std::string digits;
    // Characters other than digits and the three letters are skipped, so "1h 15m 53s" also gives
    // 4553, while "1h 30" gives 3600 because no letter follows the 30.
    for (char c : text) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        digits += c;
      } else if (c == 'h' || c == 'm' || c == 's') {
        long long n = 0;
        if (!ReadNumber(digits, n)) return false;  // a letter without a number voids the entry
        total += n * (c == 'h' ? 3600 : c == 'm' ? 60 : 1);
        digits.clear();
      }
    }
    seconds = total;
    return true;
  }

  // A bare number counts minutes, so "2" becomes 120 seconds.
  long long minutes = 0;
  if (!ReadNumber(text, minutes)) return false;
  seconds = minutes * 60;
  return true;
}

std::string WindowLengthEntryText(int centiseconds)
{
  std::string text = FormatDuration(centiseconds);
  if (!ReplaceSuffix(text, " sec", "s") && !ReplaceSuffix(text, " min", "m")) ReplaceSuffix(text, " hrs", "h");
  return text;
}

WindowSizeKnob::WindowSizeKnob(IPlugBase* plug, GraphViewModel* view, const Rect& rect, const Color& textColor,
                               const Color& accent, double gearing, double spare)
    : VKnobBase(plug, rect, GraphTimeRangeIndex, gearing), mView(view), mTextColor(textColor), mAccent(accent), mSpare(spare)
{
  mTextEntryLength = 16;
}

IParam* WindowSizeKnob::ParamAt(int index) const { return mPlug ? mPlug->GetParam(index) : nullptr; }

// Falls back to index 1 and no custom length when a parameter is missing.
int WindowSizeKnob::CurrentLength() const
{
  const IParam* range = ParamAt(GraphTimeRangeIndex);
  const IParam* custom = ParamAt(CustomGraphWindowSeconds);
  return GraphTimeRangeLength(range ? range->Int() : 1, custom ? custom->Int() : 0);
}

// Does nothing while no custom length is set. Otherwise it searches for the first table entry at
// least as long, which relies on lengths rising with the index, and stays at the last entry if
// none is. With neighbours of 60 s and 120 s, a custom 90 s becomes 120 s, or 60 s when direction
// is true.
void WindowSizeKnob::ConvertCustomToIndex(bool direction)
{
  IParam* custom = ParamAt(CustomGraphWindowSeconds);
  IParam* range = ParamAt(GraphTimeRangeIndex);
  if (!custom || !range || custom->Value() == 0.0) return;
  // Must be read before the custom value is reset, since afterwards the length would come from the
  // table.
  const int c = CurrentLength();
  custom->Set(custom->Constrain(custom->GetDefault()));
  const int first = static_cast<int>(range->GetMin()), last = static_cast<int>(range->GetMax());
  int index = last;
  for (int i = first; i <= last; ++i)
    if (GraphTimeRangeLength(i, 0) >= c) { index = i; break; }
  if (direction && GraphTimeRangeLength(index, 0) > c && index > first) --index;
  range->Set(range->Constrain(index));
  // The drag adds its movement to mValue, so it has to start from the index just chosen.
  mValue = range->ToNormalized(range->Value());
  SetDirty(true);
  SaveParamToGlobalSettings(*this, CustomGraphWindowSeconds, &mSaveFailureShown);
}

void WindowSizeKnob::KeepScrollAnchored()
{
  if (!mView || mView->scrollPosition >= 0 || mLengthBefore <= 0) return;
  // A scroll position of -1000 in a 6000 window becomes -2000 when the window grows to 12000.
  const double scaled = static_cast<double>(mView->scrollPosition) * CurrentLength() / mLengthBefore;
  // Clamped while still a double, because converting a value outside the int32_t range is
  // undefined.
  mView->scrollPosition = static_cast<int32_t>(std::trunc(std::max(scaled, static_cast<double>(INT32_MIN))));
}

void WindowSizeKnob::Reset()
{
  RememberLength();
  ConvertCustomToIndex(false);
  if (IParam* range = ParamAt(GraphTimeRangeIndex)) mValue = range->ToNormalized(range->GetDefault());
  SetDirty(true);
  KeepScrollAnchored();
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnMouseDown(float, float, const MouseMod& mod)
{
  if (mod.R) {
    Reset();
    return;
  }
  // Picks up a parameter value changed elsewhere, so that the drag does not start from a stale
  // one.
  if (IParam* range = ParamAt(GraphTimeRangeIndex)) mValue = range->GetNormalized();
  SetDirty(false);
  // The table index is not kept across sessions (it is on the exclusion list), so this
  // writes nothing; the custom length is kept where it changes.
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnMouseUp(float, float, const MouseMod&)
{
  SetDirty(false);
  HostRefresh(*this);
}

void WindowSizeKnob::OnMouseDrag(float, float, float, float dy, const MouseMod& mod)
{
  RememberLength();
  ConvertCustomToIndex(dy > 0.0f);
  const double g = (mod.C || mod.S) ? mGearing * 10.0 : mGearing;
  // Negative, as the top has the smaller y, so an upward drag (negative dy) raises the value. With
  // a 100 pixel target and a gearing of 4, moving up 20 pixels adds 0.05, or 0.005 with Ctrl or
  // Shift.
  const double span = mTargetRect.T - mTargetRect.B;
  if (span != 0.0 && g != 0.0) mValue += dy / span / g;
  SetDirty(true);
  KeepScrollAnchored();
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnMouseWheel(float, float, const MouseMod& mod, float delta)
{
  RememberLength();
  ConvertCustomToIndex(delta > 0.0f);
  if (IParam* range = ParamAt(GraphTimeRangeIndex))
    mValue = range->GetNormalized() + delta * ((mod.C || mod.S) ? 0.001 : 0.01);
  SetDirty(true);
  KeepScrollAnchored();
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnMouseDblClick(float, float, const MouseMod& mod)
{
  if (mod.C || mod.R) {
    Reset();
    return;
  }
  RememberLength();
  SetTextEntryFilter("0123456789hmsHMS: ", false);
  OpenTextEntry(mTextStyle, mDrawRect, WindowLengthEntryText(CurrentLength()));
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnTextEntryCompleted(const char* text)
{
  // Remembered again because the length may have changed while the entry was open. Text that
  // cannot be parsed leaves both parameters as they were.
  RememberLength();
  long long seconds = 0;
  IParam* custom = ParamAt(CustomGraphWindowSeconds);
  if (!text || !custom || !ParseWindowLength(text, seconds)) return;
  custom->Set(custom->Constrain(static_cast<double>(seconds)));
  // The control is bound to the table index, so mValue is reloaded from it; SetDirty(true) then
  // passes on the current index instead of an old one.
  if (IParam* range = ParamAt(GraphTimeRangeIndex)) mValue = range->GetNormalized();
  SetDirty(true);
  KeepScrollAnchored();
  SaveParamToGlobalSettings(*this, CustomGraphWindowSeconds, &mSaveFailureShown);
  SaveParamToGlobalSettings(*this, GraphTimeRangeIndex, &mSaveFailureShown);
}

void WindowSizeKnob::OnMouseOver(float, float, const MouseMod&) { StartKnobHover(*this); }

void WindowSizeKnob::OnMouseOut()
{
  EndKnobHover(*this);
  VKnobBase::OnMouseOut();
}

void WindowSizeKnob::Draw(IGraphics*)
{
  if (!mDrawContext) return;
  const IParam* dark = ParamAt(DarkTheme);
  const Color color = (dark && dark->Value() >= 0.5) ? Color(255, 210, 210, 210) : Color(255, 29, 31, 35);
  DrawFrame(*mDrawContext, mDrawRect, color, true, false, Color(255, 250, 250, 250));
  DrawText(mDrawContext, FormatDuration(CurrentLength()), 15, color, mDrawRect, kHAlignCenter, kVAlignMiddle);
}
