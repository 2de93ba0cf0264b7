#pragma once
// Identification of the host application from its name. The plug-in formats pass the host's
// name; the standalone program identifies itself as "standalone".
#include <cstdint>

// -1 not yet identified, 0 a host whose name matches no entry, otherwise an id of the table in
// HostLookup. 33 (names containing "finalcut") and 39 (names containing "audacity") are treated
// specially by state saving and the update check.
using HostId = int32_t;

enum : HostId {
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,
  kHostFL = 7,
  kHostSamplitude = 8,
  kHostAbletonLive = 9,
  kHostMelodyne = 12,
  kHostVSTScanner = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28,
  kHostRenoise = 29,
  kHostOpenMPT = 30,
  kHostWaveLab = 31,
  kHostVMix = 32,
  kHostFinalCut = 33,
  kHostSoundForge = 34,
  kHostOBS = 35,
  kHostSADiE = 36,
  kHostMediaComposer = 37,
  kHostVegas = 38,
  kHostAudacity = 39,
  kHostEdius = 40,
  kHostBitwig = 41,
  kHostMultitrack = 42,
  kHostGold = 43,
  kHostMixbus = 44,
};

// Returns the id of the first table entry whose word occurs anywhere in the lower-cased name
// (the name is cut to 255 bytes first), or 0 when none does or the name is null. The order of
// the tests is part of the behaviour: "live" is tested early, so most names containing it give 9.
// Any thread.
HostId HostLookup(const char* name);
