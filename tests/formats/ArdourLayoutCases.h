#pragma once
// The channel-layout cases both plug-in formats are measured on in an Ardour session fed by
// ardour_tones.lua: EBU Tech 3341 case 6 (L R -28, C -24, LFE silent, Ls Rs -30 dBFS) on a
// six-channel track, on AUTO and with a layout chosen by hand, and case 1 on a stereo track.

namespace vtrtest {

struct ArdourLayoutCase {
  int channels;
  const char* levels;  // dBFS per channel for ardour_tones.lua, "-" for silence
  int layout;          // a channel configuration chosen by hand, or kArdourAutoLayout
  double integrated;   // LUFS
};

constexpr int kArdourAutoLayout = -1;

inline constexpr ArdourLayoutCase kArdourLayoutCases[] = {
    {6, "-28 -28 -24 - -30 -30", kArdourAutoLayout, -23.0},
    {6, "-28 -28 -24 - -30 -30", 3 /* 5.1 ITU */, -23.0},
    {6, "-28 -28 -24 - -30 -30", 1 /* STEREO: L and R only */, -28.0},
    {2, "-23 -23", kArdourAutoLayout, -23.0},
};

}  // namespace vtrtest
