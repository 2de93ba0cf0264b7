// The VST3 format class: component, processor, controller, units and programs, bus arrangements
// and the state stream. The editor view and ResizeHostWindow live in IPlugVST3View.cpp.
#include "formats/vst3/IPlugVST3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/SampleConversion.h"
#include "WDL/IPlug/util/Timer.h"
#include "formats/vst3/IPlugVST3View.h"

using namespace vst3;

namespace
{

// Reads exactly size bytes; false on any failure or a short read.
bool ReadExactly(IBStream* stream, void* buffer, int32_t size)
{
  int32_t got = 0;
  if (stream->read(buffer, size, &got) != kResultOk)
    return false;
  return got == size;
}

// A partial write counts as a failure, just as a short read does above. The cast drops const
// because the stream's write takes a non-const pointer.
bool WriteExactly(IBStream* stream, const void* buffer, int32_t size)
{
  int32_t put = 0;
  if (stream->write(const_cast<void*>(buffer), size, &put) != kResultOk)
    return false;
  return put == size;
}

// Assembles the value from four bytes, lowest first, so the stream format does not depend on the
// machine's byte order: 10 02 00 00 in hex gives 0x210, or 528. On a failed read the caller's
// value is left as it was.
bool ReadInt32(IBStream* stream, int32_t& value)
{
  unsigned char b[4];
  if (!ReadExactly(stream, b, 4))
    return false;
  // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
  // 24 would run into the sign bit of a plain int.
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}

// The inverse of ReadInt32: lowest byte first, with negative values going through their unsigned
// pattern, so -1 is written as four FF bytes.
bool WriteInt32(IBStream* stream, int32_t value)
{
  const uint32_t v = static_cast<uint32_t>(value);
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return WriteExactly(stream, b, 4);
}

// The number of bytes between the stream's position and its end, or -1 when the stream cannot
// tell; the position is left where it was.
int64_t BytesLeft(IBStream* stream)
{
  int64_t here = 0, end = 0;
  if (stream->tell(&here) != kResultOk)
    return -1;
  if (stream->seek(0, kIBSeekEnd, &end) != kResultOk)
    return -1;
  int64_t back = 0;
  if (stream->seek(here, kIBSeekSet, &back) != kResultOk || back != here)
    return -1;
  // An end that lies before the current position is treated as unknown, which sends setState to
  // its fixed limit instead of a negative length.
  return end >= here ? end - here : -1;
}

// Without a stream that can tell its length a state may claim at most this many bytes.
constexpr int32_t kMaxUnboundedState = 256 * 1024 * 1024;

// Keeps the low byte of each UTF-16 unit, so ASCII text survives and other characters change:
// U+0142 becomes 'B' (0x42). Stops at the terminator or after maxChars, and a null pointer gives
// an empty string.
std::string Narrow(const char16_t* text, int maxChars)
{
  std::string out;
  for (int i = 0; text && i < maxChars && text[i]; ++i)
    out.push_back(static_cast<char>(text[i] & 0xFF));
  return out;
}

// Pairs one speaker mask with the layout id that FormatAutoLayoutId returns for it.
struct LayoutEntry
{
  uint64_t mask;
  int layoutId;
};
// Searched by exact mask, and no mask appears twice, so the order of entries is free. It covers
// the same masks as the lists in SpeakerArrangementsForChannels; a mask added only there would be
// accepted from the host but find no automatic layout here.
constexpr LayoutEntry kAutoLayouts[] = {
    {0x80000, 0},      {0x3, 1},          {0x7, 15},        {0x103, 17},       {0xF, 20},        {0x10B, 19},
    {0x107, 22},       {0x33, 24},        {0x10F, 26},      {0x3B, 25},        {0x37, 28},       {0x3F, 3},
    {0x137, 40},       {0x633, 41},       {0x13F, 45},      {0x63B, 44},       {0xF7, 50},       {0x637, 49},
    {0xFF, 54},        {0x63F, 53},       {0x1F7, 77},      {0x737, 76},       {0x1FF, 79},      {0x73F, 78},
    {0x6F7, 81},       {0x6FF, 82},       {0x7F7, 91},      {0x7FF, 92},       {0x2D037, 34},    {0x2D03F, 38},
    {0x2D63F, 67},     {0x2D6FF, 85},     {0x6F03F, 94},    {0x3000637, 58},   {0x300063F, 60},  {0x302D637, 70},
    {0x302D63F, 72},   {0x302D6F7, 87},   {0x302D6FF, 89},  {0x7307FFFF, 96},
};

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

IPlugVST3::IPlugVST3(const InstanceInfo&) : IPlugBase(kAPIVST3)
{
  // While this is zero, the range checks in the HostXxx edit calls and in the normalized value
  // methods turn away every parameter index, so no edit of a meter parameter is reported to the
  // host.
  mHostExposedParamCount = 0;
  mSideChainChannels = 0;
  mSideChainConnected = false;
  mCurrentView = nullptr;
  // Channels count as connected until setBusArrangements or the first processed block decides
  // otherwise.
  for (int i = 0; i < NInChannels(); ++i)
    GetInChannel(i)->connected = true;
  for (int i = 0; i < NOutChannels(); ++i)
    GetOutChannel(i)->connected = true;
  // initialize reads entry 0 of both label lists without checking, so neither may be empty by
  // then.
  mInputLabels.assign(1, "Main Input");
  mOutputLabels.assign(1, "Output");
  // The callback captures this, so the timer must not fire once the object is gone.
  SetTimer(Timer::Create([this](Timer&) { OnIdle(); }, kTimerPeriodMs));
}

// Covers a host that drops the object without calling terminate. terminate nulls both pointers
// after releasing them, so neither reference is given back twice.
IPlugVST3::~IPlugVST3()
{
  if (mHandler)
    mHandler->release();
  if (mHostContext)
    mHostContext->release();
}

// ---- FUnknown ----------------------------------------------------------------------------------

tresult IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  // Refused up front. Component and controller are the same object here, so they share state
  // directly and need no message link between them.
  if (SameUid(iid, kIConnectionPointIid))
    return kNoInterface;
  void* answer = nullptr;
  // The host uses the returned void pointer as the interface it asked for, so each cast must name
  // exactly that base: with multiple inheritance the bases sit at different addresses. A request
  // for FUnknown is answered through IComponent every time, because COM-style identity needs one
  // stable pointer.
  if (SameUid(iid, kIUnitInfoIid))
    answer = static_cast<IUnitInfo*>(this);
  else if (SameUid(iid, kIComponentIid) || SameUid(iid, kIPluginBaseIid) || SameUid(iid, kFUnknownIid))
    answer = static_cast<IComponent*>(this);
  else if (SameUid(iid, kIAudioProcessorIid))
    answer = static_cast<IAudioProcessor*>(this);
  else if (SameUid(iid, kIProcessContextRequirementsIid))
    answer = static_cast<IProcessContextRequirements*>(this);
  else if (SameUid(iid, kIEditControllerIid))
    answer = static_cast<IEditController*>(this);
  else if (SameUid(iid, kIEditController2Iid))
    answer = static_cast<IEditController2*>(this);
  if (!answer)
    return kNoInterface;
  // The caller receives its own reference and has to release it; a refused query leaves the count
  // unchanged.
  addRef();
  *obj = answer;
  return kResultOk;
}

// fetch_add returns the count before the addition, hence the + 1; release mirrors this with - 1.
uint32_t IPlugVST3::addRef() { return mRefCount.fetch_add(1) + 1; }

uint32_t IPlugVST3::release()
{
  // The result of the atomic subtraction is kept in a local: just one thread can see it reach
  // zero, and the member cannot be read again after the delete.
  const uint32_t left = mRefCount.fetch_sub(1) - 1;
  if (left == 0)
    delete this;
  return left;
}

// ---- IPluginBase -------------------------------------------------------------------------------

tresult IPlugVST3::initialize(FUnknown* context)
{
  // A second call without terminate in between returns kResultFalse and adds no busses or host
  // parameters, which would otherwise appear twice. The host name is still read and slot 0 still
  // loaded.
  tresult result = kResultOk;
  if (mHostContext)
    result = kResultFalse;
  else
  {
    mHostContext = context;
    if (context)
      context->addRef();
  }

  // A successful query hands over a reference, which is released at the end of the method.
  IHostApplication* app = nullptr;
  if (context && context->queryInterface(kIHostApplicationIid.bytes, reinterpret_cast<void**>(&app)) == kResultOk &&
      app)
  {
    String128 name{};
    if (app->getName(name) == kResultOk)
    {
      name[127] = 0;
      SetHost(HostLookup(Narrow(name, 127).c_str()));
      SetHostVersion(0);
    }
  }

  if (result == kResultOk)
  {
    int n = 0;
    // Side-chain channels are left out of the main bus. The default mask for the remaining count
    // is used: 2 channels give 0x3. A count without a list, such as 0, gives mask 0, and then no
    // input bus is added.
    const int inputs = NInChannels() - mSideChainChannels;
    const int32_t inArrangement = static_cast<int32_t>(SpeakerArrangementsForChannels(inputs, n)[0]);
    if (inArrangement > 0)
      AddAudioBus(kInput, mInputLabels[0].c_str(), static_cast<uint64_t>(inArrangement));
    if (!IsInstrument())
      AddAudioBus(kOutput, mOutputLabels[0].c_str(), SpeakerArrangementsForChannels(NOutChannels(), n)[0]);

    if (NPresets() > 0)
    {
      HostParameter p;
      p.info.id = kProgramParamId;
      WidenInto(p.info.title, 128, "Preset");
      p.info.stepCount = NPresets();
      p.info.defaultNormalizedValue = 0.0;
      p.info.unitId = kRootUnitId;
      p.info.flags = kIsProgramChange;
      mHostParams.push_back(p);
    }
    if (!IsInstrument())
    {
      HostParameter p;
      p.info.id = kBypassParamId;
      WidenInto(p.info.title, 128, "Bypass");
      p.info.stepCount = 1;
      p.info.defaultNormalizedValue = 0.0;
      p.info.unitId = kRootUnitId;
      p.info.flags = kCanAutomate | kIsList | kIsBypass;
      // The position of a string is its step: "off" is 0 and "on" is 1. getParamValueByString
      // relies on this order and on stepCount being one less than the number of strings.
      p.strings = {"off", "on"};
      mHostParams.push_back(p);
    }
  }

  // If slot 0 has not been used yet, this stores the current parameters in it instead of loading;
  // see LoadPresetSlot.
  LoadPresetSlot(0);
  NotifyAllParamsChanged();
  if (app)
    app->release();
  return result;
}

tresult IPlugVST3::terminate()
{
  // Emptying the lists and nulling the host context puts the object back where initialize accepts
  // it, so a host may initialize it again without doubled busses or parameters.
  mInputBusses.clear();
  mOutputBusses.clear();
  mHostParams.clear();
  if (mHandler)
  {
    mHandler->release();
    mHandler = nullptr;
  }
  if (mHostContext)
  {
    mHostContext->release();
    mHostContext = nullptr;
  }
  return kResultOk;
}

// ---- IComponent --------------------------------------------------------------------------------

tresult IPlugVST3::getControllerClassId(char*) { return kNotImplemented; }
tresult IPlugVST3::setIoMode(int32_t) { return kNotImplemented; }

// Audio is the one media type offered, so a query for event busses gets a count of zero.
int32_t IPlugVST3::getBusCount(int32_t type, int32_t dir)
{
  if (type != kAudio || (dir != kInput && dir != kOutput))
    return 0;
  return static_cast<int32_t>(BusList(dir).size());
}

tresult IPlugVST3::getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* bus)
{
  if (!bus || type != kAudio || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  const auto& list = BusList(dir);
  if (index < 0 || index >= static_cast<int32_t>(list.size()))
    return kInvalidArgument;
  const Bus& b = list[static_cast<size_t>(index)];
  // Clears the whole struct first, so no stale bytes from the host's memory remain in fields or
  // behind the name.
  std::memset(bus, 0, sizeof(*bus));
  bus->mediaType = kAudio;
  bus->direction = dir;
  // A mask has one bit per speaker, so the number of set bits is the channel count: 0x3F gives 6.
  bus->channelCount = std::popcount(b.arrangement);
  WidenInto(bus->name, 128, b.name.c_str());
  bus->busType = b.busType;
  bus->flags = b.flags;
  return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

// The flag stored here is read by ProcessSamples: an active bus counts as connected even if some
// of its channel pointers are null.
tresult IPlugVST3::activateBus(int32_t type, int32_t dir, int32_t index, TBool state)
{
  if (type != kAudio || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  auto& list = BusList(dir);
  if (index < 0 || index >= static_cast<int32_t>(list.size()))
    return kInvalidArgument;
  list[static_cast<size_t>(index)].active = state != 0;
  return kResultTrue;
}

tresult IPlugVST3::setActive(TBool state)
{
  OnActivate(state != 0);
  return kResultOk;
}

// Writes a 32-bit length, the state chunk and a 32-bit bypass flag. A chunk of 100 bytes fills
// offsets 4 to 103 behind the length, and the flag follows at 104, for 108 bytes in all. setState
// reads the same order, so the two must change together.
tresult IPlugVST3::getState(IBStream* stream)
{
  if (!stream)
    return kInvalidArgument;
  // process holds the same mutex, so the state is not captured halfway through a block or a
  // parameter change.
  PlugMutexLock lock(GetMutex());
  int64_t lengthPos = 0;
  // The length field is first written as zero to hold its place and filled in once the chunk is
  // stored.
  if (stream->tell(&lengthPos) != kResultOk || !WriteInt32(stream, 0))
    return kResultFalse;
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  if (!SaveState(chunk))
    return kResultFalse;
  const int32_t size = chunk.Size();
  if (size > 0 && !WriteExactly(stream, chunk.GetData(), size))
    return kResultFalse;
  int64_t endPos = 0, ignored = 0;
  // Goes back to fill in the length, then returns to the end. Without that last seek the bypass
  // flag would overwrite the start of the chunk.
  if (stream->tell(&endPos) != kResultOk || stream->seek(lengthPos, kIBSeekSet, &ignored) != kResultOk ||
      !WriteInt32(stream, size) || stream->seek(endPos, kIBSeekSet, &ignored) != kResultOk)
    return kResultFalse;
  if (!WriteInt32(stream, IsBypassed() ? 1 : 0))
    return kResultFalse;
  return kResultOk;
}

tresult IPlugVST3::setState(IBStream* stream)
{
  if (!stream)
    return kInvalidArgument;
  PlugMutexLock lock(GetMutex());
  int32_t length = 0;
  // A zero or negative length is rejected before anything is allocated.
  if (!ReadInt32(stream, length) || length <= 0)
    return kResultFalse;
  // The length is outside input: never size a chunk beyond what the stream holds.
  const int64_t left = BytesLeft(stream);
  // With a known stream length the claim may not exceed the bytes behind the length field;
  // otherwise the fixed limit applies. With 50 bytes left, a claim of 60 fails here.
  if (left >= 0 ? static_cast<int64_t>(length) > left : length > kMaxUnboundedState)
    return kResultFalse;
  StateChunk chunk(HeapBuffer::kPageGrowthStep);
  // The size is compared after Resize, so the read never runs into a buffer smaller than the
  // length.
  if (!chunk.Resize(length) || chunk.Size() != length || !ReadExactly(stream, chunk.GetData(), length))
    return kResultFalse;
  // A negative result means the chunk was refused. From here on the parameters have been loaded,
  // so the bypass flag is the last thing still to come from the stream.
  if (LoadOutsideState(chunk, 0) < 0)
    return kResultFalse;
  int32_t bypass = 0;
  if (!ReadInt32(stream, bypass))
    return kResultFalse;
  // Set after the flag has been read in full, so a stream that ends early leaves the bypass state
  // as it was.
  mBypass.store(bypass != 0);
  SyncControlsToParams();
  return kResultOk;
}

// ---- IAudioProcessor ---------------------------------------------------------------------------

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                      int32_t numOuts)
{
  // 1. Every channel reads and writes its scratch buffer until the next block reconnects it.
  SetInputChannelConnections(0, NInChannels(), false);
  // Both calls pass the full channel count, so no slot keeps pointing into host buffers while the
  // busses change.
  SetOutputChannelConnections(0, NOutChannels(), false);

  // 2. What the host asks for.
  mRequestedInput = -1;
  // -1 means the host named no arrangement, which differs from an explicit mask of 0.
  mRequestedOutput = -1;
  uint64_t inMask = 0, outMask = 0;
  int inCount = 0, outCount = 0;
  if (inputs && numIns >= 1)
  {
    inMask = inputs[0];
    inCount = std::popcount(inMask);
    mRequestedInput = static_cast<int64_t>(inMask);
  }
  if (outputs && numOuts >= 1)
  {
    outMask = outputs[0];
    outCount = std::popcount(outMask);
    mRequestedOutput = static_cast<int64_t>(outMask);
  }
  // The meter's automatic layout reads the requested input arrangement; a mask above 32 bits
  // names no layout of its table.
  SetHostLayout(mRequestedInput < 0 ? -1 : (inMask > 0x7FFFFFFFull ? 0 : static_cast<int>(inMask)));

  // 3. A legal pair of channel counts.
  bool legal = false;
  // A negative count in a pair accepts any number of channels: the pair -1/2 allows 6 in and 2
  // out. The first match ends the loop.
  for (int i = 0; i < NChannelIO() && !legal; ++i)
  {
    const ChannelIOPair* pair = GetChannelIO(i);
    legal = pair && (pair->inputs < 0 || pair->inputs == inCount) && (pair->outputs < 0 || pair->outputs == outCount);
  }
  // The bus lists are untouched on this path, but the requested arrangements and the host layout
  // above are already stored, so automatic layout follows a refused request too.
  if (!legal)
    return kResultFalse;

  // 4. These hosts keep the busses they were offered.
  if (GetHost() == kHostMixbus || GetHost() == kHostArdour)
    return kResultFalse;

  // 5. An arrangement outside the lists becomes the default of its channel count.
  int n = 0;
  // For example 0x603 has four bits but is not in the four-channel list, so it becomes that list's
  // first entry, 0x33. A mask of 0 stays 0.
  if (!IsSupportedArrangement(inMask))
    inMask = SpeakerArrangementsForChannels(inCount, n)[0];
  if (!IsSupportedArrangement(outMask))
    outMask = SpeakerArrangementsForChannels(outCount, n)[0];

  // 6.-8.
  if (mInputBusses.empty() || mOutputBusses.empty())
    return kResultFalse;
  // The first bus of each direction is dropped and a new one appended, so with one bus per
  // direction the new one is again index 0. It is a fresh Bus, and a state set by activateBus does
  // not carry over. This happens even when the answer below is kResultFalse because numIns is not
  // 1.
  mInputBusses.erase(mInputBusses.begin());
  AddAudioBus(kInput, "Input", inMask);
  mOutputBusses.erase(mOutputBusses.begin());
  AddAudioBus(kOutput, "Output", outMask);

  // 9.
  return numIns == 1 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3::getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement* arr)
{
  if (!arr || (dir != kInput && dir != kOutput))
    return kInvalidArgument;
  const auto& list = BusList(dir);
  if (index < 0 || index >= static_cast<int32_t>(list.size()))
    return kInvalidArgument;
  *arr = list[static_cast<size_t>(index)].arrangement;
  return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32_t size)
{
  return size == kSample32 || size == kSample64 ? kResultTrue : kResultFalse;
}

uint32_t IPlugVST3::getLatencySamples() { return static_cast<uint32_t>(GetLatency()); }
uint32_t IPlugVST3::getTailSamples() { return 0; }

tresult IPlugVST3::setupProcessing(ProcessSetup* setup)
{
  if (!setup || (setup->symbolicSampleSize != kSample32 && setup->symbolicSampleSize != kSample64))
    return kResultFalse;
  // A new setup starts without bypass; the host has to send the parameter again if it wants it on.
  mBypass.store(false);
  SetSampleRate(setup->sampleRate);
  if (setup->maxSamplesPerBlock != GetBlockSize())
    SetMaxBlockSize(setup->maxSamplesPerBlock);
  // Follows the rate and block size, so the reset works with the new values.
  ResetDsp();
  // process picks the 32-bit or 64-bit path from this copy. A rejected setup returns earlier and
  // leaves the previous one in force.
  mSetup = *setup;
  return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state)
{
  // Resetting on stop means the next start does not carry on from signal left over from the
  // earlier run.
  if (!state)
    ResetDsp();
  return kResultOk;
}

// Clips the range to the existing channels, so callers may pass a count that is too large to mean
// "all the rest": first 2 and count 6 on a 6-channel plug covers 2 to 5. Connecting sets just the
// flag and leaves the slot for ProcessSamples to fill; disconnecting also points the slot at
// scratch.
void IPlugVST3::SetInputChannelConnections(int first, int count, bool connected)
{
  const int end = std::min(first + std::max(count, 0), NInChannels());
  for (int i = std::max(first, 0); i < end; ++i)
  {
    InputChannel* ch = GetInChannel(i);
    ch->connected = connected;
    if (!connected)
      *ch->slot = ch->scratch.data();
  }
}

void IPlugVST3::SetOutputChannelConnections(int first, int count, bool connected)
{
  const int end = std::min(first + std::max(count, 0), NOutChannels());
  for (int i = std::max(first, 0); i < end; ++i)
  {
    OutputChannel* ch = GetOutChannel(i);
    ch->connected = connected;
    if (!connected)
    {
      *ch->slot = ch->scratch.data();
      // Cleared so that no address from an earlier block stays behind on a channel without a host
      // buffer.
      ch->singleDestination = nullptr;
    }
  }
}

// Copies input to output channel by channel and silences outputs without an input: with 2 in and 6
// out, two are copied and four cleared. memmove is needed because the input and output of a
// channel may be the same memory.
void IPlugVST3::PassThroughBuffers(int frames)
{
  double** in = GetInputPointers();
  double** out = GetOutputPointers();
  const int both = std::min(NInChannels(), NOutChannels());
  for (int i = 0; i < NOutChannels(); ++i)
  {
    if (!out[i])
      continue;
    if (i < both && in[i])
      std::memmove(out[i], in[i], sizeof(double) * static_cast<size_t>(frames));
    else
      std::fill(out[i], out[i] + frames, 0.0);
  }
}

namespace
{
// Whether a host bus counts as connected: the bus is active, or all its pointers are given.
template <typename T>
bool BusConnected(bool active, T** buffers, int32_t channels)
{
  if (!buffers)
    return false;
  // Null entries inside an active bus are left to ProcessSamples, which gives those channels
  // scratch memory.
  if (active)
    return true;
  for (int32_t c = 0; c < channels; ++c)
    if (!buffers[c])
      return false;
  return true;
}

// A host bus's channel array of the sample type.
template <typename Sample>
Sample** ChannelBuffers(const AudioBusBuffers& bus)
{
  if constexpr (std::is_same_v<Sample, float>)
    return bus.channelBuffers32;
  else
    return bus.channelBuffers64;
}
}  // namespace

template <typename Sample>
void IPlugVST3::ProcessSamples(ProcessData& data, int offset, int frames)
{
  // 32-bit samples are widened into the channel buffers and narrowed back after processing;
  // 64-bit ones are read and written where the host keeps them.
  constexpr bool converted = std::is_same_v<Sample, float>;

  // Inputs: a channel the host feeds reads its buffer; every other channel reads silence from
  // its scratch buffer, never the samples of an earlier block.
  const bool inputsGiven = data.numInputs >= 1 && data.inputs;
  // The number of host channels that may be read. It stays 0 for a missing or unconnected bus,
  // which sends every input to the silence branch.
  int fed = 0;
  Sample** sources = nullptr;
  if (inputsGiven)
  {
    const AudioBusBuffers& bus = data.inputs[0];
    sources = ChannelBuffers<Sample>(bus);
    const bool active = !mInputBusses.empty() && mInputBusses[0].active;
    const bool connected = BusConnected(active, sources, bus.numChannels);
    SetInputChannelConnections(0, bus.numChannels, connected);
    // Channels beyond the width of the host's bus are disconnected: a stereo bus on a 6-channel
    // plug leaves 2 to 5 on silence.
    SetInputChannelConnections(bus.numChannels, NInChannels(), false);
    fed = connected ? bus.numChannels : 0;
  }
  // Index of the next host pointer. It moves on for connected channels alone and stops at fed, so
  // the host's array is not read past its end.
  int next = 0;
  WidenedInputs widened;
  for (int i = 0; i < NInChannels(); ++i)
  {
    InputChannel* ch = GetInChannel(i);
    Sample* src = nullptr;
    if (fed > 0 && ch->connected)
      src = next < fed ? sources[next++] : nullptr;
    double* scratch = ch->scratch.data();
    if (src)
      *ch->slot = HostInput(widened, src, offset, scratch, frames);
    else
    {
      std::fill(scratch, scratch + frames, 0.0);
      *ch->slot = scratch;
    }
  }

  // Outputs: each bus's channels after the previous bus's. Every channel first leaves the
  // buffers of the previous call: a call without an output bus or array writes to scratch,
  // never into host buffers the host may have freed or reused since.
  SetOutputChannelConnections(0, NOutChannels(), false);
  // The plug's channel at which the current bus begins. With busses of 2 and 6 channels, the first
  // takes 0 and 1 and the second takes 2 to 7.
  int channel = 0;
  for (int32_t k = 0; data.outputs && k < data.numOutputs; ++k)
  {
    const AudioBusBuffers& bus = data.outputs[k];
    Sample** destinations = ChannelBuffers<Sample>(bus);
    const int n = std::max(bus.numChannels, 0);
    const bool active = k < static_cast<int32_t>(mOutputBusses.size()) && mOutputBusses[static_cast<size_t>(k)].active;
    const bool connected = BusConnected(active, destinations, bus.numChannels);
    SetOutputChannelConnections(channel, n, connected);
    // Everything behind this bus is disconnected for now; the next pass of the loop reconnects its
    // own part.
    SetOutputChannelConnections(channel + n, NOutChannels(), false);
    // The upper bound keeps a host bus wider than the plug from reaching channels that do not
    // exist.
    for (int c = channel; connected && c < std::min(channel + n, NOutChannels()); ++c)
    {
      OutputChannel* ch = GetOutChannel(c);
      Sample* dst = destinations[c - channel];
      if constexpr (converted)
      {
        *ch->slot = inputsGiven ? InPlaceOutput(c) : ch->scratch.data();
        // The host address already includes the offset of this sub-block. With a null destination
        // the channel is still processed, but its result is not copied out.
        ch->singleDestination = dst ? dst + offset : nullptr;
      }
      else
      {
        *ch->slot = dst ? dst + offset : ch->scratch.data();
        ch->singleDestination = nullptr;
      }
    }
    // Advances even when the bus is not connected, so later busses keep their own channels.
    channel += n;
  }

  if (IsBypassed())
    PassThroughBuffers(frames);
  else
    ProcessAudioBlock(GetInputPointers(), GetOutputPointers(), frames);

  if constexpr (converted)
  {
    // Has to come after processing or pass-through, because until then the finished samples exist
    // only as doubles in the slots.
    for (int c = 0; c < NOutChannels(); ++c)
    {
      OutputChannel* ch = GetOutChannel(c);
      if (ch->connected && ch->singleDestination)
        NarrowSamples(*ch->slot, ch->singleDestination, frames);
    }
  }
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes)
{
  if (!changes)
    return;
  const int32_t count = changes->getParameterCount();
  for (int32_t i = 0; i < count; ++i)
  {
    IParamValueQueue* queue = changes->getParameterData(i);
    if (!queue)
      continue;
    const int32_t points = queue->getPointCount();
    if (points <= 0)
      continue;
    int32_t offset = 0;
    double value = 0.0;
    // Reads just the last point of each queue and ignores its sample offset, so a value holds for
    // the whole call and ramps within a block are not followed.
    if (queue->getPoint(points - 1, &offset, &value) != kResultOk)
      continue;
    const ParamID id = queue->getParameterId();
    // The bypass and program ids are matched before the range test, since they belong to the host
    // parameters and not to the meter's list. A program value is scaled and truncated: 0.5 with 4
    // presets selects slot 2.
    if (id == kBypassParamId)
      mBypass.store(value > 0.5);
    else if (id == kProgramParamId)
      LoadPresetSlot(static_cast<int>(value * NPresets()));
    else if (id < static_cast<ParamID>(NParams()))
    {
      IParam* param = GetParam(static_cast<int>(id));
      param->SetNormalized(value);
      if (GetEditor())
      {
        // The window's controls belong to the GUI thread: queue the value for its next tick.
        const uint32_t head = mControlQueueHead.load(std::memory_order_relaxed);
        // Acquire pairs with the release store in DrainControlQueue: once the tail has moved past
        // an entry, the reader has finished copying it and it may be overwritten.
        const uint32_t tail = mControlQueueTail.load(std::memory_order_acquire);
        // Both counters run freely and are reduced only when indexing. The unsigned difference
        // stays right across a wrap: head 2 and tail 0xFFFFFFFE give 4 entries. The queue size
        // must be a power of two, or the index would jump when a counter wraps.
        if (head - tail < static_cast<uint32_t>(kControlQueueSize))
        {
          mControlQueue[head % kControlQueueSize] = QueuedValue{static_cast<int32_t>(id), value};
          // Published after the entry is written, so a reader that sees the new head also sees the
          // value.
          mControlQueueHead.store(head + 1, std::memory_order_release);
        }
        else
          mControlQueueOverflow.store(true);
      }
      // Called after the new value is stored, so the handler reads the current one.
      ParamChanged(static_cast<int>(id), kParamChangeFromHost);
    }
  }
}

tresult IPlugVST3::process(ProcessData* data)
{
  if (!data)
    return kResultOk;
  PlugMutexLock lock(GetMutex());
  // Copied because the host's pointer is valid just for this call, while GetTempo and GetTimeInfo
  // read it later. Without a context the last known one stays in use.
  if (data->processContext)
    mContext = *data->processContext;
  // Applied before the sample count is checked, so a call with no audio can still deliver
  // parameter changes.
  ApplyParameterChanges(data->inputParameterChanges);

  const int frames = data->numSamples;
  if (frames <= 0)
    return kResultOk;
  // With a block of 512, a call of 1200 frames runs as 512, 512 and 176. A block size of 0 skips
  // the loop altogether.
  const int block = GetBlockSize();
  // The scratch buffers hold one block: a longer call is served block by block.
  for (int done = 0; block > 0 && done < frames; done += block)
  {
    if (mSetup.symbolicSampleSize == kSample32)
      ProcessSamples<float>(*data, done, std::min(block, frames - done));
    else if (mSetup.symbolicSampleSize == kSample64)
      ProcessSamples<double>(*data, done, std::min(block, frames - done));
  }
  return kResultOk;
}

// ---- IEditController ---------------------------------------------------------------------------

tresult IPlugVST3::setComponentState(IBStream* state) { return setState(state); }

// Counts the host parameters that initialize added, such as preset and bypass, not the meter's
// own.
int32_t IPlugVST3::getParameterCount() { return static_cast<int32_t>(mHostParams.size()); }

tresult IPlugVST3::getParameterInfo(int32_t index, ParameterInfo* info)
{
  if (!info || index < 0 || index >= getParameterCount())
    return kResultFalse;
  *info = mHostParams[static_cast<size_t>(index)].info;
  return kResultOk;
}

// Returns null for an id that was not declared. The pointer refers into mHostParams, so it must
// not be kept across initialize or terminate.
const IPlugVST3::HostParameter* IPlugVST3::FindHostParameter(ParamID id) const
{
  for (const HostParameter& p : mHostParams)
    if (p.info.id == id)
      return &p;
  return nullptr;
}

tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue, char16_t*)
{
  // None of the meter's own parameters is declared to the host.
  return kResultFalse;
}

tresult IPlugVST3::getParamValueByString(ParamID id, char16_t* string, ParamValue* valueNormalized)
{
  const HostParameter* p = FindHostParameter(id);
  if (!p || !string || !valueNormalized)
    return kResultFalse;
  const std::string text = Narrow(string, 127);
  if (!p->strings.empty())
  {
    // The comparison is exact, case included. "on" is entry 1 of a one-step parameter and gives
    // 1.0; "On" fails.
    for (size_t i = 0; i < p->strings.size(); ++i)
      if (text == p->strings[i])
      {
        *valueNormalized = p->info.stepCount > 0 ? static_cast<double>(i) / p->info.stepCount : 0.0;
        return kResultOk;
      }
    return kResultFalse;
  }
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start when it finds no number, so "abc" fails here, whereas "1.7" is
  // read as a normalized value and limited to 1.0.
  if (end == text.c_str())
    return kResultFalse;
  *valueNormalized = std::clamp(v, 0.0, 1.0);
  return kResultOk;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue value)
{
  const HostParameter* p = FindHostParameter(id);
  // Splits the range into stepCount + 1 equal parts. For bypass 0.4 gives 0 and 0.6 gives 1; the
  // minimum is needed for 1.0, which would otherwise come out as 2.
  if (p && !p->strings.empty())
    return std::min<double>(p->info.stepCount, std::floor(value * (p->info.stepCount + 1)));
  return value;
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plain)
{
  if (id < static_cast<ParamID>(mHostExposedParamCount))
    return GetParam(static_cast<int>(id))->ToNormalized(plain);
  return plain;
}

ParamValue IPlugVST3::getParamNormalized(ParamID id)
{
  if (id == kBypassParamId)
    return IsBypassed() ? 1.0 : 0.0;
  if (id < static_cast<ParamID>(mHostExposedParamCount))
    return GetParam(static_cast<int>(id))->GetNormalized();
  return 0.0;
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  if (id < static_cast<ParamID>(mHostExposedParamCount))
  {
    GetParam(static_cast<int>(id))->SetNormalized(value);
    return kResultOk;
  }
  return kResultFalse;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler)
{
  // The same handler again keeps the single reference already held. Past this point the two
  // differ, so releasing the old one first cannot drop the new one. Null simply detaches the host.
  if (handler == mHandler)
    return kResultTrue;
  if (mHandler)
    mHandler->release();
  mHandler = handler;
  if (mHandler)
    mHandler->addRef();
  return kResultTrue;
}

IPlugView* IPlugVST3::createView(FIDString name)
{
  // No other view name is known; asking for one returns null and also forgets the current view.
  if (name && std::strcmp(name, "editor") == 0)
  {
    auto* view = new IPlugVST3View(this);
    mCurrentView = view;
    return view;
  }
  mCurrentView = nullptr;
  return nullptr;
}

// ---- IUnitInfo ---------------------------------------------------------------------------------

int32_t IPlugVST3::getUnitCount() { return 1; }

tresult IPlugVST3::getUnitInfo(int32_t index, UnitInfo* info)
{
  if (!info || index != 0)
    return kResultFalse;
  // The program parameter is assigned to this unit, and the unit names the program list; through
  // these two links the host matches parameter and preset names.
  info->id = kRootUnitId;
  info->parentUnitId = kNoParentUnitId;
  WidenInto(info->name, 128, "Root Unit");
  info->programListId = kProgramListId;
  return kResultOk;
}

int32_t IPlugVST3::getProgramListCount() { return NPresets() > 0 ? 1 : 0; }

tresult IPlugVST3::getProgramListInfo(int32_t listIndex, ProgramListInfo* info)
{
  if (!info || listIndex != 0)
    return kResultFalse;
  info->id = kProgramListId;
  WidenInto(info->name, 128, "Factory Presets");
  info->programCount = NPresets();
  return kResultOk;
}

tresult IPlugVST3::getProgramName(ProgramListID listId, int32_t programIndex, char16_t* name)
{
  if (listId != kProgramListId || !name)
    return kResultFalse;
  // If there is no such slot the host gets an empty name with a success code, so the buffer is
  // always filled.
  const PresetSlot* slot = GetPresetSlot(programIndex);
  WidenInto(name, 128, slot ? slot->name.c_str() : "");
  return kResultOk;
}

uint32_t IPlugVST3::getProcessContextRequirements()
{
  // Tells the host which context fields to fill. A field that GetTimeInfo starts to read needs its
  // flag here, or the host may leave it unset.
  return kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedCycleMusic | kNeedTempo | kNeedTimeSignature |
         kNeedTransportState;
}

// ---- IPlugBase host operations -----------------------------------------------------------------

void IPlugVST3::HostBeginParamEdit(int index)
{
  // The same guard stands in all three edit calls. The handler is null until the host sets one and
  // again after terminate.
  if (index >= 0 && index < mHostExposedParamCount && mHandler)
    mHandler->beginEdit(static_cast<ParamID>(index));
}

void IPlugVST3::HostParamChanged(int index, double normalized)
{
  if (index >= 0 && index < mHostExposedParamCount && mHandler)
    mHandler->performEdit(static_cast<ParamID>(index), normalized);
}

void IPlugVST3::HostEndParamEdit(int index)
{
  if (index >= 0 && index < mHostExposedParamCount && mHandler)
    mHandler->endEdit(static_cast<ParamID>(index));
}

void IPlugVST3::HostUpdateDisplay()
{
  IComponentHandler2* handler2 = nullptr;
  // The dirty notice belongs to an optional second interface. The query returns a reference that
  // is released after use, and a host without it is recorded as kNotImplemented.
  if (mHandler && mHandler->queryInterface(kIComponentHandler2Iid.bytes, reinterpret_cast<void**>(&handler2)) == kResultOk &&
      handler2)
  {
    mLastUpdateDisplayResult = handler2->setDirty(1);
    handler2->release();
  }
  else
    mLastUpdateDisplayResult = kNotImplemented;
}

bool IPlugVST3::IsRenderingOffline() { return mSetup.processMode == kOffline; }
int64_t IPlugVST3::GetSamplePos() { return mContext.projectTimeSamples; }
double IPlugVST3::GetTempo() { return mContext.tempo; }

void IPlugVST3::GetTimeSig(int& numerator, int& denominator)
{
  numerator = mContext.timeSigNumerator;
  denominator = mContext.timeSigDenominator;
}

void IPlugVST3::GetTimeInfo(HostTimeInfo& info)
{
  info.tempo = mContext.tempo;
  info.samplePos = static_cast<double>(mContext.projectTimeSamples);
  info.ppqPos = mContext.projectTimeMusic;
  info.lastBar = mContext.barPositionMusic;
  info.cycleStart = mContext.cycleStartMusic;
  info.cycleEnd = mContext.cycleEndMusic;
  info.numerator = mContext.timeSigNumerator;
  info.denominator = mContext.timeSigDenominator;
  // The transport flags are bits of one state word, reduced here to 0 or 1.
  info.transportIsRunning = (mContext.state & kPlaying) ? 1 : 0;
  info.transportLoopEnabled = (mContext.state & kCycleActive) ? 1 : 0;
}

void IPlugVST3::SetLatencySamples(int samples)
{
  // The new latency is stored before the host is told, because the host may call getLatencySamples
  // from within restartComponent.
  IPlugBase::SetLatencySamples(samples);
  if (mHandler)
    mHandler->restartComponent(kLatencyChanged);
}

// ---- Programs ----------------------------------------------------------------------------------

bool IPlugVST3::LoadPresetSlot(int index)
{
  PresetSlot* slot = GetPresetSlot(index);
  if (!slot)
    return false;
  bool ok = false;
  // A used slot is loaded; an unused one is created from the current parameters in the branch
  // below, so picking an empty program leaves the sound unchanged.
  if (slot->used)
    ok = LoadState(slot->state, 0) > 0;
  else
  {
    // The number in the new name is one more than the count of names that already contain "user
    // preset": with two of them, the next is "user preset 3".
    int named = 0;
    for (int i = 0; i < NPresets(); ++i)
      if (GetPresetSlot(i)->name.find("user preset") != std::string::npos)
        ++named;
    slot->used = true;
    char name[64];
    std::snprintf(name, sizeof(name), "%s %d", "user preset", named + 1);
    slot->name = name;
    slot->state.Clear();
    ok = SaveState(slot->state);
  }
  // The current index moves only after a successful load or save, so a failure keeps the previous
  // program selected.
  if (ok)
  {
    mCurrentPresetIdx = index;
    // The controls follow on the GUI thread's next tick.
    mControlQueueOverflow.store(true);
  }
  return ok;
}

int IPlugVST3::DrainControlQueue()
{
  IPlugEditor* editor = GetEditor();
  // exchange reads and clears the flag in one step, so an overflow reported afterwards is kept for
  // the next call. It stands first in the condition so that the flag is also cleared when no
  // editor is open.
  if (mControlQueueOverflow.exchange(false) && editor)
    SyncControlsToParams();
  uint32_t tail = mControlQueueTail.load(std::memory_order_relaxed);
  // Acquire pairs with the release store in ApplyParameterChanges, which makes the entries below
  // this head readable. Values queued later wait for the next call.
  const uint32_t head = mControlQueueHead.load(std::memory_order_acquire);
  int applied = 0;
  for (; tail != head; ++tail, ++applied)
  {
    const QueuedValue v = mControlQueue[tail % kControlQueueSize];
    // With no editor the entries are discarded but still counted, so the queue does not stay full
    // after the window closes.
    if (editor)
      editor->SetControlsFromPlug(v.index, v.value, true);
  }
  // The tail moves once the entries have been copied; from then on the writer may reuse their
  // places.
  mControlQueueTail.store(tail, std::memory_order_release);
  return applied;
}

// ---- Busses and layouts ------------------------------------------------------------------------

void IPlugVST3::AddAudioBus(int32_t dir, const char* name, uint64_t arrangement)
{
  Bus b;
  b.name = name;
  b.arrangement = arrangement;
  BusList(dir).push_back(b);
}

// Returns the masks known for a channel count, with their number in n. The first entry is the
// default that initialize and setBusArrangements take. Each mask must have as many set bits as its
// list has channels, because IsSupportedArrangement picks the list by bit count. The arrays are
// static, so the pointer stays valid.
const uint64_t* IPlugVST3::SpeakerArrangementsForChannels(int channels, int& n)
{
  static constexpr uint64_t k1[] = {0x80000};
  static constexpr uint64_t k2[] = {0x3};
  static constexpr uint64_t k3[] = {0x7, 0x103};
  static constexpr uint64_t k4[] = {0x33, 0x107, 0x10B, 0xF};
  static constexpr uint64_t k5[] = {0x37, 0x3B, 0x10F};
  static constexpr uint64_t k6[] = {0x3F, 0x633, 0x137};
  static constexpr uint64_t k7[] = {0x637, 0xF7, 0x63B, 0x13F};
  static constexpr uint64_t k8[] = {0x63F, 0xFF, 0x737, 0x1F7};
  static constexpr uint64_t k9[] = {0x3000637, 0x2D037, 0x73F, 0x1FF, 0x6F7};
  static constexpr uint64_t k10[] = {0x300063F, 0x2D03F, 0x6FF, 0x7F7};
  static constexpr uint64_t k11[] = {0x7FF};
  static constexpr uint64_t k12[] = {0x2D63F, 0x6F03F};
  static constexpr uint64_t k13[] = {0x302D637};
  static constexpr uint64_t k14[] = {0x302D63F, 0x2D6FF};
  static constexpr uint64_t k15[] = {0x302D6F7};
  static constexpr uint64_t k16[] = {0x302D6FF};
  static constexpr uint64_t k24[] = {0x7307FFFF};
  static constexpr uint64_t kNone[] = {0};
// Expands to two statements, which works behind a case label but not as the body of an if without
// braces.
#define VTR_ARRANGEMENTS(list) \
  n = static_cast<int>(std::size(list)); \
  return list
  switch (channels)
  {
    case 1: VTR_ARRANGEMENTS(k1);
    case 2: VTR_ARRANGEMENTS(k2);
    case 3: VTR_ARRANGEMENTS(k3);
    case 4: VTR_ARRANGEMENTS(k4);
    case 5: VTR_ARRANGEMENTS(k5);
    case 6: VTR_ARRANGEMENTS(k6);
    case 7: VTR_ARRANGEMENTS(k7);
    case 8: VTR_ARRANGEMENTS(k8);
    case 9: VTR_ARRANGEMENTS(k9);
    case 10: VTR_ARRANGEMENTS(k10);
    case 11: VTR_ARRANGEMENTS(k11);
    case 12: VTR_ARRANGEMENTS(k12);
    case 13: VTR_ARRANGEMENTS(k13);
    case 14: VTR_ARRANGEMENTS(k14);
    case 15: VTR_ARRANGEMENTS(k15);
    case 16: VTR_ARRANGEMENTS(k16);
    case 24: VTR_ARRANGEMENTS(k24);
    // Other counts, such as 0 or 17, get a single zero mask, so a caller may read entry 0 without
    // looking at n.
    default: VTR_ARRANGEMENTS(kNone);
  }
#undef VTR_ARRANGEMENTS
}

bool IPlugVST3::IsSupportedArrangement(uint64_t mask)
{
  // Needed because 0 has no set bits and would otherwise be found in the placeholder list that
  // holds just 0.
  if (mask == 0)
    return false;
  int n = 0;
  // 0x107 has four bits, so the four-channel list is searched and the mask found there.
  const uint64_t* list = SpeakerArrangementsForChannels(std::popcount(mask), n);
  return std::find(list, list + n, mask) != list + n;
}

// Turns the requested input mask into a layout id by exact match: 0x3F gives 3 and 0x13F gives 45.
// Both -1 (nothing requested) and 0 (no usable mask) return -1, as does a mask that is not in the
// table.
int IPlugVST3::FormatAutoLayoutId(int hostLayout)
{
  if (hostLayout <= 0)
    return -1;
  for (const LayoutEntry& e : kAutoLayouts)
    if (e.mask == static_cast<uint64_t>(hostLayout))
      return e.layoutId;
  return -1;
}
