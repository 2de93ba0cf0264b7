#pragma once
// The EXPORT button of the export page: the window's view of the report exporter it owns
// (ReportExporter). A click exports in the kind of parameter ExportFileType; so does the tick after an
// analysis asked for its automatic export. Every successful write starts the completion
// animation.
//
// Threads: GUI thread; SetAutoExportPending on any thread (the analysis worker).
#include <atomic>
#include <memory>
#include <string>

#include "WDL/IPlug/gui/Animation.h"
#include "WDL/IPlug/gui/IControl.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class DrawContext;
class vgraphics_text;

class ExportCreatePDF : public IControl, public VKnobDesignVG
{
public:
  // The button over rect with the exporter of meter (see ReportExporter). GUI thread.
  ExportCreatePDF(LoudnessEngine& engine, DisplayProperties* graphView, FontFallbackList* fallbacks,
                  MeterAccess& meter, const Rect& rect);
  ~ExportCreatePDF() override;

  ReportExporter& Exporter() { return mExporter; }

  // ReportExporter::StartExport, then the completion animation when a file was written.
  bool StartExport(bool askBeforeReplace, bool fromAnalysis);
  void SetExportName(const std::string& name) { mExporter.SetExportName(name); }
  void SetDragAndDrop(ExportAnalysisSource* source) { mExporter.SetDragAndDrop(source); }

  // The analysis worker asks for an automatic export after a job ended (finished or
  // cancelled) while parameter AnalyzeAutoExport is on; the next timer tick exports. Any thread.
  void SetAutoExportPending() { mAutoExportPending.store(true); }
  bool IsAutoExportPending() const { return mAutoExportPending.load(); }

  // Starts the completion animation when it is idle.
  void StartCompletionAnimation();
  AnimationNode& GetCompletionAnimation() { return mCompletion; }

  // Draws one readout number centred in box (font "OpenSans-ExtraBold", text of
  // ExportReadoutText), then selects "OpenSans-SemiBold" on layout for the caller's next text.
  // Drawing thread of context.
  static void DrawReadoutValue(vgraphics_text& layout, DrawContext& context, const Rect& box, double value,
                               const Color& color, double fontSize, bool zeroMode);

  // ---- Control operations ----
  void OnInit() override;
  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  // Consumes a pending automatic export: StartExport(false, true).
  void OnTimerTick() override;
  void Draw(IGraphics* graphics) override;

private:
  // The check mark that replaces the EXPORT label after a written file (progress and opacity p).
  void DrawCheckMark(DrawContext& ctx, double p);

  ReportExporter mExporter;
  AnimationNode mCompletion;
  AnimationNode mCheckMark;
  std::atomic<bool> mAutoExportPending{false};
};
