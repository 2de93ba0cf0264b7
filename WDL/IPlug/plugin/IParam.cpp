#include "WDL/IPlug/plugin/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WDL/IPlug/util/TextHelpers.h"

namespace {

// Copies text into a 32-byte field, cut to at most 31 bytes at a UTF-8 character boundary
// (never half of a multi-byte character at the end).
void CopyText32(char (&dst)[32], const char* src)
{
  std::memset(dst, 0, sizeof(dst));
  if (!src)
    return;
  const int length = static_cast<int>(strnlen(src, sizeof(dst)));
  std::memcpy(dst, src, static_cast<size_t>(Utf8CutLength(src, length, sizeof(dst) - 1)));
}

}  // namespace

std::unique_ptr<IParam::Shape> IParam::ShapeLinear::Clone() const
{
  return std::make_unique<ShapeLinear>();
}

double IParam::ShapeLinear::FromNormalized(double x, const IParam& param) const
{
  return param.GetMin() + (param.GetMax() - param.GetMin()) * x;
}

double IParam::ShapeLinear::ToNormalized(double value, const IParam& param) const
{
  return (value - param.GetMin()) / (param.GetMax() - param.GetMin());
}

std::unique_ptr<IParam> IParam::Create()
{
  return std::make_unique<IParam>();
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::InitDouble(const char* name, double defaultValue, double minValue, double maxValue,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape, ParamDisplayFunction displayFunc)
{
  if (mType == kTypeNone)
    mType = kTypeDouble;

  CopyText32(mName, name);
  CopyText32(mLabel, label);
  CopyText32(mGroup, group);

  mMin = minValue;
  mMax = std::max(maxValue, minValue + step);
  mStep = step;
  mDefault = defaultValue;
  mFlags = flags | ParamStepped;
  mDisplayFunction = std::move(displayFunc);

  // The shape is installed before the value is set so that no reader ever sees a stale one.
  mShape = shape.Clone();
  mShape->Init(*this);

  mValue.store(Constrain(defaultValue), std::memory_order_seq_cst);

  // The number of decimals the step needs, at most 6, found by multiplying by 10 in double
  // arithmetic (so 0.07 needs 6: 0.07 x 10 is not exactly 0.7).
  int precision = 0;
  double s = step;
  while (std::floor(s) != s && precision < 6)
  {
    ++precision;
    s *= 10.0;
  }
  mDisplayPrecision = precision;
}

void IParam::InitInt(const char* name, int defaultValue, int minValue, int maxValue,
                     const char* label, int flags, const char* group)
{
  if (mType == kTypeNone)
    mType = kTypeInt;
  InitDouble(name, defaultValue, minValue, maxValue, 1.0, label, flags | ParamStepped, group,
             ShapeLinear(), nullptr);
}

void IParam::InitEnum(const char* name, int defaultValue, int count, const char* label, int flags,
                      const char* group, const char* listItems, ...)
{
  if (mType == kTypeNone)
    mType = kTypeEnum;
  InitDouble(name, defaultValue, 0.0, count - 1, 1.0, label, flags | ParamStepped, group,
             ShapeLinear(), nullptr);
  if (listItems)
  {
    SetDisplayText(0.0, listItems);
    va_list args;
    va_start(args, listItems);
    for (int i = 1; i < count; ++i)
      SetDisplayText(static_cast<double>(i), va_arg(args, const char*));
    va_end(args);
  }
}

void IParam::InitBool(const char* name, bool defaultValue)
{
  if (mType == kTypeNone)
    mType = kTypeBool;
  InitEnum(name, defaultValue ? 1 : 0, 2, "", ParamStepped, "", nullptr);
  SetDisplayText(0.0, "off");
  SetDisplayText(1.0, "on");
}

void IParam::SetDisplayText(double value, const char* text)
{
  const int entry = static_cast<int>(sizeof(ParamDisplayText));
  const int oldSize = mDisplayTexts.GetSize();
  mDisplayTexts.Resize(oldSize + entry, false);
  if (mDisplayTexts.GetSize() != oldSize + entry)
    return;  // no memory: the text is left out
  ParamDisplayText item{};
  item.value = value;
  CopyText32(item.text, text);
  std::memcpy(static_cast<char*>(mDisplayTexts.Get()) + oldSize, &item, sizeof(item));
}

double IParam::Constrain(double x) const
{
  if ((mFlags & ParamStepped) && mStep > 0.0)
    x = std::round(x / mStep) * mStep;  // std::round takes halves away from zero
  // Written so that a NaN becomes min and a lower bound above the upper bound yields max.
  x = (x > mMin) ? x : mMin;
  x = (x < mMax) ? x : mMax;
  return x;
}

void IParam::Set(double x)
{
  mValue.exchange(Constrain(x), std::memory_order_seq_cst);
}

double IParam::FromNormalized(double x) const
{
  return Constrain(mShape->FromNormalized(x, *this));
}

void IParam::SetNormalized(double x)
{
  Set(FromNormalized(x));
}

double IParam::ToNormalized(double value) const
{
  const double n = mShape->ToNormalized(Constrain(value), *this);
  if (!(n > 0.0))
    return 0.0;  // also a NaN from an empty range
  return n < 1.0 ? n : 1.0;
}

double IParam::GetDefault(bool normalized) const
{
  const double value = mDefault.load();
  return normalized ? ToNormalized(value) : value;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* value) const
{
  if (idx < 0 || idx >= NDisplayTexts())
    return nullptr;
  const auto* items = static_cast<const ParamDisplayText*>(mDisplayTexts.Get());
  if (value)
    *value = items[idx].value;
  return items[idx].text;
}

const char* IParam::GetDisplayText(double value) const
{
  const int n = NDisplayTexts();
  const auto* items = static_cast<const ParamDisplayText*>(mDisplayTexts.Get());
  for (int i = 0; i < n; ++i)
    if (items[i].value == value)
      return items[i].text;
  return nullptr;
}

void IParam::GetDisplayForHost(double value, bool normalized, std::string& text) const
{
  const double plain = normalized ? FromNormalized(value) : value;
  // Hosts get at most 32 bytes, cut at a UTF-8 character boundary.
  auto finish = [&text]() {
    text.resize(static_cast<size_t>(Utf8CutLength(text.c_str(), static_cast<int>(text.size()), 32)));
  };
  if (mDisplayFunction)
  {
    text.clear();
    mDisplayFunction(plain, text);
    finish();
    return;
  }
  if (const char* fixed = GetDisplayText(plain); fixed && fixed[0] != '\0')
  {
    text = fixed;
    finish();
    return;
  }
  double shown = GetNegateDisplay() ? -plain : plain;
  if (shown == 0.0)
    shown = 0.0;  // no "-0"
  char buf[64];
  if (mDisplayPrecision <= 0)
  {
    // Whole numbers round halves away from zero (2.5 shows 3, -2.5 shows -3); printf would
    // round them to even.
    const double r = std::round(shown);
    std::snprintf(buf, sizeof(buf), "%.0f", r == 0.0 ? 0.0 : r);
  }
  else
    std::snprintf(buf, sizeof(buf), "%.*f", mDisplayPrecision, shown);
  // A value that rounds to zero at the display precision shows without a sign.
  if (buf[0] == '-' && std::strspn(buf + 1, "0.") == std::strlen(buf + 1))
    std::memmove(buf, buf + 1, std::strlen(buf));
  text.clear();
  if (GetSignDisplay() && shown > 0.0 && std::strspn(buf, "0.") != std::strlen(buf))
    text = "+";
  text += buf;
  finish();
}

double IParam::ValueFromHostText(const char* text) const
{
  if (!text)
    return Value();
  const int n = NDisplayTexts();
  const auto* items = static_cast<const ParamDisplayText*>(mDisplayTexts.Get());
  for (int i = 0; i < n; ++i)
    if (std::strcmp(items[i].text, text) == 0)
      return Constrain(items[i].value);
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text)
    return Value();
  if (GetNegateDisplay())
    v = -v;
  return Constrain(v);
}
