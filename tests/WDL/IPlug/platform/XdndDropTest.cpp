// Files dragged from an XDND source of our own (a second X connection in the test) reach the
// controls' drag-over, leave and drop broadcasts with the right order and folder flags.
#include <gtest/gtest.h>

// Xlib's KeyCode typedef is renamed while the X headers are read, which leaves the plain name free
// for the headers included below.
#define KeyCode XlibKeyCode
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef KeyCode

#include <filesystem>
#include <fstream>

#include "X11TestSupport.h"

using namespace vtrtest;

namespace {

// Records the drag broadcasts a control receives. Events pile up in call order until a test clears
// them, while paths, flags and the drop point are overwritten by each drop.
class DropLog : public IControl {
 public:
  explicit DropLog(const Rect& r) : IControl(r) {}
  void Draw(IGraphics*) override {}
  void OnFileDragOver(float, float) override { events.push_back("over"); }
  void OnFileDragLeave() override { events.push_back("leave"); }
  void OnFilesDropped(float x, float y, const std::vector<std::string>& p, const std::vector<int32_t>& f) override {
    events.push_back("drop");
    paths = p;
    flags = f;
    dropX = x;
    dropY = y;
  }
  std::vector<std::string> events;
  std::vector<std::string> paths;
  std::vector<int32_t> flags;
  float dropX = 0, dropY = 0;
};

// The source side of the protocol on its own connection.
class DndSource {
 public:
  explicit DndSource(const std::string& display) : d(XOpenDisplay(display.c_str())) {
    win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    // Passing False makes the server create a name it does not know yet, so it does not matter
    // which side interns an atom first. The lambda holds this, so a copied or moved source would
    // still use the old object.
    a = [this](const char* n) { return XInternAtom(d, n, False); };
  }
  ~DndSource() {
    XDestroyWindow(d, win);
    XCloseDisplay(d);
  }
  // Slot 0 carries the source's own window, which is where the target sends its replies. The flush
  // matters because the test next runs the GUI's loop on another connection, and a buffered
  // message would never reach it.
  void Send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.window = target;
    m.message_type = a(type);
    m.format = 32;
    m.data.l[0] = static_cast<long>(win);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    // With NoEventMask the server delivers the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(d, target, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(d);
  }
  // Answers selection requests and collects client messages; returns the names seen.
  void Serve(std::vector<std::string>& seen) {
    // Takes only what has already arrived. Source and GUI share one thread, so blocking in
    // XNextEvent here would stop the loop that has to produce the reply.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        // The property has to be filled before the SelectionNotify goes out, because the requestor
        // reads it on that notice.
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
        seen.push_back("request");
      } else if (e.type == ClientMessage) {
        char* name = XGetAtomName(d, e.xclient.message_type);
        // Bit 0 of slot 1 is the accepted flag in XdndStatus and XdndFinished alike, so an
        // accepting status is logged as "XdndStatus:1".
        seen.push_back(std::string(name) + (e.xclient.data.l[1] & 1 ? ":1" : ":0"));
        XFree(name);
      }
    }
  }
  Display* d;
  Window win;
  std::function<Atom(const char*)> a;
  std::string data;
};

TEST(X11Drop, FilesAndAFolderArriveInOrderWithFlags) {
  XvfbServer server;
  VTR_REQUIRE_XVFB(server);
  X11Gui x(server.Name());
  x.gui->Resize(300, 200);
  x.gui->AttachControl(new DropLog(Rect(0, 0, 300, 200)));  // background: gets no broadcasts
  DropLog* target = static_cast<DropLog*>(x.gui->AttachControl(new DropLog(Rect(0, 0, 300, 200))));
  x.gui->EnableFileDrop(true);
  ASSERT_NE(x.gui->OpenWindow(nullptr), nullptr);
  x.Run(50);
  const Window w = x.gui->GetXWindow();

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vtr-drop-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "a folder");
  // The names cover a space and a percent sign, which a URI must escape, and a leading dash.
  for (const char* n : {"one.wav", "two 100%.wav", "-three.wav"}) std::ofstream(dir / n) << "x";
  DndSource src(server.Name());
  // Six URIs and a comment line yield five paths: %20 and %25 are decoded, the localhost host part
  // is dropped, the entry with the malformed escape %zz is left out, and the https address passes
  // through unchanged.
  src.data = "file://" + (dir / "one.wav").string() + "\r\n" + "file://" + dir.string() + "/two%20100%25.wav\r\n" +
             "# a comment\r\n" + "file://localhost" + (dir / "-three.wav").string() + "\r\n" + "file://" +
             (dir / "a folder").string() + "\r\n" + "file://" + dir.string() + "/bad%zz\r\n" + "https://example.org/x\r\n";
  std::vector<std::string> seen;
  XSetSelectionOwner(src.d, src.a("XdndSelection"), src.win, CurrentTime);
  // The top byte of slot 1 is the protocol version, here 5. Its bit 0 is clear, meaning that the
  // offered types fit in the three slots that follow.
  src.Send(w, "XdndEnter", 5l << 24, static_cast<long>(src.a("text/uri-list")), 0, 0);
  // A position packs root coordinates as x in the upper and y in the lower 16 bits, here 40 and
  // 30.
  src.Send(w, "XdndPosition", 0, (40l << 16) | 30l, CurrentTime, static_cast<long>(src.a("XdndActionCopy")));
  ASSERT_TRUE(x.RunUntil([&] {
    src.Serve(seen);
    return !seen.empty();
  }));
  EXPECT_EQ(seen.front(), "XdndStatus:1");  // accepted
  // XdndDrop carries no coordinates, so this last position supplies the drop point of 50, 35
  // checked below.
  src.Send(w, "XdndPosition", 0, (50l << 16) | 35l, CurrentTime, static_cast<long>(src.a("XdndActionCopy")));
  src.Send(w, "XdndDrop", 0, CurrentTime, 0, 0);
  // Serving inside the predicate is essential: the target asks for the data after the drop, and
  // XdndFinished comes only once that request is answered.
  ASSERT_TRUE(x.RunUntil([&] {
    src.Serve(seen);
    return !seen.empty() && seen.back().rfind("XdndFinished", 0) == 0;
  }));
  EXPECT_EQ(target->events, (std::vector<std::string>{"over", "over", "drop"}));
  const std::vector<std::string> expected = {(dir / "one.wav").string(), (dir / "two 100%.wav").string(),
                                             (dir / "-three.wav").string(), (dir / "a folder").string(),
                                             "https://example.org/x"};
  EXPECT_EQ(target->paths, expected);
  EXPECT_EQ(target->flags, (std::vector<int32_t>{0, 0, 0, 1, 0}));
  EXPECT_FLOAT_EQ(target->dropX, 50.0f);
  EXPECT_FLOAT_EQ(target->dropY, 35.0f);

  // A drag that leaves, and a drop of a type we do not read, end as a leave.
  target->events.clear();
  // An unreadable type still produces "over" for the position, but the status refuses it and the
  // drop arrives as "leave".
  src.Send(w, "XdndEnter", 5l << 24, static_cast<long>(src.a("image/png")), 0, 0);
  src.Send(w, "XdndPosition", 0, (40l << 16) | 30l, CurrentTime, 0);
  src.Send(w, "XdndDrop", 0, CurrentTime, 0, 0);
  // Clearing after the sends loses nothing, since replies stay queued on the source's connection
  // until Serve reads them.
  seen.clear();
  ASSERT_TRUE(x.RunUntil([&] {
    src.Serve(seen);
    return !seen.empty() && seen.back().rfind("XdndFinished", 0) == 0;
  }));
  EXPECT_EQ(seen.front(), "XdndStatus:0");
  EXPECT_EQ(target->events, (std::vector<std::string>{"over", "leave"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
