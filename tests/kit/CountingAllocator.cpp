/*
 * The operator new forms end in one of two helpers, which raise a per-thread tally if that thread
 * is counting, then take the memory from malloc or aligned_alloc. Begin and End only flip the
 * thread's flag and handle its tally, so other threads' allocations never show up in the result.
 */
#include "kit/CountingAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
// Constant initialisers matter here: operator new can read both variables on a thread's first
// allocation without running any constructor.
thread_local int64_t tAllocations = 0;

inline void Count()
{
  if (tCounting)
    ++tAllocations;
}

void* Allocate(std::size_t n)
{
  Count();
  // malloc(0) may return null, which the throwing forms would take for exhaustion, so an empty
  // request asks for one byte.
  return std::malloc(n ? n : 1);
}

void* AllocateAligned(std::size_t n, std::align_val_t a)
{
  Count();
  const std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
  // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at
  // alignment 64 become 163 / 64 * 64 = 128, and 0 bytes become 64.
  return std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align);
}
}  // namespace

namespace vtrtest {

void BeginCountingAllocations()
{
  // The tally restarts here, so a nested Begin discards what the outer one had counted.
  tAllocations = 0;
  tCounting = true;
}

int64_t EndCountingAllocations()
{
  tCounting = false;
  return tAllocations;
}

}  // namespace vtrtest

// The compiler pairs new with delete and warns about free() once it inlines both; malloc and
// free are the pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
  if (void* p = Allocate(n))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
  // Forwards without calling Count itself, so an array allocation is counted once.
  return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
  return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
  return Allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a)
{
  if (void* p = AllocateAligned(n, a))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a)
{
  return ::operator new(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
  return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
  return AllocateAligned(n, a);
}
// free takes back memory from malloc and aligned_alloc alike, so the deletes can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
