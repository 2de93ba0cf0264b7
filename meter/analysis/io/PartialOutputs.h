#pragma once
// Outputs that are written under a temporary name in their target folder and take their final
// name only once complete, so that an interrupted write (a crash, a kill, Ctrl-C) never leaves
// a truncated file that looks like a result.
//
// The temporary names follow one pattern, ".vtr2-partial-<pid>-<16 hex digits>.<extension>"
// (the extension of the final file, such as "wav" or "png"): a program
// killed outright leaves only such a name, which a later run writing into the same folder
// removes once its process is gone. The names of the files being written are kept in a fixed
// table that a signal handler may walk (RemovePartialOutputsNow) without allocating or locking.
//
// Threads: any; the table's slots are claimed and released with atomics.
#include <string>

// Creates a new, empty temporary file in folder (never an existing name, never through a
// link), open for writing with mode 0666 less the umask; its name ends in "." and extension
// (1 to 8 letters or digits, else nothing is created). Returns its descriptor and sets path,
// or returns -1 (path empty) when none could be created. With slot, the name is recorded
// (RegisterPartialFile) before the file exists, so that a signal arriving at any moment finds
// it; *slot is -1 when nothing was created or the table had no room.
int CreatePartialFile(const std::string& folder, std::string& path, int* slot = nullptr,
                      const char* extension = "wav");

// Gives the temporary file written through fd its final name without ever replacing an
// existing file (PublishWrittenFile without replace); fd stays open. False, the temporary file
// left in place, when the final name is taken (errno EEXIST) or the folder refuses it (errno
// says why); false with errno kFailureTemporaryReplaced, nothing published, when another user
// of the folder put something else under the temporary name.
bool PublishPartialFile(int fd, const std::string& partialPath, const std::string& finalPath);

// Removes the temporary files in folder that a process which no longer runs left behind
// (this pattern only; files of running processes stay). Returns how many were removed.
int RemoveStalePartialFiles(const std::string& folder);

// True when name (no folder) has the temporary files' pattern.
bool IsPartialFileName(const std::string& name);

// Records a temporary file as being written; returns its slot, or -1 when the table is full or
// the path too long (the file is then still written, only not removed by a signal handler).
int RegisterPartialFile(const std::string& path);
// Forgets the slot (after the file was published or removed); -1 is ignored.
void UnregisterPartialFile(int slot);

// Removes every temporary file being written. Async-signal-safe: only reads the fixed table
// and calls unlink.
void RemovePartialOutputsNow();
