/*
 * Pairs the files of a one-file-per-channel set with channels by testing how their paths end.
 * MatchMultiMonoFilesResolved settles on a layout that fits the file count, takes its channel
 * names and runs MatchMultiMonoName on pairs of file and channel, trying the name before the
 * number. Neither function keeps state between calls.
 */
#include "meter/analysis/io/MultiMonoMatch.h"

namespace {
constexpr const char* kSeparators[] = {".", "-"};
constexpr const char* kSuffix = ".wav";
}  // namespace

bool MatchMultiMonoName(const std::string& name, const std::string& channelText)
{
  std::vector<std::string> suffixes{kSuffix};
  const size_t n = name.size();
  // Mix.L.001.wav has 13 characters, so the dot at index 5 adds .001.wav as a second suffix to
  // try.
  if (n >= 9 && name[n - 8] == '.') suffixes.push_back(name.substr(n - 8, 4) + kSuffix);

  for (const std::string& suffix : suffixes)
  {
    for (const char* separator : kSeparators)
    {
      const std::string candidate = separator + channelText + suffix;
      // Without this the subtraction below would wrap: a candidate one character longer than the
      // name gives npos, which equals the result of a failed find and would count as a match.
      if (candidate.size() > n) continue;
      // The first occurrence must be the one at the end, so a candidate that also appears
      // earlier (in a folder name, say) does not count.
      if (name.find(candidate) == n - candidate.size()) return true;
    }
  }
  return false;
}

MultiMonoMatch MatchMultiMonoFilesResolved(const std::vector<std::string>& files, ChannelLayoutId layout,
                                           bool byChannel)
{
  if (static_cast<size_t>(ChannelCountForResolvedLayout(layout)) != files.size())
    layout = LayoutForChannelCount(static_cast<int>(files.size()));
  const std::vector<std::string> names = ChannelNamesForResolvedLayout(layout);

  MultiMonoMatch result;
  auto append = [&result](const std::string& file, const std::string& label) {
    result.files.push_back(file);
    result.channelNames.push_back(label);
  };

  if (byChannel)
  {
    for (size_t i = 0; i < names.size(); ++i)
    {
      const std::string number = std::to_string(i + 1);
      for (const std::string& f : files)
      {
        if (MatchMultiMonoName(f, names[i]))
          append(f, names[i]);
        else if (MatchMultiMonoName(f, number))
          append(f, number);
      }
    }
  }
  else
  {
    // The breaks give a file at most one entry, so in this mode a mismatch means that some file
    // matched no channel.
    for (const std::string& f : files)
    {
      for (size_t i = 0; i < names.size(); ++i)
      {
        const std::string number = std::to_string(i + 1);
        if (MatchMultiMonoName(f, names[i]))
        {
          append(f, names[i]);
          break;
        }
        if (MatchMultiMonoName(f, number))
        {
          append(f, number);
          break;
        }
      }
    }
  }
  result.mismatch = result.files.size() != files.size();
  return result;
}
