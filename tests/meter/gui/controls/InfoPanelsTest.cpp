// The information controls: the preset panel's rows (alerts off left out, relative values and
// units), its placement near the window edge and its fade, the helper text, the recalculation
// tint's alphas, and renders.
#include <gtest/gtest.h>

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
