/*
 * Finds a font by exact, case-sensitive name, trying the Open Sans table first and the game's font
 * last.
 */
#include "resources/EmbeddedFonts.h"

#include "resources/EmbeddedGameData.h"

#include <cstring>

namespace vtr_resources {

const EmbeddedFont* FindEmbeddedFont(const char* name) {
  // strcmp must not be given a null pointer.
  if (!name) return nullptr;
  int count = 0;
  const EmbeddedFont* list = EmbeddedFontList(&count);
  for (int i = 0; i < count; ++i)
    if (std::strcmp(list[i].name, name) == 0) return &list[i];
  const EmbeddedFont* game = GameFont();
  return std::strcmp(game->name, name) == 0 ? game : nullptr;
}

}  // namespace vtr_resources
