// The headless graphics object: painting into its image surface on the simulated tick, the
// message-box sink, the in-window text entry resolved on the next tick, and the virtual screen.
#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "kit/GuiTestFixtures.h"

using vtrtest::HeadlessGui;
using vtrtest::LogControl;

namespace {

// Runs the graphics object through direct calls: a test attaches controls, opens the window to get
// a surface, and calls Tick by hand, so painting and text entry results appear only when the test
// ticks. Results are seen in two ways: pixels and draw counts show what was painted, while the
// fixture's log records control events as strings such as "open:a". The list of sunk messages is
// shared by the whole program, so the test that uses it clears it first and puts the earlier sink
// back afterwards.
class FillControl : public IControl {
public:
  FillControl(const Rect& r, const Color& c) : IControl(r, -1), mColor(c) {}
  void Draw(IGraphics* g) override {
    ++draws;
    g->FillRect(mColor, mDrawRect);
  }
  // Total Draw calls since construction; a test reads it before and after a tick and compares the
  // difference.
  int draws = 0;

private:
  Color mColor;
};

// Reads one pixel as 0xRRGGBB by masking off the top byte, so alpha plays no part in comparisons.
// It needs an image surface with 32-bit pixels and does no bounds check on x and y.
uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  // Cairo may still hold drawing back, so the pixel data is current only after a flush.
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // The stride counts bytes and may include padding, so the row offset is added to the byte
  // pointer before the cast; x then counts whole pixels.
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0x00FFFFFFu;
}

std::vector<std::string> gSunk;
// The sink receives the caption first, the reverse of ShowMessageBox, which takes the text first.
void RecordingSink(const char* caption, const char* text) { gSunk.push_back(std::string(caption) + ": " + text); }

}  // namespace

TEST(IGraphicsHeadless, TicksPaintDirtyControlsIntoTheSurfaceAtTheGuiScale) {
  HeadlessGui h;
  h.gui->AttachControl(new FillControl(Rect(0, 0, 1390, 630), Color(255, 0, 0, 0)));
  // The pointer is kept to read the draw count later; the test never deletes the control.
  auto* red = static_cast<FillControl*>(h.gui->AttachControl(new FillControl(Rect(10, 10, 20, 20), Color(255, 255, 0, 0))));
  h.gui->SetGUIScale(2.0f);
  // The surface must match the scaled layout: 1390 x 2 = 2780 and 630 x 2 = 1260.
  h.gui->Resize(2780, 1260);
  EXPECT_FALSE(h.gui->Tick()) << "no window: nothing is painted";
  h.gui->OpenWindow(nullptr);
  ASSERT_NE(h.gui->GetSurface(), nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(h.gui->GetSurface()), 2780);
  EXPECT_TRUE(h.gui->Tick());
  // At scale 2 the red square from 10 to 20 covers pixels 20 to 40, so 30 is inside it, 19 falls
  // just before it and 41 past its far edge.
  EXPECT_EQ(PixelAt(h.gui->GetSurface(), 30, 30), 0xFF0000u);
  EXPECT_EQ(PixelAt(h.gui->GetSurface(), 19, 19), 0x000000u);
  EXPECT_EQ(PixelAt(h.gui->GetSurface(), 41, 41), 0x000000u);
  h.Settle();
  const int draws = red->draws;
  EXPECT_FALSE(h.gui->Tick());
  EXPECT_EQ(red->draws, draws) << "a clean GUI paints nothing";
  red->SetDirty(false);
  EXPECT_TRUE(h.gui->Tick());
  // Only the red control was marked dirty, so the repaint is confined to its own rectangle in
  // scaled pixels, not the whole surface.
  EXPECT_EQ(h.gui->GetLastPaintRect(), Rect(20, 20, 40, 40));
  EXPECT_EQ(red->draws, draws + 1);
  h.gui->CloseWindow();
  EXPECT_EQ(h.gui->GetSurface(), nullptr);
}

TEST(IGraphicsHeadless, MessageBoxesGoToTheSinkAndAnswerAtOnceUnlessTheControlTakesThem) {
  HeadlessGui h;
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10));
  // The press lands inside the control and captures the mouse, which gives the message box
  // something to release.
  h.gui->OnMouseDown(5, 5, MouseMod(true));
  ASSERT_EQ(h.gui->GetCapturedIdx(), 0);
  gSunk.clear();
  MessageBoxSink previous = SetMessageBoxSink(RecordingSink);
  // Starts at a value that is none of the expected answers, so the check after the call shows that
  // the callback ran before ShowMessageBox returned.
  MessageBoxResult answer = -1;
  h.gui->ShowMessageBox("Please reload the meter.", "Info", kMBYesNo, [&](MessageBoxResult r) { answer = r; });
  EXPECT_EQ(gSunk, (std::vector<std::string>{"Info: Please reload the meter."}));
  // With nobody to ask, the declining button is the answer: No for Yes/No and Cancel for OK/Cancel
  // below.
  EXPECT_EQ(answer, kMBResultNo);
  EXPECT_EQ(h.gui->GetCapturedIdx(), -1) << "a box releases the mouse";

  // The registered in-window box takes them while the flag is set.
  h.gui->SetMessageBoxControl(a);
  // Registering the control is not enough: the flag is still off, so this box reaches the sink and
  // the count goes from 1 to 2.
  h.gui->ShowMessageBox("x", "Error", kMBOk, nullptr);
  EXPECT_EQ(gSunk.size(), 2u);
  h.gui->SetUseMessageBoxControl(true);
  answer = -1;
  h.gui->ShowMessageBox("y", "Error", kMBOkCancel, [&](MessageBoxResult r) { answer = r; });
  EXPECT_EQ(gSunk.size(), 2u);
  EXPECT_EQ(answer, kMBResultCancel) << "the base control answers too";
  // Put back before the standard error check below, and so that later tests do not write into
  // gSunk.
  SetMessageBoxSink(previous);

  // The default sink writes "caption: text" to standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowHeadlessMessageBox("Disk full", "Error", kMBOk), kMBResultOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\n");
}

TEST(IGraphicsHeadless, TextEntrySuspendsTicksAndIsResolvedOnTheNextTick) {
  HeadlessGui h;
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10));
  h.gui->CreateTextEntry(a, TextStyle(), a->GetDrawRect(), 5, "-23.0 LUFS");
  EXPECT_EQ(h.gui->GetTextEntryText(), "-23.0");
  const int ticks = a->ticks;
  h.gui->Tick();
  EXPECT_EQ(a->ticks, ticks) << "no GUI tick while the entry has the keyboard";
  h.gui->SetTextEntryText("-16\xC3\xA4\xC3\xA4xyz");  // cut at a character boundary
  // Three ASCII characters and two of two bytes each make five characters in seven bytes: the
  // limit counts characters, not bytes.
  EXPECT_EQ(h.gui->GetTextEntryText(), "-16\xC3\xA4\xC3\xA4");
  // Committing only marks the entry as finished; the control gets the text during the following
  // Tick.
  h.gui->CommitTextEntry();
  h.gui->Tick();
  EXPECT_EQ(h.log, (std::vector<std::string>{"entry(-16\xC3\xA4\xC3\xA4):a"}));
  EXPECT_FALSE(h.gui->HasTextEntry());
  h.gui->Tick();
  // Three ticks have run since the count was read, but only one of them reached the control.
  EXPECT_EQ(a->ticks, ticks + 1);

  h.log.clear();
  h.gui->CreateTextEntry(a, TextStyle(), a->GetDrawRect(), 7, "abc");
  h.gui->EndTextEntry();
  h.gui->Tick();
  EXPECT_TRUE(h.log.empty()) << "a cancelled entry delivers nothing";
  EXPECT_FALSE(h.gui->HasTextEntry());
}

// Keys as the window delivers them: to the open text entry first (Enter commits, Escape
// cancels, nothing else reaches a control), otherwise to the control under the pointer.
TEST(IGraphicsHeadless, PressedKeysGoToTheEntryFirstThenToTheControls) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(0, 0, 100, 100));
  // The key's target depends on the pointer position, so hover events are switched on before the
  // pointer moves.
  h.gui->SetMouseOverEvents(true);
  h.gui->OnMouseOver(50, 50, MouseMod());
  EXPECT_TRUE(h.gui->PressKey(kKeyEscape));
  EXPECT_EQ(h.log.back(), "key(41):a");
  h.log.clear();
  h.gui->CreateTextEntry(a, TextStyle(), a->GetDrawRect(), 7, "abc");
  EXPECT_TRUE(h.gui->PressKey(kKeyHome));
  EXPECT_TRUE(h.gui->PressKey(kKeyEnter));
  h.gui->Tick();
  // The exact match also shows that neither Home nor Enter was passed on to the control as a key.
  EXPECT_EQ(h.log, (std::vector<std::string>{"entry(abc):a"}));
  h.log.clear();
  h.gui->CreateTextEntry(a, TextStyle(), a->GetDrawRect(), 7, "abc");
  EXPECT_TRUE(h.gui->PressKey(kKeyEscape));
  h.gui->Tick();
  EXPECT_TRUE(h.log.empty()) << "Escape cancels the entry";
  EXPECT_FALSE(h.gui->HasTextEntry());
  h.gui->OnMouseOver(500, 500, MouseMod());
  EXPECT_FALSE(h.gui->PressKey(kKeyEnd)) << "over the background the key is not taken";
}

TEST(IGraphicsHeadless, WindowOpeningTellsEveryControlAndReopeningKeepsThemAlive) {
  HeadlessGui h;
  h.Add("bg", Rect(0, 0, 1390, 630));
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10));
  // Cleared first, so the dirty state checked below can only come from opening the window.
  a->ClearDirty();
  EXPECT_FALSE(h.gui->WindowIsOpen());
  h.gui->OpenWindow(nullptr);
  EXPECT_TRUE(h.gui->WindowIsOpen());
  EXPECT_EQ(h.log, (std::vector<std::string>{"open:bg", "open:a"}));
  EXPECT_TRUE(a->IsDirty());
  h.gui->CloseWindow();
  h.gui->OpenWindow(nullptr);
  EXPECT_EQ(h.gui->GetControlCount(), 2);
  EXPECT_TRUE(h.gui->Tick());
}

TEST(IGraphicsHeadless, KeepOnScreenAllowsHalfOffTheSidesButKeepsTheTopOnScreen) {
  HeadlessGui h;
  h.gui->SetVirtualScreen(Rect(0, 0, 1920, 1080));
  // 1000 wide with its left edge at 1420, it shows 500 pixels before the screen ends at 1920:
  // exactly half, which is still allowed.
  const Rect halfOffRight(1420, 100, 2420, 700);
  EXPECT_EQ(h.gui->KeepOnScreen(halfOffRight, 50, 50, false), halfOffRight);
  // The rectangle is moved down by 10 and not cropped, so the bottom goes from 590 to 600 and the
  // height stays the same.
  EXPECT_EQ(h.gui->KeepOnScreen(Rect(100, -10, 1100, 590), 50, 50, false), Rect(100, 0, 1100, 600));
  EXPECT_EQ(h.gui->KeepOnScreen(Rect(5000, 5000, 6000, 5600), 50, 50, false),
            h.gui->CenterInWorkArea(Rect(0, 0, 1000, 600), false));
  // The margins are halved: (1920 - 1000) / 2 = 460 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(h.gui->CenterInWorkArea(Rect(0, 0, 1000, 600), false), Rect(460, 240, 1460, 840));
}

TEST(IGraphicsHeadless, TypedTextPassesTheControlsFilterAndLengthAsInTheWindow) {
  HeadlessGui h;
  LogControl* a = h.Add("a", Rect(0, 0, 10, 10));
  a->SetTextEntryFilter("-0123456789.", false);
  TextStyle style;
  style.size = 15;
  h.gui->CreateTextEntry(a, style, Rect(1, 2, 3, 4), 7, "-23.0");
  EXPECT_TRUE(h.gui->GetTextEntryEditor().HasSelection()) << "the entry opens with all text selected";
  EXPECT_EQ(h.gui->GetTextEntryRect().R, 3.0f);
  EXPECT_EQ(h.gui->GetTextEntryStyle().size, 15.0f);
  h.gui->TypeTextEntry("1a2b.5x");  // replaces the selection; letters are refused
  EXPECT_EQ(h.gui->GetTextEntryText(), "12.5");
  h.gui->TypeTextEntry("123456789");
  EXPECT_EQ(h.gui->GetTextEntryText(), "12.5123") << "7 characters at most";
  h.gui->TextEntryBackspace();
  EXPECT_EQ(h.gui->GetTextEntryText(), "12.512");
  // Text set by the program passes the same filter as typed text, so the letters are dropped here
  // too.
  h.gui->SetTextEntryText("abc-4");
  EXPECT_EQ(h.gui->GetTextEntryText(), "-4");
  h.gui->CommitTextEntry();
  h.gui->Tick();
  EXPECT_EQ(h.log, (std::vector<std::string>{"entry(-4):a"}));
}
