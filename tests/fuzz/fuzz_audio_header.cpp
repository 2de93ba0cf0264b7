// The audio file reader's open path on arbitrary bytes: the first byte picks the file name's
// extension (which decides the decoder), the rest is the file. Opening, the declared-length
// check and the first blocks must fail cleanly or succeed, never crash or hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "meter/analysis/io/AudioFileReader.h"
#include "meter/analysis/io/DeclaredLength.h"
#include "FuzzSupport.h"

namespace {
const char* const kExtensions[] = {"wav", "mp3", "flac", "ogg", "w64", "aiff", "m4a"};

// Frames per block and blocks read: the first 8192 frames, in blocks small enough that
// preparing the reader's 24 channel buffers costs little next to the decoding.
constexpr int kBlockFrames = 256;
constexpr int kBlocks = 32;

// The folder of the input file: one in memory (/dev/shm) when the system has it, so that
// rewriting the file for every input costs no file-system journal work; else the fuzz home.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const std::string& home = fuzzsupport::FuzzHome();
    std::string templ = "/dev/shm/vtr-fuzz-audio-XXXXXX";
    if (::access("/dev/shm", W_OK) != 0 || !mkdtemp(templ.data())) return home;
    static const std::string* const kept = new std::string(templ);
    std::atexit([] {
      for (const char* ext : kExtensions) ::unlink((*kept + "/input." + ext).c_str());
      ::rmdir(kept->c_str());
    });
    return templ;
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The decoders (libsndfile's MP3 decoder above all) report damaged streams on standard error,
  // thousands of lines a run; libFuzzer's own output and the sanitizers' reports are kept.
  fuzzsupport::QuietTargetStderr(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* ext = kExtensions[data[0] % (sizeof(kExtensions) / sizeof(kExtensions[0]))];
  const std::string path = ScratchFolder() + "/input." + ext;
  if (!fuzzsupport::PutBytes(path, data + 1, size - 1)) return 0;
  WavFileShorterThanDeclared(path);
  AudioFileReader reader;
  if (reader.Open(path) && reader.SetBlockSize(kBlockFrames)) {
    for (int block = 0; block < kBlocks; ++block) {
      if (!reader.ReadBlock() || reader.FramesRead() < 1) break;
    }
  }
  reader.Close();
  return 0;
}
