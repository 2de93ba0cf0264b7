// The file-analysis controls in a real X window on a private X server: a file dropped through
// XDND by an X client of the test runs the analysis and the drop panel shows its end; the IMPORT
// button and a browse row take their files from the desktop's chooser program (a stand-in
// "zenity" on PATH that answers with a prepared path and records its arguments).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The meter's headers before Xlib's, whose macros (Status, None) would clash with their names.
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/analysis/normalization/MeasuredLoudness.h"
#include "meter/analysis/panel/DragAndDrop.h"
#include "meter/analysis/panel/FileBrowseButtons.h"
#include "meter/analysis/panel/LoadPluginState.h"
#include "meter/core/ParameterTable.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/controls/ExportCopyToClipboardIcon.h"
#include "meter/export/writers/ReportExporter.h"

#define KeyCode XlibKeyCode
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef KeyCode

#include "WDL/IPlug/platform/X11TestSupport.h"

namespace {

using namespace vtrtest;
using namespace ParameterIndex;

bool Shell(const std::string& command)
{
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The source side of XDND on a connection of its own.
class DndSource
{
public:
  explicit DndSource(const std::string& display) : d(XOpenDisplay(display.c_str()))
  {
    win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  }
  ~DndSource()
  {
    XDestroyWindow(d, win);
    XCloseDisplay(d);
  }
  Atom A(const char* name) { return XInternAtom(d, name, False); }
  void Send(Window target, const char* type, long l1, long l2, long l3, long l4)
  {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.window = target;
    m.message_type = A(type);
    m.format = 32;
    m.data.l[0] = static_cast<long>(win);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(d);
  }
  // Answers the target's request for the dropped data; collects the names of its messages.
  void Serve(std::vector<std::string>& seen)
  {
    while (XPending(d))
    {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest)
      {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        XSelectionEvent s{};
        s.type = SelectionNotify;
        s.requestor = r.requestor;
        s.selection = r.selection;
        s.target = r.target;
        s.property = r.property;
        s.time = r.time;
        XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&s));
        XFlush(d);
      }
      else if (e.type == ClientMessage)
      {
        char* name = XGetAtomName(d, e.xclient.message_type);
        seen.push_back(name);
        XFree(name);
      }
    }
  }
  Display* d;
  Window win;
  std::string data;
};

double Integrated(Vantrel_Loudness_Meter& meter) { return ReadMeasuredLoudness(meter.GetEngine()).integrated; }

TEST(PanelsOnX11, AFileDroppedThroughXdndIsAnalysedAndThePanelShowsTheEnd)
{
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  const std::string dir = MakeTempDir("xdnd-panel");
  const std::string tone = dir + "/dropped tone.wav";
  ASSERT_TRUE(Shell("sox -n -r 48000 -b 16 -c 2 " + Quote(tone) + " synth 10 sine 1000 vol 0.1"));

  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  meter->SetParamAndNotify(DragAndDropFinishAnimation, 1, kParamChangeFromGui);
  X11Gui x(server.Name());
  x.gui->Resize(1390, 630);
  x.Add("bg", Rect(0, 0, 1390, 630));  // the background gets no drop broadcasts
  auto* panel = static_cast<DragAndDrop*>(x.gui->AttachControl(new DragAndDrop(*meter, Rect(0, 0, 1390, 605))));
  x.gui->EnableFileDrop(true);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(50);

  DndSource src(server.Name());
  src.data = "file://" + dir + "/dropped%20tone.wav\r\n";
  std::vector<std::string> seen;
  const Window target = x.gui->GetXWindow();
  XSetSelectionOwner(src.d, src.A("XdndSelection"), src.win, CurrentTime);
  src.Send(target, "XdndEnter", 5l << 24, static_cast<long>(src.A("text/uri-list")), 0, 0);
  src.Send(target, "XdndPosition", 0, (200l << 16) | 300l, CurrentTime, static_cast<long>(src.A("XdndActionCopy")));
  ASSERT_TRUE(x.RunUntil([&] {
    src.Serve(seen);
    return !seen.empty();
  }));
  EXPECT_EQ(panel->ShownState(), kAnalysisFilesDraggedOver) << "the drag over the window shows the prompt";
  src.Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
  ASSERT_TRUE(x.RunUntil(
    [&] {
      src.Serve(seen);
      return panel->Job().TasksEnded() >= 1 && panel->ShownState() == kAnalysisFinished;
    },
    60000));
  EXPECT_EQ(seen.back(), "XdndFinished");
  EXPECT_NEAR(Integrated(*meter), -20.0, 0.1);
  EXPECT_EQ(panel->Job().ChannelNames(), (std::vector<std::string>{"L", "R"}));
  ASSERT_TRUE(x.RunUntil([&] { return panel->GetNode(DragAndDrop::kNodeSuccess).GetValue() > 0.5; }));
  EXPECT_GT(panel->Visibility(), 0.0);
  ASSERT_TRUE(x.RunUntil([&] { return panel->Visibility() == 0.0; }, 5000)) << "the success screen fades out";
  std::filesystem::remove_all(dir);
}

// COPY SUMMARY in a real window puts the exporter's text summary on the desktop's CLIPBOARD, and
// another program (xclip) reads exactly that text while the window serves it.
TEST(PanelsOnX11, CopySummaryPutsTheTextSummaryOnTheClipboard)
{
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  if (!ProgramExists("xclip"))
    GTEST_SKIP() << "xclip is not installed";
  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  ExportCreatePDF* exporter = meter->GetLayoutControls().exporter;
  ASSERT_NE(exporter, nullptr);
  std::vector<double> left(48000 * 5), right(48000 * 5);
  for (size_t i = 0; i < left.size(); ++i)
    left[i] = right[i] = 0.1 * std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 48000.0);
  double* channels[2] = {left.data(), right.data()};
  meter->SetSampleRate(48000.0);
  meter->FeedMeter(channels, static_cast<int>(left.size()), 2);
  const std::string summary = exporter->Exporter().CreateTextSummary();
  ASSERT_NE(summary.find("Integrated"), std::string::npos) << summary;

  X11Gui x(server.Name());
  x.Add("bg", Rect(0, 0, 400, 100));
  auto* copy = static_cast<ExportCopyToClipboardIcon*>(x.gui->AttachControl(new ExportCopyToClipboardIcon(Rect(10, 10, 170, 40))));
  copy->SetExporter(exporter);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(50);
  copy->OnMouseDown(50, 25, MouseMod());
  EXPECT_TRUE(copy->LastCopySucceeded());
  const ChildResult out = x.RunTool({"xclip", "-selection", "clipboard", "-o"}, true);
  // The summary opens with the time it was made: compare from the channel lines on.
  const auto fromChannels = [](const std::string& text) {
    const size_t at = text.find("Channel Size:");
    return at == std::string::npos ? std::string() : text.substr(at);
  };
  EXPECT_EQ(out.output.rfind("Vantrel Loudness Meter 2 - V", 0), 0u) << out.output;
  EXPECT_FALSE(fromChannels(out.output).empty());
  EXPECT_EQ(fromChannels(out.output), fromChannels(summary));
}

// A stand-in chooser: records its arguments and prints the prepared answer.
struct FakeChooser
{
  std::string dir;
  std::string oldPath;
  explicit FakeChooser(const std::string& d) : dir(d)
  {
    std::filesystem::create_directories(dir + "/bin");
    std::ofstream script(dir + "/bin/zenity");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << dir << "/args.txt'\ncat '" << dir << "/answer.txt'\n";
    script.close();
    chmod((dir + "/bin/zenity").c_str(), 0755);
    oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
  }
  ~FakeChooser() { setenv("PATH", oldPath.c_str(), 1); }
  void Answer(const std::string& path) { std::ofstream(dir + "/answer.txt") << path << "\n"; }
  std::string Args()
  {
    std::ifstream in(dir + "/args.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST(PanelsOnX11, ImportAndBrowseRowTakeTheirFilesFromTheDesktopChooser)
{
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  const std::string dir = MakeTempDir("chooser-panel");
  FakeChooser chooser(dir + "/chooser");

  // vtr2 writes the graph memory of a -20 dBFS tone.
  const std::string tone = dir + "/tone.wav";
  ASSERT_TRUE(Shell("sox -n -r 48000 -b 16 -c 2 " + Quote(tone) + " synth 10 sine 1000 vol 0.1"));
  const std::string vtr2 = std::string(VTR_BINARY_DIR) + "/cli/vtr2";
  ASSERT_TRUE(Shell(Quote(vtr2) + " --input-file-path " + Quote(tone) + " --export-folder-path " + Quote(dir) +
                    " --export-type GRAPH_MEMORY --export-file-name memory"));
  const std::string memory = dir + "/memory.vtrs";
  ASSERT_TRUE(std::filesystem::exists(memory));

  auto meter = std::make_unique<Vantrel_Loudness_Meter>();
  meter->SetParamAndNotify(LoudnessTarget, -16, kParamChangeFromGui);
  X11Gui x(server.Name());
  x.gui->Resize(1390, 630);
  x.Add("bg", Rect(0, 0, 1390, 630));
  auto* import = static_cast<LoadPluginState*>(x.gui->AttachControl(new LoadPluginState(*meter, Rect(1080, 470, 1220, 510))));
  auto* row = static_cast<BrowseAudioFilePanel*>(x.gui->AttachControl(new BrowseAudioFilePanel(*meter, Rect(390, 120, 1000, 140))));
  std::string reported;
  int32_t reportedChannels = -1;
  row->SetCallback([&](const std::string& path, int32_t, bool, int32_t channels) {
    reported = path;
    reportedChannels = channels;
  });
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(100);
  ASSERT_FALSE(row->ButtonRect().Empty()) << "the row was drawn";

  // IMPORT: the chooser is asked for a .vtrs file; the file's measurement comes in.
  chooser.Answer(memory);
  x.gui->OnMouseDown(1150, 490, MouseMod(true));
  x.gui->OnMouseUp(1150, 490, MouseMod(true));
  EXPECT_EQ(import->GetPath(), memory);
  EXPECT_NE(chooser.Args().find("--file-selection"), std::string::npos);
  EXPECT_NE(chooser.Args().find("--file-filter=*.vtrs"), std::string::npos);
  EXPECT_NEAR(Integrated(*meter), -20.0, 0.1);
  EXPECT_EQ(meter->GetParam(LoudnessTarget)->Value(), -16.0) << "the settings stay";

  // The row's "..." button: the chosen file is opened and its channels reported.
  chooser.Answer(tone);
  const Rect b = row->ButtonRect();
  x.gui->OnMouseDown((b.L + b.R) / 2, (b.T + b.B) / 2, MouseMod(true));
  x.gui->OnMouseUp((b.L + b.R) / 2, (b.T + b.B) / 2, MouseMod(true));
  EXPECT_EQ(row->GetPath(), tone);
  EXPECT_EQ(reported, tone);
  EXPECT_EQ(reportedChannels, 2);
  // A cancelled dialog (no answer) keeps the path and reports nothing new.
  chooser.Answer("");
  reported.clear();
  x.gui->OnMouseDown((b.L + b.R) / 2, (b.T + b.B) / 2, MouseMod(true));
  x.gui->OnMouseUp((b.L + b.R) / 2, (b.T + b.B) / 2, MouseMod(true));
  EXPECT_EQ(row->GetPath(), tone);
  EXPECT_TRUE(reported.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
