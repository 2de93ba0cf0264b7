/*
 * Copies the embedded font list into table entries and registers those fonts, and system fallbacks
 * for them, with the GUI. RegisterFallbacks first loads the families through ResolveFamilies, then
 * pairs the loaded files with the carried fonts. Flags limit resolving and registration to one
 * completed run per object.
 */
#include "WDL/IPlug/gui/FontTable.h"


#include "WDL/IPlug/drawing/SystemFonts.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "resources/EmbeddedFonts.h"

FontTable::FontTable() {
  int count = 0;
  const vtr_resources::EmbeddedFont* list = vtr_resources::EmbeddedFontList(&count);
  for (int i = 0; i < count; ++i) {
    FontTableEntry e;
    e.name = list[i].name;
    e.data = list[i].data;
    e.size = list[i].size;
    mEntries.push_back(e);
  }
}

void FontTable::RegisterFonts(IGraphics& gui) {
  if (mRegistered) return;
  for (const FontTableEntry& e : mEntries) gui.AddFontFromMemory(e.name, e.data, e.size);
  mRegistered = true;
}

FontFallbackList::FontFallbackList(std::vector<std::string> families)
    : mFamilies(std::move(families)) {}

void FontFallbackList::ResolveFamilies() {
  if (mResolvedOnce) return;
  for (const std::string& family : mFamilies) {
    try {
      mResolved.push_back(LoadSystemFontFile(family));
    } catch (...) {
      // A missing family only means fewer scripts can be drawn.
    }
  }
  // Set even when some families failed to load, so a later call does not search for them again.
  mResolvedOnce = true;
}

void FontFallbackList::RegisterFallbacks(IGraphics& gui) {
  if (mRegisteredOnce) return;
  ResolveFamilies();
  const FontTable table;
  // Two carried fonts and three non-empty files give six AddFallbackFont calls.
  for (const FontTableEntry& font : table.Entries()) {
    for (const SystemFontFile& file : mResolved) {
      if (file.bytes.empty()) continue;
      gui.AddFallbackFont(font.name, file.family.c_str(), file.bytes.data(),
                          static_cast<int>(file.bytes.size()), nullptr);
    }
  }
  mRegisteredOnce = true;
}
