// Test entry point: every test program runs with HOME and the XDG folders pointing at a fresh
// temporary folder, so no test ever touches the real home folder, and every test gets a fresh
// home of its own below it, so that tests pass alone, whole and shuffled alike.
#include <gtest/gtest.h>

#include "kit/TemporaryHome.h"

namespace {

// Gives each test its own home for its fixture, body and tear-down; suite set-up and tear-down
// run in the program's home.
class HomePerTest : public testing::EmptyTestEventListener
{
  void OnTestStart(const testing::TestInfo& test) override
  {
    if (vtrtest::BeginTestHome().empty())
      ADD_FAILURE() << "no home of its own for " << test.name();
  }
  void OnTestEnd(const testing::TestInfo&) override { vtrtest::EndTestHome(); }
};

}  // namespace

int main(int argc, char** argv)
{
  vtrtest::TemporaryHome home;
  if (home.Path().empty())
    return 2;
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
  return RUN_ALL_TESTS();
}
