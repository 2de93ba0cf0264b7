/*
 * Lets the plug-in and a host call each other through plain vtables and shared memory, with no
 * other VST3 header included. A host reaches an object through FUnknown, asks for further
 * interfaces by id, and gets back a counted pointer to the matching method table. Set-up and
 * description calls fill caller-owned structs, while each audio block arrives as one ProcessData
 * that points to buffers, parameter queues, events and the transport. The order of virtual
 * methods, the order of struct fields and the numeric constants are all part of the contract, so
 * none may be rearranged. The text helpers at the end fill the fixed-size fields of these structs.
 */
#pragma once
// The binary interface between a VST3 host and this module on Linux x86_64, declared here from
// the published interface facts: scalar types, result codes, interface ids, the method tables
// of every interface the plug-in implements or calls, and the structs they pass. Every struct
// carries static_asserts on its size and field offsets, so a layout slip fails the build.
//
// Rules of the model: an interface is a class of pure virtual methods only, without a virtual
// destructor (that would add two slots); methods are called with the plain System V convention;
// ids are 16 bytes, each of the four 32-bit words stored most significant byte first (the
// non-COM order of Linux); result codes are the non-COM values (every failure except
// kNoInterface is a small positive number, so success is tested as == kResultOk).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3
{

using tresult = int32_t;
using TBool = uint8_t;
using TUID = char[16];
using FIDString = const char*;
using char16 = char16_t;
using String128 = char16_t[128];
using ParamID = uint32_t;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64_t;
using SpeakerArrangement = uint64_t;
using UnitID = int32_t;
using ProgramListID = int32_t;

// kResultTrue and kResultOk are both 0, so a yes answer and a success are the same test. A C++
// true converted to tresult would be 1, which reads as kResultFalse.
enum : tresult
{
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// A 16-byte id from its four words, each word most significant byte first.
struct Uid
{
  // Raw bytes, not text: there is no terminator and zero bytes may occur inside, so ids are
  // compared and copied by length.
  char bytes[16];
  const char* data() const { return bytes; }
};
// Being constexpr, the ids are compile-time constants and need no initialisation at load time. The
// word 0xF2D54301 in second place fills bytes 4 to 7 with F2, D5, 43, 01.
constexpr Uid MakeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4)
{
  const uint32_t words[4] = {l1, l2, l3, l4};
  Uid u{};
  // Shifting makes the result independent of the machine's byte order; copying the words directly
  // on x86_64 would store the least significant byte first. For j = 0 the shift is 24, for j = 3
  // it is 0.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      u.bytes[4 * i + j] = static_cast<char>((words[i] >> (24 - 8 * j)) & 0xFF);
  return u;
}
// A null id matches nothing. A non-null pointer must have 16 readable bytes behind it, because
// memcmp is always given the full length.
inline bool SameUid(const char* a, const Uid& b) { return a && std::memcmp(a, b.bytes, 16) == 0; }

// ---- Interface ids ----
inline constexpr Uid kFUnknownIid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid kIPluginBaseIid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid kIPluginFactoryIid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid kIPluginFactory2Iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid kIPluginFactory3Iid = MakeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid kIComponentIid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid kIAudioProcessorIid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIEditControllerIid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid kIEditController2Iid = MakeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
// Only the id is declared for this interface; there is no class with its method table below.
inline constexpr Uid kIConnectionPointIid = MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid kIBStreamIid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid kIComponentHandlerIid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid kIComponentHandler2Iid = MakeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
inline constexpr Uid kIUnitInfoIid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr Uid kIPlugViewIid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid kIPlugFrameIid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr Uid kIRunLoopIid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr Uid kIEventHandlerIid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid kITimerHandlerIid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr Uid kIProcessContextRequirementsIid = MakeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid kIParameterChangesIid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid kIParamValueQueueIid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid kIEventListIid = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Uid kIHostApplicationIid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid kIPlugViewContentScaleSupportIid = MakeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
// The casts are needed because char is signed on this platform: the stored 0xE8 would otherwise
// compare as -24 and the check would fail. With the words stored the other way round, byte 0 would
// be 0x31.
static_assert(static_cast<unsigned char>(kIComponentIid.bytes[0]) == 0xE8 &&
                  static_cast<unsigned char>(kIComponentIid.bytes[7]) == 0x01 &&
                  static_cast<unsigned char>(kIComponentIid.bytes[15]) == 0x02,
              "Linux ids keep each word most significant byte first");

// ---- Constants ----
enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
// IPlugVST3::BusList tests for kInput alone, so any other value selects the output list; range
// checks on a host's direction have to happen before it.
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };
enum BusFlags : uint32_t { kDefaultActive = 1 };
// Decides which member of the union in AudioBusBuffers is the valid one for a block.
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// Bit values to be combined with |, as in 1 | 0x10000 = 0x10001 for a bypass parameter that can
// also be automated.
enum ParameterFlags : int32_t
{
  kNoFlags = 0,
  kCanAutomate = 1,
  kIsReadOnly = 2,
  kIsWrapAround = 4,
  kIsList = 8,
  kIsHidden = 16,
  kIsProgramChange = 0x8000,
  kIsBypass = 0x10000,
};
// Tested with & and not with ==, since the host may set further bits in the same word. A looping,
// playing transport has at least 0x6 set.
enum ProcessContextStates : uint32_t { kPlaying = 0x2, kCycleActive = 0x4 };
// A separate set of bits from ProcessContextStates: these are combined into the answer of
// getProcessContextRequirements and must not be tested against ProcessContext::state. All six
// together give 1244.
enum ProcessContextNeeds : uint32_t
{
  kNeedProjectTimeMusic = 4,
  kNeedBarPositionMusic = 8,
  kNeedCycleMusic = 16,
  kNeedTempo = 64,
  kNeedTimeSignature = 128,
  kNeedTransportState = 1024,
};
enum RestartFlags : int32_t { kLatencyChanged = 8 };
enum SeekModes : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
enum FactoryFlags : int32_t { kUnicode = 16 };
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
inline constexpr uint32_t kSimpleModeSupported = 2;
// Zero is a real unit id, so the absence of a parent or of a program list needs the value -1.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";

// ---- Structs (natural alignment; never packed on Linux x86_64) ----
struct PFactoryInfo
{
  // The texts are stored in place, not pointed to, so each must be cut to its field. The three
  // arrays take 64 + 256 + 128 = 448 bytes, which leaves flags aligned without padding.
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 &&
              offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo
{
  // Exactly 16 id bytes with no room for a terminator. CopyInto would stop at a zero byte and
  // overwrite the last one, so this field needs a plain 16-byte copy.
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
              offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52);

// The first four fields repeat PClassInfo, so the added ones start at 116, the size of that
// struct.
struct PClassInfo2
{
  char cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t classFlags;
  char subCategories[128];
  char vendor[64];
  char version[64];
  char sdkVersion[64];
};
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);

// Only name, vendor, version and sdkVersion are wide here; category and subCategories stay 8-bit.
// A wide field of 64 units takes 128 bytes, which moves classFlags from 116 to 180, and WidenInto
// must be given 64, not sizeof.
struct PClassInfoW
{
  char cid[16];
  int32_t cardinality;
  char category[32];
  char16_t name[64];
  uint32_t classFlags;
  char subCategories[128];
  char16_t vendor[64];
  char16_t version[64];
  char16_t sdkVersion[64];
};
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
              offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
              offsetof(PClassInfoW, sdkVersion) == 568);

struct BusInfo
{
  int32_t mediaType;
  int32_t direction;
  int32_t channelCount;
  char16_t name[128];
  int32_t busType;
  uint32_t flags;
};
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

struct RoutingInfo
{
  int32_t mediaType;
  int32_t busIndex;
  int32_t channel;
};
static_assert(sizeof(RoutingInfo) == 12);

struct ParameterInfo
{
  ParamID id;
  char16_t title[128];
  char16_t shortTitle[128];
  char16_t units[128];
  // Counts the steps between values, not the values: a two-state switch has 1, a list of 5 entries
  // has 4, and 0 means continuous.
  int32_t stepCount;
  // The fields before it take 4 + 3 * 256 + 4 = 776 bytes, a multiple of 8, so the double follows
  // without a gap.
  double defaultNormalizedValue;
  UnitID unitId;
  int32_t flags;
};
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, title) == 4 &&
              offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
              offsetof(ParameterInfo, stepCount) == 772 && offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);

// Three 4-byte fields end at 12, and the compiler adds 4 bytes so that sampleRate starts at 16.
struct ProcessSetup
{
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t maxSamplesPerBlock;
  double sampleRate;
};
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
              offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers
{
  int32_t numChannels;
  // One bit for each channel, bit 0 for the first; a silent stereo bus has the value 3.
  uint64_t silenceFlags;
  // Both pointers share the same 8 bytes, so reading the member that does not fit the block's
  // symbolicSampleSize would treat samples of one width as the other.
  union
  {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);

// Two bytes and a 16-bit mask make 4 bytes, which is why smpteOffsetSubframes follows at 92 when
// chord sits at 88 in ProcessContext.
struct Chord
{
  uint8_t keyNote;
  uint8_t rootNote;
  int16_t chordMask;
};
struct FrameRate
{
  uint32_t framesPerSecond;
  uint32_t flags;
};
// There are two gaps: 4 bytes after state, before the first double, and 4 at the end, where the
// last field stops at 108 and the 8-byte alignment rounds the size up to 112.
struct ProcessContext
{
  uint32_t state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64_t systemTime;
  TSamples continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Chord chord;
  int32_t smpteOffsetSubframes;
  FrameRate frameRate;
  int32_t samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, projectTimeSamples) == 16 && offsetof(ProcessContext, systemTime) == 24 &&
              offsetof(ProcessContext, continousTimeSamples) == 32 && offsetof(ProcessContext, projectTimeMusic) == 40 &&
              offsetof(ProcessContext, barPositionMusic) == 48 && offsetof(ProcessContext, cycleStartMusic) == 56 &&
              offsetof(ProcessContext, cycleEndMusic) == 64 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, timeSigDenominator) == 84 &&
              offsetof(ProcessContext, chord) == 88 && offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);

// ProcessData holds only pointers to these two, so the names are enough here and the full classes
// can follow with the other interfaces.
class IParameterChanges;
class IEventList;
// Five 4-byte fields end at 20, 4 bytes of padding follow, and the seven pointers then run from 24
// to 80. The arrays inputs and outputs have numInputs and numOutputs entries, so the counts must
// be checked before indexing.
struct ProcessData
{
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, numOutputs) == 16 &&
              offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);

// Holds edges, not a size: the width is right - left and the height bottom - top. The view's
// getSize puts the origin at 0, 0, so there right and bottom equal the width and height.
struct ViewRect
{
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, bottom) == 12);

struct UnitInfo
{
  UnitID id;
  UnitID parentUnitId;
  char16_t name[128];
  ProgramListID programListId;
};
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 && offsetof(UnitInfo, programListId) == 264);

struct ProgramListInfo
{
  ProgramListID id;
  char16_t name[128];
  int32_t programCount;
};
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, name) == 4 &&
              offsetof(ProgramListInfo, programCount) == 260);

// The fields before payload end at 20, and its alignment of 8 moves it to 24. The payload's
// meaning depends on type; its full size must stay reserved, because getEvent writes a whole event
// into the caller's struct.
struct Event
{
  int32_t busIndex;
  int32_t sampleOffset;
  double ppqPosition;
  uint16_t flags;
  uint16_t type;
  alignas(8) unsigned char payload[24];
};
static_assert(sizeof(Event) == 48 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
              offsetof(Event, payload) == 24);

// ---- Interfaces (method order = vtable order) ----
class FUnknown
{
public:
  // As a parameter, TUID decays to const char*, so Uid::bytes can be passed directly and
  // sizeof(iid) would give the pointer size, not 16. These three methods take slots 0 to 2 in
  // every interface below.
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32_t addRef() = 0;
  // The caller must not touch the pointer after giving up its reference, as the object may already
  // be gone.
  virtual uint32_t release() = 0;
};

class IBStream : public FUnknown
{
public:
  // The count actually transferred comes back separately and may be less than requested, so a
  // caller compares it with numBytes as well as checking the result.
  virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
  virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
  virtual tresult tell(int64_t* pos) = 0;
};

// Base of both IComponent and IEditController. A class that implements both, like IPlugVST3,
// contains this base twice, and its single override of initialize and of terminate fills the slots
// in both tables.
class IPluginBase : public FUnknown
{
public:
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

class IPluginFactory : public FUnknown
{
public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32_t countClasses() = 0;
  virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
  // Both ids are raw 16-byte arrays despite the const char* type, so string functions must not be
  // used on them.
  virtual tresult createInstance(const char* cid, const char* iid, void** obj) = 0;
};
// The newer factories extend the older by inheritance, which appends slots: getClassInfo2 is slot
// 7, the two methods of IPluginFactory3 are 8 and 9. A pointer to the newest therefore also works
// as any older one.
class IPluginFactory2 : public IPluginFactory
{
public:
  virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};
class IPluginFactory3 : public IPluginFactory2
{
public:
  virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
};

class IComponent : public IPluginBase
{
public:
  virtual tresult getControllerClassId(char* classId) = 0;
  virtual tresult setIoMode(int32_t mode) = 0;
  virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
  virtual tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
  virtual tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  // The same signature appears in IEditController, so one override serves both, though from
  // different slots: 12 here and 6 there. The host's choice of interface cannot be told apart
  // inside it.
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
};

class IAudioProcessor : public FUnknown
{
public:
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                     int32_t numOuts) = 0;
  virtual tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement* arr) = 0;
  virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
  virtual uint32_t getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup* setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData* data) = 0;
  virtual uint32_t getTailSamples() = 0;
};

class IComponentHandler : public FUnknown
{
public:
  virtual tresult beginEdit(ParamID id) = 0;
  // Belongs between beginEdit and endEdit for the same id, so the host can treat one gesture as
  // one edit. The value is normalized to 0 to 1.
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32_t flags) = 0;
};
// Derived from FUnknown and not from IComponentHandler, so a handler pointer cannot be cast to it;
// it must be queried for, and a host may not have it.
class IComponentHandler2 : public FUnknown
{
public:
  virtual tresult setDirty(TBool state) = 0;
  virtual tresult requestOpenEditor(FIDString name) = 0;
  virtual tresult startGroupEdit() = 0;
  virtual tresult finishGroupEdit() = 0;
};

class IPlugView;
class IEditController : public IPluginBase
{
public:
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32_t getParameterCount() = 0;
  virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo* info) = 0;
  // The signature carries no capacity: string points to a String128, so at most 127 units and the
  // terminator may be written.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16_t* string) = 0;
  virtual tresult getParamValueByString(ParamID id, char16_t* string, ParamValue* valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
};
// Independent of IEditController in spite of the name; the host queries for it separately, and the
// numbering of its slots starts again after FUnknown.
class IEditController2 : public FUnknown
{
public:
  virtual tresult setKnobMode(int32_t mode) = 0;
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

class IUnitInfo : public FUnknown
{
public:
  virtual int32_t getUnitCount() = 0;
  virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo* info) = 0;
  virtual int32_t getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo* info) = 0;
  virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, char16_t* name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex, const char* attributeId,
                                 char16_t* attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                      char16_t* name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel, UnitID* unitId) = 0;
  virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

class IProcessContextRequirements : public FUnknown
{
public:
  virtual uint32_t getProcessContextRequirements() = 0;
};

class IParamValueQueue : public FUnknown
{
public:
  virtual ParamID getParameterId() = 0;
  virtual int32_t getPointCount() = 0;
  // Offsets count samples from the start of the current block, not from the start of the stream.
  virtual tresult getPoint(int32_t index, int32_t* sampleOffset, ParamValue* value) = 0;
  virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t* index) = 0;
};
class IParameterChanges : public FUnknown
{
public:
  virtual int32_t getParameterCount() = 0;
  // The returned queue is borrowed from the host for the block: the caller neither releases it nor
  // keeps it after process returns.
  virtual IParamValueQueue* getParameterData(int32_t index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID* id, int32_t* index) = 0;
};
class IEventList : public FUnknown
{
public:
  virtual int32_t getEventCount() = 0;
  virtual tresult getEvent(int32_t index, Event* e) = 0;
  virtual tresult addEvent(Event* e) = 0;
};

class IHostApplication : public FUnknown
{
public:
  virtual tresult getName(char16_t* name) = 0;
  virtual tresult createInstance(char* cid, char* iid, void** obj) = 0;
};

class IPlugFrame;
class IPlugView : public FUnknown
{
public:
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
  virtual tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};
class IPlugFrame : public FUnknown
{
public:
  // The host may call the view's onSize before this returns, so the view must be ready for a
  // nested call.
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};
// A separate interface, so a view without it still works as an IPlugView; the host finds it
// through the view's queryInterface.
class IPlugViewContentScaleSupport : public FUnknown
{
public:
  virtual tresult setContentScaleFactor(float factor) = 0;
};

class IEventHandler : public FUnknown
{
public:
  virtual void onFDIsSet(int fd) = 0;
};
class ITimerHandler : public FUnknown
{
public:
  virtual void onTimer() = 0;
};
class IRunLoop : public FUnknown
{
public:
  virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
  // The handler pointer is the only key, so it must be the same interface pointer that was
  // registered. The same holds for unregisterTimer.
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// Copies an 8-bit text into a UTF-16 field of capacity units, widening byte by byte and always
// terminating inside the field.
inline void WidenInto(char16_t* dst, int capacity, const char* src)
{
  // The capacity counts UTF-16 units and must be at least 1, since the terminator is written even
  // for a null or empty text. With capacity 4, "abcdef" becomes a, b, c and 0.
  int i = 0;
  if (src)
    for (; i < capacity - 1 && src[i]; ++i)
      dst[i] = static_cast<char16_t>(static_cast<unsigned char>(src[i]));
  // Units after the terminator keep their old content, unlike in CopyInto. The cast through
  // unsigned char above matters for bytes from 0x80 on: 0xE9 becomes 0x00E9, where a signed char
  // would give 0xFFE9.
  dst[i] = 0;
}
// Copies an 8-bit text into an 8-bit field of capacity bytes, always terminated.
inline void CopyInto(char* dst, int capacity, const char* src)
{
  int i = 0;
  if (src)
    for (; i < capacity - 1 && src[i]; ++i)
      dst[i] = src[i];
  // Clears the whole rest of the field, so no stale bytes reach the host. The loop stops at
  // capacity - 1, which leaves at least one zero; "abc" in a field of 8 is followed by 5.
  std::memset(dst + i, 0, static_cast<size_t>(capacity - i));
}

}  // namespace vst3
