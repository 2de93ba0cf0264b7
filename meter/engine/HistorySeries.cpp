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
