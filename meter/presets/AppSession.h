#pragma once
// The standalone program's session: with SaveAppSession (parameter SaveAppSession) on, the meter writes
// every parameter value to "App-Session" in the product folder when it is destroyed and loads
// them back the first time its window opens (change source 1). The file is a container with the
// name line "App-Session" and a serialised parameter block. The plug-ins never read or write
// it; the command-line tool, which shares the standalone API id, is kept out by the meter.
//
// GUI thread (window opening) and the meter's destructor; no lock beyond the one
// IPlugBase::UnserializeParams takes.
#include <string>

#include "meter/presets/PresetStore.h"

inline constexpr const char* kAppSessionFileName = "App-Session";

class AppSessionFile : public PresetStore {
public:
  // Builds the path product folder + "/App-Session", creating the maker and product folders.
  explicit AppSessionFile(IPlugBase& plug);

  // Product folder + "/App-Session" ("" when there is no product folder).
  const std::string& GetPath() const { return mPath; }

  // LoadParamsFile(path, source). False, parameters untouched, for a missing, damaged or
  // foreign file, and for a plug-in that is not the standalone program.
  bool Load(int source);
  // SaveParamsFile("App-Session", path). True only when the file now holds every value; false
  // for a failed write and for a plug-in that is not the standalone program.
  bool Save();

private:
  bool IsStandalone() const;
  std::string mPath;
};

// The session file of plug: an object holding the plug-in and the path.
AppSessionFile GetAppSessionPath(IPlugBase& plug);
