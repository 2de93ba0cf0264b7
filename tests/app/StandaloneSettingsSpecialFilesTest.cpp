// "App Settings.ini" as a FIFO or a device node, or a link to one, as the built program meets
// it: the program starts, the FIFO or node is still what it was after the program quit, and the
// user is told once that the settings are not saved.
#include <gtest/gtest.h>

#include <string>

#include "kit/SpecialFiles.h"
#include "tests/app/StandaloneFixture.h"

namespace {

using namespace vtrapptest;

class StandaloneSettingsSpecialFiles : public StandaloneFixture
{
protected:
  static void SetUpTestSuite() { StartServers(false, {"Xvfb", "xdotool"}); }
};

size_t Count(const std::string& text, const std::string& what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

}  // namespace

TEST_F(StandaloneSettingsSpecialFiles, AFifoOrADeviceIsNeverReplacedAndTheUserIsToldOnce)
{
  const std::string ini = mProduct + "/App Settings.ini";
  for (const auto& c : vtrtest::SpecialFileCases())
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ini);
    std::filesystem::remove(ini + ".target");
    const std::string why = vtrtest::MakeSpecialFile(c.kind, ini);
    if (!why.empty())
      GTEST_SKIP() << why;
    const std::string log = std::string("special-") + std::to_string(static_cast<int>(c.kind)) + ".log";
    pid_t app = StartProgram(log);
    const std::string window = WaitForWindow(&app);
    ASSERT_FALSE(window.empty()) << ReadText(mHome + "/" + log);
    std::this_thread::sleep_for(500ms);
    FileMenu(window, 6);
    EXPECT_EQ(WaitFor(app, 15000ms), 0);
    const std::string text = ReadText(mHome + "/" + log);
    EXPECT_EQ(Count(text, "WARNING: The settings cannot be saved: \"App Settings.ini\" is not a regular file. It is "
                          "left as it is."),
              1u)
      << text;
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, ini));
  }
}
