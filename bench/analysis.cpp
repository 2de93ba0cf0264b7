// Offline analysis end to end: a stereo 48 kHz 24-bit WAV decoded and measured by the meter's
// analysis job (every measurement the engine makes, the dialogue front end included), next to
// ffmpeg's ebur128 filter with true peak and bs1770gain on the same file in the same run.
//
// The file is generated into a temporary folder at start (pink noise, sox) and removed at the
// end. Default length one hour (the whole run takes about a minute); --short measures 5 minutes.
//
// Counters: x_realtime (seconds of audio per second of wall time). The ratios of the meter's
// speed to the two references are printed after the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "meter/core/ParameterTable.h"
#include "kit/TemporaryHome.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterFactory.h"
#include "meter/analysis/job/FileAnalysisJob.h"

namespace {

// The benchmark keeps the meter's stores and its audio file out of the user's home.
vtrtest::TemporaryHome& Folder()
{
  static vtrtest::TemporaryHome folder("vtr-bench-analysis");
  return folder;
}

double gSeconds = 3600.0;
std::string gFile;
double gMeterSeconds = 0.0;
double gFfmpegSeconds = 0.0;
double gBs1770Seconds = 0.0;

bool MakeFile()
{
  gFile = Folder().Path() + "/programme.wav";
  const std::string command = "sox -n -r 48000 -b 24 -c 2 '" + gFile + "' synth " + std::to_string(static_cast<int>(gSeconds)) +
                              " pinknoise vol 0.25 >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(gFile);
}

double TimeCommand(const std::string& command)
{
  const auto start = std::chrono::steady_clock::now();
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? seconds : -1.0;
}

void BM_MeterAnalysisJob(benchmark::State& state)
{
  MeterHandle meter = CreateMeter();
  auto job = std::make_unique<FileAnalysisJob>(*meter);
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    if (!job->AnalyzeFiles({gFile}, kChannelLayoutStereo, false, false))
    {
      state.SkipWithError("the job was not queued");
      break;
    }
    while (job->IsJobPending())
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    gMeterSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (job->Status() != kAnalysisFinished)
    {
      state.SkipWithError("the analysis did not finish");
      break;
    }
    state.SetIterationTime(gMeterSeconds);
  }
  state.counters["x_realtime"] = gMeterSeconds > 0.0 ? gSeconds / gMeterSeconds : 0.0;
  job.reset();
  meter.reset();
}

// Times one run of a reference tool on the file.
void RunReference(benchmark::State& state, const std::string& command, double& seconds)
{
  for (auto _ : state)
  {
    seconds = TimeCommand(command);
    if (seconds < 0.0)
    {
      state.SkipWithError("the reference tool failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["x_realtime"] = seconds > 0.0 ? gSeconds / seconds : 0.0;
}

void BM_FfmpegEbur128(benchmark::State& state)
{
  RunReference(state, "ffmpeg -nostdin -hide_banner -nostats -i '" + gFile + "' -af ebur128=peak=true -f null -", gFfmpegSeconds);
}

void BM_Bs1770gain(benchmark::State& state)
{
  RunReference(state, "bs1770gain --integrated --range --true-peak --shortterm --momentary '" + gFile + "'", gBs1770Seconds);
}

BENCHMARK(BM_MeterAnalysisJob)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FfmpegEbur128)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Bs1770gain)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i)
  {
    if (std::strcmp(argv[i], "--short") == 0)
      gSeconds = 300.0;
    else
      args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  Folder();
  if (!MakeFile())
  {
    std::fprintf(stderr, "could not generate the test file with sox\n");
    return 1;
  }
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("audio: %.0f s stereo 48 kHz 24-bit\n", gSeconds);
  std::printf("meter job:          %8.3f s  %7.1f x real time\n", gMeterSeconds, gMeterSeconds > 0 ? gSeconds / gMeterSeconds : 0.0);
  std::printf("ffmpeg ebur128:     %8.3f s  %7.1f x real time\n", gFfmpegSeconds, gFfmpegSeconds > 0 ? gSeconds / gFfmpegSeconds : 0.0);
  std::printf("bs1770gain:         %8.3f s  %7.1f x real time\n", gBs1770Seconds, gBs1770Seconds > 0 ? gSeconds / gBs1770Seconds : 0.0);
  if (gMeterSeconds > 0.0 && gFfmpegSeconds > 0.0)
    std::printf("meter speed / ffmpeg speed:     %.2f\n", gFfmpegSeconds / gMeterSeconds);
  if (gMeterSeconds > 0.0 && gBs1770Seconds > 0.0)
    std::printf("meter speed / bs1770gain speed: %.2f\n", gBs1770Seconds / gMeterSeconds);
  return 0;
}
