// Cost of the hidden game: one audio block of its sound (music and three effects resampled to
// 48 kHz, what the meter's audio block adds while the game sound is on), the one-time decode of
// its four sounds, and one full game frame (physics and drawing) at GUI scale 1 and 2.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <vector>

#include "WDL/IPlug/gui/FontTable.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/extras/GameAudio.h"
#include "meter/extras/gui/FlappyBirdClone.h"
#include "resources/EmbeddedGameData.h"
#include "tests/kit/FakeMeterAccess.h"
#include "tests/kit/QuietPlug.h"

namespace {

// The atomics cannot be copied, so GameAudio works on the members declared above it through
// references. That is why audio stands last: it is constructed after them and destroyed before
// them.
struct Sound {
  std::array<std::atomic<uint8_t>, 3> triggers{};
  std::atomic<uint8_t> on{0};
  std::atomic<uint8_t> decoded{0};
  std::array<std::vector<double>, 4> sounds;
  PlugMutex lock;
  GameAudio audio{GameSoundState{triggers, on, decoded, sounds}, lock};
};

// One object serves as both the plug and the engine's owner, so parameters and mutex are shared by
// the GUI, the fake meter access and the engine. The engine gets this during construction, and the
// parameter table is filled only afterwards, in the constructor body.
class BenchPlug : public vtrtest::QuietPlug, public EngineOwner {
public:
  BenchPlug() : engine(this) { InitParameterTable(*this); }
  PlugMutex& GetPlugMutex() override { return GetMutex(); }
  double GetSampleRate() const override { return 48000.0; }
  void SetParameterValue(int32_t index, double value) override { GetParam(index)->Set(value); }
  LoudnessEngine engine;
};

class Background : public IControl {
public:
  Background() : IControl(Rect(0, 0, 1390, 605), -1) {}
  void Draw(IGraphics* g) override { g->FillRect(Color(255, 26, 28, 32), mDrawRect); }
};

void BM_GameSoundBlock(benchmark::State& state) {
  Sound s;
  s.audio.Reset(48000.0);
  s.audio.TurnSoundOn();
  // Decoding must be over before the loop, otherwise the first blocks would be timed without the
  // decoded sounds.
  s.audio.WaitForDecoding();
  std::vector<double> out(static_cast<size_t>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    // Restarts all three effects on the first block and every 20th after it: at 48 kHz every
    // 10,240 frames (about 213 ms) for 512-frame blocks, every 81,920 (about 1.7 s) for 4096.
    if (n++ % 20 == 0)
      for (int e : {kGameFlap, kGameCrash, kGameStart}) s.audio.StartEffect(e);
    // Taken anew for each block, after the effects are started, so the time includes locking.
    PlugMutexLock hold(s.lock);
    s.audio.Render(out.data(), static_cast<int>(out.size()), 0.9);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GameSoundBlock)->Arg(512)->Arg(4096);

void BM_DecodeGameSounds(benchmark::State& state) {
  int count = 0;
  const vtr_resources::EmbeddedSound* list = vtr_resources::GameSoundList(&count);
  std::vector<double> out;
  // One iteration decodes the whole list, so the reported time is for all sounds together.
  for (auto _ : state)
    for (int i = 0; i < count; ++i) {
      DecodeEmbeddedOgg(list[i].data, list[i].size, out);
      benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DecodeGameSounds)->Unit(benchmark::kMillisecond);

void BM_GameFrame(benchmark::State& state) {
  const float scale = static_cast<float>(state.range(0));
  BenchPlug plug;
  auto* gui = new IGraphicsHeadless(&plug);
  plug.SetGUI(gui);
  if (WindowRenderTarget* t = gui->GetRenderTarget()) t->SetRenderMode(kRenderModeImage);
  FontTable fonts;
  fonts.RegisterFonts(*gui);
  gui->SetGUIScale(scale);
  // The window grows with the scale, 2780 x 1210 pixels at scale 2, while the controls keep their
  // 1390 x 605 coordinates.
  gui->Resize(static_cast<int>(1390 * scale), static_cast<int>(605 * scale));
  gui->OpenWindow(nullptr);
  vtrtest::FakeMeterAccess meter(plug, plug, plug.engine, nullptr);
  Sound s;
  gui->AttachControl(new Background());
  auto* game = static_cast<FlappyBirdClone*>(
      gui->AttachControl(new FlappyBirdClone(meter, nullptr, s.audio, Rect(0, 0, 1390, 605))));
  game->SetHidden(false);
  gui->Tick();
  // Button rectangles are unscaled and mouse positions are in window pixels, hence the
  // multiplication; the 5 pixels move the press inside the corner. A left edge of 100 gives 205 at
  // scale 2.
  gui->OnMouseDown(game->NoButton().L * scale + 5, game->NoButton().T * scale + 5, MouseMod(true));
  gui->Tick();
  gui->OnMouseDown(game->StartButton().L * scale + 5, game->StartButton().T * scale + 5, MouseMod(true));
  gui->Tick();
  gui->OnMouseDown(700 * scale, 300 * scale, MouseMod(true));
  int frame = 0;
  for (auto _ : state) {
    // Keep the bird in the air so that pipes keep coming.
    if (++frame % 25 == 0 && game->State() == FlappyBirdClone::kPlaying)
      gui->OnMouseDown(700 * scale, 300 * scale, MouseMod(true));
    gui->Tick();
  }
  // Detach the GUI while meter and s, which the game control was given, still exist; both are
  // destroyed before plug on return.
  plug.SetGUI(nullptr);
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
