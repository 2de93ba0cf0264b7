/*
 * Builds the paths of the normalised WAV outputs from the source paths, their channel labels and a
 * summary of the measurement. A source is split into folder and base name, then joined again with
 * summary and label; the summary is shortened until the names of the set fit. The finished paths
 * then go through MakeUniqueOutputSet, which looks for a number that is free both on disk and in
 * the caller's set of taken names. The fit tests use the same joining code with an empty summary,
 * so they judge the shortest name that can come out. Apart from creating the "Normalized" folder,
 * nothing is written to disk here.
 */
#include "meter/analysis/normalization/NormalizedOutputNaming.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/io/AudioFileReader.h"

namespace {


// A parameter the meter does not have counts as off.
bool ParamOn(IPlugBase& meter, int index)
{
  const IParam* p = meter.GetParam(index);
  return p && p->GetBool();
}

// Position of the extension's dot in the file-name part, or npos.
size_t ExtensionDot(const std::string& path)
{
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/a.b/Mix" has no extension, and cutting at
  // that dot would destroy the path.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// Keeps the closing slash, so that FolderOf + NameOf gives the path back; a bare file name has an
// empty folder.
std::string FolderOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The source's name without its channel label and extension.
std::string BaseOf(const std::string& source, const std::string& rawLabel)
{
  std::string base = ReplaceFileExtension(source, rawLabel);
  const size_t dot = ExtensionDot(base);
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

// The summary as it may go into a name, longest first: whole, without the channel part,
// the loudness alone, nothing.
std::vector<std::string> SummaryForms(const std::string& summary)
{
  // "Integrated -23.0 LUFS, True Peak -1.0 dB, Channel Stereo" gives itself, then the text up to
  // "-1.0 dB", then "Integrated -23.0 LUFS", then "". The searched words must stay in step with
  // MakeResultSummary.
  std::vector<std::string> forms{summary};
  size_t channel = summary.find(", Channel ");
  if (channel == std::string::npos) channel = summary.find(", Multi-Mono");
  if (channel != std::string::npos) forms.push_back(summary.substr(0, channel));
  const size_t first = summary.find(", ");
  // When the channel part follows the first comma, that cut was already added above.
  if (first != std::string::npos && first != channel) forms.push_back(summary.substr(0, first));
  // An empty summary is its own last form, so the list holds at least one entry and ends with an
  // empty one.
  if (!summary.empty()) forms.push_back(std::string());
  return forms;
}

// The base name and its ending: " (summary)label.wav". A multi-mono channel whose base ends in
// the set's separator ("Mix." of "Mix.L.wav") keeps separator and label together at the end,
// "Mix (summary).L.wav", so that the outputs are matched as a set again.
std::string OutputName(std::string base, const std::string& summary, const std::string& label)
{
  std::string separator;
  // Without a label the closing "." or "-" is an ordinary part of the name and stays before the
  // summary.
  if (!label.empty() && !base.empty() && (base.back() == '.' || base.back() == '-'))
  {
    separator.assign(1, base.back());
    base.pop_back();
  }
  return base + (summary.empty() ? std::string() : " (" + summary + ")") + separator + label + ".wav";
}

// Lengths are bytes, not characters, and room is kept for the number that NumberedOutputPath may
// add later.
bool NameFits(const std::string& name)
{
  return name.size() + kUniqueOutputSuffixBytes <= kMaxOutputNameBytes;
}

// The folder part (with its closing "/") an output of the source goes to; "" for a chosen
// folder that is not one.
std::string OutputFolderOf(const std::string& source, const std::string& folder)
{
  if (folder.empty() || folder == kNormalizeFolderCurrent) return FolderOf(source);
  if (folder == kNormalizeFolderSubdir) return FolderOf(source) + "Normalized/";
  // "/out//" becomes "/out/", while the root stays "/" and does not turn into "//".
  std::string custom = folder;
  while (custom.size() > 1 && custom.back() == '/') custom.pop_back();
  return custom == "/" ? custom : custom + "/";
}

bool PathFits(const std::string& folderPart, const std::string& name)
{
  return folderPart.size() + name.size() + kUniqueOutputSuffixBytes <= kMaxOutputPathBytes;
}

}  // namespace

// Tests the names without any summary: when this is false, dropping the measurement from the name
// does not help either. A source beyond the end of labels has no label.
bool OutputNamesFit(const std::vector<std::string>& sources, const std::vector<std::string>& labels)
{
  for (size_t s = 0; s < sources.size(); ++s)
  {
    std::string label = s < labels.size() ? labels[s] : std::string();
    // The base is taken with the raw label, before cleaning, because a cleaned label may differ
    // from the text in the source's name.
    const std::string base = BaseOf(sources[s], label);
    StripIllegalFileNameChars(label);
    if (!NameFits(OutputName(NameOf(base), std::string(), label))) return false;
  }
  return true;
}

// Like OutputNamesFit, but for the whole path, with the folder worked out separately for each
// source.
bool OutputPathsFit(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                    const std::string& folder)
{
  for (size_t s = 0; s < sources.size(); ++s)
  {
    std::string label = s < labels.size() ? labels[s] : std::string();
    const std::string base = BaseOf(sources[s], label);
    StripIllegalFileNameChars(label);
    if (!PathFits(OutputFolderOf(sources[s], folder), OutputName(NameOf(base), std::string(), label))) return false;
  }
  return true;
}

std::string MakeResultSummary(const MeasuredLoudness& m, const std::string& layoutDisplayName, bool multiMono, bool dial,
                              bool lkfs)
{
  // The channel part goes last in the summary because SummaryForms shortens from the end and finds
  // it by these words.
  const std::string channel = multiMono ? std::string("Multi-Mono") : "Channel " + layoutDisplayName;
  const char* unit = lkfs ? "LKFS" : "LUFS";
  if (dial)
    return PrintfToString("Integrated DIAL %.1f %s, True Peak %.1f dB, %s", RoundForText(m.dialIntegrated), unit,
                          RoundForText(m.truePeakMax), channel.c_str());
  return PrintfToString("Integrated %.1f %s, True Peak %.1f dB, %s", RoundForText(m.integrated), unit, RoundForText(m.truePeakMax),
                        channel.c_str());
}

std::string MakeResultSummary(IPlugBase& meter, const LoudnessEngine& engine, ChannelLayoutId layout, bool multiMono)
{
  return MakeResultSummary(ReadMeasuredLoudness(engine), LayoutDisplayName(meter, layout), multiMono,
                           ParamOn(meter, ParameterIndex::DialReadouts), ParamOn(meter, ParameterIndex::LkfsUnit));
}

// The link itself is examined, not its target, so a dangling symbolic link also counts as taken.
bool OutputPathTaken(const std::string& path)
{
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(path, ec);
  // The error code can be set for a path that simply does not exist, which is free. Any other
  // error counts as taken, so that a file which cannot be examined is not chosen as an output.
  if (ec) return st.type() != std::filesystem::file_type::not_found;
  return std::filesystem::exists(st);
}

// For "/a/Mix.L.wav" and label "L" the ending "L.wav" has 5 of the 12 bytes, so the separator is
// at 12 - 5 - 1 = 6 and number 1 gives "/a/Mix (1).L.wav". Otherwise the number goes before the
// extension, or at the end if there is none.
size_t OutputNumberPosition(const std::string& path, const std::string& label)
{
  const std::string ending = label + ".wav";
  const size_t name = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  // The 2 stands for the separator and at least one byte of base name before it.
  if (!label.empty() && path.size() >= name + ending.size() + 2 &&
      path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
  {
    const size_t separator = path.size() - ending.size() - 1;
    if (path[separator] == '.' || path[separator] == '-') return separator;
  }
  const size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path.size() : dot;
}

std::string NumberedOutputPath(const std::string& path, size_t position, int n)
{
  if (n == 0) return path;
  // substr throws when the position lies beyond the end of the string.
  position = std::min(position, path.size());
  return path.substr(0, position) + " (" + std::to_string(n) + ")" + path.substr(position);
}

// A set of one, numbered before the extension; path is unchanged when no number is free.
bool MakeUniqueOutputPath(std::string& path, std::set<std::string>& taken)
{
  std::vector<std::string> one{path};
  if (!MakeUniqueOutputSet(one, {OutputNumberPosition(path, std::string())}, taken)) return false;
  path = one.front();
  return true;
}

bool MakeUniqueOutputSet(std::vector<std::string>& paths, const std::vector<size_t>& positions,
                         std::set<std::string>& taken)
{
  auto positionOf = [&](size_t i) {
    return i < positions.size() ? positions[i] : OutputNumberPosition(paths[i], std::string());
  };
  const std::set<std::string> distinct(paths.begin(), paths.end());
  if (distinct.size() != paths.size())
  {
    // Two outputs of one name (two sources of one name into one folder) can share no number:
    // each takes its own.
    std::vector<std::string> each = paths;
    // Two outputs "Mix.wav" become "Mix.wav" and "Mix (1).wav", as the first is in taken when the
    // second is tried. A set of one has no duplicates, so the recursion goes one level deep.
    // Results are gathered in a copy, which leaves paths unchanged on failure.
    for (size_t i = 0; i < each.size(); ++i)
    {
      std::vector<std::string> one{each[i]};
      if (!MakeUniqueOutputSet(one, {positionOf(i)}, taken)) return false;
      each[i] = one.front();
    }
    paths = each;
    return true;
  }
  std::vector<std::string> candidates(paths.size());
  // Number 0 tries the plain names. If "Mix.L.wav" is free but "Mix.R.wav" exists, both move on to
  // "(1)".
  for (int n = 0; n <= 65535; ++n)
  {
    bool free = true;
    for (size_t i = 0; i < paths.size() && free; ++i)
    {
      candidates[i] = NumberedOutputPath(paths[i], positionOf(i), n);
      // Names already handed out may not exist on disk yet, so both places are checked.
      free = !taken.count(candidates[i]) && !OutputPathTaken(candidates[i]);
    }
    if (!free) continue;
    paths = candidates;
    taken.insert(candidates.begin(), candidates.end());
    return true;
  }
  return false;
}

std::vector<std::string> MakeOutputPaths(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                                         const std::string& folder, const std::string& summary, bool withMeasurements)
{
  std::vector<std::string> out;
  const bool current = folder.empty() || folder == kNormalizeFolderCurrent;
  const bool subdir = folder == kNormalizeFolderSubdir;
  std::string custom;
  if (!current && !subdir)
  {
    // A chosen folder must already exist, otherwise the result is empty; only the "Normalized"
    // folder is created on demand.
    if (!IsDirectory(folder)) return {};
    custom = folder;
    while (custom.size() > 1 && custom.back() == '/') custom.pop_back();
    if (custom != "/") custom += "/";
  }

  const std::string folderPart = sources.empty() ? std::string() : OutputFolderOf(sources.front(), folder);
  // Cleaned before the forms are made, so that the lengths tested are those of the text finally
  // used.
  std::string cleanSummary = summary;
  StripIllegalFileNameChars(cleanSummary);
  // A long source name leaves less room for the measurement in the name: the longest form of
  // it that keeps every name of the set within the file system's limit is used, the same for
  // the whole set.
  const std::vector<std::string> forms = SummaryForms(cleanSummary);
  size_t form = 0;
  if (withMeasurements)
  {
    // The form index only moves forward: a shorter form chosen for a later source also fits the
    // earlier ones. The last form is taken without a test.
    for (size_t s = 0; s < sources.size(); ++s)
    {
      std::string label = s < labels.size() ? labels[s] : std::string();
      const std::string name = NameOf(BaseOf(sources[s], label));
      StripIllegalFileNameChars(label);
      while (form + 1 < forms.size() &&
             (!NameFits(OutputName(name, forms[form], label)) || !PathFits(folderPart, OutputName(name, forms[form], label))))
        ++form;
    }
  }

  std::vector<size_t> positions;
  for (size_t s = 0; s < sources.size(); ++s)
  {
    const std::string& source = sources[s];
    std::string label = s < labels.size() ? labels[s] : std::string();
    StripIllegalFileNameChars(label);

    // The source without its channel label and extension.
    const std::string base = BaseOf(source, s < labels.size() ? labels[s] : std::string());

    std::string path;
    if (current)
      path = base;
    else if (subdir)
    {
      const std::string dir = FolderOf(source) + "Normalized";
      if (!IsDirectory(dir)) CreateFolder(dir);
      path = dir + "/" + NameOf(base);
    }
    else
      path = custom + NameOf(base);

    const size_t name = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    path = path.substr(0, name) + OutputName(path.substr(name), withMeasurements ? forms[form] : std::string(), label);
    // Found on the finished path, since the summary shifts the separator, and with the cleaned
    // label, which is the one the path ends in.
    positions.push_back(OutputNumberPosition(path, label));
    out.push_back(path);
  }
  // The files of a set take one number together, so that they stay one set.
  std::set<std::string> taken;
  MakeUniqueOutputSet(out, positions, taken);
  return out;
}

// A single file is passed as a set of one with an empty label, so its number goes before the
// extension.
std::vector<std::string> MakeOutputPaths(IPlugBase& meter, const AudioFileReader& reader, const std::string& folder,
                                         const std::string& summary)
{
  const bool with = ParamOn(meter, ParameterIndex::NormalizedFileNameWithMeasurements);
  if (reader.IsMultiMono()) return MakeOutputPaths(reader.Paths(), reader.Labels(), folder, summary, with);
  return MakeOutputPaths({reader.Path()}, {std::string()}, folder, summary, with);
}
