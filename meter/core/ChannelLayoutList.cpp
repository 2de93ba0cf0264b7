/*
 * Builds the rows of a layout list from a fixed table that decides order and grouping, while the
 * names are looked up through the plug-in at each call. ChannelLayoutRows walks the table and
 * takes its layout rows from ChannelLayoutRowOf, so a single row and the full list carry the same
 * text.
 */
#include "meter/core/ChannelLayoutList.h"

#include <initializer_list>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "meter/engine/ChannelLayouts.h"

namespace {

struct LayoutGroup {
  const char* title;
  // The braces of the namespace-scope table keep these id arrays alive as long as the table;
  // passing the list through a constructor would leave it dangling.
  std::initializer_list<int> ids;
};

// The list order of the layouts; every id 0..96 occurs once.
const LayoutGroup kLayoutGroups[] = {
    {"MONO-STEREO", {0, 1}},
    {"5.1 SURROUND", {2, 4, 3}},
    {"7.1 SURROUND", {7, 8, 5, 6, 51, 52, 55, 11, 9, 10, 56, 53, 54}},
    {"7.1.2 DOLBY ATMOS", {61, 59, 13, 14, 12, 60}},
    {"7.1.4 DOLBY ATMOS", {63, 64, 66, 65, 68, 67}},
    {"OTHER CHANNEL CONFIGURATIONS",
     {18, 16, 15, 17, 20, 19, 21, 22, 23, 24, 26, 25, 29, 27, 28, 30, 33, 34, 32, 31, 37, 36, 35,
      38, 39, 40, 41, 43, 42, 45, 44, 46, 48, 47, 49, 50, 57, 58, 62, 69, 70, 74, 75, 71, 73, 72,
      77, 76, 80, 79, 78, 81, 83, 86, 87, 82, 84, 85, 90, 88, 89, 91, 92, 93, 94, 95, 96}},
};

}  // namespace

ChannelLayoutRow ChannelLayoutRowOf(IPlugBase& plug, int id) {
  const std::string display = LayoutDisplayName(plug, id);
  const std::vector<std::string> names = ChannelNamesForLayout(plug, id);
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    // A layout without channel names gives "Name - ()".
    if (i) joined += ",";
    joined += names[i];
  }
  ChannelLayoutRow row;
  row.label = display + " - (" + joined + ")";
  row.shortLabel = display;
  row.id = id;
  return row;
}

std::vector<ChannelLayoutRow> ChannelLayoutRows(IPlugBase& plug) {
  std::vector<ChannelLayoutRow> rows;
  for (const LayoutGroup& group : kLayoutGroups) {
    ChannelLayoutRow header;
    header.label = header.shortLabel = group.title;
    header.isGroup = true;
    rows.push_back(header);
    for (int id : group.ids) rows.push_back(ChannelLayoutRowOf(plug, id));
  }
  return rows;
}
