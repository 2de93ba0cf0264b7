#pragma once
// Helpers of the analysis tests: a plug-in object with the meter's parameter table, fixture
// audio files made at test time (libsndfile, sox, ffmpeg), byte access to written files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "kit/QuietPlug.h"
#include "support/TestEnv.h"

namespace antest {

// A plug-in base with the meter's parameters at their defaults.
class ParamPlug : public vtrtest::QuietPlug
{
public:
  ParamPlug() : vtrtest::QuietPlug(kAPIStandalone) { InitParameterTable(*this); }

  void Set(int index, double value) { GetParam(index)->Set(value); }
};

// The least an engine needs of its owner.
class EngineHost : public EngineOwner
{
public:
  PlugMutex& GetPlugMutex() override { return mutex; }
  double GetSampleRate() const override { return 48000.0; }
  void SetParameterValue(int32_t, double) override {}
  PlugMutex mutex;
};

// An engine whose results are set directly, as a finished measurement leaves them.
struct EngineWithResults
{
  EngineHost host;
  LoudnessEngine engine{&host};
};

// Runs a shell command line built only from our own temporary paths; true on exit code 0.
inline bool Run(const std::string& command)
{
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A test signal: channel c is a sine of 200 * (c + 1) Hz at the given amplitude.
inline float SignalSample(int channel, int64_t frame, int rate, double amplitude)
{
  return static_cast<float>(amplitude * std::sin(2.0 * M_PI * 200.0 * (channel + 1) * static_cast<double>(frame) / rate));
}

// Writes a WAV-family file with libsndfile (format e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16) holding
// SignalSample frames; with timeReference >= 0 a bext chunk carrying it. Returns success.
inline bool WriteSndFile(const std::string& path, int format, int channels, int rate, int64_t frames,
                         double amplitude = 0.5, int64_t timeReference = -1)
{
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  if (timeReference >= 0)
  {
    SF_BROADCAST_INFO bi;
    std::memset(&bi, 0, sizeof(bi));
    std::strcpy(bi.description, "fixture");
    bi.time_reference_low = static_cast<uint32_t>(timeReference & 0xFFFFFFFF);
    bi.time_reference_high = static_cast<uint32_t>(static_cast<uint64_t>(timeReference) >> 32);
    bi.version = 1;
    sf_command(f, SFC_SET_BROADCAST_INFO, &bi, sizeof(bi));
  }
  std::vector<float> buf(static_cast<size_t>(channels) * 4096);
  for (int64_t done = 0; done < frames;)
  {
    const int64_t n = std::min<int64_t>(4096, frames - done);
    for (int64_t k = 0; k < n; ++k)
      for (int c = 0; c < channels; ++c)
        buf[static_cast<size_t>(k * channels + c)] = SignalSample(c, done + k, rate, amplitude);
    if (sf_writef_float(f, buf.data(), n) != n)
    {
      sf_close(f);
      return false;
    }
    done += n;
  }
  return sf_close(f) == 0;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
inline uint64_t Le64(const std::vector<uint8_t>& b, size_t at)
{
  return Le32(b, at) | (static_cast<uint64_t>(Le32(b, at + 4)) << 32);
}
inline std::string Tag(const std::vector<uint8_t>& b, size_t at, size_t n = 4)
{
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

// Makes the compressed fixtures once per test program, from a 2 s stereo 48 kHz WAV, with ffmpeg
// (and sox for AIFF). Paths of the fixtures below one temporary folder.
struct Fixtures
{
  std::string dir;
  std::string wav16, wav24, wavFloat, rf64, w64, flac, mp3, ogg, opus, m4a, aiff, mkv;
  static constexpr int kRate = 48000;
  static constexpr int64_t kFrames = 96000;

  static const Fixtures& Get()
  {
    static Fixtures f = Make();
    return f;
  }

private:
  static Fixtures Make()
  {
    Fixtures f;
    f.dir = vtrtest::MakeTempDir("fixtures");
    auto p = [&](const char* name) { return f.dir + "/" + name; };
    f.wav16 = p("tone16.wav");
    f.wav24 = p("tone24.wav");
    f.wavFloat = p("tonefloat.wav");
    f.rf64 = p("tone-rf64.wav");
    f.w64 = p("tone-w64.wav");
    WriteSndFile(f.wav16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kRate, kFrames);
    WriteSndFile(f.wav24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, kRate, kFrames, 0.5, 48000);
    WriteSndFile(f.wavFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, kRate, kFrames);
    WriteSndFile(f.rf64, SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 2, kRate, kFrames);
    WriteSndFile(f.w64, SF_FORMAT_W64 | SF_FORMAT_PCM_16, 2, kRate, kFrames);
    const std::string ff = "ffmpeg -nostdin -y -loglevel error -i " + Quote(f.wav16) + " ";
    f.flac = p("tone.flac");
    f.mp3 = p("tone.mp3");
    f.ogg = p("tone.ogg");
    f.opus = p("tone.opus");
    f.m4a = p("tone.m4a");
    f.aiff = p("tone.aiff");
    f.mkv = p("tone.mkv");
    Run(ff + Quote(f.flac));
    Run(ff + "-c:a libmp3lame -b:a 192k " + Quote(f.mp3));
    Run(ff + "-c:a libvorbis -q:a 5 " + Quote(f.ogg));
    Run(ff + "-c:a libopus -b:a 128k " + Quote(f.opus));
    Run(ff + "-c:a aac -b:a 192k " + Quote(f.m4a));
    Run("sox " + Quote(f.wav16) + " " + Quote(f.aiff));
    Run("ffmpeg -nostdin -y -loglevel error -f lavfi -i color=c=black:s=64x64:r=10:d=2 -i " + Quote(f.wav16) +
        " -shortest -c:v mpeg4 -c:a aac " + Quote(f.mkv));
    return f;
  }
};

}  // namespace antest
