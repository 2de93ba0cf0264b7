#pragma once
// Matching the files of a multi-mono set (one mono WAV file per channel, named Mix.L.wav,
// Mix-R.wav, Mix.3.wav, Mix.L.001.wav ...) to the channels of a channel layout.
//
// Only the end of each text is looked at, so full paths may be passed. Matching is
// case-sensitive: the suffix is ".wav" in lower case. Every function is pure (no shared state)
// and may run on any thread; they allocate.
#include <string>
#include <vector>

#include "meter/engine/ChannelLayouts.h"

// The result of a match, owned by the caller. A new result has both lists empty and no mismatch.
struct MultiMonoMatch
{
  std::vector<std::string> files;         // the input names in the order assigned
  std::vector<std::string> channelNames;  // parallel to files: the channel name or number matched
  bool mismatch = false;                  // the number of entries differs from the number of files

  // True when the result can be used as a channel order: no mismatch, at least one entry and
  // both lists of the same length.
  bool IsValid() const { return !mismatch && !files.empty() && files.size() == channelNames.size(); }
};

// Returns true when name ends in separator + channelText + suffix, the separator being "." or
// "-" and the suffix ".wav" or, for a name whose eighth character from the end is ".", that
// four-character tag followed by ".wav" (Mix.L.001.wav carries the tag ".001"). The candidate must
// occur first at the very end of the name: a name in which it also occurs earlier does not match.
bool MatchMultiMonoName(const std::string& name, const std::string& channelText);

// Matches files to the channels of an already resolved layout (never 1000). When the number of
// files differs from the layout's channel count the layout becomes LayoutForChannelCount of the
// number of files. byChannel true: for each channel in order, every file that carries its name,
// or else its 1-based number, is appended for it (files come back in channel order; one file may
// be taken for several channels). byChannel false: the files keep their order and each is
// labelled with the first channel whose name or number it carries; a file matching none is left
// out. mismatch is set when the number of entries differs from the number of files.
MultiMonoMatch MatchMultiMonoFilesResolved(const std::vector<std::string>& files, ChannelLayoutId layout,
                                           bool byChannel);

// The same after resolving 1000 (automatic) through the plug-in (anything offering
// ResolveChannelLayout, as IPlugBase does).
template <ChannelLayoutResolver Plug>
MultiMonoMatch MatchMultiMonoFiles(Plug& plug, const std::vector<std::string>& files, ChannelLayoutId layout,
                                   bool byChannel)
{
  return MatchMultiMonoFilesResolved(files, ResolveLayoutThrough(plug, layout), byChannel);
}

// MatchMultiMonoFiles with byChannel true: the files put into channel order.
template <ChannelLayoutResolver Plug>
MultiMonoMatch MatchMultiMonoFilesByChannel(Plug& plug, const std::vector<std::string>& files,
                                            ChannelLayoutId layout)
{
  return MatchMultiMonoFiles(plug, files, layout, true);
}
