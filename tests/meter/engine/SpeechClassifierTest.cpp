// The speech classifier: its timing, its determinism, its constant model, its transform and what
// it decides for speech and for non-speech material.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "meter/engine/SpeechClassifier.h"
#include "kit/SpeechSignals.h"

namespace {

constexpr int kBlock = SpeechClassifier::kBlockLength;

struct Classifier {
  std::unique_ptr<SpeechClassifier> state{new SpeechClassifier()};
  Classifier() { SpeechClassifier::Init(state.get()); }
  // Classifies one block taken from x at block index b (zeros past the end).
  int Block(const std::vector<double>& x, size_t b, const double* workspace = nullptr) {
    double buffer[kBlock];
    for (int n = 0; n < kBlock; ++n) {
      const size_t i = b * kBlock + n;
      buffer[n] = i < x.size() ? x[i] : 0.0;
    }
    return SpeechClassifier::ProcessBlock(state.get(), buffer, workspace);
  }
};

// The decision after every block of x.
std::vector<int> Decisions(const std::vector<double>& x) {
  Classifier c;
  std::vector<int> out;
  const size_t blocks = x.size() / kBlock;
  for (size_t b = 0; b < blocks; ++b) out.push_back(c.Block(x, b));
  return out;
}

// Share of the decided blocks (from the 32nd on) that were speech.
double SpeechShare(const std::vector<int>& d) {
  int decided = 0;
  int speech = 0;
  for (int v : d) {
    if (v < 0) continue;
    ++decided;
    speech += v == 1;
  }
  return decided ? (double)speech / decided : 0.0;
}

const std::vector<double>& Speech16k() {
  static std::vector<double> speech;
  static std::string error;
  if (speech.empty() && error.empty()) {
    std::vector<double> raw;
    int rate = 0;
    if (vtrtest::MakeSpeech(30.0, raw, rate, error)) speech = vtrtest::ResampleReference(raw, rate, 16000.0);
  }
  if (speech.empty()) ADD_FAILURE() << "no speech material: " << error;
  return speech;
}

TEST(SpeechClassifierTest, StateIsOneFlatRecordOfAtMost64KiB) {
  static_assert(std::is_trivially_copyable_v<SpeechClassifier>);
  EXPECT_LE(sizeof(SpeechClassifier), 65536u);
}

TEST(SpeechClassifierTest, SilenceGivesNoDecisionFor31BlocksThenNotSpeechAtEveryEvaluation) {
  const std::vector<double> zeros(kBlock * 100, 0.0);
  const std::vector<int> d = Decisions(zeros);
  for (int b = 0; b < 31; ++b) EXPECT_EQ(d[b], -1) << "block " << b + 1;
  for (size_t b = 31; b < d.size(); ++b) EXPECT_EQ(d[b], 0) << "block " << b + 1;
}

TEST(SpeechClassifierTest, DecisionsComeWithThe32ndBlockAndChangeOnlyEveryEighthBlock) {
  // Speech then noise then speech, so that decisions do change.
  const std::vector<double>& speech = Speech16k();
  ASSERT_FALSE(speech.empty());
  std::vector<double> x(speech.begin(), speech.begin() + 16000 * 12);
  const std::vector<double> noise = vtrtest::PinkNoise(16000 * 10, -20.0, 7);
  x.insert(x.end(), noise.begin(), noise.end());
  x.insert(x.end(), speech.begin() + 16000 * 12, speech.begin() + 16000 * 24);
  const std::vector<int> d = Decisions(x);
  for (int b = 0; b < 31; ++b) ASSERT_EQ(d[b], -1) << "block " << b + 1;
  ASSERT_NE(d[31], -1) << "the 32nd block (2.048 s) gives the first decision";
  int changes = 0;
  for (size_t b = 32; b < d.size(); ++b) {
    ASSERT_NE(d[b], -1);
    if (d[b] != d[b - 1]) {
      ++changes;
      // Evaluations happen with blocks 32, 40, 48, ... (1-based), i.e. indexes 31 + 8k.
      EXPECT_EQ((b - 31) % 8, 0u) << "decision changed between evaluations at block " << b + 1;
    }
  }
  EXPECT_GE(changes, 2) << "speech -> noise -> speech should change the decision";
}

TEST(SpeechClassifierTest, ScoreOfAllZeroFeaturesIsNegative) {
  const float zeros[SpeechClassifier::kFeatureCount] = {};
  EXPECT_NEAR(SpeechClassifier::Score(zeros), -0.8785, 5e-5);
}

TEST(SpeechClassifierTest, ScoreFollowsEachStumpsSideOfItsThreshold) {
  // A feature exactly at a threshold counts as "not below": +polarity x weight.
  for (int i = 0; i < SpeechClassifier::kStumpCount; ++i) {
    const SpeechClassifier::Stump& s = SpeechClassifier::kStumps[i];
    float f[SpeechClassifier::kFeatureCount] = {};
    f[s.feature] = s.threshold;
    const float at = SpeechClassifier::Score(f);
    f[s.feature] = std::nextafter(s.threshold, -INFINITY);
    const float below = SpeechClassifier::Score(f);
    // Other stumps on the same feature may flip too, so check the sign of the difference only
    // for the stump that lies on this threshold.
    EXPECT_NE(at, below) << "stump " << i;
    EXPECT_EQ(at > below, s.polarity > 0) << "stump " << i;
  }
}

TEST(SpeechClassifierTest, TransformMatchesTheDefinitionAndRefusesOtherSizes) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int size : {256, 512, 1024}) {
    std::vector<float> re(size), im(size);
    for (int n = 0; n < size; ++n) {
      re[n] = u(rng);
      im[n] = u(rng);
    }
    std::vector<std::complex<double>> expected(size);
    for (int k = 0; k < size; ++k) {
      std::complex<double> acc = 0.0;
      for (int n = 0; n < size; ++n)
        acc += std::complex<double>(re[n], im[n]) * std::polar(1.0, -2.0 * M_PI * k * n / size);
      expected[k] = acc;
    }
    ASSERT_TRUE(SpeechClassifier::Transform(re.data(), im.data(), size));
    for (int k = 0; k < size; ++k) {
      EXPECT_NEAR(re[k], expected[k].real(), 2e-4 * std::sqrt(size)) << size << " bin " << k;
      EXPECT_NEAR(im[k], expected[k].imag(), 2e-4 * std::sqrt(size)) << size << " bin " << k;
    }
  }
  float re[128] = {1.0f}, im[128] = {};
  EXPECT_FALSE(SpeechClassifier::Transform(re, im, 128));
  EXPECT_EQ(re[0], 1.0f);
  EXPECT_FALSE(SpeechClassifier::Transform(re, im, 300));
}

TEST(SpeechClassifierTest, BlocksBelowOneLsbAreAnalysedAsExactSilence) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.99 / 32768.0, 0.99 / 32768.0);
  std::vector<double> tiny(kBlock * 40);
  for (double& v : tiny) v = u(rng);
  const std::vector<double> zeros(tiny.size(), 0.0);
  const double workspace[kBlock] = {};
  for (const double* ws : {workspace, static_cast<const double*>(nullptr)}) {
    Classifier a, b;
    for (size_t k = 0; k < 40; ++k) {
      EXPECT_EQ(a.Block(tiny, k, ws), b.Block(zeros, k, ws));
    }
    EXPECT_EQ(std::memcmp(a.state.get(), b.state.get(), sizeof(SpeechClassifier)), 0)
        << "a sub-LSB block must leave the state exactly as silence does";
  }
  // Without a workspace the caller's block is cleared; with one it keeps its scaled samples.
  Classifier c;
  double buffer[kBlock];
  for (int n = 0; n < kBlock; ++n) buffer[n] = tiny[n];
  SpeechClassifier::ProcessBlock(c.state.get(), buffer, nullptr);
  for (int n = 0; n < kBlock; ++n) ASSERT_EQ(buffer[n], 0.0);
  for (int n = 0; n < kBlock; ++n) buffer[n] = tiny[n];
  SpeechClassifier::ProcessBlock(c.state.get(), buffer, workspace);
  EXPECT_DOUBLE_EQ(buffer[1], tiny[1] * 32768.0);
}

TEST(SpeechClassifierTest, QuietHalfBlocksContributeZeroSlopeAndKeepThePeakHistory) {
  // Sum |x| of a 512-sample half just below 5120 (scaled): a constant 9.99 / 32768.
  Classifier c;
  std::vector<double> quiet(kBlock * 2, 9.99 / 32768.0);
  c.Block(quiet, 0);
  c.Block(quiet, 1);
  for (float p : c.state->peakHistory) EXPECT_EQ(p, 32768.0f);
  for (float s : c.state->slopeHistory) EXPECT_EQ(s, 0.0f);
  // Just above: the half counts (after the 32-sample lag of the frame has passed).
  std::vector<double> louder(kBlock * 2, 10.01 / 32768.0);
  c.Block(louder, 0);
  c.Block(louder, 1);
  int peaks = 0;
  for (float p : c.state->peakHistory) peaks += p != 32768.0f;
  EXPECT_GT(peaks, 0);
}

TEST(SpeechClassifierTest, SameAudioGivesTheSameDecisionsAndAStateCopyContinuesIdentically) {
  const std::vector<double>& speech = Speech16k();
  ASSERT_FALSE(speech.empty());
  Classifier a, b;
  Classifier moved;
  const size_t blocks = speech.size() / kBlock;
  for (size_t k = 0; k < blocks; ++k) {
    const int da = a.Block(speech, k);
    EXPECT_EQ(da, b.Block(speech, k)) << "block " << k;
    if (k == blocks / 2) {
      // The state holds no pointers into itself: a copy at another address carries on.
      std::memcpy(static_cast<void*>(moved.state.get()), a.state.get(), sizeof(SpeechClassifier));
    } else if (k > blocks / 2) {
      EXPECT_EQ(moved.Block(speech, k), da) << "block " << k;
    }
  }
}

// Long silences after speech, noise or sub-LSB hiss, and from the start, then speech again: a
// classifier that takes the settled-silence shortcut decides every block as one that analyses
// every block in full, and its state (the transforms' scratch aside) stays the same.
TEST(SpeechClassifierTest, SettledSilenceShortcutKeepsEveryDecisionAndTheState) {
  const std::vector<double>& speech = Speech16k();
  ASSERT_FALSE(speech.empty());
  const std::vector<double> speechPart(speech.begin(), speech.begin() + 16000 * 6);
  const std::vector<double> noise = vtrtest::PinkNoise(16000 * 6, -30.0, 21);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-0.9 / 32768.0, 0.9 / 32768.0);
  std::vector<double> hiss(16000 * 20);
  for (double& v : hiss) v = u(rng);
  const std::vector<double> silence(16000 * 20, 0.0);
  auto join = [](std::initializer_list<const std::vector<double>*> parts) {
    std::vector<double> x;
    for (const std::vector<double>* p : parts) x.insert(x.end(), p->begin(), p->end());
    return x;
  };
  struct Case {
    const char* name;
    std::vector<double> x;
  };
  const Case cases[] = {
      {"speech, silence, speech", join({&speechPart, &silence, &speechPart})},
      {"noise, silence, speech, silence", join({&noise, &silence, &speechPart, &silence})},
      {"silence from the start, then speech", join({&silence, &speechPart})},
      {"speech, sub-LSB hiss, noise", join({&speechPart, &hiss, &noise})},
  };
  // The scratch of the transforms and the silence count differ by design; nothing else may.
  auto comparable = [](const SpeechClassifier& s) {
    std::unique_ptr<SpeechClassifier> c(new SpeechClassifier(s));
    std::memset(c->workRe, 0, sizeof(c->workRe));
    std::memset(c->workIm, 0, sizeof(c->workIm));
    std::memset(c->crossingScratch, 0, sizeof(c->crossingScratch));
    c->silentBlocks = 0;
    return c;
  };
  for (const Case& c : cases) {
    Classifier shortcut, full;
    int settled = 0;
    const size_t blocks = c.x.size() / kBlock;
    for (size_t b = 0; b < blocks; ++b) {
      settled += shortcut.state->silentBlocks >= SpeechClassifier::kSettledSilence;
      full.state->silentBlocks = 0;  // never settles: every block analysed in full
      ASSERT_EQ(shortcut.Block(c.x, b), full.Block(c.x, b)) << c.name << ", block " << b;
      ASSERT_EQ(std::memcmp(comparable(*shortcut.state).get(), comparable(*full.state).get(), sizeof(SpeechClassifier)),
                0)
          << c.name << ", block " << b;
    }
    EXPECT_GT(settled, 100) << c.name << ": the shortcut was never taken";
  }
}

TEST(SpeechClassifierTest, SpeechIsSpeechAndNoiseSinesAndSilenceAreNot) {
  const std::vector<double>& speech = Speech16k();
  ASSERT_FALSE(speech.empty());
  const size_t frames = 16000 * 20;
  struct Case {
    const char* name;
    std::vector<double> x;
    bool isSpeech;
  };
  std::vector<Case> cases = {
      {"espeak-ng speech", speech, true},
      {"pink noise -20 dBFS", vtrtest::PinkNoise(frames, -20.0, 11), false},
      {"pink noise -40 dBFS", vtrtest::PinkNoise(frames, -40.0, 12), false},
      {"sine 1 kHz -20 dBFS", vtrtest::Sine(16000.0, frames, 1000.0, -20.0), false},
      {"sine 200 Hz -10 dBFS", vtrtest::Sine(16000.0, frames, 200.0, -10.0), false},
      {"sine 3 kHz -30 dBFS", vtrtest::Sine(16000.0, frames, 3000.0, -30.0), false},
      {"music-like noise", vtrtest::MusicLikeNoise(16000.0, frames, -20.0, 13), false},
      {"silence", std::vector<double>(frames, 0.0), false},
  };
  for (const Case& c : cases) {
    const double share = SpeechShare(Decisions(c.x));
    std::printf("%-24s speech share %.3f\n", c.name, share);
    if (c.isSpeech)
      EXPECT_GE(share, 0.8) << c.name;
    else
      EXPECT_LE(share, 0.1) << c.name;
  }
}

}  // namespace
