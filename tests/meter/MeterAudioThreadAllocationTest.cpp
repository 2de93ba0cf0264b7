// The audio path of the meter allocates nothing: blocks fed through ProcessAudioBlock (and the
// parameter changes they trigger) run without a single heap allocation once the meter is built.
//
// This program's operator new counts the allocations made on a thread while that thread's
// counting flag is on; everywhere else it is the ordinary allocator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "meter/ParameterTable.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "support/Signals.h"

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

void* operator new(std::size_t size)
{
  if (tCounting)
    ++tAllocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (tCounting)
    ++tAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace ParameterIndex;

TEST(MeterAudioThreadAllocation, TheCounterSeesAllocations)
{
  tAllocations = 0;
  tCounting = true;
  std::vector<double>* v = new std::vector<double>(64);
  tCounting = false;
  EXPECT_GE(tAllocations, 2);
  delete v;
}

TEST(MeterAudioThreadAllocation, BlocksAndTheirParameterChangesAllocateNothing)
{
  constexpr double kRate = 48000.0;
  Vantrel_Loudness_Meter meter;
  meter.SetChannelBufferCounts(6, 6);
  meter.SetHostLayout(2);
  meter.SetSampleRate(kRate);
  meter.ResetDsp();
  meter.SetParamAndNotify(HistogramMode, kHistogramElapsed, kParamChangeFromGui);
  meter.SetParamAndNotify(ChannelLayout, kChannelLayoutAutomatic, kParamChangeFromGui);

  const vtrtest::Signal s = vtrtest::ProgrammeNoise(kRate, 6, 40.0, 3);
  constexpr int kBlock = 256;
  std::vector<std::vector<double>> in(6, std::vector<double>(kBlock)), out(6, std::vector<double>(kBlock));
  double* inP[6];
  double* outP[6];
  for (int c = 0; c < 6; ++c)
  {
    inP[c] = in[static_cast<size_t>(c)].data();
    outP[c] = out[static_cast<size_t>(c)].data();
  }
  long allocations = 0;
  for (size_t pos = 0; pos + kBlock <= s.Frames(); pos += kBlock)
  {
    for (int c = 0; c < 6; ++c)
      std::copy_n(s.channels[static_cast<size_t>(c)].begin() + static_cast<long>(pos), kBlock,
                  in[static_cast<size_t>(c)].begin());
    // Half way the host's arrangement changes: the audio path re-applies the automatic layout.
    if (pos == 20 * 48000)
      meter.SetHostLayout(6);
    tAllocations = 0;
    tCounting = true;
    meter.ProcessAudioBlock(inP, outP, kBlock);
    tCounting = false;
    allocations += tAllocations;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(meter.GetLastLayoutId(), 3);
  EXPECT_GT(meter.GetEngine().shortTermHistory.Length(), 3900);
  EXPECT_GT(meter.GetEngine().GetReadout(kReadoutIntegrated), -70.0);
}

}  // namespace
