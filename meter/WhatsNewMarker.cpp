/*
 * Compares a freshly built marker with the stored one to decide whether the what's-new window is
 * due. The meter's methods pass their change text and settings store, or null without settings, to
 * the free functions. Asking can itself write, when the store holds no marker.
 */
#include "meter/WhatsNewMarker.h"

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/Vantrel_Loudness_Meter.h"

std::string WhatsNewVersionText()
{
  return std::to_string(kPlugVersionMajor) + "." + std::to_string(kPlugVersionMinor) + "." +
         std::to_string(kPlugVersionPatch);
}

std::string MakeWhatsNewMarker(const std::string& versionText, size_t changesLength)
{
  // No separator: "2.5.15" with 340 bytes gives "2.5.15340".
  return versionText + std::to_string(changesLength);
}

void StoreWhatsNewMarker(SettingsStore* store, const std::string& marker)
{
  if (store)
    store->SetString(kWhatsNewMarkerKey, marker, kUserSettingsSection);
}

bool IsWhatsNewMarkerSeen(SettingsStore* store, const std::string& marker, bool changesEmpty)
{
  const std::string stored = store ? store->GetString(kWhatsNewMarkerKey, "", kUserSettingsSection) : std::string();
  // Without a store, stored is empty too, but falls through to changesEmpty.
  if (stored.empty() && store)
  {
    StoreWhatsNewMarker(store, marker);
    return true;
  }
  if (stored == marker)
    return true;
  // A differing marker is not stored here, so the window stays due until StoreWhatsNewMarker runs.
  return changesEmpty;
}

// ---- the meter's what's-new operations ------------------------------------------------------

std::string Vantrel_Loudness_Meter::WhatsNewMarker() const
{
  return MakeWhatsNewMarker(WhatsNewVersionText(), mWhatsNewText.GetNewChangesText().size());
}

// The body needs the leading ::, because this member hides the free function.
void Vantrel_Loudness_Meter::StoreWhatsNewMarker()
{
  ::StoreWhatsNewMarker(mUserSettings ? &mUserSettings->Store() : nullptr, WhatsNewMarker());
}

bool Vantrel_Loudness_Meter::IsWhatsNewSeen()
{
  return IsWhatsNewMarkerSeen(mUserSettings ? &mUserSettings->Store() : nullptr, WhatsNewMarker(),
                              mWhatsNewText.GetNewChangesText().empty());
}
