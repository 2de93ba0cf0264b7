#pragma once
// Platform fonts and the two process-wide font caches. On this platform the text entry draws
// with cairo from the font table, so a platform font is only the bookkeeping of a registered
// font: its bytes, the parsed face and the caches' entries keyed by name and scale.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WDL/IPlug/drawing/FontFileInfo.h"

// A font file held by a platform font.
struct FontData {
  FontFileInfo info;            // the chosen face (no data when faceIndex is -1)
  std::vector<uint8_t> bytes;   // the file's bytes (owned)
  int32_t faceIndex = -1;
};

class PlatformFont {
 public:
  virtual ~PlatformFont();
  // Returns the native handle; none in the base.
  virtual void* GetFont();
  // Returns the font's file data; an empty one (face index -1) in the base.
  virtual FontData GetFontData();
};

// A font registered from bytes (carried fonts, fallbacks) or from a file read into memory.
class MemoryPlatformFont : public PlatformFont {
 public:
  // Borrows data (size bytes), which must outlive the font.
  MemoryPlatformFont(std::string name, const void* data, size_t size);
  // Owns bytes read from a file.
  MemoryPlatformFont(std::string name, std::vector<uint8_t> bytes);
  // Returns the font's face record (a pointer to it, never null).
  void* GetFont() override;
  // Returns a copy of the bytes with the first face that has a family and style, or face -1.
  FontData GetFontData() override;
  const std::string& GetName() const { return mName; }
  const FontFileInfo& GetInfo() const { return mInfo; }

 private:
  std::string mName;
  std::vector<uint8_t> mOwned;
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
  FontFileInfo mInfo;
};

// FNV-1a, 64-bit, over the bytes of text.
uint64_t FontKeyHash(const std::string& text);
// The cache key text: name followed by the scale as "-%.1fx" ("OpenSans-SemiBold-1.0x").
std::string FontKeyText(const std::string& name, double scale);

// A process-wide list of owned font entries under its own re-entrant lock. Entries live until
// the process ends. Any thread (the lock is held for each call).
class PlatformFontCache {
 public:
  struct Entry {
    uint64_t key = 0;
    std::string name;
    double scale = 1.0;
    std::shared_ptr<PlatformFont> holder;
  };
  // Returns the first entry (insertion order) with equal key, exactly equal scale and
  // byte-equal name; none otherwise.
  PlatformFont* Find(const std::string& name, double scale);
  // Appends an entry (without looking for an existing one) and takes the holder.
  void Add(std::shared_ptr<PlatformFont> holder, const std::string& name, double scale);
  size_t Count();
  std::recursive_mutex& Lock() { return mLock; }

 private:
  std::recursive_mutex mLock;
  std::vector<Entry> mEntries;
};

// The fonts installed from memory for the process.
class MemoryFontCache : public PlatformFontCache {
 public:
  static MemoryFontCache& Instance();
};

// The scaled fonts the text entry looks up by name.
class GdiFontCache : public PlatformFontCache {
 public:
  static GdiFontCache& Instance();
};

// The platform-font services a platform window implements its virtual operations with.
// Each returns a font owned by the caller through *out (none on failure). GUI thread.
//
// From bytes: refuses data that is not a font; on success the font is also kept in the
// MemoryFontCache for the life of the process.
bool LoadPlatformFontFromMemoryImpl(PlatformFont** out, const char* name, const void* data,
                                    int size);
// From a carried font of that name, else from the file at path (read whole).
bool LoadPlatformFontFromResourceImpl(PlatformFont** out, const char* name, const char* path);
// Stores a copy of the font in the GdiFontCache under (name, 1.0) unless one is there.
void CacheScaledFontImpl(const char* name, PlatformFont* font);
