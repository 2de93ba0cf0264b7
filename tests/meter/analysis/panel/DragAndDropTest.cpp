// The drop panel on the meter's window: a dropped file runs the analysis and the panel's screens
// follow the job (prompt, progress, success, failure with its hold and the close button), drawn
// at GUI scale 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/analysis/panel/DragAndDropFileText.h"
#include "meter/analysis/panel/PanelTestSupport.h"
#include "meter/core/ParameterTable.h"

namespace {

using namespace ParameterIndex;
using paneltest::MeterWindow;
using paneltest::Rgb;
using paneltest::RgbDistance;

const Rect kPanelRect(0, 0, 1390, 605);

// The panel's backdrop over whatever lies under it: (26, 28, 32) at alpha 0.93.
bool IsBackdrop(uint32_t rgb)
{
  return RgbDistance(rgb, Rgb(26, 28, 32)) <= 0.07 * 255 + 2;
}

TEST(DragAndDropPanel, ScreensFollowTheJobStateAtBothScales)
{
  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    MeterWindow w(scale);
    w.Backdrop();
    auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect));
    w.meter->SetParamAndNotify(DragAndDropNormalize, 1, kParamChangeFromGui);
    w.meter->SetParamAndNotify(DragAndDropFinishAnimation, 1, kParamChangeFromGui);
    w.RunMs(60);
    EXPECT_EQ(panel->Visibility(), 0.0) << "invisible while nothing happens";
    EXPECT_FALSE(panel->IsHit(10, 10));

    // Files held over the NORMALIZE half: the prompt with that target lit.
    w.gui->OnFileDragOver(w.Px(1000), w.Px(300));
    w.RunMs(700);
    w.RepaintAll();
    EXPECT_DOUBLE_EQ(panel->Visibility(), 1.0);
    EXPECT_TRUE(panel->IsHit(10, 10));
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodePrompt).GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodeNormalizeHover).GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodeAnalyzeHover).GetValue(), 0.0);
    EXPECT_TRUE(IsBackdrop(w.Rgb(100, 590))) << std::hex << w.Rgb(100, 590);
    EXPECT_TRUE(panel->Job().cancel.load()) << "a drag over the panel cancels a running job";
    EXPECT_EQ(panel->Job().reader.stop.load(), 1);
    // The NORMALIZE half carries the green tint (alpha 0.1) over the backdrop.
    EXPECT_GT((w.Rgb(1300, 590) >> 8) & 0xFF, (w.Rgb(100, 590) >> 8) & 0xFF);
    w.WritePng("drop-prompt");

    // A running job: the progress screen with the orb and the close button.
    FileAnalysisJob& job = panel->Job();
    job.reader.progress.store(42);
    job.remainingMeasure.store(125);
    job.reader.status.store(kAnalysisMeasuring);
    w.RunMs(800);
    w.RepaintAll();
    EXPECT_EQ(panel->ShownState(), kAnalysisMeasuring);
    EXPECT_EQ(panel->StageProgress()[2], 42);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodeProgress).GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodeClose).GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodePrompt).GetValue(), 0.0);
    EXPECT_EQ(panel->CloseButtonRect(), Rect(1340, 10, 1380, 50));
    w.WritePng("drop-progress");

    // A failure (error 7): the red cross and ring, held.
    job.error.store(kAnalysisErrorChannelCount);
    job.reader.status.store(kAnalysisFailed, std::memory_order_release);
    w.RunMs(1200);
    w.RepaintAll();
    EXPECT_NEAR(panel->GetNode(DragAndDrop::kNodeFailure).GetValue(), 1.0, 1e-6);
    const float ringX = 695 + 120 / 1.57f, ringY = 302.5f - 60;
    EXPECT_LE(RgbDistance(w.Rgb(ringX, ringY), Rgb(191, 86, 73)), 40) << std::hex << w.Rgb(ringX, ringY);
    w.WritePng("drop-failure");
    if (scale == 1.0f)
    {
      EXPECT_LT(paneltest::ShareDifferingFromReference(w, "drop-failure@1x"), 0.01);
    }
    w.RunMs(3000);
    EXPECT_NEAR(panel->GetNode(DragAndDrop::kNodeFailure).GetValue(), 1.0, 1e-6) << "held for 10 s";
    // The close button ends the hold: the screen fades out.
    w.gui->OnMouseDown(w.Px(1360), w.Px(30), MouseMod(true));
    w.gui->OnMouseUp(w.Px(1360), w.Px(30), MouseMod(true));
    EXPECT_TRUE(job.cancel.load());
    w.RunMs(1500);
    EXPECT_DOUBLE_EQ(panel->GetNode(DragAndDrop::kNodeFailure).GetValue(), 0.0);
    EXPECT_EQ(panel->Visibility(), 0.0);

    // A new job (files dragged over again, then its states): the success screen rises, then
    // fades.
    w.gui->OnFileDragOver(w.Px(100), w.Px(300));
    w.RunMs(100);
    job.reader.status.store(kAnalysisMeasuring);
    w.RunMs(800);
    job.reader.status.store(kAnalysisFinished);
    w.RunMs(350);
    w.RepaintAll();
    const double success = panel->GetNode(DragAndDrop::kNodeSuccess).GetValue();
    EXPECT_GT(success, 0.8);
    // While it rises the icon is larger (2 - value); the ring's arc ends at angle 0, so a point
    // just above that end lies on it.
    const double radius = 120 / 1.57 * (2.0 - success);
    const float onRingX = 695 + static_cast<float>(radius * std::cos(-0.15));
    const float onRingY = ringY + static_cast<float>(radius * std::sin(-0.15));
    EXPECT_LE(RgbDistance(w.Rgb(onRingX, onRingY), Rgb(128, 220, 126)), 40) << std::hex << w.Rgb(onRingX, onRingY);
    w.WritePng("drop-success");
    w.RunMs(2000);
    EXPECT_EQ(panel->Visibility(), 0.0) << "no hold after success";
  }
}

TEST(DragAndDropPanel, FinishedWithoutTheFinishAnimationFadesAtOnceAndCancelledShowsNothing)
{
  MeterWindow w;
  auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect));
  w.meter->SetParamAndNotify(DragAndDropFinishAnimation, 0, kParamChangeFromGui);
  for (int32_t end : {kAnalysisFinished, kAnalysisCancelled})
  {
    w.gui->OnFileDragOver(100, 100);
    w.RunMs(100);
    panel->Job().reader.status.store(kAnalysisWriting);
    w.RunMs(700);
    ASSERT_GT(panel->Visibility(), 0.0);
    panel->Job().reader.status.store(end);
    w.RunMs(700);
    EXPECT_EQ(panel->GetNode(DragAndDrop::kNodeSuccess).GetValue(), 0.0) << end;
    EXPECT_EQ(panel->Visibility(), 0.0) << end;
  }
}

TEST(DragAndDropPanel, AFileDroppedOnTheWindowIsAnalysedAndShownAsTheCaption)
{
  MeterWindow w;
  w.Backdrop();
  auto* caption = w.Attach(new DragAndDropFileText(*w.meter, Rect(500, 560, 900, 600)));
  auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect, caption));
  w.meter->SetParamAndNotify(DragAndDropFinishAnimation, 1, kParamChangeFromGui);
  const std::string dir = vtrtest::MakeTempDir("drop-panel");
  const std::string tone = dir + "/tone.wav";
  ASSERT_TRUE(antest::Run("sox -n -r 48000 -b 16 -c 2 " + antest::Quote(tone) + " synth 10 sine 1000 vol 0.1"));

  // What the window layer calls for an XDND drop: drag over, then the drop with the paths.
  w.gui->OnFileDragOver(100, 100);
  w.RunMs(100);
  EXPECT_GT(panel->Visibility(), 0.0);
  w.gui->OnFilesDropped(100, 100, {tone}, {0});
  ASSERT_TRUE(w.WaitForJob(panel->Job()));
  EXPECT_EQ(panel->ShownState(), kAnalysisFinished);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(panel->StageProgress()[i], 100) << i;
  EXPECT_NEAR(w.Integrated(), -20.0, 0.1) << "a stereo 1 kHz sine at -20 dBFS reads -20 LUFS";
  w.RunMs(300);
  EXPECT_GT(panel->GetNode(DragAndDrop::kNodeSuccess).GetValue(), 0.5);
  w.RunMs(1500);
  w.RepaintAll();
  EXPECT_EQ(panel->Visibility(), 0.0);
  // The caption under the graphs names the file.
  const DropFileTexts texts = caption->GetTexts();
  EXPECT_EQ(texts.fileName, "tone");
  EXPECT_FALSE(texts.infoLine.empty());
  EXPECT_TRUE(caption->HasCaption());
  w.RunMs(300);
  w.RepaintAll();
  EXPECT_DOUBLE_EQ(caption->ShowValue(), 1.0);
  EXPECT_FALSE(caption->IconBox().Empty());

  // The pointer on the info icon opens the channel pop-up above the caption.
  const Rect icon = caption->IconBox();
  w.gui->OnMouseOver(w.Px((icon.L + icon.R) / 2), w.Px((icon.T + icon.B) / 2), MouseMod());
  w.RunMs(400);
  w.RepaintAll();
  EXPECT_TRUE(caption->IsPopupShown());
  EXPECT_LE(caption->PopupBox().B, 560 - 32 + 0.01f);
  EXPECT_NE(caption->FittedFileList().find("tone.wav"), std::string::npos);
  w.WritePng("drop-caption-popup");
  // A reset of the measurements empties the caption.
  caption->ClearTexts();
  w.RunMs(300);
  w.RepaintAll();
  EXPECT_FALSE(caption->HasCaption());
  EXPECT_DOUBLE_EQ(caption->ShowValue(), 0.0);
}

// A refused header and a multi-mono set whose files differ keep their error's texts and show
// the reason under the label, in the failure's red, within the panel.
TEST(DragAndDropPanel, ARefusalShowsItsReasonUnderTheLabel)
{
  MeterWindow w;
  w.Backdrop();
  auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect));
  const std::string dir = vtrtest::MakeTempDir("drop-refused");
  const std::string slow = dir + "/slow.wav";
  ASSERT_TRUE(antest::WriteSndFile(slow, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 3000, 3000));
  const std::string left = dir + "/take.L.wav", right = dir + "/take.R.wav";
  ASSERT_TRUE(antest::WriteSndFile(left, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 4800));
  ASSERT_TRUE(antest::WriteSndFile(right, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 4800));
  struct Case
  {
    const char* name;
    std::vector<std::string> files;
    int32_t error;
    std::string cause;
  };
  const Case cases[] = {
      {"drop-failure-header", {slow}, kAnalysisErrorDecoding,
       "its sample rate of 3000 Hz lies outside the 4000 to 768000 Hz the meter measures"},
      {"drop-failure-set", {left, right}, kAnalysisErrorChannelCount,
       "take.R.wav: its sample rate of 44100 Hz differs from the first file's 48000 Hz"},
  };
  for (const Case& c : cases)
  {
    w.gui->OnFileDragOver(100, 100);
    w.RunMs(100);
    w.gui->OnFilesDropped(100, 100, c.files, std::vector<int>(c.files.size(), 0));
    ASSERT_TRUE(w.WaitForJob(panel->Job())) << c.name;
    EXPECT_EQ(panel->Job().Error(), c.error) << c.name;
    EXPECT_EQ(panel->Job().FailureCause(), c.cause) << c.name;
    w.RunMs(1200);
    w.RepaintAll();
    w.WritePng(c.name);
    // Red ink below the label (which ends at 390.5 + 17), none beyond the cause's lines.
    auto redIn = [&](float top, float bottom) {
      int red = 0;
      for (float y = top; y < bottom; y += 1)
        for (float x = 300; x < 1090; x += 1)
        {
          const uint32_t rgb = w.Rgb(x, y);
          if (static_cast<int>((rgb >> 16) & 0xFF) > static_cast<int>((rgb >> 8) & 0xFF) + 60) ++red;
        }
      return red;
    };
    EXPECT_GT(redIn(412, 470), 50) << c.name;
    EXPECT_EQ(redIn(470, 600), 0) << c.name;
    // Closed, so that the next drop starts from an empty panel.
    w.gui->OnMouseDown(1360, 30, MouseMod(true));
    w.gui->OnMouseUp(1360, 30, MouseMod(true));
    w.RunMs(1500);
  }
}

TEST(DragAndDropPanel, ADropAtTheCentreIsAnalysedWithoutNormalising)
{
  MeterWindow w;
  auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect));
  w.meter->SetParamAndNotify(DragAndDropNormalize, 1, kParamChangeFromGui);
  const std::string dir = vtrtest::MakeTempDir("drop-centre");
  const std::string tone = dir + "/centre.wav";
  ASSERT_TRUE(antest::WriteSndFile(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000, 0.25));
  w.gui->OnFileDragOver(695, 100);
  w.gui->OnFilesDropped(695, 100, {tone}, {0});
  ASSERT_TRUE(w.WaitForJob(panel->Job()));
  EXPECT_EQ(panel->Job().Status(), kAnalysisFinished);
  EXPECT_EQ(panel->Job().Normalizing(), 0);
  EXPECT_TRUE(panel->Job().OutputPaths().empty()) << "nothing written";
}

TEST(DragAndDropPanel, EveryDrawCountsForTheJobsPacing)
{
  MeterWindow w;
  auto* panel = w.Attach(new DragAndDrop(*w.meter, kPanelRect));
  w.gui->OnFileDragOver(100, 100);
  panel->Job().drawCounter.store(0);
  for (int i = 0; i < 10; ++i)
  {
    w.Frame();
    w.RepaintAll();
  }
  EXPECT_GE(panel->Job().drawCounter.load(), 10);
}

}  // namespace
