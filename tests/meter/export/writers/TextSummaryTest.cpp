// The text summary: the whole report line by line (time and date masked) for a measured
// programme with and without an analysed file, which result lines the DIAL and ALL switches
// select, the custom range and the time-code offset.
#include "VantrelVersion.h"
#include "meter/export/ExportTestSupport.h"

namespace {

using namespace ParameterIndex;
using namespace exporttest;

// A stereo 1 kHz sine at -23 dBFS measures -23.0 LUFS (EBU Tech 3341, case 1).
const vtrtest::Signal& Programme()
{
  // The signal is built on the first call and kept, so every test feeds the same samples. Its
  // length and level set numbers expected below: 20 s gives the end time code 00:00:20:000, and
  // one constant level gives a loudness range of 0.0 LU.
  static const vtrtest::Signal s = vtrtest::ToneSequence(kRate, 2, 1000.0, {{20.0, -23.0}});
  return s;
}

// Each test starts with the whole programme already measured, so it only changes parameters or
// file facts and asks for a report.
class TextSummary : public ExportFixture
{
protected:
  void SetUp() override
  {
    // The base set-up comes first because the lines below already use the fixture's meter.
    ExportFixture::SetUp();
    Feed(*meter, Programme());
    // The name fills the "Preset Name: " line, which the switches test also uses as the mark after
    // which result lines begin.
    meter->GetExportModel().presetName = "EBU R128";
  }

  // The written summary's lines with the time-and-date line masked.
  std::vector<std::string> ExportedLines()
  {
    // This goes through a real export and reads the file back, so it covers the CR LF line ends
    // that CreateTextSummary does not produce.
    const std::string path = Export(kExportTextSummary);
    EXPECT_FALSE(path.empty());
    std::vector<std::string> lines = ReadCrLfLines(path);
    // The EXPECT checks do not stop the test, so a report that is too short must not be indexed
    // here; the caller's comparison then shows what is missing.
    if (lines.size() > 2)
    {
      // The clock line is checked for its shape before it is masked, so a malformed time or date
      // still fails although its value changes with each run.
      EXPECT_TRUE(std::regex_match(lines[2], std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[0-9]{2}/[0-9]{4}")))
          << lines[2];
      lines[2] = "<time> <date>";
    }
    return lines;
  }
};

TEST_F(TextSummary, MeterLayoutReportReadsLineByLine)
{
  // With no analysed file there are no "File ..." lines and the channels stand without a path. PLR
  // is the true peak less the integrated loudness: -23.0 - (-23.0) = 0.0.
  ExpectLines(ExportedLines(), {
                                   std::string("Vantrel Loudness Meter 2 - V") + std::string(kPlugVersionText),
                                   "",
                                   "<time> <date>",
                                   "",
                                   "Channel Size: 2",
                                   "",
                                   "Channel Layout:",
                                   "",
                                   "1. L",
                                   "2. R",
                                   "",
                                   "Timecode Start: 00:00:00:000",
                                   "Timecode End: 00:00:20:000",
                                   "",
                                   "Preset Name: EBU R128",
                                   "",
                                   "Integrated = -23.0 LUFS",
                                   "Loudness Range = 0.0 LU",
                                   "Average Dynamics (PLR) = 0.0 LU",
                                   "Momentary Max = -23.0 LUFS",
                                   "Short Term Max = -23.0 LUFS",
                                   "True Peak Max = -23.0 dBTP",
                               });
  // The same text as the clipboard and the command-line tool get it, with "\n" line ends.
  const std::string text = exporter->CreateTextSummary();
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(TextSummary, AnalysedFileReportShowsFileFactsAndPathPerChannel)
{
  // The facts are filled in by hand and no audio file is read. 200 * 48000 frames at 48000 Hz are
  // 200 s, printed as 3m 20s; this differs from the 20 s measured, which shows that the duration
  // comes from the facts.
  analysis.finished = true;
  analysis.facts.paths = {"/media/show, part 1/mix.wav"};
  analysis.facts.channelNames = {"L", "R"};
  analysis.facts.sampleRate = 48000;
  analysis.facts.channels = 2;
  analysis.facts.frames = 200 * 48000;
  analysis.facts.bitsPerSample = 24;
  SetParam(LkfsUnit, 1);
  const std::vector<std::string> lines = ExportedLines();
  ASSERT_GE(lines.size(), 16u);
  // The slice skips the title, the clock and their blank lines. The single path is repeated for
  // both channels, and its comma stays unquoted, unlike in a CSV field.
  ExpectLines(std::vector<std::string>(lines.begin() + 4, lines.begin() + 16), {
                                                                                   "File Duration: 3m 20s",
                                                                                   "File Samplerate: 48000Hz",
                                                                                   "File Bitrate: 24",
                                                                                   "",
                                                                                   "Channel Size: 2",
                                                                                   "",
                                                                                   "Channel Layout:",
                                                                                   "",
                                                                                   "1. L: /media/show, part 1/mix.wav",
                                                                                   "2. R: /media/show, part 1/mix.wav",
                                                                                   "",
                                                                                   "Timecode Start: 00:00:00:000",
                                                                               });
  EXPECT_EQ(lines[20], "Integrated = -23.0 LKFS");

  // A compressed format has no bit depth: no bitrate line and no empty line before the size;
  // with only the file names shown, a multi-mono set shows each channel's own file.
  analysis.facts.bitsPerSample = 0;
  analysis.facts.paths = {"/media/mix.L.wav", "/media/mix.R.wav"};
  SetParam(ExportFileNameOnly, 1);
  const std::string text = exporter->CreateTextSummary();
  // The two lines must be adjacent, so one search rules out both the bitrate line and the blank.
  EXPECT_NE(text.find("File Samplerate: 48000Hz\nChannel Size: 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n1. L: mix.L.wav\n2. R: mix.R.wav\n\n"), std::string::npos) << text;
}

TEST_F(TextSummary, DialAndAllSwitchesChooseTheResultLines)
{
  struct Case
  {
    bool dial, all;
    std::vector<std::string> labels;
  };
  // DIAL picks one of two sets only while ALL is off; with ALL on, both sets appear, dialogue
  // lines first, whatever DIAL says.
  const std::vector<Case> cases = {
      {false, false, {"Integrated", "Loudness Range"}},
      {true, false, {"Integrated Dial", "Loudness Range Dial", "Speech Content"}},
      {true, true, {"Integrated Dial", "Loudness Range Dial", "Speech Content", "Integrated", "Loudness Range"}},
      {false, true, {"Integrated Dial", "Loudness Range Dial", "Speech Content", "Integrated", "Loudness Range"}},
  };
  for (const Case& c : cases)
  {
    // Both switches are set on every pass, so no case depends on the one before it.
    SetParam(DialReadouts, c.dial);
    SetParam(ExportAllMeasurements, c.all);
    std::vector<std::string> labels;
    std::istringstream in(exporter->CreateTextSummary());
    bool results = false;
    for (std::string line; std::getline(in, line);)
    {
      // A match at position 0 makes this a prefix test. Later lines are cut at " = "; one without
      // it is kept whole and so shows up in the comparison.
      if (line.rfind("Preset Name: ", 0) == 0)
        results = true;
      else if (results && !line.empty())
        labels.push_back(line.substr(0, line.find(" = ")));
    }
    // These four lines close the list in every case, and comparing vectors checks the order as
    // well as the presence.
    std::vector<std::string> expected = c.labels;
    for (const char* common : {"Average Dynamics (PLR)", "Momentary Max", "Short Term Max", "True Peak Max"})
      expected.push_back(common);
    EXPECT_EQ(labels, expected) << "dial " << c.dial << " all " << c.all;
  }
  SetParam(DialReadouts, 1);
  SetParam(ExportAllMeasurements, 0);
  const std::string text = exporter->CreateTextSummary();
  // A pure tone carries no speech.
  EXPECT_NE(text.find("Speech Content = 0%\n"), std::string::npos) << text;
}

TEST_F(TextSummary, CustomRangeAndOffsetShiftTheTimeCodesAndLeaveNoSelection)
{
  // The offset is added to both ends: 3600 + 5.25 s reads 01:00:05:250, the last field being
  // milliseconds.
  SetParam(ExportCustomRange, 1);
  SetParam(ExportStartTimeCode, 5.25);
  SetParam(ExportEndTimeCode, 12.5);
  SetParam(TimeCodeOffset, 3600.0);
  std::string text = exporter->CreateTextSummary();
  EXPECT_NE(text.find("Timecode Start: 01:00:05:250\nTimecode End: 01:00:12:500\n"), std::string::npos) << text;
  // The range of a constant tone measures the tone.
  EXPECT_NE(text.find("Integrated = -23.0 LUFS\n"), std::string::npos) << text;
  // Reporting on a range must not leave the meter with a selection the user never made.
  EXPECT_FALSE(meter->GetRecalculate().HasSelection());

  // A start after the end of the measurement: both time codes show the end; a day wraps.
  SetParam(ExportStartTimeCode, 50.0);
  SetParam(ExportEndTimeCode, 60.0);
  // Both ends are first limited to the measured 20 s; 20 + 86400 = 86420 s is then one whole day
  // plus 20 s, shown as 00:00:20:000.
  SetParam(TimeCodeOffset, 86400.0);
  text = exporter->CreateTextSummary();
  EXPECT_NE(text.find("Timecode Start: 00:00:20:000\nTimecode End: 00:00:20:000\n"), std::string::npos) << text;
}

TEST_F(TextSummary, EmptyMeasurementPrintsTheFloors)
{
  // This drops the tone fed in the set-up. The report still prints its result lines, with -120.0
  // as a plain number.
  meter->ResetMeasurements();
  const std::string text = exporter->CreateTextSummary();
  EXPECT_NE(text.find("Integrated = -120.0 LUFS\n"), std::string::npos) << text;
  EXPECT_NE(text.find("True Peak Max = -120.0 dBTP\n"), std::string::npos) << text;
}

}  // namespace
