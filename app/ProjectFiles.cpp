// Project files.
#include "app/ProjectFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/ParameterTable.h"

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
  const auto fail = [&]() {
    if (message)
      message(kProjectLoadError, "Error");
    return false;
  };
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0)
    return fail();
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size > kMaxProjectFileSize)
  {
    close(fd);
    return fail();
  }
  StateChunk chunk(4096);
  if (!chunk.Resize(static_cast<int>(st.st_size)))
  {
    close(fd);
    return fail();
  }
  int64_t got = 0;
  while (got < st.st_size)
  {
    const ssize_t n = read(fd, chunk.GetData() + got, static_cast<size_t>(st.st_size - got));
    if (n <= 0)
      break;
    got += n;
  }
  close(fd);
  if (got != st.st_size)
    return fail();
  // A file the meter refuses leaves the measurement on screen as it was.
  if (meter.LoadOutsideState(chunk, 0) < 0)
    return fail();
  return true;
}
