/*
 * Turns font bytes or font files into cairo font faces and keeps them in a list whose positions
 * serve as ids. Both add calls end in AddFace, which opens a FreeType face on one process-wide
 * library, wraps it in a cairo face and ties its lifetime to that wrapper. The library and the
 * lock around opening and closing faces are shared between caches; the list is not.
 */
#include "WDL/IPlug/drawing/FontFaceCache.h"

#include <cairo/cairo-ft.h>

#include <cstdlib>
#include <mutex>

namespace {

// FreeType requires face creation and destruction on one library to be serialised; drawing
// contexts of exports can live on worker threads, so every such call takes this lock.
std::mutex& FreeTypeLock() {
  static std::mutex m;
  return m;
}

FT_Library gLibrary = nullptr;

void ReleaseLibrary() {
  std::lock_guard<std::mutex> lock(FreeTypeLock());
  if (gLibrary) FT_Done_FreeType(gLibrary);
  gLibrary = nullptr;
}

// Runs when cairo drops the last reference to a face, which may be after Clear if cairo still uses
// it elsewhere. It takes the lock itself, so callers must not hold it: std::mutex is not
// recursive.
void DoneFace(void* face) {
  std::lock_guard<std::mutex> lock(FreeTypeLock());
  FT_Done_Face(static_cast<FT_Face>(face));
}

const cairo_user_data_key_t kFaceKey = {};

}  // namespace

FT_Library GetFreeTypeLibrary() {
  static std::once_flag once;
  // A failed initialisation still completes the one-time step, so it is not retried and later
  // calls keep returning nullptr.
  std::call_once(once, [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) == 0) {
      gLibrary = lib;
      std::atexit(ReleaseLibrary);
    }
  });
  return gLibrary;
}

// Growth past the reserved 64 entries moves them, so pointers from Get may go stale after an add;
// indices hold until Clear.
FontFaceCache::FontFaceCache() { mEntries.reserve(64); }

FontFaceCache::~FontFaceCache() { Clear(); }

int FontFaceCache::Find(const std::string& name) const {
  for (size_t i = 0; i < mEntries.size(); ++i)
    if (mEntries[i].name == name) return static_cast<int>(i);
  return -1;
}

FontFaceEntry* FontFaceCache::Get(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return &mEntries[static_cast<size_t>(index)];
}

const FontFaceEntry* FontFaceCache::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &mEntries[static_cast<size_t>(index)];
}

int FontFaceCache::AddFace(const std::string& name, const std::string& path, const void* data,
                           size_t size) {
  FT_Library lib = GetFreeTypeLibrary();
  if (!lib) return -1;
  const int existing = Find(name);
  if (existing >= 0) return existing;

  FT_Face face = nullptr;
  {
    std::lock_guard<std::mutex> lock(FreeTypeLock());
    FT_Error err;
    if (data) {
      if (size == 0 || size > 0x7FFFFFFF) return -1;
      err = FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size),
                               0, &face);
    } else {
      err = FT_New_Face(lib, path.c_str(), 0, &face);
    }
    if (err != 0 || !face) return -1;
  }

  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS) {
    // The user data was not attached on this path, so destroying cf does not close the FreeType
    // face and it is closed by hand.
    cairo_font_face_destroy(cf);
    DoneFace(face);
    return -1;
  }

  FontFaceEntry e;
  e.name = name;
  e.path = path;
  e.data = static_cast<const uint8_t*>(data);
  e.size = data ? size : 0;
  e.face = face;
  e.cairoFace = cf;
  mEntries.push_back(std::move(e));
  return Count() - 1;
}

int FontFaceCache::AddFromMemory(const std::string& name, const void* data, size_t size) {
  if (!data) return -1;
  return AddFace(name, std::string(), data, size);
}

int FontFaceCache::AddFromFile(const std::string& name, const std::string& path) {
  if (path.empty()) return -1;
  return AddFace(name, path, nullptr, 0);
}

void FontFaceCache::Clear() {
  for (FontFaceEntry& e : mEntries) {
    if (e.cairoFace) cairo_font_face_destroy(e.cairoFace);
    e.cairoFace = nullptr;
    e.face = nullptr;
  }
  std::vector<FontFaceEntry>().swap(mEntries);
}
