#pragma once
// Per-layout channel weights (the amplitude factor of each channel's K-weighted sample before
// squaring: 1.0, 0.0 for LFE channels, +1.5 dB for the surround channels of the layout) and the
// left/right/centre channel positions that the dialogue detection listens to.
#include <array>
#include <cstdint>
#include <vector>

#include "meter/engine/ChannelLayouts.h"

// +1.5 dB in amplitude: the double nearest to 10^(1.5/20).
inline constexpr double kSurroundChannelWeight = 1.1885022274370185;

// The weights of one layout: entry i is the weight of channel i; entries at and beyond the
// layout's channel count are 0.0.
using ChannelWeightRow = std::array<double, kMaxLayoutChannels>;

// 97 rows, row r belonging to ChannelLayoutId r. Built once (BuildChannelWeights) when the
// engine is constructed, read-only afterwards: the audio thread reads it without a lock.
struct ChannelWeightTable
{
  std::vector<ChannelWeightRow> rows;

  // Returns the row of a named layout (0..96). For any other id (an id that names no layout,
  // or an unresolved 1000) returns the row of a layout-less id: its one unnamed channel
  // weighs 1.0, the rest 0.0. Never indexes outside the table (an empty table also gives the
  // layout-less row). No allocation, any thread once the table is built.
  const ChannelWeightRow& Row(ChannelLayoutId resolvedId) const noexcept;
};

// Empties the table and builds all 97 rows. State after: table.rows.size() == 97. Called by
// the engine constructor (allocates; not for the audio thread).
void BuildChannelWeights(ChannelWeightTable& table);

// The weight list of one layout, one value per channel of ChannelLayoutInfoFor(id) (for an id
// that names no layout: {1.0}). Pure, any thread.
std::vector<double> ChannelWeightsForLayout(ChannelLayoutId resolvedId);

// Positions (from 0) of a layout's left, right and centre channels; -1 where it has none.
struct DialogueChannelIndices
{
  int32_t left = -1;
  int32_t right = -1;
  int32_t centre = -1;

  bool operator==(const DialogueChannelIndices&) const = default;
};

// Dialogue channels of a resolved id: MONO (0) gives left 0 (its "C" is handed over as the left
// channel), right and centre -1; ids 1..96 the indices of "L", "R", "C" ("FL", "FR", "FC" in
// 22.2 ITU, id 95), -1 for a name the layout lacks; any other id (-1, -1, -1). An id of 1000 is
// taken as STEREO, as the plug-in base resolves it. Pure, no allocation, any thread.
DialogueChannelIndices DialogueChannelsForResolvedLayout(ChannelLayoutId resolvedId) noexcept;

// Resolves 1000 through the plug-in first (see ChannelLayouts.h), then as above. Runs where the
// meter's parameter handler runs (GUI thread, or the audio thread when the automatic layout
// changes); no allocation.
template <ChannelLayoutResolver Plug>
DialogueChannelIndices DialogueChannelsForLayout(Plug& plug, ChannelLayoutId id)
{
  return DialogueChannelsForResolvedLayout(ResolveLayoutThrough(plug, id));
}
