#pragma once
// The speaker positions a WAV's extensible format chunk assigns to its channels (the channel
// mask), so that a normalised copy can carry them on.
//
// Pure file inspection; any thread.
#include <cstdint>
#include <string>

// The channel mask of a RIFF / RF64 WAV whose format chunk is WAVE_FORMAT_EXTENSIBLE (format
// tag 0xFFFE, at least 40 bytes); 0 for any other file, or one that cannot be read.
uint32_t ReadWavChannelMask(const std::string& path);
