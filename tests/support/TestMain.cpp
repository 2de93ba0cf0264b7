// Test entry point: every test program runs with HOME and the XDG folders pointing at a fresh
// temporary folder, so no test ever touches the real home folder.
#include <gtest/gtest.h>

#include "kit/TemporaryHome.h"

int main(int argc, char** argv)
{
  vtrtest::TemporaryHome home;
  if (home.Path().empty())
    return 2;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
