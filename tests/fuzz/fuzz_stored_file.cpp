// The container file of presets, "Settings-Global" and "App-Session": the raw file is split and
// checked, its record list decoded, and the file applied as a preset to a meter (every
// parameter read from it). Nothing may crash; a file that fails its check applies nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/PresetStore.h"
#include "meter/presets/StoredFileContainer.h"
#include "FuzzMeter.h"

namespace {
Vantrel_Loudness_Meter& Meter() {
  fuzzsupport::FuzzHome();
  static std::unique_ptr<Vantrel_Loudness_Meter> meter = std::make_unique<Vantrel_Loudness_Meter>();
  return *meter;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::LeakCheckAtExitOnly(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Vantrel_Loudness_Meter& meter = Meter();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  StoredFileParts parts;
  if (SplitStoredFileText(bytes, parts)) {
    StoredFileCheckMatches(parts);
    std::vector<GlobalSettingRecord> records;
    GlobalSettings::DecodeRecords(parts.payload, records);
  }
  // The same bytes as a file's content: read, verified and applied as a preset. The readers
  // take them from memory; the file around them is written and read for one input in 64 (what
  // reading a file adds does not depend on the bytes).
  StateChunk chunk;
  std::string name;
  ReadStoredFileText(bytes, chunk, &name);
  StoredFileNameOf(bytes.substr(0, kStoredFileNamePrefixBytes), name);
  StateChunk params;
  if (ReadStoredFileText(bytes, params)) PresetStore(meter).LoadParamsChunk(params, kParamChangeFromGui);
  static unsigned inputs = 0;
  if (++inputs % 64 == 1) {
    static const std::string path = fuzzsupport::FuzzHome() + "/input.vtrpreset";
    if (fuzzsupport::PutBytes(path, data, size)) {
      StateChunk fromFile;
      ReadStoredFile(path, fromFile, &name);
      ReadStoredFileName(path, name);
      PresetStore(meter).LoadParamsFile(path, kParamChangeFromGui);
    }
  }
  fuzzsupport::TickGuiEvery(meter, 256);
  return 0;
}
