// Project files: a saved measurement loads back with its history and parameter 49 restored;
// files that cannot be written, read or accepted are reported and lose nothing.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/ProjectFiles.h"
#include "kit/CreationWatch.h"
#include "kit/SpecialFiles.h"
#include "kit/TemporaryHome.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

namespace {

struct Messages
{
  std::vector<std::string> texts;
  ProjectMessage sink()
  {
    return [this](const char* text, const char* caption) { texts.push_back(std::string(caption) + ": " + text); };
  }
};

// Five seconds of a stereo 1 kHz tone at -23 dBFS.
void FeedTone(Vantrel_Loudness_Meter& meter)
{
  meter.SetSampleRate(48000);
  meter.ResetDsp();
  std::vector<double> a(4800), b(4800);
  double* in[2] = {a.data(), b.data()};
  for (int block = 0; block < 50; ++block)
  {
    for (int i = 0; i < 4800; ++i)
      a[i] = b[i] = 0.0707946 * std::sin(2 * M_PI * 1000.0 * (block * 4800 + i) / 48000.0);
    PlugMutexLock lock(meter.GetMutex());
    meter.FeedMeter(in, 4800, 2);
  }
}

const int kGraphSaving = static_cast<int>(ParameterIndex::GraphSaving);

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The saved state starts with the int32 version, then the readouts as doubles: momentary,
// short-term and true-peak maximum, integrated, loudness range.
constexpr size_t kIntegratedAt = 4 + 3 * 8;

template <typename T>
void Poke(std::string& bytes, size_t at, T value)
{
  std::memcpy(&bytes[at], &value, sizeof(T));
}

// Peak memory of this process so far, in bytes.
int64_t PeakMemory()
{
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// While it lives, the calling thread is held to the files' mode bits even when the tests run as
// root: it gives up the capabilities that let root read and write past them (capabilities are
// per thread; they stay permitted and are taken up again at the end).
class ModeBitsApply
{
public:
  ModeBitsApply()
  {
    if (syscall(SYS_capget, &mHeader, mData) != 0)
      return;
    __user_cap_data_struct reduced[2] = {mData[0], mData[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    mChanged = syscall(SYS_capset, &mHeader, reduced) == 0;
  }
  // True when the bits keep this thread from opening path (for reading, or creating it).
  bool Hold(const std::string& path, bool read) const
  {
    const int fd = read ? open(path.c_str(), O_RDONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
      return errno == EACCES;
    close(fd);
    if (!read)
      unlink(path.c_str());
    return false;
  }
  ~ModeBitsApply()
  {
    if (mChanged)
      syscall(SYS_capset, &mHeader, mData);
  }

private:
  __user_cap_header_struct mHeader{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct mData[2] = {};
  bool mChanged = false;
};

}  // namespace

TEST(ProjectFiles, AMeasurementSavedWithGraphSavingOffLoadsBackAndTheParameterIsRestored)
{
  const std::string dir = vtrtest::MakeTempDir("project-save");
  Vantrel_Loudness_Meter meter;
  meter.GetParam(kGraphSaving)->Set(0.0);
  FeedTone(meter);
  Messages m;
  ASSERT_TRUE(SaveProject(meter, dir + "/a.vtrp", m.sink()));
  EXPECT_TRUE(m.texts.empty());
  EXPECT_EQ(meter.GetParam(kGraphSaving)->Int(), 0);

  Vantrel_Loudness_Meter other;
  ASSERT_TRUE(LoadProject(other, dir + "/a.vtrp", m.sink()));
  EXPECT_NEAR(other.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
  // The graph history itself comes back, entry for entry, not only the results it gives.
  const LoudnessEngine& saved = meter.GetEngine();
  const LoudnessEngine& loaded = other.GetEngine();
  const std::pair<const FloatHistorySeries*, const FloatHistorySeries*> series[] = {
      {&saved.momentaryHistory, &loaded.momentaryHistory},
      {&saved.shortTermHistory, &loaded.shortTermHistory},
      {&saved.truePeakHistory, &loaded.truePeakHistory},
      {&saved.psrHistory, &loaded.psrHistory}};
  for (const auto& [a, b] : series)
  {
    ASSERT_GT(a->Length(), 400);
    ASSERT_EQ(b->Length(), a->Length());
    for (int64_t i = 0; i < a->Length(); ++i)
      ASSERT_EQ(b->At(i), a->At(i)) << "entry " << i;
  }
}

// A FIFO or a device node at the project's name (or a link to one) is never replaced: the save
// fails and says so.
TEST(ProjectFiles, AFifoOrADeviceAtTheNameIsKeptAndTheSaveReported)
{
  Vantrel_Loudness_Meter meter;
  for (const auto& c : vtrtest::SpecialFileCases())
  {
    SCOPED_TRACE(c.name);
    const std::string dir = vtrtest::MakeTempDir("project-special");
    const std::string path = dir + "/a.vtrp";
    const std::string why = vtrtest::MakeSpecialFile(c.kind, path);
    if (!why.empty())
      GTEST_SKIP() << why;
    Messages m;
    EXPECT_FALSE(SaveProject(meter, path, m.sink()));
    EXPECT_EQ(m.texts, std::vector<std::string>{"Error: Error saving the project.\n\nINFO: not a regular file"});
    EXPECT_TRUE(vtrtest::IsStillSpecialFile(c.kind, path));
  }
}

// A save or an open that the file system refuses keeps the program's text and adds why, as
// the image exports do: a FIFO, a folder, a link that loops, a missing permission.
TEST(ProjectFiles, ASaveOrAnOpenThatTheFileSystemRefusesSaysWhy)
{
  const std::string dir = vtrtest::MakeTempDir("project-refused");
  {
    Vantrel_Loudness_Meter source;
    Messages m;
    ASSERT_TRUE(SaveProject(source, dir + "/whole.vtrp", m.sink()));
  }
  const std::string project = ReadAll(dir + "/whole.vtrp");
  struct Case
  {
    const char* name;
    // Makes what stands at dir/name.vtrp for a save (load false) or an open (load true).
    std::function<void(const std::string& path, bool load)> make;
    const char* cause;
  };
  const std::vector<Case> cases = {
      {"fifo", [](const std::string& path, bool) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"folder",
       [](const std::string& path, bool) {
         ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
         std::ofstream(path + "/keep") << "x";
       },
       "Is a directory"},
      {"link loop",
       [](const std::string& path, bool) {
         std::filesystem::create_symlink(path + ".other", path);
         std::filesystem::create_symlink(path, path + ".other");
       },
       "Too many levels of symbolic links"},
      {"permission",
       [&](const std::string& path, bool load) {
         // A save goes into a folder that takes no new file; an open meets a project it may not read.
         const std::string folder = path.substr(0, path.rfind('/'));
         if (load)
         {
           WriteAll(path, project);
           ASSERT_EQ(chmod(path.c_str(), 0200), 0);
         }
         else
           ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
       },
       "Permission denied"},
  };
  for (const Case& c : cases)
  {
    for (const bool load : {false, true})
    {
      SCOPED_TRACE(std::string(c.name) + (load ? ", open" : ", save"));
      const std::string folder = dir + "/" + c.name + (load ? "-open" : "-save");
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      const std::string path = folder + "/a.vtrp";
      c.make(path, load);
      Vantrel_Loudness_Meter meter;
      FeedTone(meter);
      const double before = meter.GetEngine().GetReadout(kReadoutIntegrated);
      Messages m;
      bool done = false;
      {
        ModeBitsApply modeBits;
        if (std::string(c.name) == "permission" && !modeBits.Hold(load ? path : folder + "/probe", load))
        {
          chmod(folder.c_str(), 0755);
          GTEST_SKIP() << "the mode bits cannot be made to apply to this process";
        }
        done = load ? LoadProject(meter, path, m.sink()) : SaveProject(meter, path, m.sink());
      }
      chmod(folder.c_str(), 0755);
      EXPECT_FALSE(done);
      const std::string text = load ? kProjectLoadError : kProjectSaveError;
      EXPECT_EQ(m.texts, std::vector<std::string>{"Error: " + text + "\n\nINFO: " + c.cause});
      EXPECT_EQ(meter.GetEngine().GetReadout(kReadoutIntegrated), before);
    }
  }
  // What stood there is still there.
  EXPECT_EQ(ReadAll(dir + "/folder-save/a.vtrp/keep"), "x");
  EXPECT_TRUE(std::filesystem::is_fifo(dir + "/fifo-save/a.vtrp"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link loop-save/a.vtrp"));
}

TEST(ProjectFiles, AFileThatCannotBeWrittenIsReportedAndWhatWasThereIsKept)
{
  const std::string dir = vtrtest::MakeTempDir("project-fail");
  Vantrel_Loudness_Meter meter;
  Messages m;
  EXPECT_FALSE(SaveProject(meter, dir + "/missing-folder/a.vtrp", m.sink()));
  // A folder in the file's place cannot be replaced; its contents stay.
  mkdir((dir + "/taken.vtrp").c_str(), 0755);
  std::ofstream(dir + "/taken.vtrp/keep") << "x";
  EXPECT_FALSE(SaveProject(meter, dir + "/taken.vtrp", m.sink()));
  EXPECT_EQ(access((dir + "/taken.vtrp/keep").c_str(), F_OK), 0);
  EXPECT_EQ(m.texts, (std::vector<std::string>{"Error: Error saving the project.\n\nINFO: No such file or directory",
                                               "Error: Error saving the project.\n\nINFO: Is a directory"}));
  EXPECT_FALSE(SaveProject(meter, "", m.sink()));  // an empty path does nothing
  EXPECT_EQ(m.texts.size(), 2u);
}

TEST(ProjectFiles, FilesThatCannotBeLoadedAreReported)
{
  const std::string dir = vtrtest::MakeTempDir("project-load");
  std::ofstream(dir + "/empty.vtrp");
  std::ofstream(dir + "/junk.vtrp") << "this is not a saved state";
  {
    // Larger than a state chunk can hold: refused before anything is read.
    const std::string big = dir + "/big.vtrp";
    std::ofstream(big).close();
    ASSERT_EQ(truncate(big.c_str(), 0x80000000ll), 0);
  }
  {
    // A project cut in the middle, and text in a project's place.
    Vantrel_Loudness_Meter source;
    FeedTone(source);
    Messages m;
    ASSERT_TRUE(SaveProject(source, dir + "/whole.vtrp", m.sink()));
    std::ifstream in(dir + "/whole.vtrp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir + "/cut.vtrp", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir + "/text.vtrp") << "[gui]\nversion=20515\n";
  }
  for (const char* name : {"missing.vtrp", "empty.vtrp", "junk.vtrp", "big.vtrp", "cut.vtrp", "text.vtrp"})
  {
    // The measurement on screen stays as it was.
    Vantrel_Loudness_Meter meter;
    FeedTone(meter);
    const double before = meter.GetEngine().GetReadout(kReadoutIntegrated);
    ASSERT_NEAR(before, -23.0, 0.1);
    Messages m;
    EXPECT_FALSE(LoadProject(meter, dir + "/" + name, m.sink())) << name;
    // One that cannot be opened also says why; one that opened says what the program found.
    const std::string cause = std::string(name) == "missing.vtrp" ? "\n\nINFO: No such file or directory" : "";
    EXPECT_EQ(m.texts, std::vector<std::string>{"Error: The file cannot be loaded." + cause}) << name;
    EXPECT_EQ(meter.GetEngine().GetReadout(kReadoutIntegrated), before) << name;
  }
  Vantrel_Loudness_Meter meter;
  Messages m;
  EXPECT_FALSE(LoadProject(meter, "", m.sink()));
  EXPECT_TRUE(m.texts.empty());
}

TEST(ProjectFiles, ASaveKilledHalfWayLeavesNoTemporaryAfterTheNextSave)
{
  const std::string dir = vtrtest::MakeTempDir("project-killed");
  const std::string path = dir + "/a.vtrp";
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".tmp")
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // A process saving over and over is killed as soon as a save has created its temporary file;
  // repeated until the kill landed before that save was complete.
  for (int attempt = 0; attempt < 10 && temporaries().empty(); ++attempt)
  {
    vtrtest::CreationWatch watch(dir);
    ASSERT_TRUE(watch.Ok());
    const pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0)
    {
      Vantrel_Loudness_Meter meter;
      FeedTone(meter);
      for (;;)
        SaveProject(meter, path, nullptr);
    }
    for (std::string name = watch.Next(saver); !name.empty() && name.find(".tmp") == std::string::npos;)
      name = watch.Next(saver);
    kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
  }
  const std::vector<std::string> left = temporaries();
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind("a.vtrp.", 0), 0u) << left[0];
  // What a killed save of another file, or a save of a process that still runs, has beside it
  // is not this save's business.
  const std::string dead = left[0].substr(std::string("a.vtrp.").size());
  const std::string others[] = {dir + "/b.vtrp." + dead, dir + "/a.vtrp.1.00000000000000aa.tmp"};
  for (const std::string& other : others)
    std::ofstream(other) << "x";

  Vantrel_Loudness_Meter meter;
  FeedTone(meter);
  Messages m;
  ASSERT_TRUE(SaveProject(meter, path, m.sink()));
  EXPECT_EQ(temporaries(), (std::vector<std::string>{"a.vtrp.1.00000000000000aa.tmp", "b.vtrp." + dead}));
  Vantrel_Loudness_Meter other;
  ASSERT_TRUE(LoadProject(other, path, m.sink()));
  EXPECT_NEAR(other.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
}

TEST(ProjectFiles, AProjectIsProposedAndSavedUnderTheProjectExtension)
{
  const std::pair<const char*, const char*> proposals[] = {
      {"/m/talk.wav", "/m/talk.vtrp"},
      {"/m/talk.tar.gz", "/m/talk.tar.vtrp"},
      {"/m/noext", "/m/noext.vtrp"},
      {"/m/a.b/take", "/m/a.b/take.vtrp"},
      {"/m/old.vtrp", "/m/old.vtrp"},
      {"", ""},
  };
  for (const auto& [audio, project] : proposals)
    EXPECT_EQ(ProjectNameFor(audio), project) << audio;
  const std::pair<const char*, const char*> names[] = {
      {"/m/a.vtrp", "/m/a.vtrp"},
      {"/m/a", "/m/a.vtrp"},
      {"/m/talk.wav", "/m/talk.wav.vtrp"},
      {"/m/a.VTRP", "/m/a.VTRP.vtrp"},
      {"/m/.vtrp", "/m/.vtrp.vtrp"},
      {"", ""},
  };
  for (const auto& [chosen, saved] : names)
    EXPECT_EQ(WithProjectExtension(chosen), saved) << chosen;
}

TEST(ProjectFiles, AFileThatIsNoProjectIsNeverReplacedByOne)
{
  const std::string dir = vtrtest::MakeTempDir("project-over");
  Vantrel_Loudness_Meter meter;
  FeedTone(meter);
  Messages m;
  ASSERT_TRUE(SaveProject(meter, dir + "/project.vtrp", m.sink()));
  const auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string project = bytesOf(dir + "/project.vtrp");
  std::string newer = project;
  const int32_t newerVersion = 20999;
  std::memcpy(newer.data(), &newerVersion, 4);
  struct Case
  {
    const char* name;
    std::string bytes;
    bool replaced;
  };
  const Case cases[] = {
      {"talk.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), false},
      {"notes.vtrp", "my notes\n", false},
      {"short.vtrp", std::string("\x20\x4e", 2), false},
      {"empty.vtrp", "", true},
      {"older.vtrp", project.substr(0, 64), true},
      {"newer.vtrp", newer, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    m.texts.clear();
    EXPECT_EQ(SaveProject(meter, path, m.sink()), c.replaced);
    if (c.replaced)
    {
      EXPECT_TRUE(m.texts.empty());
      EXPECT_TRUE(bytesOf(path) == project);
    }
    else
    {
      EXPECT_EQ(m.texts, std::vector<std::string>{"Error: " + NotAProjectMessage(path)});
      EXPECT_TRUE(bytesOf(path) == c.bytes);
    }
  }
}
// Projects that no measurement and no version of this program writes: readouts that are no
// number, infinite or beyond their range, and bytes after the state's last field (the writer
// writes none). Each is refused and the measurement on screen stays.
TEST(ProjectFiles, ImpossibleReadoutsAndBytesAfterTheStateAreRefusedAndTheMeasurementStays)
{
  const std::string dir = vtrtest::MakeTempDir("project-impossible");
  const std::string whole = dir + "/whole.vtrp";
  {
    Vantrel_Loudness_Meter source;
    FeedTone(source);
    Messages m;
    ASSERT_TRUE(SaveProject(source, whole, m.sink()));
  }
  const std::string bytes = ReadAll(whole);
  double stored = 0.0;
  std::memcpy(&stored, &bytes[kIntegratedAt], sizeof stored);
  ASSERT_NEAR(stored, -23.0, 0.1) << "the integrated readout lies where the test pokes it";
  {
    // What the program writes loads, to its last byte.
    Vantrel_Loudness_Meter meter;
    Messages m;
    ASSERT_TRUE(LoadProject(meter, whole, m.sink()));
    EXPECT_TRUE(m.texts.empty());
  }
  struct Case { const char* name; std::string bytes; };
  std::vector<Case> cases;
  for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
           {"nan", std::nan("")}, {"inf", HUGE_VAL}, {"minus-inf", -HUGE_VAL}, {"huge", 1e308},
           {"minus-huge", -1e308}, {"plus-500", 500.0}})
  {
    Case c{name, bytes};
    Poke(c.bytes, kIntegratedAt, value);
    cases.push_back(c);
  }
  cases.push_back({"one-byte-more", bytes + std::string(1, '\0')});
  cases.push_back({"text-after", bytes + "trailing"});
  for (const Case& c : cases)
    WriteAll(dir + "/" + c.name + ".vtrp", c.bytes);
  {
    // A whole GiB of zeros after the state, as a sparse file.
    WriteAll(dir + "/gib-after.vtrp", bytes);
    ASSERT_EQ(truncate((dir + "/gib-after.vtrp").c_str(), static_cast<off_t>(bytes.size()) + (off_t{1} << 30)), 0);
    cases.push_back({"gib-after", ""});
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Vantrel_Loudness_Meter meter;
    FeedTone(meter);
    const double before = meter.GetEngine().GetReadout(kReadoutIntegrated);
    ASSERT_NEAR(before, -23.0, 0.1);
    const int64_t peak = PeakMemory();
    Messages m;
    EXPECT_FALSE(LoadProject(meter, dir + "/" + c.name + ".vtrp", m.sink()));
    EXPECT_EQ(m.texts, std::vector<std::string>{"Error: The file cannot be loaded."});
    EXPECT_EQ(meter.GetEngine().GetReadout(kReadoutIntegrated), before);
    // Finding the bytes after the state does not read them.
    EXPECT_LT(PeakMemory() - peak, int64_t{256} << 20);
    // The next save writes the kept measurement.
    ASSERT_TRUE(SaveProject(meter, dir + "/again.vtrp", m.sink()));
    Vantrel_Loudness_Meter reloaded;
    ASSERT_TRUE(LoadProject(reloaded, dir + "/again.vtrp", m.sink()));
    EXPECT_NEAR(reloaded.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
  }
}

// A project of a newer version is refused with a message that says so; foreign bytes whose
// first four happen to read as a larger number are still just not loadable.
TEST(ProjectFiles, AProjectOfANewerVersionIsRefusedNamingTheCause)
{
  const std::string dir = vtrtest::MakeTempDir("project-newer");
  {
    Vantrel_Loudness_Meter source;
    FeedTone(source);
    Messages m;
    ASSERT_TRUE(SaveProject(source, dir + "/whole.vtrp", m.sink()));
  }
  const std::string bytes = ReadAll(dir + "/whole.vtrp");
  const std::string newer = "Error: " + std::string(kProjectNewerVersionError);
  const std::string plain = "Error: " + std::string(kProjectLoadError);
  struct Case { int32_t version; bool readoutsKept; std::string expected; };
  const Case cases[] = {
      {StateVersion + 1, true, newer},
      {30000, true, newer},
      {999999, true, newer},
      {1000000, true, plain},          // no version of ours
      {StateVersion + 1, false, plain},  // its readouts are no measurement's
      {0x73696874, true, plain},       // "this..."
      {19999, true, plain},            // older than every layout
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.version << (c.readoutsKept ? "" : " with a NaN readout"));
    std::string changed = bytes;
    Poke(changed, 0, c.version);
    if (!c.readoutsKept)
      Poke(changed, kIntegratedAt, std::nan(""));
    WriteAll(dir + "/changed.vtrp", changed);
    Vantrel_Loudness_Meter meter;
    FeedTone(meter);
    const double before = meter.GetEngine().GetReadout(kReadoutIntegrated);
    Messages m;
    EXPECT_FALSE(LoadProject(meter, dir + "/changed.vtrp", m.sink()));
    EXPECT_EQ(m.texts, std::vector<std::string>{c.expected});
    EXPECT_EQ(meter.GetEngine().GetReadout(kReadoutIntegrated), before);
  }
}

// Every whole state kept among the test data (this program's and older layouts) loads as a
// project: none carries a byte after its last field.
TEST(ProjectFiles, EveryStoredStateLoadsAsAProject)
{
  const std::string dir = vtrtest::MakeTempDir("project-stored");
  int loaded = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(VTR_SOURCE_DIR) + "/tests/meter/data/state"))
  {
    const std::string name = e.path().stem().string();
    if (name.rfind("record-", 0) == 0)
      continue;  // a record alone, as the A/B switch keeps it, is no whole state
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name + ".vtrp";
    std::filesystem::copy_file(e.path(), path);
    Vantrel_Loudness_Meter meter;
    Messages m;
    EXPECT_TRUE(LoadProject(meter, path, m.sink()));
    EXPECT_TRUE(m.texts.empty());
    ++loaded;
  }
  EXPECT_GE(loaded, 35);
}

// A project larger than the files that are read whole (here through a long stored A/B slot) is
// read through its mapping: it loads, slot and all, and with a byte more it is refused.
TEST(ProjectFiles, AProjectTooLargeToBeReadWholeLoadsThroughItsMapping)
{
  const std::string dir = vtrtest::MakeTempDir("project-large");
  std::string slot(kReadWholeProjectBytes + (size_t(1) << 20), '\0');
  for (size_t i = 0; i < slot.size(); i += 4096)
    slot[i] = static_cast<char>(i / 4096);
  {
    Vantrel_Loudness_Meter source;
    FeedTone(source);
    source.GetSlotState(1).Assign(slot.data(), static_cast<int>(slot.size()));
    Messages m;
    ASSERT_TRUE(SaveProject(source, dir + "/large.vtrp", m.sink()));
  }
  ASSERT_GT(std::filesystem::file_size(dir + "/large.vtrp"), kReadWholeProjectBytes);
  {
    Vantrel_Loudness_Meter meter;
    Messages m;
    ASSERT_TRUE(LoadProject(meter, dir + "/large.vtrp", m.sink()));
    EXPECT_TRUE(m.texts.empty());
    EXPECT_NEAR(meter.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
    const StateChunk& b = meter.GetSlotState(1);
    ASSERT_EQ(b.Size(), static_cast<int>(slot.size()));
    EXPECT_EQ(std::memcmp(b.GetData(), slot.data(), slot.size()), 0);
  }
  std::ofstream(dir + "/large.vtrp", std::ios::binary | std::ios::app) << 'x';
  Vantrel_Loudness_Meter meter;
  FeedTone(meter);
  Messages m;
  EXPECT_FALSE(LoadProject(meter, dir + "/large.vtrp", m.sink()));
  EXPECT_EQ(m.texts, std::vector<std::string>{"Error: The file cannot be loaded."});
  EXPECT_NEAR(meter.GetEngine().GetReadout(kReadoutIntegrated), -23.0, 0.1);
  EXPECT_EQ(meter.GetSlotState(1).Size(), 0);
}
