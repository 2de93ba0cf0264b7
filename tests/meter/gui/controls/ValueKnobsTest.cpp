// The value knobs: the printed texts of every member (OFF ends, relative values, signs, units),
// the gray looks, the hover cursor, and renders at GUI scale 1 and 2.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "meter/gui/controls/ValueKnobs.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

const Color kWhite(255, 250, 250, 250);
const Color kAccent(255, 128, 220, 126);
const Rect kRect(20, 20, 140, 50);

using Make = std::function<ValueKnob*(IPlugBase*)>;

// Each row gets its own window and knob, so no parameter value carries over from one row to the
// next.
TEST(ValueKnobs, PrintedTexts) {
  struct Case {
    const char* name;
    // A factory and not a finished knob, because the knob needs the plug of a window that is
    // created only when the row runs.
    Make make;
    int param;
    double value;
    // Turns on the display relative to LoudnessTarget, which the loop sets to -23 for each row.
    bool relativeScale;
    const char* text;
  };
  // Captures by copy, since the returned factory runs long after these arguments have gone out of
  // scope. The flags reach LoudnessKnob in the order absolute, offMax, offMin.
  auto loudness = [](int param, bool absolute, bool offMax, bool offMin) {
    return [=](IPlugBase* p) -> ValueKnob* { return new LoudnessKnob(p, kRect, kWhite, kAccent, param, 20, absolute, offMax, offMin); };
  };
  // OFF replaces the number only at the very end of the range and only on the side whose flag is
  // set: 30 prints OFF, 29.9 prints as a number. Relative values are the value minus the target,
  // so -20 gives -20 - (-23) = 3. An absolute knob ignores the relative scale, so 15 stays 15.0.
  const Case cases[] = {
      {"alert max at 30", loudness(ShortTermMaxAlertMax, false, true, false), ShortTermMaxAlertMax, 30, false, "OFF"},
      {"alert max below", loudness(ShortTermMaxAlertMax, false, true, false), ShortTermMaxAlertMax, 29.9, false, "29.9"},
      {"alert min at -70", loudness(ShortTermAlertMin, false, false, true), ShortTermAlertMin, -70, false, "OFF"},
      {"range alert max", loudness(LoudnessRangeAlertMax, true, true, false), LoudnessRangeAlertMax, 100, false, "OFF"},
      {"range alert min at 0", loudness(LoudnessRangeAlertMin, true, false, true), LoudnessRangeAlertMin, 0, false, "OFF"},
      {"relative", loudness(ShortTermMaxAlertMax, false, true, false), ShortTermMaxAlertMax, -20, true, "3.0"},
      {"absolute stays plain", loudness(LoudnessRangeAlertMax, true, true, false), LoudnessRangeAlertMax, 15, true, "15.0"},
      {"int loudness", loudness(LoudnessGraphOffset, false, false, false), LoudnessGraphOffset, -20, true, "3"},
      {"offset", [](IPlugBase* p) -> ValueKnob* { return new OffsetKnob(p, kRect, kWhite, kAccent, LoudnessGraphOffset, 18); }, LoudnessGraphOffset, -7, false, "-7"},
      {"range", [](IPlugBase* p) -> ValueKnob* { return new RangeKnob(p, kRect, kWhite, kAccent, LoudnessGraphRange, 12); }, LoudnessGraphRange, 60, false, "60"},
      {"transition", [](IPlugBase* p) -> ValueKnob* { return new TransitionKnob(p, kRect, kWhite, kAccent, 4); }, LoudnessColorTransition, 3, false, "3"},
      {"true peak", [](IPlugBase* p) -> ValueKnob* { return new TruePeakKnob(p, kRect, kWhite, kAccent, TruePeakMaxTarget, 20); }, TruePeakMaxTarget, -1, false, "-1.0"},
      {"input +0.5", [](IPlugBase* p) -> ValueKnob* { return new InputCorrectionKnob(p, kRect, 100); }, InputGainCorrection, 0.5, false, "+0.5 dB"},
      {"input 0", [](IPlugBase* p) -> ValueKnob* { return new InputCorrectionKnob(p, kRect, 100); }, InputGainCorrection, 0, false, "0.0 dB"},
      {"input -0.5", [](IPlugBase* p) -> ValueKnob* { return new InputCorrectionKnob(p, kRect, 100); }, InputGainCorrection, -0.5, false, "-0.5 dB"},
      {"opacity", [](IPlugBase* p) -> ValueKnob* { return new GraphFillOpacityKnob(p, kRect, 10); }, GraphFillOpacity, 60, false, "60%"},
      {"contrast", [](IPlugBase* p) -> ValueKnob* { return new GraphFillContrastKnob(p, kRect, 10); }, GraphFillContrast, 20, false, "20%"},
      {"saturation", [](IPlugBase* p) -> ValueKnob* { return new GraphFillSaturationKnob(p, kRect, 10); }, GraphFillSaturation, 100, false, "100%"},
      {"ram", [](IPlugBase* p) -> ValueKnob* { return new RamUsageKnob(p, kRect, 10); }, RamUsageHours, 18, false, "18 HRS"},
      {"tolerance", [](IPlugBase* p) -> ValueKnob* { return new NormalizationTargetHitRangeKnob(p, kRect, 40); }, NormalizationTargetHitRange, 1.0, false, "1.0"},
  };
  for (const Case& c : cases) {
    Window w(1.0f, 200, 100);
    ValueKnob* knob = w.Attach(c.make(&w.h.plug));
    w.SetParam(RelativeScale, c.relativeScale ? 1 : 0);
    // Set in rows with the relative scale off as well, which shows that the target is then left
    // out: 29.9 prints as 29.9 and not as 52.9.
    w.SetParam(LoudnessTarget, -23);
    w.SetParam(c.param, c.value);
    EXPECT_EQ(knob->ValueText(), c.text) << c.name;
  }
  // A correction that rounds to zero prints without a sign.
  Window w(1.0f, 200, 100);
  ValueKnob* knob = w.Attach(new InputCorrectionKnob(&w.h.plug, kRect, 100));
  // Both values round to zero at one decimal. Plain signed formatting would give "+0.0" and
  // "-0.0", so the sign has to follow the rounded value and not the raw one. The parameter is set
  // directly here, and ValueText picks it up when called.
  w.h.plug.GetParam(InputGainCorrection)->Set(0.04);
  EXPECT_EQ(knob->ValueText(), "0.0 dB");
  w.h.plug.GetParam(InputGainCorrection)->Set(-0.04);
  EXPECT_EQ(knob->ValueText(), "0.0 dB");
}

// Three knobs in a row over a neutral gray of 45, so any colour a test measures comes from the
// knobs. The sampling points in the tests depend on these rectangles.
struct KnobRow : Window {
  explicit KnobRow(float s) : Window(s, 480, 70) {
    Attach(new ctltest::FillControl(Rect(0, 0, 480, 70), Color(255, 45, 45, 45)));
    loudness = Attach(new LoudnessKnob(&h.plug, Rect(10, 20, 130, 50), kWhite, kAccent, ShortTermMaxAlertMax, 20, false, true, false));
    range = Attach(new RangeKnob(&h.plug, Rect(170, 20, 290, 50), Color(255, 128, 220, 126), kAccent, LoudnessGraphRange, 12));
    offset = Attach(new OffsetKnob(&h.plug, Rect(330, 20, 450, 50), Color(255, 128, 220, 126), kAccent, LoudnessGraphOffset, 18));
    // 30 is the upper end and this knob has offMax set, so it is rendered with the text OFF.
    SetParam(ShortTermMaxAlertMax, 30);
    RepaintAll();
  }
  LoudnessKnob* loudness;
  RangeKnob* range;
  OffsetKnob* offset;
};

// The most saturated pixel of a rectangle (channel spread of max - min).
int MaxSpread(Window& w, float l, float t, float r, float b) {
  // Starting at 0 makes an empty rectangle, or one of pure grays, return 0.
  int best = 0;
  // Half units match the pixel pitch at scale 2; at scale 1 pixels are simply read more than once.
  for (float y = t; y < b; y += 0.5f)
    for (float x = l; x < r; x += 0.5f) {
      const uint32_t p = w.Rgb(x, y);
      const int c[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
      // The green (128, 220, 126) has a spread of 220 - 126 = 94, while a gray such as (45, 45,
      // 45) has 0. Text edges blended with the background fall in between.
      best = std::max(best, std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}));
    }
  return best;
}

TEST(ValueKnobs, RendersAndGrayLooks) {
  for (float s : {1.0f, 2.0f}) {
    KnobRow w(s);
    const std::string suffix = s == 1.0f ? "@1x" : "@2x";
    w.WritePng("value-knobs" + suffix);
    // The outline: white on the pill's left edge, the background inside.
    EXPECT_LT(ctltest::RgbDistance(w.Rgb(11.2f, 35), 0xFAFAFA), 90) << suffix;
    // 0x2D2D2D is the background (45, 45, 45), so the pill is only outlined and not filled.
    EXPECT_EQ(w.Rgb(60, 24), 0x2D2D2Du) << "inside the pill, above the text";
    // The full green would give 94; the limit of 60 leaves room for thin, blended strokes.
    EXPECT_GT(MaxSpread(w, 200, 25, 260, 45), 60) << "the green range text";

    // All three get the same call and answer differently: the range knob turns gray in the next
    // render, the offset knob keeps its colour, and the loudness knob runs a fade.
    w.range->SetGrayed(true);
    w.offset->SetGrayed(true);
    w.loudness->SetGrayed(true);
    w.RepaintAll();
    EXPECT_LT(MaxSpread(w, 200, 25, 260, 45), 8) << "the range knob turns gray at once";
    EXPECT_GT(MaxSpread(w, 360, 25, 420, 45), 60) << "the offset knob looks unchanged";
    // No time has run since SetGrayed, only a repaint, so the fade must still be in its first
    // half.
    EXPECT_LT(w.loudness->GrayOut().GrayOutNode().GetValue(), 0.5) << "the loudness knob fades";
    w.RunMs(400);
    EXPECT_DOUBLE_EQ(w.loudness->GrayOut().GrayOutNode().GetValue(), 1.0);
    w.RepaintAll();
    w.WritePng("value-knobs-grayed" + suffix);
    w.loudness->SetGrayed(false);
    w.RepaintAll();
    // Half way through the 0.6 s the node is still above 0. The 400 ms that follow bring the total
    // to 700 ms, past the end, so the exact 0.0 is reached.
    w.RunMs(300);
    EXPECT_GT(w.loudness->GrayOut().GrayOutNode().GetValue(), 0.0) << "back over 0.6 s";
    w.RunMs(400);
    EXPECT_DOUBLE_EQ(w.loudness->GrayOut().GrayOutNode().GetValue(), 0.0);
    w.RepaintAll();
    w.WritePng("value-knobs-grayed-end" + suffix);
    // The reference is compared at scale 1 only, and less than 1 % of the image may differ.
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "value-knobs-grayed-end"), 0.01); }
  }
}

TEST(ValueKnobs, HoverShowsTheVerticalResizeCursor) {
  KnobRow w(1.0f);
  w.Over(60, 35);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorSizeNS);
  // x = 150 lies in the gap between the loudness knob, which ends at 130, and the range knob,
  // which starts at 170. The pointer is then over the background alone, and the arrow has to come
  // back.
  w.Over(150, 35);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
}

}  // namespace
