/*
 * Holds the channel layouts as compile-time data and answers lookups on them by id. The rows in
 * kLayoutRows are written by hand with names only; MakeInfos derives each channel count from its
 * row, so a count can't drift from the names. The accessors for names, display name and count all
 * go through ChannelLayoutInfoFor, which decides what an automatic or unknown id gives, so the
 * three agree for the same id. Nothing here changes at run time, so no call has to come first.
 */
#include "meter/engine/ChannelLayouts.h"

#include <array>

namespace
{
// A row takes room for the largest layout whatever its size. Names left out of a row's braces
// become null pointers by aggregate initialization, and that null is the end mark CountNames looks
// for. A row with 24 names has no such mark, so the bound must be checked too.
struct LayoutRow
{
  const char* displayName;
  const char* names[kMaxLayoutChannels]; // channel order; unused entries null
};

// The 97 named layouts. The numbering is stored in presets and states: never reorder.
// Two names carry a trailing blank on purpose (id 32 "Rtm ", id 43 "Cs "): they are shown,
// compared and written into multi-mono file names that way.
constexpr LayoutRow kLayoutRows[kChannelLayoutCount] = {
    /*  0 */ {"MONO", {"C"}},
    /*  1 */ {"STEREO", {"L", "R"}},
    /*  2 */ {"5.1 DTS", {"L", "R", "Ls", "Rs", "C", "LFE"}},
    /*  3 */ {"5.1 ITU", {"L", "R", "C", "LFE", "Ls", "Rs"}},
    /*  4 */ {"5.1 FILM", {"L", "C", "R", "Ls", "Rs", "LFE"}},
    /*  5 */ {"7.1 DTS 1", {"L", "C", "R", "Lss", "Rss", "Lrs", "Rrs", "LFE"}},
    /*  6 */ {"7.1 DTS 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"}},
    /*  7 */ {"7.1 DOLBY 1", {"L", "C", "R", "Lss", "Rss", "Lb", "Rb", "LFE"}},
    /*  8 */ {"7.1 DOLBY 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lb", "Rb"}},
    /*  9 */ {"7.1 SDDS 1", {"L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"}},
    /* 10 */ {"7.1 SDDS 2", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
    /* 11 */ {"7.1 NM", {"L", "R", "C", "LFE", "Lsr", "Rsr", "Lss", "Rss"}},
    /* 12 */ {"7.1.2 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Lts", "Rts"}},
    /* 13 */ {"7.1.2 LR", {"L", "R", "C", "LFE", "Lss", "Rss", "Lsr", "Rsr", "Lts", "Rts"}},
    /* 14 */ {"7.1.2 NM", {"L", "R", "C", "LFE", "Lsr", "Rsr", "Lss", "Rss", "Lts", "Rts"}},
    /* 15 */ {"LRC", {"L", "R", "C"}},
    /* 16 */ {"LCR", {"L", "C", "R"}},
    /* 17 */ {"LRS", {"L", "C", "S"}},
    /* 18 */ {"CLR", {"C", "L", "R"}},
    /* 19 */ {"ST MUSIC", {"L", "R", "LFE", "S"}},
    /* 20 */ {"ST CINE", {"L", "R", "C", "LFE"}},
    /* 21 */ {"LCRS", {"L", "C", "R", "S"}},
    /* 22 */ {"LRCS", {"L", "R", "C", "S"}},
    /* 23 */ {"LRSC", {"L", "R", "S", "C"}},
    /* 24 */ {"QUAD", {"L", "R", "Ls", "Rs"}},
    /* 25 */ {"4.1 ST MUSIC", {"L", "R", "LFE", "Ls", "Rs"}},
    /* 26 */ {"4.1 ST CINE", {"L", "R", "C", "LFE", "S"}},
    /* 27 */ {"5.0 PT", {"L", "C", "R", "Ls", "Rs"}},
    /* 28 */ {"5.0 ST", {"L", "R", "C", "Ls", "Rs"}},
    /* 29 */ {"5.0 LPX", {"L", "R", "Ls", "Rs", "C"}},
    /* 30 */ {"5.0.2 PT", {"L", "C", "R", "Ls", "Rs", "Ltm", "Rtm"}},
    /* 31 */ {"5.1.2 PT", {"L", "C", "R", "Ls", "Rs", "LFE", "Ltm", "Rtm"}},
    /* 32 */ {"5.1.2 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltm", "Rtm "}},
    /* 33 */ {"5.0.4 PT", {"L", "C", "R", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 34 */ {"5.0.4 ST", {"L", "R", "C", "Ls", "Rs", "Tfl", "Tfr", "Trl", "Trr"}},
    /* 35 */ {"5.1.4 PT", {"L", "C", "R", "Ls", "Rs", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 36 */ {"5.1.4 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Lt", "Rt", "Lts", "Rts"}},
    /* 37 */ {"5.1.4 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 38 */ {"5.1.4 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Tfl", "Tfr", "Trl", "Trr"}},
    /* 39 */ {"6.0 PT", {"L", "C", "R", "Ls", "Cs", "Rs"}},
    /* 40 */ {"6.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Cs"}},
    /* 41 */ {"6.0 ST MUSIC", {"L", "R", "Ls", "Rs", "Sl", "Sr"}},
    /* 42 */ {"6.1 PT", {"L", "C", "R", "Ls", "Cs", "Rs", "LFE"}},
    /* 43 */ {"6.1 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs "}},
    /* 44 */ {"6.1 ST MUSIC", {"L", "R", "LFE", "Ls", "Rs", "Sl", "Sr"}},
    /* 45 */ {"6.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}},
    /* 46 */ {"6.1.4 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf", "Ltr", "Rtr", "Cbf"}},
    /* 47 */ {"7.0 PT SDDS", {"L", "Lc", "C", "Rc", "R", "Ls", "Rs"}},
    /* 48 */ {"7.0 PT DTS", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr"}},
    /* 49 */ {"7.0 ST", {"L", "R", "C", "Ls", "Rs", "Sl", "Sr"}},
    /* 50 */ {"7.0 ST SDDS", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc"}},
    /* 51 */ {"7.1 ITU", {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf"}},
    /* 52 */ {"7.1 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs"}},
    /* 53 */ {"7.1 ST MUSIC", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr"}},
    /* 54 */ {"7.1 ST SDDS", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
    /* 55 */ {"7.1 LPX SDDS", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
    /* 56 */ {"7.1 SMPTE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr"}},
    /* 57 */ {"7.0.2 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Lts", "Rts"}},
    /* 58 */ {"7.0.2 ST", {"L", "R", "C", "Ls", "Rs", "Sl", "Sr", "Tsl", "Tsr"}},
    /* 59 */ {"7.1.2 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs", "Ltm", "Rtm"}},
    /* 60 */ {"7.1.2 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tsl", "Tsr"}},
    /* 61 */ {"7.1.2 FILM", {"L", "C", "R", "Ls", "Rs", "Lrs", "Rrs", "LFE", "Ltm", "Rtm"}},
    /* 62 */ {"7.0.4 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 63 */ {"7.1.4 ITU 1", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"}},
    /* 64 */ {"7.1.4 ITU 2", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Tfl", "Tfr", "Tbl", "Tbr"}},
    /* 65 */ {"7.1.4 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 66 */ {"7.1.4 LPX", {"L", "R", "C", "LFE", "Lm", "Rm", "Ls", "Rs", "Lt", "Rt", "Lts", "Rts"}},
    /* 67 */ {"7.1.4 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr"}},
    /* 68 */ {"7.1.4 SMPTE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 69 */ {"7.0.6 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 70 */ {"7.0.6 ST", {"L", "R", "C", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"}},
    /* 71 */ {"7.1.6 PT", {"L", "C", "R", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 72 */ {"7.1.6 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"}},
    /* 73 */ {"7.1.6 SMPTE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lr", "Rr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 74 */ {"7.1.6 ITU", {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb", "Lsc", "Rsc"}},
    /* 75 */ {"7.1.6 LPX", {"L", "R", "Ls", "Rs", "Lm", "Rm", "C", "LFE", "Lt", "Rt", "Ltm", "Rtm", "Lts", "Rts"}},
    /* 76 */ {"8.0 ST MUSIC", {"L", "R", "C", "Ls", "Rs", "Cs", "Sl", "Sr"}},
    /* 77 */ {"8.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Cs"}},
    /* 78 */ {"8.1 ST MUSIC", {"L", "R", "C", "LFE", "Ls", "Rs", "Cs", "Sl", "Sr"}},
    /* 79 */ {"8.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Cs"}},
    /* 80 */ {"8.1 LPX", {"Lc", "Rc", "L", "R", "Ls", "Rs", "Rls", "Rrs", "LFE"}},
    /* 81 */ {"9.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr"}},
    /* 82 */ {"9.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr"}},
    /* 83 */ {"9.0.4 PT", {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 84 */ {"9.1.4 PT", {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltr", "Rtr"}},
    /* 85 */ {"9.1.4 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr"}},
    /* 86 */ {"9.0.6 PT", {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 87 */ {"9.0.6 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"}},
    /* 88 */ {"9.1.6 PT", {"L", "C", "R", "Lw", "Rw", "Lss", "Rss", "Lsr", "Rsr", "LFE", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 89 */ {"9.1.6 ST", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Sl", "Sr", "Tfl", "Tfr", "Trl", "Trr", "Tsl", "Tsr"}},
    /* 90 */ {"9.1.6 LPX", {"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs", "Lw", "Rw", "Vhl", "Vhr", "Ltm", "Rtm", "Ltr", "Rtr"}},
    /* 91 */ {"10.0 ST CINE", {"L", "R", "C", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr"}},
    /* 92 */ {"10.1 ST CINE", {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr"}},
    /* 93 */ {"10.2 ITU", {"C", "L", "R", "LH", "RH", "LS", "RS", "LB", "RB", "CH", "LFE1", "LFE2"}},
    /* 94 */ {"10.2 ST", {"L", "R", "C", "LFE1", "Ls", "Rs", "Tfl", "Tfc", "Tfr", "Trl", "Trr", "LFE2"}},
    /* 95 */ {"22.2 ITU", {"FL", "FR", "FC", "LFE1", "BL", "BR", "FLc", "FRc", "BC", "LFE2", "SiL", "SiR", "TpFL", "TpFR", "TpFC", "TpC", "TpBL", "TpBR", "TpSiL", "TpSiR", "TpBC", "BtFC", "BtFL", "BtFR"}},
    /* 96 */ {"22.2 ST", {"L", "R", "C", "LFE1", "Ls", "Rs", "Lc", "Rc", "Cs", "Sl", "Sr", "Tc", "Tfl", "Tfc", "Tfr", "Trl", "Trc", "Trr", "LFE2", "Tsl", "Tsr", "Bfl", "Bfc", "Bfr"}},
};

// Counts names up to the first null. Row 2 (5.1 DTS) has six names and slot 6 is null, so it gives
// 6. A null in the middle of a row would hide the names after it.
constexpr int CountNames(const LayoutRow& row)
{
  int n = 0;
  // The bound comes first: in a row with all 24 slots in use n reaches 24, and reading names[24]
  // would run past the array.
  while (n < kMaxLayoutChannels && row.names[n] != nullptr)
    ++n;
  return n;
}

// Each record keeps a pointer to the names array inside its row, not a copy, so kLayoutRows must
// be the static table itself; building from a local copy would leave the pointers dangling.
constexpr std::array<ChannelLayoutInfo, kChannelLayoutCount> MakeInfos()
{
  std::array<ChannelLayoutInfo, kChannelLayoutCount> infos{};
  for (int i = 0; i < kChannelLayoutCount; ++i)
    infos[i] = ChannelLayoutInfo{kLayoutRows[i].displayName, CountNames(kLayoutRows[i]), kLayoutRows[i].names};
  return infos;
}

// Being constexpr, the records exist before any run-time initialization, so even a static object's
// constructor in another source file can look up a layout.
constexpr std::array<ChannelLayoutInfo, kChannelLayoutCount> kLayoutInfos = MakeInfos();

// An id that names no layout: no display name, one channel without a name.
constexpr const char* kNoLayoutNames[1] = {""};
// One channel rather than none means callers that size a buffer or loop by channelCount meet at
// least one entry, and the empty string can be turned into a std::string, which a null pointer
// could not.
constexpr ChannelLayoutInfo kNoLayoutInfo{"", 1, kNoLayoutNames};

// Compile-time checks on both 24-name rows. Row 96 matters most: if a row were dropped, the array
// would be filled up with an empty one at that index, whose count is 0, and the build would stop.
// An extra row is rejected by the array size.
static_assert(CountNames(kLayoutRows[95]) == 24 && CountNames(kLayoutRows[96]) == 24);
static_assert(CountNames(kLayoutRows[0]) == 1 && CountNames(kLayoutRows[87]) == 16);
} // namespace

// Tests both ends, since ids are signed: 96 passes, while -1, 97 and the automatic 1000 fail. Code
// that indexes a table by id relies on this after 1000 has been replaced.
bool IsNamedChannelLayout(ChannelLayoutId id) noexcept
{
  return id >= 0 && id < kChannelLayoutCount;
}

// Only -1 is translated. Another value outside the table, such as -2 or 97, comes out as it went
// in and later gives the record without a layout, not STEREO.
ChannelLayoutId LayoutFromAutoLayoutResult(int32_t autoLayoutResult) noexcept
{
  return autoLayoutResult == -1 ? kChannelLayoutStereo : autoLayoutResult;
}

// Each listed count leads to a layout with just that many names, so ChannelCountForResolvedLayout
// gives the count back: 9 picks id 57, whose row has nine names. When changing a case, keep that
// match.
ChannelLayoutId LayoutForChannelCount(int count) noexcept
{
  switch (count)
  {
    case 1: return 0;   // MONO
    case 2: return 1;   // STEREO
    case 3: return 16;  // LCR
    case 4: return 24;  // QUAD
    case 5: return 27;  // 5.0 PT
    // Layouts of equal size differ in channel order, so this choice also fixes which input is
    // which: in id 3 C is at index 2 and LFE at 3, whereas id 2 has C at 4 and LFE at 5.
    case 6: return 3;   // 5.1 ITU
    case 7: return 42;  // 6.1 PT
    case 8: return 6;   // 7.1 DTS 2
    case 9: return 57;  // 7.0.2 PT
    case 10: return 13; // 7.1.2 LR
    case 11: return 46; // 6.1.4 ITU
    case 12: return 63; // 7.1.4 ITU 1
    case 13: return 83; // 9.0.4 PT
    case 14: return 74; // 7.1.6 ITU
    case 15: return 86; // 9.0.6 PT
    case 16: return 88; // 9.1.6 PT
    case 24: return 95; // 22.2 ITU
    // No row has 17 to 23 names, and here the count no longer matches the layout: 20 gives STEREO
    // with two channels. Callers that hold more channels must not take the layout's count as
    // theirs.
    default: return kChannelLayoutStereo;
  }
}

const ChannelLayoutInfo& ChannelLayoutInfoFor(ChannelLayoutId resolvedId) noexcept
{
  // Replaced before the range test, because 1000 is outside 0..96 and would otherwise end up as
  // the record without a layout.
  if (resolvedId == kChannelLayoutAutomatic)
    resolvedId = kChannelLayoutStereo;
  if (!IsNamedChannelLayout(resolvedId))
    return kNoLayoutInfo;
  return kLayoutInfos[static_cast<std::size_t>(resolvedId)];
}

// Builds the strings straight from the pointer range, channelCount long. std::string needs a
// non-null pointer, which holds because the count stops before the first null.
std::vector<std::string> ChannelNamesForResolvedLayout(ChannelLayoutId resolvedId)
{
  const ChannelLayoutInfo& info = ChannelLayoutInfoFor(resolvedId);
  return std::vector<std::string>(info.channelNames, info.channelNames + info.channelCount);
}

std::string ResolvedLayoutDisplayName(ChannelLayoutId resolvedId)
{
  return ChannelLayoutInfoFor(resolvedId).displayName;
}

int ChannelCountForResolvedLayout(ChannelLayoutId resolvedId) noexcept
{
  return ChannelLayoutInfoFor(resolvedId).channelCount;
}
