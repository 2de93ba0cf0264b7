// The GUI in a real X window on a private Xvfb server: painting against the headless render,
// input through xdotool, the in-window text entry and the clipboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WDL/IPlug/gui/FontTable.h"
#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

// A coloured box with a label: what a meter's readout draws.
class BoxControl : public IControl {
 public:
  BoxControl(const Rect& r, const Color& c, const char* label) : IControl(r), mColor(c), mLabel(label) {}
  void Draw(IGraphics* g) override {
    g->FillRect(mColor, GetDrawRect());
    // An empty label draws no text, which leaves the large background box a plain fill.
    if (!mLabel.empty()) g->DrawText(TextStyle("OpenSans-SemiBold", 14, Color(255, 255, 255, 255)), mLabel.c_str(), GetDrawRect());
  }
 private:
  Color mColor;
  std::string mLabel;
};

// Both renders get their content from here, so they can differ only in how it is painted. The
// full-size box is attached first because later controls are painted over earlier ones.
void AddBoxes(IGraphics* g) {
  g->AttachControl(new BoxControl(Rect(0, 0, 200, 120), Color(255, 20, 24, 28), ""));
  g->AttachControl(new BoxControl(Rect(10, 10, 90, 50), Color(255, 200, 40, 40), "-23.0"));
  g->AttachControl(new BoxControl(Rect(100, 10, 190, 50), Color(255, 40, 160, 60), "LUFS"));
  g->AttachControl(new BoxControl(Rect(10, 60, 190, 110), Color(255, 30, 60, 200), "Integrated"));
}

// The name becomes part of the test name and of the image file names, so it must keep to the
// letters, digits and underscores that gtest accepts.
struct ScaleCase {
  float scale;
  const char* name;
};

class X11PaintTest : public ::testing::TestWithParam<ScaleCase> {};

// Paints the same boxes with the same fonts, scale and size twice, once into the headless surface
// and once into a window on Xvfb, then compares a screenshot with the surface pixel by pixel.
TEST_P(X11PaintTest, WindowShowsExactlyTheHeadlessRender) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  const float scale = GetParam().scale;
  const int w = static_cast<int>(200 * scale), h = static_cast<int>(120 * scale);
  FontTable fonts;

  HeadlessGui headless;
  fonts.RegisterFonts(*headless.gui);
  headless.gui->SetGUIScale(scale);
  headless.gui->Resize(w, h);
  AddBoxes(headless.gui);
  headless.gui->OpenWindow(nullptr);
  headless.Settle();
  headless.gui->Paint(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));  // the window's first, whole paint
  ASSERT_NE(headless.gui->GetSurface(), nullptr);

  X11Gui x(server.Name());
  FontTable xfonts;
  xfonts.RegisterFonts(*x.gui);
  x.gui->SetGUIScale(scale);
  x.gui->Resize(w, h);
  AddBoxes(x.gui);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  EXPECT_EQ(x.gui->GetScreenScale(), 1.0f);  // Xvfb sets no Xft.dpi
  // The window paints only while its events are being run, so the test waits for a first paint
  // before it takes the screenshot.
  ASSERT_TRUE(x.RunUntil([&] { return x.gui->GetPaintCount() > 0; }));
  x.Run(100);

  // The folder has to exist before the images are written into it.
  std::filesystem::create_directories(OutputPath(""));
  const std::string png = OutputPath(std::string("x11_window_") + GetParam().name + ".png");
  cairo_surface_t* shot = Screenshot(server.Name(), png);
  ASSERT_NE(shot, nullptr) << "screenshot failed";
  // Borrowed from the headless object, so unlike the screenshot it is not destroyed here.
  cairo_surface_t* ref = headless.gui->GetSurface();
  // Saved before the comparison, so a mismatch leaves both images on disk to look at.
  cairo_surface_write_to_png(ref, OutputPath(std::string("x11_headless_") + GetParam().name + ".png").c_str());
  ASSERT_EQ(cairo_image_surface_get_width(ref), w);
  // Differences are counted rather than expected one by one: at scale 2 there are 400 x 240 =
  // 96,000 pixels, and a shifted image would otherwise flood the log.
  int differing = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      if (PixelAt(shot, xx, yy) != PixelAt(ref, xx, yy)) ++differing;
  EXPECT_EQ(differing, 0);
  // Probe colours where nothing but the box is drawn.
  EXPECT_EQ(PixelAt(shot, static_cast<int>(12 * scale), static_cast<int>(12 * scale)), 0xC82828u);
  // The point (195, 115) lies beyond the labelled boxes, which end at 190 and 110, so it shows the
  // background: 20, 24, 28 is 0x14181C.
  EXPECT_EQ(PixelAt(shot, static_cast<int>(195 * scale), static_cast<int>(115 * scale)), 0x14181Cu);
  cairo_surface_destroy(shot);
}

INSTANTIATE_TEST_SUITE_P(Scales, X11PaintTest, ::testing::Values(ScaleCase{1.0f, "scale1"}, ScaleCase{2.0f, "scale2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(X11Input, ClicksDragsWheelAndKeysReachTheControls) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  X11Gui x(server.Name());
  x.gui->Resize(300, 200);
  x.Add("bg", Rect(0, 0, 300, 200));
  LogControl* a = x.Add("a", Rect(20, 20, 120, 120));
  a->takesKeys = true;
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(100);
  const std::string d = server.Name();

  x.RunTool({"xdotool", "mousemove", "50", "50", "click", "1"});
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("up:a"); })) << "click";
  EXPECT_TRUE(x.Logged("down:a"));

  x.log.clear();
  // The pauses keep press, motion and release apart, so that the motion arrives while the button
  // is held down.
  x.RunTool({"xdotool", "mousemove", "60", "60", "mousedown", "1", "sleep", "0.1", "mousemove", "80", "70", "sleep", "0.1",
             "mouseup", "1"});
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("up:a"); })) << "drag";
  // The pointer position comes first, then the movement since the press at (60, 60): 80 - 60 = 20
  // and 70 - 60 = 10.
  EXPECT_TRUE(x.Logged("drag(80,70,20,10):a")) << ::testing::PrintToString(x.log);

  x.log.clear();
  // X reports the wheel as buttons: 4 is up and 5 is down. The wait below is for the down notch
  // because it is sent last, so the up notch must be in the log by then.
  x.RunTool({"xdotool", "sleep", "0.5", "mousemove", "50", "50", "click", "4", "sleep", "0.5", "click", "5"});
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("wheel(-1):a"); })) << "wheel, smooth scrolling "
                                                                    << x.gui->IsUsingSmoothScrolling();
  EXPECT_TRUE(x.Logged("wheel(1):a"));
  int wheels = 0;
  // rfind with position 0 tests for a prefix, and the bool result adds 0 or 1. With smooth
  // scrolling X can report one notch both as a scroll movement and as an emulated button press,
  // hence the count.
  for (const std::string& e : x.log) wheels += e.rfind("wheel(", 0) == 0;
  EXPECT_EQ(wheels, 2) << "one notch each, never counted twice";

  x.log.clear();
  // The first pause separates this from the earlier clicks; the two clicks themselves are 60 ms
  // apart, close enough to count as a double click.
  x.RunTool({"xdotool", "sleep", "0.5", "click", "--repeat", "2", "--delay", "60", "1"});
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("dbl:a"); })) << "double click";

  x.log.clear();
  // Expected values: a is 15, the digit 5 is 5 + 5 = 10, space is 0, Up is 1, and Z is 40 just
  // like z.
  x.RunTool({"xdotool", "key", "a", "5", "space", "Up", "KP_1", "F1", "F12", "KP_Divide", "Z"});
  // Waits for Z, the last key sent. The result is ignored because the comparison below reports a
  // missing key in more detail.
  x.RunUntil([&] { return x.Logged("key(40):a"); });
  std::vector<std::string> keys;
  for (const std::string& e : x.log)
    if (e.rfind("key(", 0) == 0) keys.push_back(e);
  // Keypad and function keys carry no key value: the control sees only the five others.
  EXPECT_EQ(keys, (std::vector<std::string>{"key(15):a", "key(10):a", "key(0):a", "key(1):a", "key(40):a"}));
  x.gui->CloseWindow();
  EXPECT_EQ(x.gui->GetWindow(), nullptr);
  EXPECT_EQ(x.gui->GetTopLevelWindow(), 0u);
}

TEST(X11TextEntry, TypedTextIsFilteredAndCommittedOnEnter) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  X11Gui x(server.Name());
  FontTable fonts;
  fonts.RegisterFonts(*x.gui);
  x.gui->Resize(300, 200);
  x.Add("bg", Rect(0, 0, 300, 200));
  LogControl* a = x.Add("a", Rect(20, 20, 220, 60));
  a->SetTextEntryFilter("0123456789", false);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(50);
  x.gui->CreateTextEntry(a, TextStyle("OpenSans-Regular", 16), a->GetTargetRect(), 5, "-18");
  EXPECT_EQ(x.gui->GetTextEntryEditor().Text(), "-18");
  EXPECT_TRUE(x.gui->GetTextEntryEditor().HasSelection());  // all selected at start
  // The pointer is moved over the control before typing. The first digit replaces the selected
  // "-18", and the final 6 would be a sixth character.
  x.RunTool({"xdotool", "mousemove", "100", "40", "type", "--delay", "30", "12x3456"});
  x.RunUntil([&] { return x.gui->GetTextEntryEditor().Text() == "12345"; });
  EXPECT_EQ(x.gui->GetTextEntryEditor().Text(), "12345");  // "x" refused, cut at 5 characters
  x.Run(100);
  std::filesystem::create_directories(OutputPath(""));
  cairo_surface_t* shot = Screenshot(server.Name(), OutputPath("x11_text_entry.png"));
  ASSERT_NE(shot, nullptr);
  cairo_surface_destroy(shot);
  x.RunTool({"xdotool", "key", "Return"});
  // The key press passes through the X server and the entry is delivered on a later tick, so the
  // test has to wait instead of checking at once.
  EXPECT_TRUE(x.RunUntil([&] { return x.Logged("entry(12345):a"); }));
  EXPECT_FALSE(x.gui->HasTextEntry());

  // The wheel cancels.
  x.gui->CreateTextEntry(a, TextStyle("OpenSans-Regular", 16), a->GetTargetRect(), 5, "7");
  // Button 5 is one wheel notch down.
  x.RunTool({"xdotool", "click", "5"});
  EXPECT_TRUE(x.RunUntil([&] { return !x.gui->HasTextEntry(); }));
  EXPECT_FALSE(x.Logged("entry(7):a"));
}

TEST(X11Clipboard, RoundTripWithXclip) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  if (!ProgramExists("xclip")) GTEST_SKIP() << "xclip is not installed";
  X11Gui x(server.Name());
  x.Add("bg", Rect(0, 0, 100, 100));
  // An X selection belongs to a window, so the clipboard needs an open one.
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  ASSERT_TRUE(x.gui->SetClipboardText("Integrated \xE2\x80\x93 -23.0 LUFS"));
  // X stores no clipboard text itself: the owner answers each request, so the GUI has to keep
  // handling events while xclip reads.
  const ChildResult out = x.RunTool({"xclip", "-selection", "clipboard", "-o"}, true);
  EXPECT_EQ(out.output, "Integrated \xE2\x80\x93 -23.0 LUFS");

  const std::string file = OutputPath("clip.txt");
  std::filesystem::create_directories(OutputPath(""));
  std::ofstream(file) << "from xclip \xC3\xA9";
  // The other direction: xclip now owns the selection and the GUI has to ask it for the text,
  // including a two-byte character.
  x.RunTool({"xclip", "-selection", "clipboard", "-i", file});
  WDL_String text;
  EXPECT_TRUE(x.gui->GetClipboardText(text));
  EXPECT_STREQ(text.Get(), "from xclip \xC3\xA9");
}

TEST(X11Window, NoDisplayMeansNoWindowAndNoCrash) {
  X11Gui x("");
  x.gui->SetDisplayName(":65000");  // no such server
  EXPECT_EQ(x.gui->OpenWindow(nullptr), nullptr);
  EXPECT_FALSE(x.gui->WindowIsOpen());
  WDL_String t;
  EXPECT_FALSE(x.gui->GetClipboardText(t));
  EXPECT_FALSE(x.gui->SetClipboardText("x"));
  const Rect r(10, 10, 50, 50);
  // With no display there is no screen to fit the rectangle to, so its left edge stays where it
  // was.
  EXPECT_EQ(x.gui->KeepOnScreen(r, 50, 50, false).L, r.L);
}

}  // namespace
