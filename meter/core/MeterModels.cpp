#include "meter/core/MeterModels.h"

#include <algorithm>
#include <cmath>

#include "WDL/IPlug/plugin/PlugMutex.h"
#include "meter/core/MeterAccess.h"

DistributionModel::DistributionModel(Kind k) : kind(k)
{
  binCount = 1000;
  if (kind == kTruePeak)
  {
    binsPerUnit = 5.0;    // 0.2 dB per bin
    valueOffset = 150;    // bin 0 starts at -150 dBTP
  }
  else
  {
    binsPerUnit = 10.0;   // 0.1 LU per bin
    valueOffset = kind == kLoudness ? 70 : 0;
  }
  counts.assign(static_cast<size_t>(binCount), 0.0f);
}

int32_t DistributionModel::BinOf(double v) const
{
  if (!(v == v))  // NaN
    return -1;
  if (kind == kTruePeak && (v <= -120.0 + 0.001))
    return -1;  // the floor (and anything below it) is no measured peak
  if (kind == kDynamics && v == 0.0)
    return -1;  // no dynamics value was measured
  double scaled = (static_cast<double>(valueOffset) + v) * binsPerUnit;
  // History values are floats: -70.1 is stored as -70.0999985. A value within float noise of a
  // bin edge is taken at the edge, so that it lands in the bin its decimal value names.
  const double edge = std::round(scaled);
  if (std::fabs(scaled - edge) < 1e-4)
    scaled = edge;
  if (scaled <= -1.0 || scaled >= static_cast<double>(binCount))
    return -1;
  const int32_t bin = static_cast<int32_t>(scaled);  // toward zero, as the bins are defined
  return (bin >= 0 && bin < binCount) ? bin : -1;
}

void DistributionModel::SetCounts(const std::vector<float>& bins)
{
  if (counts.size() < bins.size())
    counts.resize(bins.size());
  for (size_t i = 0; i < bins.size(); ++i)
    SetCount(i, bins[i]);
}

void DistributionModel::Clear()
{
  for (size_t i = 0; i < counts.size(); ++i)
    SetCount(i, 0.0f);
  lastIndex = -1;
  redraw.store(true, std::memory_order_relaxed);
}

void DropPanelModel::ClearTexts()
{
  infoLine.clear();
  secondLine.clear();
  for (std::string& t : channelTexts)
    t.clear();
  relayout = true;
  secondChannelTextLines = 0;
}

// ---- The export file name ---------------------------------------------------------------------

std::string MeterAccess::ExportFileName()
{
  PlugMutexLock lock(GetMutex());
  const std::string& name = GetExportModel().fileName;
  return name.empty() ? std::string(ExportModel::kDefaultFileName) : name;
}

void MeterAccess::SetExportFileName(const std::string& name)
{
  PlugMutexLock lock(GetMutex());
  GetExportModel().fileName = name;
}
