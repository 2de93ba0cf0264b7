#pragma once
// The knob below the history graphs that shows and sets the graph window length: a table of
// fixed lengths (GraphTimeRangeIndex) stepped by drag and wheel, or a custom length in seconds
// (CustomGraphWindowSeconds) typed after a double-click in h/m/s or colon notation, which
// overrides the table while it is non-zero. When the length changes while the graph is
// scrolled back into the history, the scroll position is rescaled so the view keeps its
// relative place.
//
// Threads: GUI thread only.
#include <string>

#include "meter/gui/controls/KnobBase.h"
#include "meter/gui/controls/VKnobDesignVG.h"

struct GraphViewModel;

// Reads a typed window length (case-insensitive): "h:m:s" (further parts ignored) or "m:s";
// else letters h, m, s after their numbers ("1h 15m 53s"; digits after the last letter are
// ignored); else one number of minutes. False when a number is missing, unreadable or outside
// the 32-bit range, or a letter has no number before it.
bool ParseWindowLength(const std::string& text, long long& seconds);

// The text the entry opens with: the duration text with " sec", " min" and " hrs" shortened to
// "s", "m" and "h" ("30s", "5m", "2h"; compound forms such as "1h 15m 53s" stay).
std::string WindowLengthEntryText(int centiseconds);

class WindowSizeKnob : public VKnobBase, public VKnobDesignVG
{
public:
  // view: the graph view whose scroll position the knob rescales (may be null). The colours and
  // the spare value are kept and not used.
  WindowSizeKnob(IPlugBase* plug, GraphViewModel* view, const Rect& rect, const Color& textColor,
                 const Color& accent, double gearing, double spare = 0.0);

  void Draw(IGraphics* graphics) override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseUp(float x, float y, const MouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod) override;
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta) override;
  void OnMouseDblClick(float x, float y, const MouseMod& mod) override;
  void OnTextEntryCompleted(const char* text) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;

  // The window length in hundredths of a second from the two parameters.
  int CurrentLength() const;

private:
  // A custom length becomes the table index next to it (towards the movement when directed).
  void ConvertCustomToIndex(bool direction);
  void KeepScrollAnchored();
  void Reset();
  void RememberLength() { mLengthBefore = CurrentLength(); }
  IParam* ParamAt(int index) const;

  GraphViewModel* mView;
  Color mTextColor;
  Color mAccent;
  double mSpare;
  int mLengthBefore = 1000;
};
