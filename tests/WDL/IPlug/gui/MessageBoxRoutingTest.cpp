// Message-box routing of the graphics object, shared by every window: the registered in-window
// box takes every request while its use is on, the platform's box otherwise, and nothing
// reaches a box that is being deleted with the GUI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WDL/IPlug/util/MessageBoxes.h"
#include "kit/GuiTestFixtures.h"

namespace {

// The two lists tell which route a request took. Windows and controls keep plain pointers to it,
// so a test declares it before the plug-in and it outlives them.
struct Seen {
  std::vector<std::string> platform;
  std::vector<std::string> control;
};

// A window whose platform box records and answers YES.
class RecordingWindow : public IGraphicsHeadless {
public:
  RecordingWindow(IPlugBase* plug, Seen* seen) : IGraphicsHeadless(plug), mSeen(seen) {}

protected:
  void ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType,
                              MessageBoxCallback callback) override {
    mSeen->platform.push_back(std::string(caption) + ": " + text);
    // Answers before returning, unlike BoxControl below. A request may come without a callback,
    // hence the test.
    if (callback) callback(kMBResultYes);
  }

private:
  Seen* mSeen;
};

class BoxControl : public IControl {
public:
  explicit BoxControl(Seen* seen) : IControl(Rect(0, 0, 10, 10)), mSeen(seen) {}
  void ShowMessageBox(const char* text, const char* caption, MessageBoxType, MessageBoxCallback callback) override {
    mSeen->control.push_back(std::string(caption) + ": " + text);
    // The answer is held back until the test calls pending itself; a second request would replace
    // the first callback.
    pending = std::move(callback);
  }
  MessageBoxCallback pending;

private:
  Seen* mSeen;
};

// A control that raises a message while it is deleted.
class WarnsOnDelete : public IControl {
public:
  explicit WarnsOnDelete(IGraphics* gui) : IControl(Rect(0, 0, 1, 1)), mGui(gui) {}
  // In the sink test this runs while the graphics object is itself being deleted, so the request
  // arrives when neither box can take it.
  ~WarnsOnDelete() override { mGui->ShowMessageBox("closing", "Info", kMBOk, nullptr); }

private:
  IGraphics* mGui;
};

}  // namespace

TEST(MessageBoxRouting, TheRegisteredControlTakesRequestsOnlyWhileItsUseIsOn) {
  Seen seen;
  vtrtest::RecordingPlug plug;
  auto* gui = new RecordingWindow(&plug, &seen);
  plug.SetGUI(gui);
  IGraphics& g = *gui;
  auto* box = static_cast<BoxControl*>(g.AttachControl(new BoxControl(&seen)));

  MessageBoxResult answer = -1;
  g.ShowMessageBox("one", "Info", kMBYesNo, [&](MessageBoxResult r) { answer = r; });
  EXPECT_EQ(seen.platform, (std::vector<std::string>{"Info: one"}));
  EXPECT_EQ(answer, kMBResultYes);

  g.SetMessageBoxControl(box);
  g.ShowMessageBox("two", "Info", kMBOk, nullptr);
  EXPECT_EQ(seen.platform.size(), 2u) << "registered but not in use: still the platform's box";

  g.SetUseMessageBoxControl(true);
  answer = -1;
  g.ShowMessageBox("three", "Warning", kMBYesNo, [&](MessageBoxResult r) { answer = r; });
  EXPECT_EQ(seen.platform.size(), 2u);
  EXPECT_EQ(seen.control, (std::vector<std::string>{"Warning: three"}));
  EXPECT_EQ(answer, -1) << "the in-window box answers later";
  ASSERT_TRUE(box->pending);
  box->pending(kMBResultNo);
  EXPECT_EQ(answer, kMBResultNo);

  // Turning the use off is enough, though the box stays registered. The third platform entry is
  // four, after one and two, as three went to the control.
  g.SetUseMessageBoxControl(false);
  g.ShowMessageBox("four", "Info", kMBOk, nullptr);
  EXPECT_EQ(seen.platform.size(), 3u);
}

std::vector<std::string> gSunk;
// The sink receives only caption and text, so it collects into a global, which the test clears
// first. The caption leads here, the reverse of ShowMessageBox.
void RecordingSink(const char* caption, const char* text) { gSunk.push_back(std::string(caption) + ": " + text); }

TEST(MessageBoxRouting, MessagesRaisedWhileTheGuiGoesReachTheSink) {
  Seen seen;
  gSunk.clear();
  MessageBoxSink previous = SetMessageBoxSink(RecordingSink);
  {
    // The end of this block destroys the plug-in and the GUI with it, while the recording sink is
    // still installed; restoring the old sink any earlier would lose the message. By then
    // RecordingWindow's own part is destroyed, and in C++ a virtual call no longer reaches its
    // override, so the platform list stays empty.
    vtrtest::RecordingPlug plug;
    auto* gui = new RecordingWindow(&plug, &seen);
    plug.SetGUI(gui);
    // The box is deleted before the control that warns.
    auto* box = static_cast<BoxControl*>(gui->AttachControl(new BoxControl(&seen)));
    gui->AttachControl(new WarnsOnDelete(gui));
    gui->SetMessageBoxControl(box);
    gui->SetUseMessageBoxControl(true);
  }
  SetMessageBoxSink(previous);
  EXPECT_EQ(gSunk, (std::vector<std::string>{"Info: closing"}));
  EXPECT_TRUE(seen.control.empty()) << "never the deleted in-window box";
  EXPECT_TRUE(seen.platform.empty()) << "nor the window, whose own part is gone";
}
