#pragma once
// The large numeric readout of one measurement result: the value rounded to one decimal with its
// unit, orange or red against the user's alert thresholds, "-" at or below its floor. The three
// held-maximum readouts are buttons: a click clears the held maximum and plays a ripple over
// their pill. A right click on any readout opens the settings overlay at the PEAK METER page.
//
// Threads: GUI thread. Engine results are read without the plug lock (the engine publishes them
// as relaxed atomics); clearing a held maximum takes the plug lock.
#include <cstdint>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/core/MeterAccess.h"

// How one readout id is shown: unit kind, floor, focus id, the two alert-threshold parameters
// (-1 = none) and what a click clears.
struct ReadoutConfig
{
  enum Unit : int32_t { kLoudness = 0, kDecibel = 1, kDifference = 2 };
  Unit unit = kLoudness;
  int32_t floor = -70;
  int32_t focusId = -2;   // matches no focus choice
  int32_t lowParam = -1;
  int32_t highParam = -1;
  bool resettable = false;
  bool clearsChannelPeaks = false;
};

// The configuration of a readout id (ids without a row show the loudness defaults).
ReadoutConfig ReadoutConfigFor(int32_t readoutId);

// What a readout shows for a value under the meter's current parameters.
struct ReadoutLook
{
  bool belowFloor = true;      // "-" centred, in the text colour
  std::string number;          // "%0.1f" of the (relative) rounded value, or "-"
  std::string unit;            // "  LUFS", "  LKFS", "  LU" or "  dB"; empty below the floor
  Color colour{255, 250, 250, 250};
  bool operator==(const ReadoutLook&) const = default;
};

// Text and colour of `value` shown as readout `readoutId`. Any thread (reads parameters only).
ReadoutLook MakeReadoutLook(MeterAccess& meter, int32_t readoutId, double value);

class ReadoutText : public IControl
{
public:
  ReadoutText(MeterAccess& meter, const Rect& rect, int32_t readoutId);
  ~ReadoutText() override = default;

  void Draw(IGraphics* graphics) override;
  // Dirty when marked, or when what it would draw differs from its last draw (value text,
  // colour, unit, text size, rect, the click ripple); an unchanged readout is not repainted.
  bool IsDirty() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

  int32_t GetReadoutId() const { return mReadoutId; }
  double GetShownValue() const { return mValue; }
  const AnimationNode& GetRipple() const { return mRipple; }

private:
  void Refresh();

  MeterAccess& mMeter;
  int32_t mReadoutId;
  double mValue = -120.0;
  ReadoutConfig mConfig;
  Color mRippleColour{0, 255, 255, 255};
  float mClickX = 0.0f;
  float mClickY = 0.0f;
  AnimationNode mRipple;
  // What the last draw showed.
  bool mHasDrawn = false;
  ReadoutLook mDrawnLook;
  double mDrawnScale = 0.0;
  Rect mDrawnRect;
  bool mDrawnRipple = false;
};
