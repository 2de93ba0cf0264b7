// The container format of presets, "Settings-Global" and "App-Session": its exact bytes, the
// reader's refusals, and saving and loading every parameter value through it.
#include <gtest/gtest.h>

#include <filesystem>

#include "WDL/IPlug/util/Crc32.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "PresetTestSupport.h"

using namespace pstest;
namespace PI = ParameterIndex;

namespace {

// A chunk without data can return a null pointer, which becomes an empty string here instead of
// being passed to the string constructor.
std::string ChunkBytes(const StateChunk& c) {
  return c.GetData() ? std::string(reinterpret_cast<const char*>(c.GetData()), size_t(c.Size()))
                     : std::string();
}

// A parameter block of `count` values (A = 0, C = 0), value i taken from values(i).
template <typename F>
std::string ParamBlock(int32_t count, F values) {
  StateChunk c;
  c.Put(int32_t(0));
  c.Put(count);
  c.Put(int32_t(0));
  // The conversion to double fixes every value at 8 bytes. Without it a function returning int
  // would select another Put and write a block of the wrong length.
  for (int i = 0; i < count; ++i) c.Put(double(values(i)));
  return ChunkBytes(c);
}

class StoredFileContainerTest : public ProductFolderTest {};

}  // namespace

TEST(StoredFileContainerBytes, CrcFormForThisVersion) {
  std::string text;
  // "123456789" is the customary test input for CRC-32, with the known result cbf43926, so the
  // expected text does not depend on the code under test.
  ASSERT_TRUE(BuildStoredFileText(20515, "Loud", "123456789", text));
  EXPECT_EQ(text, "20515\nLoud\ncbf43926\n123456789");
  // CRC-32 keeps its leading zeros: exactly eight digits.
  ASSERT_TRUE(BuildStoredFileText(20506, "", "aa", text));
  // Version 20506 is the first with the CRC-32 form, one above the last FNV-1a version tested
  // below. The empty name still has its own line, which keeps the check on the third.
  EXPECT_EQ(text, "20506\n\n078a19d7\naa");
}

TEST(StoredFileContainerBytes, FnvFormUpToVersion20505) {
  std::string text;
  // 20505 is the last version with the FNV-1a check, which is written in decimal and not in hex.
  // Version 0 takes the same form, and that matters because an unreadable version line is parsed
  // as 0.
  ASSERT_TRUE(BuildStoredFileText(20505, "Loud", "foobar", text));
  EXPECT_EQ(text, "20505\nLoud\n9625390261332436968\nfoobar");
  ASSERT_TRUE(BuildStoredFileText(0, "x", "a", text));
  EXPECT_EQ(text, "0\nx\n12638187200555641996\na");
}

TEST(StoredFileContainerBytes, NameWithLineFeedIsRefused) {
  std::string text = "unchanged";
  EXPECT_FALSE(BuildStoredFileText(20515, "two\nlines", "payload", text));
  // The output must keep its old content on refusal, so a caller never holds a half-built text.
  EXPECT_EQ(text, "unchanged");
}

TEST(StoredFileContainerBytes, VersionLineParsing) {
  EXPECT_EQ(ParseStoredFileNumber("20515"), 20515);
  // Leading blanks and a plus sign are accepted and parsing stops at the first character that is
  // no digit, so this still gives 20515.
  EXPECT_EQ(ParseStoredFileNumber("  +20515xyz"), 20515);
  EXPECT_EQ(ParseStoredFileNumber("-7"), -7);
  EXPECT_EQ(ParseStoredFileNumber("abc"), 0);
  EXPECT_EQ(ParseStoredFileNumber(""), 0);
  EXPECT_EQ(ParseStoredFileNumber("2147483647"), 2147483647);
  // One more than the largest int32 gives 0 and is not clamped to the maximum. In the reader this
  // matters: 0 selects the FNV-1a check, whereas a clamped value would select CRC-32.
  EXPECT_EQ(ParseStoredFileNumber("2147483648"), 0);
  EXPECT_EQ(ParseStoredFileNumber("99999999999999999999999"), 0);
}

TEST_F(StoredFileContainerTest, ReaderAcceptsAndRefuses) {
  const std::string fnvFoobar = "9625390261332436968";
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    const char* name;
    const char* payload;
  };
  // The version alone decides which check is expected, so a correct CRC-32 under 20505 is refused,
  // as it is under an overflowing version that reads as 0. With CR LF the CR stays part of the
  // check line and spoils the comparison. The check covers the payload but not the name, hence the
  // changed name passes. A payload needs at least two bytes, even with a correct check. The binary
  // row gives its length of 11 because the string contains zero bytes.
  const Case cases[] = {
      {"valid CRC-32", "20515\nLoud\ncbf43926\n123456789", true, "Loud", "123456789"},
      {"valid FNV-1a", "20505\nLoud\n" + fnvFoobar + "\nfoobar", true, "Loud", "foobar"},
      {"20505 with a CRC-32 line", "20505\nLoud\ncbf43926\n123456789", false, "", ""},
      {"letters as version expect FNV", "abc\nN\n" + fnvFoobar + "\nfoobar", true, "N", "foobar"},
      {"overflowing version expects FNV", "99999999999\nN\ncbf43926\n123456789", false, "", ""},
      {"upper-case hex", "20515\nLoud\nCBF43926\n123456789", false, "", ""},
      {"CR LF line ends", "20515\r\nLoud\r\ncbf43926\r\n123456789", false, "", ""},
      {"one-byte payload", "20515\n\n" + Crc32Hex("x") + "\nx", false, "", ""},
      {"empty name, two-byte payload", "20515\n\n" + Crc32Hex("xy") + "\nxy", true, "", "xy"},
      {"ends after the check line", "20515\nLoud\ncbf43926\n", false, "", ""},
      {"version line only", "20515", false, "", ""},
      {"single byte", "2", false, "", ""},
      {"empty file", "", false, "", ""},
      {"payload byte changed", "20515\nLoud\ncbf43926\n123456780", false, "", ""},
      {"name changed keeps the check", "20515\nLOUDER\ncbf43926\n123456789", true, "LOUDER",
       "123456789"},
      {"version with blanks and junk", "  +20515 beta\nB\ncbf43926\n123456789", true, "B",
       "123456789"},
      {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0", 11), false, "", ""},
  };
  const std::string path = mData + "/case";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(path, c.bytes);
    StateChunk chunk;
    // Two bytes already in the chunk show both rules at once: a successful read appends the
    // payload behind them, and a failed one adds nothing.
    chunk.PutBytes("ab", 2);
    std::string name;
    EXPECT_EQ(ReadStoredFile(path, chunk, &name), c.ok);
    if (c.ok) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(ChunkBytes(chunk), std::string("ab") + c.payload);
    } else {
      EXPECT_EQ(ChunkBytes(chunk), "ab");  // untouched on failure
    }
  }
}

TEST_F(StoredFileContainerTest, NameOnlyReaderSkipsTheCheck) {
  std::filesystem::create_directories(mData);
  const std::string path = mData + "/p";
  std::string name = "old";
  // The check line need not match, since this reader stops at the name. That is how a damaged
  // preset can still be listed under its name.
  PutFile(path, "20515\nMy Preset\nffffffff\npayload");
  EXPECT_TRUE(ReadStoredFileName(path, name));
  EXPECT_EQ(name, "My Preset");
  PutFile(path, "20515\n\nx");  // an empty name line is a name
  EXPECT_TRUE(ReadStoredFileName(path, name));
  EXPECT_EQ(name, "");
  // The limit is two bytes after the first line feed: "\nx" in the case before is enough, the
  // single "x" here is not.
  PutFile(path, "20515\nx");  // one byte after the first LF
  EXPECT_FALSE(ReadStoredFileName(path, name));
  PutFile(path, "no line feed at all");
  EXPECT_FALSE(ReadStoredFileName(path, name));
  EXPECT_FALSE(ReadStoredFileName(mData + "/missing", name));
  EXPECT_FALSE(ReadStoredFileName(mData, name));  // a folder
}

TEST_F(StoredFileContainerTest, WriteReplacesWholeAndNeverCreatesFolders) {
  std::filesystem::create_directories(mData);
  // The parent folders must exist already; a failed write must not leave even the first of them
  // behind.
  EXPECT_FALSE(WriteWholeFile(mData + "/no/such/folder/file", "x"));
  EXPECT_FALSE(std::filesystem::exists(mData + "/no"));
  const std::string path = mData + "/file";
  ASSERT_TRUE(WriteWholeFile(path, "a much longer first text"));
  // The second text is shorter on purpose: a write that did not drop the old content would leave
  // the tail of the first text after "short".
  ASSERT_TRUE(WriteWholeFile(path, "short"));
  EXPECT_EQ(GetFile(path), "short");
  // Nothing but the target is left behind.
  int entries = 0;
  // Each regular file adds 1, so a temporary file left over from the writes would make the count
  // 2. The folder is created later and would not be counted anyway.
  for (const auto& e : std::filesystem::directory_iterator(mData)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  // A folder in the way is a failure, not a success.
  std::filesystem::create_directories(mData + "/folder");
  EXPECT_FALSE(WriteWholeFile(mData + "/folder", "x"));
}

TEST_F(StoredFileContainerTest, WriteStoredFileUsesTheProgramVersion) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string path = store.GetPresetsFolder() + "/0";
  ASSERT_TRUE(store.WriteStoredFile("Loud", path, "123456789"));
  EXPECT_EQ(GetFile(path), "20515\nLoud\ncbf43926\n123456789");
  EXPECT_FALSE(store.WriteStoredFile("bad\nname", path, "123456789"));
  // The refused name must leave the earlier file complete, so the refusal has to come before the
  // target is opened or replaced.
  EXPECT_EQ(GetFile(path), "20515\nLoud\ncbf43926\n123456789");
  // Name and payload are valid here, so the missing folder is the sole reason for the failure.
  EXPECT_FALSE(store.WriteStoredFile("Loud", store.GetPresetsFolder() + "/none/0", "12"));
}

TEST_F(StoredFileContainerTest, SaveAndLoadEveryParameter) {
  PresetTestPlug source;
  // All four values differ from their defaults, so a load that merely reset the parameters would
  // fail the comparisons below.
  source.SetValue(PI::LoudnessTarget, -16);
  source.SetValue(PI::InputGainCorrection, 3.7);
  source.SetValue(PI::EnableTooltips, 0);
  source.SetValue(PI::HistogramView, 2);
  PresetStore out(source);
  const std::string path = out.GetPresetsFolder() + "/4";
  ASSERT_TRUE(out.SaveParamsFile("Streaming", path));
  const std::string bytes = GetFile(path);
  StoredFileParts parts;
  ASSERT_TRUE(SplitStoredFileText(bytes, parts));
  EXPECT_EQ(parts.name, "Streaming");
  // The block is three int32 header numbers, 12 bytes, followed by one double of 8 bytes per
  // parameter.
  EXPECT_EQ(parts.payload.size(), size_t(12 + 8 * kPlugParamCount));

  // Loading into a second plug-in ensures that the values come from the file and not from what the
  // first one still holds.
  PresetTestPlug target(true);
  auto* knob = target.AddControl(PI::LoudnessTarget);
  target.SetValue(PI::MeterBarType, 3);  // not in the file's changes: back to its default
  PresetStore in(target);
  ASSERT_TRUE(in.LoadParamsFile(path, 0));
  EXPECT_EQ(target.Value(PI::LoudnessTarget), -16);
  EXPECT_DOUBLE_EQ(target.Value(PI::InputGainCorrection), 3.7);
  EXPECT_EQ(target.Value(PI::EnableTooltips), 0);
  EXPECT_EQ(target.Value(PI::HistogramView), 2);
  EXPECT_EQ(target.Value(PI::MeterBarType), 0);
  // The stored values arrive with source 1, then every parameter but 109 again with the
  // caller's source, and the bound control follows.
  EXPECT_EQ(target.Count(PI::LoudnessTarget, 1), 1);
  EXPECT_EQ(target.Count(PI::LoudnessTarget, 0), 1);
  EXPECT_EQ(target.Count(PI::ResetMeasurementsCommand, 0), 0);
  EXPECT_DOUBLE_EQ(knob->GetValue(), target.GetParam(PI::LoudnessTarget)->GetNormalized());
  EXPECT_TRUE(knob->IsDirty());
}

TEST_F(StoredFileContainerTest, OlderFileWithFewerParametersKeepsDefaultsForTheRest) {
  PresetTestPlug plug;
  PresetStore store(plug);
  const std::string path = store.GetPresetsFolder() + "/0";
  // 50 values: LoudnessTarget (17) is among them, EnableTooltips (86) is not.
  const std::string block = ParamBlock(50, [&](int i) {
    return i == PI::LoudnessTarget ? -14.0 : plug.GetParam(i)->GetDefault();
  });
  // The file gets the current version although its block is short, so it is the number of values
  // and not the version that decides which parameters take their defaults.
  ASSERT_TRUE(store.WriteStoredFile("Old", path, block));
  // Set to 0 first, so that the default of 1 after the load differs from a value that was just
  // left alone. The load of legacy custom presets acts differently: a block this short switches
  // tooltips off there.
  plug.SetValue(PI::EnableTooltips, 0);
  ASSERT_TRUE(store.LoadParamsFile(path, 0));
  EXPECT_EQ(plug.Value(PI::LoudnessTarget), -14);
  EXPECT_EQ(plug.Value(PI::EnableTooltips), 1);  // default
}

TEST_F(StoredFileContainerTest, BadFilesChangeNothing) {
  PresetTestPlug plug(true);
  PresetStore store(plug);
  const std::string folder = store.GetPresetsFolder();
  // Neither value is the default, so a load that reset the parameters before finding the file bad
  // would be noticed.
  plug.SetValue(PI::LoudnessTarget, -31);
  plug.SetValue(PI::MeterBarType, 2);
  // A block that passes its check but announces kPlugParamCount values and holds 10.
  const std::string shortBlock = ParamBlock(kPlugParamCount, [](int) { return 0.0; }).substr(0, 12 + 80);
  // The block is cut to 12 + 80 bytes before the check is computed, so the container is valid and
  // the refusal has to come from comparing the announced count with the data.
  ASSERT_TRUE(store.WriteStoredFile("Short", folder + "/short", shortBlock));
  PutFile(folder + "/damaged", "20515\nX\n00000000\n0123456789");
  PutFile(folder + "/foreign", "<html>not a preset</html>");
  // Two bytes are the shortest payload the container reader accepts, but they do not even fill the
  // first header number of a block.
  ASSERT_TRUE(store.WriteStoredFile("Tiny", folder + "/tiny", "xy"));
  for (const char* f : {"short", "damaged", "foreign", "tiny", "missing"}) {
    SCOPED_TRACE(f);
    plug.changes.clear();
    EXPECT_FALSE(store.LoadParamsFile(folder + "/" + f, 0));
    EXPECT_EQ(plug.Value(PI::LoudnessTarget), -31);
    EXPECT_EQ(plug.Value(PI::MeterBarType), 2);
    EXPECT_TRUE(plug.changes.empty());
  }
}

TEST_F(StoredFileContainerTest, MutatedFilesNeverCrashAndNeverHalfApply) {
  PresetTestPlug plug;
  plug.SetValue(PI::LoudnessTarget, -16);
  PresetStore store(plug);
  const std::string path = store.GetPresetsFolder() + "/0";
  ASSERT_TRUE(store.SaveParamsFile("Seed", path));
  const std::string seed = GetFile(path);

  PresetTestPlug target;
  PresetStore in(target);
  // The fixed start value makes every run produce the same 300 files, so a failing round can be
  // repeated. The unsigned arithmetic wraps around by definition.
  uint32_t x = 12345;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    std::string bytes = seed;
    // Truncation may pick the full length and leave the file unchanged, so some rounds can load.
    // The XOR value lies between 1 and 255 and therefore really changes its byte, and an erase
    // near the end removes fewer than the chosen 1 to 8 bytes.
    switch (next() % 4) {
      case 0: bytes.resize(next() % (bytes.size() + 1)); break;              // truncated
      case 1: bytes[next() % bytes.size()] ^= char(1 + next() % 255); break;  // one byte flipped
      case 2: bytes.insert(next() % bytes.size(), 1, '\n'); break;           // a line end more
      default: bytes.erase(next() % bytes.size(), 1 + next() % 8); break;    // bytes lost
    }
    PutFile(path, bytes);
    // The value -31 is in neither the seed nor the defaults. After the load just two results are
    // allowed, -16 for a complete load and -31 for a refusal; the default of -23 would mean that a
    // failed load had reset something.
    target.SetValue(PI::LoudnessTarget, -31);
    target.changes.clear();
    const bool loaded = in.LoadParamsFile(path, 0);
    if (loaded) {
      EXPECT_EQ(target.Value(PI::LoudnessTarget), -16);  // only header edits keep the check valid
    } else {
      EXPECT_EQ(target.Value(PI::LoudnessTarget), -31);
      EXPECT_TRUE(target.changes.empty());
    }
    std::string name;
    // The result is ignored because a mutated file may or may not still have a name line; the call
    // only has to return.
    ReadStoredFileName(path, name);
  }
}
