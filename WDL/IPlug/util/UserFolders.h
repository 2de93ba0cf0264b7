#pragma once
// The per-user folders of the product: the local data folder ($XDG_DATA_HOME, by default
// $HOME/.local/share) that holds "Vantrel/Vantrel Loudness Meter 2/" with the stores, presets and
// settings shared by every deliverable, the crash report folder "Vantrel/Crash Reports/", and
// the user's Desktop and Documents folders (the XDG user directories).
//
// Every path is UTF-8, uses "/" and has no trailing separator; "" means the folder could not be
// determined. They read the environment and the file system and take no lock; any thread except
// the audio thread.
#include <string>

inline constexpr const char* kMakerFolderName = "Vantrel";
inline constexpr const char* kProductFolderName = "Vantrel Loudness Meter 2";
inline constexpr const char* kCrashReportFolderName = "Crash Reports";

// The user's home folder: $HOME, else the account's home from the user database; "" when neither
// is known.
std::string GetHomeFolder();

// The per-user local data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; "" when there is no home folder. Not created.
std::string GetLocalAppDataFolder();

// The product folder <local data>/Vantrel/Vantrel Loudness Meter 2. With create, every missing
// level (the local data folder included) is made; a failure to create is not reported here (the
// following file operation reports it).
std::string GetProductFolder(bool create);

// The crash report folder <local data>/Vantrel/Crash Reports, made as GetProductFolder does.
std::string GetCrashReportFolder(bool create);

// The user's desktop / documents folder: the XDG_DESKTOP_DIR / XDG_DOCUMENTS_DIR entry of
// $XDG_CONFIG_HOME/user-dirs.dirs (default $HOME/.config) when it names an existing folder, else
// $HOME/Desktop / $HOME/Documents when that exists, else the home folder.
std::string GetDesktopFolder();
std::string GetDocumentsFolder();
