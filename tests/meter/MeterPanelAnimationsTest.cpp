// Which slide each panel and page change of the parameter-change handler starts, and in which
// direction (+1 towards the right, -1 towards the left). Tab clicks: the layout tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/controls/PanelAnimations.h"

namespace {

using namespace ParameterIndex;
using Meter = Vantrel_Loudness_Meter;

// One call to SetParamAndNotify kept as data, so that a row can list the changes that lead up to
// the one under test.
struct Change
{
  int index;
  double value;
  int source;
};

}  // namespace

// Each row gets a fresh meter, replays its `before` changes, notes every marker's slide count,
// makes its one change and compares. The counts are taken after the setup, so slides that the
// setup started are not credited to the change.
TEST(MeterPanelAnimations, EachChangeStartsItsSlidesInTheirDirections)
{
  // The markers, as end markers of either kind.
  const auto end = [](Meter& m, int which) -> const SlideEndMarker* {
    const MeterLayoutControls& c = m.GetLayoutControls();
    switch (which)
    {
      case 0: return c.settingsWindowEnd;
      case 1: return c.settingsPagesEnd;
      case 2: return c.exportWindowEnd;
      case 3: return c.exportPagesEnd;
      case 4: return c.viewPanelWindowEnd;
      case 5: return c.viewPanelTabsEnd;
      case 6: return c.dolbyWarningTabsEnd;
      default: return nullptr;
    }
  };
  // The order matches the cases of `end` and the columns of `slides`, so a new marker has to be
  // added at the same place in all three. kMarkers stays last because it serves as the count.
  enum { kSettingsWindow, kSettingsPages, kExportWindow, kExportPages, kViewWindow, kViewPages, kDolbyTabs, kMarkers };
  struct Row
  {
    const char* name;
    std::vector<Change> before;
    Change change;
    int slides[kMarkers];  // per marker: 0 no new slide, else the new slide's direction
    // Compared only for the marker whose own panel parameter is changed; the panels closed along
    // with it are not checked for this.
    bool finished;         // a panel's new slide stands at its end at once
  };
  const int gui = kParamChangeFromGui, refresh = kParamChangeRefresh;
  // Page directions wrap round, so they are not the sign of the difference: settings page 7 to 0
  // slides +1, 0 to 7 slides -1, and view page 0 to 2 slides -1. A refresh of a panel still starts
  // a slide, but one that is already at its end, while a refresh of the view page starts none.
  const Row rows[] = {
    {"settings opens (and closes the others)", {}, {SettingsPanelOpen, 1, gui}, {-1, -1, 1, 0, -1, 0, 0}, false},
    {"settings re-notified open", {}, {SettingsPanelOpen, 1, refresh}, {-1, 0, 1, 0, -1, 0, 0}, true},
    {"settings closes", {{SettingsPanelOpen, 1, gui}}, {SettingsPanelOpen, 0, gui}, {1, 0, 0, 0, 0, 0, 0}, false},
    {"settings re-notified closed", {{SettingsPanelOpen, 1, gui}}, {SettingsPanelOpen, 0, refresh}, {1, 0, 0, 0, 0, 0, 0}, true},
    {"export opens", {}, {ExportPanelOpen, 1, gui}, {1, 0, -1, -1, -1, 0, 0}, false},
    {"export closes", {{ExportPanelOpen, 1, gui}}, {ExportPanelOpen, 0, gui}, {0, 0, 1, 0, 0, 0, 0}, false},
    {"view opens", {}, {ViewPanelOpen, 1, gui}, {1, 0, 1, 0, 1, 1, 0}, false},
    {"view closes", {{ViewPanelOpen, 1, gui}}, {ViewPanelOpen, 0, gui}, {0, 0, 0, 0, -1, 0, 0}, false},
    {"next settings page", {{SettingsPage, 2, gui}}, {SettingsPage, 3, gui}, {0, 1, 0, 0, 0, 0, 0}, false},
    {"previous settings page", {{SettingsPage, 3, gui}}, {SettingsPage, 2, gui}, {0, -1, 0, 0, 0, 0, 0}, false},
    {"last settings page to the first", {{SettingsPage, 7, gui}}, {SettingsPage, 0, gui}, {0, 1, 0, 0, 0, 0, 0}, false},
    {"first settings page to the last", {{SettingsPage, 0, gui}}, {SettingsPage, 7, gui}, {0, -1, 0, 0, 0, 0, 0}, false},
    {"next view page", {{ViewPage, 0, gui}}, {ViewPage, 1, gui}, {0, 0, 0, 0, 0, 1, 0}, false},
    {"previous view page", {{ViewPage, 0, gui}}, {ViewPage, 2, gui}, {0, 0, 0, 0, 0, -1, 0}, false},
    {"next export page (the DOLBY CSV tabs stay)", {{ExportPage, 1, gui}}, {ExportPage, 2, gui}, {0, 0, 0, 1, 0, 0, 0}, false},
    {"the DOLBY CSV page arrives (its tabs stay)", {{ExportPage, 2, gui}}, {ExportPage, 3, gui}, {0, 0, 0, 1, 0, 0, 0}, false},
    {"view page re-notified", {{ViewPage, 0, gui}}, {ViewPage, 1, refresh}, {0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    auto meter = std::make_unique<Meter>();
    for (int k = 0; k < kMarkers; ++k)
      ASSERT_NE(end(*meter, k), nullptr) << "marker " << k;
    for (const Change& c : row.before)
      meter->SetParamAndNotify(c.index, c.value, c.source);
    size_t counts[kMarkers];
    // The end marker leads to its start marker through Partner(), and the start marker holds the
    // count, the direction and the slide value.
    for (int k = 0; k < kMarkers; ++k)
      counts[k] = end(*meter, k)->Partner().SlideCount();
    meter->SetParamAndNotify(row.change.index, row.change.value, row.change.source);
    for (int k = 0; k < kMarkers; ++k)
    {
      const SlideStartMarker& start = end(*meter, k)->Partner();
      // With no new slide expected, the direction is not looked at, since it may still be that of
      // an earlier slide.
      if (row.slides[k] == 0)
      {
        EXPECT_EQ(start.SlideCount(), counts[k]) << "marker " << k << " slid";
        continue;
      }
      // Exactly one more: a change that started the same slide twice would fail here even with the
      // right direction.
      EXPECT_EQ(start.SlideCount(), counts[k] + 1) << "marker " << k << " did not slide";
      EXPECT_EQ(start.GetDirection(), row.slides[k]) << "marker " << k;
      // Page and tab markers get -1, which no row uses as its changed index, so the check of the
      // slide's end is skipped for them.
      const int panel = k == kSettingsWindow ? SettingsPanelOpen
                        : k == kExportWindow ? ExportPanelOpen
                        : k == kViewWindow   ? ViewPanelOpen
                                             : -1;
      if (panel == row.change.index)
      {
        EXPECT_EQ(start.SlideValue() >= 1.0, row.finished) << "marker " << k;
      }
    }
  }
}

// A re-notified opening puts the panel in place at once and still fades it in.
TEST(MeterPanelAnimations, AReNotifiedOpeningStillFadesIn)
{
  Meter meter;
  meter.SetParamAndNotify(SettingsPanelOpen, 1, kParamChangeRefresh);
  StartWindowAnimation& start = *meter.GetLayoutControls().settingsWindowStart;
  // The fade runs apart from the slide: after a refresh the slide is already at 1.0, while the
  // fade must still be below it.
  EXPECT_LT(start.Fade().GetValue(), 1.0);
  EXPECT_EQ(start.Fade().GetDirection(), 0) << "fading in";
}
