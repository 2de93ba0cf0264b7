// The audio file reader's open path on arbitrary bytes: the first byte picks the file name's
// extension (which decides the decoder), the rest is the file. Opening, the declared-length
// check and the first blocks must fail cleanly or succeed, never crash or hang.
#include <cstdint>
#include <string>

#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/io/DeclaredLength.h"
#include "FuzzSupport.h"

namespace {
const char* const kExtensions[] = {"wav", "mp3", "flac", "ogg", "w64", "aiff", "m4a"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& home = fuzzsupport::FuzzHome();
  const char* ext = kExtensions[data[0] % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
  const std::string path = home + "/input." + ext;
  if (!fuzzsupport::PutBytes(path, data + 1, size - 1)) return 0;
  WavFileShorterThanDeclared(path);
  AudioFileReader reader;
  if (reader.Open(path) && reader.SetBlockSize(1024)) {
    for (int block = 0; block < 8; ++block) {
      if (!reader.ReadBlock() || reader.FramesRead() < 1) break;
    }
  }
  reader.Close();
  return 0;
}
