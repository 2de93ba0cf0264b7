// The built-in presets and preset application: every preset writes the values and defaults of
// its delivery standard; a preset that would change how a running measurement is computed
// asks first; user presets that cannot be read leave the settings alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/PresetCatalogue.h"
#include "meter/presets/StoredFileContainer.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

// The expected figures, written out independently of the program's table: id, target, blue,
// gray, true peak, relative gate, unit, transition, short-term alert max, DR target,
// integrated alert max, integrated alert min, integrated DIAL alert max, PLR alert max, DIAL
// readouts, DIAL gate, short label.
struct Expected {
  // The id is what the menu and PresetIndex use. It is not the row number: EBU R128 has id 1 but
  // stands in row 2.
  int id;
  double target, blue, gray, tp, gate, unit, transition, stMax, dr, intMax, intMin, dialMax, plrMax;
  int dial, dialGate;
  const char* caption;
};

// Rows follow the menu order, which the reverse walk below relies on. A test also picks row 2
// directly for EBU R128, so inserting or moving rows near the top changes what that test expects.
const Expected kExpected[] = {
    {29, -23, -23, -70, -1, -10, 0, 0, 30, 16, 30, -70, 30, 100, 0, 0, "DEFAULT"},
    {0, -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, 0, 0, "BS.1770-4"},
    {1, -23, -23, -70, -1, -10, 0, 0, 30, 16, -23, -70, 30, 100, 0, 0, "EBU R128"},
    {13, -23, -23, -70, -1, -10, 0, 0, -18, 16, -23, -70, 30, 100, 0, 0, "EBU S1"},
    {2, -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, 0, 0, "ATSC A/85"},
    {38, -24, -24, -70, -2, -10, 1, 0, 30, 16, 30, -70, -24, 100, 1, 0, "ATSC A/85 DIAL"},
    {3, -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, 0, 0, "OP-59"},
    {4, -24, -24, -70, -1, -10, 1, 0, 30, 16, -24, -70, 30, 100, 0, 0, "ARIB TR-B32"},
    {5, -24, -24, -70, -2, -8, 0, 0, 30, 16, -24, -70, 30, 100, 0, 0, "AGCOM 219/09/CSP"},
    {11, -24, -24, -70, -1, -10, 0, 1, 30, 16, -24, -70, 30, 100, 0, 0, "ASWG HOME"},
    {12, -18, -18, -70, -1, -10, 0, 1, 30, 12, -18, -70, 30, 100, 0, 0, "ASWG PORT"},
    {36, -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, 1, 0, "1770-1 DI"},
    {37, -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, 1, 1, "1770-2 DI"},
    {6, -18, -16, -20, -1, -10, 0, 0, 30, 10, -16, -20, 30, 100, 0, 0, "AES STREAMING"},
    {35, -18, -16, -20, -1, -10, 0, 0, -13, 10, -16, -20, 30, 100, 0, 0, "AES SHORT"},
    {7, -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, 0, 0, "SPOTIFY"},
    {25, -11, -11, -70, -2, -10, 0, 2, 30, 6, -11, -70, 30, 100, 0, 0, "SPOTIFY LOUD"},
    {8, -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, 0, 0, "YOUTUBE"},
    {9, -16, -16, -70, -1, -10, 0, 1, 30, 8, -16, -70, 30, 100, 0, 0, "APPLE MUSIC"},
    {24, -16, -16, -70, -1, -10, 0, 1, 30, 10, -16, -70, 30, 100, 0, 0, "APPLE PODCAST"},
    {10, -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, 0, 0, "TIDAL"},
    {30, -15, -15, -70, -1, -10, 0, 2, 30, 8, -15, -70, 30, 100, 0, 0, "DEEZER"},
    {28, -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, 1, 0, "NETFLIX"},
    {31, -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, 1, 0, "HBO"},
    {32, -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, 1, 0, "DISNEY+"},
    {26, -14, -14, -70, -2, -10, 0, 0, 30, 8, -14, -19, 30, 100, 0, 0, "AMAZ MUSIC"},
    {27, -14, -14, -70, -2, -10, 0, 0, 30, 10, -14, -19, 30, 100, 0, 0, "AMAZ ALEXA"},
    {33, -18, -18, -70, -1, -10, 0, 2, 30, 10, -18, -70, 30, 100, 0, 0, "EBU S2"},
    {34, -16, -16, -70, -1, -10, 0, 2, 30, 15, -16, -70, 30, 15, 0, 0, "EBU S2 MUSIC"},
};

class BuiltInPresetsTest : public menutest::ProductFolderTest {};

// Writes value and default (the writer rule) of every column, plus the fixed values.
void ExpectPresetApplied(MenuTestPlug& plug, const Expected& e) {
  SCOPED_TRACE(e.caption);
  // Two columns feed more than one parameter. The short-term maximum is expected in both
  // short-term alerts. The gate column gives the relative gate itself and also picks the gate
  // type: AGCOM's -8 expects IntegratedGate 1, while the -10 of the other rows expects 2.
  const std::pair<int, double> written[] = {
      {LoudnessTarget, e.target}, {LoudnessColorThresholdBlue, e.blue}, {LoudnessColorThresholdGray, e.gray},
      {TruePeakMaxTarget, e.tp}, {RelativeGateLu, e.gate}, {LkfsUnit, e.unit},
      {LoudnessColorTransition, e.transition}, {ShortTermAlertMax, e.stMax}, {ShortTermMaxAlertMax, e.stMax},
      {DynamicRangeTarget, e.dr}, {IntegratedAlertMax, e.intMax}, {IntegratedAlertMin, e.intMin},
      {IntegratedDialAlertMax, e.dialMax}, {PlrAlertMax, e.plrMax}, {DialReadouts, double(e.dial)},
      {DialGate, double(e.dialGate)}, {IntegratedGate, e.gate == -8 ? 1.0 : 2.0}};
  for (const auto& [index, value] : written) {
    EXPECT_DOUBLE_EQ(plug.Value(index), value) << "value of " << index;
    // Checking the default as well as the value matters, because a later reset to defaults has to
    // return to the preset and not to the factory figures.
    EXPECT_DOUBLE_EQ(plug.Default(index), value) << "default of " << index;
  }
  // From here on the expected figures are the same for every preset, so they have no column in the
  // table.
  EXPECT_EQ(plug.Value(GateDisabled), 0.0);
  EXPECT_EQ(plug.Value(MomentaryWindowMs), 400.0);
  EXPECT_EQ(plug.Value(ShortTermWindowMs), 3000.0);
  // Compared with its own default, since the table names no figure for it.
  EXPECT_EQ(plug.Value(DialRelativeThreshold), plug.Default(DialRelativeThreshold));
  EXPECT_EQ(plug.Value(PresetModified), 0.0);
  EXPECT_EQ(plug.Value(PresetIndex), e.id);
}

}  // namespace

TEST_F(BuiltInPresetsTest, EveryPresetWritesItsValuesAndDefaults) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  // A preset added to the program without a row here fails at once, and the loop below cannot run
  // past the table.
  ASSERT_EQ(std::size(kExpected), static_cast<size_t>(kBuiltInPresetCount));
  // Applied one after the other, in reverse menu order, so every preset starts from another's
  // values and defaults.
  for (int i = kBuiltInPresetCount - 1; i >= 0; --i) {
    // Selection goes by the row's id, never by the loop index.
    const Expected& e = kExpected[i];
    ASSERT_TRUE(menu->SelectItem(e.id));
    ExpectPresetApplied(plug, e);
    // The caption is asked for only after a frame update, here and in the modified mark test, so
    // it reflects the latest parameter values.
    menu->UpdateFrame();
    EXPECT_EQ(menu->ResolveCaption(), e.caption) << "no modified mark after applying";
  }
  // AGCOM changes the gate type on the way in and out, yet no question appears, because nothing
  // has been measured in this test.
  EXPECT_EQ(plug.box->requests.size(), 0u);
}

TEST_F(BuiltInPresetsTest, PresetResetsUnwrittenAlertsAndMovesDefaults) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  plug.Set(ShortTermAlertMin, -20);
  // Flips a switch that is 0 or 1, so it differs from its default whichever way that is set.
  plug.Set(LoudnessColorPurpleEnabled, 1 - plug.Default(LoudnessColorPurpleEnabled));
  plug.Set(PsrAlertMax, 12);
  plug.Set(LoudnessColorThresholdGreen, -30);  // not a preset column and not an alert: kept
  ASSERT_TRUE(menu->SelectItem(7));            // SPOTIFY
  EXPECT_EQ(plug.Value(ShortTermAlertMin), plug.Default(ShortTermAlertMin));
  EXPECT_EQ(plug.Value(LoudnessColorPurpleEnabled), plug.Default(LoudnessColorPurpleEnabled));
  EXPECT_EQ(plug.Value(PsrAlertMax), plug.Default(PsrAlertMax));
  EXPECT_EQ(plug.Value(LoudnessColorThresholdGreen), -30);
  // The default moved with the preset: a later reset to defaults yields SPOTIFY's target.
  plug.Set(LoudnessTarget, -20);
  // Gives -14 and not DEFAULT's -23, which shows that selecting SPOTIFY replaced the default along
  // with the value.
  menu->ResetAllToDefaults();
  EXPECT_EQ(plug.Value(LoudnessTarget), -14);
}

TEST_F(BuiltInPresetsTest, ModifiedMarkFollowsPresetControlledParameters) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(1));
  // These two take normalized positions, not plain values. Presets write both the unit and the
  // dynamic range target, but a user's change to either leaves the caption without a mark.
  plug.SetParamFromGui(LkfsUnit, 1.0);
  plug.SetParamFromGui(DynamicRangeTarget, 0.5);
  menu->UpdateFrame();
  EXPECT_EQ(menu->ResolveCaption(), "EBU R128");
  // The loudness target does count as a change to the preset, so this edit puts the asterisk in
  // front of the caption.
  plug.SetParamFromGui(LoudnessTarget, 0.3);
  menu->UpdateFrame();
  EXPECT_EQ(menu->ResolveCaption(), "*EBU R128");
  EXPECT_EQ(plug.Value(PresetModified), 1.0);

  // DEFAULT is the exception in the caption only: PresetModified still becomes 1, but no asterisk
  // is shown.
  ASSERT_TRUE(menu->SelectItem(29));
  plug.SetParamFromGui(LoudnessTarget, 0.3);
  menu->UpdateFrame();
  EXPECT_EQ(menu->ResolveCaption(), "DEFAULT");
  EXPECT_EQ(plug.Value(PresetModified), 1.0);
}

TEST_F(BuiltInPresetsTest, GateChangeWithMeasurementAsksAndNoRestoresEverything) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(5));  // AGCOM: IntegratedGate 1
  plug.Measure();
  // Without recorded history the menu would apply the preset at once, so the question would never
  // come up.
  ASSERT_GT(plug.engine.HistoryLength10ms(), 0);
  // Taken before the selection, these copies show that neither the question nor the answer NO
  // writes a value or a default.
  const std::vector<double> values = plug.Values();
  const std::vector<double> defaults = plug.Defaults();

  // Going from gate type 1 to 2 changes how the running measurement is computed. The selection
  // returns false because the preset is only held back until the box is answered.
  EXPECT_FALSE(menu->SelectItem(1));  // EBU R128: IntegratedGate 2
  ASSERT_EQ(plug.box->requests.size(), 1u);
  EXPECT_EQ(plug.box->Last().caption, "WARNING");
  EXPECT_EQ(plug.box->Last().type, kMBYesNo);
  EXPECT_EQ(plug.box->Last().text,
            "Applying \"EBU R128\" preset requires clearing all measurements.\n"
            "Confirm reset and apply new preset?");
  EXPECT_TRUE(menu->IsConfirmationPending());
  EXPECT_EQ(plug.Values(), values);
  EXPECT_EQ(plug.Defaults(), defaults);

  ASSERT_TRUE(plug.box->Answer(kMBResultNo));
  EXPECT_FALSE(menu->IsConfirmationPending());
  // An id of -1 means that no preset is waiting, so a later answer has nothing left to apply.
  EXPECT_EQ(menu->GetPendingPresetId(), -1);
  EXPECT_EQ(plug.Values(), values);
  EXPECT_GT(plug.engine.HistoryLength10ms(), 0) << "NO keeps the measurement";
}

TEST_F(BuiltInPresetsTest, YesAppliesSelectsAndClearsTheMeasurement) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(5));
  plug.Measure();
  // False here means not applied yet; the work is done while the YES below is handled.
  EXPECT_FALSE(menu->SelectItem(1));
  ASSERT_TRUE(plug.box->Answer(kMBResultYes));
  // Row 2 of the table is EBU R128, the preset with id 1 that was just confirmed.
  ExpectPresetApplied(plug, kExpected[2]);
  EXPECT_EQ(plug.Value(PresetIndex), 1);
  // The menu holds the normalized form of PresetIndex, so its selection has to move together with
  // the parameter.
  EXPECT_EQ(menu->GetValue(), plug.GetParam(PresetIndex)->GetNormalized());
  EXPECT_EQ(plug.engine.HistoryLength10ms(), 0);
  // The history is cleared through the reset command, sent exactly once and with the GUI as its
  // source.
  EXPECT_EQ(plug.Count(ResetMeasurementsCommand, kParamChangeFromGui), 1);
  EXPECT_FALSE(menu->IsConfirmationPending());
}

TEST_F(BuiltInPresetsTest, NoQuestionWithoutHistoryOrWithoutAChange) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(5));
  // The gate type changes from 1 to 2 just as in the tests above; only the missing history lets it
  // through.
  EXPECT_TRUE(menu->SelectItem(1)) << "empty history: nothing to protect";
  plug.Measure();
  // Now there is history, but both presets use gate type 2, so the measurement stays valid and is
  // kept.
  EXPECT_TRUE(menu->SelectItem(7)) << "EBU R128 to SPOTIFY keeps gate, window and layout";
  EXPECT_EQ(plug.box->requests.size(), 0u);
}

// A layout of 1000 stands for automatic. The comparison has to use the layout it resolves to, not
// the raw number, or 1000 against 1 would count as a change and raise a needless question.
TEST_F(BuiltInPresetsTest, AutomaticLayoutEqualToItsResolutionIsNoChange) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(1));
  plug.Set(ChannelLayout, 1);  // STEREO, what automatic resolves to here
  // User preset ids start at 500 and the files are numbered from 0, so file 0 is selected as 500.
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("stereo", Presets() + "/0"));
  plug.Set(ChannelLayout, 1000);
  plug.Measure();
  EXPECT_TRUE(menu->SelectItem(500));
  // No question does not mean that nothing is written: the automatic setting is replaced by the
  // preset's explicit layout.
  EXPECT_EQ(plug.Value(ChannelLayout), 1);
  EXPECT_EQ(plug.box->requests.size(), 0u);
  plug.Set(ChannelLayout, 3);
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("5.1", Presets() + "/1"));
  plug.Set(ChannelLayout, 1000);
  // Automatic still resolves to 1 and the preset holds 3. The question is left open, so the layout
  // stays at 1000.
  EXPECT_FALSE(menu->SelectItem(501)) << "a real layout change asks";
  EXPECT_EQ(plug.Value(ChannelLayout), 1000);
}

TEST_F(BuiltInPresetsTest, UserPresetLoadsItsValues) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  plug.Set(LoudnessTarget, -31);
  plug.Set(GraphTimeRangeIndex, 7);
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("mine", Presets() + "/4"));
  // Overwrites the target with -23 first, so the -31 seen afterwards has to come from the file.
  ASSERT_TRUE(menu->SelectItem(29));
  EXPECT_EQ(plug.Value(LoudnessTarget), -23);
  ASSERT_TRUE(menu->SelectItem(504));
  EXPECT_EQ(plug.Value(LoudnessTarget), -31);
  EXPECT_EQ(plug.Value(GraphTimeRangeIndex), 7);
  EXPECT_EQ(plug.Value(PresetIndex), 504);
  EXPECT_EQ(plug.Value(PresetModified), 0.0);
}

// A damaged, truncated, foreign or empty preset file is found before anything is reset: the
// error message appears and the current settings (and the selection) stay.
TEST_F(BuiltInPresetsTest, UnreadableUserPresetLeavesSettingsAlone) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("good", Presets() + "/0"));
  const std::string good = menutest::GetFile(Presets() + "/0");
  std::string damaged = good;
  // Changes one byte and keeps the length, so only the check over the contents can reveal the
  // damage.
  damaged[damaged.size() - 3] ^= 0x55;
  // A container whose check matches but whose block announces more values than it holds.
  std::string shortBlock;
  std::string payload(12, '\0');
  payload[4] = 100;  // 100 values announced, none present
  // The program's own writer computes a matching check, so the file passes that stage and has to
  // be refused by the count inside the block.
  ASSERT_TRUE(BuildStoredFileText(20515, "short", payload, shortBlock));
  // Besides the damaged file and the short block, the cases are a file cut by 9 bytes, text with
  // no valid header, an empty file and bare line breaks. They are stored as files 10 to 15 and
  // selected as 510 to 515.
  const std::string cases[] = {damaged, good.substr(0, good.size() - 9), "not a preset at all\n\x01\x02",
                               "", std::string(3, '\n'), shortBlock};
  // A preset other than DEFAULT, so a silent fallback to 29 would show up in the index at the end.
  ASSERT_TRUE(menu->SelectItem(1));
  plug.Set(GraphTimeRangeIndex, 9);
  plug.Set(LoudnessTarget, -19);
  int n = 0;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(n);
    const std::string path = Presets() + "/" + std::to_string(10 + n);
    menutest::PutFile(path, bytes);
    const std::vector<double> before = plug.Values();
    EXPECT_FALSE(menu->SelectItem(510 + n));
    // Each case has to raise exactly one message, so the total grows by one per pass.
    ASSERT_EQ(plug.box->requests.size(), static_cast<size_t>(n + 1));
    EXPECT_EQ(plug.box->Last().text, "An error occurred while reading the preset.");
    EXPECT_EQ(plug.box->Last().caption, "Error");
    EXPECT_EQ(plug.box->Last().type, kMBOk);
    EXPECT_EQ(plug.Values(), before);
    ++n;
  }
  EXPECT_EQ(plug.Value(PresetIndex), 1);
  EXPECT_EQ(plug.Value(LoudnessTarget), -19);
  // A folder where a preset file should be, and a preset that does not exist at all.
  ASSERT_TRUE(CreateFolder(Presets() + "/30"));
  EXPECT_FALSE(menu->SelectItem(530));
  EXPECT_FALSE(menu->SelectItem(531));
  EXPECT_EQ(plug.box->Last().text, "An error occurred while reading the preset.");
  EXPECT_EQ(plug.Value(PresetIndex), 1);
}

TEST_F(BuiltInPresetsTest, IdWithoutPresetReappliesGlobalsAndAlerts) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  ASSERT_TRUE(menu->SelectItem(1));
  plug.Set(TextScalingIndex, 3);
  ASSERT_TRUE(GlobalSettings(plug).SaveParam(TextScalingIndex));
  // The stored value stays 3 while the live one goes back to 0, so a 3 afterwards proves that the
  // global settings were read again.
  plug.Set(TextScalingIndex, 0);
  plug.Set(PsrAlertMax, 12);
  plug.Set(PresetModified, 1);
  // No preset has id 40. The call still succeeds, reloading the global settings and resetting the
  // alerts, but it leaves the modified mark as it was.
  EXPECT_TRUE(menu->ApplyPreset(40));
  EXPECT_EQ(plug.Value(TextScalingIndex), 3);
  EXPECT_EQ(plug.Value(PsrAlertMax), plug.Default(PsrAlertMax));
  EXPECT_EQ(plug.Value(PresetModified), 1.0);
  // A legacy id whose file is missing applies nothing of its own but finishes the load.
  EXPECT_TRUE(menu->ApplyPreset(15));
  EXPECT_EQ(plug.Value(PresetModified), 0.0);
}

TEST_F(BuiltInPresetsTest, StartupIndexIsCheckedBeforeUse) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  // Makes 503 a valid start index. 504 has no file and serves as the counterpart below.
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("kept", Presets() + "/3"));
  UserSettingsStore store(ProductStoreLocation());
  // A stored index is accepted when it names a built-in preset or a user file that exists.
  // Anything else, such as a negative number, the gaps at 17 and 40, or 499 just below the first
  // user id, becomes 29, the DEFAULT preset.
  const std::pair<int, int> cases[] = {{1, 1},     {29, 29}, {38, 38}, {503, 503}, {504, 29},
                                       {40, 29},   {-5, 29}, {499, 29}, {17, 29},  {1000, 29}};
  for (const auto& [stored, expected] : cases) {
    store.SetInt(kDefaultPresetIndexKey, stored);
    EXPECT_EQ(PresetCatalogue::StartupPresetIndex(plug, &store), expected) << stored;
  }
  // Without a settings store there is no index to read, and the result is again 29.
  EXPECT_EQ(PresetCatalogue::StartupPresetIndex(plug, nullptr), 29);
}

TEST_F(BuiltInPresetsTest, StartupPresetAppliesAndClearsTheMark) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  plug.Set(PresetModified, 1);
  // Goes to the catalogue directly, as no menu selection takes place at startup.
  menu->GetCatalogue().ApplyStartupPreset(8);
  EXPECT_EQ(plug.Value(LoudnessTarget), -14);
  EXPECT_EQ(plug.Value(PresetModified), 0.0);
  EXPECT_TRUE(menu->GetLook().CaptionOverride.empty());
}

TEST_F(BuiltInPresetsTest, UnreadableStartupPresetFallsBackToDefault) {
  MenuTestPlug plug;
  StandardDropDownMenu* menu = plug.MakeMenu();
  menutest::PutFile(Presets() + "/3", "20515\nbroken\n00000000\nxx");
  // The index already names the broken preset, so the fallback has to correct the selection as
  // well as load DEFAULT's values, with -23 replacing the -30 set here.
  plug.Set(PresetIndex, 503);
  plug.Set(LoudnessTarget, -30);
  menu->GetCatalogue().ApplyStartupPreset(503);
  EXPECT_EQ(plug.box->Last().text, "An error occurred while reading the preset.");
  EXPECT_EQ(plug.Value(PresetIndex), 29);
  EXPECT_EQ(plug.Value(LoudnessTarget), -23);
  EXPECT_EQ(plug.Value(PresetModified), 0.0);
}
