/*
 * Gives the header's extern arrays their single definitions, each sized by a constant declared
 * beside it there.
 */
#include "WDL/IPlug/util/StandaloneStaticData.h"

const char* const BufferSizeTexts[kBufferSizeTextCount] = {"64",   "128",  "256",  "512",
                                                           "1024", "2048", "4096", "8192"};

std::vector<double> AudioChannelVectors[kAudioChannelVectorCount];

char SettingsPathBuffer[kSettingsPathBufferSize] = {};
