// The AAX format class: construction, effect initialisation, parameter updates, render, chunks,
// host informs, transport, window and latency.
#include "WDL/IPlug/AAX/IPlugAAX.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/util/Timer.h"
#include "meter/core/MeterFactory.h"

namespace {

// The oldest state version the meter reads.
constexpr int32_t kOldestStateVersion = 20000;

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// and a plain char above 127 may be negative.
std::string Lower(std::string text)
{
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---- The taper of published double parameters ----

double AAX_CIPlugTaperDelegate::GetMaximumValue() const { return mParam.GetMax(); }
double AAX_CIPlugTaperDelegate::GetMinimumValue() const { return mParam.GetMin(); }
double AAX_CIPlugTaperDelegate::ConstrainRealValue(double value) const { return mParam.Constrain(value); }
// The mapped value goes through Constrain as well, so the host gets a real value that the
// parameter itself would accept. The way back in RealToNormalized does not constrain its argument.
double AAX_CIPlugTaperDelegate::NormalizedToReal(double normalized) const
{
  return mParam.Constrain(mParam.FromNormalized(normalized));
}
double AAX_CIPlugTaperDelegate::RealToNormalized(double real) const { return mParam.ToNormalized(real); }

// ---- Construction ----

std::atomic<int>& IPlugAAX::LiveObjects()
{
  // Created on first use, so the count is ready whenever the first object is built. The
  // constructor adds one and the destructor takes one away; being atomic, it needs no lock.
  static std::atomic<int> count{0};
  return count;
}

IPlugAAX::IPlugAAX(const InstanceInfo&) : IPlugBase(kAPIAAX, kPlugChannelIOListAAX)
{
  LiveObjects().fetch_add(1);
  // Every channel connected; the pass-through delay line with no delay.
  for (int i = 0; i < NInChannels(); ++i)
    GetInChannel(i)->connected = true;
  for (int i = 0; i < NOutChannels(); ++i)
    GetOutChannel(i)->connected = true;
  // Without inputs no delay line is built, and SetLatencySamples later leaves the rings alone
  // because mHasDelayLine is not set here.
  if (NInChannels() > 0)
  {
    mHasDelayLine = true;
    // Length 0 still creates one ring per input, each empty. PassThrough sees that length and
    // copies input straight to output until a latency is set.
    ResizeDelayLine(0);
  }
  // GetBlockSize is the slice length of both render loops, and the scratch buffers must hold one
  // slice, so the size is settled before any audio arrives.
  if (GetBlockSize() != kBlockSize)
    SetMaxBlockSize(kBlockSize);
  // The framework timer of the constructing (host GUI) thread: the meter's idle work.
  SetTimer(Timer::Create([this](Timer&) { OnIdle(); }, kTimerPeriodMs));
}

IPlugAAX::~IPlugAAX()
{
  mParamIds.clear();
  LiveObjects().fetch_sub(1);
}

// Deletes the object under the lock that MeterConstructionLock returns. The object must come from
// new, and the caller may not touch it afterwards. The lock guard is a local that refers to
// nothing inside the object, so it can still unlock after the delete.
void IPlugAAX::Release()
{
  ScopedCriticalSection lock(&MeterConstructionLock());
  delete this;
}

// Null, or a parameters object of another class, gives null, so callers test the result rather
// than the argument.
IPlugAAX* IPlugAAX::FromParameters(AAX_IEffectParameters* parameters)
{
  return parameters ? dynamic_cast<IPlugAAX*>(parameters) : nullptr;
}

// Maps a stem format index to a layout id through a fixed table. The ids do not follow the order
// of the indexes: 2 gives 16, while 6 gives 4. Indexes without an entry, such as 14 to 19 and 31
// to 34, give -1, which callers must handle as no layout.
int IPlugAAX::FormatAutoLayoutId(int stemIndex)
{
  switch (stemIndex)
  {
    case 0: return 0;
    case 1: return 1;
    case 2: return 16;
    case 3: return 21;
    case 4: return 24;
    case 5: return 27;
    case 6: return 4;
    case 7: return 39;
    case 8: return 42;
    case 9: return 47;
    case 10: return 9;
    case 11: return 48;
    case 12: return 5;
    case 13: return 12;
    case 20: return 57;
    case 21: return 30;
    case 22: return 31;
    case 23: return 33;
    case 24: return 35;
    case 25: return 62;
    case 26: return 65;
    case 27: return 83;
    case 28: return 84;
    case 29: return 86;
    case 30: return 88;
    case 35: return 69;
    case 36: return 71;
    default: return -1;
  }
}

// Ids are one-based decimal text: index 0 becomes "1". UpdateParameterNormalizedValue turns the
// text back and subtracts one, so the two must change together. Sixteen bytes hold any 32-bit
// number with its sign and terminator.
std::string IPlugAAX::ParamIdText(int index) const
{
  char text[16];
  std::snprintf(text, sizeof(text), "%i", index + 1);
  return text;
}

// ---- Effect initialisation ----

AAX_Result IPlugAAX::EffectInit()
{
  // 1. Master Bypass.
  if (!FindParameter(kMasterBypassId))
  {
    auto bypass = std::make_unique<AAX_CParameter>(kMasterBypassId, "Master Bypass", 0.0, AAX_CBinaryTaperDelegate(),
                                                   AAX_CBinaryDisplayDelegate("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    AddParameter(std::move(bypass));
  }
  // Looked up outside the condition, so the pointer is set both when the parameter was just added
  // and when it was there already. RenderAudio reads the bypass state through it.
  mMasterBypass = FindParameter(kMasterBypassId);

  // 2. The published parameters (none for the meter).
  for (int i = 0; i < mPublishedParamCount && i < NParams(); ++i)
  {
    const IParam* p = GetParam(i);
    const std::string id = ParamIdText(i);
    // Entry i of mParamIds must be the id of parameter i, since SetChunk and HostParamChanged
    // index it that way. The size test keeps a repeated initialisation from appending ids twice,
    // and it stands before the continue so that the list is filled even for parameters that
    // already exist.
    if (static_cast<int>(mParamIds.size()) <= i)
      mParamIds.push_back(id);
    if (FindParameter(id.c_str()))
      continue;
    std::unique_ptr<AAX_CParameter> param;
    const bool automatable = p->GetCanAutomate();
    switch (p->Type())
    {
      case kTypeBool:
      case kTypeEnum:
      {
        std::vector<std::string> texts;
        for (int t = 0; t < p->NDisplayTexts(); ++t)
          texts.emplace_back(p->GetDisplayTextAtIdx(t));
        // Counted before the texts are moved into the display delegate below; after the move the
        // vector's size could no longer be relied on.
        const int steps = static_cast<int>(texts.size());
        param = std::make_unique<AAX_CParameter>(id, p->GetName(), p->GetDefault(),
                                                 AAX_CLinearTaperDelegate(p->GetMin(), p->GetMax(), true),
                                                 AAX_CStringDisplayDelegate(std::move(texts), p->GetMin()), automatable);
        param->SetNumberOfSteps(steps);
        param->SetType(AAX_eParameterType_Discrete);
        break;
      }
      case kTypeInt:
        param = std::make_unique<AAX_CParameter>(
            id, p->GetName(), p->GetDefault(), AAX_CLinearTaperDelegate(p->GetMin(), p->GetMax(), true),
            AAX_CUnitDisplayDelegateDecorator(AAX_CNumberDisplayDelegate(0), p->GetLabel()), automatable);
        param->SetNumberOfSteps(128);
        param->SetType(AAX_eParameterType_Continuous);
        break;
      // The remaining types use the parameter's own mapping through AAX_CIPlugTaperDelegate
      // instead of a linear taper, so a curved parameter has the same curve on the host's side.
      default:
        param = std::make_unique<AAX_CParameter>(
            id, p->GetName(), p->GetDefault(), AAX_CIPlugTaperDelegate(*p),
            AAX_CUnitDisplayDelegateDecorator(AAX_CNumberDisplayDelegate(p->GetDisplayPrecision()), p->GetLabel()),
            automatable);
        param->SetNumberOfSteps(128);
        param->SetType(AAX_eParameterType_Continuous);
        break;
    }
    AddParameter(std::move(param));
  }

  // 3. The host.
  char name[256] = {};
  if (mController)
    mController->GetEffectHostName(name, static_cast<int32_t>(sizeof(name)));
  // Ends the text even if the host filled the whole buffer, because Lower takes it as a C string.
  name[sizeof(name) - 1] = '\0';
  const std::string host = Lower(name);
  const std::string exe = GetGUI() ? Lower(GetGUI()->GetHostExecutableName()) : std::string();
  // The host's name may contain the text anywhere, while the executable's name must match as a
  // whole. Whatever matches neither, an empty name included, is treated as protools.
  if ((host.size() > 3 && host.find("ampi") != std::string::npos) || exe == "avidmediacomposer" ||
      exe == "avid media composer")
    SetHost(HostLookup("avidmediacomposer"));
  else
    SetHost(HostLookup("protools"));
  SetHostVersion(1);

  // 4. Stem formats: the layout hints.
  int32_t inFormat = 0, outFormat = 0;
  // Both formats must be read successfully before either hint is stored, so a half-known layout
  // never replaces the previous hints.
  if (mController && mController->GetInputStemFormat(&inFormat) == AAX_SUCCESS &&
      mController->GetOutputStemFormat(&outFormat) == AAX_SUCCESS)
  {
    SetHostLayout(AAX_StemFormatIndex(inFormat));
    mOutputLayoutHint = AAX_StemFormatIndex(outFormat);
  }

  // 5. Sample rate.
  double rate = GetSampleRate();
  // A failed call, zero, a negative rate, NaN or infinity leaves the current sample rate in place.
  // ResetDsp comes after this so that it runs with the final rate.
  if (mController && mController->GetSampleRate(&rate) == AAX_SUCCESS && rate > 0.0 && std::isfinite(rate))
    SetSampleRate(rate);
  ResetDsp();
  return AAX_SUCCESS;
}

// ---- Parameters from the host ----

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(const char* id, double value)
{
  AAX_CParameter* param = FindParameter(id);
  if (!param)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // The AAX parameter takes the value first and is read back below, so the IParam and the editor
  // receive what the parameter stored, not the raw argument.
  param->SetNormalizedValue(value);
  char* end = nullptr;
  const long number = std::strtol(id, &end, 10);
  const long index = number - 1;
  // Accepts an id only if it is a number from start to end and in the published range. "3" gives
  // index 2; "0" gives -1 and is refused; "3x" stops at the x and is refused. Ids that fail, such
  // as a non-numeric one, skip the IParam part and still reach the base class below.
  if (end && end != id && *end == '\0' && index >= 0 && index < mPublishedParamCount)
  {
    // Keeps the audio thread out while the IParam, the editor and ParamChanged are brought to the
    // same value. The lock ends with this block, before the base class is called.
    PlugMutexLock lock(GetMutex());
    if (IParam* p = GetParam(static_cast<int>(index)))
    {
      p->Set(p->Constrain(p->FromNormalized(param->GetNormalizedValue())));
      if (GetEditor())
        GetEditor()->SetControlsFromPlug(static_cast<int>(index), param->GetNormalizedValue(), true);
      ParamChanged(static_cast<int>(index), kParamChangeFromHost);
    }
  }
  // Runs for every id that was found, published or not, and its result is what the host sees.
  // CountChange follows even if that result is an error.
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value);
  CountChange();
  return result;
}

// Fills the private data that the render callback later receives. That block carries a pointer to
// this object, which is how the static AlgorithmProcessFunction finds its instance; other fields
// are zeroed.
AAX_Result IPlugAAX::ResetFieldData(int32_t field, void* data, uint32_t size) const
{
  if (field == AAX_eField_PrivateData)
  {
    if (size != sizeof(AAX_SIPlugPrivateData))
    {
      AaxAssert(false, "AAX_CIPlugParameters", "iDataSize == sizeof(AAX_SIPlugPrivateData)");
      return AAX_SUCCESS;
    }
    if (data)
    {
      AAX_SIPlugPrivateData record;
      // The method is const but the render needs a mutable object, hence the cast. The pointer is
      // not owned by the record and is valid only while this object lives.
      record.mParameters = const_cast<IPlugAAX*>(this);
      // Copied as bytes, since the host's block is untyped memory whose alignment is not known
      // here. AlgorithmProcessFunction copies it out the same way.
      std::memcpy(data, &record, sizeof(record));
    }
    return AAX_SUCCESS;
  }
  if (data && size)
    std::memset(data, 0, size);
  return AAX_SUCCESS;
}

// ---- Render ----

void IPlugAAX::AlgorithmProcessFunction(AAX_SIPlugContext* const* begin, AAX_SIPlugContext* const* end)
{
  // Testing the iterator as well as the end makes a null begin render nothing. A context that is
  // null or has no private data is skipped without stopping the others.
  for (AAX_SIPlugContext* const* it = begin; it && it < end; ++it)
  {
    AAX_SIPlugContext* context = *it;
    if (!context || !context->mPrivateData)
      continue;
    AAX_SIPlugPrivateData record;
    std::memcpy(&record, context->mPrivateData, sizeof(record));
    if (IPlugAAX* plug = FromParameters(record.mParameters))
      plug->RenderAudio(context);
  }
}

// Marks the first count channels as connected and points each slot back at the channel's own
// scratch buffer. With 6 channels and a count of 2, channels 0 and 1 are connected and 2 to 5 are
// not. Both callers clamp the count and hold the mutex.
void IPlugAAX::SetInputConnections(int count)
{
  for (int i = 0; i < NInChannels(); ++i)
  {
    InputChannel* ch = GetInChannel(i);
    const bool connected = i < count;
    // A channel that leaves the host's buffers reads silence, never what it last received.
    if (ch->connected && !connected)
      std::fill(ch->scratch.begin(), ch->scratch.end(), 0.0);
    ch->connected = connected;
    *ch->slot = ch->scratch.data();
  }
}

void IPlugAAX::SetOutputConnections(int count)
{
  // Clearing singleDestination drops host pointers from an earlier render, which may no longer be
  // valid. RenderBuffers sets them again for each slice; AnalyzeClipWindow leaves them null.
  for (int i = 0; i < NOutChannels(); ++i)
  {
    OutputChannel* ch = GetOutChannel(i);
    ch->connected = i < count;
    *ch->slot = ch->scratch.data();
    ch->singleDestination = nullptr;
  }
}

// Renders one host block: reads the bypass state and channel counts, passes MIDI on, stores the
// transport, then hands the buffers to RenderBuffers. The mutex is held throughout, so parameter
// changes, state loading and delay line resizing wait until the block is done.
void IPlugAAX::RenderAudio(AAX_SIPlugContext* context)
{
  if (!context)
    return;
  PlugMutexLock lock(GetMutex());
  // 1.
  const bool bypassed = mMasterBypass && mMasterBypass->GetNormalizedValue() >= 0.5;
  int32_t inFormat = 0, outFormat = 0;
  if (mController)
  {
    if (mController->GetInputStemFormat(&inFormat) != AAX_SUCCESS)
      inFormat = 0;
    if (mController->GetOutputStemFormat(&outFormat) != AAX_SUCCESS)
      outFormat = 0;
  }
  // A missing buffer array counts as no channels, whatever the stem format says, so RenderBuffers
  // never indexes a null array.
  const int inputs = context->mInputs ? AAX_StemFormatChannels(inFormat) : 0;
  const int outputs = context->mOutputs ? AAX_StemFormatChannels(outFormat) : 0;
  // 2. MIDI (the meter takes none).
  if (DoesMIDI() && context->mInputNode && context->mInputNode->mBuffer)
  {
    const AAX_CMidiStream& stream = *context->mInputNode;
    for (uint32_t i = 0; i < stream.mBufferSize; ++i)
    {
      const AAX_CMidiPacket& packet = stream.mBuffer[i];
      MidiMessage message;
      // The packet's timestamp is used as the offset of the message within the block. Three bytes
      // are taken from each packet, whatever its length.
      message.offset = static_cast<int32_t>(packet.mTimestamp);
      message.status = packet.mData[0];
      message.data1 = packet.mData[1];
      message.data2 = packet.mData[2];
      ProcessMidiMessage(message);
    }
  }
  // 3.
  mCurrentTransport = context->mTransport;
  // 4.-6.
  const int frames = context->mBufferLength ? *context->mBufferLength : 0;
  // The transport is stored before this return, so an empty block still updates the position and
  // tempo queries.
  if (frames <= 0)
    return;
  RenderBuffers(context->mInputs, inputs, context->mOutputs, outputs, frames, bypassed);
}

// Copies the host's float samples into the double scratch buffers, processes or bypasses them, and
// copies the result back as float, one slice at a time. With a block size of 512, 1200 frames
// become slices of 512, 512 and 176.
void IPlugAAX::RenderBuffers(float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                             int frames, bool bypassed)
{
  // Blocks longer than the channel buffers are rendered in slices of them: the audio thread
  // never resizes a buffer.
  const int connectedIn = std::clamp(inputCount, 0, NInChannels());
  const int connectedOut = std::clamp(outputCount, 0, NOutChannels());
  SetInputConnections(connectedIn);
  SetOutputConnections(connectedOut);
  // The lower bound of 1 keeps the loop advancing if the block size is 0.
  const int slice = std::max(1, GetBlockSize());
  for (int done = 0; done < frames; done += slice)
  {
    const int n = std::min(slice, frames - done);
    for (int i = 0; i < connectedIn; ++i)
    {
      InputChannel* ch = GetInChannel(i);
      // A connected channel may still have no buffer; it is then fed silence, because its scratch
      // holds samples of the previous slice.
      const float* src = inputs ? inputs[i] : nullptr;
      double* dst = ch->scratch.data();
      if (src)
        for (int s = 0; s < n; ++s)
          dst[s] = static_cast<double>(src[done + s]);
      else
        std::fill(dst, dst + n, 0.0);
    }
    for (int j = 0; j < connectedOut; ++j)
    {
      float* dst = outputs ? outputs[j] : nullptr;
      // Scratch buffers start at index 0 in every slice while the host's buffer runs on, so the
      // destination is moved forward by the frames already done.
      GetOutChannel(j)->singleDestination = dst ? dst + done : nullptr;
    }
    // Bypass replaces the processing: ProcessAudioBlock does not run, and the delay line keeps the
    // signal as late as the latency reported to the host.
    if (bypassed)
      PassThrough(connectedIn, n);
    else
      ProcessAudioBlock(GetInputPointers(), GetOutputPointers(), n);
    for (int j = 0; j < connectedOut; ++j)
    {
      OutputChannel* ch = GetOutChannel(j);
      if (!ch->singleDestination)
        continue;
      const double* src = ch->scratch.data();
      for (int s = 0; s < n; ++s)
        ch->singleDestination[s] = static_cast<float>(src[s]);
    }
  }
}

// Copies inputs to outputs through one ring per channel. All rings have the same length and share
// mDelayPosition, so each channel walks a local copy and the member moves once at the end. Outputs
// without a connected input are silent. Frames must not exceed the scratch length, which the
// slicing in RenderBuffers ensures.
void IPlugAAX::PassThrough(int connectedInputs, int frames)
{
  const size_t length = mDelayLine.empty() ? 0 : mDelayLine.front().size();
  for (int j = 0; j < NOutChannels(); ++j)
  {
    OutputChannel* out = GetOutChannel(j);
    double* dst = out->scratch.data();
    if (j >= connectedInputs)
    {
      std::fill(dst, dst + frames, 0.0);
      continue;
    }
    const double* src = GetInChannel(j)->scratch.data();
    if (length == 0 || static_cast<size_t>(j) >= mDelayLine.size())
    {
      std::copy(src, src + frames, dst);
      continue;
    }
    std::vector<double>& ring = mDelayLine[static_cast<size_t>(j)];
    size_t at = mDelayPosition;
    for (int s = 0; s < frames; ++s)
    {
      // The old sample is read before the new one takes its place, which makes the delay exactly
      // the ring's length. With length 3, position 2 and 4 frames, the slots used are 2, 0, 1, 2:
      // the fourth output is the first input of this block, and the next position is (2 + 4) % 3 =
      // 0.
      dst[s] = ring[at];
      ring[at] = src[s];
      if (++at == length)
        at = 0;
    }
  }
  // The test also avoids a modulo by zero when there is no delay.
  if (length)
    mDelayPosition = (mDelayPosition + static_cast<size_t>(frames)) % length;
}

// Rebuilds the rings filled with silence, dropping any audio still in them; a negative length
// counts as 0. The position goes back to 0 because the old one could lie past a shorter ring. This
// allocates, so it does not belong in the render path.
void IPlugAAX::ResizeDelayLine(int samples)
{
  const size_t length = static_cast<size_t>(std::max(samples, 0));
  mDelayLine.assign(static_cast<size_t>(NInChannels()), std::vector<double>(length, 0.0));
  mDelayPosition = 0;
}

void IPlugAAX::AnalyzeClipWindow(const float* const* inputs, int32_t inputCount, int32_t frames)
{
  // The offline pass uses the same scratch buffers and meter as the real-time render, so the two
  // may not overlap.
  PlugMutexLock lock(GetMutex());
  // The offline pass has no render context: the transport is the one the controller gave.
  mCurrentTransport = Transport();
  if (frames <= 0)
    return;
  // A null array gives no connected inputs, and the frames are then still processed, as silence.
  const int connectedIn = inputs ? std::clamp(static_cast<int>(inputCount), 0, NInChannels()) : 0;
  SetInputConnections(connectedIn);
  // Every output slot points at its own scratch buffer: what the meter writes there stays in
  // the wrapper, never in a host buffer of an earlier render.
  SetOutputConnections(std::min(connectedIn, NOutChannels()));
  const int slice = std::max(1, GetBlockSize());
  for (int done = 0; done < frames; done += slice)
  {
    const int n = std::min(slice, frames - done);
    for (int i = 0; i < connectedIn; ++i)
    {
      double* dst = GetInChannel(i)->scratch.data();
      const float* src = inputs[i];
      if (src)
        for (int s = 0; s < n; ++s)
          dst[s] = static_cast<double>(src[done + s]);
      else
        std::fill(dst, dst + n, 0.0);
    }
    // Master Bypass is not consulted here, and the output is not copied anywhere: the pass exists
    // for what the meter measures.
    ProcessAudioBlock(GetInputPointers(), GetOutputPointers(), n);
  }
}

AAX_Result IPlugAAX::RenderAudio_Hybrid(AAX_SHybridRenderInfo* info)
{
  if (!info)
    return AAX_ERROR_NULL_OBJECT;
  // The hybrid information carries no MIDI node and no transport: no MIDI, and the transport
  // of the last real-time render.
  AAX_SIPlugContext context;
  // A temporary context lets the hybrid path share RenderAudio. It may live on the stack because
  // RenderAudio keeps nothing of it but the transport pointer.
  context.mInputs = info->mAudioInputs;
  context.mOutputs = info->mAudioOutputs;
  context.mBufferLength = info->mNumSamples;
  context.mClock = info->mClock;
  context.mInputNode = nullptr;
  context.mTransport = mCurrentTransport;
  RenderAudio(&context);
  return AAX_SUCCESS;
}

// ---- Chunks ----

bool IPlugAAX::SaveStateInto(StateChunk& chunk)
{
  // The audio thread changes the state under the same mutex, so the saved bytes describe one
  // moment. The chunk methods are const and reach this through a const_cast.
  PlugMutexLock lock(GetMutex());
  return SaveState(chunk);
}

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
  // There is a single chunk, identified by the plug-in's unique id. Another index gives an error
  // and a zero id, so the caller does not go on with a stale one.
  if (index != 0)
  {
    if (id)
      *id = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  if (id)
    *id = static_cast<AAX_CTypeID>(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID id, uint32_t* size) const
{
  if (id != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    if (size)
      *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  // The size is found by saving the whole state and discarding it. GetChunk saves anew, so its
  // size can differ from the one given here; it checks for that.
  StateChunk state(HeapBuffer::kPageGrowthStep);
  const bool saved = const_cast<IPlugAAX*>(this)->SaveStateInto(state);
  if (size)
    *size = saved ? static_cast<uint32_t>(state.Size()) : 0;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
  if (id != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk)
    return AAX_ERROR_NULL_OBJECT;
  StateChunk state(HeapBuffer::kPageGrowthStep);
  if (!const_cast<IPlugAAX*>(this)->SaveStateInto(state))
    return AAX_ERROR_INVALID_CHUNK_ID;
  // The state grew since the host asked for its size (audio was measured in between): the
  // host's buffer cannot hold it, so nothing is written past it and the host asks again.
  if (chunk->fSize < 0 || state.Size() > chunk->fSize)
    return AAX_ERROR_INVALID_CHUNK_ID;
  // On entry fSize is the room in the host's buffer, on return the bytes used. A buffer of 400
  // bytes and a state of 380 leaves 380 here.
  chunk->fSize = state.Size();
  chunk->fChunkID = id;
  chunk->fManufacturerID = static_cast<AAX_CTypeID>(GetMfrID());
  chunk->fProductID = static_cast<AAX_CTypeID>(GetUniqueID());
  chunk->fVersion = GetVersionNumber();
  if (state.Size() > 0)
    std::memcpy(chunk->fData, state.GetData(), static_cast<size_t>(state.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
  if (id != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk)
    return AAX_ERROR_NULL_OBJECT;
  const int size = std::max(chunk->fSize, 0);
  // The bytes are copied before the mutex is taken, so the render is not held up by the copy and
  // the loader works on a buffer of its own.
  StateChunk incoming(HeapBuffer::kPageGrowthStep);
  if (size > 0 && incoming.PutBytes(chunk->fData, size) < 0)
    return AAX_ERROR_INVALID_CHUNK_ID;

  PlugMutexLock lock(GetMutex());
  // A refused chunk loses nothing: the state before it is put back.
  if (LoadOutsideState(incoming, 0) < 0)
  {
    SyncControlsToParams();
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  // Passes the loaded values on to the AAX parameters; without it the host would go on showing the
  // values from before the load.
  for (int i = 0; i < mPublishedParamCount && i < static_cast<int>(mParamIds.size()); ++i)
    if (const IParam* p = GetParam(i))
      SetParameterNormalizedValue(mParamIds[static_cast<size_t>(i)].c_str(), p->GetNormalized());
  SyncControlsToParams();
  CountChange();
  return AAX_SUCCESS;
}

// Finds the block by working back from the chunk's end, as nothing marks its start. It is three
// 4-byte counts and then 8-byte values: 10 values take 12 + 80 = 92 bytes, so in a chunk of 1000
// bytes the block starts at 908 and valuesAt is 920. On false the output arguments may hold a
// rejected candidate, so callers must not use them.
bool IPlugAAX::FindStoredParamBlock(const StateChunk& chunk, int32_t& leading, int32_t& count, int32_t& resize,
                                    int& valuesAt) const
{
  // The parameter block is the last part of a saved state: three counts and their values, up
  // to the chunk's end. This build's own layout is tried first, then any other stored layout
  // that holds at least every parameter of this build (a shorter block leaves parameters at
  // their current values, so it never tells whether the state differs). The state itself
  // starts with its version.
  const int64_t size = chunk.Size();
  int32_t version = 0;
  if (chunk.Get(version, 0) < 0 || version < kOldestStateVersion || version > StateVersion)
    return false;
  auto fits = [&](int64_t at) {
    if (at < 0 || at + 12 > size)
      return false;
    int32_t a = 0, b = 0, c = 0;
    int p = chunk.Get(a, static_cast<int>(at));
    p = chunk.Get(b, p);
    p = chunk.Get(c, p);
    if (p < 0 || a < 0 || b < 0 || c < 0)
      return false;
    // Summed in 64 bits, since counts read from arbitrary bytes could overflow 32. The values must
    // end exactly at the chunk's end, which rules out most chance matches.
    const int64_t values = static_cast<int64_t>(a) + b + c;
    if (p + 8 * values != size)
      return false;
    leading = a;
    count = b;
    resize = c;
    valuesAt = p;
    return true;
  };
  // Before the block lies the A/B tail: the selection (0 or 1), the length of the other slot's
  // stored state and that state (which starts with its own version). A chunk cut right after a
  // stored slot ends with that slot's own block, so no slot may run up to the chunk's end.
  auto int32At = [&](int64_t at, int32_t& v) { return at >= 0 && at + 4 <= size && chunk.Get(v, static_cast<int>(at)) >= 0; };
  // Searches backwards for a selection and length whose slot ends exactly at the block. For a
  // block at 908 and a slot of 300 bytes, q is 600, as 600 + 8 + 300 = 908. The search starts 8
  // bytes before the block, where the slot is empty, and stops at 4, behind the state's version.
  // It returns -1 if nothing matches.
  auto tailBefore = [&](int64_t blockAt) {
    for (int64_t q = blockAt - 8; q >= 4; --q)
    {
      int32_t ab = -1, length = -1;
      if (!int32At(q, ab) || !int32At(q + 4, length) || (ab != 0 && ab != 1) || length < 0)
        continue;
      if (q + 8 + length != blockAt)
        continue;
      int32_t slotVersion = 0;
      if (length == 0 || (length >= 4 && int32At(q + 8, slotVersion) && slotVersion >= kOldestStateVersion &&
                          slotVersion <= StateVersion))
        return q;
    }
    return int64_t{-1};
  };
  auto slotRunsToEnd = [&](int64_t before) {
    for (int64_t r = 4; r < before; ++r)
    {
      int32_t ab = -1, length = -1;
      if (int32At(r, ab) && (ab == 0 || ab == 1) && int32At(r + 4, length) && length > 0 && r + 8 + length == size)
        return true;
    }
    return false;
  };
  // Relies on the counts and valuesAt that fits has just written, so it may run only after fits
  // has succeeded; the && below keeps that order. Resize values do not count towards the
  // parameters needed.
  auto accept = [&]() {
    if (leading + count < NParams())
      return false;
    const int64_t blockAt = static_cast<int64_t>(valuesAt) - 12;
    const int64_t tail = tailBefore(blockAt);
    return tail >= 0 && !slotRunsToEnd(tail);
  };
  const int64_t own = static_cast<int64_t>(NParams()) + ResizeParamCount();
  if (fits(size - 12 - 8 * own) && accept())
    return true;
  // Starts at NParams because a block with fewer values cannot hold every parameter. The build's
  // own total was tried above and is skipped.
  for (int64_t n = NParams(); 12 + 8 * n <= size; ++n)
    if (n != own && fits(size - 12 - 8 * n) && accept())
      return true;
  return false;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* equal) const
{
  if (!equal)
    return AAX_ERROR_NULL_OBJECT;
  if (!chunk || chunk->fChunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *equal = true;
    return AAX_SUCCESS;
  }
  // Equal: the parameter values the chunk would load (its stored parameter block, read as the
  // state loader reads it, each value constrained) match the current ones. Nothing outside the
  // chunk's size is read; a chunk without a readable block is not equal.
  *equal = false;
  StateChunk stored(HeapBuffer::kPageGrowthStep);
  const int size = std::max(chunk->fSize, 0);
  if (size <= 0 || stored.PutBytes(chunk->fData, size) < 0)
    return AAX_SUCCESS;
  int32_t leading = 0, count = 0, resize = 0;
  int at = 0;
  if (!FindStoredParamBlock(stored, leading, count, resize, at))
    return AAX_SUCCESS;
  at += 8 * resize;  // the resize control's values come first
  const int n = NParams();
  const int ownLeading = NLeadingParams();
  // Starts from the current values, so a parameter that the chunk does not store compares as
  // unchanged.
  std::vector<double> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    values[static_cast<size_t>(i)] = GetParam(i)->Value();
  // Leading block, then the rest, as UnserializeParams maps them.
  for (int i = 0; i < leading && i < ownLeading; ++i)
  {
    double v = 0.0;
    if (stored.Get(v, at + 8 * i) < 0)
      return AAX_SUCCESS;
    values[static_cast<size_t>(i)] = GetParam(i)->Constrain(v);
  }
  // Steps over the stored number of leading values, not this build's, even if the loop above
  // stopped earlier. With valuesAt 920, one resize value and two leading ones, the leading values
  // start at 928 and the rest at 944.
  at += 8 * leading;
  for (int i = 0; i < count && ownLeading + i < n; ++i)
  {
    double v = 0.0;
    if (stored.Get(v, at + 8 * i) < 0)
      return AAX_SUCCESS;
    values[static_cast<size_t>(ownLeading + i)] = GetParam(ownLeading + i)->Constrain(v);
  }
  *equal = const_cast<IPlugAAX*>(this)->CompareParams(values.data(), 0);
  return AAX_SUCCESS;
}

// ---- Host informs ----

void IPlugAAX::HostBeginParamEdit(int index)
{
  // Only published parameters reach the host (none for the meter); the host's touch and
  // release carry no data in this layer.
  (void)index;
}

void IPlugAAX::HostParamChanged(int index, double normalized)
{
  // Both limits are needed: mParamIds is filled in EffectInit, so before that it can be shorter
  // than the published count.
  if (index >= 0 && index < mPublishedParamCount && index < static_cast<int>(mParamIds.size()))
    SetParameterNormalizedValue(mParamIds[static_cast<size_t>(index)].c_str(), normalized);
}

void IPlugAAX::HostEndParamEdit(int index) { (void)index; }

// ---- Time and transport ----

int64_t IPlugAAX::GetSamplePos()
{
  // Without a transport, or if it gives no answer, the position is 0, which callers cannot tell
  // from the real start.
  int64_t location = 0;
  if (mCurrentTransport && mCurrentTransport->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS)
    return location;
  return 0;
}

double IPlugAAX::GetTempo()
{
  double tempo = 0.0;
  if (mCurrentTransport && mCurrentTransport->GetCurrentTempo(&tempo) == AAX_SUCCESS)
    return tempo;
  return 0.0;
}

void IPlugAAX::GetTimeSig(int& numerator, int& denominator)
{
  int32_t num = 4, den = 4;
  if (!mCurrentTransport || mCurrentTransport->GetCurrentMeter(&num, &den) != AAX_SUCCESS)
  {
    // The defaults are set again because a failed call may already have written one of the two
    // numbers.
    num = 4;
    den = 4;
  }
  numerator = num;
  denominator = den;
}

void IPlugAAX::GetTimeInfo(HostTimeInfo& info)
{
  // The transport calls used here supply no bar position, so the caller's value is kept, even when
  // the rest is reset for want of a transport.
  const double lastBar = info.lastBar;
  AAX_ITransport* t = mCurrentTransport;
  if (!t)
  {
    info = HostTimeInfo();
    info.lastBar = lastBar;
    return;
  }
  info.tempo = GetTempo();
  bool playing = false;
  info.transportIsRunning = (t->IsTransportPlaying(&playing) == AAX_SUCCESS && playing) ? 1 : 0;
  int num = 4, den = 4;
  GetTimeSig(num, den);
  info.numerator = num;
  info.denominator = den;
  int64_t ticks = 0;
  // The host counts in ticks; dividing by kTicksPerQuarter gives quarter notes, as for the loop's
  // start and end below.
  info.ppqPos = t->GetCurrentTickPosition(&ticks) == AAX_SUCCESS ? static_cast<double>(ticks) / kTicksPerQuarter : 0.0;
  int64_t location = 0;
  // While playing, the native sample location is preferred. When stopped, or if that call fails,
  // the timeline location is used, and 0 if that fails too.
  if (playing && t->GetCurrentNativeSampleLocation(&location) == AAX_SUCCESS)
    info.samplePos = static_cast<double>(location);
  else if (t->GetCurrentTimelineSampleLocation(&location) == AAX_SUCCESS)
    info.samplePos = static_cast<double>(location);
  else
    info.samplePos = 0.0;
  bool looping = false;
  int64_t start = 0, end = 0;
  if (t->GetCurrentLoopPosition(&looping, &start, &end) == AAX_SUCCESS)
  {
    info.transportLoopEnabled = looping ? 1 : 0;
    info.cycleStart = static_cast<double>(start) / kTicksPerQuarter;
    info.cycleEnd = static_cast<double>(end) / kTicksPerQuarter;
  }
  else
  {
    info.transportLoopEnabled = 0;
    info.cycleStart = 0.0;
    info.cycleEnd = 0.0;
  }
  info.lastBar = lastBar;
}

// ---- Window and latency ----

bool IPlugAAX::ResizeHostWindow(int width, int height)
{
  if (!GetGUI())
    return false;
  // Runs before the container is checked, so the hook learns the size even when there is no host
  // view. The result is true only if the host accepted the new size.
  ResizeHook(width, height);
  if (!mViewContainer)
    return false;
  AAX_Point size;
  // The height goes into vert and the width into horz, the reverse of this method's argument
  // order.
  size.vert = static_cast<float>(height);
  size.horz = static_cast<float>(width);
  return mViewContainer->SetViewSize(size) == AAX_SUCCESS;
}

void IPlugAAX::SetLatencySamples(int samples)
{
  // The host is told first, then the base class, and the delay line follows so that bypassed audio
  // is as late as the host expects.
  if (mController)
    mController->SetSignalLatency(samples);
  IPlugBase::SetLatencySamples(samples);
  if (mHasDelayLine)
  {
    // PassThrough walks these rings on the audio thread under the same mutex; replacing them
    // without it would free memory in use.
    PlugMutexLock lock(GetMutex());
    ResizeDelayLine(samples);
  }
}
