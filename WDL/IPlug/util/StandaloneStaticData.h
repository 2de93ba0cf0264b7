#pragma once
// Process-wide data of the standalone program, set up before main: the buffer sizes its audio
// settings offer, the per-channel sample vectors of its audio callback, and the buffer in which
// its settings-file reader and writer build the settings path. Only the standalone program
// refers to them, so only it links them.
#include <string>
#include <vector>

inline constexpr int kBufferSizeTextCount = 8;
inline constexpr int kAudioChannelVectorCount = 24;
inline constexpr int kSettingsPathBufferSize = 1024;

// "64", "128", "256", "512", "1024", "2048", "4096", "8192", in the order offered.
extern const char* const BufferSizeTexts[kBufferSizeTextCount];

// One sample vector per channel, empty at start-up. The audio set-up sizes them before the
// stream starts; the audio callback only uses them.
extern std::vector<double> AudioChannelVectors[kAudioChannelVectorCount];

// kSettingsPathBufferSize bytes, zero at start-up. GUI thread of the standalone program.
extern char SettingsPathBuffer[kSettingsPathBufferSize];
