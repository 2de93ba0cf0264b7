#pragma once
// The per-drawing-context cache of cairo font faces made from FreeType faces. The index of an
// entry is the font id that text drawing uses for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <cairo/cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// Returns the process's FreeType library, made on first use (thread-safe one-time set-up) and
// released at process exit; nullptr when FreeType cannot be initialised. Any thread.
FT_Library GetFreeTypeLibrary();

struct FontFaceEntry {
  std::string name;
  std::string path;                // empty for fonts from memory
  const uint8_t* data = nullptr;   // borrowed, fonts from memory
  size_t size = 0;
  std::vector<std::string> fallbacks;  // names of other entries, in the order added
  // Text drawing's memory of which fallback (index into `fallbacks`, -1 none) draws a
  // character this face lacks; it holds for the first `fallbackChoiceCount` fallbacks only.
  // Like the whole cache it belongs to one drawing context and so to one thread.
  std::unordered_map<uint32_t, int> fallbackChoice;
  size_t fallbackChoiceCount = 0;
  FT_Face face = nullptr;              // owned by the cairo face (user data)
  cairo_font_face_t* cairoFace = nullptr;  // one reference, owned
};

class FontFaceCache {
 public:
  FontFaceCache();
  ~FontFaceCache();
  FontFaceCache(const FontFaceCache&) = delete;
  FontFaceCache& operator=(const FontFaceCache&) = delete;

  // Returns the index of the entry named exactly `name`, or -1. Drawing thread.
  int Find(const std::string& name) const;
  // Returns the index of a new entry for face 0 of the font bytes (borrowed: they must outlive
  // every cairo face made from them), the existing index when the name is known (the data is
  // not compared), or -1 when FreeType or cairo refuse the data. Drawing thread.
  int AddFromMemory(const std::string& name, const void* data, size_t size);
  // As AddFromMemory, reading face 0 of the font file at `path`.
  int AddFromFile(const std::string& name, const std::string& path);
  // Drops every cairo face (FreeType faces go with them) and frees the list. Drawing thread.
  void Clear();

  int Count() const { return static_cast<int>(mEntries.size()); }
  // Returns the entry at `index`, nullptr outside the list.
  FontFaceEntry* Get(int index);
  const FontFaceEntry* Get(int index) const;

 private:
  int AddFace(const std::string& name, const std::string& path, const void* data, size_t size);
  std::vector<FontFaceEntry> mEntries;
};
