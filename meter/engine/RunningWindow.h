#pragma once
// A moving sum over a ring of doubles: the engine's momentary, short-term and peak-average
// windows.
#include <cstdint>
#include <cstdlib>
#include <new>

class RunningWindow {
 public:
  RunningWindow() = default;
  RunningWindow(const RunningWindow&) = delete;
  RunningWindow& operator=(const RunningWindow&) = delete;
  ~RunningWindow() { std::free(ring); }

  // Makes room for rings of up to `maxSlots` entries without changing the window. The storage
  // comes zeroed from the system, so slots never used cost no resident memory. Allocates when
  // the capacity grows; throws std::bad_alloc on failure (the window is then unchanged).
  // Not for the audio thread unless the capacity already suffices.
  void Reserve(int32_t maxSlots) {
    if (maxSlots <= capacity) return;
    double* grown = static_cast<double*>(std::calloc(static_cast<size_t>(maxSlots), sizeof(double)));
    if (!grown) throw std::bad_alloc();
    std::free(ring);
    ring = grown;
    capacity = maxSlots;
    position = fill = 0;
    sum = mean = 0.0;
  }

  // Sets the window to `newLength` values (ring of newLength + 1 slots) and restarts it:
  // position, fill, sum and mean 0. Allocates only when the ring needs more room than reserved.
  void SetLength(int32_t newLength) {
    if (newLength < 0) newLength = 0;
    Reserve(newLength + 1);
    length = newLength;
    slots = newLength + 1;
    Restart();
  }

  // Restarts the window with its length kept: position, fill, sum and mean 0. No allocation.
  void Restart() {
    position = fill = 0;
    sum = mean = 0.0;
  }

  // Powers above this saturate, so that a window's sum stays finite whatever the input.
  static constexpr double kMaxValue = 1e30;
  // A value this large leaving the window would take the sum's precision with it (the sum of
  // ordinary programme powers is many orders smaller): the window is then summed anew. No
  // ordinary programme comes near it, so their sums are the running ones.
  static constexpr double kResumAbove = 1e6;

  // Pushes v (negative or NaN counts as 0, above kMaxValue as kMaxValue): the sum then covers
  // the last `length` values pushed (fewer right after a restart). Audio thread; no allocation.
  inline void Push(double v) { PushRun(&v, 1); }

  // Push for v[0 .. n - 1] in order, with the position, fill and sum in locals for the run so
  // that the chain of additions does not wait on memory between pushes; each value is treated
  // as Push describes. Audio thread; no allocation.
  inline void PushRun(const double* v, int32_t n) {
    double* const values = ring;
    int32_t at = position;
    int32_t filled = fill;
    double s = sum;
    for (int32_t i = 0; i < n; ++i) {
      double x = v[i];
      if (!(x >= 0.0)) x = 0.0;
      else if (x > kMaxValue) x = kMaxValue;
      values[at] = x;
      if (++at == slots) at = 0;
      double outgoing = 0.0;
      if (filled < slots) {
        ++filled;
        if (filled == slots) outgoing = values[at];
      } else {
        outgoing = values[at];
      }
      s = s + x - outgoing;
      if (outgoing > kResumAbove) {
        position = at;
        fill = filled;
        Resum();
        s = sum;
      }
    }
    position = at;
    fill = filled;
    sum = s;
  }

  // a.PushRun(v, n) and b.PushRun(v, n), side by side in one loop once both rings are full, so
  // that the two windows' chains of additions overlap instead of one waiting for the other
  // (the momentary and the short-term window take the same values). Each window meets exactly
  // the additions and the re-summing its own PushRun would give it. Audio thread; no allocation.
  static void PushRunPair(RunningWindow& a, RunningWindow& b, const double* v, int32_t n) {
    if (a.fill < a.slots || b.fill < b.slots) {
      a.PushRun(v, n);
      b.PushRun(v, n);
      return;
    }
    double* const va = a.ring;
    double* const vb = b.ring;
    int32_t atA = a.position, atB = b.position;
    double sA = a.sum, sB = b.sum;
    for (int32_t i = 0; i < n; ++i) {
      double x = v[i];
      if (!(x >= 0.0)) x = 0.0;
      else if (x > kMaxValue) x = kMaxValue;
      va[atA] = x;
      if (++atA == a.slots) atA = 0;
      const double outA = va[atA];
      sA = sA + x - outA;
      vb[atB] = x;
      if (++atB == b.slots) atB = 0;
      const double outB = vb[atB];
      sB = sB + x - outB;
      if (outA > kResumAbove) {
        a.position = atA;
        a.Resum();
        sA = a.sum;
      }
      if (outB > kResumAbove) {
        b.position = atB;
        b.Resum();
        sB = b.sum;
      }
    }
    a.position = atA;
    b.position = atB;
    a.sum = sA;
    b.sum = sB;
  }

  // The sum of the values the window holds, added up anew. Audio thread; no allocation.
  void Resum() {
    const int32_t held = fill == slots ? length : fill;
    double s = 0.0;
    int32_t at = position;
    for (int32_t i = 0; i < held; ++i) {
      at = at == 0 ? slots - 1 : at - 1;
      s += ring[at];
    }
    sum = s;
  }

  int32_t Capacity() const { return capacity; }

  double* ring = nullptr;
  int32_t position = 0;
  int32_t slots = 1;
  int32_t fill = 0;
  int32_t length = 0;
  double sum = 0.0;
  double mean = 0.0;

 private:
  int32_t capacity = 0;
};
