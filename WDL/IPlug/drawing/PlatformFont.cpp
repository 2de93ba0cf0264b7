/*
 * Keeps font files in memory under a name and scale in two process-wide caches, one for loaded
 * fonts and one filled by CacheScaledFontImpl. The load functions take a memory block, an embedded
 * resource or a file, put one font object in the cache and hand the caller a second one. They hold
 * the cache's lock throughout, and nested calls take it again, which the recursive mutex allows.
 */
#include "WDL/IPlug/drawing/PlatformFont.h"

#include <cstdio>
#include <fstream>

#include "resources/EmbeddedFonts.h"

PlatformFont::~PlatformFont() = default;
void* PlatformFont::GetFont() { return nullptr; }
FontData PlatformFont::GetFontData() { return FontData(); }

// Borrows the bytes without copying, so the caller must keep them alive and unchanged as long as
// this object.
MemoryPlatformFont::MemoryPlatformFont(std::string name, const void* data, size_t size)
    : mName(std::move(name)), mData(static_cast<const uint8_t*>(data)), mSize(size) {
  mInfo = FontFileInfo::Parse(mData, mSize, 0);
}

MemoryPlatformFont::MemoryPlatformFont(std::string name, std::vector<uint8_t> bytes)
    : mName(std::move(name)), mOwned(std::move(bytes)) {
  mData = mOwned.data();
  mSize = mOwned.size();
  mInfo = FontFileInfo::Parse(mData, mSize, 0);
}

void* MemoryPlatformFont::GetFont() { return &mInfo; }

FontData MemoryPlatformFont::GetFontData() {
  FontData fd;
  if (!mData || mSize == 0) return fd;
  fd.bytes.assign(mData, mData + mSize);
  // Walks the faces from index 0 until one lacks a required table, and picks the first with a
  // non-empty style. If none has one, the bytes are returned without face info.
  for (int i = 0;; ++i) {
    FontFileInfo f = FontFileInfo::Parse(fd.bytes.data(), fd.bytes.size(), i);
    if (!f.data || !f.headOffset || !f.nameOffset || !f.hheaOffset) break;
    if (!f.style.empty()) {
      fd.faceIndex = i;
      break;
    }
  }
  if (fd.faceIndex >= 0) fd.info = FontFileInfo::Parse(fd.bytes.data(), fd.bytes.size(), fd.faceIndex);
  return fd;
}

uint64_t FontKeyHash(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The text rounds the scale to one decimal: "Sans" at 1.04 and at 1.0 both give "Sans-1.0x" and so
// one hash. Find therefore compares the exact scale and name too.
std::string FontKeyText(const std::string& name, double scale) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "-%.1fx", scale);
  return name + buf;
}

PlatformFont* PlatformFontCache::Find(const std::string& name, double scale) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  const uint64_t key = FontKeyHash(FontKeyText(name, scale));
  for (const Entry& e : mEntries)
    if (e.key == key && e.scale == scale && e.name == name) return e.holder.get();
  return nullptr;
}

void PlatformFontCache::Add(std::shared_ptr<PlatformFont> holder, const std::string& name,
                            double scale) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  Entry e;
  e.key = FontKeyHash(FontKeyText(name, scale));
  e.name = name;
  e.scale = scale;
  e.holder = std::move(holder);
  // Equal names and scales are not merged; Find returns the entry added first.
  mEntries.push_back(std::move(e));
}

size_t PlatformFontCache::Count() {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mEntries.size();
}

MemoryFontCache& MemoryFontCache::Instance() {
  static MemoryFontCache* cache = new MemoryFontCache();  // lives until the process ends
  return *cache;
}

GdiFontCache& GdiFontCache::Instance() {
  static GdiFontCache* cache = new GdiFontCache();
  return *cache;
}

bool LoadPlatformFontFromMemoryImpl(PlatformFont** out, const char* name, const void* data,
                                    int size) {
  if (out) *out = nullptr;
  if (!out || !name || !data || size <= 0) return false;
  MemoryFontCache& cache = MemoryFontCache::Instance();
  std::lock_guard<std::recursive_mutex> lock(cache.Lock());
  // Both this cached font and the caller's borrow the data, so it must outlive the cache entry as
  // well as *out.
  auto font = std::make_shared<MemoryPlatformFont>(name, data, static_cast<size_t>(size));
  if (!font->GetInfo().data) return false;  // not a font: nothing is installed
  cache.Add(font, name, 1.0);
  *out = new MemoryPlatformFont(name, data, static_cast<size_t>(size));
  return true;
}

bool LoadPlatformFontFromResourceImpl(PlatformFont** out, const char* name, const char* path) {
  if (out) *out = nullptr;
  if (!out || !name || !path || !*path) return false;
  MemoryFontCache& cache = MemoryFontCache::Instance();
  std::lock_guard<std::recursive_mutex> lock(cache.Lock());
  if (const vtr_resources::EmbeddedFont* f = vtr_resources::FindEmbeddedFont(path))
    return LoadPlatformFontFromMemoryImpl(out, name, f->data, f->size);
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 7 || bytes.size() > 0x7FFFFFFF) return false;
  // The cached font gets a copy and the caller's font takes the original vector, so neither
  // depends on the other's lifetime.
  auto font = std::make_shared<MemoryPlatformFont>(name, bytes);
  if (!font->GetInfo().data) return false;
  cache.Add(font, name, 1.0);
  *out = new MemoryPlatformFont(name, std::move(bytes));
  return true;
}

void CacheScaledFontImpl(const char* name, PlatformFont* font) {
  if (!name || !font) return;
  GdiFontCache& cache = GdiFontCache::Instance();
  std::lock_guard<std::recursive_mutex> lock(cache.Lock());
  // The first font under a name stays. Testing and adding under one lock keeps two threads from
  // both adding it.
  if (cache.Find(name, 1.0)) return;
  FontData fd = font->GetFontData();
  cache.Add(std::make_shared<MemoryPlatformFont>(name, std::move(fd.bytes)), name, 1.0);
}
