#pragma once
// Project files ("vtrp"): the meter's complete saved state, graph history included, as raw
// bytes with no header of their own. GUI thread; the plug lock is held while the meter's state
// is read or replaced.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class IPlugBase;

inline constexpr const char* kProjectExtension = "vtrp";
inline constexpr const char* kProjectSaveError = "Error saving the project.";
inline constexpr const char* kProjectLoadError = "The file cannot be loaded.";
inline constexpr const char* kProjectNewerVersionError =
    "The file was saved by a newer version of Vantrel Loudness Meter 2 and cannot be loaded.";
// The largest file a state chunk can hold.
inline constexpr int64_t kMaxProjectFileSize = 0x7FFFFFFF;
// Project files up to this size are read whole; larger ones are mapped into memory.
inline constexpr size_t kReadWholeProjectBytes = size_t(64) << 20;

using ProjectMessage = std::function<void(const char* text, const char* caption)>;

// The name a project of the audio file at audioPath is proposed under: the same folder and
// stem, with the project extension in place of the audio file's ("talk.wav" -> "talk.vtrp").
std::string ProjectNameFor(const std::string& audioPath);
// path when it ends in "." kProjectExtension, else path with it appended ("a" -> "a.vtrp",
// "a.wav" -> "a.wav.vtrp"); an empty path stays empty.
std::string WithProjectExtension(const std::string& path);
// Whether path is a regular file that is no project and holds data a project must not replace
// (audio, text, ...): true unless it is empty or begins as a saved state does (a project, also
// one of a newer version). Nothing there, or no regular file, gives false (the write decides).
bool HoldsOtherData(const std::string& path);
// The refusal of a save over a file that is no project.
std::string NotAProjectMessage(const std::string& path);

// Writes the meter's state with graph saving forced on (parameter 49 is restored afterwards)
// into path, through a temporary file and a rename: a failed save reports kProjectSaveError (a
// failed write followed by "\n\nINFO: " and why: "not a regular file", "Is a directory", the
// system's text) and leaves any old file as it was. An existing file that is no project (HoldsOtherData) is never
// replaced: the save reports NotAProjectMessage and writes nothing. An empty path does nothing.
// True when the file was written.
bool SaveProject(IPlugBase& meter, const std::string& path, const ProjectMessage& message);
// Reads path into the meter. A file that cannot be opened (kProjectLoadError followed by
// "\n\nINFO: " and why, as for a save), is empty, is larger than a state
// chunk can hold, holds bytes after the state's last field or that the meter refuses reports
// kProjectLoadError (kProjectNewerVersionError when it holds the state of a newer version) and
// leaves the meter as it was. An empty path does nothing.
bool LoadProject(IPlugBase& meter, const std::string& path, const ProjectMessage& message);
