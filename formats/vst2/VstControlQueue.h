#pragma once
// Control updates for the GUI thread. A host may set a parameter on any thread (often the
// audio thread), but the window's controls belong to the GUI thread. A change on another
// thread only marks its parameter here; the GUI thread's next idle call gives the controls of
// every marked parameter the parameter's value at that moment, so the newest value wins and
// nothing is lost. Marking is lock-free and never allocates.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "WDL/IPlug/plugin/IPlugBase.h"

class VstControlQueue
{
public:
  // Marks index (0..220; others are ignored). Any thread.
  void Mark(int index)
  {
    if (index < 0 || index >= kPlugParamCount)
      return;
    mMarked[static_cast<size_t>(index)].store(1, std::memory_order_release);
    mAny.store(true, std::memory_order_release);
  }

  // Calls apply(index) once for every marked index, in index order, and clears the marks.
  // Returns the number applied. The GUI thread.
  int Drain(const std::function<void(int)>& apply)
  {
    if (!mAny.exchange(false, std::memory_order_acq_rel))
      return 0;
    int applied = 0;
    for (int i = 0; i < kPlugParamCount; ++i)
    {
      if (mMarked[static_cast<size_t>(i)].exchange(0, std::memory_order_acq_rel) != 0)
      {
        apply(i);
        ++applied;
      }
    }
    return applied;
  }

  bool IsMarked(int index) const
  {
    return index >= 0 && index < kPlugParamCount &&
           mMarked[static_cast<size_t>(index)].load(std::memory_order_acquire) != 0;
  }

private:
  std::array<std::atomic<uint8_t>, kPlugParamCount> mMarked{};
  std::atomic<bool> mAny{false};
};
