#include "meter/engine/HistorySeries.h"

#include <sys/mman.h>

namespace history_detail
{
void* MapChunk(std::size_t bytes) noexcept
{
  // Private anonymous memory reads as zero and takes no physical pages until written, so a
  // reserved but unused history costs address space only. MAP_NORESERVE: the capacity of a
  // long reservation is not charged against swap up front.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  // Neighbouring chunks merge into one mapping; where the system backs anonymous memory with
  // huge pages by default, the first write would commit 2 MiB of a history that grows by a
  // few bytes a second. Advice only: a refusal changes nothing.
  madvise(p, bytes, MADV_NOHUGEPAGE);
  return p;
}

void UnmapChunk(void* p, std::size_t bytes) noexcept
{
  if (p)
    munmap(p, bytes);
}
} // namespace history_detail

int64_t SortedPowerSet::LowerBound(float x) const noexcept
{
  return static_cast<int64_t>(std::lower_bound(values.begin(), values.end(), x) - values.begin());
}

bool SortedPowerSet::Insert(float x) noexcept
{
  if (std::isnan(x))
    return false;
  try
  {
    if (values.empty() || !(x < values.back()))
    {
      values.push_back(x);
      return true;
    }
    values.insert(values.begin() + LowerBound(x), x);
    return true;
  }
  catch (...)
  {
    return false;
  }
}

bool SortedPowerSet::Erase(float x) noexcept
{
  const int64_t i = LowerBound(x);
  if (i >= Size() || !(values[static_cast<std::size_t>(i)] == x))
    return false;
  values.erase(values.begin() + i);
  return true;
}

bool SortedPowerSet::Reserve(int64_t n) noexcept
{
  if (n <= 0)
    return true;
  try
  {
    values.reserve(static_cast<std::size_t>(n));
    return true;
  }
  catch (...)
  {
    return false;
  }
}

bool SortedPowerSet::Resize(int64_t n, float fill) noexcept
{
  if (n < 0)
    n = 0;
  try
  {
    values.resize(static_cast<std::size_t>(n), fill);
    return true;
  }
  catch (...)
  {
    return false;
  }
}
