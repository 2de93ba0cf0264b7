#pragma once
// The App Settings dialog drawn in the main window: a modal panel over the meter with the
// driver, device, buffer and rate lists, pass-through, Restart Device and Stop Device, Always
// On Top, the 24 meter input channel lists, and Apply, OK and Cancel. While it is open every
// click belongs to it. GUI thread.
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "app/AppSettingsModel.h"

class AppSettingsDialog : public IControl
{
public:
  // The controls of the panel a click can reach.
  enum Part {
    kNone = -1,
    kPassThroughBox = 1000,
    kRestartButton,
    kStopButton,
    kAlwaysOnTopBox,
    kApplyButton,
    kOkButton,
    kCancelButton,
  };

  explicit AppSettingsDialog(AppSettingsModel& model);

  void Show();
  void Close();
  bool IsOpen() const { return mOpen; }

  void Draw(IGraphics* g) override;
  bool IsHit(float x, float y) override { return mOpen; }
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  // The tooltip: the full name of the list or open row under the pointer when its row shows it
  // shortened, else none.
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  // Escape closes the open list and nothing else (the list holds the keyboard while it is
  // open); the next click then does what it points at. Other keys are not taken.
  bool OnKeyDown(float x, float y, int key) override;

  // Where list id and the other parts are (GUI units), for drawing and for tests.
  Rect ListRect(int id) const;
  Rect PartRect(int part) const;
  // The open list (-1: none) and the rectangle of its row.
  int OpenList() const { return mOpenList; }
  Rect OpenRowRect(int row) const;

  static Rect PanelRect() { return Rect(95, 30, 955, 600); }

private:
  // Where the text of a closed list (left of its arrow) and of an open list's row goes.
  static Rect ListTextRect(const Rect& list);
  static Rect RowTextRect(const Rect& row);
  void DrawList(IGraphics* g, int id);
  void DrawButton(IGraphics* g, int part, const char* text);
  void DrawCheck(IGraphics* g, int part, const char* text, bool on, bool enabled);
  void Redraw();
  // Opens list id (-1 closes the open one); the open list holds the keyboard.
  void SetOpenList(int id);

  AppSettingsModel& mModel;
  bool mOpen = false;
  int mOpenList = -1;
};
