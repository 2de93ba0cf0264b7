// Files in folders other users can write to, and paths that name something other than a
// regular file: writes never go through a planted link, names are taken exclusively, and reads
// of a FIFO or a device fail at once instead of waiting or reading for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "kit/ForkedChildren.h"
#include "support/TestEnv.h"

namespace {
namespace fs = std::filesystem;

void Put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The temporary name an earlier scheme derived from the process and thread ids alone.
std::string OldStyleTempName(const std::string& path) {
  const uint32_t tid = static_cast<uint32_t>(gettid());
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 4; ++i) {
    h ^= (tid >> (8 * i)) & 0xFF;
    h *= 0x100000001b3ull;
  }
  return path + "." + std::to_string(getpid()) + "." + std::to_string(h) + ".tmp";
}
}  // namespace

TEST(FileIntegrity, AtomicWriteNeverWritesThroughAPlantedLink) {
  const std::string dir = vtrtest::MakeTempDir("planted");
  const std::string victim = dir + "/victim";
  Put(victim, "precious");
  const std::string target = dir + "/report.csv";
  // Every name someone else could predict: the old pid/tid scheme, the pid alone, plain ".tmp".
  const std::vector<std::string> predictable = {
      OldStyleTempName(target), target + "." + std::to_string(getpid()) + ".tmp",
      target + ".tmp", AtomicWriteTempName(target)};
  for (const std::string& name : predictable) fs::create_symlink(victim, name);

  ASSERT_TRUE(WriteFileAtomically(FileRetryPolicy{}, target, "new report", false));
  EXPECT_EQ(Get(victim), "precious");
  EXPECT_EQ(Get(target), "new report");
  EXPECT_FALSE(fs::is_symlink(target));
  for (const std::string& name : predictable) EXPECT_TRUE(fs::is_symlink(name)) << name;

  // A link in place of the target itself is replaced, not written through.
  const std::string linked = dir + "/Settings";
  fs::create_symlink(victim, linked);
  ASSERT_TRUE(WriteFileAtomically(FileRetryPolicy{}, linked, "settings", false));
  EXPECT_EQ(Get(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(Get(linked), "settings");

  // Temporary names cannot be guessed from one call to the next.
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(AtomicWriteTempName(target));
  EXPECT_EQ(names.size(), 50u);
}

TEST(FileIntegrity, AtomicWriteKeepsTheTargetsPermissions) {
  const std::string dir = vtrtest::MakeTempDir("modes");
  const mode_t old = umask(027);
  const std::string fresh = dir + "/fresh";
  EXPECT_TRUE(WriteFileAtomically(FileRetryPolicy{}, fresh, "a", false));
  EXPECT_EQ(ModeOf(fresh), mode_t(0640));  // 0666 less the umask, like any new file

  const std::string kept = dir + "/kept";
  Put(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  EXPECT_TRUE(WriteFileAtomically(FileRetryPolicy{}, kept, "new", false));
  EXPECT_EQ(ModeOf(kept), mode_t(0604));
  umask(old);
}

TEST(FileIntegrity, UniqueFilesAreCreatedExclusively) {
  const std::string dir = vtrtest::MakeTempDir("unique");
  std::string path = dir + "/Loudness.csv";
  int fd = CreateUniqueFileExclusively(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(path, dir + "/Loudness.csv");
  EXPECT_TRUE(fs::is_regular_file(path));

  // A name taken by a file, a folder or a dangling link is skipped; the link's target is not
  // created.
  fs::create_directory(dir + "/Loudness (1).csv");
  fs::create_symlink(dir + "/elsewhere", dir + "/Loudness (2).csv");
  path = dir + "/Loudness.csv";
  fd = CreateUniqueFileExclusively(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(path, dir + "/Loudness (3).csv");
  EXPECT_FALSE(fs::exists(dir + "/elsewhere"));

  // A name without extension is numbered at its end.
  path = dir + "/Summary";
  close(CreateUniqueFileExclusively(path));
  path = dir + "/Summary";
  fd = CreateUniqueFileExclusively(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(path, dir + "/Summary (1)");

  // A missing folder fails without changing the path.
  path = dir + "/missing/x.csv";
  EXPECT_EQ(CreateUniqueFileExclusively(path), -1);
  EXPECT_EQ(path, dir + "/missing/x.csv");

  // Threads taking the same name at once each get their own file.
  constexpr int kThreads = 8;
  std::vector<std::string> got(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) std::this_thread::yield();
      std::string p = dir + "/Race.txt";
      const int f = CreateUniqueFileExclusively(p);
      if (f >= 0) {
        close(f);
        got[size_t(t)] = p;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), size_t(kThreads));
  for (const std::string& p : got) EXPECT_FALSE(p.empty());
}

// Each of these must fail at once: a FIFO with no writer would block a plain open for ever,
// /dev/zero never ends, /dev/null reads as an empty file that is none.
TEST(FileIntegrity, ReadsRefuseEverythingButRegularFiles) {
  const std::string dir = vtrtest::MakeTempDir("special");
  const std::string fifo = dir + "/Settings";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir + "/zero.ini");
  fs::create_symlink("/dev/null", dir + "/null.ini");
  fs::create_directory(dir + "/folder");
  for (const std::string& path : {fifo, dir + "/zero.ini", dir + "/null.ini", dir + "/folder"}) {
    SCOPED_TRACE(path);
    const int rc = vtrtest::RunForkedChild(
        [&] {
          std::string out;
          if (ReadWholeFile(FileRetryPolicy{2000, 10}, path, out, true)) return 1;
          std::string error;
          if (OpenRegularFileForReading(path, &error) >= 0) return 2;
          return error == "not a regular file" ? 0 : 3;
        },
        std::chrono::seconds(20));
    EXPECT_EQ(rc, 0);
  }
  // A regular file still reads, and a missing one says why.
  Put(dir + "/plain", "text");
  std::string out;
  EXPECT_TRUE(ReadWholeFile(FileRetryPolicy{}, dir + "/plain", out, false));
  EXPECT_EQ(out, "text");
  std::string error;
  EXPECT_EQ(OpenRegularFileForReading(dir + "/missing", &error), -1);
  EXPECT_EQ(error, "No such file or directory");
}
