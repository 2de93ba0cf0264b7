/*
 * Fixes the memory layouts and numbers that a host and this plug-in must agree on, since they are
 * built separately and meet only through bytes in memory. Calls into the plug-in go through the
 * function pointers in AEffect and calls back go through a HostCallback; in both, the opcode
 * decides what index, value, ptr and opt mean. Larger arguments travel as pointers to the records
 * declared here, and an event's type field tells which event record it really is. Nothing here
 * runs: a checked size or offset that differs stops the build, where otherwise the host's memory
 * would be misread.
 */
#pragma once
// Our own declarations of the VST 2.4 plug-in interface as Linux x86_64 hosts see it: the
// AEffect record, the opcode numbers of both directions, the records exchanged through them and
// the constants the wrapper and its test host use. Every layout is checked below, field by
// field, so a change of compiler or flags cannot move an offset unnoticed.
#include <cstddef>
#include <cstdint>

namespace vst2 {

// Declared ahead of its definition because the callback types take an AEffect pointer, while the
// record itself holds those callback types.
struct AEffect;

// Host callback and the plug-in's callbacks (plain System V calling convention on Linux).
using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   int32_t frames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);

inline constexpr int32_t kEffectMagic = 0x56737450;     // 'VstP'
inline constexpr int32_t kIdentifyAnswer = 0x4E764566;  // 'NvEf'
inline constexpr int32_t kVstVersion = 2400;

// The 4-byte magic is followed by 4 bytes of padding so that dispatcher starts at 8; flags at 56
// is padded in the same way up to resvd1 at 64. Adding, removing or reordering a field would move
// the ones after it away from where the host looks.
struct AEffect
{
  int32_t magic;
  DispatcherProc dispatcher;
  ProcessProc process;
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  intptr_t resvd1;
  intptr_t resvd2;
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  ProcessProc processReplacing;
  ProcessDoubleProc processDoubleReplacing;
  // Fills the record from offset 136 up to its full 192 bytes.
  char future[56];
};
static_assert(sizeof(AEffect) == 192 && alignof(AEffect) == 8);
static_assert(offsetof(AEffect, magic) == 0 && offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16 && offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32 && offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44 && offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52 && offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64 && offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80 && offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88 && offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96 && offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112 && offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128 && offsetof(AEffect, future) == 136);

// AEffect.flags
enum : int32_t
{
  // Each value is a single bit, so flags holds a combination joined by OR: 0x10 | 0x20 | 0x100
  // gives 0x130.
  effFlagsHasEditor = 0x1,
  effFlagsCanMono = 0x8,
  effFlagsCanReplacing = 0x10,
  effFlagsProgramChunks = 0x20,
  effFlagsIsSynth = 0x100,
  effFlagsNoSoundInStop = 0x200,
  effFlagsCanDoubleReplacing = 0x1000,
};

// Host -> plug-in (dispatcher).
enum : int32_t
{
  // These are the values the host sends, so the gaps must stay and no entry can be renumbered. An
  // opcode with no case in Dispatch is answered with 0.
  effOpen = 0, effClose = 1, effSetProgram = 2, effGetProgram = 3, effSetProgramName = 4,
  effGetProgramName = 5, effGetParamLabel = 6, effGetParamDisplay = 7, effGetParamName = 8,
  effSetSampleRate = 10, effSetBlockSize = 11, effMainsChanged = 12, effEditGetRect = 13,
  effEditOpen = 14, effEditClose = 15, effEditIdle = 19, effIdentify = 22, effGetChunk = 23,
  effSetChunk = 24, effProcessEvents = 25, effCanBeAutomated = 26, effString2Parameter = 27,
  effGetProgramNameIndexed = 29, effGetInputProperties = 33, effGetOutputProperties = 34,
  effGetPlugCategory = 35, effSetSpeakerArrangement = 42, effGetEffectName = 45,
  effGetVendorString = 47, effGetProductString = 48, effGetVendorVersion = 49,
  effVendorSpecific = 50, effCanDo = 51, effGetTailSize = 52, effIdle = 53,
  effGetParameterProperties = 56, effGetVstVersion = 58, effGetMidiKeyName = 66,
  effBeginSetProgram = 67, effEndSetProgram = 68, effGetSpeakerArrangement = 69,
  effStartProcess = 71, effStopProcess = 72, effSetProcessPrecision = 77,
};

// Plug-in -> host (host callback).
enum : int32_t
{
  // A number space of its own: 1 is effClose towards the plug-in but audioMasterVersion towards
  // the host, so the two lists cannot be mixed.
  audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterCurrentId = 2, audioMasterIdle = 3,
  audioMasterWantMidi = 6, audioMasterGetTime = 7, audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13, audioMasterSizeWindow = 15, audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17, audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetVendorString = 32, audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34, audioMasterCanDo = 37, audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43, audioMasterEndEdit = 44,
};

inline constexpr int32_t kVstProcessLevelOffline = 4;
inline constexpr int32_t kPlugCategEffect = 1;
inline constexpr int32_t kPlugCategSynth = 2;

// Text buffer limits of the interface (characters, without the terminator).
inline constexpr int kMaxProgNameLen = 24;
// The dispatcher passes these limits to CopyToHost as whole buffer sizes, terminator included, so
// at most 7 characters of a parameter text reach the host.
inline constexpr int kMaxParamStrLen = 8;
inline constexpr int kMaxEffectNameLen = 32;
inline constexpr int kMaxVendorStrLen = 64;
inline constexpr int kMaxProductStrLen = 64;
inline constexpr int kMaxLabelLen = 64;
inline constexpr int kMaxShortLabelLen = 8;

// Eight doubles (64 bytes) followed by six 32-bit integers (24 bytes) give the 88 bytes checked
// below, with no padding.
struct VstTimeInfo
{
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24 && offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40 && offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56 && offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68 && offsetof(VstTimeInfo, flags) == 84);

enum : int32_t
{
  // The first four bits describe the transport; the bits from 0x100 up tell which fields of
  // VstTimeInfo the host has filled. Test the matching bit before using a field, for example
  // kVstTempoValid before tempo.
  kVstTransportChanged = 0x1,
  kVstTransportPlaying = 0x2,
  kVstTransportCycleActive = 0x4,
  kVstTransportRecording = 0x8,
  kVstNanosValid = 0x100,
  kVstPpqPosValid = 0x200,
  kVstTempoValid = 0x400,
  kVstBarsValid = 0x800,
  kVstCyclePosValid = 0x1000,
  kVstTimeSigValid = 0x2000,
  kVstSmpteValid = 0x4000,
  kVstClockValid = 0x8000,
};

// The common head of every event: type, byteSize, deltaFrames and flags lie at the same offsets in
// the MIDI and SysEx records, so type can be read before the pointer is cast to one of them.
struct VstEvent
{
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};
static_assert(sizeof(VstEvent) == 32);

// The event list; its pointer array really holds numEvents entries.
struct VstEvents
{
  int32_t numEvents;
  intptr_t reserved;
  VstEvent* events[2];
};
// The 32 bytes cover only the two declared entries. A list of five events takes 16 + 5 * 8 = 56
// bytes, so sizeof must not be used to allocate or copy a list.
static_assert(sizeof(VstEvents) == 32 && offsetof(VstEvents, reserved) == 8 &&
              offsetof(VstEvents, events) == 16);

inline constexpr int32_t kVstMidiType = 1;
inline constexpr int32_t kVstSysExType = 6;

// The same 32 bytes as VstEvent, with the MIDI bytes at offset 24, inside what VstEvent declares
// as data.
struct VstMidiEvent
{
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32 && offsetof(VstMidiEvent, midiData) == 24 &&
              offsetof(VstMidiEvent, detune) == 28);

// At 48 bytes this is larger than VstEvent, so copying it as a VstEvent would lose the data
// pointer at offset 32. The message itself lies outside the record, dumpBytes long.
struct VstMidiSysexEvent
{
  int32_t type;
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t dumpBytes;
  intptr_t resvd1;
  char* sysexDump;
  intptr_t resvd2;
};
static_assert(sizeof(VstMidiSysexEvent) == 48 && offsetof(VstMidiSysexEvent, dumpBytes) == 16 &&
              offsetof(VstMidiSysexEvent, resvd1) == 24 &&
              offsetof(VstMidiSysexEvent, sysexDump) == 32 && offsetof(VstMidiSysexEvent, resvd2) == 40);

// The order is top, left, bottom, right, so a height comes before a width when the record is
// filled in one go. Each edge is 16 bits and ends at 32767.
struct ERect
{
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(ERect) == 8 && alignof(ERect) == 2 && offsetof(ERect, left) == 2 &&
              offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);

enum : int32_t
{
  kVstPinIsActive = 1,
  kVstPinIsStereo = 2,
  kVstPinUseSpeaker = 4,
};

struct VstPinProperties
{
  char label[64];
  int32_t flags;
  int32_t arrangementType;
  char shortLabel[8];
  char future[48];
};
static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64 &&
              offsetof(VstPinProperties, arrangementType) == 68 &&
              offsetof(VstPinProperties, shortLabel) == 72 && offsetof(VstPinProperties, future) == 80);

struct VstSpeakerProperties
{
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  int32_t type;
  char future[28];
};
static_assert(sizeof(VstSpeakerProperties) == 112 && offsetof(VstSpeakerProperties, name) == 16 &&
              offsetof(VstSpeakerProperties, type) == 80 && offsetof(VstSpeakerProperties, future) == 84);

// Declared with 8 speakers (904 bytes), as hosts that hand one to a plug-in commonly assume.
struct VstSpeakerArrangement
{
  int32_t type;
  int32_t numChannels;
  VstSpeakerProperties speakers[8];
};
// 8 bytes of head and 8 * 112 bytes of speakers give 904. numChannels is a separate number and may
// differ from the 8 declared entries, so it needs its own check before it indexes speakers.
static_assert(sizeof(VstSpeakerArrangement) == 904 &&
              offsetof(VstSpeakerArrangement, numChannels) == 4 &&
              offsetof(VstSpeakerArrangement, speakers) == 8);

// Two of these values are negative, so an arrangement type has to stay signed.
inline constexpr int32_t kSpeakerArrUserDefined = -2;
inline constexpr int32_t kSpeakerArrEmpty = -1;
inline constexpr int32_t kSpeakerArrMono = 0;
inline constexpr int32_t kSpeakerArrStereo = 1;
inline constexpr int32_t kSpeakerArr51 = 15;

// Used in both directions: the dispatcher reads thisKeyNumber from it and writes the text into
// keyName.
struct MidiKeyName
{
  int32_t thisProgramIndex;
  int32_t thisKeyNumber;
  char keyName[64];
  int32_t reserved;
  int32_t flags;
};
static_assert(sizeof(MidiKeyName) == 80 && offsetof(MidiKeyName, keyName) == 8);

}  // namespace vst2
