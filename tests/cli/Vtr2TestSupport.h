#pragma once
// What the child-process tests of vtr2 read from its output, the samples they write, and a
// fixture with a fresh temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/Signals.h"
#include "support/TestEnv.h"

namespace clitest {

inline bool Contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The lines printed after "label\n\n" up to the next empty line (the paths of a list).
inline std::vector<std::string> LinesAfter(const std::string& text, const std::string& label)
{
  std::vector<std::string> lines;
  std::size_t at = text.find(label + "\n\n");
  if (at == std::string::npos)
    return lines;
  at += label.size() + 2;
  while (at < text.size() && text[at] != '\n')
  {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The value of "Integrated = X LUFS" in a printed summary; NaN when there is none.
inline double PrintedIntegrated(const std::string& text)
{
  const std::string key = "\nIntegrated = ";
  const std::size_t at = text.find(key);
  if (at == std::string::npos)
    return std::nan("");
  return std::stod(text.substr(at + key.size()));
}

// The signal's samples, interleaved.
inline std::vector<float> Interleaved(const vtrtest::Signal& s)
{
  std::vector<float> out;
  for (std::size_t i = 0; i < s.Frames(); ++i)
    for (const auto& channel : s.channels)
      out.push_back(static_cast<float>(channel[i]));
  return out;
}

// Each test gets a new temporary folder, dir.
class TempFolderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = vtrtest::MakeTempDir("vtr2");
    ASSERT_FALSE(dir.empty());
  }
  std::string dir;
};

}  // namespace clitest
