// The export kinds as the user meets them agree: every kind of the EXPORT FILE FORMAT menu has
// a word in vtr2's --export-type list and that word exports it, and vtr2 lists no word the menu
// lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeCommandLineMeter.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineRun.h"
#include "meter/export/controls/ExportFileTypeMenu.h"

namespace {

// The words the help lists under --export-type.
std::vector<std::string> HelpTypeWords()
{
  FakeCommandLineMeter meter;
  const std::string help = BuildHelpText(&meter);
  const std::string heading = "--export-type \"type\" available options:\n\n";
  std::vector<std::string> words;
  size_t at = help.find(heading);
  if (at == std::string::npos)
    return words;
  at += heading.size();
  for (size_t end = help.find('\n', at); end != std::string::npos && end > at; end = help.find('\n', at))
  {
    words.push_back(help.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

TEST(ExportKindLists, EveryMenuKindHasAVtr2WordAndBack)
{
  ExportFileTypeDropDownMenu menu(nullptr, Rect(0, 0, 280, 30));
  std::vector<int> menuKinds;
  for (const DropDownMenuItem& item : menu.GetItems())
    if (!item.IsGroup())
      menuKinds.push_back(item.Id);
  ASSERT_FALSE(menuKinds.empty());

  std::vector<int> wordKinds;
  for (const std::string& word : HelpTypeWords())
  {
    const int kind = ExportKindOfTypeWord(word);
    EXPECT_GE(kind, 0) << "vtr2 lists " << word << " but does not take it";
    wordKinds.push_back(kind);
  }
  // The same kinds in the same order, each once.
  EXPECT_EQ(wordKinds, menuKinds);
  std::sort(menuKinds.begin(), menuKinds.end());
  EXPECT_EQ(std::adjacent_find(menuKinds.begin(), menuKinds.end()), menuKinds.end());
}

}  // namespace
