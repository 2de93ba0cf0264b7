// Project files.
#include "app/ProjectFiles.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/StateRecord.h"

namespace {

void SetGraphSaving(IPlugBase& meter, double value)
{
  IParam* p = meter.GetParam(static_cast<int>(ParameterIndex::GraphSaving));
  if (!p)
    return;
  p->Set(value);
  meter.HostParamChanged(static_cast<int>(ParameterIndex::GraphSaving), p->GetNormalized());
  meter.ParamChanged(static_cast<int>(ParameterIndex::GraphSaving), 2);
}

// A saved state begins with its version (major x 10000 + minor x 100 + patch) as a
// little-endian int32: 20000 for the first layout, below 30000 for every one of this major
// version. No audio or text file begins with such bytes (two of them are zero).
constexpr int32_t kFirstStateVersion = 20000;
constexpr int32_t kNextMajorStateVersion = 30000;

// Why path could not be opened or written (error: the errno the file layer left). Its "not a
// regular file" says more where the system has a word of its own: a folder, or a link that goes
// round in a loop.
std::string FailureCause(const std::string& path, int error)
{
  if (error == kFailureNotRegularFile || error == EINVAL)
  {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
      return std::strerror(errno);
    return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : FileFailureText(kFailureNotRegularFile);
  }
  return FileFailureText(error);
}

}  // namespace

std::string ProjectNameFor(const std::string& audioPath)
{
  if (audioPath.empty())
    return std::string();
  std::filesystem::path p(audioPath);
  p.replace_extension(std::string(".") + kProjectExtension);
  return p.string();
}

std::string WithProjectExtension(const std::string& path)
{
  const std::string ext = std::string(".") + kProjectExtension;
  if (path.empty() || (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0 &&
                       path[path.size() - ext.size() - 1] != '/'))
    return path;
  return path + ext;
}

bool HoldsOtherData(const std::string& path)
{
  // Nothing that can be seen there, or no regular file: the write itself reports what stops it.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
    return false;
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0)
    return true;  // a file that cannot be read cannot be told from one that matters
  unsigned char head[4] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n != static_cast<ssize_t>(sizeof head))
    return true;
  const int32_t version = static_cast<int32_t>(static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                                               static_cast<uint32_t>(head[2]) << 16 |
                                               static_cast<uint32_t>(head[3]) << 24);
  return version < kFirstStateVersion || version >= kNextMajorStateVersion;
}

std::string NotAProjectMessage(const std::string& path)
{
  return "\"" + path + "\" is not a project file: it was kept as it is and the project was not saved.";
}

bool SaveProject(IPlugBase& meter, const std::string& path, const ProjectMessage& message)
{
  if (path.empty())
    return false;
  // The name the user accepted may be the analysed audio file or any other file: only a
  // project is ever replaced by a project.
  if (HoldsOtherData(path))
  {
    if (message)
      message(NotAProjectMessage(path).c_str(), "Error");
    return false;
  }
  StateChunk chunk(4096);
  bool saved = false;
  int writeError = 0;
  {
    PlugMutexLock lock(meter.GetMutex());
    const IParam* p = meter.GetParam(static_cast<int>(ParameterIndex::GraphSaving));
    const int previous = p ? p->Int() : 0;
    SetGraphSaving(meter, 1.0);
    saved = meter.SaveState(chunk);
    SetGraphSaving(meter, previous);
  }
  if (saved)
  {
    const std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
    // What a save that was killed half-way left beside the file goes first.
    RemoveStaleAtomicWriteTemps(path);
    saved = WriteFileAtomically(FileRetryPolicy(), path, bytes, false);
    writeError = saved ? 0 : errno;
  }
  if (!saved && message)
    message(writeError ? WithFailureInfo(kProjectSaveError, FailureCause(path, writeError)).c_str() : kProjectSaveError,
            "Error");
  return saved;
}

bool LoadProject(IPlugBase& meter, const std::string& path, const ProjectMessage& message)
{
  if (path.empty())
    return false;
  const auto fail = [&](const char* text) {
    if (message)
      message(text, "Error");
    return false;
  };
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0)
    return fail(WithFailureInfo(kProjectLoadError, FailureCause(path, errno)).c_str());
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > kMaxProjectFileSize)
  {
    close(fd);
    return fail(kProjectLoadError);
  }
  // A file of the size real projects have is read whole. A larger one is mapped instead: the
  // state's reader touches only the bytes it reaches, so whatever follows the state's last
  // field costs nothing to find. (Read, a file cut short meanwhile is refused; mapped, it would
  // end the program, so only the rare large file takes that way.)
  const size_t size = static_cast<size_t>(st.st_size);
  StateChunk chunk(4096);
  void* mapped = MAP_FAILED;
  if (size <= kReadWholeProjectBytes)
  {
    if (!chunk.Resize(static_cast<int>(size)))
    {
      close(fd);
      return fail(kProjectLoadError);
    }
    size_t got = 0;
    while (got < size)
    {
      const ssize_t n = read(fd, chunk.GetData() + got, size - got);
      if (n <= 0)
        break;
      got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != size)
      return fail(kProjectLoadError);
  }
  else
  {
    mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
      return fail(kProjectLoadError);
    chunk.View(mapped, static_cast<int>(size));
  }
  // The program writes nothing after the state: a file with more is refused like a damaged
  // one, and a file the meter refuses leaves the measurement on screen as it was.
  const int end = meter.LoadOutsideStateWith([&]() {
    const int next = meter.LoadState(chunk, 0);
    return next == chunk.Size() ? next : -1;
  });
  const bool newer = end < 0 && IsNewerStateRecord(chunk, 0);
  chunk.Clear();
  if (mapped != MAP_FAILED)
    munmap(mapped, size);
  if (end < 0)
    return fail(newer ? kProjectNewerVersionError : kProjectLoadError);
  return true;
}
