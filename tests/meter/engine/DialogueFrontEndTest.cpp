// The dialogue front end: its delayed windows, the speech fraction, the resampler feed at every
// input rate, the timing of its decisions, the channel slots, the DIAL results and readouts.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "meter/engine/DialogueFrontEnd.h"
#include "kit/SpeechSignals.h"

namespace {

constexpr double kFactor = 0.8529037030705663;

// Drives a front end directly: squares are the plain squares of the inputs (weight 1, no
// K-weighting; the front end does not care where they come from).
struct FrontEndDriver {
  std::unique_ptr<DialogueFrontEnd> fe{new DialogueFrontEnd()};
  int32_t rate = 48000;
  int64_t position = 0;
  bool paused = false;
  bool elapsed = false;
  bool timeCode = false;

  explicit FrontEndDriver(int32_t fs, DialogueChannelIndices indices = {0, 1, 2}) : rate(fs) {
    fe->SetChannelIndices(indices);
    fe->Init(fs);
  }

  // Feeds frames [from, to) of the channels; calls onFrame(frame) after each frame.
  template <class F>
  void Feed(const std::vector<std::vector<double>>& ch, size_t from, size_t to, F&& onFrame) {
    const int channels = (int)ch.size();
    std::vector<const double*> ptrs(channels);
    for (int c = 0; c < channels; ++c) ptrs[c] = ch[c].data();
    double squares[24] = {};
    for (size_t f = from; f < to; ++f) {
      for (int c = 0; c < channels; ++c) squares[c] = ch[c][f] * ch[c][f];
      fe->ProcessFrame(squares, ptrs.data(), (int32_t)f, channels, position, elapsed, timeCode, paused, false,
                       DialogueHistoryStart{});
      ++position;
      onFrame(f);
    }
  }
  void Feed(const std::vector<std::vector<double>>& ch) {
    Feed(ch, 0, ch.empty() ? 0 : ch[0].size(), [](size_t) {});
  }
};

const std::vector<double>& SpeechAt22050(int& rate) {
  static std::vector<double> speech;
  static int speechRate = 0;
  static std::string error;
  if (speech.empty() && error.empty()) vtrtest::MakeSpeech(30.0, speech, speechRate, error);
  if (speech.empty()) ADD_FAILURE() << "no speech material: " << error;
  rate = speechRate;
  return speech;
}

std::vector<double> Slice(const std::vector<double>& x, double rate, double fromS, double toS) {
  const size_t a = std::min(x.size(), (size_t)(fromS * rate));
  const size_t b = std::min(x.size(), (size_t)(toS * rate));
  return std::vector<double>(x.begin() + a, x.begin() + b);
}

// -------------------------------------------------------------------------------------------

TEST(DialogueFrontEndTest, DelayedWindowsSumTheValuesThatEndDelayPushesBack) {
  struct Case {
    int32_t length400, length3s, delay;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 5, 0}, {3, 5, 3}, {1, 4, 10}, {0, 3, 3}, {7, 7, 1}, {4, 9, 2}};
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // The sum of the `length` values that end `delay` pushes before the last one.
  auto expectedSum = [](const std::vector<double>& pushed, int32_t length, int32_t delay) {
    const long last = (long)pushed.size() - 1 - delay;
    double sum = 0.0;
    for (long i = last; i > last - length && i >= 0; --i) sum += pushed[i];
    return sum;
  };
  for (const Case& c : cases) {
    DelayedWindowPair w;
    w.Configure(c.length400, c.length3s, c.delay);
    EXPECT_EQ(w.slots, c.length3s + c.delay + 1);
    std::vector<double> pushed;
    for (int t = 0; t < 80; ++t) {
      const double x = u(rng);
      pushed.push_back(x);
      w.Push(x);
      ASSERT_NEAR(w.sum400, expectedSum(pushed, c.length400, c.delay), 1e-9)
          << c.length400 << "/" << c.length3s << " delay " << c.delay << " push " << t;
      ASSERT_NEAR(w.sum3s, expectedSum(pushed, c.length3s, c.delay), 1e-9)
          << c.length400 << "/" << c.length3s << " delay " << c.delay << " push " << t;
    }
    w.Restart();
    EXPECT_EQ(w.sum400, 0.0);
    EXPECT_EQ(w.sum3s, 0.0);
    w.Push(1.0);
    EXPECT_EQ(w.sum3s, c.delay == 0 && c.length3s > 0 ? 1.0 : 0.0) << "a restart forgets the old values";
  }
}

// Runs of silence longer than the ring skip the pushes; the sums (with whatever rounding residue
// they carry), the position and the fill must stay those of a pair that pushes every value.
TEST(DialogueFrontEndTest, DelayedWindowsSkipSettledSilenceWithTheSameSumsAndPosition) {
  struct Case {
    int32_t length400, length3s, delay;
  };
  const Case cases[] = {{3, 5, 3}, {4, 9, 2}, {40, 300, 200}};
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> runLength(1, 700);
  for (const Case& c : cases) {
    DelayedWindowPair skipping, full;
    skipping.Configure(c.length400, c.length3s, c.delay);
    full.Configure(c.length400, c.length3s, c.delay);
    int skipped = 0;
    for (int run = 0; run < 200; ++run) {
      const int n = runLength(rng);
      std::vector<double> x(static_cast<size_t>(n), 0.0);
      const int kind = run % 4;  // values, zeros, null (zeros), zeros
      if (kind == 0)
        for (double& v : x) v = u(rng) * 1e-3;
      const double* data = kind == 2 ? nullptr : x.data();
      skipped += skipping.fill == skipping.slots && skipping.zeroRun >= skipping.slots && kind != 0;
      skipping.PushRun(data, n);
      full.zeroRun = 0;  // never settles: every value pushed
      full.PushRun(data, n);
      ASSERT_EQ(std::memcmp(&skipping.sum400, &full.sum400, sizeof(double)), 0) << "run " << run;
      ASSERT_EQ(std::memcmp(&skipping.sum3s, &full.sum3s, sizeof(double)), 0) << "run " << run;
      ASSERT_EQ(skipping.position, full.position) << "run " << run;
      ASSERT_EQ(skipping.fill, full.fill) << "run " << run;
    }
    EXPECT_GT(skipped, 10) << c.length3s << ": no run was skipped";
    // After a skipped stretch, values come back into both windows alike.
    for (int t = 0; t < 2 * full.slots; ++t) {
      const double v = u(rng);
      skipping.Push(v);
      full.Push(v);
    }
    EXPECT_EQ(skipping.sum400, full.sum400);
    EXPECT_EQ(skipping.sum3s, full.sum3s);
  }
}

// Two windows pushed side by side (the left and right slots of a stereo programme) end exactly
// as each pushed on its own: while the rings fill, with settled silence on one side only, and
// with null runs.
TEST(DialogueFrontEndTest, PairedDelayedWindowsEqualWindowsPushedOnTheirOwn) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::uniform_int_distribution<int> runLength(1, 400);
  DelayedWindowPair a, b, aAlone, bAlone;
  for (DelayedWindowPair* w : {&a, &aAlone}) w->Configure(40, 300, 200);
  for (DelayedWindowPair* w : {&b, &bAlone}) w->Configure(40, 300, 200);
  for (int run = 0; run < 300; ++run) {
    const int n = runLength(rng);
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n), 0.0);
    for (double& v : x) v = u(rng) * 1e-3;
    // The right side: values, then long silence, then values again; now and then no buffer.
    if (run < 40 || run > 200)
      for (double& v : y) v = u(rng) * 1e-3;
    const double* right = run % 7 == 3 ? nullptr : y.data();
    DelayedWindowPair::PushRunPair(a, x.data(), b, right, n);
    aAlone.PushRun(x.data(), n);
    bAlone.PushRun(right, n);
    for (const auto& [p, q] : {std::pair{&a, &aAlone}, std::pair{&b, &bAlone}}) {
      ASSERT_EQ(std::memcmp(&p->sum400, &q->sum400, sizeof(double)), 0) << "run " << run;
      ASSERT_EQ(std::memcmp(&p->sum3s, &q->sum3s, sizeof(double)), 0) << "run " << run;
      ASSERT_EQ(p->position, q->position) << "run " << run;
      ASSERT_EQ(p->fill, q->fill) << "run " << run;
      ASSERT_EQ(p->zeroRun, q->zeroRun) << "run " << run;
    }
  }
}

TEST(DialogueFrontEndTest, SpeechFractionCountsTheRangeAndFollowsReplacedFlags) {
  HistorySeries<uint8_t> flags;
  const uint8_t pattern[] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
  for (uint8_t f : pattern) flags.Append(f);
  SpeechFraction s;
  s.flags = &flags;
  s.Clear();
  s.SetRange(0, 3);  // blocks 0..3: 3 of 4
  s.Update();
  EXPECT_DOUBLE_EQ(s.percent, 75.0);
  s.SetRange(0, 9);  // grows at the end: 6 of 10
  s.Update();
  EXPECT_DOUBLE_EQ(s.blockCount, 10.0);
  EXPECT_DOUBLE_EQ(s.percent, 60.0);
  s.SetRange(0, 5);  // shrinks at the end: 3 of 6
  s.Update();
  EXPECT_DOUBLE_EQ(s.percent, 50.0);
  s.SetRange(2, 9);  // first moved: recount 2..9, 5 of 8
  s.Update();
  EXPECT_DOUBLE_EQ(s.percent, 62.5);
  EXPECT_FALSE(s.changed);
  // Block 4 is rewritten as speech.
  s.Replace(0, 1);
  EXPECT_DOUBLE_EQ(s.percent, 75.0);
  // The count never falls below 0.
  SpeechFraction empty;
  empty.Replace(1, 0);
  EXPECT_EQ(empty.speechCount, 0.0);
  EXPECT_EQ(empty.percent, 0.0);
  // Nothing happens unless the range changed.
  const double before = s.percent;
  s.Update();
  EXPECT_EQ(s.percent, before);
}

TEST(DialogueFrontEndTest, TapCountsFollowTheRateTable) {
  struct Row {
    int32_t rate, taps, phases;
  };
  const Row rows[] = {{22050, 22, 11}, {32000, 26, 13}, {44100, 34, 17},  {48000, 38, 19},  {88200, 72, 36},
                      {96000, 76, 38}, {192000, 104, 52}, {11025, 8, 4},  {8000, 6, 3},     {176400, 140, 70},
                      {384000, 304, 152}, {3000, 2, 1}};
  for (const Row& r : rows) {
    int32_t t = 0, p = 0;
    DialogueResamplers::TapsForRate(r.rate, t, p);
    EXPECT_EQ(t, r.taps) << r.rate;
    EXPECT_EQ(p, r.phases) << r.rate;
  }
}

// The feed must never write past its buffers, whatever the rate and the material: every rate
// completes blocks at the 16 kHz cadence and the fields after the block buffers stay intact.
TEST(DialogueFrontEndTest, ResamplerFeedStaysInsideItsBlocksAtEveryRate) {
  const int32_t rates[] = {3000, 8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};
  for (int32_t rate : rates) {
    for (int channels : {1, 2, 6}) {
      auto r = std::make_unique<DialogueResamplers>();
      r->SetRate(rate);
      const double seconds = 4.0;
      const size_t frames = (size_t)(seconds * rate);
      std::vector<std::vector<double>> ch(channels, vtrtest::PinkNoise(frames, -20.0, (uint32_t)rate));
      std::vector<const double*> ptrs;
      for (auto& c : ch) ptrs.push_back(c.data());
      int blocks = 0;
      for (size_t f = 0; f < frames; ++f) {
        if (r->Feed(ptrs.data(), (int32_t)f, channels)) ++blocks;
        ASSERT_GE(r->blockFill, 0);
        ASSERT_LT(r->blockFill, DialogueResamplers::kBlockLength) << rate;
      }
      // Exactly the 16 kHz output, less the resampler's start-up, in whole blocks.
      const double expected = seconds * 16000.0 / 1024.0;
      EXPECT_NEAR(blocks, expected, 1.5) << rate << " Hz, " << channels << " channels";
      EXPECT_EQ(r->inputRate, rate);
      EXPECT_EQ(r->blockLength, 1024);
      EXPECT_EQ(r->detectorRate, 16000);
      for (double v : r->workspace) ASSERT_EQ(v, 0.0);
    }
  }
}

// A cycle size that does not divide the block (here forced through `request`) would push the
// block past its end if the last cycle of a block asked for a full request; the feed asks only
// for the room that is left, so blocks still hold exactly 1024 samples of the stream.
TEST(DialogueFrontEndTest, ResamplerFeedNeverOverrunsABlockWhateverTheCycleSize) {
  const std::vector<double> x = vtrtest::Sine(48000.0, 48000 * 3, 440.0, -6.0);
  const double* ptrs[1] = {x.data()};
  auto reference = std::make_unique<DialogueResamplers>();
  reference->SetRate(48000);
  std::vector<double> expected;
  for (size_t f = 0; f < x.size(); ++f)
    if (reference->Feed(ptrs, (int32_t)f, 1)) expected.insert(expected.end(), reference->blocks[0], reference->blocks[0] + 1024);
  ASSERT_GE(expected.size(), 1024u * 40);
  for (int32_t request : {7, 100, 1000, 1024}) {
    auto r = std::make_unique<DialogueResamplers>();
    r->SetRate(48000);
    r->request = request;
    std::vector<double> got;
    for (size_t f = 0; f < x.size(); ++f) {
      if (r->Feed(ptrs, (int32_t)f, 1)) got.insert(got.end(), r->blocks[0], r->blocks[0] + 1024);
      ASSERT_LT(r->blockFill, 1024) << request;
    }
    ASSERT_GE(got.size(), expected.size() - 2048) << request;
    // The same stream, cut into the same blocks (the resampler's output does not depend on how
    // the input is portioned, up to rounding).
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
      ASSERT_NEAR(got[i], expected[i], 1e-9) << "request " << request << " sample " << i;
  }
}

TEST(DialogueFrontEndTest, ClassifierStatesNeverMoveAndInitStartsThemOver) {
  FrontEndDriver d(48000);
  const SpeechClassifier* states = d.fe->classifierStates.get();
  for (int32_t rate : {44100, 96000, 48000, 22050}) {
    d.fe->Init(rate);
    EXPECT_EQ(d.fe->classifierStates.get(), states);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d.fe->classifierStates[k].blockCounter, -24);
      EXPECT_EQ(d.fe->classifierStates[k].lastDecision, -1);
      EXPECT_EQ(d.fe->decisions[k], -1);
    }
    EXPECT_EQ(d.fe->lookBack, (int32_t)std::ceil(rate * 2.048));
    EXPECT_EQ(d.fe->hop, (int32_t)(rate * 0.1));
    EXPECT_EQ(d.fe->windows[0].slots, 3 * rate + d.fe->lookBack + 1);
    EXPECT_EQ(d.fe->windows[0].length400, (int32_t)(rate * 0.4));
  }
}

// Decisions stay -1 until the classifier's 32nd block (2.048 s of 16 kHz audio plus the
// resampler's start-up) and change only with every eighth block after that.
TEST(DialogueFrontEndTest, DecisionsStartWithThe32ndBlockAndChangeOnlyEveryEighthBlock) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  std::vector<double> x = vtrtest::ResampleReference(Slice(speech, speechRate, 0, 10), speechRate, rate);
  const std::vector<double> noise = vtrtest::PinkNoise(8 * rate, -20.0, 3);
  x.insert(x.end(), noise.begin(), noise.end());
  const std::vector<double> more = vtrtest::ResampleReference(Slice(speech, speechRate, 10, 20), speechRate, rate);
  x.insert(x.end(), more.begin(), more.end());
  FrontEndDriver d(rate);
  int blocks = 0;
  int previousFill = 0;
  int previous = -1;
  int changes = 0;
  d.Feed({x}, 0, x.size(), [&](size_t f) {
    const int fill = d.fe->resamplers.blockFill;
    const bool completed = fill < previousFill;
    previousFill = fill;
    if (completed) ++blocks;
    const int now = d.fe->decisions[0];
    if (blocks < 32) {
      ASSERT_EQ(now, -1) << "frame " << f << " block " << blocks;
    } else if (completed && blocks == 32) {
      ASSERT_NE(now, -1) << "the 32nd block gives the first decision";
    }
    if (now != previous) {
      if (previous != -1) {
        ++changes;
        EXPECT_TRUE(completed && (blocks - 32) % 8 == 0) << "change between evaluations at block " << blocks;
      }
      previous = now;
    }
  });
  EXPECT_GE(changes, 2);
  // The decision appears after 2.048 s of audio (and not much later).
  EXPECT_GE(blocks, (int)(x.size() * 16000.0 / rate / 1024.0) - 2);
}

// What the front end decides for the classifier's material at 48 kHz, on one channel.
TEST(DialogueFrontEndTest, SpeechIsDetectedAndNoiseSinesAndSilenceAreNot) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  const size_t frames = 20 * rate;
  struct Case {
    const char* name;
    std::vector<double> x;
    double minShare, maxShare;
  };
  // Tolerances from what the classifier does with this material: espeak-ng speech is speech in
  // every evaluation, the non-speech signals in none; the margins allow a few evaluations each.
  std::vector<Case> cases = {
      {"speech", vtrtest::ResampleReference(Slice(speech, speechRate, 0, 20), speechRate, rate), 0.9, 1.0},
      {"pink noise", vtrtest::PinkNoise(frames, -23.0, 21), 0.0, 0.05},
      {"sine 997 Hz", vtrtest::Sine(rate, frames, 997.0, -20.0), 0.0, 0.05},
      {"music-like noise", vtrtest::MusicLikeNoise(rate, frames, -20.0, 22), 0.0, 0.05},
      {"silence", std::vector<double>(frames, 0.0), 0.0, 0.0},
  };
  for (const Case& c : cases) {
    FrontEndDriver d(rate);
    int decided = 0, speechTicks = 0;
    d.Feed({c.x}, 0, c.x.size(), [&](size_t f) {
      if (f % (rate / 100) != 0) return;
      if (d.fe->decisions[0] < 0) return;
      ++decided;
      speechTicks += d.fe->SpeechFlag();
    });
    const double share = decided ? (double)speechTicks / decided : 0.0;
    std::printf("%-18s speech share %.3f\n", c.name, share);
    EXPECT_GE(share, c.minShare) << c.name;
    EXPECT_LE(share, c.maxShare) << c.name;
  }
}

// Every rate of the resampler table gives the same decisions for the same material, within a
// small margin: each change of decision happens within one evaluation (8 blocks, 512 ms) plus
// one block of resampler latency (64 ms) of where it happens at 48 kHz. (Measured: identical
// at every rate but 22050 Hz, where one change comes one evaluation apart.)
TEST(DialogueFrontEndTest, EveryTableRateGivesTheSameDecisions) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  // Speech, music-like noise, speech, pink noise: at least three changes of decision.
  std::vector<double> material = Slice(speech, speechRate, 0, 8);
  auto append = [&](const std::vector<double>& y) { material.insert(material.end(), y.begin(), y.end()); };
  append(vtrtest::MusicLikeNoise(speechRate, 6 * speechRate, -20.0, 31));
  append(Slice(speech, speechRate, 8, 16));
  append(vtrtest::PinkNoise(6 * speechRate, -25.0, 32));

  auto changesAt = [&](int32_t rate) {
    const std::vector<double> x = vtrtest::ResampleReference(material, speechRate, rate);
    FrontEndDriver d(rate);
    std::vector<std::pair<double, int>> changes;  // (seconds, new decision)
    int previous = -1;
    d.Feed({x}, 0, x.size(), [&](size_t f) {
      const int now = d.fe->decisions[0];
      if (now != previous) {
        changes.push_back({(double)f / rate, now});
        previous = now;
      }
    });
    return changes;
  };
  const auto reference = changesAt(48000);
  ASSERT_GE(reference.size(), 4u) << "first decision and at least three changes";
  for (int32_t rate : {22050, 32000, 44100, 88200, 96000, 192000}) {
    const auto changes = changesAt(rate);
    ASSERT_EQ(changes.size(), reference.size()) << rate << " Hz";
    double worst = 0.0;
    for (size_t i = 0; i < changes.size(); ++i) worst = std::max(worst, std::fabs(changes[i].first - reference[i].first));
    std::printf("%6d Hz: %zu changes, largest shift against 48 kHz %.3f s\n", rate, changes.size(), worst);
    for (size_t i = 0; i < changes.size(); ++i) {
      EXPECT_EQ(changes[i].second, reference[i].second) << rate << " Hz, change " << i;
      EXPECT_NEAR(changes[i].first, reference[i].first, 0.512 + 0.064) << rate << " Hz, change " << i;
    }
  }
}

// Stereo: the classifier hears L + R and its decision gates both channels' powers.
// 5.1: three classifiers; only the channels whose own decision is speech count.
TEST(DialogueFrontEndTest, ChannelSlotsGateTheirOwnPowers) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  const std::vector<double> voice = vtrtest::ResampleReference(Slice(speech, speechRate, 0, 12), speechRate, rate);
  const size_t frames = voice.size();
  const std::vector<double> silence(frames, 0.0);
  const std::vector<double> noise = vtrtest::PinkNoise(frames, -30.0, 41);

  {  // Stereo, speech on the left only: decision on the sum, both powers gated in.
    FrontEndDriver d(rate, {0, 1, -1});
    d.Feed({voice, noise});
    EXPECT_EQ(d.fe->decisions[0], 1);
    EXPECT_EQ(d.fe->decisions[1], -1);
    EXPECT_EQ(d.fe->SpeechFlag(), 1);
    const double expected = kFactor * (d.fe->windows[0].mean400 + d.fe->windows[1].mean400);
    EXPECT_NEAR(d.fe->gatedPower400, expected, expected * 1e-12);
    EXPECT_GT(d.fe->windows[1].mean400, 0.0);
  }
  {  // 5.1 (L R C LFE Ls Rs): speech in the centre, noise left and right.
    std::vector<std::vector<double>> ch = {noise, noise, voice, silence, silence, silence};
    FrontEndDriver d(rate, {0, 1, 2});
    d.Feed(ch);
    EXPECT_EQ(d.fe->decisions[0], 0);
    EXPECT_EQ(d.fe->decisions[1], 0);
    EXPECT_EQ(d.fe->decisions[2], 1);
    EXPECT_EQ(d.fe->SpeechFlag(), 1);
    const double expected = kFactor * d.fe->windows[2].mean400;
    EXPECT_NEAR(d.fe->gatedPower400, expected, expected * 1e-12) << "only the centre counts";
  }
  {  // A three-channel layout without a centre: slot 2 hears silence and never says speech.
    std::vector<std::vector<double>> ch = {voice, voice, voice};
    FrontEndDriver d(rate, {0, 1, -1});
    d.Feed(ch);
    EXPECT_EQ(d.fe->decisions[0], 1);
    EXPECT_EQ(d.fe->decisions[2], 0);
    EXPECT_EQ(d.fe->windows[2].sum3s, 0.0);
  }
  {  // Mono: slot 0 alone.
    FrontEndDriver d(rate, {0, -1, -1});
    d.Feed({voice});
    EXPECT_EQ(d.fe->decisions[0], 1);
    EXPECT_EQ(d.fe->SpeechFlag(), 1);
    EXPECT_NEAR(d.fe->gatedPower400, kFactor * d.fe->windows[0].mean400, 1e-15);
  }
}

// Right after Init: no DIAL integrated value before 2.048 s, no DIAL range before 5.048 s.
// Paused blocks get 1e-12 and leave the results alone.
TEST(DialogueFrontEndTest, ResultsWaitForTheWindowsAndPauseFreezesThem) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  const std::vector<double> voice = vtrtest::ResampleReference(Slice(speech, speechRate, 0, 16), speechRate, rate);
  FrontEndDriver d(rate, {0, -1, -1});
  double firstIntegratedAt = -1, firstRangeAt = -1;
  d.Feed({voice}, 0, 12 * (size_t)rate, [&](size_t f) {
    const double t = (double)(f + 1) / rate;
    if (firstIntegratedAt < 0 && d.fe->dialIntegrated.Get() > -120.0) firstIntegratedAt = t;
    if (firstRangeAt < 0 && d.fe->dialRange.Get() != 0.0) firstRangeAt = t;
  });
  EXPECT_GT(firstIntegratedAt, 2.048);
  EXPECT_GT(firstRangeAt, 5.048);
  EXPECT_LT(firstRangeAt, 8.0);
  const double integrated = d.fe->dialIntegrated.Get();
  const double range = d.fe->dialRange.Get();
  const int64_t setSize = d.fe->dialRangeSet.Size();
  d.paused = true;
  const int64_t before = d.fe->dialMomentaryPowerHistory.Length();
  d.Feed({voice}, 12 * (size_t)rate, voice.size(), [](size_t) {});
  const int64_t after = d.fe->dialMomentaryPowerHistory.Length();
  ASSERT_GT(after, before + 30);
  for (int64_t i = before; i < after; ++i) {
    EXPECT_EQ(d.fe->dialMomentaryPowerHistory.At(i), kHistoryPowerFill);
    EXPECT_EQ(d.fe->dialShortTermPowerHistory.At(i), kHistoryPowerFill);
  }
  EXPECT_EQ(d.fe->dialIntegrated.Get(), integrated);
  EXPECT_EQ(d.fe->dialRange.Get(), range);
  EXPECT_EQ(d.fe->dialRangeSet.Size(), setSize);
}

// DIAL integrated of speech followed by louder music-like noise stays at the loudness of the
// speech part: the mean of its 400 ms powers (absolute gate only), measured here directly.
TEST(DialogueFrontEndTest, DialIntegratedOfMixedMaterialIsTheLoudnessOfItsSpeech) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  std::vector<double> voice = vtrtest::ResampleReference(Slice(speech, speechRate, 0, 20), speechRate, rate);
  vtrtest::ScaleToRms(voice, -26.0);
  const std::vector<double> music = vtrtest::MusicLikeNoise(rate, 20 * (size_t)rate, -16.0, 51);
  std::vector<double> x = voice;
  x.insert(x.end(), music.begin(), music.end());

  // Reference: 400 ms windows every 100 ms over the speech part, gated at -70 LUFS.
  double total = 0.0;
  int count = 0;
  const size_t hop = rate / 10, window = (size_t)(0.4 * rate);
  for (size_t end = window; end <= voice.size(); end += hop) {
    double sum = 0.0;
    for (size_t i = end - window; i < end; ++i) sum += voice[i] * voice[i];
    const double p = kFactor * sum / window;
    if (p > 1e-7) {
      total += p;
      ++count;
    }
  }
  const double speechLoudness = 10.0 * std::log10(total / count);

  FrontEndDriver d(rate, {0, -1, -1});
  d.Feed({x});
  const double dial = d.fe->dialIntegrated.Get();
  std::printf("speech %.2f LUFS, DIAL integrated %.2f LUFS\n", speechLoudness, dial);
  // The music part is 10 dB louder: any of it let through would pull the value up by far more
  // than the 0.5 LU allowed here (the classifier decides late by up to one evaluation).
  EXPECT_NEAR(dial, speechLoudness, 0.5);
}

// TIME CODE mode, going back over measured speech with settled windows: each rewritten block's
// old short-term power leaves the range statistics before the new one enters, so the set keeps
// its size and the history its length.
TEST(DialogueFrontEndTest, RewrittenBlocksReplaceTheirShortTermPowerInTheRangeSet) {
  int speechRate = 0;
  const std::vector<double>& speech = SpeechAt22050(speechRate);
  ASSERT_FALSE(speech.empty());
  const int32_t rate = 48000;
  const std::vector<double> voice = vtrtest::ResampleReference(Slice(speech, speechRate, 0, 12), speechRate, rate);
  FrontEndDriver d(rate, {0, -1, -1});
  d.timeCode = true;
  d.Feed({voice});
  const int64_t setSize = d.fe->dialRangeSet.Size();
  const int64_t length = d.fe->dialShortTermPowerHistory.Length();
  ASSERT_GT(setSize, 30);
  // Back to 6 s of the timeline; the material plays again from there.
  d.position = 6 * (int64_t)rate;
  d.Feed({voice}, 6 * (size_t)rate, voice.size() - 1, [](size_t) {});
  EXPECT_EQ(d.fe->dialRangeSet.Size(), setSize);
  EXPECT_EQ(d.fe->dialShortTermPowerHistory.Length(), length);
  for (int64_t i = 60; i < length - 1; ++i) EXPECT_EQ(d.fe->dialValidity100.At(i), 1) << i;
}

TEST(DialogueFrontEndTest, DialRelativeFallsBackToTheProgrammeBelowTheThreshold) {
  DialogueFrontEnd fe;
  fe.dialIntegrated = -24.0;
  fe.programmeIntegrated = -18.0;
  fe.minimumSpeechPercent = 15.0;
  fe.speechPercent = 10.0;
  EXPECT_EQ(fe.GetIntegratedDial(), -24.0) << "DIAL-RELATIVE off";
  fe.dialRelative = true;
  EXPECT_EQ(fe.GetIntegratedDial(), -18.0) << "10 % speech is below 15 %";
  fe.speechPercent = 15.0;
  EXPECT_EQ(fe.GetIntegratedDial(), -24.0) << "exactly 15 % shows the DIAL value";
  fe.dialIntegrated = -120.0;
  fe.speechPercent = 0.0;
  EXPECT_EQ(fe.GetIntegratedDial(), -18.0) << "no speech at all falls back too";
  EXPECT_EQ(fe.GetLoudnessRangeDial(), 0.0);
  EXPECT_EQ(fe.GetSpeechPercentage(), 0.0);
}

TEST(DialogueFrontEndTest, PadHistoriesSizesTheSixMembersWithTheirFills) {
  DialogueFrontEnd fe;
  fe.PadHistories(5);
  EXPECT_EQ(fe.dialRangeSet.Size(), 5);
  EXPECT_EQ(fe.dialMomentaryPowerHistory.Length(), 5);
  EXPECT_EQ(fe.dialShortTermPowerHistory.At(4), kHistoryPowerFill);
  EXPECT_EQ(fe.dialValidity100.At(4), 2);
  EXPECT_EQ(fe.dialIntegratedHistory.At(4), -120.0f);
  EXPECT_EQ(fe.dialRangeHistory.At(4), 0.0f);
  fe.PadHistories(0);
  EXPECT_EQ(fe.dialRangeSet.Size(), 0);
  EXPECT_EQ(fe.dialValidity100.Length(), 0);
  EXPECT_EQ(fe.dialRangeHistory.Length(), 0);
}

}  // namespace
