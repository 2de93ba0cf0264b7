#pragma once
// The rows of a channel-configuration list, without a window: six group headers
// ("MONO-STEREO" ... "OTHER CHANNEL CONFIGURATIONS") and under them one row per named layout
// (97), whose label reads "<display name> - (<channel names joined by ",">)" and whose short
// label is the display name. The AUTO row (id 1000) is the caller's.
//
// Any thread that may read the plug-in's channel layout (allocates).
#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;

struct ChannelLayoutRow {
  std::string label;
  std::string shortLabel;
  int32_t id = -1;  // the layout id; -1 for a group header
  bool isGroup = false;
};

// The row of one layout id.
ChannelLayoutRow ChannelLayoutRowOf(IPlugBase& plug, int id);
// The six groups and 97 layout rows in list order.
std::vector<ChannelLayoutRow> ChannelLayoutRows(IPlugBase& plug);
