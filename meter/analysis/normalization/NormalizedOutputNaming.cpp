#include "meter/analysis/normalization/NormalizedOutputNaming.h"

#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/TextHelpers.h"
#include "meter/core/ParameterTable.h"
#include "meter/analysis/io/AudioFileReader.h"

namespace {


bool ParamOn(IPlugBase& meter, int index)
{
  const IParam* p = meter.GetParam(index);
  return p && p->GetBool();
}

// Position of the extension's dot in the file-name part, or npos.
size_t ExtensionDot(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

std::string FolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
  const size_t slash = path.find_last_of("/\\");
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
  std::vector<std::string> forms{summary};
  size_t channel = summary.find(", Channel ");
  if (channel == std::string::npos) channel = summary.find(", Multi-Mono");
  if (channel != std::string::npos) forms.push_back(summary.substr(0, channel));
  const size_t first = summary.find(", ");
  if (first != std::string::npos && first != channel) forms.push_back(summary.substr(0, first));
  if (!summary.empty()) forms.push_back(std::string());
  return forms;
}

std::string NameEnding(const std::string& summary, const std::string& label)
{
  return (summary.empty() ? std::string() : " (" + summary + ")") + label + ".wav";
}

bool NameFits(const std::string& name)
{
  return name.size() + kUniqueOutputSuffixBytes <= kMaxOutputNameBytes;
}

}  // namespace

bool OutputNamesFit(const std::vector<std::string>& sources, const std::vector<std::string>& labels)
{
  for (size_t s = 0; s < sources.size(); ++s)
  {
    std::string label = s < labels.size() ? labels[s] : std::string();
    const std::string base = BaseOf(sources[s], label);
    StripIllegalFileNameChars(label);
    if (!NameFits(NameOf(base) + NameEnding(std::string(), label))) return false;
  }
  return true;
}

std::string MakeResultSummary(const MeasuredLoudness& m, const std::string& layoutDisplayName, bool multiMono, bool dial,
                              bool lkfs)
{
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

bool OutputPathTaken(const std::string& path)
{
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(path, ec);
  if (ec) return st.type() != std::filesystem::file_type::not_found;
  return std::filesystem::exists(st);
}

bool MakeUniqueOutputPath(std::string& path, std::set<std::string>& taken)
{
  const size_t dot = ExtensionDot(path);
  const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  for (int n = 0; n <= 65535; ++n)
  {
    const std::string candidate = n == 0 ? path : stem + " (" + std::to_string(n) + ")" + ext;
    if (taken.count(candidate) || OutputPathTaken(candidate)) continue;
    path = candidate;
    taken.insert(candidate);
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
    if (!IsDirectory(folder)) return {};
    custom = folder;
    while (custom.size() > 1 && custom.back() == '/') custom.pop_back();
    if (custom != "/") custom += "/";
  }

  std::string cleanSummary = summary;
  StripIllegalFileNameChars(cleanSummary);
  // A long source name leaves less room for the measurement in the name: the longest form of
  // it that keeps every name of the set within the file system's limit is used, the same for
  // the whole set.
  const std::vector<std::string> forms = SummaryForms(cleanSummary);
  size_t form = 0;
  if (withMeasurements)
  {
    for (size_t s = 0; s < sources.size(); ++s)
    {
      std::string label = s < labels.size() ? labels[s] : std::string();
      const std::string name = NameOf(BaseOf(sources[s], label));
      StripIllegalFileNameChars(label);
      while (form + 1 < forms.size() && !NameFits(name + NameEnding(forms[form], label))) ++form;
    }
  }

  std::set<std::string> taken;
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

    path += NameEnding(withMeasurements ? forms[form] : std::string(), label);
    MakeUniqueOutputPath(path, taken);
    out.push_back(path);
  }
  return out;
}

std::vector<std::string> MakeOutputPaths(IPlugBase& meter, const AudioFileReader& reader, const std::string& folder,
                                         const std::string& summary)
{
  const bool with = ParamOn(meter, ParameterIndex::NormalizedFileNameWithMeasurements);
  if (reader.IsMultiMono()) return MakeOutputPaths(reader.Paths(), reader.Labels(), folder, summary, with);
  return MakeOutputPaths({reader.Path()}, {std::string()}, folder, summary, with);
}
