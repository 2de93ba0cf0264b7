// Several processes saving the same key/value store at once, and store files that are no
// regular files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "WDL/IPlug/util/SettingsStore.h"
#include "kit/ForkedChildren.h"
#include "support/TestEnv.h"

namespace {
// Both tests do their store work in forked children, whose return codes tell which step failed.
// The parent checks those codes and, in the first test, the file left behind.
constexpr int kKeysPerProcess = 300;
}

TEST(SettingsStoreProcesses, TwoProcessesSavingAtOnceKeepEveryKey) {
  const std::string path = vtrtest::MakeTempDir("kv-procs") + "/Settings";
  const auto results = vtrtest::RunForkedChildren(
      2,
      [&](int child) {
        SettingsStore store;
        store.Open(path, false, "");
        for (int k = 0; k < kKeysPerProcess; ++k) {
          store.SetInt("p" + std::to_string(child) + "-" + std::to_string(k), k, "Settings");
          // Saving after each key gives up to 600 saves that can overlap, so a save that wrote
          // only its own view would drop keys the other child had just added.
          if (!store.Save()) return 1;
        }
        return 0;
      },
      std::chrono::seconds(120));
  ASSERT_EQ(results, (std::vector<int>{0, 0}));

  SettingsStore merged;
  merged.Open(path, false, "");
  ASSERT_TRUE(merged.IsLoaded());
  int survived = 0;
  for (int child = 0; child < 2; ++child) {
    for (int k = 0; k < kKeysPerProcess; ++k) {
      const std::string key = "p" + std::to_string(child) + "-" + std::to_string(k);
      // Stored values run from 0 to 299, so the default -1 for a lost key can't match k.
      survived += merged.GetInt(key, -1, "Settings") == k ? 1 : 0;
    }
  }
  EXPECT_EQ(survived, 2 * kKeysPerProcess);
}

TEST(SettingsStoreProcesses, AFifoInPlaceOfTheStoreFileNeverBlocks) {
  const std::string dir = vtrtest::MakeTempDir("kv-fifo");
  for (const char* name : {kUserSettingsStoreName, kNewsStoreName, kGuiScaleStoreName}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    // Nothing opens the other end, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int rc = vtrtest::RunForkedChild(
        [&] {
          SettingsStore store;
          store.Open(path, false, "");
          // Code 1 means the FIFO passed for a loaded store, 2 that the save claimed success.
          if (store.IsLoaded()) return 1;
          store.SetInt("x", 1, "Settings");
          return store.Save() ? 2 : 0;  // the FIFO cannot be merged into: kept pending
        },
        std::chrono::seconds(20));
    EXPECT_EQ(rc, 0);
  }
}
