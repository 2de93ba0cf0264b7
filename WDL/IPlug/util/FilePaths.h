#pragma once
// The file-system layer the rest of the system uses instead of calling the platform directly:
// streams opened by UTF-8 path, name and path manipulation, folder creation, copying, listing,
// the in-use test, reading a whole file, writing a file atomically, and turning text dropped on
// the window into a file path.
//
// Paths are UTF-8 byte strings and are handed to the system as they are; "/" is the separator.
// None of these functions throws for a missing or unreadable file and none takes a lock; any
// thread except the audio thread may call them.
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Empty mix-ins through which classes reach the UTF conversions and the file helpers.
class IPlugUTF {};
class IPlugFileSystem {};

namespace utf8 {
// Opens the UTF-8 path for binary output (created or truncated).
class fstream : public std::fstream, public IPlugUTF {
public:
  explicit fstream(const std::string& path)
      : std::fstream(path, std::ios_base::out | std::ios_base::binary) {}
};

// Opens the UTF-8 path with the given mode plus input.
class ifstream : public std::ifstream, public IPlugUTF {
public:
  ifstream(const std::string& path, std::ios_base::openmode mode)
      : std::ifstream(path, mode | std::ios_base::in) {}
};

// Constructed unopened; its users open it themselves.
class ofstream : public std::ofstream, public IPlugUTF {
public:
  ofstream() = default;
};
}  // namespace utf8

// How long ReadWholeFile and WriteFileAtomically keep retrying an open or a move, and how long
// they sleep between attempts. The key/value store uses {300, 10}.
struct FileRetryPolicy {
  int32_t totalMs = 300;
  int32_t stepMs = 10;
};

// ---- Names and paths (pure text functions) ----

// Returns the file name without folder and extension: the text after the last "/" that has at
// least one character after it (so a path ending in "/" gives its last folder name with that
// "/"), cut at its last "." (a name starting with "." gives "", a name without "." stays whole).
std::string GetFileStem(const std::string& path);

// Returns the extension of the file name (the part after the last "/"): the text after its last
// "." that has at least one character after it, or "" when there is none. A dot in a folder
// name is not an extension.
std::string GetFileExtension(const std::string& path);

// Returns the path with as many characters removed from the end of its stem as suffix has
// (only the suffix's length counts), followed by "." and the extension again; with an empty
// suffix the path itself. The removal never reaches into the folder part, and a name without
// extension gets no dot.
std::string ReplaceFileExtension(const std::string& path, const std::string& suffix);

// Removes every backslash, "/", ":", "*", "?", double quote, "<", ">" and "|" in place.
void StripIllegalFileNameChars(std::string& name);

// Finds a name that does not exist yet: the path itself, else "stem (N).ext" (or "name (N)" for a
// name without extension) for N = 1 .. 65535. Returns true with the path replaced by the first
// free name; false with the path unchanged when all of them exist.
bool MakeUniqueFileName(std::string& path);

// ---- Folders and files ----

// True when the path names an existing folder.
bool IsDirectory(const std::string& path);
// True when the path exists and is not a folder.
bool IsExistingFile(const std::string& path);
// True when the folder was created (the parent must exist; an existing folder gives false).
bool CreateFolder(const std::string& path);
// False when the folder already exists, otherwise the result of CreateFolder.
bool CreateFolderIfMissing(const std::string& path);
// True when the file was deleted (folders are not deleted).
bool RemoveFile(const std::string& path);
// Creates every missing folder of the destination path, outermost first, then copies source to
// destination, replacing an existing destination. Returns whether the copy succeeded.
bool CopyFileCreatingFolders(const std::string& source, const std::string& destination);
// True when the file exists but cannot be opened for reading and writing, or another process
// holds an exclusive lock on it; false when it does not exist or is free.
bool IsFileInUse(const std::string& path);
// Appends the bare name of every file directly inside the folder (sub-folders, "." and ".." are
// skipped and not entered), in the system's enumeration order. A missing folder appends nothing.
void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list);

// Opens the path for reading without waiting on it: the open is non-blocking, so a FIFO or a
// device cannot stall it, and the descriptor is kept only when it names a regular file. Returns
// the descriptor (close-on-exec, blocking again) or -1; on failure *error (when given) says why
// ("not a regular file", or the system's text for the open error) and errno holds the open's
// error (EINVAL for a file that is not regular).
int OpenRegularFileForReading(const std::string& path, std::string* error = nullptr);

// Reads the whole file as bytes into out. With retry (and only when the file exists) a failed
// open is tried again every policy.stepMs until policy.totalMs has passed. Only regular files
// are read: a FIFO, device, socket or folder fails at once. Returns true on success; on any
// failure out is emptied and the result is false.
bool ReadWholeFile(const FileRetryPolicy& policy, const std::string& path, std::string& out,
                   bool retry);

// Two failures of this layer's writes that the system has no error number of its own for; they
// arrive in errno like the system's.
// A FIFO, device, socket or folder stands at the name (or at the end of its links): it is never
// replaced by a file.
inline constexpr int kFailureNotRegularFile = ENOTSUP;
// The temporary file written is no longer under its temporary name (another user of the folder
// put something else there): nothing is published.
inline constexpr int kFailureTemporaryReplaced = ESTALE;

// The text to show a user for errno value error after a call of this layer: the system's text,
// or "not a regular file" and "the temporary file was replaced by another program" for the two
// failures above.
std::string FileFailureText(int error);

// A message box text followed by why it failed, as the program's boxes give a cause: the text,
// a blank line, then "INFO: " and the reason.
std::string WithFailureInfo(const std::string& text, const std::string& reason);

// True when a write may put a new regular file in path's place: nothing is there, a regular
// file is, or a symbolic link that ends at a regular file or at nothing. A FIFO, a device, a
// socket or a folder, at the name or at the end of its links, is someone else's and is never
// replaced (false).
bool IsReplaceableFile(const std::string& path);

// Gives the file written through the open descriptor fd, created under tempPath, the name
// finalPath; fd stays open. Only the file that fd wrote is published: when tempPath no longer
// names it (another user of a shared folder put a link or another file there), nothing is
// published and errno is kFailureTemporaryReplaced. Without replace an existing finalPath is
// never replaced (errno EEXIST): the descriptor's file itself is linked under the name (through
// /proc/self/fd), else the name is renamed without replacing; the temporary name is removed.
// With replace finalPath is renamed over when IsReplaceableFile allows it, else errno is
// kFailureNotRegularFile. A link that a swap during a rename still put under finalPath is
// removed again (kFailureTemporaryReplaced). False also when the folder refuses (errno says
// why); the temporary file then stays where it is.
bool PublishWrittenFile(int fd, const std::string& tempPath, const std::string& finalPath,
                        bool replace);

// Replaces the file's contents with text: writes a new temporary file beside it, flushes it to
// disk and renames it over the target in one step, so readers see the old or the new complete
// file. The temporary file gets an unpredictable name (see AtomicWriteTempName) and is created
// exclusively, never through a symbolic link, readable by its owner only until it has replaced
// the target; the target then keeps its old permission bits (a new target gets 0666 less the
// umask). With retry the open and the rename are retried as in ReadWholeFile. A target that
// IsReplaceableFile refuses (a FIFO or a device, or a link to one) stays as it is: false with
// errno kFailureNotRegularFile. The rename publishes only the file written (PublishWrittenFile).
// Returns true when the target now holds the text; false when anything failed (the target is
// then unchanged, errno says why). No temporary file of its own is left behind either way.
bool WriteFileAtomically(const FileRetryPolicy& policy, const std::string& path,
                         const std::string& text, bool retry);

// A fresh temporary name for the target: path + "." + process id + "." + 16 random hex digits
// + ".tmp". Every call gives another name.
std::string AtomicWriteTempName(const std::string& path);

// Removes the temporary files of WriteFileAtomically for path (its AtomicWriteTempName
// pattern, in path's folder) that a process which no longer runs left behind, say when it was
// killed during the write. Files of running processes, links and folders stay. Returns how
// many were removed.
int RemoveStaleAtomicWriteTemps(const std::string& path);

// True when no process of the id runs any more (the id is free); false for a running process,
// one this process may not signal, and an id that cannot be a process.
bool ProcessHasEnded(long pid);

// Writes all size bytes to the descriptor, resuming after interrupted and partial writes.
// False on the first write error (errno says why).
bool WriteAll(int fd, const char* data, size_t size);

// Picks a free name and creates the file there in one exclusive step, so two writers that run
// at once never get the same name: the path itself, else "stem (N).ext" (numbered as in
// MakeUniqueFileName) for N = 1 .. 65535. The file is created empty with mode 0666 less the
// umask, never through a symbolic link. Returns the open descriptor (write-only, close-on-exec)
// with path replaced by the name taken; -1 with path unchanged when every name is taken (errno
// EEXIST) or the folder refuses the file (errno says why).
int CreateUniqueFileExclusively(std::string& path);

// ---- Dropped text ----

// Returns the part of text between the first start marker and the next end marker after it,
// with every "%20" turned into a blank; the whole text unchanged when either marker is missing.
std::string TextBetween(const std::string& text, const std::string& start, const std::string& end);

// Returns a readable file path found in text dropped on the window: the text itself when it
// names a readable file; else the path of an HTML source attribute holding a file URL; else the
// first token around a "." that contains "/" and names a readable file; else the text itself.
std::string ExtractDroppedFilePath(const std::string& text);
