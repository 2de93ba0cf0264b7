// The one place the user settings file's scramble key is defined. The file is only obscured,
// not protected: the key keeps the text from being read as plain text. Changing it makes every
// existing "Settings" file unreadable, so it stays as it is.
#include "WDL/IPlug/util/SettingsStore.h"

const std::string& UserSettingsScrambleKey() {
  static const std::string key =
      "Nkny8Sw61G9TvogRMKIU3D8nKWFhhm7s4GJMgTY9CkGsi2kvis09RDgdxCjZjq7T"
      "w4U124SNh1WOFA4ahANWrVJBFtOFfDAuKtm0at7ndslowRLFaNzTus5rZgkR4NEB"
      "G9UceNIiPDcHBI4dPEA69JrcKpbGuF08jifRunHRiBP12NRXwMNU4hiKfeuepLWx"
      "U3LHr81hZjH3kPvVp6OadGEF6pjmbyM4Z9M4xup7d1vz4r1WrbasRXnam12WxxcQ";
  return key;
}
