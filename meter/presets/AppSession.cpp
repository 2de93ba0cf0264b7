/*
 * Fixes the file path once, on construction, and lets Load and Save reach the file only in the
 * standalone program.
 */
#include "meter/presets/AppSession.h"

#include "WDL/IPlug/plugin/IPlugBase.h"

AppSessionFile::AppSessionFile(IPlugBase& plug) : PresetStore(plug, false) {
  // Without a product folder mPath stays empty, and that makes Load and Save return false.
  const std::string product = GetProductFolder(true);
  if (!product.empty()) mPath = product + "/" + kAppSessionFileName;
}

bool AppSessionFile::IsStandalone() const { return mPlug->GetAPI() == kAPIStandalone; }

bool AppSessionFile::Load(int source) {
  if (!IsStandalone() || mPath.empty()) return false;
  return LoadParamsFile(mPath, source);
}

bool AppSessionFile::Save() {
  if (!IsStandalone() || mPath.empty()) return false;
  return SaveParamsFile(kAppSessionFileName, mPath);
}

AppSessionFile GetAppSessionPath(IPlugBase& plug) { return AppSessionFile(plug); }
