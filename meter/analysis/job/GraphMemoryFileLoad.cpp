// A dropped graph-memory file (the bytes of the meter's saved state) put back into the meter:
// the measurement comes from the file, every parameter keeps its current value.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/analysis/job/FileAnalysisJob.h"

int64_t MaxGraphMemoryFileBytes(const LoudnessEngine& engine)
{
  // One measurement record holds at most the largest graph block plus its texts (each capped
  // at 64 KiB), small arrays and fixed fields; 64 MiB covers those many times over. A saved
  // state carries two records (the A and B slots) and the parameter block.
  constexpr int64_t kRecordExtras = int64_t{64} << 20;
  const GraphHistoryLimits limits = GraphHistoryLimits::ForEngine(engine);
  return std::min<int64_t>(2 * (limits.maxPackedRaw + kRecordExtras), StateChunk::kMaxSize);
}

namespace {

void ShowLoadError(MeterAccess& meter)
{
  meter.ShowMessage(FileAnalysisJob::kMsgCannotLoad, "Error", kMBOk);
}

// Sets the flag for the time of one load, whatever ends it.
struct FlagScope
{
  std::atomic<bool>& flag;
  explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag.store(true); }
  ~FlagScope() { flag.store(false); }
};

}  // namespace

bool FileAnalysisJob::LoadGraphMemoryFile(const std::string& path)
{
  if (path.empty())
    return false;

  // A job still feeding the meter would mix its blocks into the loaded measurement: it is
  // cancelled and given a moment to end.
  if (IsJobPending())
  {
    RequestCancel();
    for (int i = 0; i < 3000 && IsJobPending(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (IsJobPending())
    {
      ShowLoadError(mMeter);
      return false;
    }
  }

  // Outside input: its size is checked before a byte is read.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec)
  {
    ShowLoadError(mMeter);
    return false;
  }
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(MaxGraphMemoryFileBytes(mMeter.GetEngine())))
  {
    ShowLoadError(mMeter);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
  {
    ShowLoadError(mMeter);
    return false;
  }
  StateChunk chunk;
  if (!chunk.Resize(static_cast<int>(size)))
  {
    ShowLoadError(mMeter);
    return false;
  }
  if (size > 0)
  {
    in.read(reinterpret_cast<char*>(chunk.GetData()), static_cast<std::streamsize>(size));
    if (static_cast<uintmax_t>(in.gcount()) != size)
    {
      ShowLoadError(mMeter);
      return false;
    }
  }

  StateChunk saved;
  mMeter.Plug().SerializeParams(saved);
  bool loaded = false;
  {
    // A file the meter refuses part-way through leaves the measurement as it was, graphs included.
    FlagScope loading(mMeter.GetDropPanel().loadingGraphMemory);
    loaded = mMeter.LoadOutsideState(chunk, 0) >= 0;
  }
  {
    // The parameters come back whatever the load did with them.
    PlugMutexLock lock(mMeter.GetMutex());
    mMeter.Plug().UnserializeParams(saved, 0);
    mMeter.GetEngine().UpdateSpeechPercentage();
  }
  if (!loaded)
    ShowLoadError(mMeter);
  return loaded;
}
