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
#include "meter/core/ReadoutTable.h"

// How one readout id is shown: its row of the readout table (unit, floor, focus choice, the two
// alert-threshold parameters, what a click clears). Ids without a row show the loudness
// defaults: "-" at -70, no focus, no alerts, no click.
const ReadoutDefinition& ReadoutConfigFor(int32_t readoutId);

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
  const ReadoutDefinition* mConfig;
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
