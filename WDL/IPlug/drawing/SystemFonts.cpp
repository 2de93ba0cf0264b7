/*
 * Finds an installed font family through fontconfig and reads the file of its most regular face
 * into memory. LoadSystemFontFile lists the family's faces, scores them with RegularDistance and
 * reads the file of the lowest score. Failures leave as exceptions, and the deleters release the
 * fontconfig objects on those paths too. DefaultFallbackFamilies only supplies names; whether they
 * are installed shows when one is loaded.
 */
#include "WDL/IPlug/drawing/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

const std::vector<std::string>& DefaultFallbackFamilies() {
  static const std::vector<std::string> families = {
      "Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Sans CJK SC",
      "Noto Sans CJK TC", "DejaVu Sans",      "Noto Sans Thai"};
  return families;
}

namespace {

// Each lookup uses a configuration of its own, released afterwards, so that nothing of
// fontconfig's process-wide state is kept alive for the few lookups a meter makes; the lock
// keeps lookups from different threads apart.
std::mutex& FontconfigLock() {
  static std::mutex m;
  return m;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// Distance of a face from the normal weight, width and upright slant; 0 is the regular face.
long RegularDistance(FcPattern* p) {
  // A property the pattern lacks keeps its default here and so adds no distance.
  int weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(p, FC_WIDTH, 0, &width);
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  // Slant weighs most per unit: an upright bold face (weight 200 against 80) scores 480, a regular
  // italic one (slant 100) scores 800, so the bold one is preferred.
  return std::labs(weight - FC_WEIGHT_REGULAR) * 4 + std::labs(width - FC_WIDTH_NORMAL) * 2 +
         std::labs(slant - FC_SLANT_ROMAN) * 8;
}

}  // namespace

SystemFontFile LoadSystemFontFile(const std::string& family) {
  std::string path;
  {
    // Declared before the fontconfig objects, so they are destroyed while the lock is still held.
    // The block ends before the file is read, so slow disk access does not hold up other lookups.
    std::lock_guard<std::mutex> lock(FontconfigLock());
    std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) throw std::runtime_error("HRESULT failed");
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_WIDTH, FC_SLANT,
                         static_cast<char*>(nullptr)));
    if (!pattern || !objects) throw std::runtime_error("HRESULT failed");
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Listing (not matching) so that a missing family is reported instead of substituted.
    std::unique_ptr<FcFontSet, FontSetDeleter> set(
        FcFontList(config.get(), pattern.get(), objects.get()));
    if (!set || set->nfont <= 0) throw std::runtime_error("Font family not found: " + family);
    FcPattern* best = nullptr;
    long bestDistance = 0;
    for (int i = 0; i < set->nfont; ++i) {
      const long d = RegularDistance(set->fonts[i]);
      // The strict comparison keeps the first listed face when distances are equal.
      if (!best || d < bestDistance) {
        best = set->fonts[i];
        bestDistance = d;
      }
    }
    FcChar8* file = nullptr;
    // The string belongs to the font set, so it is copied before the block frees the set.
    if (FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
  }
  if (path.empty()) throw std::runtime_error("Selected font has no accessible file URL on this system");

  SystemFontFile result;
  result.family = family;
  result.path = path;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("CreateFileW failed");
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // Catches a failed seek or ftell (size -1), an empty file and one over 2 GiB - 1; the rewind
  // runs only once the size is accepted.
  if (size <= 0 || size > 0x7FFFFFFFL || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    throw std::runtime_error("GetFileSizeEx failed or size invalid");
  }
  result.bytes.resize(static_cast<size_t>(size));
  const size_t got = std::fread(result.bytes.data(), 1, result.bytes.size(), f);
  std::fclose(f);
  if (got != result.bytes.size()) {
    result.bytes.clear();
    throw std::runtime_error("ReadFile failed or partial read");
  }
  return result;
}
