/*
 * Stores, lists, numbers and converts the preset files in the plug-in's product folder. Saving
 * serializes the parameters into a chunk and wraps its bytes and a name in the stored-file
 * container; loading goes the other way and checks that the parameter block is complete before it
 * resets anything. User presets are files named by a number, and AddNumberedPresetFile claims a
 * new number under a lock. Legacy presets use an older line format with its own splitter and can
 * be loaded directly or converted to numbered files. The backup folder made by the first
 * conversion tells later starts not to convert again.
 */
#include "meter/presets/PresetStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "WDL/IPlug/util/FileLock.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/StoredFileContainer.h"
#include "meter/presets/StoredParamValues.h"

namespace {

// A folder name taken from the plug-in must be one plain path component.
bool UsableFolderName(const std::string& name) {
  // A "/" or ".." would move the files out of the intended folder, and a zero byte would cut the
  // path short in system calls. GetProductFolder answers a refused name with an empty path.
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// True when the chunk starts with a complete parameter block: three non-negative counts and as
// many values as they announce. Checked before any parameter is touched, so that a short block
// never leaves the plug-in half reset.
bool IsCompleteParamBlock(const StateChunk& chunk) {
  int32_t leading = 0, count = 0, resize = 0;
  int pos = chunk.Get(leading, 0);
  pos = chunk.Get(count, pos);
  pos = chunk.Get(resize, pos);
  if (pos < 0 || leading < 0 || count < 0 || resize < 0) return false;
  // Three 4-byte counts make 12 bytes, and each value takes 8. Counts of 0, 200 and 0 need 12 +
  // 1600 = 1612 bytes. The sum is made in 64 bits because large counts from a damaged file would
  // overflow 32. Bytes after the block are allowed.
  const int64_t need = 12 + 8 * (int64_t(leading) + count + resize);
  return int64_t(chunk.Size()) >= need;
}

// The legacy custom preset's parts: version, an unused line, name, check, payload.
struct LegacyPresetParts {
  int32_t version = 0;
  std::string name;
  // Kept as text, since both readers compare it with a check they build as text.
  std::string check;
  std::string payload;
};

// Splits a legacy custom preset: before lines 2, 3, 4 and the payload at least two bytes must
// follow the LF of the previous line.
bool SplitLegacyPreset(const std::string& bytes, LegacyPresetParts& out) {
  if (bytes.size() <= 1) return false;
  // Offsets of the four header lines, then of the payload in starts[4].
  size_t starts[5] = {0, 0, 0, 0, 0};
  for (int line = 1; line < 5; ++line) {
    const size_t lf = bytes.find('\n', starts[line - 1]);
    // For "3", an empty line, "Mix", "12" and the payload "AB" (12 bytes in all) the starts are 0,
    // 2, 3, 7 and 10. Two bytes remain after the last LF, which is just enough.
    if (lf == std::string::npos || bytes.size() - (lf + 1) < 2) return false;
    starts[line] = lf + 1;
  }
  auto lineText = [&](int line) {
    // The - 1 leaves out the LF that ends the line.
    return bytes.substr(starts[line], starts[line + 1] - 1 - starts[line]);
  };
  out.version = ParseStoredFileNumber(lineText(0));
  out.name = lineText(2);
  out.check = lineText(3);
  // Taken to the end of the file without looking for line ends, because binary parameter data may
  // contain LF bytes.
  out.payload = bytes.substr(starts[4]);
  return true;
}

}  // namespace

int32_t PresetFileNumber(const std::string& fileName) { return ParseStoredFileNumber(fileName); }

PresetStore::PresetStore(IPlugBase& plug, bool migrate) : mPlug(&plug) {
  if (!migrate) return;
  const std::string presets = GetPresetsFolder();
  if (presets.empty()) return;
  // MigrateLegacyPresets makes this folder after its first success, so its presence means the
  // conversion was done. Without this test, converted presets that the user deleted would come
  // back at the next start. When nothing was converted the folder is not made, and the next start
  // tries again.
  if (IsDirectory(presets + kLegacyBackupFolderSuffix)) return;
  for (int n = 1; n <= kLegacyCustomPresetCount; ++n) MigrateLegacyPresets(n);
}

// ---- Containers ----

bool PresetStore::WriteStoredFile(const std::string& name, const std::string& path,
                                  const std::string& payload) const {
  std::string text;
  // The container gets the plug-in's current version, so rewriting an older file also brings its
  // version up to date.
  if (!BuildStoredFileText(mPlug->GetVersionNumber(), name, payload, text)) return false;
  return WriteWholeFile(path, text);
}

bool PresetStore::WriteChunkAsStoredFile(const std::string& name, const std::string& path,
                                         const StateChunk& chunk) const {
  const uint8_t* data = chunk.GetData();
  // A string must not be built from a null pointer, so a chunk without data gives an empty
  // payload.
  const std::string payload = data ? std::string(reinterpret_cast<const char*>(data),
                                                 static_cast<size_t>(chunk.Size()))
                                   : std::string();
  return WriteStoredFile(name, path, payload);
}

bool PresetStore::SaveParamsFile(const std::string& name, const std::string& path) const {
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  if (!mPlug->SerializeParams(chunk)) return false;
  return WriteChunkAsStoredFile(name, path, chunk);
}

bool PresetStore::LoadParamsFile(const std::string& path, int source) const {
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  return ReadStoredFile(path, chunk) && LoadParamsChunk(chunk, source);
}

bool PresetStore::LoadParamsChunk(const StateChunk& chunk, int source) const {
  // Tested before the reset below, so a damaged file leaves the current parameters as they are.
  if (!IsCompleteParamBlock(chunk)) return false;
  const int n = mPlug->NParams();
  for (int i = 0; i < n; ++i) {
    if (i == ParameterIndex::ResetMeasurementsCommand) continue;
    IParam* p = mPlug->GetParam(i);
    // Starting from the defaults means that a parameter missing from a shorter stored block does
    // not keep its value from the preset before.
    p->Set(p->GetDefault());
  }
  const int next = mPlug->UnserializeParams(chunk, 0);
  if (next <= 0) return false;
  // With an editor open, each value is passed on once more together with its source. Without one,
  // the values set by UnserializeParams stand as they are.
  if (mPlug->GetEditor()) {
    for (int i = 0; i < n; ++i) {
      if (i == ParameterIndex::ResetMeasurementsCommand) continue;
      ApplyStoredParamValue(*mPlug, i, mPlug->GetParam(i)->GetNormalized(), source);
    }
  }
  return true;
}

// ---- Folders ----

std::string PresetStore::GetProductFolder(bool create) const {
  // The editor's data folder comes first; the user's local one is used when there is no editor or
  // its answer is empty. An empty result means no usable folder, which callers must test before
  // they append a file name.
  std::string base;
  if (IPlugEditor* gui = mPlug->GetEditor()) {
    WDL_String folder;
    gui->GetAppDataFolder(folder, false);
    base = folder.Get() ? folder.Get() : "";
  }
  if (base.empty()) base = GetLocalAppDataFolder();
  const std::string maker = mPlug->GetMfrName();
  const std::string product = mPlug->GetEffectName();
  if (base.empty() || !UsableFolderName(maker) || !UsableFolderName(product)) return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string makerFolder = base + "/" + maker;
  const std::string productFolder = makerFolder + "/" + product;
  // Without create, only the path is built, so looking for a legacy file leaves no empty folders
  // behind.
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    CreateFolderIfMissing(makerFolder);
    CreateFolderIfMissing(productFolder);
  }
  return productFolder;
}

std::string PresetStore::GetPresetsFolder() const {
  const std::string product = GetProductFolder(true);
  if (product.empty()) return {};
  const std::string presets = product + "/" + kPresetsFolderName;
  // Made on each call, so that even listing presets or checking an id creates the folder if it was
  // missing.
  CreateFolderIfMissing(presets);
  return presets;
}

std::string PresetStore::LegacyFilePath(const std::string& fileName) const {
  const std::string product = GetProductFolder(false);
  if (product.empty()) return {};
  // Legacy files lie directly in the product folder, beside the presets folder and not in it.
  return product + "/" + fileName;
}

// ---- User presets ----

int PresetStore::NextFreeNumber() const {
  std::vector<std::string> files;
  ListFilesRecursive(GetPresetsFolder(), files);
  std::vector<int32_t> numbers;
  numbers.reserve(files.size());
  for (const std::string& f : files) numbers.push_back(PresetFileNumber(f));
  std::sort(numbers.begin(), numbers.end());
  for (size_t i = 0; i < numbers.size(); ++i) {
    // In the sorted list, the first number greater than its position marks a gap. Files 0, 1 and 3
    // give 2, since 3 stands at position 2; files 0, 1 and 2 give 3, and an empty folder gives 0.
    // Numbers that occur twice can only raise the result: 0, 0 and 2 give 3, which is still free.
    if (int64_t(numbers[i]) > int64_t(i)) return static_cast<int>(i);
  }
  return static_cast<int>(numbers.size());
}

std::string PresetStore::ProductFolderLockPath() const {
  const std::string product = GetProductFolder(true);
  if (product.empty()) return {};
  return SharedFolderLockPath(product + "/" + kPresetsFolderName);
}

bool PresetStore::AddNumberedPresetFile(const std::string& bytes, int& number,
                                        std::string& path) const {
  const std::string folder = GetPresetsFolder();
  if (folder.empty()) return false;
  // Held until the function returns, so it covers choosing the number, creating the file and
  // writing it.
  FileLock lock(ProductFolderLockPath());
  if (!lock.Held()) return false;
  // Writers of earlier versions take no lock: a number taken meanwhile is skipped.
  for (int candidate = NextFreeNumber(), tries = 0; tries < kMaxPresetFileNumber;
       ++candidate, ++tries) {
    const std::string target = folder + "/" + std::to_string(candidate);
    // O_EXCL makes the test for an existing file and its creation one step, so two writers can
    // never both get the same number.
    const int fd = ::open(target.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      // Only a taken number is worth another try. Other errors, such as a missing permission,
      // would come back for every number.
      if (errno == EEXIST) continue;
      return false;
    }
    ::close(fd);
    // The empty file just created only reserves the number; the contents are written here. If that
    // fails the file is removed, otherwise it would show up in the list as a preset without a
    // name.
    if (!WriteWholeFile(target, bytes)) {
      ::unlink(target.c_str());
      return false;
    }
    // Both outputs are set only after the write succeeded; on failure the caller's values stay
    // untouched.
    number = candidate;
    path = target;
    return true;
  }
  return false;
}

void PresetStore::ListUserPresets(std::vector<UserPresetEntry>& list) const {
  list.clear();
  const std::string folder = GetPresetsFolder();
  if (folder.empty()) return;
  std::vector<std::string> files;
  ListFilesRecursive(folder, files);
  list.reserve(files.size());
  for (std::string& f : files) {
    UserPresetEntry e;
    e.number = PresetFileNumber(f);
    e.path = folder + "/" + f;
    // A file whose name cannot be read stays in the list with an empty name and sorts to the top.
    if (!ReadStoredFileName(e.path, e.name)) e.name.clear();
    // Moves the string out of files, so it must come after the uses of f above.
    e.fileName = std::move(f);
    list.push_back(std::move(e));
  }
  // std::string compares its bytes as unsigned values; a name that is a prefix of another
  // sorts first.
  std::sort(list.begin(), list.end(), [](const UserPresetEntry& a, const UserPresetEntry& b) {
    if (a.name != b.name) return a.name < b.name;
    // Equal names need a fixed order, because std::sort promises none and FindDuplicate takes the
    // first match. File names compare as text, so "10" comes before "9".
    return a.fileName < b.fileName;
  });
}

PresetUpdateResult PresetStore::UpdateValuesInPresetFile(
    const std::string& path, const std::vector<PresetValueChange>& changes) const {
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  std::string name;
  // The name is read along with the values so that the rewrite below can keep it.
  if (!ReadStoredFile(path, chunk, &name)) return PresetUpdateResult::kNotAPreset;
  // A value the block cannot take (unreadable block, index out of range) leaves it as it is;
  // the file is rewritten in the current version either way.
  for (const PresetValueChange& c : changes) mPlug->SetParamInStateChunk(chunk, c.index, c.value);
  return WriteChunkAsStoredFile(name, path, chunk) ? PresetUpdateResult::kUpdated
                                                   : PresetUpdateResult::kWriteFailed;
}

bool PresetStore::UpdateValueInPresetFile(const std::string& path, int index, double value) const {
  return UpdateValuesInPresetFile(path, {PresetValueChange{index, value}}) ==
         PresetUpdateResult::kUpdated;
}

bool PresetStore::RenamePresetFile(const std::string& path, const std::string& newName) const {
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  if (!ReadStoredFile(path, chunk)) return false;
  // Only the name inside the container changes. The file keeps its number, so the preset's id
  // stays the same.
  return WriteChunkAsStoredFile(newName, path, chunk);
}

// ---- Presets of earlier versions ----

bool PresetStore::LoadLegacyCustomPreset(int n, const std::string& base) {
  // Held until the return, so that other code taking this mutex cannot see the parameters between
  // the reset and the stored values.
  PlugMutexLock lock(mPlug->GetMutex());
  const std::string folderPath = LegacyFilePath(base);
  if (folderPath.empty()) return false;
  std::string bytes;
  if (!ReadStoredFileBytes(folderPath + std::to_string(n), bytes)) return false;
  LegacyPresetParts parts;
  if (!SplitLegacyPreset(bytes, parts)) return false;
  // This check is the decimal FNV-1a hash of the payload alone, while MigrateLegacyPresets
  // compares with one that also takes the version.
  if (parts.check != std::to_string(StoredFileFnv1a64(parts.payload))) return false;

  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  if (chunk.PutBytes(parts.payload.data(), static_cast<int>(parts.payload.size())) < 0)
    return false;
  if (!IsCompleteParamBlock(chunk)) return false;

  // Versions whose block ended before EnableTooltips had tooltips off.
  int32_t storedCount = 0;
  // Offset 4 is the second of the block's three counts.
  if (chunk.Get(storedCount, 4) < 0 || storedCount <= ParameterIndex::EnableTooltips - 1) {
    if (IParam* tips = mPlug->GetParam(ParameterIndex::EnableTooltips)) {
      // The default must change as well: the loop below sets each parameter to its default and
      // would otherwise undo the value set here.
      tips->SetDefault(0.0);
      tips->Set(0.0);
    }
  }
  const int count = mPlug->NParams();
  for (int i = 0; i < count; ++i) {
    IParam* p = mPlug->GetParam(i);
    p->Set(p->GetDefault());
  }
  if (mPlug->UnserializeParams(chunk, 0) <= 0) return false;

  if (IPlugEditor* gui = mPlug->GetEditor()) gui->SetControlValuesFromParams();
  // Sent only after all values are in place, so a handler that reads other parameters finds the
  // whole preset and not a mixture.
  for (int i = 0; i < count; ++i) mPlug->ParamChanged(i, kParamChangeFromGui);
  return true;
}

bool PresetStore::MigrateLegacyPresets(int n) {
  PlugMutexLock lock(mPlug->GetMutex());
  const std::string legacyPath = LegacyFilePath(kLegacyCustomPresetBase + std::to_string(n));
  if (legacyPath.empty()) return false;
  std::string bytes;
  if (!ReadStoredFileBytes(legacyPath, bytes)) return false;
  LegacyPresetParts parts;
  if (!SplitLegacyPreset(bytes, parts)) return false;
  if (parts.check != StoredFileCheckLine(parts.version, parts.payload)) return false;

  const std::string presets = GetPresetsFolder();
  if (presets.empty()) return false;
  std::string target;
  for (int k = 0; k < kMaxPresetFileNumber; ++k) {
    const std::string candidate = presets + "/" + std::to_string(k);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
      target = candidate;
      break;
    }
  }
  if (target.empty()) return false;
  // Name and payload are carried over unchanged; the container around them is new.
  if (!WriteStoredFile(parts.name, target, parts.payload)) return false;

  const std::string backup = presets + kLegacyBackupFolderSuffix;
  // Made only after a preset was converted, since the folder stops conversion at later starts. The
  // constructor tests for it before its loop, so the remaining numbers of this run are still
  // converted. The legacy file is copied, not moved, so its legacy id can still be found.
  if (!IsDirectory(backup)) CreateFolder(backup);
  // The converted preset is in place; a failed backup copy only loses the spare copy.
  CopyFileCreatingFolders(legacyPath, backup + "/" + kLegacyCustomPresetBase + std::to_string(n));
  return true;
}
