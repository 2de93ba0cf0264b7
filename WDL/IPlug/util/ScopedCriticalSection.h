#pragma once
// The guard of the process-wide tables (the timer registry, the font caches). A critical
// section is re-entrant for the thread that holds it, so a timer callback that runs under the
// registry's section may itself create or stop timers.
#include <mutex>

using CriticalSection = std::recursive_mutex;

class ScopedCriticalSection {
public:
  // Enters the section (waits while another thread holds it); a null pointer guards nothing.
  explicit ScopedCriticalSection(CriticalSection* section) : mSection(section) {
    if (mSection) mSection->lock();
  }
  // Leaves the section entered by the constructor.
  ~ScopedCriticalSection() {
    if (mSection) mSection->unlock();
  }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
  CriticalSection* mSection;
};
