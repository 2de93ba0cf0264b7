// Outputs written under a temporary name and named only when complete: the names, the
// no-replace rename, the clean-up of what killed processes left, and the WAV writer using them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "meter/analysis/AnalysisTestSupport.h"
#include "meter/analysis/io/BroadcastWaveWriter.h"
#include "meter/analysis/io/PartialOutputs.h"

namespace {

namespace fs = std::filesystem;

// Directory iteration has no set order, so the names are sorted to let tests compare whole lists.
// Hidden files and subfolders are included, which means a forgotten temporary file shows up in the
// result.
std::vector<std::string> Names(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The id of a process that has ended and been reaped.
pid_t GonePid()
{
  // The wait matters as much as the exit: until it is reaped, an ended child stays a zombie whose
  // id still counts as existing, and a check for a living owner would find it.
  const pid_t child = ::fork();
  // Leaves the child at once, without running exit handlers or flushing stdio buffers copied from
  // the test process.
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace

TEST(PartialOutputs, NamesAreNewHiddenAndOfOnePattern)
{
  const std::string dir = vtrtest::MakeTempDir("partial-names");
  std::string first, second;
  // Both calls share the folder and the process id, so only the part after the id can keep the two
  // names apart.
  const int a = CreatePartialFile(dir, first);
  const int b = CreatePartialFile(dir, second);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ::close(a);
  ::close(b);
  EXPECT_NE(first, second);
  EXPECT_EQ(fs::path(first).parent_path().string(), dir);
  EXPECT_TRUE(IsPartialFileName(fs::path(first).filename().string()));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // name must carry the id of the process that created it.
  EXPECT_EQ(fs::path(first).filename().string().rfind(".vtr2-partial-" + std::to_string(::getpid()) + "-", 0), 0u);
  // lstat does not follow links, so the name itself has to be an empty regular file.
  struct stat st;
  ASSERT_EQ(::lstat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);

  // Accepted are a decimal id, sixteen hex digits in either case and a short extension.
  for (const char* name : {".vtr2-partial-12-0123456789abcdef.wav", ".vtr2-partial-1-FFFFFFFFFFFFFFFF.wav",
                           ".vtr2-partial-12-0123456789abcdef.png", ".vtr2-partial-12-0123456789abcdef.vtrs"})
    EXPECT_TRUE(IsPartialFileName(name)) << name;
  // Each name breaks one part of the pattern: no leading dot, no id, fifteen digits, a "g" among
  // the sixteen, a second extension, a letter in the id, an unrelated name, a missing or empty
  // extension, one of nine characters, one with a hyphen.
  for (const char* name : {"vtr2-partial-12-0123456789abcdef.wav", ".vtr2-partial--0123456789abcdef.wav",
                           ".vtr2-partial-12-0123456789abcde.wav", ".vtr2-partial-12-0123456789abcdeg.wav",
                           ".vtr2-partial-12-0123456789abcdef.wav.txt", ".vtr2-partial-x2-0123456789abcdef.wav",
                           "song.wav", ".vtr2-partial-12-0123456789abcdef", ".vtr2-partial-12-0123456789abcdef.",
                           ".vtr2-partial-12-0123456789abcdef.waveform9", ".vtr2-partial-12-0123456789abcdef.p-g"})
    EXPECT_FALSE(IsPartialFileName(name)) << name;
  // The extension of the file it will become; one that could not be an extension makes nothing.
  std::string image;
  const int c = CreatePartialFile(dir, image, nullptr, "png");
  ASSERT_GE(c, 0);
  ::close(c);
  EXPECT_TRUE(IsPartialFileName(fs::path(image).filename().string()));
  EXPECT_EQ(fs::path(image).extension().string(), ".png");
  for (const char* extension : {"", "a/b", "../x", "waveform9"})
  {
    std::string refused;
    EXPECT_EQ(CreatePartialFile(dir, refused, nullptr, extension), -1) << extension;
    // On failure the path stays empty as well, so the caller has no name to clean up.
    EXPECT_TRUE(refused.empty());
  }
  // A folder that does not exist: nothing.
  std::string none;
  EXPECT_EQ(CreatePartialFile(dir + "/missing", none), -1);
  EXPECT_TRUE(none.empty());
}

TEST(PartialOutputs, PublishingNeverReplacesAFile)
{
  const std::string dir = vtrtest::MakeTempDir("partial-publish");
  std::string partial;
  const int fd = CreatePartialFile(dir, partial);
  antest::WriteBytes(dir + "/taken.wav", {'k', 'e', 'e', 'p'});
  EXPECT_FALSE(PublishPartialFile(fd, partial, dir + "/taken.wav"));
  EXPECT_EQ(antest::ReadBytes(dir + "/taken.wav"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  // A refused publish leaves the temporary file in place, so the caller can try another name with
  // the same descriptor and path.
  EXPECT_TRUE(fs::exists(partial));
  fs::create_symlink(dir + "/elsewhere.wav", dir + "/link.wav");  // a dangling link is taken too
  EXPECT_FALSE(PublishPartialFile(fd, partial, dir + "/link.wav"));
  // The link was not followed: nothing appeared at the place it points to.
  EXPECT_FALSE(fs::exists(dir + "/elsewhere.wav"));
  EXPECT_TRUE(PublishPartialFile(fd, partial, dir + "/new.wav"));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_TRUE(fs::exists(dir + "/new.wav"));
  ::close(fd);
}

TEST(PartialOutputs, OnlyStaleFilesOfThePatternAreCleanedUp)
{
  const std::string dir = vtrtest::MakeTempDir("partial-stale");
  const std::string gone = dir + "/.vtr2-partial-" + std::to_string(GonePid()) + "-00000000000000aa.wav";
  const std::string mine = dir + "/.vtr2-partial-" + std::to_string(::getpid()) + "-00000000000000bb.wav";
  const std::string running = dir + "/.vtr2-partial-1-00000000000000cc.wav";  // pid 1 always runs
  const std::string other = dir + "/.vtr2-partial-notes.wav";
  for (const std::string& p : {gone, mine, running, other})
    antest::WriteBytes(p, {'x'});
  // A folder whose name fits the pattern and whose process is gone. It must survive, because only
  // files are removed.
  fs::create_directory(dir + "/.vtr2-partial-" + std::to_string(GonePid()) + "-00000000000000dd.wav");
  // The result is the number of files removed, here just the one of the ended process.
  EXPECT_EQ(RemoveStalePartialFiles(dir), 1);
  EXPECT_FALSE(fs::exists(gone));
  for (const std::string& p : {mine, running, other})
    EXPECT_TRUE(fs::exists(p)) << p;
  // The three files checked above and the folder.
  EXPECT_EQ(Names(dir).size(), 4u);
  EXPECT_EQ(RemoveStalePartialFiles(dir + "/missing"), 0);
}

TEST(PartialOutputs, TheWavWriterNamesOnlyAFinishedFile)
{
  const std::string dir = vtrtest::MakeTempDir("partial-writer");
  const std::string stale = dir + "/.vtr2-partial-" + std::to_string(GonePid()) + "-0123456789abcdef.wav";
  antest::WriteBytes(stale, {'o', 'l', 'd'});
  const std::string target = dir + "/out.wav";
  const uint8_t bytes[4] = {1, 2, 3, 4};
  {
    WavFileWriter w;
    ASSERT_TRUE(w.Open(target, WavDataFormat{kWavContainerRiff, 1, 2, 48000, 16}, nullptr, 4));
    EXPECT_FALSE(fs::exists(stale));  // what a killed run left in this folder is gone
    // While writing is under way, the data exists only under the temporary name.
    EXPECT_FALSE(fs::exists(target));
    ASSERT_FALSE(w.PartialPath().empty());
    EXPECT_TRUE(fs::exists(w.PartialPath()));
    ASSERT_TRUE(w.Write(bytes, 4));
    // What a signal handler does: the file being written goes.
    RemovePartialOutputsNow();
    EXPECT_FALSE(fs::exists(w.PartialPath()));
    EXPECT_FALSE(w.Finish());  // the temporary file is gone: nothing takes the name
  }
  // Checked after the writer is destroyed: no target, no temporary file and no stale one.
  EXPECT_TRUE(Names(dir).empty());
  {
    // Never finished: nothing is left.
    WavFileWriter w;
    ASSERT_TRUE(w.Open(target, WavDataFormat{kWavContainerRiff, 1, 2, 48000, 16}, nullptr, 4));
    ASSERT_TRUE(w.Write(bytes, 4));
  }
  EXPECT_TRUE(Names(dir).empty());
  WavFileWriter w;
  ASSERT_TRUE(w.Open(target, WavDataFormat{kWavContainerRiff, 1, 2, 48000, 16}, nullptr, 4));
  ASSERT_TRUE(w.Write(bytes, 4));
  ASSERT_TRUE(w.Finish());
  EXPECT_TRUE(w.Published());
  // The temporary name is gone too, since the finished file moved to its real name.
  EXPECT_EQ(Names(dir), std::vector<std::string>{"out.wav"});
  // A plain RIFF header of 44 bytes and the 4 bytes written.
  EXPECT_EQ(antest::ReadBytes(target).size(), 44u + 4);
  // The name (and the next numbered one) taken meanwhile by someone else: those files stay,
  // this one takes the next free numbered name, counting on from a number the name carries.
  struct Case
  {
    std::string chosen;
    std::vector<std::string> takenMeanwhile;
    std::string published;
  };
  // In the first case two names are taken, so counting goes from none past 1 to 2. In the second
  // the chosen name already carries 2, so the next is 3 and not "song (2) (1).wav".
  const Case cases[] = {
      {"late.wav", {"late.wav", "late (1).wav"}, "late (2).wav"},
      {"song (2).wav", {"song (2).wav"}, "song (3).wav"},
  };
  for (const Case& c : cases)
  {
    WavFileWriter late;
    ASSERT_TRUE(late.Open(dir + "/" + c.chosen, WavDataFormat{kWavContainerRiff, 1, 2, 48000, 16}, nullptr, 4));
    // The names are taken between Open and Finish, so a check made only when opening would not
    // notice them.
    for (const std::string& name : c.takenMeanwhile)
      antest::WriteBytes(dir + "/" + name, {'t', 'h', 'e', 'i', 'r', 's'});
    ASSERT_TRUE(late.Write(bytes, 4));
    EXPECT_TRUE(late.Finish());
    // Path follows the name really given, which may differ from the one passed to Open.
    EXPECT_EQ(late.Path(), dir + "/" + c.published);
    // Six bytes is the length of "theirs"; an overwritten file would have 48.
    for (const std::string& name : c.takenMeanwhile)
      EXPECT_EQ(antest::ReadBytes(dir + "/" + name).size(), 6u);
    EXPECT_EQ(antest::ReadBytes(dir + "/" + c.published).size(), 44u + 4);
  }
  // A space sorts before a dot, so the numbered names come ahead of "late.wav". The full list also
  // shows that no temporary file remains.
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"late (1).wav", "late (2).wav", "late.wav", "out.wav", "song (2).wav",
                                                   "song (3).wav"}));
}
