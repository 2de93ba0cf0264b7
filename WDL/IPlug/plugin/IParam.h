#pragma once
// One plug-in parameter: a double value with a range, a step, a default, a value-mapping shape
// and what hosts display for it.
//
// Threads: every field but the value is written only while the plug-in object is built (before
// audio runs and before the GUI opens) and is read-only afterwards. The value is read and written
// atomically from any thread (audio, GUI, workers, state loading); Value, Set, SetNormalized,
// FromNormalized, ToNormalized, Constrain and GetBool take no lock and never allocate.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "WDL/IPlug/util/HeapBuffer.h"

// The kind of a parameter, set by the first Init operation applied to it and never changed.
enum IParamType : int32_t
{
  kTypeNone = 0,    // never initialised: keeps the creation values (0..1, step 1, no rounding)
  kTypeBool = 1,
  kTypeInt = 2,
  kTypeEnum = 3,
  kTypeDouble = 4,
};

// Flag bits of a parameter.
enum IParamFlags : int32_t
{
  ParamNotAutomatable = 1,  // formats declare the parameter as not automatable
  ParamStepped = 2,         // Constrain rounds to a multiple of the step; every Init adds it
  ParamNegatedDisplay = 4,  // hosts show the negated value; typed-in values are negated back
  ParamSignedDisplay = 8,   // hosts show a plus sign before positive values
};

// A fixed text shown by hosts for one exact value.
struct ParamDisplayText
{
  double value;
  char text[32];  // zero-terminated, at most 31 characters
};
static_assert(sizeof(ParamDisplayText) == 40, "a display text entry is 40 bytes");

// Optional function that writes the host display text of a plain value.
using ParamDisplayFunction = std::function<void(double value, std::string& text)>;

class IParam
{
public:
  // Mapping between the plain range and the normalised range 0..1. A shape reads min and max
  // from the parameter it is given and keeps no copy of them; it does not clamp.
  class Shape
  {
  public:
    virtual ~Shape() = default;
    // Returns a new shape of the same kind, owned by the caller.
    virtual std::unique_ptr<Shape> Clone() const = 0;
    // Called once with the parameter after the shape was installed. The base does nothing.
    virtual void Init(const IParam& param) {}
    // Returns the kind code of the shape (0 = linear).
    virtual int32_t GetKind() const = 0;
    // Returns the plain value for the normalised x.
    virtual double FromNormalized(double x, const IParam& param) const = 0;
    // Returns the normalised value of a plain value (not clamped).
    virtual double ToNormalized(double value, const IParam& param) const = 0;
  };

  // The linear mapping min + (max - min) * x.
  class ShapeLinear : public Shape
  {
  public:
    std::unique_ptr<Shape> Clone() const override;
    int32_t GetKind() const override { return 0; }
    double FromNormalized(double x, const IParam& param) const override;
    double ToNormalized(double value, const IParam& param) const override;
  };

  // Returns a new uninitialised parameter: type none, value 0, range 0..1, step 1, default 0,
  // precision 0, no flags, empty texts, a linear shape, no display function or display texts.
  static std::unique_ptr<IParam> Create();

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Initialisers (construction time only). Each sets the type when it is still none, adds
  // ParamStepped to the flags, stores max as at least min + step and sets the value to the
  // constrained default. Texts longer than 31 characters are cut.

  // bool: range 0..1, step 1, display texts "off" (0) and "on" (1).
  void InitBool(const char* name, bool defaultValue);
  // enum: range 0..count-1, step 1. When listItems is not null it becomes the text of value 0
  // and the next count - 1 arguments (const char*) the texts of values 1..count-1.
  void InitEnum(const char* name, int defaultValue, int count, const char* label = "",
                int flags = 0, const char* group = "", const char* listItems = nullptr, ...);
  // int: the given range, step 1.
  void InitInt(const char* name, int defaultValue, int minValue, int maxValue,
               const char* label = "", int flags = 0, const char* group = "");
  // double: the given range and step; the display precision follows from the step (0..6);
  // the parameter takes a clone of shape and the display function.
  void InitDouble(const char* name, double defaultValue, double minValue, double maxValue,
                  double step, const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear(), ParamDisplayFunction displayFunc = nullptr);

  // Appends a display text entry for an exact value (construction time only; allocates).
  void SetDisplayText(double value, const char* text);

  // Returns x rounded to the nearest multiple of the step (halves away from zero) when the
  // parameter is stepped, then clamped to min..max (a NaN becomes min). Any thread.
  double Constrain(double x) const;
  // Atomically stores Constrain(x) as the value. Any thread.
  void Set(double x);
  // Atomic read of the value. Any thread.
  double Value() const { return mValue.load(std::memory_order_seq_cst); }
  // Returns Constrain(shape FromNormalized(x)). Any thread.
  double FromNormalized(double x) const;
  // Set(FromNormalized(x)). Any thread.
  void SetNormalized(double x);
  // Returns the shape's normalised form of Constrain(value), clamped to 0..1. Any thread.
  double ToNormalized(double value) const;
  // Returns ToNormalized(Value()). Any thread.
  double GetNormalized() const { return ToNormalized(Value()); }
  // Returns the default, or its normalised form when normalized is set.
  double GetDefault(bool normalized = false) const;
  // Replaces the plain default (the preset code moves defaults at run time; the histogram
  // mode's host default moves it from the audio thread as well). Any thread; the value is not
  // changed.
  void SetDefault(double value) { mDefault.store(value); }
  // Returns true when the value is 0.5 or more.
  bool GetBool() const { return Value() >= 0.5; }
  // Returns the value truncated to an integer.
  int Int() const { return static_cast<int>(Value()); }

  IParamType Type() const { return mType; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  int GetFlags() const { return mFlags; }
  bool GetCanAutomate() const { return (mFlags & ParamNotAutomatable) == 0; }
  bool GetStepped() const { return (mFlags & ParamStepped) != 0; }
  bool GetNegateDisplay() const { return (mFlags & ParamNegatedDisplay) != 0; }
  bool GetSignDisplay() const { return (mFlags & ParamSignedDisplay) != 0; }
  const char* GetName() const { return mName; }
  const char* GetLabel() const { return mLabel; }
  const char* GetGroup() const { return mGroup; }
  const Shape& GetShape() const { return *mShape; }
  const ParamDisplayFunction& GetDisplayFunction() const { return mDisplayFunction; }

  // Returns the number of display text entries.
  int NDisplayTexts() const { return mDisplayTexts.GetSize() / static_cast<int>(sizeof(ParamDisplayText)); }
  // Returns the text of entry idx and writes its value to *value (when given); null when idx
  // is out of range.
  const char* GetDisplayTextAtIdx(int idx, double* value = nullptr) const;
  // Returns the text of the first entry whose value equals value exactly, or null.
  const char* GetDisplayText(double value) const;

  // Writes the text a host shows for a value (plain, or normalised when normalized is set):
  // the display text of that exact value when there is one, else the display function's text,
  // else the number with the display precision, negated for ParamNegatedDisplay and with a
  // plus sign before positive values for ParamSignedDisplay.
  void GetDisplayForHost(double value, bool normalized, std::string& text) const;
  // Returns the plain value of a text typed in by a host: a display text's value when the text
  // matches one, else the number read from it (negated back for ParamNegatedDisplay),
  // constrained; the current value when the text holds no number.
  double ValueFromHostText(const char* text) const;

private:
  IParamType mType = kTypeNone;
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  std::atomic<double> mDefault{0.0};
  int mDisplayPrecision = 0;
  int mFlags = 0;
  char mName[32] = {};
  char mLabel[32] = {};
  char mGroup[32] = {};
  std::unique_ptr<Shape> mShape;
  ParamDisplayFunction mDisplayFunction;
  HeapBuffer mDisplayTexts{HeapBuffer::kPageGrowthStep};  // ParamDisplayText entries in order
};
