// The readouts: texts, units and alert colours for the listed values, the reset of the held
// maxima with its ripple, the right click that opens the settings overlay, and their renders.
#include <gtest/gtest.h>

#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/displays/ReadoutText.h"
#include "DisplayTestSupport.h"

using namespace ParameterIndex;
using disptest::MeterWindow;

namespace {

// One row is one call of MakeReadoutLook: the readout and its value, the parameters to set first,
// and the expected text, unit and colour. Rows are filled by position, so a new field has to be
// added at the same place in all of them.
struct LookCase
{
  const char* what;
  int32_t id;
  double value;
  double relative, lkfs, target, focus;
  // Tenths keep the table in whole numbers: -220 is set as -22.0. The -1 stands in the id fields
  // low and high, and the value beside it is then ignored.
  int low, lowValue10, high, highValue10;  // threshold parameters (-1 = leave) and values x 10
  const char* number;
  const char* unit;
  Color colour;
};

// The colours are given as alpha, red, green, blue; the alpha is compared too.
constexpr Color kWhite{255, 250, 250, 250};
constexpr Color kOrange{255, 255, 127, 0};
constexpr Color kRed{255, 241, 60, 69};

// The look is made straight from the value in the row, so neither an attached readout nor the
// engine takes part; only the parameters of the window matter.
TEST(ReadoutText, TextsUnitsAndColoursFollowTheValueAndTheParameters)
{
  // The window is shared by all rows, so a threshold set by one row stays set for the later ones.
  // A row that depends on thresholds must therefore set both itself, as the alert rows do.
  MeterWindow w;
  // Rounding to one decimal comes before the tests against the floor: -69.96 becomes -70.0 and
  // shows "-", while -69.94 becomes -69.9 and shows its number. Relative mode subtracts the
  // target, -20.0 - (-23) = 3.0, but leaves ranges, PSR and true peak as they are. Focus 2 selects
  // the integrated readout and lifts its red by 20 per channel, with 241 + 20 held at 255.
  const LookCase cases[] = {
    {"rounds to the floor", kReadoutIntegrated, -69.96, 0, 0, -23, 0, -1, 0, -1, 0, "-", "", kWhite},
    {"just above the floor", kReadoutIntegrated, -69.94, 0, 0, -23, 0, -1, 0, -1, 0, "-69.9", "  LUFS", kWhite},
    {"range rounds to 0", kReadoutLoudnessRange, 0.04, 0, 0, -23, 0, -1, 0, -1, 0, "-", "", kWhite},
    {"range 0.06", kReadoutLoudnessRange, 0.06, 0, 0, -23, 0, -1, 0, -1, 0, "0.1", "  LU", kWhite},
    {"relative integrated", kReadoutIntegrated, -20.0, 1, 0, -23, 0, -1, 0, -1, 0, "3.0", "  LU", kWhite},
    {"relative keeps the range", kReadoutLoudnessRange, 7.0, 1, 0, -23, 0, -1, 0, -1, 0, "7.0", "  LU", kWhite},
    {"relative keeps PSR", kReadoutPsr, 9.0, 1, 0, -23, 0, -1, 0, -1, 0, "9.0", "  LU", kWhite},
    {"LKFS", kReadoutShortTerm, -18.0, 0, 1, -23, 0, -1, 0, -1, 0, "-18.0", "  LKFS", kWhite},
    {"true peak in dB", kReadoutTruePeakMax, -3.0, 0, 1, -23, 0, -1, 0, -1, 0, "-3.0", "  dB", kWhite},
    {"true peak relative", kReadoutTruePeakMax, -3.0, 1, 0, -23, 0, -1, 0, -1, 0, "-3.0", "  dB", kWhite},
    {"equal to high is not red", kReadoutIntegrated, -22.0, 0, 0, -23, 0, IntegratedAlertMin, -600, IntegratedAlertMax, -220, "-22.0", "  LUFS", kWhite},
    {"0.1 above high is red", kReadoutIntegrated, -21.9, 0, 0, -23, 0, IntegratedAlertMin, -600, IntegratedAlertMax, -220, "-21.9", "  LUFS", kRed},
    {"equal to low is not orange", kReadoutIntegrated, -24.0, 0, 0, -23, 0, IntegratedAlertMin, -240, IntegratedAlertMax, -100, "-24.0", "  LUFS", kWhite},
    {"below low is orange", kReadoutIntegrated, -24.1, 0, 0, -23, 0, IntegratedAlertMin, -240, IntegratedAlertMax, -100, "-24.1", "  LUFS", kOrange},
    {"focus brightens red", kReadoutIntegrated, -20.0, 0, 0, -23, 2, IntegratedAlertMin, -600, IntegratedAlertMax, -220, "-20.0", "  LUFS", Color(255, 255, 80, 89)},
    {"focus does nothing below", kReadoutIntegrated, -23.0, 0, 0, -23, 2, IntegratedAlertMin, -600, IntegratedAlertMax, -220, "-23.0", "  LUFS", kWhite},
    {"focus of another readout", kReadoutShortTerm, -10.0, 0, 0, -23, 2, ShortTermAlertMin, -600, ShortTermAlertMax, -200, "-10.0", "  LUFS", kRed},
    {"no alert at -70", kReadoutIntegrated, -70.0, 0, 0, -23, 0, IntegratedAlertMin, -300, IntegratedAlertMax, -100, "-", "", kWhite},
    {"difference below low but 0", kReadoutPsr, 0.0, 0, 0, -23, 0, PsrAlertMin, 50, PsrAlertMax, 200, "-", "", kWhite},
    {"range ids show nothing", kReadoutRangeLow, -120.0, 0, 0, -23, 0, -1, 0, -1, 0, "-", "", kWhite},
  };
  for (const LookCase& c : cases)
  {
    SCOPED_TRACE(c.what);
    w.Set(RelativeScale, c.relative);
    w.Set(LkfsUnit, c.lkfs);
    w.Set(LoudnessTarget, c.target);
    w.Set(ReadoutFocus, c.focus);
    // Parameter ids start at 0, so a negative id can mark "leave this threshold as it is".
    if (c.low >= 0)
      w.Set(c.low, c.lowValue10 / 10.0);
    if (c.high >= 0)
      w.Set(c.high, c.highValue10 / 10.0);
    const ReadoutLook look = MakeReadoutLook(*w.meter, c.id, c.value);
    EXPECT_EQ(look.number, c.number);
    EXPECT_EQ(look.unit, c.unit);
    EXPECT_EQ(look.colour.A, c.colour.A);
    EXPECT_EQ(look.colour.R, c.colour.R);
    EXPECT_EQ(look.colour.G, c.colour.G);
    EXPECT_EQ(look.colour.B, c.colour.B);
  }
}

// The engine values all differ, so a click that clears the wrong maximum shows up at once.
TEST(ReadoutText, ClickingAHeldMaximumClearsOnlyItAndPlaysTheRipple)
{
  MeterWindow w;
  LoudnessEngine& e = w.meter->GetEngine();
  auto* stMax = w.Attach(new ReadoutText(*w.meter, Rect(0, 0, 200, 40), kReadoutShortTermMax));
  auto* tpMax = w.Attach(new ReadoutText(*w.meter, Rect(0, 50, 200, 90), kReadoutTruePeakMax));
  auto* integrated = w.Attach(new ReadoutText(*w.meter, Rect(0, 100, 200, 140), kReadoutIntegrated));
  e.shortTermMax = -12.0;
  e.momentaryMax = -10.0;
  e.truePeakMax = -1.0;
  e.integrated = -20.0;
  // Fills all the channel maxima, including those outside the current layout, because the reset of
  // the true peak has to reach the whole array.
  for (auto& p : e.channelTruePeakMaxDb)
    p = -2.0;

  // The left click goes directly to the control, at a point inside its rectangle. -120 is the
  // value of a cleared maximum.
  stMax->OnMouseDown(60, 20, MouseMod(true));
  EXPECT_EQ(e.shortTermMax.Get(), -120.0);
  EXPECT_EQ(e.momentaryMax.Get(), -10.0);
  EXPECT_EQ(e.truePeakMax.Get(), -1.0);
  // The maximum per channel belongs to the true-peak readout, so a reset of the short-term maximum
  // must leave it alone.
  EXPECT_EQ(e.channelTruePeakMaxDb[0].Get(), -2.0);
  // Direction 0 means the ripple is running in; it must have started with the click but not have
  // ended, as the clock has not moved since.
  EXPECT_EQ(stMax->GetRipple().GetDirection(), 0);
  EXPECT_FALSE(disptest::PhaseFinished(stMax->GetRipple()));
  // The test clock moves only when told to: 1600 ms is just past the 1.5 s of the ripple, and the
  // render lets the control take note of the new time.
  w.clock.AdvanceMs(1600);
  w.Render(200, 140, 1);
  EXPECT_TRUE(disptest::PhaseFinished(stMax->GetRipple())) << "the ripple runs 1.5 s";

  // One click clears both the overall maximum and the channel maxima behind it; if the channels
  // kept theirs, the bars would still show a peak that the readout has dropped.
  tpMax->OnMouseDown(60, 70, MouseMod(true));
  EXPECT_EQ(e.truePeakMax.Get(), -120.0);
  for (auto& p : e.channelTruePeakMaxDb)
    EXPECT_EQ(p.Get(), -120.0);

  integrated->OnMouseDown(60, 120, MouseMod(true));
  EXPECT_EQ(e.integrated.Get(), -20.0) << "a readout that is not resettable ignores clicks";

  // A right click on any readout opens the settings overlay at PEAK METER.
  integrated->OnMouseDown(60, 120, MouseMod(false, true));
  EXPECT_EQ(w.meter->GetParam(SettingsPage)->Value(), 2.0);
  EXPECT_EQ(w.meter->GetParam(SettingsPanelOpen)->Value(), 1.0);
}

// The hand is a promise that a click does something, so it belongs to the held maximum and not to
// the plain short-term value.
TEST(ReadoutText, HoverCursorOnlyOnResettableReadouts)
{
  MeterWindow w;
  auto* stMax = w.Attach(new ReadoutText(*w.meter, Rect(0, 0, 200, 40), kReadoutShortTermMax));
  auto* st = w.Attach(new ReadoutText(*w.meter, Rect(0, 50, 200, 90), kReadoutShortTerm));
  st->OnMouseOver(10, 60, MouseMod());
  EXPECT_EQ(w.gui->GetCursorType(), kCursorArrow);
  stMax->OnMouseOver(10, 10, MouseMod());
  EXPECT_EQ(w.gui->GetCursorType(), kCursorHand);
  // Leaving must put the arrow back, or the hand would stay over controls that do not set a
  // cursor.
  stMax->OnMouseOut();
  EXPECT_EQ(w.gui->GetCursorType(), kCursorArrow);
}

// The three readouts cover a normal number, an alert colour and an empty value in one picture. The
// loudness range is left unset for the empty case.
TEST(ReadoutText, RendersPillNumberAndUnitAtBothScales)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w;
    LoudnessEngine& e = w.meter->GetEngine();
    w.Attach(new ReadoutText(*w.meter, Rect(0, 0, 240, 44), kReadoutShortTermMax));
    w.Attach(new ReadoutText(*w.meter, Rect(0, 50, 240, 94), kReadoutIntegrated));
    w.Attach(new ReadoutText(*w.meter, Rect(0, 100, 240, 144), kReadoutLoudnessRange));
    e.shortTermMax = -14.26;
    // With the threshold at -14.0 the value -12.0 is red. Focus 0 keeps the plain red (241, 60,
    // 69), since focus 2 would brighten it and the pixel count below would find nothing.
    w.Set(IntegratedAlertMax, -14.0);
    w.Set(ReadoutFocus, 0);
    e.integrated = -12.0;  // above the high threshold: red
    w.Render(240, 150, scale);
    const std::string tag = scale == 1.0f ? "x1" : "x2";
    w.WritePng("readouts_" + tag, Rect(0, 0, 240, 150));

    // The pill: (54, 60, 69) inside, the background outside its inset.
    EXPECT_TRUE(disptest::Near(w.At(30, 22), 54, 60, 69)) << disptest::Describe(w.At(30, 22));
    EXPECT_TRUE(disptest::Near(w.At(10, 22), 26, 28, 32)) << disptest::Describe(w.At(10, 22));
    // Text ink lies left of right - 35 and above bottom - 7.
    EXPECT_GT(w.Ink(Rect(60, 0, 205, 37)), 0);
    // Subtracting the ink of 206 .. 220 from that of 206 .. 240 leaves the strip 220 .. 240, so a
    // unit that reaches a little past 206 is still accepted.
    EXPECT_EQ(w.Ink(Rect(206, 0, 240, 44)) - w.Ink(Rect(206, 0, 220, 44)), 0) << "nothing right of the unit column";
    EXPECT_EQ(w.Ink(Rect(0, 88, 240, 94)), 0) << "nothing below bottom - 7";
    // The red integrated text.
    int red = 0;
    // Coordinates are logical, and half steps visit each pixel once at scale 2 but four times at
    // scale 1. The limit of 10 is therefore a low bar that holds at both scales, not an exact
    // pixel count.
    for (float x = 60; x < 205; x += 0.5f)
      for (float y = 55; y < 88; y += 0.5f)
      {
        // The tolerance of 6 counts only fully covered pixels and leaves out the blended edges of
        // the glyphs.
        const disptest::Pixel p = w.At(x, y);
        if (disptest::Near(p, 241, 60, 69, 6))
          ++red;
      }
    EXPECT_GT(red, 10);
    // The empty loudness range shows only a centred "-".
    EXPECT_GT(w.Ink(Rect(110, 110, 130, 134)), 0);
    // A number or a unit would put ink left of the centre at x = 120, so the blank left part shows
    // that the dash stands alone.
    EXPECT_EQ(w.Ink(Rect(0, 100, 100, 144)), 0);
    // The whole picture is also compared with the stored reference for this scale, which catches
    // shifts that the single points above miss.
    EXPECT_LT(w.DifferenceFromReference("readouts_" + tag, Rect(0, 0, 240, 150)), 0.01);
  }
}

}  // namespace
