#pragma once
// The program's questions, warnings and errors shown inside the meter window: a dimmed overlay
// with a centred box holding an upper-case caption, the message text and one to three buttons.
// Requests may come from any thread; they are queued and shown one at a time, and the chosen
// button's result goes to the requester's callback on the GUI thread.
//
// The GUI layout attaches one box as the last control over the window's main area and
// registers it with the graphics object (SetMessageBoxControl, SetUseMessageBoxControl(true));
// from then on every IGraphics::ShowMessageBox of the meter and of the framework comes here.
// While a request is on screen the box is the topmost control over the main area, so the rest
// of the GUI is blocked until the queue is empty.
//
// Threads: ShowMessageBox any thread (it touches only the pending queue, under the lock);
// everything else GUI thread.
#include <deque>
#include <mutex>
#include <string>

#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VKnobDesignVG.h"
#include "meter/gui/controls/VantrelIGraphicsGlobal.h"

struct MessageBoxButton
{
  Rect rect;               // hit rectangle, laid out at every draw; all zero until first drawn
  MessageBoxResult result = kMBResultOk;
  std::string label;
  bool accent = false;     // drawn in the accent colour
};

struct MessageBoxRequest
{
  bool closing = false;    // a button was clicked: the box animates out and drops the request
  std::string caption;     // upper-cased when the request is made
  std::string text;
  MessageBoxType type = kMBOk;
  MessageBoxCallback callback;
  std::deque<MessageBoxButton> buttons;

  // Same closing flag, caption, text and type (the callback is not compared).
  bool SameMessage(const MessageBoxRequest& other) const;
  // The answer of the button that changes nothing: OK for a plain box (and for a type whose only
  // button is OK), NO for yes/no, CANCEL where there is one.
  MessageBoxResult NeutralResult() const;
};

class VantrelMessageBox : public IControl, public VantrelIGraphicsGlobal
{
public:
  static constexpr int kMaxButtons = 3;

  explicit VantrelMessageBox(const Rect& rect);

  // The buttons of a type, in order (leftmost first in a row, lowest when stacked). A type
  // without a button set of its own gets one "OK" (1), so that no request can block the window.
  static std::deque<MessageBoxButton> ButtonsForType(MessageBoxType type);

  void OnInit() override;
  // Queues a request (caption upper-cased, buttons from the type). Any thread.
  void ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                      MessageBoxCallback callback) override;
  // Moves at most one request from pending to shown (replacing an identical one, whose caller is
  // answered at once with the button that changes nothing), opens, closes and drops requests,
  // and hides the box while nothing is on screen.
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;
  // A click on a button of the request on screen answers its callback and starts closing it.
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // The box manages its own hidden flag; a call from outside has no effect.
  void SetHidden(bool) override {}

  // ---- State (GUI thread; PendingCount any thread) ----
  const std::deque<MessageBoxRequest>& Shown() const { return mShown; }
  size_t PendingCount();
  const Rect& GetBox() const { return mBox; }
  AnimationNode& Open() { return mOpen; }
  VKnobDesignVG& ButtonLook(int k) { return mLooks[k]; }
  float shadowSize = 40.0f;

private:
  std::mutex mLock;
  std::deque<MessageBoxRequest> mPending;  // guarded by mLock
  std::deque<MessageBoxRequest> mShown;
  VKnobDesignVG mLooks[kMaxButtons];
  Rect mBox;
  AnimationNode mOpen;
  vgraphics_text mTextLayout;
  vgraphics_text mCaptionLayout;
};
