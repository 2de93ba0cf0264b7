// The information controls: the preset panel's rows (alerts off left out, relative values and
// units), its placement near the window edge and its fade, the helper text, the recalculation
// tint's alphas, and renders.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/gui/controls/InfoPanels.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;
using namespace ParameterIndex;

namespace {

// Every alert off: each minimum at its range minimum and each maximum at its maximum.
void AllAlertsOff(IPlugBase& plug) {
  for (int index : {IntegratedAlertMin, IntegratedDialAlertMin, LoudnessRangeAlertMin, LoudnessRangeDialAlertMin,
                    PlrAlertMin, MomentaryMaxAlertMin, ShortTermMaxAlertMin, TruePeakMaxAlertMin, ShortTermAlertMin, PsrAlertMin})
    plug.GetParam(index)->Set(plug.GetParam(index)->GetMin());
  for (int index : {IntegratedAlertMax, IntegratedDialAlertMax, LoudnessRangeAlertMax, LoudnessRangeDialAlertMax,
                    PlrAlertMax, MomentaryMaxAlertMax, ShortTermMaxAlertMax, TruePeakMaxTarget, ShortTermAlertMax, PsrAlertMax})
    plug.GetParam(index)->Set(plug.GetParam(index)->GetMax());
}

TEST(InfoPanels, PresetRows) {
  Window w(1.0f, 400, 300);
  AllAlertsOff(w.h.plug);
  auto groups = BuildPresetInfoGroups(w.h.plug);
  EXPECT_TRUE(groups[0].Empty());
  EXPECT_TRUE(groups[1].Empty()) << "only the heading and the target row";

  w.SetParam(IntegratedAlertMax, -22);
  groups = BuildPresetInfoGroups(w.h.plug);
  EXPECT_EQ(groups[0].labels, "INTEGRATED");
  EXPECT_EQ(groups[0].minValues, "");
  EXPECT_EQ(groups[0].maxValues, "-22.0");
  EXPECT_EQ(groups[0].maxUnits, "LUFS");
  w.SetParam(LkfsUnit, 1);
  EXPECT_EQ(BuildPresetInfoGroups(w.h.plug)[0].maxUnits, "LKFS");
  w.SetParam(RelativeScale, 1);
  w.SetParam(LoudnessTarget, -23);
  groups = BuildPresetInfoGroups(w.h.plug);
  EXPECT_EQ(groups[0].maxValues, "1.0");
  EXPECT_EQ(groups[0].maxUnits, "LU");

  w.SetParam(TruePeakMaxTarget, -1);
  w.SetParam(LoudnessRangeAlertMin, 5);
  w.SetParam(ShortTermAlertMin, -30);
  groups = BuildPresetInfoGroups(w.h.plug);
  EXPECT_EQ(groups[0].labels, "INTEGRATED\nLOUDNESS RANGE\nTRUE PEAK HOLD");
  EXPECT_EQ(groups[0].minValues, "\n5.0\n");
  EXPECT_EQ(groups[0].maxValues, "1.0\n\n-1.0");
  EXPECT_EQ(groups[0].maxUnits, "LU\n\ndB") << "true peak in dB, not relative";
  EXPECT_EQ(groups[1].labels, "SHORT TERM");
  EXPECT_EQ(groups[1].minValues, "-7.0");
}

TEST(InfoPanels, HelperText) {
  Window w(1.0f, 400, 300);
  w.h.plug.SetChannelBufferCounts(2, 2);
  const std::string text = DebugInfoText(w.h.plug, nullptr, nullptr);
  EXPECT_EQ(text.substr(0, 41), "HELPER INFORMATION:\n\nLinux Application 64");
  EXPECT_NE(text.find("\nSoftware GUI Rendering\n"), std::string::npos);
  EXPECT_NE(text.find("\nInput Channels: 2\nOutput Channels: 2"), std::string::npos);
}

TEST(InfoPanels, PresetPanelFadesAndStaysInsideTheWindow) {
  for (float s : {1.0f, 2.0f}) {
    Window w(s, 400, 300);
    w.Attach(new ctltest::FillControl(Rect(0, 0, 400, 300), Color(255, 97, 109, 116)));
    auto* info = w.Attach(new PresetTargetsInfo(&w.h.plug, Rect(370, 270, 390, 290)));
    w.SetParam(IntegratedAlertMax, -22);
    w.RepaintAll();
    EXPECT_EQ(info->PanelRect().W(), 0.0f) << "without the pointer only the symbol";
    w.Over(380, 280);
    w.RunMs(400);
    w.RepaintAll();
    EXPECT_GT(info->PanelRect().W(), 100.0f);
    EXPECT_LE(info->PanelRect().R, 400.0f - 40.0f + 0.01f) << "moved left near the edge";
    EXPECT_LE(info->PanelRect().B, 270.0f - 32.0f + 0.01f);
    w.WritePng(s == 1.0f ? "preset-info@1x" : "preset-info@2x");
    w.Leave();
    w.RunMs(700);
    w.RepaintAll();
    EXPECT_EQ(info->PanelRect().W(), 0.0f);
  }
}

// Ink rows of the window's pixels in [x0, x1) that differ from the background colour, as runs of
// consecutive GUI-pixel rows: one run per text line.
std::vector<std::pair<float, float>> InkLines(Window& w, float x0, float x1, float y0, float y1, uint32_t background) {
  std::vector<std::pair<float, float>> lines;
  const float step = 1.0f / w.scale;
  bool inLine = false;
  for (float y = y0; y < y1; y += step) {
    bool ink = false;
    for (float x = x0; x < x1 && !ink; x += step) ink = ctltest::RgbDistance(w.Rgb(x, y), background) > 60;
    if (ink && !inLine) lines.push_back({y, y});
    if (ink) lines.back().second = y;
    inLine = ink;
  }
  return lines;
}

// Each group is drawn as word-wrapped columns: the labels, the two value columns and the two
// unit columns. Every value and unit sits on its label's line, also where a row leaves a column
// empty, at both scales.
TEST(InfoPanels, PresetColumnsKeepTheirRowsOnTheLabelLines) {
  for (float s : {1.0f, 2.0f}) {
    SCOPED_TRACE(s);
    Window w(s, 700, 560);
    const Color panelColor(255, 250, 250, 250);
    w.Attach(new ctltest::FillControl(Rect(0, 0, 700, 560), Color(255, 97, 109, 116)));
    auto* info = w.Attach(new PresetTargetsInfo(&w.h.plug, Rect(340, 520, 360, 540)));
    AllAlertsOff(w.h.plug);
    // Group 1: rows 1 and 3 with a maximum only, row 2 with both, row 4 with a minimum only.
    w.SetParam(IntegratedAlertMax, -22);
    w.SetParam(LoudnessRangeAlertMin, 5);
    w.SetParam(LoudnessRangeAlertMax, 18);
    w.SetParam(PlrAlertMax, 12);
    w.SetParam(TruePeakMaxAlertMin, -9);
    // Group 2: both rows.
    w.SetParam(ShortTermAlertMin, -30);
    w.SetParam(PsrAlertMax, 15);
    info->OnTimerTick();
    w.Over(350, 530);
    w.RunMs(700);
    w.RepaintAll();
    const std::string png = w.WritePng(s == 1.0f ? "preset-info-columns@1x" : "preset-info-columns@2x");
    if (s == 1.0f) { EXPECT_LT(ctltest::ShareDifferingFromReference(w, "preset-info-columns"), 0.002) << png; }
    const Rect p = info->PanelRect();
    ASSERT_GT(p.W(), 200.0f);
    const uint32_t bg = ctltest::Argb(panelColor.R, panelColor.G, panelColor.B) & 0xFFFFFF;
    // Text lines of the label strip: target row, separator, group heading, four rows,
    // separator, group heading, two rows.
    const auto labels = InkLines(w, p.L, p.L + 60, p.T, p.B, bg);
    ASSERT_EQ(labels.size(), 11u);
    // Across the whole panel the same lines (and the centred heading above them): values and
    // units neither add lines of their own nor stretch a label's line.
    const auto all = InkLines(w, p.L, p.R, p.T, p.B, bg);
    ASSERT_EQ(all.size(), 12u);
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_NEAR(all[i + 1].first, labels[i].first, 2.0) << "line " << i;
      EXPECT_NEAR(all[i + 1].second, labels[i].second, 3.0) << "line " << i;
    }
    // Which rows have ink in the MIN and the MAX columns (values with their units): the empty
    // entries keep their lines.
    auto inkOn = [&](size_t line, float from, float to) {
      const auto band = InkLines(w, p.L + from * p.W(), p.L + to * p.W(), labels[line].first - 1, labels[line].second + 1, bg);
      return !band.empty();
    };
    const size_t rows[] = {3, 4, 5, 6, 9, 10};
    const bool hasMin[] = {false, true, false, true, true, false};
    const bool hasMax[] = {true, true, true, false, false, true};
    for (size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(inkOn(rows[k], 0.6f, 0.78f), hasMin[k]) << "row line " << rows[k];
      EXPECT_EQ(inkOn(rows[k], 0.8f, 1.0f), hasMax[k]) << "row line " << rows[k];
    }
  }
}

TEST(InfoPanels, RecalculationTint) {
  Window w(1.0f, 200, 200);
  w.Attach(new ctltest::FillControl(Rect(0, 0, 200, 200), Color(255, 0, 0, 0)));
  auto* tint = w.Attach(new RecalculateReadoutsBackground(&w.h.plug, Rect(20, 20, 180, 180)));
  w.SetParam(SelectionStart, -1);
  w.SetParam(SelectionEnd, -1);
  w.RepaintAll();
  EXPECT_EQ(w.Rgb(100, 100), 0u);
  w.SetParam(SelectionStart, 3);
  w.RepaintAll();
  w.RunMs(400);
  w.RepaintAll();
  EXPECT_DOUBLE_EQ(tint->Tint().GetValue(), 1.0);
  // Fill alpha 12, outline alpha 51 over black.
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(100, 100), ctltest::Argb(101 * 12 / 255, 148 * 12 / 255, 245 * 12 / 255) & 0xFFFFFF), 1);
  EXPECT_LE(ctltest::RgbDistance(w.Rgb(20, 100), ctltest::Argb((101 * 51 + 101 * 12 * (255 - 51) / 255) / 255, (148 * 51 + 148 * 12 * (255 - 51) / 255) / 255, (245 * 51 + 245 * 12 * (255 - 51) / 255) / 255) & 0xFFFFFF), 2);
}

}  // namespace
