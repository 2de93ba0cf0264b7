#include "meter/export/ExportCreatePDF.h"

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "meter/export/writers/ExportValueHelpers.h"

ExportCreatePDF::ExportCreatePDF(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                                 MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mExporter(engine, graphView, fallbacks, meter)
{
  mCompletion.SetRange(0.0, 1.0);
  mCompletion.SetEasing(kEaseQuintOut);
  mCompletion.SetInDuration(0.3);
  mCompletion.SetOutDuration(0.6);
  mCompletion.SetOutDelay(0.6);
  mCheckMark.SetRange(0.0, 1.0);
  mCheckMark.SetEasing(kEaseQuintOut);
  mCheckMark.SetInDuration(0.9);
  mCheckMark.SetOutDuration(0.6);
  // A file written after the replace question completes like any other export.
  mExporter.SetWrittenHandler([this] { StartCompletionAnimation(); });
}

ExportCreatePDF::~ExportCreatePDF() = default;

bool ExportCreatePDF::StartExport(bool askBeforeReplace, bool fromAnalysis)
{
  const bool written = mExporter.StartExport(askBeforeReplace, fromAnalysis);
  if (written)
    StartCompletionAnimation();
  return written;
}

void ExportCreatePDF::StartCompletionAnimation()
{
  if (mCompletion.GetPhaseState() == -1)
  {
    mCompletion.SetPhaseState(0);
    mCompletion.SetAutoStop(false);
  }
}

void ExportCreatePDF::OnInit()
{
  // Registered with the GUI only once the GUI owns this control, so that the GUI never steps a
  // node whose control is gone.
  mCompletion.Attach(this, GetPlug(), false);
  mCheckMark.Attach(this, GetPlug(), false);
}

void ExportCreatePDF::OnMouseDown(float, float, const MouseMod&)
{
  // The completion animation of an earlier export ends at once.
  for (ValueTween* tween : {&mCompletion.InTween(), &mCompletion.OutTween()})
  {
    tween->elapsedMs = tween->durationMs;
    tween->delayMs = 0.0;
    tween->delayRemainingMs = 0.0;
  }
  mCompletion.SetInDelay(0.0);
  mCompletion.SetOutDelay(0.0);
  mCompletion.SetAutoStop(true);
  mCompletion.Update(false);
  mCompletion.SetPhaseState(-1);
  mCompletion.SetOutDelay(0.6);
  StartExport(true, false);
}

void ExportCreatePDF::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
}

void ExportCreatePDF::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
}

void ExportCreatePDF::OnTimerTick()
{
  if (mAutoExportPending.exchange(false))
    StartExport(false, true);
}

void ExportCreatePDF::Draw(IGraphics* graphics)
{
  // The button's full look (hover, ripple, check mark) belongs to the export page.
  if (!graphics)
    return;
  graphics->FillRoundRect(Color{255, 101, 148, 245}, GetDrawRect(), 5.0f);
  const TextStyle style("OpenSans-SemiBold", 15.0f, Color{255, 250, 250, 250});
  graphics->DrawText(style, "EXPORT", GetDrawRect());
}

void ExportCreatePDF::DrawReadoutValue(vgraphics_text& layout, DrawContext& context, const Rect& box, double value,
                                       const Color& color, double fontSize, bool zeroMode)
{
  layout.SetFontId(context.fonts.Find("OpenSans-ExtraBold"));
  layout.SetText(ExportReadoutText(value, zeroMode));
  context.SetSourceRGBA(color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0);
  if (layout.ApplyFont(&context))
  {
    layout.SetFontSize(&context, fontSize);
    layout.Layout(&context, layout, box, 1, 1);
    layout.ShowText(&context, layout);
  }
  layout.SetFontId(context.fonts.Find("OpenSans-SemiBold"));
}
