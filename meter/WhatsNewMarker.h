#pragma once
// The what's-new marker: which version's changes the user has acknowledged, kept as a short
// text in the "Settings" store that every deliverable of the user shares, so that the window
// is shown once per update rather than once per deliverable or instance.
//
// The marker is the version text ("2.5.15") followed by the decimal length in bytes of the
// changes text; a new version or a different amount of change text gives a new marker.
//
// Threads: the GUI thread (and the meter's construction); the store's own mutex serialises the
// key access.
#include <cstddef>
#include <string>

class SettingsStore;

inline constexpr const char* kWhatsNewMarkerKey = "Whats New Window Hash";

// Returns "major.minor.patch" of this build ("2.5.15").
std::string WhatsNewVersionText();

// Returns versionText followed by the decimal digits of changesLength.
std::string MakeWhatsNewMarker(const std::string& versionText, size_t changesLength);

// Stores marker under the key in section "Settings"; nothing without a store.
void StoreWhatsNewMarker(SettingsStore* store, const std::string& marker);

// Returns true when the what's-new window need not be shown. A store that holds no marker yet
// (first run of this user) receives marker and the answer is true; a stored marker equal to
// marker gives true; otherwise the window is due exactly when changesEmpty is false. Without a
// store nothing is stored and the window is due whenever there are changes.
bool IsWhatsNewMarkerSeen(SettingsStore* store, const std::string& marker, bool changesEmpty);
