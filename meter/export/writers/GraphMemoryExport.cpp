// The graph-memory export: the whole measurement, graph history included, saved as exactly the
// bytes the meter's SaveState writes into an empty state chunk (no header, no framing). Dropping
// or importing the file restores the measurement.
#include <string>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/export/writers/ReportExporter.h"

bool ReportExporter::ExportGraphMemory()
{
  using namespace ParameterIndex;
  if (mExportPath.empty())
    return false;

  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  bool saved = false;
  {
    PlugMutexLock lock(mMeter.GetMutex());
    ExportModel& model = mMeter.GetExportModel();
    model.graphMemoryExport.store(true);
    // The graph history is always included, whatever the user's graph-saving choice; the
    // host and the meter see the change and its undoing.
    const double previous = Param(GraphSaving);
    mMeter.SetParamAndNotify(GraphSaving, 1.0, kParamChangeFromGui);
    saved = mMeter.SaveState(chunk);
    mMeter.SetParamAndNotify(GraphSaving, static_cast<double>(static_cast<int>(previous)), kParamChangeFromGui);
    model.graphMemoryExport.store(false);
  }

  // A state that could not be taken is not written: no empty or partial file is left behind.
  if (!saved)
  {
    ShowError(kMsgStateNotSaved);
    return false;
  }
  std::string bytes;
  if (chunk.Size() > 0 && chunk.GetData())
    bytes.assign(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  if (!WriteOutput(bytes))
  {
    ReportWriteFailure(kExportGraphMemory, mLastFailure);
    return false;
  }
  return true;
}
