// GUI resizing: size and scale limits, corner and edge drags applied once per tick, the pixel
// size, the private parameters in the plug-in state, and "GuiScale.ini" written and reread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "kit/GuiTestFixtures.h"
#include "kit/SpecialFiles.h"
#include "support/TestEnv.h"

using vtrtest::HeadlessGui;

namespace {

// Each test gets a data folder of its own, so that "GuiScale.ini" starts absent.
class IGraphicsResizeTest : public ::testing::Test {
protected:
  // Runs before the test body, so the settings path already points into the temporary folder when
  // a MeterGui is built.
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    mOldData = old ? old : "";
    mData = vtrtest::MakeTempDir("resize");
    ASSERT_FALSE(mData.empty());
    setenv("XDG_DATA_HOME", mData.c_str(), 1);
  }
  // If the variable was unset before, it comes back as an empty string, which the XDG base
  // directory rules treat like unset.
  void TearDown() override { setenv("XDG_DATA_HOME", mOldData.c_str(), 1); }

  std::string ScaleFile() const { return mData + "/Vantrel/Vantrel Loudness Meter 2/GuiScale.ini"; }
  // Call this before building a MeterGui, because the scale is read while that is set up. Binary
  // mode keeps the bytes exactly as given.
  void WriteScaleFile(const std::string& text) {
    std::string dir = mData + "/Vantrel";
    std::filesystem::create_directories(dir + "/Vantrel Loudness Meter 2");
    std::ofstream(ScaleFile(), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so a comparison with the expected text fails plainly.
  std::string ReadScaleFile() const {
    std::ifstream in(ScaleFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string mData, mOldData;
};

// A GUI configured as the meter configures it.
struct MeterGui : HeadlessGui {
  IGraphicsResize* resize;
  // With attach false the GUI is left unattached, so a test can still change the settings that
  // take effect in AttachGui.
  explicit MeterGui(bool attach = true) {
    // Added first, so the background is control 0, which later checks rely on.
    Add("bg", Rect(0, 0, 1390, 630));
    resize = new IGraphicsResize(&plug, gui);
    plug.SetResizeControl(resize);
    resize->SetHandleThickness(5);
    resize->SetMinHandleWidth(5);
    resize->SetHandlesEnabled(true);
    resize->SetHandleMode(IGraphicsResize::kHandleBoth);
    // The order is minimum width and height, then maximum width and height. The window then starts
    // at its minimum size.
    resize->SetWindowSizeLimits(1050, 630, 10500, 6300);
    resize->SetWindowSize(1050, 630);
    // Limits are in percent, while SetGuiScale takes a factor: 50 and 400 stand for 0.5 and 4.0.
    resize->SetScaleLimits(50, 400);
    resize->SetCtrlAltScales(true);
    if (attach) plug.AttachGui(gui);
  }
  void Tick() { gui->Tick(); }
};

}  // namespace

TEST_F(IGraphicsResizeTest, CornerDragClampsTheDesignSizeToTheLimits) {
  MeterGui m;
  struct Case {
    float x, y, w, h;
  };
  // The corner's position becomes the design size: 900 x 500 is raised to the minimum, 2000 x 1000
  // fits, and 20000 x 9000 is cut to the maximum.
  for (const Case c : {Case{900, 500, 1050, 630}, Case{2000, 1000, 2000, 1000}, Case{20000, 9000, 10500, 6300}}) {
    m.resize->OnMouseDrag(c.x, c.y, 0, 0, MouseMod(true));
    EXPECT_EQ(m.resize->GetDesignWidth(), c.w);
    EXPECT_EQ(m.resize->GetDesignHeight(), c.h);
  }
  // The limits hold for the corner even while maximised; the edge handles store the raw size.
  m.resize->SetMaximized(true);
  m.resize->OnMouseDrag(900, 500, 0, 0, MouseMod(true));
  EXPECT_EQ(m.resize->GetDesignWidth(), 1050);
  m.resize->GetRightHandle()->OnMouseDrag(900, 0, 0, 0, MouseMod(true));
  EXPECT_EQ(m.resize->GetDesignWidth(), 900);
}

TEST_F(IGraphicsResizeTest, CtrlAltCornerDragScalesWithinTheScaleLimits) {
  MeterGui m;
  const MouseMod ctrlAlt(true, false, false, true, true);
  struct Case {
    float x, y, scale;
  };
  // (x + y) / (1050 + 630) x the scale at the start of the drag.
  for (const Case c : {Case{1260, 756, 1.2f}, Case{4200, 4200, 4.0f}, Case{252, 252, 0.5f}}) {
    // Reset for each case, because the drag multiplies the scale it starts from. The sums 2016,
    // 8400 and 504 over 1680 give 1.2, then 5.0 held at 4.0, then 0.3 raised to 0.5.
    m.resize->SetGuiScale(1.0f);
    m.resize->OnMouseDrag(c.x, c.y, 0, 0, ctrlAlt);
    EXPECT_NEAR(m.resize->GetGuiScale(), c.scale, 1e-6f);
    EXPECT_EQ(m.resize->GetDesignWidth(), 1050) << "scaling keeps the design size";
    EXPECT_NEAR(m.gui->GetGUIScale(), c.scale, 1e-6f);
  }
  // Without Ctrl+Alt the same drag resizes.
  m.resize->SetGuiScale(1.0f);
  // Ctrl is held but Alt is not, so one of the two keys is not enough to scale.
  m.resize->OnMouseDrag(1260, 756, 0, 0, MouseMod(true, false, false, true, false));
  EXPECT_EQ(m.resize->GetGuiScale(), 1.0f);
  EXPECT_EQ(m.resize->GetDesignWidth(), 1260);
}

TEST_F(IGraphicsResizeTest, ScaleLimitsClampTheCurrentScaleAndPixelSizeRoundsHalfAway) {
  MeterGui m(false);
  // Widened first so that a factor of 5 is accepted; narrowing the limits afterwards must then
  // pull the current scale down to 4.
  m.resize->SetScaleLimits(0, 1000);
  m.resize->SetGuiScale(5.0f);
  m.resize->SetScaleLimits(50, 400);
  EXPECT_EQ(m.resize->GetGuiScale(), 4.0f);

  m.gui->SetScreenScale(1.5f);
  m.resize->SetGuiScale(1.0f);
  // Pixel size is design size x GUI scale x screen scale: 1050 x 1.0 x 1.5 = 1575 and 630 x 1.5 =
  // 945.
  EXPECT_EQ(m.resize->GetPixelWidth(), 1575);
  EXPECT_EQ(m.resize->GetPixelHeight(), 945);
  m.resize->SetGuiScale(1.1f);
  EXPECT_EQ(m.resize->GetPixelWidth(), 1733) << "1732.5 rounds up";
  // 630 x 1.1 x 1.5 is 1039.5, which also rounds up.
  EXPECT_EQ(m.resize->GetPixelHeight(), 1040);
}

TEST_F(IGraphicsResizeTest, SeveralDragsBetweenTicksAreAppliedOnceAndUpdateTheGuiAndParameters) {
  MeterGui m;
  // Building the GUI may already have logged a resize, so counting starts from here.
  m.plug.resizedCalls.clear();
  m.resize->OnMouseDrag(1500, 700, 0, 0, MouseMod(true));
  m.resize->OnMouseDrag(1600, 800, 0, 0, MouseMod(true));
  // The bottom edge changes only the height. The size to apply is therefore the width of the last
  // corner drag with the height of this one: 1600 x 900.
  m.resize->GetBottomHandle()->OnMouseDrag(0, 900, 0, 0, MouseMod(true));
  EXPECT_TRUE(m.plug.resizedCalls.empty()) << "nothing is applied before the tick";
  m.Tick();
  ASSERT_EQ(m.plug.resizedCalls.size(), 1u);
  EXPECT_EQ(m.plug.resizedCalls[0].w, 1600.0f);
  EXPECT_EQ(m.plug.resizedCalls[0].h, 900.0f);
  EXPECT_FALSE(m.plug.resizedCalls[0].restored);
  EXPECT_EQ(m.gui->Width(), 1600);
  EXPECT_EQ(m.gui->Height(), 900);
  EXPECT_EQ(m.gui->GetDesignWidth(), 1600.0f);
  EXPECT_EQ(m.plug.hostResizes, 1);
  // After the leading 0 come width and height, then minimum and maximum width, then minimum and
  // maximum height. This is not the argument order of SetWindowSizeLimits.
  const double expected[7] = {0, 1600, 900, 1050, 10500, 630, 6300};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(m.resize->GetParam(i)->Value(), expected[i]) << i;
  // Handles, corner and background follow the new size.
  EXPECT_EQ(m.resize->GetDrawRect(), Rect(1585, 885, 1600, 900));
  // The edge handles are 5 units thick and lie inside the window, so the right one starts at 1600
  // - 5 = 1595.
  EXPECT_EQ(m.resize->GetRightHandle()->GetDrawRect(), Rect(1595, 0, 1600, 900));
  EXPECT_EQ(m.resize->GetBottomHandle()->GetDrawRect(), Rect(0, 895, 1600, 900));
  EXPECT_EQ(m.gui->GetControl(0)->GetDrawRect(), Rect(0, 0, 1600, 900));
  m.Tick();
  EXPECT_EQ(m.plug.resizedCalls.size(), 1u) << "applied once only";
}

TEST_F(IGraphicsResizeTest, HandleModesDecideWhichEdgeHandlesAreShown) {
  struct Case {
    bool enabled;
    int mode;
    bool bottomHidden, rightHidden;
  };
  // Mode 0 shows only the right handle, mode 1 only the bottom one and mode 2 both. Disabling
  // hides both whatever the mode, but the corner stays visible.
  const Case cases[] = {{true, 0, true, false}, {true, 1, false, true}, {true, 2, false, false}, {false, 2, true, true}};
  for (const Case& c : cases) {
    // Not attached yet: the mode has to be set before AttachGui for the handles to follow it.
    MeterGui m(false);
    m.resize->SetHandlesEnabled(c.enabled);
    m.resize->SetHandleMode(c.mode);
    m.plug.AttachGui(m.gui);
    EXPECT_EQ(m.resize->GetBottomHandle()->IsHidden(), c.bottomHidden) << c.mode;
    EXPECT_EQ(m.resize->GetRightHandle()->IsHidden(), c.rightHidden) << c.mode;
    EXPECT_FALSE(m.resize->IsHidden());
    // The last three controls are the bottom handle, the right handle and the corner.
    const int n = m.gui->GetControlCount();
    EXPECT_EQ(m.gui->GetControl(n - 1), m.resize);
    EXPECT_EQ(m.gui->GetControl(n - 2), m.resize->GetRightHandle());
    EXPECT_EQ(m.gui->GetControl(n - 3), m.resize->GetBottomHandle());
    EXPECT_EQ(m.resize->GetLayoutCount(), n);
  }
}

TEST_F(IGraphicsResizeTest, GuiScaleIsWrittenToTheFileAndReadBackByTheNextInstance) {
  {
    MeterGui m;
    EXPECT_EQ(m.resize->GetSettingsPath(), ScaleFile());
    EXPECT_EQ(m.resize->GetGuiScale(), 1.0f) << "no file: scale 1";
    m.resize->SetGuiScale(1.5f);
    // Requests by hand what a drag would request; the next tick then resizes the window and writes
    // the file.
    m.resize->SetApplyPending();
    m.Tick();
    EXPECT_EQ(ReadScaleFile(), "[gui]\nGUI Scale=1.500000\n");
    EXPECT_EQ(m.gui->Width(), 1575);
  }
  MeterGui again;
  EXPECT_EQ(again.resize->GetGuiScale(), 1.5f);
  // The scale was already read from the file while the GUI was built. This call carries it over to
  // the window, giving 1575 x 945.
  again.resize->RestoreWindowSize();
  EXPECT_EQ(again.gui->GetGUIScale(), 1.5f);
  EXPECT_EQ(again.gui->Width(), 1575);
  EXPECT_EQ(again.gui->Height(), 945);
}

// The file reader types a value without a decimal point as an integer; a scale written by hand
// as "2" must still be 2 (it used to read as 0).
TEST_F(IGraphicsResizeTest, HandWrittenWholeNumberScaleIsReadAsThatNumber) {
  WriteScaleFile("[gui]\nGUI Scale=2\n");
  MeterGui m;
  EXPECT_EQ(m.resize->LoadGuiScale(1.0f), 2.0f);
  EXPECT_EQ(m.resize->GetGuiScale(), 2.0f);
  m.resize->RestoreWindowSize();
  EXPECT_EQ(m.gui->GetGUIScale(), 2.0f);
  EXPECT_EQ(m.gui->Width(), 2100);
}

TEST_F(IGraphicsResizeTest, OutOfLimitScaleInTheFileOpensAtOneAndIsRewritten) {
  // 7 means 700 percent, beyond the limit of 400. Such a scale is not clamped to 4 but dropped in
  // favour of 1.
  WriteScaleFile("[gui]\nGUI Scale=7\n");
  MeterGui m;
  m.resize->RestoreWindowSize();
  EXPECT_EQ(m.resize->GetGuiScale(), 1.0f);
  EXPECT_EQ(m.gui->GetGUIScale(), 1.0f);
  // The corrected value reaches the file with the tick that follows the restore.
  m.Tick();
  EXPECT_EQ(ReadScaleFile(), "[gui]\nGUI Scale=1.000000\n");
}

// A global, because RecordMessage is a plain function and has no other place to keep what it
// receives.
std::vector<std::string> gShownMessages;
void RecordMessage(const char* caption, const char* text) {
  gShownMessages.push_back(std::string(caption) + ": " + text);
}

// A FIFO (or a device, or a link to either) in the place of "GuiScale.ini": the scale changes
// of the run are not saved, the user is told so once, and the FIFO is left as it was.
TEST_F(IGraphicsResizeTest, AScaleFileThatIsNoRegularFileIsToldOnceAndLeftAsItIs) {
  // Put back at the end of the test. The checks in the loop should stay EXPECT, since a failing
  // ASSERT would return before that and leave the recorder installed for later tests.
  const MessageBoxSink previous = SetMessageBoxSink(RecordMessage);
  for (const auto& c : vtrtest::SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    // The special file of the previous case still occupies the path, so each case starts from an
    // empty folder.
    std::filesystem::remove_all(mData + "/Vantrel");
    std::filesystem::create_directories(mData + "/Vantrel/Vantrel Loudness Meter 2");
    // A non-empty text says why this kind of file could not be made here; the case is then skipped
    // and does not fail.
    const std::string why = vtrtest::MakeSpecialFile(c.kind, ScaleFile());
    if (!why.empty()) {
      std::cout << "skipped (" << why << ")\n";
      continue;
    }
    // Cleared before the GUI is built, so that a message from reading the file at start-up would
    // count too.
    gShownMessages.clear();
    {
      MeterGui m;
      for (int tick = 0; tick < 20; ++tick) {
        // Cycles through 1.0, 1.05, 1.1 and 1.15, so every tick brings a scale that differs from
        // the last. Twenty changes must still produce a single message.
        m.resize->SetGuiScale(1.0f + 0.05f * static_cast<float>(tick % 4));
        m.resize->SetApplyPending();
        m.Tick();
      }
    }
    EXPECT_EQ(gShownMessages, std::vector<std::string>{"WARNING: The settings cannot be saved: \"GuiScale.ini\" is "
                                                       "not a regular file. It is left as it is."});
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, ScaleFile()));
  }
  SetMessageBoxSink(previous);
}

TEST_F(IGraphicsResizeTest, BrokenOrMissingScaleFileLeavesScaleOne) {
  // Combines a value that is no number, a section header without its bracket and a line with
  // neither key nor value.
  WriteScaleFile("[gui]\nGUI Scale=big\n[gui\n=\n");
  MeterGui m;
  m.resize->RestoreWindowSize();
  EXPECT_EQ(m.resize->GetGuiScale(), 1.0f);
  EXPECT_EQ(m.gui->Width(), 1050);
}

TEST_F(IGraphicsResizeTest, StoredDesignSizeOpensTheWindowOnlyWhenLoadedBeforeItOpened) {
  StateChunk state;
  {
    MeterGui a;
    a.resize->OnMouseDrag(1500, 900, 0, 0, MouseMod(true));
    // The parameters take the dragged size only when the tick applies it, so this must come before
    // the state is written.
    a.Tick();
    ASSERT_TRUE(a.plug.SerializeParams(state));
  }
  MeterGui b;
  EXPECT_EQ(b.resize->GetParam(IGraphicsResize::kParamWidth)->Value(), -1.0) << "nothing applied yet";
  ASSERT_GT(b.plug.UnserializeParams(state, 0), 0);
  // Leaves only the call made by RestoreWindowSize to be counted. It is flagged as restored,
  // unlike one that comes from a drag.
  b.plug.resizedCalls.clear();
  b.resize->RestoreWindowSize();
  EXPECT_EQ(b.resize->GetDesignWidth(), 1500);
  EXPECT_EQ(b.resize->GetDesignHeight(), 900);
  EXPECT_EQ(b.gui->Width(), 1500);
  ASSERT_EQ(b.plug.resizedCalls.size(), 1u);
  EXPECT_TRUE(b.plug.resizedCalls[0].restored);

  // A state loaded after the window opened does not resize it.
  b.resize->GetParam(IGraphicsResize::kParamWidth)->Set(1200);
  // 1200 lies within the width limits, so the size stays at 1500 because the window is already
  // open and not because the value was refused.
  b.resize->RestoreWindowSize();
  EXPECT_EQ(b.resize->GetDesignWidth(), 1500);
}
