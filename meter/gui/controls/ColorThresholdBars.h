#pragma once
// The colour-zone editors of the loudness and dynamics graphs: a vertical colour bar whose
// handles are the zone thresholds (splits), threshold knobs that show and edit one split each,
// and the "R" button that puts all six splits back to their defaults.
//
// The bar keeps the splits ordered: a split never passes an enabled neighbour. Positions are
// normalised to the graph's visible scale (0 bottom, 1 top) and drawn over 95 % of the bar.
//
// Threads: GUI thread only; parameters are written atomically.
#include <array>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

class ColorKnobBase : public IControl
{
public:
  struct Setup {
    std::array<Color, 7> colors;
    std::array<int, 6> splits;
    int switchBase;
    std::array<int, 5> zoneSwitches;
    int rangeParam;
    int offsetParam;  // -1: none
    bool integerMode;
    bool smooth;
  };
  ColorKnobBase(const Rect& rect, const Setup& setup);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  // Range and offset from their parameters, then the six positions.
  void UpdateLayout();
  // Sets the parameter to Constrain(value) clamped between the values of the positions lower
  // and upper; with save it is then kept in the global settings. Host and handler not told.
  void SetThreshold(int paramIdx, double value, double lower, double upper, bool save);
  // Puts the split of paramIdx back between its enabled neighbours (no saving).
  void ClampThreshold(int paramIdx);
  // After a zone switch changed: every enabled split back in order.
  void UpdateFromParams();

  int SelectedSplit() const { return mSelected; }
  double Position(int split) const { return mPositions[static_cast<size_t>(split)]; }
  // The drawn position of a split (0.025 + 0.95 x position), 0 bottom, 1 top of the bar.
  double DrawnPosition(int split) const { return kBarOffset + kBarScale * Position(split); }
  int SplitParam(int split) const { return mSetup.splits[static_cast<size_t>(split)]; }
  bool ZoneEnabled(int zone) const { return mZoneEnabled[static_cast<size_t>(zone)]; }
  // The band colours after the graph-fill contrast and saturation.
  Color WorkingColor(int band) const;
  AnimationNode& Handle(int split) { return mHandles[static_cast<size_t>(split)]; }

  static constexpr double kHitTolerance = 0.015;
  static constexpr double kBarScale = 0.95;
  static constexpr double kBarOffset = 0.025;

protected:
  double ParamValue(int index) const;
  bool SwitchOn(int split) const;  // switch base + split at least 0.5 (split 0: always)
  double FlipY(float y) const { return mTargetRect.B + mTargetRect.T - y; }
  void HitTest(double flippedY);
  // Positions of the nearest enabled split below (-1 for none) and above (2 for none).
  void Neighbours(int split, double& lower, double& upper) const;
  double PositionToValue(double position) const;
  void RefreshZones();
  void PrepareNodes();

  Setup mSetup;
  double mRange = 1.0;
  double mOffset = 0.0;
  std::array<double, 6> mPositions{};
  std::array<double, 6> mSnapshot{};
  std::array<bool, 6> mZoneEnabled{{true, true, true, true, true, true}};
  double mDragStart = 0.0;
  int mSelected = -1;
  std::array<AnimationNode, 6> mHandles;
  float mOutlineWidth = 2.0f;
  bool mFineMode = false;
  AnimationNode mThemeFade;
  AnimationNode mGrayFade;
};

class LoudnessColorKnob : public ColorKnobBase
{
public:
  LoudnessColorKnob(IPlugBase* plug, const Rect& rect);
};

class PLRColorKnob : public ColorKnobBase
{
public:
  PLRColorKnob(IPlugBase* plug, const Rect& rect);
};

// Adds the graph-fill contrast (parameter 194) and saturation (195) to a colour.
Color GraphFillAdjusted(IPlugBase* plug, const Color& color);

class ColorThreshKnob : public VKnobBase, public VKnobDesignVG
{
public:
  ColorThreshKnob(IPlugBase* plug, ColorKnobBase* bar, const Rect& rect, const Color& zoneColor, const char* label,
                  int splitParam, int switchParam, int automaticParam, double gearing, bool relativeDisplay);

  bool IsHit(float x, float y) override;
  void SetDirty(bool push = true) override;
  void Draw(IGraphics* graphics) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

  std::string ValueText() const;
  // The colour the knob draws in (gray mix of off and automatic zones).
  Color CurrentColor() const;
  AnimationNode& OffFade() { return mOffFade; }
  AnimationNode& AutomaticFade() { return mAutoFade; }

private:
  bool ZoneOff() const;
  bool Automatic() const;

  ColorKnobBase* mBar;
  Color mZoneColor;
  std::string mLabel;
  int mSwitchParam;
  int mAutomaticParam;
  bool mRelativeDisplay;
  AnimationNode mOffFade;
  AnimationNode mAutoFade;
};

class ResetColorKnob : public IControl, public VantrelIGraphicsGlobal, public VKnobDesignVG
{
public:
  ResetColorKnob(const Rect& rect, ColorKnobBase* bar);
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

private:
  ColorKnobBase* mBar;
};
