// The pure parts of the window layer: key values, drop lists, chooser arguments, placement and
// the screen scale, the text entry's editing rules and the crash report's file name.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/platform/CrashReport.h"
#include "WDL/IPlug/platform/DesktopServices.h"
#include "WDL/IPlug/platform/DropData.h"
#include "WDL/IPlug/platform/ScreenGeometry.h"
#include "WDL/IPlug/platform/TextEntryEditor.h"
#include "WDL/IPlug/platform/X11KeyTable.h"

namespace {

// Calls the helpers with literal input and compares what they return, with no X server or window
// involved. The tests share no state; within the editor test each call builds on the text, cursor
// and selection left by the one before, until Reset starts afresh. Most cases are plain
// computations, but the drop list looks up real paths and the download test opens a socket on the
// loopback address.
TEST(X11KeyTable, LettersDigitsSpaceArrowsAndListKeysOnly) {
  // A key of -1 means the keysym has no key value. Digits start at 5, so 9 is 5 + 9 = 14; letters
  // start at 15 in either case, so z is 15 + 25 = 40.
  const struct {
    unsigned long sym;
    int key;
  } cases[] = {{XK_space, 0}, {XK_Up, 1},     {XK_Down, 2},  {XK_Left, 3},  {XK_Right, 4}, {XK_0, 5},
               {XK_9, 14},    {XK_a, 15},     {XK_A, 15},    {XK_z, 40},    {XK_Z, 40},    {XK_KP_1, -1},
               {XK_KP_9, -1}, {XK_KP_Divide, -1}, {XK_F1, -1}, {XK_F11, -1}, {XK_F12, -1}, {XK_Return, 42},
               {XK_KP_Enter, 42}, {XK_Escape, 41}, {XK_Home, 43}, {XK_End, 44}, {XK_KP_Home, -1},
               {XK_Tab, -1}, {XK_Delete, -1}, {XK_KP_0, -1}};
  // The keysym is printed in hex, the form used in the X11 header, so a failing row is easy to
  // find.
  for (const auto& c : cases) EXPECT_EQ(KeyValueForKeysym(c.sym), c.key) << std::hex << c.sym;
}

TEST(DropData, UriListDecodingAndRefusals) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  std::string longName(600, 'n');
  const DropList l = ParseUriList("file:///tmp/a%20b.wav\nfile:///nonexistent/x\r\nfile:///bad%2\nfile:///nul%00x\n"
                                  "file://otherhost/y\nmailto:a@b\nfile:///" + longName + "\n\n# c\n" +
                                  "file://" + dir + "\n");
  // Six entries remain: the cut-off escape, the encoded NUL byte, the blank line and the comment
  // are dropped. Both LF and CRLF end a line.
  ASSERT_EQ(l.paths.size(), 6u);
  EXPECT_EQ(l.paths[0], "/tmp/a b.wav");
  EXPECT_EQ(l.paths[1], "/nonexistent/x");
  EXPECT_EQ(l.isFolder[1], 0);  // stat fails: not a folder
  EXPECT_EQ(l.paths[2], "file://otherhost/y");
  EXPECT_EQ(l.paths[3], "mailto:a@b");
  EXPECT_EQ(l.paths[4], "/" + longName);  // whole, never cut
  EXPECT_EQ(l.isFolder[5], 1);
  // The second argument caps the number of paths, so the second file is left out.
  EXPECT_EQ(ParseUriList("file:///a\nfile:///b\n", 1).paths.size(), 1u);
  EXPECT_EQ(TextDrop("some text").isFolder, std::vector<int32_t>{0});
}

TEST(DesktopServices, ChooserArgumentsKeepValuesOutOfOptions) {
  // The name starts with "-", but it is joined to the option as one argument, so the chooser
  // cannot read it as an option of its own.
  const auto z = FileChooserArgs(ChooserProgram::kZenity, true, "-rf name.vtrpreset", "/home/u/Presets/", "vtrpreset");
  EXPECT_EQ(z, (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                         "--filename=/home/u/Presets/-rf name.vtrpreset", "--file-filter=*.vtrpreset"}));
  const auto o = FileChooserArgs(ChooserProgram::kZenity, false, "", "/music", "wav mp3");
  // Each extension in the space-separated list becomes its own pattern.
  EXPECT_EQ(o.back(), "--file-filter=*.wav *.mp3");
  const auto k = FileChooserArgs(ChooserProgram::kKdialog, false, "-x.wav", "", "wav");
  // Stops the test here if the list is too short, since the next check indexes into it.
  ASSERT_GE(k.size(), 3u);
  EXPECT_EQ(k[2][0], '/');  // a relative name is made absolute: never an option
  EXPECT_EQ(FolderChooserArgs(ChooserProgram::kZenity, "-t")[3], "--title=-t");
  EXPECT_EQ(ColorChooserArgs(ChooserProgram::kZenity, 1, 2, 3, "-c")[2], "--color=rgb(1,2,3)");
}

TEST(DesktopServices, DefaultExtensionColoursAndAddresses) {
  EXPECT_EQ(ApplyDefaultExtension("/a/preset", "vtrpreset", true), "/a/preset.vtrpreset");
  // An extension that is already there is kept, even if it is a different one.
  EXPECT_EQ(ApplyDefaultExtension("/a/preset.x", "vtrpreset", true), "/a/preset.x");
  // The dot in the folder name does not count as an extension, and the first of the listed
  // extensions is the one added.
  EXPECT_EQ(ApplyDefaultExtension("/a.b/preset", "wav mp3", true), "/a.b/preset.wav");
  EXPECT_EQ(ApplyDefaultExtension("/a/preset", "vtrpreset", false), "/a/preset");
  int r, g, b;
  EXPECT_TRUE(ParseChosenColor("rgb(10,20,30)\n", r, g, b));
  EXPECT_EQ(r + g + b, 60);
  EXPECT_TRUE(ParseChosenColor("rgba(1,2,3,0.5)", r, g, b));
  EXPECT_TRUE(ParseChosenColor("#ff0010", r, g, b));
  EXPECT_EQ(r, 255);
  // 300 is above the channel maximum of 255, so the whole colour is refused.
  EXPECT_FALSE(ParseChosenColor("rgb(300,0,0)", r, g, b));
  EXPECT_FALSE(ParseChosenColor("garbage", r, g, b));
  EXPECT_TRUE(IsWebAddress("https://example.org"));
  EXPECT_TRUE(IsWebAddress("HTTP://example.org"));
  EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
  EXPECT_FALSE(IsWebAddress("-https://x"));
  // A scheme with nothing after it is not an address.
  EXPECT_FALSE(IsWebAddress("https://"));
}

TEST(DesktopServices, DownloadsRefuseNonHttpsAndGiveUpOnAStalledServer) {
  // The process id keeps test runs at the same time from sharing a target file.
  const std::string target = (std::filesystem::temp_directory_path() / ("vtr-dl-" + std::to_string(getpid()))).string();
  EXPECT_FALSE(DownloadUrlToFile("http://127.0.0.1:1/x", target));
  EXPECT_FALSE(DownloadUrlToFile("file:///etc/hostname", target));
  // A server that accepts and never answers: the time limit ends the transfer.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one; getsockname reads it back for the address
  // below.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The kernel completes connections from the backlog without a call to accept, so the client
  // connects and then waits for a TLS reply that never comes.
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/news";
  EXPECT_FALSE(DownloadUrlToFile(url, target, 500, 800));
  close(s);
  // None of the failed downloads may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(ScreenGeometry, KeepOnScreenAndScale) {
  const std::vector<Rect> one = {Rect(0, 0, 1920, 1040)};
  // 840 wide with 420 of it before the edge at 1920: exactly half, so it stays put.
  const Rect halfOffRight(1500, 100, 2340, 600);
  const Rect kept = KeepRectOnScreen(halfOffRight, one, 50, 50, one[0]);
  EXPECT_EQ(kept.L, halfOffRight.L);
  const Rect above(100, -10, 500, 300);
  EXPECT_EQ(KeepRectOnScreen(above, one, 50, 50, one[0]).T, 0.0f);
  const Rect away(5000, 5000, 5100, 5100);
  // Nothing of it is on the screen, so it is centred: (1920 - 100) / 2 = 910.
  EXPECT_EQ(KeepRectOnScreen(away, one, 50, 50, one[0]).L, 910.0f);  // centred
  // With no screens listed there is nothing to fit to, and the rectangle comes back unmoved.
  EXPECT_EQ(KeepRectOnScreen(away, {}, 50, 50, one[0]).L, 5000.0f);
  // The scale is the dpi divided by 96: 144 / 96 = 1.5. The results are held between 1 and 8, so
  // 72 (0.75) gives 1 and 800 (about 8.3) gives 8.
  EXPECT_DOUBLE_EQ(ScreenScaleFromResources("Xft.dpi:\t144\n"), 1.5);
  EXPECT_DOUBLE_EQ(ScreenScaleFromResources("Xcursor.size: 24\nXft.dpi: 72\n"), 1.0);
  EXPECT_DOUBLE_EQ(ScreenScaleFromResources("Xft.dpi: 800\n"), 8.0);
  EXPECT_DOUBLE_EQ(ScreenScaleFromResources("Xft.dpi: x\n"), 1.0);
  EXPECT_DOUBLE_EQ(ScreenScaleFromResources(nullptr), 1.0);
}

TEST(TextEntryEditor, FilterLengthAndEditing) {
  TextEntryEditor e;
  e.Reset("abcdefghij", 7, "", false);
  EXPECT_EQ(e.Text(), "abcdefg");
  EXPECT_TRUE(e.HasSelection());
  e.Insert("x");
  EXPECT_EQ(e.Text(), "x");
  e.Insert("\xC3\xA9\xE2\x82\xAC");  // two characters of 2 and 3 bytes
  // Removes a whole character: all three bytes of the last one go, not just the final byte.
  e.Backspace();
  EXPECT_EQ(e.Text(), "x\xC3\xA9");
  e.Reset("", 7, "0123456789", false);
  e.Insert("1a2-3");
  EXPECT_EQ(e.Text(), "123");
  // True turns the filter round: the listed digits are now refused and everything else passes.
  e.Reset("", 7, "0123456789", true);
  e.Insert("1a2-3");
  EXPECT_EQ(e.Text(), "a-");
  e.Reset("12345", 5, "", false);
  // Moves to the end without selecting. The selection left by Reset is dropped, so the next insert
  // finds five characters already there and is refused.
  e.End(false);
  e.Insert("6");
  EXPECT_EQ(e.Text(), "12345");
  e.Left(false);
  // The cursor stands between 4 and 5 after the first step; this one extends a selection over the
  // 4, which Delete then removes.
  e.Left(true);
  e.Delete();
  EXPECT_EQ(e.Text(), "1235");
}

TEST(CrashReport, FileNameFromLocalTime) {
  char name[64];
  // 09:07:05 on 12 November 2024: month before day.
  FormatCrashReportName(1731402425, name, sizeof name);
  EXPECT_STREQ(name, "Minidump 09-07-05 11-12-2024.dmp");
  FormatCrashReportName(1738591509, name, sizeof name);  // 14:05:09 on 3 February 2025
  // Hours use the 24-hour clock, and single-digit months and days are padded to two digits, which
  // keeps the name length constant.
  EXPECT_STREQ(name, "Minidump 14-05-09 02-03-2025.dmp");
}

}  // namespace
