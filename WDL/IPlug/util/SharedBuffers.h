#pragma once
// A host, or the program's channel map, may hand one buffer to several channels (a host's one
// silent buffer for all its unfed inputs): work on a buffer is then done once and shared.

// The first of the channels 0 .. c that reads the same buffer as channel c (c when none does).
template <typename T>
int FirstSharingBuffer(T* const* buffers, int c) {
  int k = 0;
  while (k < c && buffers[k] != buffers[c]) ++k;
  return k;
}
