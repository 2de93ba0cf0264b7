// The preset menu on the meter object itself: a real measurement is protected by the reset
// confirmation, and YES clears it through the meter's own handler.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/core/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/PresetCatalogue.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;

namespace {

// Attaches a recording message box and a preset menu to the GUI of a real meter, then feeds audio
// so that a change of gate has a measurement to lose. SelectItem returns false while the question
// is open and leaves the parameters alone. The test plays the user through Answer on the box: NO
// keeps the history, YES applies the preset and clears it.
class PresetMenuOnMeterTest : public menutest::ProductFolderTest {
protected:
  void SetUp() override {
    ProductFolderTest::SetUp();
    meter = std::make_unique<Vantrel_Loudness_Meter>();
    IGraphics* gui = meter->GetGUI();
    ASSERT_NE(gui, nullptr);
    box = static_cast<menutest::RecordingMessageBox*>(gui->AttachControl(new menutest::RecordingMessageBox()));
    gui->SetMessageBoxControl(box);
    gui->SetUseMessageBoxControl(true);
    menu = static_cast<StandardDropDownMenu*>(gui->AttachControl(new StandardDropDownMenu(
        meter->GetPresetCatalogue(), Rect(160, 565, 300, 595))));
  }
  // Two seconds of a stereo 1 kHz tone through the meter's own feed.
  void Measure() {
    const int frames = 2 * 44100;
    std::vector<double> left(frames), right(frames);
    // Both channels get the same sine with a peak of 0.1, about -20 dBFS, over 88200 samples, so
    // there is signal to measure.
    for (int i = 0; i < frames; ++i) left[i] = right[i] = 0.1 * std::sin(2 * M_PI * 1000.0 * i / 44100.0);
    double* inputs[2] = {left.data(), right.data()};
    meter->FeedMeter(inputs, frames, 2);
  }
  double Value(int index) { return meter->GetParam(index)->Value(); }

  std::unique_ptr<Vantrel_Loudness_Meter> meter;
  // Both pointers are borrowed: the GUI owns its attached controls, so they are valid only while
  // meter lives.
  menutest::RecordingMessageBox* box = nullptr;
  StandardDropDownMenu* menu = nullptr;
};

}  // namespace

TEST_F(PresetMenuOnMeterTest, ConfirmationProtectsARealMeasurement) {
  ASSERT_TRUE(menu->SelectItem(5));  // AGCOM: 8 LU gate
  EXPECT_EQ(Value(IntegratedGate), 1);
  Measure();
  ASSERT_GT(meter->GetEngine().HistoryLength10ms(), 0);

  EXPECT_FALSE(menu->SelectItem(1));  // EBU R128: 10 LU gate
  ASSERT_EQ(box->requests.size(), 1u);
  EXPECT_EQ(box->Last().caption, "WARNING");
  EXPECT_EQ(Value(IntegratedGate), 1);
  EXPECT_EQ(Value(PresetIndex), 5);
  box->Answer(kMBResultNo);
  EXPECT_GT(meter->GetEngine().HistoryLength10ms(), 0);

  // NO dropped the pending choice, so the preset must be selected again before YES has anything to
  // apply.
  EXPECT_FALSE(menu->SelectItem(1));
  box->Answer(kMBResultYes);
  EXPECT_EQ(Value(IntegratedGate), 2);
  EXPECT_EQ(Value(LoudnessTarget), -23);
  EXPECT_EQ(Value(PresetIndex), 1);
  EXPECT_EQ(meter->GetEngine().HistoryLength10ms(), 0) << "YES clears the measurement";
  EXPECT_EQ(menu->GetSelectedPresetName(), "EBU R128");
}
