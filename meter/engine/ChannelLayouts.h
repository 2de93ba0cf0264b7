#pragma once
// The fixed table of the 97 named channel layouts and the lookups every part of the meter uses:
// how many channels a layout has, what each channel is called (in channel order), what the
// layout is called on screen, and which layout a bare channel count stands for.
//
// A ChannelLayoutId is stored as a parameter value, so the numbering never changes:
//   0..96  a named layout of the table;
//   1000   automatic: resolved through the plug-in's AutoLayoutId (its -1 means STEREO);
//   other  names no layout: empty display name, exactly one channel with an empty name.
//
// The table is constant static data; every lookup is pure and may run on any thread. The
// functions returning std::string / std::vector allocate (GUI and worker use); the
// ChannelLayoutInfo accessors return static data and never allocate (audio-thread safe).
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

using ChannelLayoutId = int32_t;

inline constexpr ChannelLayoutId kChannelLayoutMono = 0;
inline constexpr ChannelLayoutId kChannelLayoutStereo = 1;
inline constexpr ChannelLayoutId kChannelLayoutAutomatic = 1000;
// Number of named layouts (ids 0 .. kChannelLayoutCount - 1).
inline constexpr int kChannelLayoutCount = 97;
// The largest channel count of any layout.
inline constexpr int kMaxLayoutChannels = 24;

// One row of the layout table, static data. For an id that names no layout the record has an
// empty display name and one channel whose name is empty.
struct ChannelLayoutInfo
{
  const char* displayName;         // never null
  int channelCount;                // 1..24
  const char* const* channelNames; // channelCount entries, never null
};

// Returns true when id is one of the 97 named layouts (0..96). Any thread.
bool IsNamedChannelLayout(ChannelLayoutId id) noexcept;

// Maps the result of a plug-in's AutoLayoutId to a layout id: -1 (no layout for the host's
// arrangement) becomes STEREO (1), anything else passes unchanged. Any thread.
ChannelLayoutId LayoutFromAutoLayoutResult(int32_t autoLayoutResult) noexcept;

// The default layout for a bare channel count: 1 MONO, 2 STEREO, 3 LCR, 4 QUAD, 5 "5.0 PT",
// 6 "5.1 ITU", 7 "6.1 PT", 8 "7.1 DTS 2", 9 "7.0.2 PT", 10 "7.1.2 LR", 11 "6.1.4 ITU",
// 12 "7.1.4 ITU 1", 13 "9.0.4 PT", 14 "7.1.6 ITU", 15 "9.0.6 PT", 16 "9.1.6 PT", 24 "22.2 ITU";
// every other count (0, 17..23, 25 and more, negative) STEREO. Pure, any thread.
ChannelLayoutId LayoutForChannelCount(int count) noexcept;

// ---- Lookups by an already resolved id (no plug-in needed) ---------------------------------
// An id of 1000 given to these is resolved as the plug-in base does without an override
// (AutoLayoutId returns -1): STEREO. Every other id is used as it is.

// Static record of the layout; never allocates, never fails, any thread (audio included).
const ChannelLayoutInfo& ChannelLayoutInfoFor(ChannelLayoutId resolvedId) noexcept;
// Channel names in channel order; one empty string for an id that names no layout.
std::vector<std::string> ChannelNamesForResolvedLayout(ChannelLayoutId resolvedId);
// Display name; "" for an id that names no layout.
std::string ResolvedLayoutDisplayName(ChannelLayoutId resolvedId);
// Number of channels (length of the name list): 1 for an id that names no layout.
int ChannelCountForResolvedLayout(ChannelLayoutId resolvedId) noexcept;

// ---- Lookups through a plug-in ---------------------------------------------------------------
// The plug-in argument only serves to resolve 1000: it must offer
// ResolveChannelLayout(ChannelLayoutId) -> ChannelLayoutId (IPlugBase does: AutoLayoutId of the
// host layout value, -1 meaning STEREO). Other ids pass unchanged, so an id that names no
// layout is never mapped to a layout. Any thread; the host layout value is read without a lock.
template <typename Plug>
concept ChannelLayoutResolver = requires(Plug& plug, ChannelLayoutId id) {
  { plug.ResolveChannelLayout(id) } -> std::convertible_to<ChannelLayoutId>;
};

// Returns id when it is not 1000, else the plug-in's resolution of it.
template <ChannelLayoutResolver Plug>
ChannelLayoutId ResolveLayoutThrough(Plug& plug, ChannelLayoutId id)
{
  return id == kChannelLayoutAutomatic ? static_cast<ChannelLayoutId>(plug.ResolveChannelLayout(id)) : id;
}

// The channel names of the resolved layout, in channel order (a new vector owned by the
// caller); for an id that names no layout a vector holding one empty string.
template <ChannelLayoutResolver Plug>
std::vector<std::string> ChannelNamesForLayout(Plug& plug, ChannelLayoutId id)
{
  return ChannelNamesForResolvedLayout(ResolveLayoutThrough(plug, id));
}

// The display name of the resolved layout; "" for an id that names no layout.
template <ChannelLayoutResolver Plug>
std::string LayoutDisplayName(Plug& plug, ChannelLayoutId id)
{
  return ResolvedLayoutDisplayName(ResolveLayoutThrough(plug, id));
}

// The number of names ChannelNamesForLayout returns for the same arguments (1 for an id that
// names no layout).
template <ChannelLayoutResolver Plug>
int ChannelCountForLayout(Plug& plug, ChannelLayoutId id)
{
  return ChannelCountForResolvedLayout(ResolveLayoutThrough(plug, id));
}
