#pragma once
// Whether a file holds less audio than its header declares: a copy that was cut short (an
// interrupted download or transfer). The general-purpose decoder quietly measures what
// is there, which would report a loudness of part of the programme as the whole; the audio
// file reader refuses such a file instead.
//
// Pure file inspection; any thread.
#include <cstdint>
#include <string>

// True when the file's data chunk declares more bytes than the file holds after the chunk's
// header. A data size of 0 or 0xFFFFFFFF (a recorder that never finalised the header: length
// unknown) is not a declaration. False for files that are not RIFF / RF64 / Wave64 WAV or cannot
// be read.
bool WavFileShorterThanDeclared(const std::string& path);

// The lengths of a WAV whose data chunk declares more than the file holds (a recording that
// was interrupted, a copy cut short), in frames of the format chunk's block size.
struct WavShortfall
{
  uint64_t declaredFrames = 0;
  uint64_t presentFrames = 0;
};

// True when the file is a RIFF / RF64 / Wave64 WAV whose intact header (a format chunk with a block
// size, then the data chunk's header) declares more data than the file holds; shortfall then
// holds both lengths. False for a complete file, a length the header leaves unknown, a header
// that is itself damaged, or a file that is not a WAV.
bool FindWavShortfall(const std::string& path, WavShortfall& shortfall);

// True when a stream that declares declaredFrames (an MP3's frame-count header) decoded to
// clearly fewer: more than 1 % or half a second (at sampleRate) less. 0 declares nothing.
bool DecodedLengthFallsShort(uint64_t declaredFrames, uint64_t decodedFrames, int sampleRate);
