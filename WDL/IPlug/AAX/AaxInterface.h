#pragma once
// The AAX interface layer of this code base: the types, ids and calls that the AAX wrapper and
// a host exchange, declared here once and written by us. It is named after what the wrapper
// uses and claims no binary compatibility with any real AAX host or SDK; no such host runs on
// Linux. The module built over it is driven by the test host of this code base only.
//
// Conventions: every call answers an AAX_Result (0 success, negative codes below); texts are
// UTF-8 and copied into caller buffers of the given size (always terminated); interfaces are
// abstract C++ classes whose virtual-table layout is the C++ ABI both sides share (the Itanium
// ABI of this platform). Objects the module creates are destroyed with their Release() call,
// never with delete by the host.
//
// Threads: the host calls description, creation, initialisation, chunks and the GUI from its
// main thread, the render callback from its audio thread and the AudioSuite calls from an
// offline worker; the wrapper serialises what touches the meter with the plug lock.
#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;  // a four-character code, first character in the top byte

// ---- Result codes ----
enum AAX_EError : int32_t
{
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNIMPLEMENTED = -20009,
};

// The four-character code of four characters.
constexpr AAX_CTypeID AAX_FourCC(char a, char b, char c, char d)
{
  return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}
// The code that stands for "no id".
inline constexpr AAX_CTypeID AAX_kNoId = AAX_FourCC('n', 'o', 'n', 'e');

// ---- Stem formats: (index << 16) + channel count ----
constexpr int32_t AAX_StemFormatValue(int32_t index, int32_t channels)
{
  return static_cast<int32_t>(static_cast<uint32_t>(index) << 16) + channels;
}
// The index of a stem format (its upper 16 bits as a signed 16-bit number).
constexpr int32_t AAX_StemFormatIndex(int32_t format)
{
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(format) >> 16));
}
// The channel count of a stem format (its lower 16 bits).
constexpr int32_t AAX_StemFormatChannels(int32_t format)
{
  return static_cast<int32_t>(static_cast<uint32_t>(format) & 0xFFFFu);
}

enum AAX_EStemFormat : int32_t
{
  AAX_eStemFormat_None = AAX_StemFormatValue(-100, 0),
  AAX_eStemFormat_Mono = AAX_StemFormatValue(0, 1),
  AAX_eStemFormat_Stereo = AAX_StemFormatValue(1, 2),
  AAX_eStemFormat_LCR = AAX_StemFormatValue(2, 3),
  AAX_eStemFormat_LCRS = AAX_StemFormatValue(3, 4),
  AAX_eStemFormat_Quad = AAX_StemFormatValue(4, 4),
  AAX_eStemFormat_5_0 = AAX_StemFormatValue(5, 5),
  AAX_eStemFormat_5_1 = AAX_StemFormatValue(6, 6),
  AAX_eStemFormat_6_0 = AAX_StemFormatValue(7, 6),
  AAX_eStemFormat_6_1 = AAX_StemFormatValue(8, 7),
  AAX_eStemFormat_7_0_SDDS = AAX_StemFormatValue(9, 7),
  AAX_eStemFormat_7_1_SDDS = AAX_StemFormatValue(10, 8),
  AAX_eStemFormat_7_0_DTS = AAX_StemFormatValue(11, 7),
  AAX_eStemFormat_7_1_DTS = AAX_StemFormatValue(12, 8),
  AAX_eStemFormat_7_0_2 = AAX_StemFormatValue(20, 9),
  AAX_eStemFormat_7_1_2 = AAX_StemFormatValue(13, 10),
  AAX_eStemFormat_5_0_2 = AAX_StemFormatValue(21, 7),
  AAX_eStemFormat_5_1_2 = AAX_StemFormatValue(22, 8),
  AAX_eStemFormat_5_0_4 = AAX_StemFormatValue(23, 9),
  AAX_eStemFormat_5_1_4 = AAX_StemFormatValue(24, 10),
  AAX_eStemFormat_7_0_4 = AAX_StemFormatValue(25, 11),
  AAX_eStemFormat_7_1_4 = AAX_StemFormatValue(26, 12),
  AAX_eStemFormat_7_0_6 = AAX_StemFormatValue(35, 13),
  AAX_eStemFormat_7_1_6 = AAX_StemFormatValue(36, 14),
  AAX_eStemFormat_9_0_4 = AAX_StemFormatValue(27, 13),
  AAX_eStemFormat_9_1_4 = AAX_StemFormatValue(28, 14),
  AAX_eStemFormat_9_0_6 = AAX_StemFormatValue(29, 15),
  AAX_eStemFormat_9_1_6 = AAX_StemFormatValue(30, 16),
};

// ---- Description ids ----

// Context-field indices of a component (the slots of AAX_SIPlugContext).
enum AAX_EPlugField : int32_t
{
  AAX_eField_AudioIn = 0,
  AAX_eField_AudioOut = 1,
  AAX_eField_BufferLength = 2,
  AAX_eField_Clock = 3,
  AAX_eField_InputMIDI = 4,
  AAX_eField_GlobalMIDI = 5,
  AAX_eField_Transport = 6,
  AAX_eField_PrivateData = 7,
  AAX_eField_Meters = 8,
};

// Node types of a MIDI node field.
enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// Property ids of a component's property map. Their meaning is the host's; the wrapper passes
// these numbers with the values its description gives.
enum AAX_EProperty : int32_t
{
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_LatencyContribution = 56,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_AudioSuite102 = 102,
  AAX_eProperty_AudioSuite103 = 103,
  AAX_eProperty_Flag151 = 151,
  AAX_eProperty_Flag304 = 304,
  AAX_eProperty_Flag306 = 306,
  AAX_eProperty_Flag308 = 308,
};

// Creation-procedure ids of an effect.
enum AAX_EProcPtrID : int32_t
{
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
  AAX_eProcPtrID_Create_HostProcessor = 3,
};

// The plug-in category the meter registers.
inline constexpr uint32_t AAX_ePlugInCategory_SoundField = 512;

// The version of this interface layer (ACFGetSDKVersion).
inline constexpr uint64_t AAX_kInterfaceVersion = 0x0001000000000000ull;

// ---- Records ----

class AAX_ITransport;
class AAX_IEffectParameters;
class AAX_IEffectGUI;
class AAX_IHostProcessor;

// One MIDI packet of a node.
struct AAX_CMidiPacket
{
  uint32_t mTimestamp = 0;  // sample offset in the buffer
  uint32_t mLength = 0;
  uint8_t mData[4] = {};
};

// A MIDI node: the packets of this buffer.
struct AAX_CMidiStream
{
  uint32_t mBufferSize = 0;
  const AAX_CMidiPacket* mBuffer = nullptr;
};

// The render context of one instance, one pointer per context field.
struct AAX_SIPlugContext
{
  float** mInputs = nullptr;               // field 0
  float** mOutputs = nullptr;              // field 1
  int32_t* mBufferLength = nullptr;        // field 2
  int64_t* mClock = nullptr;               // field 3
  AAX_CMidiStream* mInputNode = nullptr;   // field 4
  void* mGlobalNode = nullptr;             // field 5 (4-byte private data for the meter)
  AAX_ITransport* mTransport = nullptr;    // field 6
  void* mPrivateData = nullptr;            // field 7: an AAX_SIPlugPrivateData
  float** mMeters = nullptr;               // field 8
};
static_assert(offsetof(AAX_SIPlugContext, mBufferLength) == 2 * sizeof(void*));
static_assert(offsetof(AAX_SIPlugContext, mTransport) == 6 * sizeof(void*));
static_assert(offsetof(AAX_SIPlugContext, mPrivateData) == 7 * sizeof(void*));
static_assert(sizeof(AAX_SIPlugContext) == 9 * sizeof(void*));

// What the hybrid-render entry receives.
struct AAX_SHybridRenderInfo
{
  float** mAudioInputs = nullptr;
  int32_t* mNumAudioInputs = nullptr;
  float** mAudioOutputs = nullptr;
  int32_t* mNumAudioOutputs = nullptr;
  int32_t* mNumSamples = nullptr;
  int64_t* mClock = nullptr;
};

// A chunk as host and plug-in exchange it. fSize: on GetChunk the capacity of fData that the
// host allocated (at least what GetChunkSize answered), then the bytes written; on SetChunk
// the bytes of fData (negative counts as empty).
struct AAX_SPlugInChunk
{
  int32_t fSize = 0;
  int32_t fVersion = 0;
  AAX_CTypeID fManufacturerID = 0;
  AAX_CTypeID fProductID = 0;
  AAX_CTypeID fPlugInID = 0;
  AAX_CTypeID fChunkID = 0;
  char fName[32] = {};
  char fData[1] = {};
};
// Bytes a host allocates for a chunk of n data bytes.
constexpr size_t AAX_ChunkAllocationSize(size_t n) { return offsetof(AAX_SPlugInChunk, fData) + (n ? n : 1); }

// A two-dimensional size: vertical first.
struct AAX_Point
{
  float vert = 0.0f;
  float horz = 0.0f;
};

// ---- Procedures ----

using AAX_ProcPtr = void (*)();
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();
using AAX_CreateHostProcessorProc = AAX_IHostProcessor* (*)();
// The native render callback: every instance context of the batch [begin, end).
using AAX_CProcessProc = void (*)(AAX_SIPlugContext* const* begin, AAX_SIPlugContext* const* end);

// ---- Host-side interfaces (implemented by the host) ----

class AAX_IHostServices
{
public:
  virtual ~AAX_IHostServices() = default;
  // A failed check inside the plug-in: the source unit and the condition's text.
  virtual AAX_Result HandleAssertFailure(const char* sourceUnit, const char* text) = 0;
};

class AAX_IPropertyMap
{
public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(int32_t property, int32_t value) = 0;
};

class AAX_IComponentDescriptor
{
public:
  virtual ~AAX_IComponentDescriptor() = default;
  // Forgets everything added so far.
  virtual AAX_Result Clear() = 0;
  virtual AAX_Result AddAudioIn(int32_t field) = 0;
  virtual AAX_Result AddAudioOut(int32_t field) = 0;
  virtual AAX_Result AddAudioBufferLength(int32_t field) = 0;
  virtual AAX_Result AddMIDINode(int32_t field, int32_t nodeType, const char* name, uint32_t mask) = 0;
  virtual AAX_Result AddPrivateData(int32_t field, int32_t size) = 0;
  virtual AAX_Result AddMeters(int32_t field, const AAX_CTypeID* ids, int32_t count) = 0;
  // A new property map owned by the descriptor (null on failure).
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                           AAX_ProcPtr initProc, AAX_ProcPtr backgroundProc) = 0;
};

class AAX_IEffectDescriptor
{
public:
  virtual ~AAX_IEffectDescriptor() = default;
  // A new component descriptor owned by the effect descriptor (null on failure).
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_ProcPtr proc, int32_t procId) = 0;
};

class AAX_ICollection
{
public:
  virtual ~AAX_ICollection() = default;
  // A new effect descriptor owned by the collection (null on failure).
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* effect) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
  // The host's services for the plug-in (may be null).
  virtual AAX_IHostServices* GetHostServices() = 0;
};

class AAX_ITransport
{
public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result GetCurrentNativeSampleLocation(int64_t* location) const = 0;
  // The second sample-location query: where playback last started on the timeline.
  virtual AAX_Result GetCurrentTimelineSampleLocation(int64_t* location) const = 0;
  virtual AAX_Result GetCurrentTempo(double* bpm) const = 0;
  virtual AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
  virtual AAX_Result IsTransportPlaying(bool* playing) const = 0;
  // Positions in ticks, 960000 per quarter note.
  virtual AAX_Result GetCurrentTickPosition(int64_t* ticks) const = 0;
  virtual AAX_Result GetCurrentLoopPosition(bool* looping, int64_t* startTick, int64_t* endTick) const = 0;
};

// What the host tells an effect-parameters object about its instance.
class AAX_IController
{
public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetEffectHostName(char* name, int32_t size) const = 0;
  virtual AAX_Result GetInputStemFormat(int32_t* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(int32_t* format) const = 0;
  virtual AAX_Result GetSampleRate(double* rate) const = 0;
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  // The host's transport interface for this instance (may be null).
  virtual AAX_ITransport* GetTransport() = 0;
};

// The host's view that holds the plug-in's window.
class AAX_IViewContainer
{
public:
  virtual ~AAX_IViewContainer() = default;
  // The native parent window (an X window id on Linux), or null.
  virtual void* GetPtr() = 0;
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
};

// ---- Plug-in-side interfaces (implemented by the module) ----

class AAX_IEffectParameters
{
public:
  // Destroys the object (the module's own deletion, under its locks).
  virtual void Release() = 0;
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // Parameters: ids are texts; the host reads and sets normalised values (0..1).
  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, char* id, int32_t size) const = 0;
  virtual AAX_Result GetParameterName(const char* id, char* name, int32_t size) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterType(const char* id, int32_t* type) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* id, double* value) const = 0;
  virtual AAX_Result GetParameterValueString(const char* id, char* text, int32_t size) const = 0;
  virtual AAX_Result SetParameterNormalizedValue(const char* id, double value) = 0;
  virtual AAX_Result GetMasterBypassParameter(char* id, int32_t size) const = 0;
  // How many changes the plug-in made to its state so far.
  virtual AAX_Result GetNumberOfChanges(int32_t* changes) const = 0;
  // Fills the private-data field of a new render context.
  virtual AAX_Result ResetFieldData(int32_t field, void* data, uint32_t size) const = 0;
  // Chunks.
  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) const = 0;
  virtual AAX_Result RenderAudio_Hybrid(AAX_SHybridRenderInfo* info) = 0;

protected:
  ~AAX_IEffectParameters() = default;
};

class AAX_IEffectGUI
{
public:
  virtual void Release() = 0;
  // Binds the GUI to its instance's effect parameters and creates the view contents.
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // A container opens the plug-in's window in it; null closes the window.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  // Called by the host about every 16 ms on its GUI thread while the GUI exists.
  virtual AAX_Result TimerWakeup() = 0;

protected:
  ~AAX_IEffectGUI() = default;
};

class AAX_IHostProcessor
{
public:
  virtual void Release() = 0;
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  // Offline rendering of one window of the clip.
  virtual AAX_Result RenderAudio(const float* const inputs[], int32_t inputCount, float* const outputs[],
                                 int32_t outputCount, int32_t* windowSize) = 0;
  // The analysis pass over one window of the clip.
  virtual AAX_Result AnalyzeAudio(const float* const inputs[], int32_t inputCount, int32_t* windowSize) = 0;
  // Pass boundaries and the clip-name suffix.
  virtual AAX_Result PreAnalyze() = 0;
  virtual AAX_Result PostAnalyze() = 0;
  virtual AAX_Result PreRender() = 0;
  virtual AAX_Result PostRender() = 0;
  virtual AAX_Result GetClipNameSuffix(int32_t maxLength, char* suffix) const = 0;

protected:
  ~AAX_IHostProcessor() = default;
};

// ---- Module entry points (C linkage, the only exported symbols) ----
extern "C" {
// Called once after loading; services may be null. 0.
AAX_Result ACFStartup(AAX_IHostServices* services);
// Called once before unloading. 0.
AAX_Result ACFShutdown();
// Describes the plug-in into the collection.
AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
// The same description, for hosts that register per component.
AAX_Result ACFRegisterComponent(AAX_ICollection* collection);
// The creation procedure of a procedure id (null for an unknown id).
AAX_ProcPtr ACFGetClassFactory(int32_t procId);
// 0 when no object of the module is alive (it may be unloaded), 1 otherwise.
AAX_Result ACFCanUnloadNow();
// The interface version in version. 0.
AAX_Result ACFGetSDKVersion(uint64_t* version);
}
