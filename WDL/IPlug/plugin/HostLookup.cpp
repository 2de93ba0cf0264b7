/*
 * Identifies a host by lower-casing a bounded copy of its name and searching it for the words of a
 * fixed table, entry by entry. Matching is by plain substring, so both the choice of words and the
 * order of entries decide the result.
 */
#include "WDL/IPlug/plugin/HostLookup.h"

#include <cstring>

namespace {
// Slots without a word are null, which the lookup skips. Words must be written in lower case,
// because only the name is converted before the comparison.
struct HostEntry {
  const char* words[3];
  HostId id;
};

// Tested in this order; the first entry with a word in the name wins.
constexpr HostEntry kHosts[] = {
    {{"cubase"}, kHostCubase},
    {{"reaper"}, kHostReaper},
    {{"nuendo"}, kHostNuendo},
    {{"cakewalk"}, kHostSonar},
    {{"samplitude"}, kHostSamplitude},
    {{"fruity", "flstudio"}, kHostFL},
    {{"live"}, kHostAbletonLive},
    {{"melodyne"}, kHostMelodyne},
    {{"vstmanlib"}, kHostVSTScanner},
    {{"aulab"}, kHostAULab},
    {{"garageband"}, kHostGarageBand},
    {{"forte"}, kHostForte},
    {{"chainer"}, kHostChainer},
    {{"audition"}, kHostAudition},
    {{"orion"}, kHostOrion},
    {{"sawstudio"}, kHostSAWStudio},
    {{"logic"}, kHostLogic},
    {{"digital"}, kHostDigitalPerformer},
    {{"audiomulch"}, kHostAudioMulch},
    {{"presonus"}, kHostStudioOne},
    {{"vst3plugintesthost"}, kHostVST3TestHost},
    {{"ardour"}, kHostArdour},
    {{"openmpt"}, kHostOpenMPT},
    {{"renoise"}, kHostRenoise},
    {{"standalone"}, kHostStandalone},
    {{"wavelab"}, kHostWaveLab},
    {{"vmix"}, kHostVMix},
    {{"finalcut"}, kHostFinalCut},
    {{"forge"}, kHostSoundForge},
    {{"obs"}, kHostOBS},
    {{"sadie"}, kHostSADiE},
    {{"protools", "pro tools"}, kHostProTools},
    {{"avidmediacomposer", "avid media composer", "ampi"}, kHostMediaComposer},
    {{"vegas"}, kHostVegas},
    {{"audacity"}, kHostAudacity},
    {{"edius"}, kHostEdius},
    {{"bitwig"}, kHostBitwig},
    {{"multitrack"}, kHostMultitrack},
    {{"gold"}, kHostGold},
    {{"mixbus"}, kHostMixbus},
};
}  // namespace

HostId HostLookup(const char* name) {
  if (!name) return kHostUnknown;
  char lower[256];
  size_t n = 0;
  // Bounded copy: never reads past 255 bytes of the host's text.
  for (; n < sizeof(lower) - 1 && name[n] != '\0'; ++n) {
    const char c = name[n];
    // Only ASCII letters change, so the result does not depend on the locale and bytes of
    // multi-byte characters pass through untouched.
    lower[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lower[n] = '\0';
  for (const HostEntry& entry : kHosts) {
    for (const char* word : entry.words) {
      // A word also matches inside a longer one: "Delivery" contains "live" and gives
      // kHostAbletonLive. "Pro Tools" becomes "pro tools" and matches through the second word of
      // its entry.
      if (word && std::strstr(lower, word)) return entry.id;
    }
  }
  return kHostUnknown;
}
