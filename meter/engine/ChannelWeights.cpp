/*
 * Turns each layout into per-channel weights and finds its left, right and centre channels.
 * BuildChannelWeights runs ChannelWeightsForLayout once per id and stores the results padded to 24
 * entries, so that Row can answer by index without comparing names. Rebuilding clears the rows, so
 * it must not run while another thread reads or holds a row.
 */
#include "meter/engine/ChannelWeights.h"

#include <cstring>

namespace
{
// Which channels of a layout are surround channels (+1.5 dB). This depends on the layout, not
// on the name alone: "Ls"/"Rs" are surrounds in "5.1 ITU" but front-side channels in "QUAD".
enum SurroundGroup : uint8_t
{
  // The values index kGroupNames, so both must keep the same order.
  kNone,
  kLsRs,
  kLssRss,
  kSlSr,
  kLmRm,
  kLwRwLssRss,
  kLsRsSlSr,
  kLsRsLwRw,
  kUpperLsRs,
  kFlFrSiLSiR,
};

// Indexed by layout id, ten per line, so it must stay in step with the layout table. Id 41 (6.0 ST
// MUSIC) is kSlSr: its Sl and Sr get the surround weight while its Ls and Rs keep 1.0.
constexpr uint8_t kSurroundGroupOfLayout[kChannelLayoutCount] = {
  /*  0 */ kNone, kNone, kLsRs, kLsRs, kLsRs, kLssRss, kLssRss, kLssRss, kLssRss, kLsRs,
  /* 10 */ kLsRs, kLssRss, kLssRss, kLssRss, kLssRss, kNone, kNone, kNone, kNone, kNone,
  /* 20 */ kNone, kNone, kNone, kNone, kNone, kLsRs, kNone, kLsRs, kLsRs, kLsRs,
  /* 30 */ kLsRs, kLsRs, kLsRs, kLsRs, kLsRs, kLsRs, kLsRs, kLsRs, kLsRs, kLsRs,
  /* 40 */ kLsRs, kSlSr, kLsRs, kLsRs, kSlSr, kLsRs, kLsRs, kLsRs, kLssRss, kSlSr,
  /* 50 */ kLsRs, kLsRs, kLmRm, kSlSr, kLsRs, kNone, kLsRs, kLssRss, kSlSr, kLmRm,
  /* 60 */ kSlSr, kLsRs, kLssRss, kLssRss, kLssRss, kLssRss, kLmRm, kSlSr, kLsRs, kLssRss,
  /* 70 */ kSlSr, kLssRss, kSlSr, kLsRs, kLssRss, kLmRm, kSlSr, kLsRs, kSlSr, kLsRs,
  /* 80 */ kLsRs, kSlSr, kSlSr, kLwRwLssRss, kLwRwLssRss, kSlSr, kLwRwLssRss, kSlSr, kLwRwLssRss, kLsRsSlSr,
  /* 90 */ kLsRsLwRw, kSlSr, kSlSr, kUpperLsRs, kLsRs, kFlFrSiLSiR, kLsRsSlSr,
};

// Names of each group, null-terminated lists.
constexpr const char* kGroupNames[][5] = {
  /* kNone       */ {nullptr},
  /* kLsRs       */ {"Ls", "Rs", nullptr},
  /* kLssRss     */ {"Lss", "Rss", nullptr},
  /* kSlSr       */ {"Sl", "Sr", nullptr},
  /* kLmRm       */ {"Lm", "Rm", nullptr},
  /* kLwRwLssRss */ {"Lw", "Rw", "Lss", "Rss", nullptr},
  /* kLsRsSlSr   */ {"Ls", "Rs", "Sl", "Sr", nullptr},
  /* kLsRsLwRw   */ {"Ls", "Rs", "Lw", "Rw", nullptr},
  /* kUpperLsRs  */ {"LS", "RS", nullptr},
  /* kFlFrSiLSiR */ {"FL", "FR", "SiL", "SiR", nullptr},
};

// Exact match, case included: the LS and RS of id 93 need kUpperLsRs because kLsRs would not find
// them.
bool SameName(const char* a, const char* b)
{
  return std::strcmp(a, b) == 0;
}

bool IsLfeName(const char* name)
{
  return SameName(name, "LFE") || SameName(name, "LFE1") || SameName(name, "LFE2");
}

// The id must be 0..96, as it indexes the group table unchecked; ChannelWeightsForLayout returns
// early for others.
bool IsSurroundOf(ChannelLayoutId id, const char* name)
{
  for (const char* const* n = kGroupNames[kSurroundGroupOfLayout[id]]; *n; ++n)
    if (SameName(*n, name))
      return true;
  return false;
}

int IndexOfName(const ChannelLayoutInfo& info, const char* name)
{
  for (int i = 0; i < info.channelCount; ++i)
    if (SameName(info.channelNames[i], name))
      return i;
  return -1;
}

// The row of an id that names no layout: its one unnamed channel counts at 1.0.
constexpr ChannelWeightRow kNoLayoutRow = {1.0};
} // namespace

std::vector<double> ChannelWeightsForLayout(ChannelLayoutId resolvedId)
{
  if (resolvedId == kChannelLayoutAutomatic)
    resolvedId = kChannelLayoutStereo;
  const ChannelLayoutInfo& info = ChannelLayoutInfoFor(resolvedId);
  std::vector<double> weights(static_cast<std::size_t>(info.channelCount), 1.0);
  if (!IsNamedChannelLayout(resolvedId))
    return weights;
  for (int i = 0; i < info.channelCount; ++i)
  {
    const char* name = info.channelNames[i];
    if (IsLfeName(name))
      weights[static_cast<std::size_t>(i)] = 0.0;
    else if (IsSurroundOf(resolvedId, name))
      weights[static_cast<std::size_t>(i)] = kSurroundChannelWeight;
  }
  return weights;
}

void BuildChannelWeights(ChannelWeightTable& table)
{
  table.rows.clear();
  table.rows.resize(kChannelLayoutCount);
  for (ChannelLayoutId id = 0; id < kChannelLayoutCount; ++id)
  {
    const std::vector<double> weights = ChannelWeightsForLayout(id);
    ChannelWeightRow& row = table.rows[static_cast<std::size_t>(id)];
    for (int i = 0; i < kMaxLayoutChannels; ++i)
      row[static_cast<std::size_t>(i)] = i < static_cast<int>(weights.size()) ? weights[static_cast<std::size_t>(i)] : 0.0;
  }
}

const ChannelWeightRow& ChannelWeightTable::Row(ChannelLayoutId resolvedId) const noexcept
{
  // An unresolved 1000 lands here too, unlike in ChannelWeightsForLayout, which reads it as
  // STEREO; a second channel would then weigh 0.0.
  if (resolvedId < 0 || static_cast<std::size_t>(resolvedId) >= rows.size())
    return kNoLayoutRow;
  return rows[static_cast<std::size_t>(resolvedId)];
}

DialogueChannelIndices DialogueChannelsForResolvedLayout(ChannelLayoutId resolvedId) noexcept
{
  if (resolvedId == kChannelLayoutAutomatic)
    resolvedId = kChannelLayoutStereo;
  // Handled before the name search, which would find the C of MONO at 0 and report it as centre.
  if (resolvedId == kChannelLayoutMono)
    return DialogueChannelIndices{0, -1, -1};
  if (!IsNamedChannelLayout(resolvedId))
    return DialogueChannelIndices{-1, -1, -1};
  const ChannelLayoutInfo& info = ChannelLayoutInfoFor(resolvedId);
  // Id 95 names its front channels FL, FR and FC, so L, R and C would all give -1; id 96 uses the
  // short names. In id 4, which starts L, C, R, the result is left 0, right 2, centre 1.
  const bool itu222 = resolvedId == 95;
  DialogueChannelIndices d;
  d.left = IndexOfName(info, itu222 ? "FL" : "L");
  d.right = IndexOfName(info, itu222 ? "FR" : "R");
  d.centre = IndexOfName(info, itu222 ? "FC" : "C");
  return d;
}
