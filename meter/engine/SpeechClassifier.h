#pragma once
// Speech detector of one audio channel at 16 kHz: decides, from the last 2.048 s of audio,
// whether the channel carries dialogue. It feeds the dialogue-gated (DIAL) loudness.
//
// Every block of 1024 samples updates seven running accumulators (spectral slope, energy twice,
// variance, spectral flux, zero crossings twice); every eighth block (512 ms) seven features are
// computed over the last 2.048 s, scored by a boosted ensemble of 20 decision stumps, and the
// scores of the last four evaluations vote. All classifier arithmetic is single precision (only
// the scaling of the incoming block is double), in a fixed order, so that a decision is the same
// on every machine and build.
//
// The state is one flat record of fixed size with no pointers inside it: it may be zero-filled,
// initialised and used in place, and nothing in it allocates. Its owner allocates it once and
// keeps it at one address (the dialogue front end reserves its three states at construction).
//
// Threads: a state is used by one thread at a time (the thread that feeds the loudness engine);
// the constant tables are built once and only read afterwards.
#include <cstdint>

struct SpeechClassifier {
  // Samples per block and the sample rate the classifier expects.
  static constexpr int kBlockLength = 1024;
  static constexpr int kSampleRate = 16000;
  // Number of features and of stumps in the ensemble.
  static constexpr int kFeatureCount = 7;
  static constexpr int kStumpCount = 20;

  // One stump: +polarity x weight when features[feature] - threshold is not negative, else the
  // negated value.
  struct Stump {
    int32_t feature;
    float threshold;
    float polarity;
    float weight;
  };
  // The ensemble (read-only).
  static const Stump kStumps[kStumpCount];

  // f0 flux level, f1 slope skew, f2 energy dips, f3 crossing skewness, f4 crossing median
  // ratio, f5 variance rhythm, f6 energy rhythm, as of the latest evaluation.
  float features[kFeatureCount];
  // Blocks since the last evaluation; -24 after Init, so the first evaluation happens at the
  // 32nd block.
  int32_t blockCounter;
  // -1 (no decision yet), 0 (not speech) or 1 (speech).
  int32_t lastDecision;

  // Spectral slope of each 512-sample half block, and the peak levels that normalise it.
  float slopeHistory[64];
  int32_t slopePosition;
  float peakHistory[16];
  int32_t peakPosition;

  // Scores of the last four evaluations.
  float voteHistory[4];
  int32_t votePosition;

  // Mean square of each 256-sample quarter block (A), and the 128 energies before the ring's
  // oldest entry, for the energy rhythm.
  float energyHistoryA[128];
  int32_t energyPositionA;
  float olderEnergiesA[128];

  // Mean square of each quarter block (B), for the energy dips.
  float energyHistoryB[128];
  int32_t energyPositionB;

  // Variance of each quarter block, and the autocorrelations of the last two evaluations.
  float varianceHistory[128];
  int32_t variancePosition;
  float previousLagsA[128];
  float previousLagsB[128];

  // Spectral flux of each block, and the magnitude spectrum of the previous block.
  float fluxHistory[32];
  int32_t fluxPosition;
  float previousMagnitudes[512];

  // Zero crossings of each quarter block, with the sign state carried between quarters.
  float crossingHistoryA[128];
  int32_t crossingPositionA;
  int32_t crossingSignA;
  float crossingHistoryB[128];
  int32_t crossingPositionB;
  int32_t crossingSignB;
  float crossingScratch[128];

  // Analysis frame of the current block; it trails the newest input by 32 samples.
  float frame[kBlockLength];
  float inputRing[2048];
  int32_t inputWritePosition;
  int32_t inputReadPosition;

  // Work area of the complex transforms (up to 1024 points).
  float workRe[1024];
  float workIm[1024];

  // Blocks analysed as silence in a row (counted up to kSettledSilence). Once that many have
  // passed, every history holds silence and each further silent block leaves the state as it
  // found it but for the ring positions and the block counter, which is all it then updates.
  int32_t silentBlocks;
  static constexpr int32_t kSettledSilence = 128;

  // Sets the start values on a zero-filled record. Returns 0. The record may be re-initialised
  // (after zero-filling) to start over. Any thread; call it outside the audio path the first time
  // so that the constant tables are built there.
  static int32_t Init(SpeechClassifier* state);

  // Classifies one block of 1024 samples at 16 kHz and full scale +-1.0. The block is scaled to
  // 16-bit full scale in place (the caller's buffer changes). A block whose samples all lie below
  // 1/32768 is analysed as silence: the workspace (1024 zeros) in its place, or, when workspace is
  // null, the block after it is set to zeros. Returns -1 before the 32nd block after Init, then
  // the decision of the latest evaluation (0 or 1), renewed with every eighth block. The thread
  // that owns the state; never allocates or blocks.
  static int32_t ProcessBlock(SpeechClassifier* state, double* block, const double* workspace);

  // Radix-2 complex transform of 256, 512 or 1024 points in place, forward sign convention
  // (exp(-2 pi i k n / N)), no scaling. Returns false (and leaves the data alone) for any other
  // size. re and im must not overlap. Any thread.
  static bool Transform(float* re, float* im, int size);

  // The score of a feature vector: the sum over the stumps, in table order. Any thread.
  static float Score(const float* features);
};
