// How vtr2 splits its arguments and reads its options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CommandLineOptions.h"
#include "cli/CommandLineOutput.h"
#include "support/TestEnv.h"

namespace {

// What one run of ReadOptions leaves behind. printed holds the ordinary text output; warnings of
// dropped values are collected apart from it and do not show up here.
struct Parsed
{
  bool ok = false;
  CommandLineOptions options;
  std::string printed;
};

// Reads the options of "vtr2 args...".
Parsed Read(std::vector<std::string> args)
{
  // The reader takes argument 0 as the program path, so it is put in front here and the tests list
  // just what a user would type.
  args.insert(args.begin(), "/usr/bin/vtr2");
  Parsed parsed;
  CommandLineEntry entry;
  CapturedCommandLineOutput out;
  parsed.ok = ReadOptions(entry, parsed.options, args, out);
  parsed.printed = out.Text();
  return parsed;
}

}  // namespace

// One list is traced through the tokeniser: "--a=1" and "2" first give --a the values 1 and 2,
// then the second "--a" starts afresh and collects everything up to "--e=", which begins a new
// option.
TEST(ArgumentMapTest, OptionsValuesAndRepeats)
{
  CapturedCommandLineOutput out;
  ArgumentMap map;
  ASSERT_TRUE(map.Tokenize({"prog", "--a=1", "2", "--flag", "x", "--a", "3", "-x", "-", "--", "--e="}, out));
  EXPECT_EQ(map.ProgramPath(), "prog");
  // A repeated option discards its earlier values; '-x', '-' and '--' are values.
  EXPECT_EQ(map.GetAll("--a"), (std::vector<std::string>{"3", "-x", "-", "--"}));
  EXPECT_EQ(map.GetLast("--a"), "--");
  EXPECT_EQ(map.GetAll("--flag"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(map.Has("--e"));
  // "--e=" stores one empty value, which is not the same as an option without values; the reader
  // relies on that difference for "--preset-name=" against "--preset-name".
  EXPECT_EQ(map.GetAll("--e"), (std::vector<std::string>{""}));
  EXPECT_FALSE(map.Has("--A"));  // case-sensitive
  // A missing option also reads as empty text, so Has or GetAll is needed to tell it from an empty
  // value.
  EXPECT_EQ(map.GetLast("--missing"), "");
  EXPECT_EQ(out.Text(), "");

  // A list without even a program path is accepted and gives no options.
  ArgumentMap empty;
  EXPECT_TRUE(empty.Tokenize({}, out));
  EXPECT_TRUE(empty.Options().empty());
}

// "prog" is skipped as the program path, which leaves /a.wav as a value with no option to belong
// to. The valid option after it does not rescue the call.
TEST(ArgumentMapTest, ValueBeforeAnyOptionFails)
{
  CapturedCommandLineOutput out;
  ArgumentMap map;
  EXPECT_FALSE(map.Tokenize({"prog", "/a.wav", "--input-file-path", "/b.wav"}, out));
  EXPECT_EQ(out.Text(), "Error parsing argument: /a.wav\n");
}

// Pins the value of each field when nothing but an input is given. Renaming is the one flag that
// starts switched on, so its option exists to turn it off.
TEST(ReadOptionsTest, DefaultsWithOneInput)
{
  const Parsed p = Read({"--input-file-path", "/a.wav"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.printed, "");
  const CommandLineOptions& o = p.options;
  EXPECT_EQ(o.inputFilePaths, (std::vector<std::string>{"/a.wav"}));
  EXPECT_EQ(o.presetName, "DEFAULT");
  EXPECT_EQ(o.channelConfigText, "");
  EXPECT_FALSE(o.exportFlag);
  EXPECT_TRUE(o.exportTypes.empty());
  EXPECT_EQ(o.exportFolderPath, "");
  EXPECT_EQ(o.exportFileName, "");
  EXPECT_FALSE(o.normalizeFlag);
  EXPECT_EQ(o.normalizeFolderPath, "");
  EXPECT_TRUE(o.renameNormalizedFile);
  EXPECT_EQ(o.presetImportPath, "");
  EXPECT_FALSE(o.printResultFlag);
  EXPECT_FALSE(o.helpFlag);
}

// Sets each field away from its default in one call, except for help. Options that take a list
// keep their values in the order typed, and the folder paths lose their closing slash.
TEST(ReadOptionsTest, EveryOptionOfTheTable)
{
  const Parsed p = Read({"--input-file-path", "/in/a.L.wav", "/in/a.R.wav", "--preset-name", "EBU", "--channel-config",
                         "STEREO", "--export", "--export-folder-path", "/out/", "--export-type", "PNG", "CSV",
                         "--export-file-name", "a:b*c", "--normalize", "--normalize-folder-path", "/norm/",
                         "--rename-normalized-file=disabled", "--preset-import-path", "/p/x.preset", "--print-result"});
  ASSERT_TRUE(p.ok) << p.printed;
  EXPECT_EQ(p.printed, "");
  const CommandLineOptions& o = p.options;
  EXPECT_EQ(o.inputFilePaths, (std::vector<std::string>{"/in/a.L.wav", "/in/a.R.wav"}));
  EXPECT_EQ(o.presetName, "EBU");
  EXPECT_EQ(o.channelConfigText, "STEREO");
  EXPECT_TRUE(o.exportFlag);
  EXPECT_EQ(o.exportFolderPath, "/out");
  EXPECT_EQ(o.exportTypes, (std::vector<std::string>{"PNG", "CSV"}));
  // Characters such as ":" and "*" are dropped from the export name, not replaced: "a:b*c" becomes
  // "abc".
  EXPECT_EQ(o.exportFileName, "abc");
  EXPECT_TRUE(o.normalizeFlag);
  EXPECT_EQ(o.normalizeFolderPath, "/norm");
  EXPECT_FALSE(o.renameNormalizedFile);
  EXPECT_EQ(o.presetImportPath, "/p/x.preset");
  EXPECT_TRUE(o.printResultFlag);
  EXPECT_FALSE(o.helpFlag);
}

TEST(ReadOptionsTest, DocumentedEdgeCases)
{
  // The value after "=" and the following value are both inputs.
  EXPECT_EQ(Read({"--input-file-path=/a.wav", "/b.wav"}).options.inputFilePaths,
            (std::vector<std::string>{"/a.wav", "/b.wav"}));
  // The last occurrence wins.
  EXPECT_EQ(Read({"--input-file-path", "/x", "--preset-name", "A", "--preset-name", "B"}).options.presetName, "B");
  // This holds for lists too: the second --input-file-path discards /x instead of adding to it, so
  // several inputs must follow a single occurrence.
  EXPECT_EQ(Read({"--input-file-path", "/x", "--input-file-path", "/y"}).options.inputFilePaths,
            (std::vector<std::string>{"/y"}));
  // Renaming is switched off only by exactly "disabled".
  EXPECT_TRUE(Read({"--input-file-path", "/x", "--rename-normalized-file=Disabled"}).options.renameNormalizedFile);
  EXPECT_TRUE(Read({"--input-file-path", "/x", "--rename-normalized-file=enabled"}).options.renameNormalizedFile);
  // The value may stand after "=" or as the next argument; both forms reach the same check.
  EXPECT_FALSE(Read({"--input-file-path", "/x", "--rename-normalized-file", "disabled"}).options.renameNormalizedFile);
  // An export type alone asks for the export.
  const Parsed typeOnly = Read({"--input-file-path", "/x", "--export-type", "CSV"});
  EXPECT_TRUE(typeOnly.options.exportFlag);
  // Values after a flag are never read.
  const Parsed flagValues = Read({"--input-file-path", "/x", "--normalize", "now"});
  // "now" belongs to --normalize as a value, so it is neither an error nor a second input.
  EXPECT_TRUE(flagValues.ok);
  EXPECT_TRUE(flagValues.options.normalizeFlag);
  EXPECT_EQ(flagValues.printed, "");
  // A single-value option without a value keeps its default.
  EXPECT_EQ(Read({"--input-file-path", "/x", "--preset-name", "--normalize"}).options.presetName, "DEFAULT");
  // "--h" is the short help; help needs no input.
  EXPECT_TRUE(Read({"--h"}).options.helpFlag);
  const Parsed help = Read({"--help"});
  EXPECT_TRUE(help.ok);
  EXPECT_EQ(help.printed, "");
}

// Covers the ways to end up without an input: no arguments, the option without a value, a
// different option alone, and an empty path.
TEST(ReadOptionsTest, MissingInputIsMandatory)
{
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--input-file-path"}, {"--normalize"}, {"--input-file-path="}})
  {
    const Parsed p = Read(args);
    EXPECT_FALSE(p.ok);
    // Searches instead of comparing the whole text, because the empty path prints a line of its
    // own before this message.
    EXPECT_NE(p.printed.find("Input file argument is mandatory!\n"), std::string::npos) << p.printed;
  }
  // An empty path warns and never reaches the analysis.
  EXPECT_EQ(Read({"--input-file-path="}).printed, "Path is empty\nInput file argument is mandatory!\n");
  // A value before any option fails before the input check.
  EXPECT_EQ(Read({"/a.wav"}).printed, "Error parsing argument: /a.wav\n");
}

// Input and folder paths are resolved against the current folder and through links. The tree holds
// real/take.wav, a folder link to real and a file link to take.wav; "sub" does not exist, and
// paths that pass through it must still resolve.
TEST(ReadOptionsTest, RelativePathsWarnAndAbsolutePathsAreKept)
{
  const std::string dir = vtrtest::MakeTempDir("cli-paths");
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/real");
  std::filesystem::create_directory_symlink(dir + "/real", dir + "/link");
  std::ofstream(dir + "/real/take.wav") << "x";
  std::filesystem::create_symlink(dir + "/real/take.wav", dir + "/song-link.wav");
  const std::string cwd = std::filesystem::current_path().string();
  // The current folder belongs to the whole process, so it is changed just around the call that
  // needs it.
  std::filesystem::current_path(dir);
  // The last input goes from link to its target real, up to dir, and down again to real/take.wav.
  // The relative song.wav is not there either, which shows that reading the options does not
  // require the inputs to exist.
  const Parsed p = Read({"--input-file-path", "song.wav", "sub/../c.wav", dir + "/sub/../b.wav", dir + "/song-link.wav",
                         dir + "/link/../real/./take.wav", "--export-folder-path", dir + "//out/", "--normalize-folder-path",
                         dir + "/link"});
  // Goes back before the ASSERT below, which leaves the test when it fails and would strand later
  // tests in the temporary folder.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(p.ok);
  // A link keeps its own name (outputs go next to it); ".." goes up from the link's target, as
  // the system resolves it.
  EXPECT_EQ(p.options.inputFilePaths,
            (std::vector<std::string>{dir + "/song.wav", dir + "/c.wav", dir + "/b.wav", dir + "/song-link.wav",
                                      dir + "/real/take.wav"}));
  // The doubled slash inside the path is folded and the closing one removed: dir//out/ becomes
  // dir/out.
  EXPECT_EQ(p.options.exportFolderPath, dir + "/out");
  // A folder given through a link keeps the link's name, like an input file does.
  EXPECT_EQ(p.options.normalizeFolderPath, dir + "/link");
  // Only the relative paths warn.
  EXPECT_EQ(p.printed, "Relative paths are not allowed: song.wav\n"
                       "Path will be normalized to: " + dir + "/song.wav\n"
                       "Relative paths are not allowed: sub/../c.wav\n"
                       "Path will be normalized to: " + dir + "/c.wav\n");
}

// The keys are near misses of real options: another spelling, a shortened name, a plural and a
// capital letter. "---" counts as an option and is refused, whereas a bare "--" is an ordinary
// value.
TEST(ReadOptionsTest, UnknownOptionsAreErrors)
{
  for (const std::string key : {"--normalise", "--normalize-folder", "--export-types", "--Help", "---"})
  {
    const Parsed p = Read({"--input-file-path", "/a.wav", key});
    EXPECT_FALSE(p.ok) << key;
    EXPECT_EQ(p.printed, "Unknown option: " + key + "\n") << key;
    // With a value attached the message still names the key alone, so "/out" must not appear in
    // it.
    const Parsed withValue = Read({"--input-file-path", "/a.wav", key + "=/out"});
    EXPECT_FALSE(withValue.ok) << key;
    EXPECT_EQ(withValue.printed, "Unknown option: " + key + "\n") << key;
  }
  // The opposite check: the real names, including the short "--h", have to be accepted, so that
  // the refusals above do not come from a table that knows too little.
  for (const std::string key : {"--input-file-path", "--preset-name", "--channel-config", "--export", "--export-folder-path",
                                "--export-type", "--export-file-name", "--normalize", "--normalize-folder-path",
                                "--rename-normalized-file", "--preset-import-path", "--print-result", "--help", "--h"})
    EXPECT_TRUE(IsKnownOption(key)) << key;
}

// Removes at most one closing slash, so "/out//" keeps one, and an empty path stays empty. A
// backslash at the end is left alone, also when a slash after it is removed.
TEST(StripTrailingSeparatorTest, OneSlashOnly)
{
  // A backslash is part of a folder's name.
  const std::pair<std::string, std::string> cases[] = {
      {"/out\\", "/out\\"}, {"/out\\/", "/out\\"}, {"/y\\z", "/y\\z"},
      {"/out//", "/out/"},     {"/out", "/out"},       {"", ""}};
  for (const auto& [in, expected] : cases)
  {
    // The function edits its argument in place, so each row works on a copy.
    std::string path = in;
    StripTrailingSeparator(path);
    EXPECT_EQ(path, expected) << in;
  }
}

// The limit is inclusive: an argument of 4096 bytes passes and one of 4097 is refused. The message
// quotes the first 40 bytes, so the long text itself is not printed.
TEST(ParseCommandLineTest, ArgumentLengthLimit)
{
  const std::string exact(CommandLineEntry::kMaxArgumentLength, 'n');
  const std::string over = exact + "n";
  for (const auto& [arg, accepted] : {std::pair{exact, true}, std::pair{over, false}})
  {
    const char* argv[] = {"vtr2", "--input-file-path", "/a.wav", "--preset-name", arg.c_str()};
    CommandLineEntry entry;
    CommandLineOptions options;
    CapturedCommandLineOutput out;
    EXPECT_EQ(ParseCommandLine(entry, options, 5, argv, out), accepted);
    if (accepted)
      EXPECT_EQ(options.presetName, exact);
    else
      EXPECT_EQ(out.Text(), "Argument too long: 4097 bytes (at most 4096): " + std::string(40, 'n') + "...\n");
  }
  {
    // The start shown is cut before a UTF-8 character, never inside one.
    const std::string wide = std::string(39, 'a') + "\xc3\xa9" + std::string(4096, 'b');
    const char* argv[] = {"vtr2", "--input-file-path", wide.c_str()};
    CommandLineEntry entry;
    CommandLineOptions options;
    CapturedCommandLineOutput out;
    EXPECT_FALSE(ParseCommandLine(entry, options, 3, argv, out));
    // 39 + 2 + 4096 bytes make 4137. The two-byte character fills bytes 40 and 41, so a cut after
    // 40 bytes would split it; the quote therefore stops after 39.
    EXPECT_EQ(out.Text(), "Argument too long: 4137 bytes (at most 4096): " + std::string(39, 'a') + "...\n");
  }
  CommandLineEntry entry;
  CommandLineOptions options;
  CapturedCommandLineOutput out;
  // With a count of 0 the argument array may be null: the call fails without reading it and
  // without printing anything.
  EXPECT_FALSE(ParseCommandLine(entry, options, 0, nullptr, out));
  EXPECT_EQ(out.Text(), "");
}

namespace {

// The fields of a record that differ from a run without options, as "name=value" words.
std::string ChangedFields(const CommandLineOptions& o)
{
  // A default-constructed record is the baseline, so an option that is set to its default value
  // leaves no word. The input paths are not compared here; the test below checks them itself.
  const CommandLineOptions d;
  std::string text;
  // Words are separated by one blank and follow the order of the checks below, not the order in
  // which the options were typed.
  auto add = [&](const char* name, const std::string& value) { text += std::string(text.empty() ? "" : " ") + name + "=" + value; };
  auto flag = [](bool on) { return std::string(on ? "on" : "off"); };
  auto list = [](const std::vector<std::string>& values) {
    std::string joined;
    for (const std::string& value : values)
      joined += (joined.empty() ? "" : ",") + value;
    return "[" + joined + "]";
  };
  if (o.presetName != d.presetName) add("preset", o.presetName);
  if (o.channelConfigText != d.channelConfigText) add("channels", o.channelConfigText);
  if (o.exportFlag != d.exportFlag) add("export", flag(o.exportFlag));
  if (o.exportFolderPath != d.exportFolderPath) add("exportFolder", o.exportFolderPath);
  if (o.exportTypes != d.exportTypes) add("types", list(o.exportTypes));
  if (o.exportFileName != d.exportFileName) add("exportName", o.exportFileName);
  if (o.normalizeFlag != d.normalizeFlag) add("normalize", flag(o.normalizeFlag));
  if (o.normalizeFolderPath != d.normalizeFolderPath) add("normalizeFolder", o.normalizeFolderPath);
  if (o.renameNormalizedFile != d.renameNormalizedFile) add("rename", flag(o.renameNormalizedFile));
  if (o.presetImportPath != d.presetImportPath) add("import", o.presetImportPath);
  if (o.printResultFlag != d.printResultFlag) add("print", flag(o.printResultFlag));
  if (o.helpFlag != d.helpFlag) add("help", flag(o.helpFlag));
  return text;
}

}  // namespace

// Each row's arguments are put behind a fixed input, and the result is compared as a short text of
// changed fields. A row has to begin with an option, since a plain value there would become a
// second input.
TEST(ReadOptionsTest, EachOptionWithAndWithoutValues)
{
  struct Case
  {
    std::vector<std::string> args;
    std::string changed;
    std::string printed;
  };
  // Where a single-value option gets several values, the last one counts: "a/b" and "c?d" select
  // "c?d", and without the "?" that is "cd". The same rule makes "disabled", "enabled" end with
  // renaming on, which is the default and so leaves no word.
  const Case cases[] = {
      // A flag needs no value, and values after it are never read.
      {{"--export"}, "export=on", ""},
      {{"--export=no"}, "export=on", ""},
      {{"--normalize", "off"}, "normalize=on", ""},
      {{"--print-result=0"}, "print=on", ""},
      {{"--help=x"}, "help=on", ""},
      {{"--h", "--help"}, "help=on", ""},
      // An export type without a value still asks for the export, with the preset's types.
      {{"--export-type"}, "export=on", ""},
      {{"--export-type=PDF", "SVG"}, "export=on types=[PDF,SVG]", ""},
      // A single-value option without a value keeps its default; an empty value is a value.
      {{"--preset-name"}, "", ""},
      {{"--preset-name="}, "preset=", ""},
      {{"--channel-config"}, "", ""},
      {{"--channel-config", "MONO", "STEREO"}, "channels=STEREO", ""},
      {{"--export-file-name"}, "", ""},
      {{"--export-file-name", "a/b", "c?d"}, "exportName=cd", ""},
      {{"--rename-normalized-file"}, "", ""},
      {{"--rename-normalized-file", "disabled", "enabled"}, "", ""},
      {{"--rename-normalized-file", "enabled", "disabled"}, "rename=off", ""},
      {{"--export-folder-path"}, "", ""},
      {{"--export-folder-path="}, "", "Path is empty\n"},
      {{"--normalize-folder-path", "/a/", "/b/"}, "normalizeFolder=/b", ""},
      {{"--preset-import-path", "/p/x.preset/"}, "import=/p/x.preset", ""},
  };
  // The failure messages use the first argument as the row's name, so a row needs at least one.
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"--input-file-path", "/x.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Parsed p = Read(args);
    EXPECT_TRUE(p.ok) << c.args[0];
    EXPECT_EQ(ChangedFields(p.options), c.changed) << c.args[0];
    EXPECT_EQ(p.printed, c.printed) << c.args[0];
    // The input stays the same in each row, which shows that surplus values did not spill over
    // into it.
    EXPECT_EQ(p.options.inputFilePaths, (std::vector<std::string>{"/x.wav"})) << c.args[0];
  }
}

// Compares one command line with and without an unknown option: without it the path warnings
// appear in reading order, with it they do not appear at all.
TEST(ReadOptionsTest, PathWarningsComeInReadingOrder)
{
  // The options are read in a fixed order, whatever order they were typed in.
  const std::string dir = vtrtest::MakeTempDir("cli-order");
  ASSERT_FALSE(dir.empty());
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  // The unknown option is given twice but must be reported once, and no relative path may warn:
  // unknown names are refused before the paths are read.
  const Parsed p = Read({"--preset-import-path", "i.preset", "--export-folder-path", "e", "--normalize-folder-path", "n",
                         "--input-file-path", "a.wav", "--repeat-me", "x", "--repeat-me", "y"});
  const Parsed known = Read({"--preset-import-path", "i.preset", "--export-folder-path", "e", "--normalize-folder-path", "n",
                             "--input-file-path", "a.wav"});
  // Both calls needed the temporary folder as the current one; it is left before any check can end
  // the test.
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.printed, "Unknown option: --repeat-me\n");
  ASSERT_TRUE(known.ok);
  std::string expected;
  // Input, normalise folder, export folder, preset import: the typed order was the preset import
  // first and the input last.
  for (const char* name : {"a.wav", "n", "e", "i.preset"})
    expected += std::string("Relative paths are not allowed: ") + name + "\nPath will be normalized to: " + dir + "/" + name + "\n";
  EXPECT_EQ(known.printed, expected);
  EXPECT_EQ(known.options.exportFolderPath, dir + "/e");
  EXPECT_EQ(known.options.presetImportPath, dir + "/i.preset");
}

// Values pile up as dropped across repeats: B replaces A, then C replaces B, so the one warning
// lists "A B" in the order they were typed.
TEST(ReadOptionsTest, RepeatedOptionsWarnOfDroppedValues)
{
  CommandLineEntry entry;
  CommandLineOptions options;
  CapturedCommandLineOutput out;
  // Calls the reader directly because the helper above does not hand back the warnings.
  ASSERT_TRUE(ReadOptions(entry, options,
                          {"vtr2", "--preset-name", "A", "--input-file-path", "/a.wav", "--preset-name", "B",
                           "--export", "--export", "--preset-name=C", "--help"},
                          out));
  EXPECT_EQ(options.presetName, "C");
  // The warning is kept out of the ordinary output, and it does not make the call fail.
  EXPECT_EQ(out.Text(), "");
  // A repeated flag dropped no values and is not warned of.
  EXPECT_EQ(out.Warnings(),
            "Warning: --preset-name was given more than once; only its last values are used. Ignored: A B\n");
}
