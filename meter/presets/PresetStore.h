#pragma once
// The owner of the user preset files. It knows the product folder shared by every deliverable
// (<local data>/Vantrel/Vantrel Loudness Meter 2, named by the plug-in's maker and effect names)
// and its "Presets" folder of numbered container files, names new preset files, lists the
// presets with their display names, changes one value inside a stored preset, renames a stored
// preset, applies and converts the "Custom Preset N" files of earlier versions, and saves and
// loads every parameter value as a container (the format of StoredFileContainer.h).
//
// It holds nothing but the plug-in: every operation reads the folder and the files again.
// GlobalSettings and the app session file are built on it.
//
// Threads: GUI thread, or the meter's constructor and destructor. LoadLegacyCustomPreset and
// MigrateLegacyPresets hold the plug lock for their whole run; the other operations take no lock
// (IPlugBase::UnserializeParams takes it around its handler calls).
#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;
class StateChunk;

inline constexpr const char* kPresetsFolderName = "Presets";
// Appended to the presets folder's path: the sibling folder that keeps converted legacy presets.
inline constexpr const char* kLegacyBackupFolderSuffix = " - Backup Legacy";
// Base name of the legacy custom presets in the product folder ("Custom Preset 1" .. "10").
inline constexpr const char* kLegacyCustomPresetBase = "Custom Preset ";
inline constexpr int kLegacyCustomPresetCount = 10;
// Legacy conversion gives up when the files 0 .. 499 all exist.
inline constexpr int kMaxPresetFileNumber = 500;

// One file directly in the presets folder.
struct UserPresetEntry {
  int32_t number = 0;     // the file name's leading decimal number (0 when it has none)
  std::string name;       // the container's name line; empty when the file is no container
  std::string fileName;   // the name within the presets folder
  std::string path;       // presets folder + "/" + file name
};

// One value to store into a preset file.
struct PresetValueChange {
  int32_t index = 0;
  double value = 0.0;
};

// What became of a preset file that was to take new values.
enum class PresetUpdateResult {
  kUpdated,     // rewritten with the values
  kNotAPreset,  // not a readable container: left alone
  kWriteFailed, // a preset, but the rewrite failed (the old file is still in place)
};

class PresetStore {
public:
  // Keeps the plug-in. With migrate, converts the legacy custom presets unless their backup
  // folder already exists (which creates the presets folder when missing).
  explicit PresetStore(IPlugBase& plug, bool migrate = false);
  virtual ~PresetStore() = default;
  PresetStore(const PresetStore&) = default;
  PresetStore& operator=(const PresetStore&) = default;

  IPlugBase& GetPlug() const { return *mPlug; }

  // ---- Containers of this program's version ----

  // Writes a container with the plug-in's StateVersion (always a CRC-32 check). Returns true
  // only when the file now holds it; false for a name holding an LF or a failed write.
  bool WriteStoredFile(const std::string& name, const std::string& path,
                       const std::string& payload) const;
  // WriteStoredFile with the chunk's bytes as payload.
  bool WriteChunkAsStoredFile(const std::string& name, const std::string& path,
                              const StateChunk& chunk) const;
  // Serialises every parameter (IPlugBase::SerializeParams) and writes it as a container.
  bool SaveParamsFile(const std::string& name, const std::string& path) const;
  // Reads and verifies a container of a parameter block and applies it: every parameter but
  // ResetMeasurementsCommand returns to its default, the stored values are applied
  // (IPlugBase::UnserializeParams, handler source 1), then, with a GUI, every parameter but 109
  // is re-applied through IGraphics::SetParamFromNormalized with source. Returns true when the
  // block was applied. A missing, damaged or foreign file, and a block shorter than its counts
  // announce, return false with no parameter touched.
  bool LoadParamsFile(const std::string& path, int source) const;
  // The same for a parameter block already read from a container (ReadStoredFile).
  bool LoadParamsChunk(const StateChunk& chunk, int source) const;

  // ---- Folders ----

  // The product folder; with create every missing level is made. "" when there is no home.
  std::string GetProductFolder(bool create) const;
  // The presets folder, every missing level created; "" when there is no product folder.
  std::string GetPresetsFolder() const;
  // Product folder + "/" + fileName, creating nothing; "" when there is no product folder.
  std::string LegacyFilePath(const std::string& fileName) const;

  // ---- User presets ----

  // The number for a new preset file: the first gap in the ascending leading numbers of the
  // folder's files, else their count (files "0", "1", "3" give 2).
  int NextFreeNumber() const;
  // Adds a new numbered preset file holding bytes: under the product folder's lock
  // (ProductFolderLockPath) the free number is picked and its file created exclusively, so
  // deliverables adding presets at once never pick the same number; the bytes then replace the
  // empty file atomically. Returns true with number and path of the new file; false (nothing
  // left behind) when the lock, the folder or the write failed.
  bool AddNumberedPresetFile(const std::string& bytes, int& number, std::string& path) const;
  // The lock file of the product folder, shared with "Settings-Global"; "" without a product
  // folder.
  std::string ProductFolderLockPath() const;
  // Fills list (cleared first) with one entry per regular file directly in the presets folder,
  // sorted by name bytes (then by file name). Damaged or foreign files are listed with an empty
  // name; nothing in the folder can make this fail.
  void ListUserPresets(std::vector<UserPresetEntry>& list) const;
  // Stores one value inside a preset file: the block is laid out again in the current layout
  // (defaults where the file has fewer parameters) and rewritten with the current version.
  // False when the file is no readable container or the rewrite failed.
  bool UpdateValueInPresetFile(const std::string& path, int index, double value) const;
  // The same for several values at once, applied in order; one read and one write.
  PresetUpdateResult UpdateValuesInPresetFile(const std::string& path,
                                              const std::vector<PresetValueChange>& changes) const;
  // Rewrites a preset file with another name line. False when the file is no readable
  // container, the name holds an LF, or the rewrite failed.
  bool RenamePresetFile(const std::string& path, const std::string& newName) const;

  // ---- Presets of earlier versions ----

  // Applies the legacy file "Custom Preset <n>" of the product folder (FNV-1a check only) under
  // the plug lock: every parameter to its default (a block of 85 values or fewer also turns
  // EnableTooltips' default and value to 0), the stored values, every control's value from its
  // parameter, then ParamChanged(i, 2) for every parameter. False, nothing touched, for a
  // missing, short or damaged file.
  bool LoadLegacyCustomPreset(int n, const std::string& base = kLegacyCustomPresetBase);
  // Converts "Custom Preset <n>" into the first free file 0..499 of the presets folder (current
  // version, same name and payload), then copies the legacy file into the backup folder. The
  // legacy file stays. Under the plug lock. False for a missing or damaged file, a full folder
  // or a failed write.
  bool MigrateLegacyPresets(int n);

protected:
  IPlugBase* mPlug;
};

// Returns the leading decimal number of a preset file name (white space and a sign accepted; 0
// when it has none).
int32_t PresetFileNumber(const std::string& fileName);
