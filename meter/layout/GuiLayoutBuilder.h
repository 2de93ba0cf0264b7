#pragma once
// The GUI layout builder: fills the meter's window with every control it will ever show, in the
// attach order that decides drawing order (later draws over earlier) and mouse order (the last
// attached visible, ungreyed control under the pointer takes the event). It builds the tree of
// control groups and hands the groups and controls the meter drives back through MeterLayout.h.
//
// Each region of the window is one step in a file of its own:
//   GuiLayoutBuilder.cpp         the order of construction and the shared placing mechanics
//   LayoutTopBottomPeak.cpp      top bar, bottom bar, peak-meter column, hide-bars button
//   LayoutMetersReadouts.cpp     loudness meter bars, focus rectangle, readouts, measurement buttons
//   LayoutDistributionGraphs.cpp distribution column, A/B tabs, history-graph area
//   LayoutSettingsPanel.cpp      settings panel frame and LOUDNESS page
//   LayoutSettingsDynamicsPeak.cpp DYNAMICS and PEAK METER pages
//   LayoutSettingsTargets.cpp    TARGETS page
//   LayoutSettingsAnalyzeNormalizeAdvanced.cpp ANALYZE, NORMALIZE and ADVANCED pages
//   LayoutSettingsHelp.cpp       HELP page and the end of the settings panel
//   LayoutExportPanel.cpp        export panel frame, EXPORT, RANGE, CONTENT pages
//   LayoutDolbyWarnings.cpp      DOLBY CSV warnings page and the end of the export panel
//   LayoutViewPanel.cpp          view panel
//   LayoutFloatingWindows.cpp    preset-targets information, file analysis, changelog, what's new
//   LayoutFullWindow.cpp         news panel and game, shared drop-down list, drop panel, tooltip
//                                bar, message box, shared drawing states, final steps
//
// Runs once, on the thread that constructs the meter, before any other thread sees a control.
#include <initializer_list>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "meter/layout/MeterLayout.h"

class ControlGroup;
class IControl;
class IGraphics;
class MeterAccess;

class GuiLayoutBuilder
{
public:
  // commandLine: the command-line tool builds the window's controls but never shows them.
  GuiLayoutBuilder(MeterAccess& meter, IGraphics& gui, MeterGroups& groups, MeterViewControls& views,
                   MeterLayoutControls& controls, MeterLayoutActions actions, bool commandLine);

  // Builds every control and group into the graphics object. Throws what a control's
  // constructor throws (the controls attached before stay owned by the graphics object).
  void Build();

private:
  // ---- Region steps, in the order Build calls them ----
  void BuildTopBar();
  void BuildBottomBar();
  void BuildPeakMeterColumn();
  void BuildMetersReadouts();
  void BuildDistributionColumn();
  void BuildGraphArea();
  void BuildHideBarsButton();
  void BuildSettingsPanelFrameAndLoudnessPage();
  void BuildSettingsDynamicsAndPeakPages();
  void BuildSettingsTargetsPage();
  void BuildSettingsAnalyzeNormalizeAdvancedPages();
  void BuildSettingsHelpPageAndEnd();
  void BuildExportPanel();
  void BuildDolbyWarningsPageAndEnd();
  void BuildViewPanel();
  void BuildFloatingWindows();
  void BuildFullWindowLayers();

  // ---- Main view, view panel and full-window layers: helpers of the steps above ----
  void AttachMeterBarLayouts(ControlGroup* column);
  void AttachReadouts(ControlGroup* column);
  void AttachMeasurementButtons();
  // Controls attached at their place in the attach order; the time axis, the overview strip and
  // the game attach nothing when what they draw over (the view state, the selection, the game's
  // sound player) is missing.
  void AttachBrowseFileButton();
  void AttachRecalculateLoadingAnimation();
  void AttachTimeAxis();
  void AttachOverviewStrip();
  void AttachNewsPanel();
  void AttachGame();
  // A label (size 13, near white, left-aligned, vertically centred) with a switch or box row.
  void AttachViewSwitchRow(float top, int param, const char* label, const char* tooltip);
  void AttachViewCheckboxRow(float top, int param, const char* label, const char* tooltip);

  // ---- Shared mechanics ----

  // Attaches control (it joins the innermost open group), adds the control anchors to that
  // group's entry for it, and sets the tooltip on the last control of the list. Returns control.
  template <class Control>
  Control* Attach(Control* control, std::initializer_list<int> anchors = {}, const char* tooltip = nullptr)
  {
    AttachControl(control, anchors, tooltip);
    return control;
  }
  void AttachControl(IControl* control, std::initializer_list<int> anchors, const char* tooltip);
  // Makes a child group of parent with the group anchors and opens it.
  ControlGroup* BeginGroup(ControlGroup* parent, std::initializer_list<int> anchors);
  // Closes group; hidden: hides it afterwards (groups that start invisible).
  void EndGroup(ControlGroup* group, bool hidden = false);
  // The version footer every settings page ends with.
  void AttachVersionFooter();

  // ---- Settings panel, export panel and floating windows ----

  // A TextDraw caption in #FAFAFA that ignores text scaling: size 12 centred under knobs,
  // size 13 left-aligned before check boxes (hAlign 0 near, 1 centre).
  void AttachCaption(const char* text, const Rect& rect, double size, int hAlign);
  // A check-box row: the size-13 caption, then the ParameterCheckbox with its tooltip.
  void AttachCheckRow(const char* text, const Rect& caption, const Rect& box, int paramIdx, const char* tooltip);
  // The row form of the pages whose rows span x 1090..1370: caption (1090, top, 1350, top + 30),
  // box (1350, top + 5, 1370, top + 25).
  void AttachCheckRow(const char* text, float top, int paramIdx, const char* tooltip);

  // Controls of these regions whose classes live in other parts of the window's code; each is
  // attached at its point of the order.
  void AttachExportCopySummary();       // COPY SUMMARY (linked to the exporter)
  void AttachImportStateButton();       // graph-memory import
  void AttachExportPathMenu();          // export folder
  void AttachExportFileNameEditor();    // export name and title
  void AttachExportLogoChooser();       // custom logo (linked to the exporter)
  void AttachUpdateNotice();            // the new-version notice of the HELP page
  void AttachFileBrowseControls();      // CLEAR ALL, continue, and the scrolled browse panel
  void AttachChangelogText();           // the full changelog page
  void AttachWhatsNewText();            // the changes since the version last seen

  MeterAccess& mMeter;
  IGraphics& mGui;
  MeterGroups& mGroups;
  MeterViewControls& mViews;
  MeterLayoutControls& mControls;
  MeterLayoutActions mActions;
  bool mCommandLine;
};
