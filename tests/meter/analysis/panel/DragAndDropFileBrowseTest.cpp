// The quick-analysis browse panel inside its scroll page: the selection model of its rows, the
// checks of CONTINUE and of dropped files, CONTINUE starting the analysis, the rows following the
// channel configuration, and renders of the panel with its error overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/analysis/panel/DragAndDropFileBrowse.h"
#include "meter/analysis/panel/PanelTestSupport.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/PageScrollControl.h"

namespace {

using namespace ParameterIndex;
using paneltest::Messages;
using paneltest::MeterWindow;

class BrowsePanel : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("browse-panel");
    w = std::make_unique<MeterWindow>();
    Build(*w);
  }
  void Build(MeterWindow& window)
  {
    window.Backdrop();
    browse = new DragAndDropFileBrowse(Rect(390, 115, 1000, 475));
    window.Attach(new PageScrollControl(Rect(390, 115, 1000, 475), *browse, 30));
    clear = window.Attach(new DragAndDropFileBrowseClearButton(Rect(380, 500, 500, 540)));
    next = window.Attach(new DragAndDropFileBrowseContinueButton(Rect(860, 500, 1010, 540)));
    clear->SetBrowsePanel(browse);
    next->SetBrowsePanel(browse);
    drop = window.Attach(new DragAndDrop(*window.meter, Rect(0, 0, 1390, 605)));
    next->SetDragAndDrop(drop);
    window.meter->SetParamAndNotify(FileAnalysisPanelOpen, 1, kParamChangeFromGui);
    window.meter->SetParamAndNotify(FileAnalysisChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
    window.RepaintAll();
  }
  void TearDown() override
  {
    w.reset();
    delete browse;
  }
  std::string Wav(const std::string& name, int channels)
  {
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(antest::WriteSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, 48000, 48000 * 2, 0.25));
    return path;
  }
  // A row's file-chosen step after its dialog returned path.
  void Choose(int row, const std::string& path)
  {
    browse->Row(row)->SetPath(path);
    browse->Row(row)->OnFileChosen();
  }
  void ClickContinue() { w->gui->OnMouseDown(900, 520, MouseMod(true)); w->gui->OnMouseUp(900, 520, MouseMod(true)); }

  std::string dir;
  std::unique_ptr<MeterWindow> w;
  DragAndDropFileBrowse* browse = nullptr;
  DragAndDropFileBrowseClearButton* clear = nullptr;
  DragAndDropFileBrowseContinueButton* next = nullptr;
  DragAndDrop* drop = nullptr;
};

TEST_F(BrowsePanel, SelectionModelAndItsChecks)
{
  ASSERT_EQ(browse->RowCount(), 2);
  EXPECT_FALSE(browse->ValidateSelection());
  EXPECT_EQ(browse->ErrorText(), "The file selection is not valid.");

  // A stereo file chosen in the second row fills both rows; CONTINUE would pass one path.
  const std::string stereo = Wav("stereo.wav", 2);
  Choose(1, stereo);
  EXPECT_EQ(browse->SelectionMode(), 2);
  EXPECT_EQ(browse->Row(0)->GetPath(), stereo);
  EXPECT_EQ(browse->Row(1)->GetPath(), stereo);
  EXPECT_EQ(browse->SelectionList(), std::vector<std::string>{stereo});
  EXPECT_TRUE(browse->ValidateSelection());

  // One mono file replaces the multichannel choice and is one channel short.
  const std::string left = Wav("mix.L.wav", 1), right = Wav("mix.R.wav", 1);
  Choose(0, left);
  EXPECT_EQ(browse->SelectionMode(), 1);
  EXPECT_EQ(browse->Row(1)->GetPath(), "");
  EXPECT_EQ(browse->FilledRows(), 1);
  EXPECT_FALSE(browse->ValidateSelection());
  EXPECT_EQ(browse->ErrorText(), "The channel number is incorrect.");
  Choose(1, right);
  EXPECT_EQ(browse->FilledRows(), 2);
  EXPECT_EQ(browse->SelectionList(), (std::vector<std::string>{left, right}));
  EXPECT_TRUE(browse->ValidateSelection());

  // A file that is not audio: the row's message box, the row emptied, no channels.
  const std::string text = dir + "/notes.txt";
  antest::WriteBytes(text, {'h', 'e', 'l', 'l', 'o'});
  Messages().clear();
  Choose(1, text);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error: The file could not be decoded."});
  EXPECT_EQ(browse->Row(1)->GetPath(), "");
  EXPECT_EQ(browse->Row(1)->ChannelCount(), 0);
  EXPECT_EQ(browse->FilledRows(), 1);

  // CLEAR ALL empties everything.
  w->gui->OnMouseDown(440, 520, MouseMod(true));
  w->gui->OnMouseUp(440, 520, MouseMod(true));
  EXPECT_EQ(browse->SelectionMode(), 0);
  EXPECT_TRUE(browse->SelectionList().empty());
  EXPECT_EQ(browse->Row(0)->GetPath(), "");
}

TEST_F(BrowsePanel, DroppedFilesAreCheckedAgainstTheConfiguration)
{
  struct Case
  {
    const char* what;
    std::vector<std::string> files;
    const char* error;  // nullptr: accepted
  };
  const std::string six = Wav("six.wav", 6), stereo = Wav("two.wav", 2);
  const std::string left = Wav("set.L.wav", 1), right = Wav("set.R.wav", 1), other = Wav("other.wav", 1);
  std::vector<std::string> seventeen(17, left);
  const Case cases[] = {
    {"17 files", seventeen, "The file selection is not valid."},
    {"unmatched names", {left, other}, "The multi-mono file selection is not valid."},
    {"six channels on stereo", {six}, "The dropped files do not match the current channel preset."},
    {"a stereo file", {stereo}, nullptr},
    {"a matched pair, reversed", {right, left}, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    browse->ClearAll();
    w->RunMs(2000);  // any earlier error overlay is gone
    w->gui->OnFilesDropped(700, 200, c.files, std::vector<int32_t>(c.files.size(), 0));
    w->Frame();
    if (c.error)
    {
      EXPECT_EQ(browse->ErrorText(), c.error);
      EXPECT_GT(browse->ErrorOverlay(), 0.0);
    }
    else
    {
      EXPECT_TRUE(browse->ValidateSelection()) << browse->ErrorText();
      EXPECT_EQ(browse->ErrorOverlay(), 0.0);
    }
  }
  // The multi-mono pair is put into channel order.
  EXPECT_EQ(browse->SelectionList(), (std::vector<std::string>{left, right}));
  // A decodable single file stays in row 0 even when it does not fit.
  browse->ClearAll();
  w->gui->OnFilesDropped(700, 200, {six}, {0});
  EXPECT_EQ(browse->Row(0)->GetPath(), six);

  // Closed panel: drops and drags are not for it.
  w->meter->SetParamAndNotify(FileAnalysisPanelOpen, 0, kParamChangeFromGui);
  browse->ClearAll();
  w->gui->OnFileDragOver(700, 200);
  w->RunMs(300);
  EXPECT_EQ(browse->DropOverlay(), 0.0);
}

TEST_F(BrowsePanel, ContinueStartsTheAnalysisOfTheChosenFiles)
{
  const std::string left = Wav("pair.L.wav", 1), right = Wav("pair.R.wav", 1);
  Choose(0, left);
  Choose(1, right);
  ClickContinue();
  EXPECT_EQ(w->meter->GetParam(FileAnalysisPanelOpen)->Value(), 0.0) << "the window closes";
  ASSERT_TRUE(w->WaitForJob(drop->Job()));
  EXPECT_EQ(drop->Job().Status(), kAnalysisFinished);
  EXPECT_EQ(drop->ShownState(), kAnalysisFinished);
  const std::vector<std::string> names = drop->Job().ChannelNames();
  EXPECT_EQ(names.size(), 2u);
  // CONTINUE with nothing valid only shows the error.
  w->RunMs(2500);  // the drop panel's success screen has gone
  ASSERT_EQ(drop->Visibility(), 0.0);
  w->meter->SetParamAndNotify(FileAnalysisPanelOpen, 1, kParamChangeFromGui);
  browse->ClearAll();
  const uint64_t queued = drop->Job().TasksQueued();
  ClickContinue();
  EXPECT_EQ(drop->Job().TasksQueued(), queued);
  EXPECT_EQ(browse->ErrorText(), "The file selection is not valid.");
}

TEST_F(BrowsePanel, RowsFollowTheConfigurationOneByOne)
{
  std::vector<std::string> monos;
  w->meter->SetParamAndNotify(FileAnalysisChannelLayout, 3, kParamChangeFromGui);  // 5.1
  w->RepaintAll();
  ASSERT_EQ(browse->RowCount(), 6);
  w->RunMs(400);
  for (int i = 0; i < 6; ++i)
  {
    monos.push_back(Wav("m" + std::to_string(i) + ".wav", 1));
    Choose(i, monos.back());
  }
  EXPECT_EQ(browse->FilledRows(), 6);
  w->meter->SetParamAndNotify(FileAnalysisChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  w->RepaintAll();
  EXPECT_EQ(browse->RowCount(), 2);
  EXPECT_EQ(browse->SelectionList().size(), 2u);
  EXPECT_EQ(browse->FilledRows(), 2);
  w->RunMs(600);
  w->RepaintAll();
  EXPECT_EQ(browse->Row(1)->Visibility(), 1.0);
  EXPECT_EQ(browse->Row(5)->Visibility(), 0.0) << "faded out";
  // A row fades out over 0.15 s and in over 0.3 s.
  EXPECT_NEAR(browse->Row(5)->VisibilityNode().GetOutTween().durationMs, 150.0, 1e-9);
  w->meter->SetParamAndNotify(FileAnalysisChannelLayout, 3, kParamChangeFromGui);
  w->RepaintAll();
  w->RunMs(600);
  w->RepaintAll();
  EXPECT_EQ(browse->Row(5)->Visibility(), 1.0);
  EXPECT_NEAR(browse->Row(5)->VisibilityNode().GetInTween().durationMs, 300.0, 1e-9);
  w->meter->SetParamAndNotify(FileAnalysisChannelLayout, kChannelLayoutStereo, kParamChangeFromGui);
  w->RepaintAll();
  w->RunMs(600);
  w->RepaintAll();
  // The row layout: 30 units apart, 20 high, the label 60 wide.
  EXPECT_EQ(browse->Row(1)->GetDrawRect(), Rect(390, 115 + 30 + 5, 1000, 115 + 30 + 25));
  EXPECT_EQ(browse->Row(1)->PathRect().L, 390 + 60 + 5);
  EXPECT_EQ(browse->Row(0)->GetLabel(), "1. L");
  w->WritePng("browse-panel");
  w->gui->OnFilesDropped(700, 200, std::vector<std::string>(3, monos[0]), {0, 0, 0});
  w->RunMs(100);
  w->RepaintAll();
  w->WritePng("browse-panel-error");
}

// A window that repaints only what changed, as the program's does (it presents only the
// rectangles each frame painted): a chosen file shows in its row at the next frame, whichever
// row it is and however it came (a row's chooser, CLEAR ALL, a stereo file filling both rows),
// with the pointer left where it was.
TEST_F(BrowsePanel, AChosenFileShowsInItsRowAtTheNextFrame)
{
  const std::string left = Wav("take.L.wav", 1), right = Wav("take.R.wav", 1), stereo = Wav("take.wav", 2);
  // What the window shows: a copy of the painted surface that takes only the painted rects.
  cairo_surface_t* painted = w->gui->GetSurface();
  cairo_surface_flush(painted);
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(painted),
                                                      cairo_image_surface_get_height(painted));
  const auto present = [&](bool all) {
    cairo_surface_t* now = w->gui->GetSurface();
    cairo_surface_flush(now);
    cairo_t* cr = cairo_create(screen);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, now, 0, 0);
    if (!all)
    {
      for (int k = 0; k < w->gui->GetLastPaintRectCount(); ++k)
      {
        const Rect& r = w->gui->GetLastPaintRects()[k];
        cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
      }
      cairo_clip(cr);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(screen);
  };
  present(true);
  w->gui->SetPaintsDirtyRects(true);
  const auto frame = [&](int ms) {
    const int before = w->gui->GetPaintCount();
    w->Frame(ms);
    if (w->gui->GetPaintCount() != before)
      present(false);
  };
  // The brightest green in the path field of a row as the window shows it: the path's white
  // text against the field's dark grey.
  const auto ink = [&](int row) {
    const unsigned char* data = cairo_image_surface_get_data(screen);
    const int stride = cairo_image_surface_get_stride(screen);
    int brightest = 0;
    const int top = 115 + 30 * row + 5;
    for (int y = top + 4; y < top + 16; ++y)
      for (int x = 460; x < 700; ++x)
        brightest = std::max(brightest, static_cast<int>((reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 8) & 0xFF));
    return brightest;
  };
  struct Step
  {
    const char* how;
    std::function<void()> act;
    bool row1, row2;
  };
  const std::vector<Step> steps = {
    {"row 1 chosen", [&] { Choose(0, left); }, true, false},
    {"row 2 chosen", [&] { Choose(1, right); }, true, true},
    {"CLEAR ALL", [&] { w->gui->OnMouseDown(440, 520, MouseMod(true)); w->gui->OnMouseUp(440, 520, MouseMod(true)); },
     false, false},
    {"row 2 chosen after CLEAR ALL", [&] { Choose(1, right); }, false, true},
    {"a stereo file in row 1", [&] { Choose(0, stereo); }, true, true},
    {"a mono file in row 1 after the stereo one", [&] { Choose(0, left); }, true, false},
  };
  for (const Step& step : steps)
  {
    // Every animation has ended: only the choice can make the rows change.
    for (int t = 0; t < 1500; t += 24)
      frame(24);
    step.act();
    frame(16);
    EXPECT_EQ(ink(0) > 200, step.row1) << step.how << ": row 1 (brightest " << ink(0) << ")";
    EXPECT_EQ(ink(1) > 200, step.row2) << step.how << ": row 2 (brightest " << ink(1) << ")";
    if (&step == &steps[1])
      cairo_surface_write_to_png(
        screen, (std::filesystem::path(VTR_BINARY_DIR) / "analysis-renders" / "browse-panel-row-2-next-frame@1x.png").c_str());
  }
  cairo_surface_destroy(screen);
}

TEST(BrowsePanelRender, PanelAtGuiScaleTwo)
{
  // Declared before the window: the scroll page borrows it until the window goes.
  auto browse = std::make_unique<DragAndDropFileBrowse>(Rect(390, 115, 1000, 475));
  MeterWindow w(2.0f);
  w.Backdrop();
  w.Attach(new PageScrollControl(Rect(390, 115, 1000, 475), *browse, 30));
  w.Attach(new DragAndDropFileBrowseClearButton(Rect(380, 500, 500, 540)))->SetBrowsePanel(browse.get());
  w.Attach(new DragAndDropFileBrowseContinueButton(Rect(860, 500, 1010, 540)))->SetBrowsePanel(browse.get());
  w.meter->SetParamAndNotify(FileAnalysisPanelOpen, 1, kParamChangeFromGui);
  w.RepaintAll();
  w.RunMs(400);
  w.gui->OnFileDragOver(w.Px(700), w.Px(200));
  w.RunMs(400);
  w.RepaintAll();
  EXPECT_DOUBLE_EQ(browse->DropOverlay(), 1.0);
  w.WritePng("browse-panel-drop");
  w.gui->OnFileDragLeave();
  w.RunMs(800);
  w.RepaintAll();
  w.WritePng("browse-panel");
}

}  // namespace

namespace {

TEST(BrowseFileButton, OpensTheWindowAndFollowsTheTheme)
{
  MeterWindow w;
  w.Backdrop();
  auto* files = w.Attach(new BrowseFile(*w.meter, Rect(1215, 10, 1300, 40)));
  EXPECT_STREQ(files->GetTooltip(), "Select an audio or video file for quick analysis.");
  for (bool dark : {false, true})
  {
    w.meter->GetParam(DarkTheme)->Set(dark ? 1.0 : 0.0);
    w.RepaintAll();
    const Color ink = files->InkColor();
    if (dark)
      EXPECT_EQ(ink, Color(static_cast<int>(0.85 * 255), 250, 250, 250));
    else
      EXPECT_EQ(ink, Color(static_cast<int>(0.9 * 255), 29, 31, 35));
  }
  w.meter->SetParamAndNotify(FileAnalysisPanelOpen, 0, kParamChangeFromGui);
  w.gui->OnMouseDown(1250, 25, MouseMod(true));
  w.gui->OnMouseUp(1250, 25, MouseMod(true));
  EXPECT_EQ(w.meter->GetParam(FileAnalysisPanelOpen)->Value(), 1.0);
}

}  // namespace
