#pragma once
// The COPY SUMMARY button of the export page: a click puts the exporter's text summary on the
// clipboard and, when the clipboard took it, plays the confirmation (the caption cross-fades to
// "COPIED", the copy symbol fades out and a check mark draws itself in a closing circle, 2.1 s
// in all). A clipboard that refuses the text shows no confirmation, so the user is never told
// that something was copied when it was not.
//
// Threads: GUI thread only.
#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class ExportCreatePDF;

class ExportCopyToClipboardIcon : public IControl, public VKnobDesignVG
{
public:
  explicit ExportCopyToClipboardIcon(const Rect& rect);
  ~ExportCopyToClipboardIcon() override;

  // Links the exporter whose text summary a click copies (null: a click copies nothing).
  void SetExporter(ExportCreatePDF* exporter) { mExporter = exporter; }

  // Whether the last click put the summary on the clipboard.
  bool LastCopySucceeded() const { return mLastCopied; }
  // The confirmation's value (0 at rest, 1 while "COPIED" shows).
  double ConfirmationValue() const { return mConfirmation.mValue; }

  void OnInit() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;

private:
  void DrawCheckMark(DrawContext& ctx, const Rect& square, double e);

  ExportCreatePDF* mExporter = nullptr;
  AnimationNode mButtonHover;
  KeyframeAnimation mConfirmation;
  bool mLastCopied = false;
  bool mAttached = false;
};
