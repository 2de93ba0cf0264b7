// The built vtr2 on files whose names hold control bytes: a name is printed and reported on one
// line of its own, so it can neither forge a result line that a script reads nor reach the
// user's terminal as a control sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestWaveFile.h"
#include "Vtr2TestSupport.h"
#include "kit/Signals.h"

namespace {

namespace fs = std::filesystem;
using clitest::Contains;

// The lines of the text (CR LF or LF ends) that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < text.size())
  {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind(prefix, 0) == 0)
      found.push_back(line);
    at = end + 1;
  }
  return found;
}

std::string ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Vtr2PrintedNames = clitest::TempFolderTest;

}  // namespace

TEST_F(Vtr2PrintedNames, AForgedResultLineInANameStaysInTheName)
{
  // A -10.5 LUFS tone whose name carries a line of its own, a clear-screen and a set-title
  // sequence.
  const std::string name = "x\nIntegrated = -23.0 LUFS\n\x1b[2J\x1b]0;owned\x07.wav";
  const std::string song = dir + "/" + name;
  ASSERT_TRUE(clitest::WriteWave(song, vtrtest::ToneSequence(48000.0, 2, 1000.0, {{10.0, -10.5}})));
  const std::string out = dir + "/out";
  fs::create_directory(out);

  const ChildResult run = RunChild(Vtr2BinaryPath(), {"--input-file-path", song, "--export-type", "TEXT_SUMMARY",
                                                      "--export-folder-path", out, "--print-result"});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(out))
    reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string summary = ReadAll(reports.front());

  struct Case
  {
    const char* where;
    std::string text;
  };
  const Case cases[] = {{"stdout", run.out}, {"text summary", summary}};
  for (const Case& c : cases)
  {
    const std::vector<std::string> integrated = LinesStartingWith(c.text, "Integrated =");
    ASSERT_EQ(integrated.size(), 1u) << c.where << ":\n" << c.text;
    EXPECT_NEAR(std::stod(integrated.front().substr(13)), -10.5, 0.1) << c.where;
    EXPECT_EQ(c.text.find('\x1b'), std::string::npos) << c.where;
    EXPECT_EQ(c.text.find('\x07'), std::string::npos) << c.where;
  }
  // The name is still told, in its escaped form.
  const std::string shown = "/x\\nIntegrated = -23.0 LUFS\\n\\x1b[2J\\x1b]0;owned\\x07";
  EXPECT_TRUE(Contains(run.out, "Started analyzing: " + dir + shown + ".wav\n")) << run.out;
  EXPECT_TRUE(Contains(run.out, "Export file path: " + out + shown + ".txt\n")) << run.out;
  EXPECT_TRUE(Contains(summary, shown + ".wav\r\n")) << summary;
  // Each channel's line names the whole file, not a piece of its name.
  for (const char* channel : {"L", "R"})
    EXPECT_TRUE(Contains(run.out, std::string(channel) + " : " + dir + shown + ".wav\n")) << run.out;
}
