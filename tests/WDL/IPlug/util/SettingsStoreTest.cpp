#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/FileLock.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "kit/SpecialFiles.h"
#include "support/TestEnv.h"

namespace {
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Fresh(const std::string& tag) {
  const std::string dir = vtrtest::MakeTempDir(tag);
  EXPECT_FALSE(dir.empty());
  return dir + "/store";
}

// A store opened unkeyed on a path.
struct Plain : SettingsStore {
  explicit Plain(const std::string& path) { Open(path, false, ""); }
};
}  // namespace

TEST(SettingsStore, MissingFileThenFirstSaveWritesExactLines) {
  const std::string path = Fresh("kv-first");
  Plain s(path);
  EXPECT_FALSE(s.IsLoaded());
  EXPECT_FALSE(s.GetBool("Enable News", false, "Settings"));
  EXPECT_EQ(s.GetInt("Default Preset Index", 29, "Settings"), 29);
  s.SetBool("Enable News", true, "Settings");
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(ReadRaw(path), "[Settings]\nEnable News=1\n");
  EXPECT_FALSE(s.HasChanges());
  // No temporary file stays behind (the folder's lock file stays, empty, by design).
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    if (e.path().filename() == kSharedFolderLockName) continue;
    EXPECT_EQ(e.path().filename(), "store");
  }
}

TEST(SettingsStore, SerialisedBytesOfEveryType) {
  const std::string path = Fresh("kv-bytes");
  Plain s(path);
  s.SetInt("Meter Version", 20503, "Settings");
  s.SetInt("Available Plugin Version", -1, "Settings");
  s.SetInt64("Last Checked News Date Sec", 1734567890123LL, "Settings");
  s.SetBool("GPU Rendering V1", false, "Settings");
  s.SetString("Whats New Window Hash", "3f2a 9c", "Settings");
  s.SetString("Empty", "", "Settings");
  s.SetString("News Content Text", "line one\nline two", "News");
  s.SetNumber("GUI Scale", 1.25f, "gui");
  s.SetNumber("Tiny", -0.1f, "gui");
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(ReadRaw(path),
            "[Settings]\n"
            "Meter Version=20503\n"
            "Available Plugin Version=-1\n"
            "Last Checked News Date Sec=1734567890123\n"
            "GPU Rendering V1=0\n"
            "Whats New Window Hash=3f2a 9c\n"
            "Empty=\n"
            "[News]\n"
            "News Content Text={line one\nline two}\n"
            "[gui]\n"
            "GUI Scale=1.250000\n"
            "Tiny=-0.100000\n");
  // Reading it back gives the same values and types.
  Plain r(path);
  EXPECT_TRUE(r.IsLoaded());
  EXPECT_EQ(r.GetInt("Meter Version", 0, "Settings"), 20503);
  EXPECT_EQ(r.GetInt("Available Plugin Version", 0, "Settings"), -1);
  EXPECT_EQ(r.GetInt64("Last Checked News Date Sec", 0, "Settings"), 1734567890123LL);
  EXPECT_EQ(r.GetString("News Content Text", "", "News"), "line one\nline two");
  const auto& gui = r.Sections()[size_t(r.FindSection("gui"))];
  EXPECT_EQ(gui.entries[0].type, kSettingsNumber);
  EXPECT_EQ(gui.entries[0].number, 1.25);
  EXPECT_EQ(r.GetString("Empty", "x", "Settings"), "");
}

TEST(SettingsStore, ScrambledBytes) {
  const std::string path = Fresh("kv-keyed");
  {
    SettingsStore s;
    s.Open(path, true, "Ab9");
    s.SetBool("Enable News", true, "Settings");
    ASSERT_TRUE(s.Save());
  }
  EXPECT_EQ(ReadRaw(path), std::string("\x1a\x30\x5e\x30\x12\x57\x29\x0e\x32\x17\x66\x01\x23\x0e"
                                       "\x25\x3c\x17\x6a\x1d\x10\x3a\x25\x45\x61\x53", 25));
  SettingsStore back;
  back.Open(path, true, "Ab9");
  EXPECT_TRUE(back.GetBool("Enable News", false, "Settings"));
  // Read with another key (or none) it is no store at all.
  Plain wrong(path);
  EXPECT_EQ(wrong.FindSection("Settings"), -1);

  // The step is its own inverse; key bytes above 127 count as signed; an empty key does nothing.
  std::string t(300, '\0');
  for (size_t i = 0; i < t.size(); ++i) t[i] = char(i * 31);
  const std::string original = t;
  SettingsStore::Scramble(t, "k3y\xC8");
  EXPECT_NE(t, original);
  SettingsStore::Scramble(t, "k3y\xC8");
  EXPECT_EQ(t, original);
  std::string z(201, '\0');
  SettingsStore::Scramble(z, "\xC8");
  EXPECT_EQ(uint8_t(z[0]), 0xC8);   // -56 mod 128 = -56
  EXPECT_EQ(uint8_t(z[56]), 0x00);
  EXPECT_EQ(uint8_t(z[100]), 0x2C);
  EXPECT_EQ(uint8_t(z[200]), 0x10);
  SettingsStore::Scramble(t, "");
  EXPECT_EQ(t, original);
}

TEST(SettingsStore, UnchangedSetterWritesNothing) {
  const std::string path = Fresh("kv-unchanged");
  WriteRaw(path, "[Settings]\nMeter Version=7\n");
  Plain s(path);
  s.SetInt("Meter Version", 7, "Settings");
  EXPECT_FALSE(s.HasChanges());
  std::filesystem::remove(path);
  EXPECT_TRUE(s.Save());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SettingsStore, TwoStoresSavingInTurnKeepBothChanges) {
  const std::string path = Fresh("kv-two");
  WriteRaw(path, "[Settings]\nShared=1\n");
  Plain a(path), b(path);
  a.SetString("x", "from a", "Settings");
  b.SetString("y", "from b", "Settings");
  ASSERT_TRUE(a.Save());
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(ReadRaw(path), "[Settings]\nShared=1\nx=from a\ny=from b\n");
  EXPECT_EQ(b.GetString("x", "", "Settings"), "from a");  // B learnt x at its save
  EXPECT_EQ(a.GetString("y", "", "Settings"), "");
  a.SetInt("Shared", 2, "Settings");
  ASSERT_TRUE(a.Save());
  EXPECT_EQ(a.GetString("y", "", "Settings"), "from b");  // A learns y at its next save
  Plain c(path);
  EXPECT_EQ(c.GetInt("Shared", 0, "Settings"), 2);
  EXPECT_EQ(c.GetString("y", "", "Settings"), "from b");
  // An unchanged key takes the value another instance saved.
  EXPECT_EQ(b.GetInt("Shared", 0, "Settings"), 1);
  b.SetString("z", "1", "Settings");
  ASSERT_TRUE(b.Save());
  EXPECT_EQ(b.GetInt("Shared", 0, "Settings"), 2);
}

TEST(SettingsStore, ValuesWithStructureCharactersSurvive) {
  const std::string path = Fresh("kv-specials");
  const std::vector<std::string> values = {
      "/home/user/[Exports]/a=b",
      "C:{logo}.png",
      "{starts with brace",
      "}",
      "=",
      "news [beta]\nsecond line with } and =\n",
      "50% off %41 %",
      "%5B",  // looks like the escaped form but is plain text
      "{%5B}",
      "line\nbreak only",
      "\n",
  };
  {
    Plain s(path);
    for (size_t i = 0; i < values.size(); ++i)
      s.SetString("k" + std::to_string(i), values[i], "News");
    s.SetString("after", "still here", "News");
    ASSERT_TRUE(s.Save());
  }
  Plain r(path);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(r.GetString("k" + std::to_string(i), "?", "News"), values[i]) << i;
  EXPECT_EQ(r.GetString("after", "", "News"), "still here");
  ASSERT_EQ(r.Sections().size(), 1u);
  // Plain values and line-end blocks keep the plain form.
  const std::string file = ReadRaw(path);
  EXPECT_NE(file.find("\nk6=50% off %41 %\n"), std::string::npos);
  EXPECT_NE(file.find("\nk7=%5B\n"), std::string::npos);
  EXPECT_NE(file.find("\nk9={line\nbreak only}\n"), std::string::npos);
  // A second round (read, change something else, save) keeps them too.
  r.SetString("after", "changed", "News");
  ASSERT_TRUE(r.Save());
  Plain again(path);
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(again.GetString("k" + std::to_string(i), "?", "News"), values[i]) << i;
}

TEST(SettingsStore, ReadValuesAreWrittenBackByteForByte) {
  const std::string path = Fresh("kv-raw");
  const std::string original =
      "[Settings]\n"
      "Code=007\n"
      "Ratio=1.50\n"
      "Date=2024-01-01\n"
      "Minus=-\n"
      "Block={a}\n"
      "Multi={x\ny}\n"
      " spaced = value \n"
      "Last News Version=3\n";
  WriteRaw(path, original);
  Plain s(path);
  EXPECT_EQ(s.GetInt("Code", 0, "Settings"), 7);
  EXPECT_EQ(s.GetString("Code", "", "Settings"), "007");
  EXPECT_EQ(s.GetInt("Date", 0, "Settings"), 2024);
  EXPECT_EQ(s.GetString(" spaced ", "", "Settings"), " value ");
  s.SetInt("Code", 7, "Settings");  // same value: no change
  s.SetInt("Last News Version", 4, "Settings");
  ASSERT_TRUE(s.Save());
  std::string expected = original;
  expected.replace(expected.find("Last News Version=3"), 19, "Last News Version=4");
  EXPECT_EQ(ReadRaw(path), expected);
  // A changed value is written in its own form.
  s.SetInt("Code", 8, "Settings");
  ASSERT_TRUE(s.Save());
  Plain r(path);
  EXPECT_EQ(r.GetString("Code", "", "Settings"), "8");
}

TEST(SettingsStore, FailedSaveKeepsChangesPending) {
  const std::string dir = vtrtest::MakeTempDir("kv-fail");
  const std::string folder = dir + "/later";
  const std::string path = folder + "/store";
  Plain s(path);  // folder missing: nothing loaded, the write will fail
  s.SetInt("x", 2, "Settings");
  s.SetString("note", "mine", "Settings");
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(s.HasChanges());
  // Meanwhile another instance creates the file with an older x.
  std::filesystem::create_directories(folder);
  WriteRaw(path, "[Settings]\nx=1\nother=5\n");
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(ReadRaw(path), "[Settings]\nx=2\nother=5\nnote=mine\n");

  // A target that cannot be read (a folder in its place) fails the save and keeps the changes.
  const std::string blocked = dir + "/blocked";
  std::filesystem::create_directories(blocked);
  SettingsStore t;
  t.Open(blocked, false, "");
  t.SetInt("y", 9, "Settings");
  EXPECT_FALSE(t.Save());
  EXPECT_TRUE(t.HasChanges());
  EXPECT_EQ(t.GetInt("y", 0, "Settings"), 9);
  std::filesystem::remove(blocked);
  // A folder is no regular file: the store waits for the next start (its next opening).
  EXPECT_FALSE(t.Save());
  t.Open(blocked, false, "");
  EXPECT_TRUE(t.Save());
  EXPECT_EQ(ReadRaw(blocked), "[Settings]\ny=9\n");
}

// A FIFO, a device, a folder or a loop of links where the store file belongs: the first save is
// refused and told once; the saves after it (the program's ticks) touch nothing, so a FIFO is
// not opened again, until the store is opened anew.
TEST(SettingsStore, NoRegularFileAtThePathIsToldOnceAndNotTriedAgain) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& path)> make;  // "" when made, else why not
  };
  std::vector<Case> cases;
  for (const auto& c : vtrtest::SpecialFileCases())
    cases.push_back({c.name, [kind = c.kind](const std::string& path) { return vtrtest::MakeSpecialFile(kind, path); }});
  cases.push_back({"folder", [](const std::string& path) {
                     std::filesystem::create_directory(path);
                     return std::string();
                   }});
  cases.push_back({"link loop", [](const std::string& path) {
                     std::filesystem::create_symlink(path + ".other", path);
                     std::filesystem::create_symlink(path, path + ".other");
                     return std::string();
                   }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Fresh("kv-special");
    const std::string why = c.make(path);
    if (!why.empty()) {
      std::cout << "skipped (" << why << ")\n";
      continue;
    }
    Plain s(path);
    // Every open of what stands there (the FIFO or node, through the link too) is counted.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    const bool watched = inotify_add_watch(watcher, path.c_str(), IN_OPEN) >= 0;
    EXPECT_EQ(watched, std::string(c.name) != "link loop");
    s.SetInt("x", 1, "Settings");
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(s.IsRefused());
    EXPECT_EQ(s.TakeRefusalNotice(),
              "The settings cannot be saved: \"store\" is not a regular file. It is left as it is.");
    for (int tick = 0; tick < 40; ++tick) {
      s.SetInt("x", tick + 2, "Settings");
      EXPECT_FALSE(s.Save());
    }
    EXPECT_EQ(s.TakeRefusalNotice(), "");
    char events[4096];
    const ssize_t n = read(watcher, events, sizeof events);
    EXPECT_TRUE(n < 0 && errno == EAGAIN) << n << " bytes of open events";
    close(watcher);
    EXPECT_TRUE(s.HasChanges());
    EXPECT_EQ(s.GetInt("x", 0, "Settings"), 41);
    // The next start finds a usable name again and saves.
    std::filesystem::remove_all(path);
    s.Open(path, false, "");
    EXPECT_FALSE(s.IsRefused());
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(ReadRaw(path), "[Settings]\nx=41\n");
  }
}

TEST(SettingsStore, UnreadableFileIsAFailedLoad) {
  const std::string dir = vtrtest::MakeTempDir("kv-unreadable");
  SettingsStore s;
  EXPECT_FALSE(s.Load(dir, s, false));  // a folder is no store file
  EXPECT_FALSE(s.Load(dir + "/missing", s, false));
  const std::string path = dir + "/store";
  WriteRaw(path, "");
  EXPECT_TRUE(s.Load(path, s, false));  // an empty file is an empty store
  EXPECT_TRUE(s.Sections().empty());
  // A failed reload keeps what the target held.
  Plain t(path);
  t.SetInt("x", 1, "S");
  EXPECT_FALSE(t.Load(dir + "/missing", t, false));
  EXPECT_EQ(t.GetInt("x", 0, "S"), 1);
}

TEST(SettingsStore, ParserRulesAndDamagedText) {
  struct Case { std::string text; std::string reserialised; };
  const Case cases[] = {
      {"key=value\n[Settings]\na=1\n", ""},                  // "=" before any section stops
      {"[A]\na=1\n[B=]\nb=2\n", "[A]\na=1\n[B]\n"},          // "=" on a section line stops
      {"[A]\na = 1\n", "[A]\na = 1\n"},
      {"[A]\nk={open block\nnever closed", "[A]\nk={open block\nnever closed}\n"},
      {"[A]\r\na=1\r\n", "[A]\na=1\r\n"},                      // CR stays in values
      {"[A]\nnovalue\n", "[A]\nnovalue=\n"},
      {"[A]\n\n\n[B]\n", "[A]\n[B]\n"},
      {"[]\n=x\n", "[]\n=x=\n"},                            // a line's first byte is key
      {"[A]=x\n[B]\n", "[A]\n"},                            // "=" with no entry stops
      {"[A]\nk=1\n]=x\n", "[A]\nk=1x\n"},                    // "]" and "=" act anywhere
      {"[A]\na={}\n", "[A]\na={}\n"},
      {"[A]\na=1\n[A]\na=2\n", "[A]\na=1\n[A]\na=2\n"},      // duplicates kept, first wins
      {"", ""},
  };
  for (const Case& c : cases) {
    SettingsStore s;
    s.Sections() = SettingsStore::ParseText(c.text);
    EXPECT_EQ(SettingsStore::SerializeText(s), c.reserialised) << c.text;
  }
  SettingsStore s;
  s.Sections() = SettingsStore::ParseText("[A]\na=1\nbig=99999999999999999999\n"
                                          "neg=-5\nf=-.5\nbad=1.2.3\nhalf=1-2\n[A]\na=2\n");
  EXPECT_EQ(s.GetInt("a", 0, "A"), 1);
  EXPECT_EQ(s.FindKey(1, "a"), 0);
  EXPECT_EQ(s.FindKey(0, "big"), 1);
  EXPECT_EQ(s.GetInt64("big", 5, "A"), 0);  // out of range reads 0
  EXPECT_EQ(s.GetInt("neg", 0, "A"), -5);
  EXPECT_EQ(s.Sections()[0].entries[3].number, -0.5);
  EXPECT_EQ(s.Sections()[0].entries[4].type, kSettingsText);
  EXPECT_EQ(s.GetInt("half", 0, "A"), 1);
  EXPECT_EQ(s.FindSection("missing"), -1);
  EXPECT_EQ(s.FindKey(7, "a"), -1);

  // Random bytes, and random cuts of a real file, never crash and always serialise.
  std::mt19937 rng(1234);
  const std::string real = "[Settings]\nx=1\ny={a\nb}\nz=t\n[News]\nq=2.5\n";
  for (int round = 0; round < 2000; ++round) {
    std::string t;
    if (round % 2) {
      t = real.substr(0, rng() % (real.size() + 1));
      if (!t.empty()) t[rng() % t.size()] = char(rng());
    } else {
      t.resize(rng() % 64);
      for (char& ch : t) ch = "[]={}\na-1.%"[rng() % 12];
    }
    SettingsStore d;
    d.Sections() = SettingsStore::ParseText(t);
    (void)SettingsStore::SerializeText(d);
  }
}

TEST(SettingsStore, ProductFolderFilesAndLegacyCollection) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  ASSERT_NE(xdg, nullptr);
  const StoreLocation loc{std::string(xdg) + "/fresh/share", "Vantrel", "Vantrel Loudness Meter 2"};
  const std::string folder = loc.appDataFolder + "/Vantrel/Vantrel Loudness Meter 2/";
  EXPECT_EQ(MakeNewsStorePath(loc, "News"), folder + "News");
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(MakeStorePath(loc, kGuiScaleStoreName), folder + "GuiScale.ini");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const StoreLocation product = ProductStoreLocation();
  EXPECT_EQ(MakeNewsStorePath(product, kUserSettingsStoreName),
            std::string(xdg) + "/Vantrel/Vantrel Loudness Meter 2/Settings");
  EXPECT_EQ(MakeStorePath({"", "Vantrel", "x"}, "Settings"), "");
  EXPECT_EQ(MakeStorePath({loc.appDataFolder, "..", "x"}, "Settings"), "");
  EXPECT_EQ(MakeStorePath({loc.appDataFolder, "Vantrel", "a/b"}, "Settings"), "");

  EXPECT_EQ(UserSettingsScrambleKey().size(), 256u);
  {
    UserSettingsStore user(loc);
    EXPECT_EQ(user.GetInt("Meter Version", 0), 0);
    user.SetInt("Meter Version", 20503);
    user.Store().SetBool("Enable News", true, kUserSettingsSection);
    user.Store().SetNumber("Input Gain Correction", 1.5f, kUserSettingsSection);
    ASSERT_TRUE(user.Store().Save());
  }
  const std::string settings = ReadRaw(folder + "Settings");
  EXPECT_EQ(settings.find("Meter Version"), std::string::npos);  // scrambled on disk
  UserSettingsStore user(loc);
  EXPECT_TRUE(user.Store().IsLoaded());
  EXPECT_EQ(user.GetInt("Meter Version", 0), 20503);

  std::vector<GlobalSettingRecord> records;
  CollectLegacyBoolSetting("Enable News", 12, user, records);
  CollectLegacyIntSetting("Meter Version", 13, user, records);
  CollectLegacyNumberSetting("Input Gain Correction", 14, user, records);
  CollectLegacyBoolSetting("Absent", 15, user, records);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].parameterIndex, 12);
  EXPECT_EQ(records[0].value, 1.0);
  EXPECT_EQ(records[1].value, 20503.0);
  EXPECT_EQ(records[2].value, 1.5);
  for (const auto& r : records) EXPECT_EQ(r.state, 1);

  WriteRaw(folder + "News", "[News]\nNews Version=4\nNews Title=Hello [world]\n");
  NewsStore news(loc);
  EXPECT_TRUE(news.Store().IsLoaded());
  EXPECT_EQ(news.Store().GetInt("News Version", -1, kNewsSection), 4);
  // What the old format cannot carry is lost as it always was: "[" starts a section.
  EXPECT_EQ(news.Store().GetString("News Title", "", kNewsSection), "Hello ");
}

TEST(SettingsStore, SettersAndSavesFromSeveralThreads) {
  const std::string path = Fresh("kv-threads");
  Plain s(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s, t] {
      for (int i = 0; i <= 200; ++i) {
        s.SetInt("Thread " + std::to_string(t), i, "Settings");
        if (i % 50 == 0) s.Save();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_TRUE(s.Save());
  Plain r(path);
  for (int t = 0; t < 4; ++t) EXPECT_EQ(r.GetInt("Thread " + std::to_string(t), -1, "Settings"), 200);
}
