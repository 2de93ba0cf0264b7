/*
 * Builds a complete plug-in window in memory and lets a test play both the user and the passing of
 * time. Window owns the simulated clock, the plug-in and the two stores; a test attaches controls
 * to it, advances frames and sends pointer events, which travel through the graphics object as in
 * a real window. What the controls do in return is read from the recorded lists or from the cairo
 * surface. Coordinates are given in GUI units and multiplied by the scale on the way in.
 */
#pragma once
// A headless window for the news panel, the update notice, the text box and the game: a plug-in
// with the parameter table and an engine owner, a graphics object that records opened addresses
// and answers message boxes as told, the carried fonts, the stores in a fresh folder, PNG output
// under the build folder and pixel probes in GUI units.
#include <cairo/cairo.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "kit/FakeMeterAccess.h"
#include "kit/GuiTestFixtures.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

namespace extrastest {

// A plain filled control (the window beneath a panel).
class FillForTests : public IControl {
public:
  FillForTests(const Rect& r, const Color& c) : IControl(r, -1), mColor(c) {}
  void Draw(IGraphics* g) override { g->FillRect(mColor, mDrawRect); }

private:
  Color mColor;
};

class ExtrasPlug : public vtrtest::RecordingPlug, public EngineOwner {
public:
  // The engine receives this object while it is still being built, before the changes list exists,
  // as that is declared later. The parameter table is filled in the body, when both members are
  // ready.
  explicit ExtrasPlug(int api) : RecordingPlug(api), engine(this) { InitParameterTable(*this); }
  PlugMutex& GetPlugMutex() override { return GetMutex(); }
  double GetSampleRate() const override { return 48000.0; }
  void SetParameterValue(int32_t index, double value) override { GetParam(index)->Set(value); }
  void ParamChanged(int index, int source) override {
    changes.emplace_back(index, source);
    IPlugBase::ParamChanged(index, source);
  }
  int Count(int index) const {
    int n = 0;
    for (const auto& c : changes) n += c.first == index ? 1 : 0;
    return n;
  }
  LoudnessEngine engine;
  std::vector<std::pair<int, int>> changes;
};

class RecordingGraphics : public IGraphicsHeadless {
public:
  explicit RecordingGraphics(IPlugBase* plug) : IGraphicsHeadless(plug) {}
  bool OpenURL(const char* url, const char*, const char*, const char*) override {
    opened.push_back(url ? url : "");
    return true;
  }
  void SetMouseCursor(int cursor) override { lastCursor = cursor; }
  std::vector<std::string> opened;
  std::vector<std::string> questions;
  MessageBoxResult answer = kMBResultNo;
  int lastCursor = -1;

protected:
  // The callback runs before this returns, so a control has its answer within the same tick. The
  // answer must therefore be chosen before the question can come up.
  void ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType, MessageBoxCallback cb) override {
    questions.push_back(std::string(caption) + "|" + text);
    if (cb) cb(answer);
  }
};

// A fresh folder under the test's data home.
inline std::string FreshFolder(const std::string& name) {
  const char* base = std::getenv("XDG_DATA_HOME");
  std::string tmpl = std::string(base ? base : "/tmp") + "/" + name + "-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated copy.
  // On failure the result is an empty string.
  std::vector<char> b(tmpl.begin(), tmpl.end());
  b.push_back('\0');
  return mkdtemp(b.data()) ? std::string(b.data()) : std::string();
}

// Members are built in the order declared: plug has to stand before gui and meter, whose
// constructors take it.
struct Window {
  vtrtest::SimulatedClock clock;
  ExtrasPlug plug;
  RecordingGraphics* gui;
  vtrtest::FakeMeterAccess meter;
  FontTable fonts;
  float scale;
  StoreLocation location;
  std::unique_ptr<UserSettingsStore> settings;
  std::unique_ptr<NewsStore> news;

  explicit Window(float guiScale = 1.0f, int api = kAPIStandalone, int width = 1390, int height = 605)
      : plug(api), gui(new RecordingGraphics(&plug)), meter(plug, plug, plug.engine, nullptr), scale(guiScale) {
    plug.SetGUI(gui);
    if (WindowRenderTarget* t = gui->GetRenderTarget()) {
      t->SetFontName("OpenSans-SemiBold");
      t->SetRenderMode(kRenderModeImage);
    }
    fonts.RegisterFonts(*gui);
    gui->SetGUIScale(guiScale);
    gui->Resize(static_cast<int>(width * guiScale), static_cast<int>(height * guiScale));
    gui->OpenWindow(nullptr);
    gui->SetMouseOverEvents(true);
    // Each window gets its own folder, so a second window in one test starts with no stored keys.
    location = StoreLocation{FreshFolder("stores"), "Vantrel", "Vantrel Loudness Meter 2"};
    OpenStores();
    // Control 0 is the window's background: the graphics object gives it the painted region.
    gui->AttachControl(new FillForTests(Rect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                                        Color(255, 40, 40, 40)));
  }
  // The destructor body runs before the members are destroyed, so the GUI is detached while the
  // meter and both stores still exist.
  ~Window() { plug.SetGUI(nullptr); }
  // (Re)opens both stores from their files, as a new start of the meter does.
  void OpenStores() {
    // The new store is built before the old one is destroyed, so unsaved settings have to be
    // written out first. The news store is not saved, which keeps a file edited by a test as it
    // is. Raw pointers taken from either store before this call are invalid afterwards.
    if (settings) settings->Store().Save();
    settings = std::make_unique<UserSettingsStore>(location);
    news = std::make_unique<NewsStore>(location);
  }
  template <class T>
  T* Attach(T* control) { return static_cast<T*>(gui->AttachControl(control)); }
  void Frame(int ms = 16) {
    // Time moves before the tick, so whatever the tick animates already sees the new time.
    clock.AdvanceMs(ms);
    gui->Tick();
  }
  void Frames(int n, int ms = 16) {
    for (int i = 0; i < n; ++i) Frame(ms);
  }
  void Click(float x, float y) {
    gui->OnMouseDown(x * scale, y * scale, MouseMod(true));
    gui->OnMouseUp(x * scale, y * scale, MouseMod(true));
  }
  void Over(float x, float y) { gui->OnMouseOver(x * scale, y * scale, MouseMod()); }
  void RepaintAll() {
    // The first tick lets controls settle pending changes; the second paints everything. The clock
    // stands still, so fades timed by it do not advance.
    gui->Tick();
    gui->SetAllControlsDirty(true);
    gui->Tick();
  }
  uint32_t Rgb(float x, float y) {
    cairo_surface_t* s = gui->GetSurface();
    // Cairo may hold back drawing, so the surface is flushed before its memory is read. The stride
    // counts bytes, hence the row offset before the cast. The point must lie inside the window:
    // (215, 300) at scale 2 reads pixel (430, 600).
    cairo_surface_flush(s);
    const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(data + py * stride)[px] & 0x00FFFFFFu;
  }
  std::string WritePng(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(VTR_BINARY_DIR) / "extras-renders";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    cairo_surface_write_to_png(gui->GetSurface(), path.c_str());
    return path;
  }
};

// Share of the pixels differing from tests/meter/extras/reference/<name>.png by more than the
// tolerance in a channel (1 when the reference is missing or has another size).
inline double ShareDifferingFromReference(Window& w, const std::string& name, int tolerance = 24) {
  const std::string path = std::string(VTR_SOURCE_DIR) + "/tests/meter/extras/reference/" + name + ".png";
  // For a missing file cairo returns an error surface, not null, so the status can be tested and
  // the surface destroyed either way.
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path.c_str());
  cairo_surface_t* s = w.gui->GetSurface();
  cairo_surface_flush(s);
  double share = 1.0;
  if (cairo_surface_status(ref) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_width(ref) == cairo_image_surface_get_width(s) &&
      cairo_image_surface_get_height(ref) == cairo_image_surface_get_height(s)) {
    const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
    const unsigned char* a = cairo_image_surface_get_data(s);
    const unsigned char* b = cairo_image_surface_get_data(ref);
    const int sa = cairo_image_surface_get_stride(s), sb = cairo_image_surface_get_stride(ref);
    long differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t pa = reinterpret_cast<const uint32_t*>(a + y * sa)[x];
        const uint32_t pb = reinterpret_cast<const uint32_t*>(b + y * sb)[x];
        // Compares blue, green and red and leaves out alpha. The break counts a pixel once however
        // many channels differ. With the tolerance of 24, blue 0x74 against 0x90 differs by 28 and
        // counts; a difference of exactly 24 does not.
        for (int c = 0; c < 3; ++c) {
          const int d = static_cast<int>((pa >> (8 * c)) & 0xFF) - static_cast<int>((pb >> (8 * c)) & 0xFF);
          if (d > tolerance || d < -tolerance) {
            ++differing;
            break;
          }
        }
      }
    // At 1390 x 605 there are 840950 pixels, so a share of 0.02 is 16819 of them.
    share = static_cast<double>(differing) / (static_cast<double>(width) * height);
  }
  cairo_surface_destroy(ref);
  return share;
}

// Same layout as Window::Rgb returns: (97, 109, 116) gives 0x616D74. Each value must be within 0
// to 255.
inline uint32_t Rgb(int r, int g, int b) { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }

}  // namespace extrastest
