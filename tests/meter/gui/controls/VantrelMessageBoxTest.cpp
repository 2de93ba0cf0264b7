// The in-window message box: the button set of every type, the queue and its timing, the
// replacement of an identical request and what its caller receives, clicks and hover, the
// layout of rows and stacks, routing from the graphics object (also from another thread), and
// renders of every button set at both scales with probe pixels.
#include <gtest/gtest.h>

#include <thread>

#include "meter/gui/controls/VantrelMessageBox.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

using ctltest::Window;

namespace {

// The fixture stacks a plain fill, a logging control and the message box on top, then registers
// the box with the graphics object so that requests reach it through ShowMessageBox. A request is
// first queued, moves to the shown list on a timer tick, opens over time and gets its button
// rectangles when it is drawn. A click on a button runs the callback at once, while the request
// itself stays in the list until its closing animation ends. Tests therefore advance the time and
// repaint before they click, and advance it again before they expect the box to be gone.
struct BoxWindow : Window {
  explicit BoxWindow(float s = 1.0f, Rect boxRect = Rect(0, 0, 1390, 605)) : Window(s) {
    Attach(new ctltest::FillControl(Rect(0, 0, 1390, 630), Color(255, 26, 28, 32)));
    below = h.Add("below", Rect(0, 0, 1390, 630));
    box = Attach(new VantrelMessageBox(boxRect));
    gui().SetMessageBoxControl(box);
    gui().SetUseMessageBoxControl(true);
    stack.push_back(GlobalDrawingState());
    ShareGlobalStateStack(gui(), stack);
    Frame();
  }
  // Shows the request and lets it open fully and draw.
  void Show(const char* text, const char* caption, MessageBoxType type, MessageBoxCallback cb = nullptr) {
    // Time has to pass before the repaint: the ticks move the request out of the queue and finish
    // the opening, and only the drawing that follows gives the buttons rectangles that ClickButton
    // can aim at.
    gui().ShowMessageBox(text, caption, type, std::move(cb));
    RunMs(330);
    RepaintAll();
  }
  // Clicks the centre of button k of the request on screen.
  void ClickButton(int k) {
    // The index follows the order of the button set, not the position on screen, and the front
    // entry is the oldest request. A request must be on screen and drawn, as front() on an empty
    // list is undefined.
    const Rect& r = box->Shown().front().buttons[static_cast<size_t>(k)].rect;
    Click((r.L + r.R) / 2, (r.T + r.B) / 2);
  }
  int BelowDowns() const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise, so the result counts the presses that got
    // past the box.
    for (const std::string& e : h.log) n += e == "down:below";
    return n;
  }
  GlobalDrawingStateStack stack;
  vtrtest::LogControl* below;
  VantrelMessageBox* box;
};

// Writes a button set as one comparable string: label, result code in brackets and a star for the
// accented button, separated by spaces. CANCEL with result 2 followed by an accented OK with
// result 1 gives "CANCEL(2) OK(1)*".
std::string Labels(const std::deque<MessageBoxButton>& buttons) {
  std::string s;
  for (const MessageBoxButton& b : buttons)
    s += (s.empty() ? "" : " ") + b.label + "(" + std::to_string(b.result) + ")" + (b.accent ? "*" : "");
  return s;
}

}  // namespace

TEST(VantrelMessageBox, EachTypeGetsItsButtonSet) {
  struct Case {
    MessageBoxType type;
    const char* buttons;
  } cases[] = {
      {kMBOk, "OK(1)*"},
      {kMBOkCancel, "CANCEL(2) OK(1)*"},
      {kMBYesNoCancel, "CANCEL(2) NO(7) YES(6)*"},
      {kMBYesNo, "NO(7) YES(6)*"},
      {kMBRetryCancel, "RETRY(4)* CANCEL(2)"},
      {kMBAbortRetryIgnore, "OK(1)*"},    // no set of its own: one OK, so it cannot block
      {kMBCancelTryContinue, "OK(1)*"},
      {kMBYesNo | 0x30, "NO(7) YES(6)*"},  // flag bits above the button bits are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(Labels(VantrelMessageBox::ButtonsForType(c.type)), c.buttons) << c.type;

  // The unknown type is answered by its one button and closes.
  BoxWindow w;
  // -1 is none of the result codes, so it shows that no answer has arrived yet.
  MessageBoxResult got = -1;
  w.Show("Abort?", "Error", kMBAbortRetryIgnore, [&](MessageBoxResult r) { got = r; });
  w.ClickButton(0);
  EXPECT_EQ(got, kMBResultOk);
  // With nothing else waiting, closing takes 600 ms; 620 gets past its end.
  w.RunMs(620);
  EXPECT_TRUE(w.box->Shown().empty());
  EXPECT_TRUE(w.box->IsHidden());
}

TEST(VantrelMessageBox, RequestsAreQueuedShownInOrderAndCloseQuicklyWhenAnotherWaits) {
  BoxWindow w;
  EXPECT_TRUE(w.box->IsHidden()) << "hidden after the first tick";
  // An outside attempt to show the box has no effect, because its visibility depends on whether it
  // has requests.
  w.box->SetHidden(false);
  EXPECT_TRUE(w.box->IsHidden()) << "its hidden flag is its own";
  std::vector<std::string> answers;
  w.gui().ShowMessageBox("First", "Info", kMBOk, [&](MessageBoxResult r) { answers.push_back("first:" + std::to_string(r)); });
  w.gui().ShowMessageBox("Second", "Info", kMBYesNo, [&](MessageBoxResult r) { answers.push_back("second:" + std::to_string(r)); });
  // ShowMessageBox only queues, so both requests are still pending until a tick runs.
  EXPECT_EQ(w.box->PendingCount(), 2u);
  w.Frame();
  EXPECT_EQ(w.box->PendingCount(), 1u) << "one request moves per tick";
  w.RunMs(330);
  w.RepaintAll();
  // The second request has joined the list too, but it waits behind the first, which stays at the
  // front and keeps the screen.
  ASSERT_EQ(w.box->Shown().size(), 2u);
  EXPECT_EQ(w.box->Shown().front().text, "First");
  EXPECT_FALSE(w.box->IsHidden());
  EXPECT_DOUBLE_EQ(w.box->Open().GetValue(), 1.0);

  // The point lies away from the buttons but inside the box control's area, which swallows the
  // press for the logging control beneath.
  w.Click(100, 300);
  EXPECT_EQ(w.BelowDowns(), 0) << "the box blocks the GUI below it";
  w.ClickButton(0);
  EXPECT_EQ(answers, (std::vector<std::string>{"first:1"}));
  // The first request is still at the front while it closes, so this click hits the same button
  // again and its callback must not run twice.
  w.ClickButton(0);
  EXPECT_EQ(answers.size(), 1u) << "a closing request takes no second click";
  w.Frame();
  EXPECT_DOUBLE_EQ(w.box->Open().GetOutTween().durationMs, 150.0) << "another request waits";
  // 170 ms outlasts the short 150 ms closing, after which the second request moves to the front.
  w.RunMs(170);
  w.Frame();
  ASSERT_EQ(w.box->Shown().size(), 1u);
  EXPECT_EQ(w.box->Shown().front().text, "Second");
  w.RunMs(330);
  w.RepaintAll();
  // Index 1 of the yes/no set is YES, which gives result 6.
  w.ClickButton(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"first:1", "second:6"}));
  w.Frame();
  EXPECT_DOUBLE_EQ(w.box->Open().GetOutTween().durationMs, 600.0) << "the last one closes in 0.6 s";
  // The two steps bracket the 600 ms: after about 400 the request is still listed, and after about
  // 630 it is gone.
  w.RunMs(400);
  EXPECT_FALSE(w.box->Shown().empty());
  w.RunMs(230);
  EXPECT_TRUE(w.box->Shown().empty());
  EXPECT_TRUE(w.box->IsHidden());
  w.Click(100, 300);
  EXPECT_EQ(w.BelowDowns(), 1) << "the GUI takes clicks again";
}

TEST(VantrelMessageBox, AnIdenticalRequestReplacesTheOlderOneWhoseCallerGetsTheNeutralAnswer) {
  struct Case {
    // The neutral answer is one the type really offers: cancel where there is such a button, no
    // for a plain yes/no question, and OK where that is the only button.
    MessageBoxType type;
    MessageBoxResult neutral;
  } cases[] = {{kMBOk, kMBResultOk}, {kMBOkCancel, kMBResultCancel}, {kMBYesNoCancel, kMBResultCancel},
               {kMBYesNo, kMBResultNo}, {kMBRetryCancel, kMBResultCancel}, {kMBAbortRetryIgnore, kMBResultOk}};
  for (const Case& c : cases) {
    BoxWindow w;
    std::vector<std::string> answers;
    w.Show("Disk full", "Error", c.type, [&](MessageBoxResult r) { answers.push_back("old:" + std::to_string(r)); });
    // The caption differs from the first only in its case and still counts as identical; the text
    // and type are the same.
    w.gui().ShowMessageBox("Disk full", "error", c.type,
                           [&](MessageBoxResult r) { answers.push_back("new:" + std::to_string(r)); });
    // One tick is enough to take in the new request and answer the old caller, without any click.
    w.Frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"old:" + std::to_string(c.neutral)})) << "type " << c.type;
    ASSERT_EQ(w.box->Shown().size(), 1u) << "shown once";
    w.RunMs(330);
    w.RepaintAll();
    w.ClickButton(0);
    // The list can still be read after the click, because the answered request remains in it while
    // it closes.
    const std::string expected = "new:" + std::to_string(w.box->Shown().front().buttons[0].result);
    EXPECT_EQ(answers.back(), expected);
    // Exactly two answers also prove that the replaced callback is not called again by the click.
    EXPECT_EQ(answers.size(), 2u);
  }

  // A different text or type is not a duplicate.
  BoxWindow w;
  w.Show("A", "Info", kMBOk);
  w.gui().ShowMessageBox("B", "Info", kMBOk, nullptr);
  w.gui().ShowMessageBox("A", "Info", kMBYesNo, nullptr);
  // Requests come in one per tick, so the two queued ones need more than a single frame.
  w.RunMs(30);
  EXPECT_EQ(w.box->Shown().size(), 3u);
}

TEST(VantrelMessageBox, CaptionIsUpperCasedAndButtonsAreNotHitBeforeTheFirstDraw) {
  BoxWindow w;
  MessageBoxResult got = -1;
  w.gui().ShowMessageBox("Keep my Case.", "Warning über", kMBOk, [&](MessageBoxResult r) { got = r; });
  w.Frame();
  ASSERT_EQ(w.box->Shown().size(), 1u);
  // Only the ASCII letters change: the two-byte UTF-8 "ü" passes through untouched, while "ber"
  // after it becomes "BER".
  EXPECT_EQ(w.box->Shown().front().caption, "WARNING üBER");
  EXPECT_EQ(w.box->Shown().front().text, "Keep my Case.");
  // Without a drawing the rectangle is still empty, so the press sent straight to the control
  // below finds no button and gives no answer.
  EXPECT_EQ(w.box->Shown().front().buttons[0].rect, Rect());
  w.box->OnMouseDown(695, 400, MouseMod(true));
  EXPECT_EQ(got, -1);

  // A request without a callback closes normally.
  BoxWindow quiet;
  quiet.Show("No answer wanted", "Info", kMBOk);
  quiet.ClickButton(0);
  quiet.RunMs(620);
  EXPECT_TRUE(quiet.box->Shown().empty());
}

TEST(VantrelMessageBox, RowsStacksAndTheSingleButtonAreLaidOutAsTheBoxWidthAllows) {
  {
    BoxWindow w;
    w.Show("One button", "Info", kMBOk);
    const Rect box = w.box->GetBox();
    const Rect b = w.box->Shown().front().buttons[0].rect;
    EXPECT_FLOAT_EQ(b.W(), 150.0f) << "160-unit slot, 150-unit hit rectangle";
    EXPECT_NEAR((b.L + b.R) / 2, (box.L + box.R) / 2, 0.01) << "centred";
    // A single button sits 30 units above the lower edge of the box, where a stacked one keeps 35.
    EXPECT_FLOAT_EQ(b.B, box.B - 30);
    EXPECT_FLOAT_EQ(b.H(), 30.0f);
  }
  {
    BoxWindow w;
    w.Show("Three buttons in a row", "Question", kMBYesNoCancel);
    const Rect box = w.box->GetBox();
    const auto& bs = w.box->Shown().front().buttons;
    EXPECT_FLOAT_EQ(bs[2].rect.R, box.R - 25) << "row ends 20 from the box edge, less the 5 margin";
    // Three slots of 160 make 480. The row starts at R - 500, and the margin of 5 puts the first
    // hit rectangle at R - 495.
    EXPECT_FLOAT_EQ(bs[0].rect.L, box.R - 20 - 480 + 5);
    EXPECT_LT(bs[0].rect.R, bs[1].rect.L);
  }
  {
    // A main area narrower than 480 units + 120: the three buttons are stacked.
    BoxWindow w(1.0f, Rect(0, 0, 560, 605));
    // 480 + 120 = 600 is more than the 560 units available, so the row does not fit.
    w.Show("Stacked", "Question", kMBYesNoCancel);
    const Rect box = w.box->GetBox();
    const auto& bs = w.box->Shown().front().buttons;
    EXPECT_FLOAT_EQ(bs[0].rect.W(), 150.0f);
    EXPECT_FLOAT_EQ(bs[0].rect.R, box.R - 20) << "right-aligned 20 units from the box edge";
    // The stack grows upwards from the first button: CANCEL is at the bottom, NO above it and YES
    // at the top.
    EXPECT_GT(bs[0].rect.T, bs[1].rect.T) << "the first button is the lowest";
    EXPECT_GT(bs[1].rect.T, bs[2].rect.T);
    EXPECT_FLOAT_EQ(bs[0].rect.B, box.B - 35);
    w.WritePng("messagebox-stacked-scale1");
  }
}

TEST(VantrelMessageBox, HoverDrivesTheButtonLookAndTheCursor) {
  BoxWindow w;
  w.Show("Hover", "Info", kMBYesNo);
  const Rect yes = w.box->Shown().front().buttons[1].rect;
  w.Over(yes.L + 20, yes.T + 10);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorHand);
  // Direction 0 runs towards the hovered look and 1 back to the resting one, so the button that is
  // not hovered reads 1.
  EXPECT_EQ(w.box->ButtonLook(1).Hover().GetDirection(), 0);
  EXPECT_EQ(w.box->ButtonLook(0).Hover().GetDirection(), 1);
  w.RunMs(312);
  EXPECT_DOUBLE_EQ(w.box->ButtonLook(1).Hover().GetValue(), 1.0);
  w.Over(10, 10);
  EXPECT_EQ(w.gui().GetCursorType(), kCursorArrow);
  EXPECT_EQ(w.box->ButtonLook(1).Hover().GetDirection(), 1);
  // The pointer goes back over the button so that the fade runs forward again; otherwise the check
  // after Leave would pass on the direction left by the previous move.
  w.Over(yes.L + 20, yes.T + 10);
  w.Leave();
  EXPECT_EQ(w.box->ButtonLook(1).Hover().GetDirection(), 1);
}

TEST(VantrelMessageBox, RequestsFromAnotherThreadAreShownOnTheGuiThread) {
  BoxWindow w;
  std::thread worker([&] {
    // The temporary string dies at the end of each call, so the request must carry its own copy of
    // the text to the other thread.
    for (int i = 0; i < 20; ++i) w.gui().ShowMessageBox(("Job " + std::to_string(i)).c_str(), "Info", kMBOk, nullptr);
  });
  // The GUI side's half of the tick, while the worker is still queueing.
  for (int spins = 0; w.box->Shown().size() < 20 && spins < 2000000; ++spins) {
    // The test thread plays the GUI thread and calls the tick directly. The limit on the spins
    // lets a lost request end in a failed check, not in an endless loop.
    w.box->OnTimerTick();
    std::this_thread::yield();
  }
  // The join comes before the assertions: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  worker.join();
  ASSERT_EQ(w.box->Shown().size(), 20u);
  // With a single sender, the order of the calls must survive the queue.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(w.box->Shown()[static_cast<size_t>(i)].text, "Job " + std::to_string(i));
}

TEST(VantrelMessageBox, RendersEveryButtonSetAtBothScalesWithItsColours) {
  struct Case {
    MessageBoxType type;
    const char* name;
  } cases[] = {{kMBOk, "ok"}, {kMBOkCancel, "okcancel"}, {kMBYesNoCancel, "yesnocancel"},
               {kMBYesNo, "yesno"}, {kMBRetryCancel, "retrycancel"}};
  for (float s : {1.0f, 2.0f}) {
    for (const Case& c : cases) {
      BoxWindow w(s);
      w.Show("Would you like to restore all settings to their default values?", "Warning", c.type);
      const Rect box = w.box->GetBox();
      EXPECT_EQ(w.Rgb(box.L + 10, box.B - 10), 0x5E6877u) << c.name << ": box (94, 104, 119)";
      // The dim layer (153, 26, 28, 32) over the window colour leaves it unchanged.
      EXPECT_LE(ctltest::RgbDistance(w.Rgb(20, 20), 0x1A1C20u), 2);
      for (const MessageBoxButton& b : w.box->Shown().front().buttons) {
        // The probe sits inside the 150 by 30 rectangle, clear of its edges and of its middle.
        const uint32_t px = w.Rgb(b.rect.L + 12, b.rect.T + 6);
        if (b.accent)
          EXPECT_LE(ctltest::RgbDistance(px, 0x6594F5u), 1) << c.name << " " << b.label;
        else
          EXPECT_LE(ctltest::RgbDistance(px, 0x7E858Fu), 2) << c.name << " " << b.label;
      }
      char name[64];
      std::snprintf(name, sizeof name, "messagebox-%s-scale%d", c.name, static_cast<int>(s));
      w.WritePng(name);
    }
  }
}
