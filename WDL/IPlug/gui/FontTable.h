#pragma once
// The fonts the program carries and their registration with the GUI's font table, and the
// system fallback families (found through fontconfig) attached to every carried font for the
// scripts the carried fonts lack.

#include <cstdint>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/SystemFonts.h"

class IGraphics;

struct FontTableEntry {
  const char* name = nullptr;  // "OpenSans-Regular", ...
  const void* data = nullptr;  // constant bytes compiled into the program
  int32_t size = 0;
  std::string path;            // empty: the carried fonts are data
};

class FontTable {
 public:
  // The carried Open Sans faces in table order. Any thread.
  FontTable();
  // Once per table: registers every carried font with the GUI's font table. GUI thread.
  void RegisterFonts(IGraphics& gui);
  const std::vector<FontTableEntry>& Entries() const { return mEntries; }
  bool IsRegistered() const { return mRegistered; }

 private:
  std::vector<FontTableEntry> mEntries;
  bool mRegistered = false;
};

class FontFallbackList {
 public:
  explicit FontFallbackList(std::vector<std::string> families = DefaultFallbackFamilies());
  // Once: fills the resolved files from the families; a family that cannot be found or read is
  // skipped silently (no retry). GUI thread.
  void ResolveFamilies();
  // Once: resolves, then attaches every resolved family as a fallback of every carried font,
  // in family order. The bytes stay owned by this list, which must outlive the GUI's use of
  // them. GUI thread.
  void RegisterFallbacks(IGraphics& gui);

  const std::vector<std::string>& Families() const { return mFamilies; }
  const std::vector<SystemFontFile>& Resolved() const { return mResolved; }
  bool IsResolved() const { return mResolvedOnce; }
  bool IsRegistered() const { return mRegisteredOnce; }

 private:
  std::vector<std::string> mFamilies;
  std::vector<SystemFontFile> mResolved;
  bool mResolvedOnce = false;
  bool mRegisteredOnce = false;
};
