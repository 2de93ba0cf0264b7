/*
 * Passes on the speaker mask of a readable extensible RIFF or RF64 format chunk; a Wave64 file
 * gives 0 even when its chunk is extensible.
 */
#include "meter/analysis/io/WavChannelMask.h"

#include "meter/analysis/io/WavFormatChunk.h"

uint32_t ReadWavChannelMask(const std::string& path)
{
  WavFormatChunk format;
  if (!ReadWavFormatChunk(path, format) || format.wave64 || !format.extensible)
    return 0;
  return format.channelMask;
}
