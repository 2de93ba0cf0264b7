#pragma once
// The desktop's helper programs behind the GUI's platform services: the file, folder and colour
// choosers (zenity, else kdialog), the opener for folders and web addresses (xdg-open) and the
// download service (libcurl). Values that come from files or users are joined to their option
// ("--filename=VALUE") or passed as absolute paths, so none is ever read as an option.
//
// Threads: GUI thread (the choosers are modal: they block until answered), except
// DownloadUrlToFile (any thread).
#include <string>
#include <vector>

enum class ChooserProgram { kNone, kZenity, kKdialog };

// zenity when it is on PATH, else kdialog, else none.
ChooserProgram FindChooser();

// The argument vector of a file chooser. save: a save dialog that asks before overwriting;
// else an open dialog for existing files. extensions: blank-separated ("wav mp3").
std::vector<std::string> FileChooserArgs(ChooserProgram program, bool save, const std::string& fileName,
                                         const std::string& folder, const std::string& extensions);
std::vector<std::string> FolderChooserArgs(ChooserProgram program, const std::string& title);
std::vector<std::string> ColorChooserArgs(ChooserProgram program, int r, int g, int b,
                                          const std::string& title);

// The chosen name as given; for a save, when it has no extension, the first of extensions is
// appended.
std::string ApplyDefaultExtension(const std::string& chosen, const std::string& extensions, bool save);

// Parses a chooser's colour answer ("rgb(1,2,3)", "rgba(1,2,3,0.5)" or "#rrggbb"); false when it
// is none of these.
bool ParseChosenColor(const std::string& answer, int& r, int& g, int& b);

// Asks a yes/no question with the chooser program; true for yes. False when there is none.
bool AskYesNo(ChooserProgram program, const std::string& title, const std::string& question);

// The first line of a chooser's output without its line break.
std::string FirstLine(const std::string& output);

// xdg-open on the folder (select: the folder holding path, which xdg-open cannot select). True
// only when xdg-open was started and exited with 0.
bool RevealPathInFileManager(const std::string& path, bool select);

// Whether url is an http or https address (the only ones handed to the desktop).
bool IsWebAddress(const std::string& url);

// Hands url to xdg-open without waiting for the browser; true when xdg-open was started.
bool OpenWebAddress(const std::string& url);

// Downloads an https url to path (written to a temporary file beside it and renamed). Redirects
// stay on https (at most 5), the body is limited to maxBytes, the connection must be made
// within connectTimeoutMs and the whole transfer end within totalTimeoutMs. False on any
// failure (the target is then untouched).
bool DownloadUrlToFile(const std::string& url, const std::string& path, long connectTimeoutMs = 15000,
                       long totalTimeoutMs = 120000, long long maxBytes = 64ll << 20);
