#pragma once
// What the processor offers beyond the x86-64 baseline the project is built for, asked once.
// Kernels built for a wider instruction set (function target attributes) run only where it is.

#if defined(__x86_64__) && defined(__GNUC__)
inline bool CpuHasAvx() {
  static const bool have = __builtin_cpu_supports("avx");
  return have;
}
#endif
