// vtr_demo: runs a programme-like test signal, or a 16/24-bit PCM WAV file given as the only
// argument, through the loudness engine and prints its main results.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "meter/engine/ChannelLayouts.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/engine/EngineOwner.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"

namespace {

// Supplies what the engine asks of its surroundings: a mutex and a sample rate fixed at
// construction. Parameter values handed to it are dropped.
class DemoOwner : public EngineOwner {
 public:
  explicit DemoOwner(double r) : rate(r) {}
  PlugMutex& GetPlugMutex() override { return mutex; }
  double GetSampleRate() const override { return rate; }
  void SetParameterValue(int32_t, double) override {}

 private:
  PlugMutex mutex;
  double rate;
};

// Planar audio source read block by block.
class Source {
 public:
  virtual ~Source() = default;
  virtual int Channels() const = 0;
  virtual double Rate() const = 0;
  // Fills up to `frames` frames into out[c][0..]; returns the frames written, 0 at the end,
  // -1 on a read error.
  virtual long Read(std::vector<std::vector<double>>& out, long frames) = 0;
};

// A programme-like stereo signal of 60 s: speech-like bursts of band-limited noise, a music-
// like passage of chords, a quiet stretch and a loud ending with transients.
class GeneratedSource : public Source {
 public:
  int Channels() const override { return 2; }
  double Rate() const override { return 48000.0; }
  // Position, noise and filter state carry over between calls, so the signal does not depend on
  // the block size. The total is 2,880,000 frames: in blocks of 4096 that is 703 full blocks, one
  // of 512 frames, then 0 for the end.
  long Read(std::vector<std::vector<double>>& out, long frames) override {
    const long total = 60L * 48000;
    const long n = std::min(frames, total - position);
    for (long i = 0; i < n; ++i, ++position) {
      const double t = static_cast<double>(position) / 48000.0;
      double l = 0.0, r = 0.0;
      // The unsigned product wraps modulo 2^32, which the generator relies on. The start value is
      // fixed, so each run yields the same signal.
      noise = noise * 1664525u + 1013904223u;
      // The upper 24 bits, 0 to 16777215, are divided by 2^23 and shifted down by 1, which gives
      // values from -1 up to just below 1.
      const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
      // A one-pole low-pass. Its weights add up to 1, so the result stays within -1 to 1. It
      // advances in every passage, also where only the white noise is used.
      band = 0.9 * band + 0.1 * white;
      // The negative half of the sine is cut to 0, so each syllable of 0.23 s is followed by 0.23
      // s of silence. The second factor also mutes the last 0.5 s of every 1.7 s.
      if (t < 20.0) {
        // Syllables of about 200 ms with pauses.
        const double envelope = std::max(0.0, std::sin(std::numbers::pi * t / 0.23)) * (std::fmod(t, 1.7) < 1.2 ? 1.0 : 0.0);
        l = r = 0.5 * envelope * band + 0.08 * envelope * std::sin(2.0 * std::numbers::pi * 180.0 * t);
      } else if (t < 40.0) {
        // The three tones drop to 0.75 of their frequency for the second half of every 4 s, for
        // example from 220 to 165 Hz. The noise enters the two channels with opposite signs, so it
        // cancels in their sum.
        const double f[3] = {220.0, 277.18, 329.63};
        double chord = 0.0;
        for (double fi : f) chord += std::sin(2.0 * std::numbers::pi * fi * t * (std::fmod(t, 4.0) < 2.0 ? 1.0 : 0.75));
        l = 0.12 * chord + 0.02 * white;
        r = 0.10 * chord - 0.02 * white;
      } else if (t < 48.0) {
        l = 0.01 * band;
        r = 0.01 * band;
      } else {
        // A pulse of 20 ms, 960 frames, at the start of every half second.
        const double hit = std::fmod(t, 0.5) < 0.02 ? 0.9 : 0.0;
        l = 0.3 * white + hit;
        r = 0.3 * band * 3.0 + hit * 0.8;
      }
      // The largest value before scaling is 1.62, on the right in the last passage (0.9 from the
      // noise, 0.72 from the pulse). Times 0.3 that is below 0.49, so the clamp acts only if the
      // levels above are raised.
      out[0][i] = std::clamp(0.3 * l, -1.0, 1.0);
      out[1][i] = std::clamp(0.3 * r, -1.0, 1.0);
    }
    return n;
  }

 private:
  long position = 0;
  uint32_t noise = 12345;
  double band = 0.0;
};

// A minimal reader of 16- and 24-bit PCM WAV files (RIFF, plain or extensible format).
class WavSource : public Source {
 public:
  // Opens and checks the file; on failure `error` says why and the source stays unusable.
  bool Open(const std::string& path, std::string& error) {
    file.open(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open the file");
    char riff[12];
    if (!file.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
      return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false;
    // Walks the chunks in file order. The format chunk fills the fields, unknown chunks are
    // skipped, and the data chunk ends the walk with the stream at its first sample, where Read
    // continues. Running out of chunks is an error.
    for (;;) {
      char header[8];
      if (!file.read(header, 8)) return Fail(error, "no data chunk");
      const uint32_t size = Le32(reinterpret_cast<unsigned char*>(header + 4));
      if (std::memcmp(header, "fmt ", 4) == 0) {
        // The fields read below reach up to byte 15, so 16 bytes are the minimum; the upper limit
        // bounds the allocation for a damaged size.
        if (size < 16 || size > 1024) return Fail(error, "bad format chunk");
        std::vector<unsigned char> fmt(size);
        if (!file.read(reinterpret_cast<char*>(fmt.data()), size)) return Fail(error, "short format chunk");
        uint16_t tag = Le16(&fmt[0]);
        channels = Le16(&fmt[2]);
        rate = Le32(&fmt[4]);
        bits = Le16(&fmt[14]);
        if (tag == 0xFFFE && size >= 26) tag = Le16(&fmt[24]);  // extensible: the sub-format's tag
        if (tag != 1) return Fail(error, "only PCM WAV files are read");
        if (bits != 16 && bits != 24) return Fail(error, "only 16- and 24-bit samples are read");
        if (channels < 1 || channels > LoudnessEngine::kMaxChannels) return Fail(error, "1 to 24 channels are read");
        if (rate < 8000 || rate > 768000) return Fail(error, "unsupported sample rate");
        haveFormat = true;
        // RIFF chunks start at even offsets, so an odd-sized one is followed by a padding byte.
        if (size & 1) file.ignore(1);
      } else if (std::memcmp(header, "data", 4) == 0) {
        if (!haveFormat) return Fail(error, "data before the format chunk");
        // Counts whole frames, not bytes: 1000 bytes of 24-bit stereo, 6 bytes a frame, give 166
        // frames and the last 4 bytes are left out. The checks on the format chunk keep the
        // divisor above 0.
        remaining = size / (static_cast<uint32_t>(channels) * (bits / 8));
        return true;
      } else {
        // The size is widened before the padding byte is added, so the largest 32-bit size does
        // not wrap to 0.
        file.ignore(static_cast<std::streamsize>(size) + (size & 1));
      }
    }
  }
  int Channels() const override { return channels; }
  double Rate() const override { return rate; }
  // When the file ends before its declared size, the whole frames still present are returned
  // first; the next call gets none and returns -1. Each channel of out must have room for the
  // requested frames.
  long Read(std::vector<std::vector<double>>& out, long frames) override {
    const long n = static_cast<long>(std::min<uint64_t>(frames, remaining));
    if (n == 0) return 0;
    const int bytes = bits / 8;
    buffer.resize(static_cast<size_t>(n) * channels * bytes);
    file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    const long got = static_cast<long>(file.gcount()) / (channels * bytes);
    if (got <= 0) return -1;
    const unsigned char* p = buffer.data();
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c, p += bytes) {
        // The three bytes of a 24-bit sample go into the upper part of the word, and the shift
        // back by 8 extends the sign: FF FF FF becomes -256, then -1. For 16 bits the cast to
        // int16_t does the same.
        int32_t v = bytes == 2 ? static_cast<int16_t>(p[0] | (p[1] << 8))
                               : static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8;
        // Full scale is the negative limit: -32768 gives exactly -1.0, while 32767 stays just
        // below 1.0.
        out[c][i] = static_cast<double>(v) / (bytes == 2 ? 32768.0 : 8388608.0);
      }
    remaining -= static_cast<uint64_t>(got);
    return got;
  }

 private:
  static uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
  static uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
  static bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
  }
  std::ifstream file;
  int channels = 0;
  double rate = 0.0;
  int bits = 0;
  uint64_t remaining = 0;
  std::vector<unsigned char> buffer;
};

int Run(Source& source, const std::string& name) {
  // Declared before the engine, which keeps working with its address, so that it is destroyed
  // after it.
  DemoOwner owner(source.Rate());
  auto engine = std::make_unique<LoudnessEngine>(&owner);
  auto recalc = std::make_unique<VantrelRecalculate>();
  // The layout follows from the number of channels alone; a speaker mask in the file is not read.
  const ChannelLayoutId layout = LayoutForChannelCount(source.Channels());
  engine->AttachRecalculate(recalc.get());
  engine->SetSampleRate(source.Rate());
  engine->activeChannels = source.Channels();
  engine->layoutId = layout;
  engine->layoutChannels = ChannelCountForResolvedLayout(layout);
  engine->dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layout));
  engine->SetEcoTruePeak(false);
  // Comes after the rate, layout and true-peak mode are set and before the first frame.
  engine->Reset();

  const long block = 4096;
  std::vector<std::vector<double>> buffers(source.Channels(), std::vector<double>(block));
  // These addresses stay valid because the buffers are never resized; each Read overwrites them in
  // place.
  std::vector<const double*> pointers;
  for (auto& b : buffers) pointers.push_back(b.data());
  int64_t position = 0;
  for (;;) {
    const long n = source.Read(buffers, block);
    // A read error ends the run without results, even if earlier blocks were measured.
    if (n < 0) {
      std::fprintf(stderr, "vtr_demo: read error in %s\n", name.c_str());
      return 1;
    }
    if (n == 0) break;
    // Taken for each block and released at the end of the loop pass, so it is not held while the
    // source reads.
    PlugMutexLock lock(owner.GetPlugMutex());
    for (long i = 0; i < n; ++i) {
      // Frames are numbered from 0 across blocks. After the loop the counter equals the number of
      // frames measured, from which the printed duration is computed.
      engine->position = position++;
      engine->ProcessFrame(pointers.data(), static_cast<int>(i));
    }
  }

  std::printf("Vantrel loudness engine demo: %s\n", name.c_str());
  std::printf("  %d channel(s) as \"%s\", %.0f Hz, %.1f s\n", source.Channels(),
              ResolvedLayoutDisplayName(layout).c_str(), source.Rate(), static_cast<double>(position) / source.Rate());
  std::printf("  Integrated loudness  %7.1f LUFS\n", engine->GetReadout(kReadoutIntegrated));
  std::printf("  Loudness range       %7.1f LU\n", engine->GetReadout(kReadoutLoudnessRange));
  std::printf("  Max momentary        %7.1f LUFS\n", engine->GetReadout(kReadoutMomentaryMax));
  std::printf("  Max short-term       %7.1f LUFS\n", engine->GetReadout(kReadoutShortTermMax));
  std::printf("  True peak            %7.1f dBTP\n", engine->GetReadout(kReadoutTruePeakMax));
  std::printf("  PLR                  %7.1f LU\n", engine->GetReadout(kReadoutPlr));
  return 0;
}

}  // namespace

// Exit code 2 stands for wrong usage and 1 for a file that cannot be opened or read or for an
// exception. Without an argument the generated signal is measured.
int main(int argc, char** argv) {
  try {
    if (argc > 2) {
      std::fprintf(stderr, "usage: vtr_demo [file.wav]\n");
      return 2;
    }
    if (argc == 2) {
      WavSource wav;
      std::string error;
      if (!wav.Open(argv[1], error)) {
        std::fprintf(stderr, "vtr_demo: %s: %s\n", argv[1], error.c_str());
        return 1;
      }
      return Run(wav, argv[1]);
    }
    GeneratedSource generated;
    return Run(generated, "generated programme (60 s)");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vtr_demo: %s\n", e.what());
    return 1;
  }
}
