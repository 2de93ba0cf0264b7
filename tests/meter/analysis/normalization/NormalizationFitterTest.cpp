// The normalisation fitter: the gain it finds, and every reason it gives for finding none.
#include <gtest/gtest.h>

#include <cmath>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/normalization/NormalizationFitter.h"

namespace {

namespace P = ParameterIndex;

class Fitter : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Every threshold at the end of its range that means off (the defaults), and the true-peak
    // maximum off as well.
    plug.Set(P::TruePeakMaxTarget, plug.GetParam(P::TruePeakMaxTarget)->GetMax());
  }
  MeasuredLoudness File(double integrated, double truePeak = -10.0)
  {
    MeasuredLoudness m;
    m.integrated = integrated;
    m.dialIntegrated = integrated;
    m.loudnessRange = 6.0;
    m.dialLoudnessRange = 6.0;
    m.plr = 12.0;
    m.momentaryMax = integrated + 5.0;
    m.shortTermMax = integrated + 3.0;
    m.truePeakMax = truePeak;
    return m;
  }
  antest::ParamPlug plug;
  NormalizationFitter fitter{&plug};
};

TEST_F(Fitter, AllThresholdsOffGivesTheTargetGain)
{
  plug.Set(P::LoudnessTarget, -23);
  ASSERT_TRUE(fitter.Fit(plug, File(-16.0), -1));
  EXPECT_NEAR(fitter.gainChange, -7.0, 1e-12);
  EXPECT_NEAR(fitter.linearGain, std::pow(10.0, -0.35), 1e-12);
  EXPECT_EQ(fitter.statusText, "");
  EXPECT_EQ(fitter.leftColumn, "");
  EXPECT_EQ(fitter.rightColumn, "");
  // Also with the target to be hit exactly.
  ASSERT_TRUE(fitter.Fit(plug, File(-16.0), 0.0));
  EXPECT_NEAR(fitter.gainChange, -7.0, 1e-12);
}

TEST_F(Fitter, TruePeakLimitAgainstTheTarget)
{
  plug.Set(P::TruePeakMaxTarget, -1.0);
  plug.Set(P::LoudnessTarget, -16);
  fitter.gainChange = 0.5;
  fitter.linearGain = 1.5;
  EXPECT_FALSE(fitter.Fit(plug, File(-23.0, -3.0), 0.0));
  EXPECT_EQ(fitter.statusText, "The loudness target cannot be reached. Audio limiting or compression is required.");
  EXPECT_EQ(fitter.leftColumn, "TARGET LOUDNESS\nACHIEVABLE LOUDNESS\n");
  EXPECT_EQ(fitter.rightColumn, "-16.0 LUFS\n-21.0 LUFS\n");
  // A failed fit keeps the previous result.
  EXPECT_EQ(fitter.gainChange, 0.5);
  EXPECT_EQ(fitter.linearGain, 1.5);

  // Within a hit range of 5 LU the 2 dB it can give are enough; without one as well.
  for (double range : {5.0, -1.0})
  {
    ASSERT_TRUE(fitter.Fit(plug, File(-23.0, -3.0), range)) << range;
    EXPECT_NEAR(fitter.gainChange, 2.0, 1e-9);
    EXPECT_NEAR(fitter.linearGain, std::pow(10.0, 0.1), 1e-9);
  }

  // The unit follows parameter 15.
  plug.Set(P::LkfsUnit, 1);
  EXPECT_FALSE(fitter.Fit(plug, File(-23.0, -3.0), 0.0));
  EXPECT_EQ(fitter.rightColumn, "-16.0 LKFS\n-21.0 LKFS\n");
}

TEST_F(Fitter, DynamicsNoGainCanChange)
{
  struct Case
  {
    const char* what;
    int param;
    double threshold;
    double MeasuredLoudness::*field;
    double measured;
    const char* status;
    const char* left;
    const char* right;
  };
  const char* tooLittle = "The audio does not contain enough dynamic range. Reduce the audio compression and try again.";
  const char* tooMuch = "Audio compression is necessary to reach the target.";
  const Case cases[] = {
      {"range below minimum", P::LoudnessRangeAlertMin, 5.0, &MeasuredLoudness::loudnessRange, 4.0, tooLittle,
       "LOUDNESS RANGE\n", "add 1.0 LU\n"},
      {"range at minimum", P::LoudnessRangeAlertMin, 5.0, &MeasuredLoudness::loudnessRange, 4.995, tooLittle,
       "LOUDNESS RANGE\n", "add 0.0 LU\n"},
      {"dial range below minimum", P::LoudnessRangeDialAlertMin, 8.0, &MeasuredLoudness::dialLoudnessRange, 6.0,
       tooLittle, "LOUDNESS RANGE DI\n", "add 2.0 LU\n"},
      {"plr below minimum", P::PlrAlertMin, 14.0, &MeasuredLoudness::plr, 12.0, tooLittle, "AVERAGE DYNAMICS\n",
       "add 2.0 LU\n"},
      {"range above maximum", P::LoudnessRangeAlertMax, 4.0, &MeasuredLoudness::loudnessRange, 6.0, tooMuch,
       "LOUDNESS RANGE\n", "compress by 2.0 LU\n"},
      {"dial range at maximum", P::LoudnessRangeDialAlertMax, 6.0, &MeasuredLoudness::dialLoudnessRange, 6.004,
       tooMuch, "LOUDNESS RANGE DI\n", "compress by 0.0 LU\n"},
      {"plr above maximum", P::PlrAlertMax, 10.0, &MeasuredLoudness::plr, 12.25, tooMuch, "AVERAGE DYNAMICS\n",
       "compress by 2.3 LU\n"},
  };
  for (const Case& c : cases)
  {
    antest::ParamPlug p;
    p.Set(P::TruePeakMaxTarget, 10);
    p.Set(c.param, c.threshold);
    MeasuredLoudness m = File(-20.0);
    m.*(c.field) = c.measured;
    NormalizationFitter f(&p);
    EXPECT_FALSE(f.Fit(p, m, -1)) << c.what;
    EXPECT_EQ(f.statusText, c.status) << c.what;
    EXPECT_EQ(f.leftColumn, c.left) << c.what;
    EXPECT_EQ(f.rightColumn, c.right) << c.what;
  }
}

TEST_F(Fitter, TooLittleDynamicsListsEveryShortfall)
{
  plug.Set(P::LoudnessRangeAlertMin, 7.0);
  plug.Set(P::PlrAlertMin, 13.0);
  plug.Set(P::LoudnessRangeAlertMax, 5.0);  // also too much range: the shortfall is reported first
  EXPECT_FALSE(fitter.Fit(plug, File(-20.0), -1));
  EXPECT_EQ(fitter.leftColumn, "LOUDNESS RANGE\nAVERAGE DYNAMICS\n");
  EXPECT_EQ(fitter.rightColumn, "add 1.0 LU\nadd 1.0 LU\n");
}

TEST_F(Fitter, LevelWindowThatCannotBeMet)
{
  // Gain up to +4 (true peak), but at least +8 (integrated minimum): 4 LU missing.
  plug.Set(P::LoudnessTarget, -10);
  plug.Set(P::TruePeakMaxTarget, -1.0);
  plug.Set(P::IntegratedAlertMin, -12.0);
  EXPECT_FALSE(fitter.Fit(plug, File(-20.0, -5.0), -1));
  EXPECT_EQ(fitter.statusText, "The audio could not be fit between the minimum and maximum targets.");
  EXPECT_EQ(fitter.leftColumn, "HEADROOM\n");
  EXPECT_EQ(fitter.rightColumn, "missing 4.0 LU\n");

  // Gain must go down 7 for the target, yet the integrated minimum allows at most -4.
  antest::ParamPlug p;
  p.Set(P::TruePeakMaxTarget, 10);
  p.Set(P::LoudnessTarget, -23);
  p.Set(P::IntegratedAlertMin, -20.0);
  NormalizationFitter f(&p);
  EXPECT_FALSE(f.Fit(p, File(-16.0), -1));
  EXPECT_EQ(f.statusText, "Couldn't fit audio between min and max targets.");
  EXPECT_EQ(f.rightColumn, "missing 3.0 LU\n");
}

TEST_F(Fitter, ThresholdsLimitOnlyWhenOn)
{
  plug.Set(P::LoudnessTarget, 0);
  // Integrated maximum at 30, the top of its range: off, the full +10 is given.
  plug.Set(P::IntegratedAlertMax, 30.0);
  ASSERT_TRUE(fitter.Fit(plug, File(-10.0), -1));
  EXPECT_NEAR(fitter.gainChange, 10.0, 1e-9);
  // At -5 it limits the gain to +5.
  plug.Set(P::IntegratedAlertMax, -5.0);
  ASSERT_TRUE(fitter.Fit(plug, File(-10.0), -1));
  EXPECT_NEAR(fitter.gainChange, 5.0, 1e-9);
  // Each level maximum limits in the same way.
  plug.Set(P::IntegratedAlertMax, 30.0);
  plug.Set(P::ShortTermMaxAlertMax, -4.0);  // short-term max is at -7
  ASSERT_TRUE(fitter.Fit(plug, File(-10.0), -1));
  EXPECT_NEAR(fitter.gainChange, 3.0, 1e-9);
  plug.Set(P::MomentaryMaxAlertMax, -4.0);  // momentary max is at -5
  ASSERT_TRUE(fitter.Fit(plug, File(-10.0), -1));
  EXPECT_NEAR(fitter.gainChange, 1.0, 1e-9);
}

TEST_F(Fitter, DialReadoutsFitTheDialogueLoudness)
{
  plug.Set(P::DialReadouts, 1);
  plug.Set(P::LoudnessTarget, -24);
  MeasuredLoudness m = File(-20.0);
  m.dialIntegrated = -27.0;
  ASSERT_TRUE(fitter.Fit(plug, m, -1));
  EXPECT_NEAR(fitter.gainChange, 3.0, 1e-9);
  // Its maximum limits the gain.
  plug.Set(P::IntegratedDialAlertMax, -25.5);
  ASSERT_TRUE(fitter.Fit(plug, m, -1));
  EXPECT_NEAR(fitter.gainChange, 1.5, 1e-9);
  EXPECT_FALSE(fitter.Fit(plug, m, 0.5));
  EXPECT_EQ(fitter.rightColumn, "-24.0 LUFS\n-25.5 LUFS\n");
}

TEST_F(Fitter, DialTargetWithoutDialogueSaysSo)
{
  plug.Set(P::DialReadouts, 1);
  plug.Set(P::TruePeakMaxTarget, -1.0);
  plug.Set(P::LoudnessTarget, -24);
  MeasuredLoudness m = File(-20.0, -3.0);
  for (double floor : {-120.0, -70.0, std::nan("")})
  {
    m.dialIntegrated = floor;
    EXPECT_FALSE(fitter.Fit(plug, m, 0.5)) << floor;
    EXPECT_EQ(fitter.statusText, "No dialogue was found in the audio. The dialogue-gated loudness target cannot be reached.");
    EXPECT_EQ(fitter.leftColumn, "DIALOGUE\n");
    EXPECT_EQ(fitter.rightColumn, "not found\n");
  }
  // Without the dialogue readouts the programme loudness is fitted as before.
  plug.Set(P::DialReadouts, 0);
  m.dialIntegrated = -120.0;
  EXPECT_TRUE(fitter.Fit(plug, m, -1));
}

TEST_F(Fitter, GainAtOrBelowTheLowestGivesSilence)
{
  plug.Set(P::LoudnessTarget, -60);
  fitter.lowestGain = -50.0;
  ASSERT_TRUE(fitter.Fit(plug, File(10.0, 9.0), -1));
  EXPECT_NEAR(fitter.gainChange, -70.0, 1e-9);
  EXPECT_EQ(fitter.linearGain, 0.0);
}

TEST_F(Fitter, ReadsTheEngineResults)
{
  antest::EngineWithResults e;
  e.engine.integrated = -18.0;
  e.engine.truePeakMax = -4.0;
  e.engine.loudnessRange = 5.0;
  e.engine.plr = 10.0;
  plug.Set(P::LoudnessTarget, -14);
  plug.Set(P::TruePeakMaxTarget, -1.0);
  ASSERT_TRUE(fitter.Fit(plug, e.engine, -1));
  EXPECT_NEAR(fitter.gainChange, 3.0, 1e-9);
}

}  // namespace
