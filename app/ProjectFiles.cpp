// Project files.
#include "app/ProjectFiles.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

bool SaveProject(IPlugBase& meter, const std::string& path, const ProjectMessage& message)
{
  if (path.empty())
    return false;
  StateChunk chunk(4096);
  bool saved = false;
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
  }
  if (!saved && message)
    message(kProjectSaveError, "Error");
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
    return fail(kProjectLoadError);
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
