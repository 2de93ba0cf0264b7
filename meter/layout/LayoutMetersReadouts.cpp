// Loudness meter bars, the focus rectangle, the readouts and the measurement buttons.
#include "meter/layout/GuiLayoutBuilder.h"

#include <memory>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/ReadoutTable.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/displays/graphs/RecalculateLoadingAnimation.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/gui/controls/InfoPanels.h"
#include "meter/gui/controls/ParameterSwitches.h"
#include "meter/gui/controls/PopupWindows.h"
#include "meter/gui/controls/TransportControls.h"
#include "meter/gui/displays/LoudnessMeterBars.h"
#include "meter/gui/displays/MeterScaleControls.h"
#include "meter/gui/displays/PeakMeterBars.h"
#include "meter/gui/displays/ReadoutText.h"
#include "meter/gui/displays/ResetSwitch.h"
#include "meter/gui/displays/ShapeControls.h"
#include "meter/gui/displays/TextControls.h"
#include "meter/gui/displays/graphs/GraphSelection.h"
#include "meter/gui/displays/graphs/RecalculateSelectionIndicator.h"

using namespace ParameterIndex;

namespace
{
const Color kLabel{255, 250, 250, 250};

// The two tips are shared by the meter bar layouts, so the same kind of bar explains itself
// identically in each of them.
constexpr const char* kMomentaryTip = "This meter displays the momentary loudness.";
constexpr const char* kShortTermTip = "This meter displays the short-term loudness.";
}  // namespace

// Attach order is drawing order here: backgrounds first, then the bars, the focus panel with its
// rectangle, the readouts and finally the buttons. Attaching the focus panel after the readouts
// would cover them. Everything goes into one column group on the root, spanning 340 to 660 across
// and 50 to 555 down.
void GuiLayoutBuilder::BuildMetersReadouts()
{
  ControlGroup* column = BeginGroup(mGroups.root, {kAnchorMoveWithTop, kAnchorBottomEdge});
  mGroups.readouts = column;
  Attach(new VantrelTransparentWindow(Rect(340, 50, 660, 555)), {kAnchorBottomEdge});
  Attach(new RecalculateReadoutsBackground(&mMeter.Plug(), Rect(340, 50, 660, 555)), {kAnchorBottomEdge},
         "The background color will indicate that the recalculate function is active and all readouts are frozen.");
  AttachMeterBarLayouts(column);
  // The focus panel lies under the readouts.
  Attach(new RoundedRect(Rect(490, 60, 650, 340), Color(255, 0x36, 0x3C, 0x45), 2.0),
         {kAnchorTopProportional, kAnchorBottomProportional});
  // Uses the same rect and the same proportional anchors as the rounded panel before it, so the
  // two stay aligned when the window is resized. Change both together.
  Attach(new FocusRect(mMeter, Rect(490, 60, 650, 340), Color(255, 94, 104, 119), 2.0),
         {kAnchorTopProportional, kAnchorBottomProportional});
  AttachReadouts(column);
  AttachMeasurementButtons();
  EndGroup(column);
}

// Fills meterBarTypes slots 0 to 4 with five alternative layouts of the same area. They overlap,
// so they are meant to be switched between, not shown together. The bars, the scale lines and the
// range meter all span 60 to 465; moving one without the others would put the bars out of step
// with the scale.
void GuiLayoutBuilder::AttachMeterBarLayouts(ControlGroup* column)
{
  auto letter = [&](const char* text, const Rect& r) {
    Attach(new TextDraw(mMeter, text, 9, kLabel, r, 1, 2, false, false, false), {kAnchorBottomEdge});
  };
  auto unit = [&](const Rect& r) { Attach(new TextDrawBelowMeter(mMeter, 15, kLabel, r), {kAnchorMoveWithBottom}); };
  // Attaches the scale text and two line strips, each 10 wide, then returns the rect for the
  // loudness range meter without attaching it, which leaves the caller to decide when that is
  // drawn. For scale(390, 445, 400, 445) the strips cover 390 to 400 and 445 to 455, and the
  // returned rect fills the gap from 400 to 445 exactly.
  auto scale = [&](float leftLine, float rightLine, float lraLeft, float lraRight) {
    Attach(new MeterText(mMeter, Rect(360, 50, 385, 475)), {kAnchorBottomEdge});
    Attach(new MeterLines(mMeter, Rect(leftLine, 60, leftLine + 10, 465)), {kAnchorBottomEdge});
    Attach(new MeterLines(mMeter, Rect(rightLine, 60, rightLine + 10, 465)), {kAnchorBottomEdge});
    return Rect(lraLeft, 60, lraRight, 465);
  };
  // Called after the bars are attached, so the range meter is drawn over them; its rect encloses
  // theirs.
  auto lra = [&](const Rect& r) { Attach(new LraMeter(mMeter, r), {kAnchorBottomEdge}); };

  // M, S (TRIANGLE)
  ControlGroup* triangle = BeginGroup(column, {kAnchorBottomEdge});
  mGroups.meterBarTypes[0] = triangle;
  Attach(new LoudnessMeterBar(mMeter, Rect(410, 60, 435, 465), kReadoutMomentary), {kAnchorBottomEdge}, kMomentaryTip);
  // The rect is kept in a variable so that the triangle can be attached between the scale and the
  // range meter. The other layouts pass the result of scale straight to lra.
  const Rect triangleLra = scale(390, 445, 400, 445);
  // Stands to the right of the second line strip, which ends at 455, and reaches 5 beyond the bars
  // at both ends: 55 to 470 against 60 to 465.
  Attach(new MeterTriangle(mMeter, Rect(460, 55, 475, 470), 14.0f), {kAnchorBottomEdge},
         "The triangle on this meter indicates the short-term loudness.");
  lra(triangleLra);
  letter("M", Rect(410, 60, 435, 480));
  unit(Rect(365, 480, 480, 510));
  EndGroup(triangle);

  // M, D, S
  ControlGroup* mds = BeginGroup(column, {kAnchorMoveWithLeft, kAnchorBottomEdge});
  mGroups.meterBarTypes[1] = mds;
  Attach(new LoudnessMeterBar(mMeter, Rect(410, 60, 420, 465), kReadoutMomentary), {kAnchorBottomEdge}, kMomentaryTip);
  Attach(new LoudnessMeterBar(mMeter, Rect(440, 60, 450, 465), kReadoutShortTerm), {kAnchorBottomEdge}, kShortTermTip);
  // Fills the space between the two loudness bars exactly: M ends at 420, D runs from 420 to 440
  // and S starts at 440. Widening one bar means moving its neighbours.
  Attach(new DynamicRangeMeter(mMeter, Rect(420, 60, 440, 465)), {kAnchorBottomEdge}, "This meter displays the dynamic range.");
  lra(scale(390, 460, 400, 460));
  unit(Rect(390, 480, 470, 510));
  letter("M", Rect(410, 60, 420, 480));
  letter("D", Rect(425, 60, 435, 480));
  letter("S", Rect(440, 60, 450, 480));
  EndGroup(mds, true);

  // M, S
  ControlGroup* ms = BeginGroup(column, {kAnchorBottomEdge});
  mGroups.meterBarTypes[2] = ms;
  Attach(new LoudnessMeterBar(mMeter, Rect(410, 60, 425, 465), kReadoutMomentary), {kAnchorBottomEdge}, kMomentaryTip);
  Attach(new LoudnessMeterBar(mMeter, Rect(435, 60, 450, 465), kReadoutShortTerm), {kAnchorBottomEdge}, kShortTermTip);
  lra(scale(390, 460, 400, 460));
  letter("M", Rect(410, 60, 425, 480));
  letter("S", Rect(435, 60, 450, 480));
  unit(Rect(375, 480, 485, 510));
  EndGroup(ms);

  // MOMENTARY, SHORT TERM: one wide bar each.
  const struct
  {
    // One row for each single-bar layout. The order of the rows decides the slot, since the loop
    // below derives it from the index.
    int32_t kind;
    const char* letter;
    const char* tooltip;
  } singles[] = {{kReadoutMomentary, "M", kMomentaryTip}, {kReadoutShortTerm, "S", kShortTermTip}};
  for (int i = 0; i < 2; ++i)
  {
    ControlGroup* single = BeginGroup(column, {kAnchorBottomEdge});
    // Continues after the three layouts above: i = 0 puts momentary in slot 3, and i = 1 puts
    // short-term in slot 4.
    mGroups.meterBarTypes[static_cast<size_t>(3 + i)] = single;
    Attach(new LoudnessMeterBar(mMeter, Rect(410, 60, 435, 465), singles[i].kind), {kAnchorBottomEdge}, singles[i].tooltip);
    lra(scale(390, 445, 400, 445));
    letter(singles[i].letter, Rect(410, 60, 435, 480));
    unit(Rect(365, 480, 480, 510));
    EndGroup(single);
  }
}

// Lays the readouts out in rows, each value 30 high with its caption directly below. Groups that
// replace one another use the same rows, while readouts attached straight to the column stay
// whichever group is shown. The returned pointers are stored in mControls so that single readouts
// can be reached after the build.
void GuiLayoutBuilder::AttachReadouts(ControlGroup* column)
{
  IPlugBase* plug = &mMeter.Plug();
  // Only the top edge varies. The caption belongs 30 further down, so a value at 65 has its
  // caption at 95 and one at 120 has it at 150.
  auto readout = [&](float top, int32_t id, const char* tooltip) {
    return Attach(new ReadoutText(mMeter, Rect(480, top, 660, top + 30), id), {kAnchorCenterVertical}, tooltip);
  };
  // The caption of a readout's row of the readout table, under it.
  auto caption = [&](int32_t id, float top) {
    // The definition is dereferenced directly, so the id must be one that has a row in the readout
    // table.
    Attach(new TextDraw(mMeter, GetReadoutDefinition(id)->caption, 12, kLabel, Rect(480, top, 660, top + 20), 1, 1, true,
                        false, false),
           {kAnchorCenterVertical});
  };
  constexpr const char* kIntegratedTip =
      "This readout displays the relative gated loudness averaged over the entire measurement.";
  constexpr const char* kRangeTip =
      "This readout displays the difference between the quietest and loudest parts of the entire measurement.";

  // The first slot: short-term, or integrated while the dialogue readouts keep it.
  mGroups.shortTermReadout = BeginGroup(column, {kAnchorBottomEdge});
  // The same rect is repeated in each of the interchangeable readout groups and matches the
  // column's own background. Keep them equal when resizing the column.
  Attach(new VantrelTransparentWindow(Rect(340, 50, 660, 555)), {kAnchorBottomEdge});
  caption(kReadoutShortTerm, 95);
  mControls.topShortTerm = readout(65, kReadoutShortTerm, "This readout displays the loudness averaged over a 3-second interval.");
  EndGroup(mGroups.shortTermReadout);

  mGroups.integratedReadout = BeginGroup(column, {kAnchorBottomEdge});
  Attach(new VantrelTransparentWindow(Rect(340, 50, 660, 555)), {kAnchorBottomEdge});
  caption(kReadoutIntegrated, 95);
  // Shares the row at 65 with the short-term readout of the previous group, so only one of the two
  // groups should be visible at a time.
  mControls.topIntegrated = readout(65, kReadoutIntegrated, kIntegratedTip);
  EndGroup(mGroups.integratedReadout, true);

  // Belongs to the column and not to a group: it sits at 175, between the rows at 120 and 230 that
  // the normal and dialogue groups exchange, and stays in place when they swap.
  mControls.loudnessRange = readout(175, kReadoutLoudnessRange, kRangeTip);
  caption(kReadoutLoudnessRange, 205);

  mGroups.normalReadouts = BeginGroup(column, {kAnchorBottomEdge});
  Attach(new VantrelTransparentWindow(Rect(340, 50, 660, 555)), {kAnchorBottomEdge});
  // A second integrated readout with the same id as the one in the top row. This one goes away
  // with the normal group when the dialogue readouts take its rows, and the top one can then stand
  // in for it.
  mControls.integrated = readout(120, kReadoutIntegrated, kIntegratedTip);
  caption(kReadoutIntegrated, 150);
  mControls.psr = readout(230, kReadoutPsr,
                          "This readout displays the difference between the true peak and loudness averaged over a 3-second interval.");
  caption(kReadoutPsr, 260);
  EndGroup(mGroups.normalReadouts);

  mGroups.dialReadouts = BeginGroup(column, {kAnchorBottomEdge});
  Attach(new VantrelTransparentWindow(Rect(340, 50, 660, 555)), {kAnchorBottomEdge});
  mControls.dialIntegrated = readout(120, kReadoutDialIntegrated,
                                     "This readout displays the dialog gated loudness averaged over the entire measurement.");
  // Takes the caption position under the row at 120 (120 + 30 = 150) but is a control class of its
  // own instead of a table caption, and its pointer is kept.
  mControls.dialCaption = Attach(new TextDrawPercentageDI(mMeter, 12, kLabel, Rect(480, 150, 660, 170)), {kAnchorCenterVertical});
  // Reuses the row at 230 that holds PSR in the normal group.
  mControls.dialLoudnessRange = readout(230, kReadoutDialLoudnessRange, kRangeTip);
  caption(kReadoutDialLoudnessRange, 260);
  EndGroup(mGroups.dialReadouts);

  // From here down the readouts are attached to the column again, below the rows that swap.
  mControls.plr = readout(285, kReadoutPlr,
                          "This readout, also known as the peak-to-loudness ratio, displays the average dynamics by showing the difference between the maximum true peak and integrated loudness.");
  caption(kReadoutPlr, 315);
  mControls.momentaryMax = readout(355, kReadoutMomentaryMax, "Holds the maximum momentary loudness value.");
  caption(kReadoutMomentaryMax, 385);
  mControls.shortTermMax = readout(405, kReadoutShortTermMax, "Holds the maximum short-term loudness value.");
  caption(kReadoutShortTermMax, 435);
  mControls.truePeakMax = readout(455, kReadoutTruePeakMax, "Holds the maximum true peak value.");
  // Occupies the place where the true peak caption would be: 455 + 30 = 485. That is why this row
  // has no caption call.
  mControls.clipIndicator = Attach(new ClippingChannelIndicator(mMeter, Rect(480, 485, 660, 505)), {kAnchorCenterVertical});
  (void)plug;
}

void GuiLayoutBuilder::AttachMeasurementButtons()
{
  IPlugBase* plug = &mMeter.Plug();
  // The text buttons are 20 high from 515 and the round-sized ones 30 high from 510, so all of
  // them are centred on 525.
  mControls.autoReset = Attach(new ToogleButton(plug, Rect(515, 515, 575, 535), AutoReset, "AUTO", false),
                               {kAnchorMoveWithBottom}, "Click this button to automatically clear all measurements.");
  mControls.playPause = Attach(new PlayPauseSwitch(plug, Rect(365, 510, 395, 540)), {kAnchorMoveWithBottom},
                               "Click this button to pause and unpause measurements.");
  Attach(new ToogleButton(plug, Rect(415, 515, 475, 535), PauseIntegratedAndLra, "INT-LRA", true), {kAnchorMoveWithBottom},
         "Click this button to pause integrated and loudness range measurements.");
  mControls.reset = Attach(new ResetSwitch(mMeter, mControls.peakBars, Rect(595, 510, 625, 540)), {kAnchorMoveWithBottom},
                           "Click this button to clear all measurements.");
  // The selection is created by whichever build step needs it first and reused afterwards.
  // Creating it unconditionally would separate these controls from any that already use the
  // existing one.
  if (!mViews.selection)
    mViews.selection = std::make_shared<GraphSelection>(mMeter);
  // Dereferences the selection, so the check above has to come first.
  Attach(new RecalculateSelectionIndicator(mMeter, *mViews.selection, Rect(350, 485, 495, 505)), {kAnchorMoveWithBottom},
         "This will indicate the recalculate selection timecode. Pro tip: While the readouts are frozen, the meter is analyzing in the background and you can return to live metering by clearing the selection.");
  AttachRecalculateLoadingAnimation();
}

void GuiLayoutBuilder::AttachRecalculateLoadingAnimation()
{
  // The recalculation spinner over the meter's selection (the graphs share the same selection).
  if (!mViews.selection)
    mViews.selection = std::make_shared<GraphSelection>(mMeter);
  // Placed in the top right corner of the column, whose right edge is 660 and top edge 50. The
  // check before it repeats the one in AttachMeasurementButtons, so this method does not depend on
  // its caller having created the selection.
  mControls.recalculationSpinner =
      Attach(new RecalculateLoadingAnimation(Rect(630, 50, 660, 80), *mViews.selection), {kAnchorCenterVertical});
}
