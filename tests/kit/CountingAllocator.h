#pragma once
// Counts the heap allocations a thread makes: a program that links the counting allocator (the
// object library vtr_test_counting_allocator) replaces every form of operator new and delete,
// aligned and nothrow forms included, so that allocation and release always meet in malloc and
// free; allocations made on a thread while it counts are counted.
#include <cstdint>

namespace vtrtest {

// Starts counting this thread's allocations from zero.
void BeginCountingAllocations();
// Stops counting and returns the allocations this thread made since BeginCountingAllocations.
int64_t EndCountingAllocations();

// Runs f on this thread and returns the number of operator new calls it made.
template <typename F>
int64_t CountAllocations(F&& f)
{
  BeginCountingAllocations();
  f();
  return EndCountingAllocations();
}

}  // namespace vtrtest
