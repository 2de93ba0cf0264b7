// The export page's controls around the exporter: COPY SUMMARY and its confirmation, the name
// field and its forbidden characters, and the logo button with the files it refuses.
#include "meter/export/ExportTestSupport.h"

#include <cairo.h>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/export/controls/ExportCopyToClipboardIcon.h"
#include "meter/export/controls/ExportPathSelection.h"
#include "meter/export/controls/ExportSelectors.h"
#include "WDL/IPlug/util/UserFolders.h"

namespace {

using namespace exporttest;

// The summary with its clock time masked, so that two summaries a second apart compare equal.
std::string MaskTime(const std::string& summary)
{
  return std::regex_replace(summary, TimeRegex(), "hh:mm:ss");
}

// A window whose clipboard refuses every text.
class RefusingClipboard : public IGraphicsHeadless
{
public:
  using IGraphicsHeadless::IGraphicsHeadless;
  bool SetClipboardText(const char*) override { return false; }
};

class ExportControls : public ExportFixture
{
protected:
  void SetUp() override
  {
    ExportFixture::SetUp();
    Feed(*meter, vtrtest::ToneSequence(kRate, 2, 1000.0, {{3.0, -20.0}}));
    gui = dynamic_cast<IGraphicsHeadless*>(meter->GetGUI());
    ASSERT_NE(gui, nullptr);
  }

  // Runs the confirmation for `ticks` timer ticks and returns its largest value.
  static double RunConfirmation(ExportCopyToClipboardIcon& copy, int ticks)
  {
    double largest = 0.0;
    for (int i = 0; i < ticks; ++i)
    {
      copy.OnTimerTick();
      largest = std::max(largest, copy.ConfirmationValue());
    }
    return largest;
  }

  IGraphicsHeadless* gui = nullptr;
};

TEST_F(ExportControls, CopySummaryPutsTheTextSummaryOnTheClipboardAndConfirmsOnlyThen)
{
  auto* copy = new ExportCopyToClipboardIcon(Rect(1210, 300, 1370, 330));
  gui->AttachControl(copy);
  copy->SetExporter(button.get());
  copy->OnMouseDown(1300, 315, MouseMod());
  EXPECT_TRUE(copy->LastCopySucceeded());
  WDL_String clipboard;
  ASSERT_TRUE(gui->GetClipboardText(clipboard));
  const std::string expected = exporter->CreateTextSummary();
  EXPECT_EQ(MaskTime(clipboard.Get()), MaskTime(expected));
  EXPECT_NE(expected.find("Integrated = -20.0 LUFS"), std::string::npos) << expected;
  // "COPIED" shows fully and the confirmation is back at rest after 2.1 s (60 ticks a second).
  EXPECT_GT(RunConfirmation(*copy, 90), 0.99);
  RunConfirmation(*copy, 60);
  EXPECT_LT(copy->ConfirmationValue(), 0.001);

  // Without an exporter nothing is copied and nothing is confirmed.
  copy->SetExporter(nullptr);
  copy->OnMouseDown(1300, 315, MouseMod());
  EXPECT_FALSE(copy->LastCopySucceeded());
  EXPECT_LT(RunConfirmation(*copy, 60), 0.001);
}

TEST_F(ExportControls, ARefusedClipboardShowsNoConfirmation)
{
  RefusingClipboard window(&meter->Plug());
  auto* copy = new ExportCopyToClipboardIcon(Rect(1210, 300, 1370, 330));
  window.AttachControl(copy);
  copy->SetExporter(button.get());
  copy->OnMouseDown(1300, 315, MouseMod());
  EXPECT_FALSE(copy->LastCopySucceeded());
  EXPECT_LT(RunConfirmation(*copy, 60), 0.001);
}

TEST_F(ExportControls, NameFieldKeepsForbiddenCharactersOutOfTheExportName)
{
  auto* field = new ExportFileNameSelector(*meter, Rect(1080, 410, 1380, 440), button.get());
  gui->AttachControl(field);
  gui->OpenWindow(nullptr);
  // The field shows the meter's one export name, the one the exporter writes under.
  EXPECT_EQ(field->GetName(), "report");

  // Typed colons and slashes never reach the field.
  field->OnMouseDown(1100, 425, MouseMod());
  ASSERT_TRUE(gui->HasTextEntry());
  gui->SetTextEntryText("");
  gui->TypeTextEntry("Mix: v2/final");
  EXPECT_EQ(gui->GetTextEntryText(), "Mix v2final");
  gui->CommitTextEntry();
  gui->Tick();
  EXPECT_EQ(exporter->GetExportName(), "Mix v2final");
  EXPECT_FALSE(field->IsEditing());

  // Text that arrives whole (a paste) loses them when the entry ends.
  field->OnTextEntryCompleted("a<b>c|d\"e?f*g\\h");
  EXPECT_EQ(exporter->GetExportName(), "abcdefgh");
  field->OnTextEntryCompleted("");
  EXPECT_EQ(exporter->GetExportName(), "Vantrel Loudness Meter Export") << "an emptied field exports under the default";
  field->SetFileName("");
  EXPECT_EQ(exporter->GetExportName(), "Vantrel Loudness Meter Export");
  field->SetFileName("take:1");
  EXPECT_EQ(exporter->GetExportName(), "take1");
}

TEST_F(ExportControls, LogoButtonTakesReadableImagesOnlyAndRemembersThem)
{
  UserSettingsStore* store = meter->GetUserSettings();
  ASSERT_NE(store, nullptr);
  const std::string logo = folder + "/logo.png";
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 32);
    ASSERT_EQ(cairo_surface_write_to_png(s, logo.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  const std::string text = folder + "/notes.png";
  std::ofstream(text) << "not an image";

  auto* button1 = new BrowseExportLogo(*meter, store, Rect(1250, 125, 1370, 155));
  gui->AttachControl(button1);
  button1->SetExporter(button.get());
  EXPECT_EQ(exporter->GetLogoPath(), "");

  button1->TakeChosenFile(logo);
  EXPECT_EQ(exporter->GetLogoPath(), logo);
  EXPECT_EQ(button1->GetDisplayName(), "logo.png");
  EXPECT_EQ(store->Store().GetString(BrowseExportLogo::kStoreKey, "", kUserSettingsSection), logo);

  // A new button (the next start) hands the stored logo to the exporter.
  exporter->SetLogoPath("");
  BrowseExportLogo restored(*meter, store, Rect(1250, 125, 1370, 155));
  restored.SetExporter(button.get());
  EXPECT_EQ(exporter->GetLogoPath(), logo);

  // REMOVE: a click while a logo is set clears it everywhere without opening the chooser.
  button1->OnMouseDown(1300, 140, MouseMod());
  EXPECT_EQ(button1->GetLogoPath(), "");
  EXPECT_EQ(exporter->GetLogoPath(), "");
  EXPECT_EQ(store->Store().GetString(BrowseExportLogo::kStoreKey, "x", kUserSettingsSection), "");

  // A file that is no image is refused and says why; so is a missing one.
  for (const std::string& bad : {text, folder + "/gone.png"})
  {
    RecordedBoxes().clear();
    button1->TakeChosenFile(bad);
    EXPECT_EQ(button1->GetLogoPath(), "") << bad;
    EXPECT_EQ(exporter->GetLogoPath(), "") << bad;
    EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{std::string("Error: ") + BrowseExportLogo::kMsgUnreadableLogo});
  }
}

// A window whose folder dialogue is always cancelled.
class CancelledFolderDialogue : public IGraphicsHeadless
{
public:
  using IGraphicsHeadless::IGraphicsHeadless;
  void PromptForDirectory(WDL_String& folder, FileChooserCallback) override { folder.Set(""); }
};

TEST_F(ExportControls, ExportFolderMenuFollowsTheChoiceAndFallsBackToTheDesktop)
{
  using namespace ParameterIndex;
  UserSettingsStore* store = meter->GetUserSettings();
  ASSERT_NE(store, nullptr);
  store->Store().SetString(ExportPathSelection::kStoreKey, folder, kUserSettingsSection);
  auto* menu = new ExportPathSelection(*meter, store, gui, Rect(1090, 125, 1370, 155), SpareParam28, button.get());
  gui->AttachControl(menu);
  EXPECT_EQ(exporter->GetExportFolder(), GetDesktopFolder());
  EXPECT_EQ(menu->GetCustomFolder(), folder);

  EXPECT_TRUE(menu->OnItemChosen(1));
  EXPECT_EQ(exporter->GetExportFolder(), GetDocumentsFolder());
  // CUSTOM restored at start-up: the stored folder is used at the next frame.
  meter->SetParamAndNotify(SpareParam28, 2, kParamChangeFromGui);
  menu->UpdateFrame();
  EXPECT_EQ(exporter->GetExportFolder(), folder);
  SetParam(SpareParam28, 0);
  menu->UpdateFrame();
  EXPECT_EQ(exporter->GetExportFolder(), folder);  // DESKTOP takes effect when it is chosen
  EXPECT_TRUE(menu->OnItemChosen(0));
  EXPECT_EQ(exporter->GetExportFolder(), GetDesktopFolder());

  // A cancelled CUSTOM dialogue clears the stored folder and returns to DESKTOP.
  CancelledFolderDialogue window(&meter->Plug());
  ExportPathSelection cancelled(*meter, store, &window, Rect(1090, 125, 1370, 155), SpareParam28, button.get());
  SetParam(SpareParam28, 2);
  EXPECT_TRUE(cancelled.OnItemChosen(2));
  EXPECT_EQ(store->Store().GetString(ExportPathSelection::kStoreKey, "x", kUserSettingsSection), "");
  cancelled.UpdateFrame();
  EXPECT_EQ(meter->ParamValue(SpareParam28), 0.0);
  EXPECT_EQ(exporter->GetExportFolder(), GetDesktopFolder());
}

// State field 28 is the menu's folder: a chosen folder reaches the meter's state, and a folder a
// loaded state holds reaches the menu and the exporter at the next frame when it exists.
TEST_F(ExportControls, ExportFolderMenuGivesAndTakesTheStatesFolder)
{
  using namespace ParameterIndex;
  UserSettingsStore* store = meter->GetUserSettings();
  ASSERT_NE(store, nullptr);
  store->Store().SetString(ExportPathSelection::kStoreKey, folder, kUserSettingsSection);
  auto* menu = new ExportPathSelection(*meter, store, gui, Rect(1090, 125, 1370, 155), SpareParam28, button.get());
  gui->AttachControl(menu);
  ExportModel& model = meter->GetExportModel();
  EXPECT_EQ(model.folderPath, "") << "the desktop default is not written into the state";
  meter->SetParamAndNotify(SpareParam28, 2, kParamChangeFromGui);
  menu->UpdateFrame();
  EXPECT_EQ(model.folderPath, folder) << "CUSTOM";

  const std::string restored = vtrtest::MakeTempDir("restored-folder");
  struct Case { std::string loaded; std::string expected; };
  for (const Case& c : {Case{restored, restored}, Case{restored + "/gone", restored}, Case{"", restored}})
  {
    model.folderPath = c.loaded;  // what LoadState puts there
    menu->UpdateFrame();
    EXPECT_EQ(menu->GetCurrentFolder(), c.expected) << "loaded '" << c.loaded << "'";
    EXPECT_EQ(exporter->GetExportFolder(), c.expected) << "loaded '" << c.loaded << "'";
  }
  EXPECT_EQ(model.folderPath, "") << "an empty field stays as loaded";
}

// The export panel's dark background under the controls.
class Backdrop : public IControl
{
public:
  explicit Backdrop(const Rect& r) : IControl(r, -1) {}
  void Draw(IGraphics*) override
  {
    DrawContext& ctx = *GetDrawContext();
    ctx.SetSourceRGBA(38 / 255.0, 41 / 255.0, 46 / 255.0, 1.0);
    ctx.NewPath();
    ctx.Rectangle(GetDrawRect().L, GetDrawRect().T, GetDrawRect().W(), GetDrawRect().H());
    ctx.Fill();
  }
};

TEST_F(ExportControls, ControlsDrawTheirLookAtBothScales)
{
  gui->AttachControl(new Backdrop(Rect(1070, 100, 1390, 520)));
  auto* copy = new ExportCopyToClipboardIcon(Rect(1210, 300, 1370, 330));
  auto* field = new ExportFileNameSelector(*meter, Rect(1080, 410, 1380, 440), button.get());
  auto* logo = new BrowseExportLogo(*meter, nullptr, Rect(1250, 125, 1370, 155));
  gui->AttachControl(copy);
  gui->AttachControl(field);
  gui->AttachControl(logo);
  auto* exportButton = new ExportCreatePDF(meter->GetEngine(), nullptr, nullptr, *meter, Rect(1240, 470, 1380, 510));
  gui->AttachControl(exportButton);
  copy->SetExporter(button.get());
  field->SetFileName("Evening News 19-12");
  gui->OpenWindow(nullptr);
  gui->Tick();
  for (const float scale : {1.0f, 2.0f})
  {
    gui->SetGUIScale(scale);
    gui->Resize(static_cast<int>(1400 * scale), static_cast<int>(560 * scale));
    gui->SetAllControlsDirty(false);
    gui->Tick();
    gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
    cairo_surface_t* surface = gui->GetSurface();
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    auto at = [&](float x, float y) {
      const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
      const uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                           py * cairo_image_surface_get_stride(surface))[px];
      return v & 0xFFFFFFu;
    };
    // The logo button's blue fill, the name field's faint box, and the backdrop between them.
    EXPECT_EQ(at(1262, 131), 0x6594F5u) << scale;
    EXPECT_EQ(at(1250, 490), 0x6594F5u) << scale;
    EXPECT_EQ(at(1075, 105), 0x26292Eu) << scale;
    const uint32_t fieldBox = at(1378, 436);
    EXPECT_NE(fieldBox, 0x26292Eu) << scale;
    // Crop and keep the page's controls for a look.
    const std::string path = std::string(VTR_BINARY_DIR) + "/export_controls_x" + std::to_string(int(scale)) + ".png";
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(320 * scale), int(420 * scale));
    cairo_t* cr = cairo_create(out);
    double sx = 1.0, sy = 1.0;
    cairo_surface_get_device_scale(surface, &sx, &sy);
    cairo_scale(cr, sx, sy);  // device pixels one to one
    cairo_set_source_surface(cr, surface, -1070 * scale / sx, -100 * scale / sy);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(out, path.c_str());
    cairo_surface_destroy(out);
  }
  // While "COPIED" shows, the caption and the copy symbol are gone and the check mark is drawn
  // in its light grey.
  copy->OnMouseDown(1300, 315, MouseMod());
  for (int i = 0; i < 60; ++i)
    copy->OnTimerTick();
  ASSERT_GT(copy->ConfirmationValue(), 0.99);
  gui->SetAllControlsDirty(false);
  gui->Tick();
  gui->Paint(Rect(0, 0, static_cast<float>(gui->Width()), static_cast<float>(gui->Height())));
  cairo_surface_t* surface = gui->GetSurface();
  cairo_surface_flush(surface);
  int bright = 0;
  for (int y = 300 * 2; y < 330 * 2; ++y)
    for (int x = 1330 * 2; x < 1370 * 2; ++x)
    {
      const uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                           y * cairo_image_surface_get_stride(surface))[x];
      bright += ((v >> 16) & 255) > 200 ? 1 : 0;
    }
  EXPECT_GT(bright, 20);
  cairo_surface_write_to_png(surface, (std::string(VTR_BINARY_DIR) + "/export_copied_x2.png").c_str());
}

}  // namespace
