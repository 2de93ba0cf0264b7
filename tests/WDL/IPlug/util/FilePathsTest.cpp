#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "kit/SpecialFiles.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

void Touch(const std::string& path, const std::string& content = "x") {
  std::ofstream(path, std::ios::binary) << content;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileNames, StemAndExtensionWorkOnTheFileNameOnly) {
  struct Case {
    const char* path;
    const char* stem;
    const char* ext;
  };
  const Case cases[] = {
      {"/music/take.one/mix.wav", "mix", "wav"},
      {"/music/take.one/README", "README", ""},  // dot in a folder is not an extension
      {"/a/archive.tar.gz", "archive.tar", "gz"},
      {"/a/.hidden", "", "hidden"},
      {"/a/name.", "name", ""},          // a final dot has nothing after it
      {"/a/b.c.", "b.c", "c."},          // ... so the dot before it counts
      {"/music/Album.v2/", "Album", ""}, // trailing separator: last folder name, cut at its dot
      {"/music/Album/", "Album/", ""},
      {"plain", "plain", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(GetFileExtension(c.path), c.ext) << c.path;
  }
}

TEST(FileNames, ReplaceFileExtensionCutsTheStemByTheSuffixLength) {
  struct Case {
    const char* path;
    const char* suffix;
    const char* expected;
  };
  const Case cases[] = {
      {"/in/mix.L.wav", ".L", "/in/mix.wav"},
      {"/in/mix-Ls.wav", "-Ls", "/in/mix.wav"},
      {"/in/mix.wav", "", "/in/mix.wav"},
      {"ab.wav", "xyz", ".wav"},              // suffix longer than the stem
      {"/in.d/ab.wav", "xyz", "/in.d/.wav"},  // ... never eats into the folder
      {"/in.d/track_1", "_1", "/in.d/track"}, // no extension: no dot is added
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceFileExtension(c.path, c.suffix), c.expected) << c.path;
}

TEST(FileNames, StripIllegalFileNameChars) {
  std::string name = "a\\b/c:d*e?f\"g<h>i|j";
  StripIllegalFileNameChars(name);
  EXPECT_EQ(name, "abcdefghij");
  std::string only = "\\/:*?\"<>|";
  StripIllegalFileNameChars(only);
  EXPECT_EQ(only, "");
}

TEST(FileNames, MakeUniqueFileNameNumbersTheFileNameOnly) {
  const std::string dir = vtrtest::MakeTempDir("unique.dir");  // the folder has a dot
  ASSERT_FALSE(dir.empty());

  std::string fresh = dir + "/new.wav";
  EXPECT_TRUE(MakeUniqueFileName(fresh));
  EXPECT_EQ(fresh, dir + "/new.wav");

  Touch(dir + "/name.ext");
  Touch(dir + "/name (1).ext");
  std::string p = dir + "/name.ext";
  EXPECT_TRUE(MakeUniqueFileName(p));
  EXPECT_EQ(p, dir + "/name (2).ext");

  // No extension: numbered without a trailing dot, and the folder's dot is left alone.
  Touch(dir + "/report");
  std::string q = dir + "/report";
  EXPECT_TRUE(MakeUniqueFileName(q));
  EXPECT_EQ(q, dir + "/report (1)");

  // A dangling link is a name in use too: writing through it would land elsewhere.
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/link.txt").c_str()), 0);
  std::string l = dir + "/link.txt";
  EXPECT_TRUE(MakeUniqueFileName(l));
  EXPECT_EQ(l, dir + "/link (1).txt");
}

TEST(Files, AtomicWriteReplacesAndLeavesNoTempFile) {
  const std::string dir = vtrtest::MakeTempDir("atomic");
  const std::string target = dir + "/Settings";
  Touch(target, "old contents that are longer than the new ones");
  const FileRetryPolicy policy{300, 10};

  EXPECT_TRUE(WriteFileAtomically(policy, target, std::string("new\0bytes", 9), false));
  EXPECT_EQ(Slurp(target), std::string("new\0bytes", 9));
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"Settings"});

  std::string back;
  EXPECT_TRUE(ReadWholeFile(policy, target, back, true));
  EXPECT_EQ(back, std::string("new\0bytes", 9));

  EXPECT_TRUE(WriteFileAtomically(policy, target, "", true));  // empty text: empty file
  EXPECT_EQ(fs::file_size(target), 0u);

  // The temporary name carries the process id and ends in ".tmp".
  const std::string temp = AtomicWriteTempName(target);
  EXPECT_EQ(temp.rfind(target + "." + std::to_string(getpid()) + ".", 0), 0u);
  EXPECT_EQ(temp.substr(temp.size() - 4), ".tmp");
}

TEST(Files, FailedWritesAreReportedAndKeepTheTarget) {
  const std::string dir = vtrtest::MakeTempDir("atomicfail");
  const FileRetryPolicy policy{30, 10};
  // The folder does not exist: the temporary file cannot be made.
  EXPECT_FALSE(WriteFileAtomically(policy, dir + "/missing/Settings", "x", true));
  // The target is a folder: the rename fails; the folder and its content stay, no temp remains.
  fs::create_directory(dir + "/target");
  Touch(dir + "/target/inside");
  EXPECT_FALSE(WriteFileAtomically(policy, dir + "/target", "x", false));
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"target"});
  EXPECT_TRUE(fs::exists(dir + "/target/inside"));
  // A path with an embedded NUL names some other file: refused.
  EXPECT_FALSE(WriteFileAtomically(policy, dir + std::string("/a\0b", 4), "x", false));
  EXPECT_FALSE(fs::exists(dir + "/a"));
}

TEST(Files, AFifoOrADeviceIsNeverReplaced) {
  // Every file the deliverables rewrite in place (the settings stores, GuiScale.ini, presets,
  // the global settings, projects, the CSV tables) goes through the atomic write; exports and
  // downloads publish with replace.
  for (const auto& c : vtrtest::SpecialFileCases()) {
    SCOPED_TRACE(c.name);
    const std::string dir = vtrtest::MakeTempDir("atomic-special");
    const std::string target = dir + "/App Settings.ini";
    const std::string why = vtrtest::MakeSpecialFile(c.kind, target);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_FALSE(IsReplaceableFile(target));
    errno = 0;
    EXPECT_FALSE(WriteFileAtomically(FileRetryPolicy{30, 10}, target, "[audio]\n", true));
    EXPECT_EQ(errno, kFailureNotRegularFile);
    EXPECT_EQ(FileFailureText(errno), "not a regular file");
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, target));
    // No temporary file is left beside it.
    for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    const std::string temp = dir + "/.partial.ini";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(PublishWrittenFile(fd, temp, target, true));
    EXPECT_EQ(errno, kFailureNotRegularFile);
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, target));
    EXPECT_TRUE(fs::exists(temp));  // left to its writer
    // Without replace the name is simply taken.
    EXPECT_FALSE(PublishWrittenFile(fd, temp, target, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, target));
    ::close(fd);
  }
}

TEST(Files, AtomicWriteThroughALinkToAFileReplacesTheLinkAsBefore) {
  // A link that ends at a regular file or nowhere is replaced by the new file; what it pointed
  // to stays as it was.
  const std::string dir = vtrtest::MakeTempDir("atomic-links");
  Touch(dir + "/real", "old");
  ASSERT_EQ(symlink((dir + "/real").c_str(), (dir + "/Settings").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/News").c_str()), 0);
  EXPECT_TRUE(IsReplaceableFile(dir + "/Settings"));
  EXPECT_TRUE(IsReplaceableFile(dir + "/News"));
  EXPECT_TRUE(IsReplaceableFile(dir + "/missing"));
  EXPECT_TRUE(WriteFileAtomically(FileRetryPolicy{}, dir + "/Settings", "new", false));
  EXPECT_TRUE(WriteFileAtomically(FileRetryPolicy{}, dir + "/News", "news", false));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/Settings")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/News")));
  EXPECT_EQ(Slurp(dir + "/Settings"), "new");
  EXPECT_EQ(Slurp(dir + "/real"), "old");
  EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

TEST(Files, PublishingGivesTheNameOnlyToTheFileWritten) {
  // Another user of a shared folder swaps the temporary file for a link to a file of theirs
  // between the write and the rename: the link must not become the result.
  struct Case {
    const char* name;
    bool replace;
    bool finalExists;
  };
  for (const Case& c : {Case{"new name", false, false}, Case{"replaced file", true, true}}) {
    SCOPED_TRACE(c.name);
    const std::string dir = vtrtest::MakeTempDir("publish-swap");
    const std::string temp = dir + "/.partial.png";
    const std::string final = dir + "/report.png";
    const std::string victim = dir + "/victim";
    Touch(victim, "the victim's bytes");
    if (c.finalExists) Touch(final, "old report");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, "report", 6));
    ASSERT_EQ(::rename(temp.c_str(), (dir + "/moved-away").c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), temp.c_str()), 0);
    errno = 0;
    EXPECT_FALSE(PublishWrittenFile(fd, temp, final, c.replace));
    EXPECT_EQ(errno, kFailureTemporaryReplaced);
    EXPECT_EQ(FileFailureText(errno), "the temporary file was replaced by another program");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(final)));
    EXPECT_EQ(fs::exists(final), c.finalExists);
    if (c.finalExists) {
      EXPECT_EQ(Slurp(final), "old report");
    }
    EXPECT_EQ(Slurp(victim), "the victim's bytes");
    // Unswapped, the same file is published.
    ASSERT_EQ(::unlink(temp.c_str()), 0);
    ASSERT_EQ(::rename((dir + "/moved-away").c_str(), temp.c_str()), 0);
    EXPECT_TRUE(PublishWrittenFile(fd, temp, final, c.replace));
    EXPECT_EQ(Slurp(final), "report");
    EXPECT_FALSE(fs::exists(temp));
    ::close(fd);
  }
}

TEST(Files, ConcurrentAtomicWritersNeverShowAPartialFile) {
  const std::string dir = vtrtest::MakeTempDir("atomicrace");
  const std::string target = dir + "/News";
  const std::string a(200000, 'a'), b(200000, 'b');
  ASSERT_TRUE(WriteFileAtomically(FileRetryPolicy{}, target, a, false));
  std::atomic<bool> stop{false};
  auto writer = [&](const std::string& text) {
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(WriteFileAtomically(FileRetryPolicy{}, target, text, true));
  };
  std::thread w1(writer, a), w2(writer, b);
  int reads = 0;
  std::thread reader([&] {
    std::string got;
    while (!stop) {
      ASSERT_TRUE(ReadWholeFile(FileRetryPolicy{}, target, got, false));
      ASSERT_TRUE(got == a || got == b) << "partial file of " << got.size() << " bytes";
      ++reads;
    }
  });
  w1.join();
  w2.join();
  stop = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"News"});
}

TEST(Files, ReadWholeFileFailures) {
  const std::string dir = vtrtest::MakeTempDir("read");
  std::string out = "stale";
  // Missing file with retrying: a single attempt, so it fails well before the policy's time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadWholeFile(FileRetryPolicy{5000, 10}, dir + "/missing", out, true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(ReadWholeFile(FileRetryPolicy{}, dir, out, false));  // a folder is not a file
  EXPECT_EQ(out, "");
}

TEST(Files, ReadWholeFileRetriesAnUnopenableFileForThePolicysTime) {
  // A socket exists and is no folder, but never opens: the retry runs out.
  const std::string dir = vtrtest::MakeTempDir("sock");
  const std::string path = dir + "/s";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_TRUE(IsExistingFile(path));
  std::string out = "stale";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ReadWholeFile(FileRetryPolicy{100, 10}, path, out, true));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
  EXPECT_EQ(out, "");
  close(fd);
}

TEST(Files, FolderHelpers) {
  const std::string dir = vtrtest::MakeTempDir("folders");
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_FALSE(IsExistingFile(dir));
  EXPECT_TRUE(CreateFolder(dir + "/sub"));
  EXPECT_FALSE(CreateFolder(dir + "/sub"));           // exists already
  EXPECT_FALSE(CreateFolder(dir + "/no/parent"));     // parent missing
  EXPECT_FALSE(CreateFolderIfMissing(dir + "/sub"));
  EXPECT_TRUE(CreateFolderIfMissing(dir + "/sub2"));
  Touch(dir + "/f.txt");
  EXPECT_TRUE(IsExistingFile(dir + "/f.txt"));
  EXPECT_FALSE(IsDirectory(dir + "/f.txt"));
  EXPECT_FALSE(RemoveFile(dir + "/sub"));  // folders are not removed
  EXPECT_TRUE(RemoveFile(dir + "/f.txt"));
  EXPECT_FALSE(RemoveFile(dir + "/f.txt"));
  EXPECT_FALSE(IsExistingFile(""));
}

TEST(Files, CopyCreatesMissingFoldersOutermostFirst) {
  const std::string dir = vtrtest::MakeTempDir("copy");
  Touch(dir + "/src.bin", "payload");
  EXPECT_TRUE(CopyFileCreatingFolders(dir + "/src.bin", dir + "/a/b/c/dst.bin"));
  EXPECT_EQ(Slurp(dir + "/a/b/c/dst.bin"), "payload");
  Touch(dir + "/src2.bin", "second");
  EXPECT_TRUE(CopyFileCreatingFolders(dir + "/src2.bin", dir + "/a/b/c/dst.bin"));  // overwrites
  EXPECT_EQ(Slurp(dir + "/a/b/c/dst.bin"), "second");
  EXPECT_FALSE(CopyFileCreatingFolders(dir + "/missing", dir + "/x/y.bin"));
}

TEST(Files, ListFilesGivesBareNamesOfFilesOnly) {
  const std::string dir = vtrtest::MakeTempDir("list");
  Touch(dir + "/one.wav");
  Touch(dir + "/two.wav");
  fs::create_directory(dir + "/sub");
  Touch(dir + "/sub/deep.wav");
  fs::create_directory_symlink(dir + "/sub", dir + "/linked");
  std::vector<std::string> names;
  ListFilesRecursive(dir, names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.wav", "two.wav"}));

  // More files than the path has characters.
  const std::string many = vtrtest::MakeTempDir("m");
  const size_t count = many.size() + 10;
  for (size_t i = 0; i < count; ++i) Touch(many + "/" + std::to_string(i));
  std::vector<std::string> all;
  ListFilesRecursive(many, all);
  EXPECT_EQ(all.size(), count);
  for (const auto& n : all) EXPECT_EQ(n.find('/'), std::string::npos);

  std::vector<std::string> none;
  ListFilesRecursive(dir + "/missing", none);
  EXPECT_TRUE(none.empty());
}

TEST(Files, InUseWhileAnotherHolderLocksIt) {
  const std::string dir = vtrtest::MakeTempDir("inuse");
  const std::string path = dir + "/Settings-Global";
  EXPECT_FALSE(IsFileInUse(path));  // missing
  Touch(path);
  EXPECT_FALSE(IsFileInUse(path));
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileInUse(path));
  flock(fd, LOCK_UN);
  close(fd);
  EXPECT_FALSE(IsFileInUse(path));
}

TEST(DroppedText, TextBetween) {
  EXPECT_EQ(TextBetween("no marker here", "src=\"", "\""), "no marker here");
  EXPECT_EQ(TextBetween("a[b%20c%20d]e", "[", "]"), "b c d");
  EXPECT_EQ(TextBetween("a[bc", "[", "]"), "a[bc");       // end marker missing
  EXPECT_EQ(TextBetween("ab", "abc", "]"), "ab");         // text shorter than the marker
  EXPECT_EQ(TextBetween("x[%2]", "[", "]"), "%2");
}

TEST(DroppedText, ExtractDroppedFilePath) {
  const std::string dir = vtrtest::MakeTempDir("drop");
  const std::string plain = dir + "/take 1.wav";
  Touch(plain);
  EXPECT_EQ(ExtractDroppedFilePath(plain), plain);

  const std::string html = "<img alt=\"x\" src=\"file://" + dir + "/take%201.wav\" width=3>";
  EXPECT_EQ(ExtractDroppedFilePath(html), plain);

  const std::string quoted = "Files:\r\n\"" + plain + "\"\r\n";
  EXPECT_EQ(ExtractDroppedFilePath(quoted), plain);

  // A folder does not open as a file; nothing better found: the text comes back.
  fs::create_directory(dir + "/folder.d");
  const std::string folderText = "\"" + dir + "/folder.d\"";
  EXPECT_EQ(ExtractDroppedFilePath(folderText), folderText);
  EXPECT_EQ(ExtractDroppedFilePath("just some text."), "just some text.");
  EXPECT_EQ(ExtractDroppedFilePath(""), "");
}

}  // namespace
