#pragma once
// The hidden game's carried data, compiled into the binary at build time: its pixel font and its
// four Ogg Vorbis sounds (mono, 32000 Hz). The bytes are constant and live for the whole process.
#include "resources/EmbeddedFonts.h"

namespace vtr_resources {

struct EmbeddedSound {
  const char* name;           // "music", "flap", "crash" or "start"
  const unsigned char* data;  // the Ogg Vorbis file's bytes
  int size;                   // byte count
};

// The game's pixel font, registered as "PressStart2P". Any thread.
const EmbeddedFont* GameFont();

// The game's sounds in voice order: music, flap, crash, round start; *count (when given)
// receives their number (4). Any thread; the table is constant.
const EmbeddedSound* GameSoundList(int* count);

}  // namespace vtr_resources
