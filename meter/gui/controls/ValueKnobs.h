#pragma once
// The value knobs of the settings pages: an outlined pill with two chevrons and the value
// printed in it, driven as every knob is (KnobBase.h). The members differ in their parameter,
// gearing, the way they print the value and how they look while grayed.
//
// Threads: GUI thread only.
#include <string>

#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class ValueKnob : public VKnobBase, public VKnobDesignVG
{
public:
  // How a grayed knob looks: unchanged, gray at once, or through the gray-out fade.
  enum class GrayLook { kNone, kInstant, kFade };

  ValueKnob(IPlugBase* plug, const Rect& rect, int paramIdx, double gearing, const Color& textColor,
            GrayLook grayLook);

  void Draw(IGraphics* graphics) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

  // The text the knob prints for the parameter's current value.
  virtual std::string ValueText() const = 0;
  const Color& GetTextColor() const { return mTextColor; }
  GrayOutControl& GrayOut() { return mGrayOut; }

protected:
  double ParamValue(int index) const;
  const IParam* BoundParam() const;

  Color mTextColor;
  GrayLook mGrayLook;
  GrayOutControl mGrayOut;
};

// "%i" of the value truncated; draws the same whether grayed or not.
class OffsetKnob : public ValueKnob
{
public:
  OffsetKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color& accent, int paramIdx, double gearing);
  std::string ValueText() const override;
};

// "%i" of the value truncated; gray at once while grayed.
class RangeKnob : public ValueKnob
{
public:
  RangeKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color& accent, int paramIdx, double gearing);
  std::string ValueText() const override;
};

// The loudness colour transition (LoudnessColorTransition), "%i".
class TransitionKnob : public ValueKnob
{
public:
  TransitionKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color& accent, double gearing);
  std::string ValueText() const override;
};

// Loudness values and alert thresholds: integer or one decimal, relative to the loudness target
// while the relative scale is on (unless absolute), "OFF" at the end of the range that switches
// the alert off; fades to gray.
class LoudnessKnob : public ValueKnob
{
public:
  LoudnessKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color& accent, int paramIdx,
               double gearing, bool absolute, bool offAtMaximum, bool offAtMinimum);
  std::string ValueText() const override;

private:
  bool mAbsolute;
  bool mOffAtMaximum;
  bool mOffAtMinimum;
};

// "%.1f".
class TruePeakKnob : public ValueKnob
{
public:
  TruePeakKnob(IPlugBase* plug, const Rect& rect, const Color& textColor, const Color& accent, int paramIdx, double gearing);
  std::string ValueText() const override;
};

// InputGainCorrection: "+0.5 dB", "0.0 dB", "-0.5 dB".
class InputCorrectionKnob : public ValueKnob
{
public:
  InputCorrectionKnob(IPlugBase* plug, const Rect& rect, double gearing);
  std::string ValueText() const override;
};

// The graph-fill knobs: "%i%".
class GraphFillKnob : public ValueKnob
{
public:
  GraphFillKnob(IPlugBase* plug, const Rect& rect, int paramIdx, double gearing);
  std::string ValueText() const override;
};
class GraphFillOpacityKnob : public GraphFillKnob
{
public:
  GraphFillOpacityKnob(IPlugBase* plug, const Rect& rect, double gearing);
};
class GraphFillContrastKnob : public GraphFillKnob
{
public:
  GraphFillContrastKnob(IPlugBase* plug, const Rect& rect, double gearing);
};
class GraphFillSaturationKnob : public GraphFillKnob
{
public:
  GraphFillSaturationKnob(IPlugBase* plug, const Rect& rect, double gearing);
};

// RamUsageHours: "%i HRS".
class RamUsageKnob : public ValueKnob
{
public:
  RamUsageKnob(IPlugBase* plug, const Rect& rect, double gearing);
  std::string ValueText() const override;
};

// NormalizationTargetHitRange: "%.1f" of the value rounded to one decimal.
class NormalizationTargetHitRangeKnob : public ValueKnob
{
public:
  NormalizationTargetHitRangeKnob(IPlugBase* plug, const Rect& rect, double gearing);
  std::string ValueText() const override;
};
