// The VST2 format class: construction, host identification and per-host set-up, the host
// services, the audio and parameter callbacks and the dispatcher.
#include "formats/vst2/IPlugVST.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/SampleConversion.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "WDL/IPlug/util/Timer.h"
#include "meter/core/MeterFactory.h"

using namespace vst2;

// ---- Construction ----

IPlugVST::IPlugVST(const InstanceInfo& info) : IPlugBase(kAPIVST2)
{
  // 1.
  mHostCallback = info.hostCallback;
  // While this count is zero, numParams reports no parameters, and the edit and automation calls
  // further down pass no index on to the host.
  mHostExposedParamCount = 0;
  mHostInitDone = false;
  // Until another thread is recorded, the constructing thread counts as the GUI thread, so control
  // updates made on it skip the queue.
  mGuiThread = PlugCurrentThreadId();

  // 2. The AEffect.
  mAEffect.magic = kEffectMagic;
  mAEffect.dispatcher = &IPlugVST::VSTDispatcher;
  mAEffect.process = &IPlugVST::VSTProcess;
  mAEffect.setParameter = &IPlugVST::VSTSetParameter;
  mAEffect.getParameter = &IPlugVST::VSTGetParameter;
  mAEffect.numPrograms = NPresets();
  mAEffect.numParams = mHostExposedParamCount;
  mAEffect.numInputs = NInChannels();
  mAEffect.numOutputs = NOutChannels();
  mAEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
  mAEffect.initialDelay = GetLatency();
  mAEffect.ioRatio = 1.0f;
  // The callbacks are static and receive only the AEffect, so this pointer is their one way back
  // to the plug-in; FromEffect reads it.
  mAEffect.object = this;
  mAEffect.uniqueID = GetUniqueID();
  mAEffect.version = GetVersionNumber();
  mAEffect.processReplacing = &IPlugVST::VSTProcessReplacing;
  mAEffect.processDoubleReplacing = &IPlugVST::VSTProcessDoubleReplacing;
  for (int i = 0; i < NChannelIO(); ++i)
  {
    // One configuration with a single input is enough to announce mono support, so the search
    // stops at the first.
    if (GetChannelIO(i)->inputs == 1)
    {
      mAEffect.flags |= effFlagsCanMono;
      break;
    }
  }

  // 3. Editor rectangle and speaker arrangements.
  mEditorRect = ERect{};
  UpdateArrangementsFromChannels();

  // 4. Every channel connected.
  for (int i = 0; i < NInChannels(); ++i)
    GetInChannel(i)->connected = true;
  for (int i = 0; i < NOutChannels(); ++i)
    GetOutChannel(i)->connected = true;

  // 5.
  if (GetBlockSize() != kBlockSize)
    SetMaxBlockSize(kBlockSize);

  // 6. The framework timer; it also carries the queued control updates to the GUI.
  SetTimer(Timer::Create(
      [this](Timer&) {
        DrainControlQueue();
        OnIdle();
      },
      kTimerPeriodMs));
}

IPlugVST::~IPlugVST()
{
  mStateChunk.Clear();
  mBankChunk.Clear();
  mAEffect.object = nullptr;
}

IPlugVST* IPlugVST::FromEffect(AEffect* effect)
{
  // Null comes back both for a null effect and for one whose object was cleared; the process and
  // parameter callbacks return early on it.
  return effect ? static_cast<IPlugVST*>(effect->object) : nullptr;
}

// Writes at most maxTypes entries but returns how many types the channel count has, so the result
// can exceed what was written. With 6 channels and maxTypes 1, only 15 is stored and 3 is
// returned. Callers that want just the default pass 1.
int IPlugVST::SpeakerArrangementTypesForChannels(int channels, int32_t* types, int maxTypes)
{
  static const int32_t k3[] = {7, 6}, k4[] = {9, 8, 11, 10}, k5[] = {14, 13, 12},
                       k6[] = {15, 17, 16}, k7[] = {19, 18, 21, 20}, k8[] = {23, 22, 25, 24},
                       k9[] = {27, 26};
  const int32_t* list = nullptr;
  int n = 0;
  int32_t single = kSpeakerArrUserDefined;
  switch (channels)
  {
    case 0: single = kSpeakerArrEmpty; break;
    case 1: single = kSpeakerArrMono; break;
    case 2: single = kSpeakerArrStereo; break;
    case 3: list = k3; n = 2; break;
    case 4: list = k4; n = 4; break;
    case 5: list = k5; n = 3; break;
    case 6: list = k6; n = 3; break;
    case 7: list = k7; n = 4; break;
    case 8: list = k8; n = 4; break;
    case 9: list = k9; n = 2; break;
    case 12: single = 28; break;
    default: break;
  }
  // Counts with a single type, and counts without an entry such as 10, get a one-element list
  // here. The result is therefore at least 1, and a caller with room for one type has its variable
  // overwritten.
  if (!list)
  {
    list = &single;
    n = 1;
  }
  for (int i = 0; i < n && i < maxTypes; ++i)
    types[i] = list[i];
  return n;
}

// The mapping follows no arithmetic order (8 gives 20 but 9 gives 19), so it has to stay a table.
// Types without a case, such as 2 to 5, give -1. The default type for six channels, 15, gives 3.
int IPlugVST::FormatAutoLayoutId(int type)
{
  switch (type)
  {
    case 0: return 0;
    case 1: return 1;
    case 6: return 15;
    case 7: return 17;
    case 8: return 20;
    case 9: return 19;
    case 10: return 22;
    case 11: return 24;
    case 12: return 26;
    case 13: return 25;
    case 14: return 28;
    case 15: return 3;
    case 16: return 40;
    case 17: return 41;
    case 18: return 45;
    case 19: return 44;
    case 20: return 50;
    case 21: return 49;
    case 22: return 54;
    case 23: return 53;
    case 24: return 77;
    case 25: return 76;
    case 26: return 79;
    case 27: return 78;
    case 28: return 94;
    default: return -1;
  }
}

// Rebuilds both arrangements from nothing, so anything stored in them before is lost. The
// constructor runs it once, and InitForHost runs it again after the per-host channel limits.
void IPlugVST::UpdateArrangementsFromChannels()
{
  int32_t type = 0;
  mAEffect.numInputs = NInChannels();
  mAEffect.numOutputs = NOutChannels();
  mInputArrangement = VstSpeakerArrangement{};
  mOutputArrangement = VstSpeakerArrangement{};
  mInputArrangement.numChannels = NInChannels();
  mOutputArrangement.numChannels = NOutChannels();
  SpeakerArrangementTypesForChannels(NInChannels(), &type, 1);
  mInputArrangement.type = type;
  SpeakerArrangementTypesForChannels(NOutChannels(), &type, 1);
  mOutputArrangement.type = type;
  SetHostLayout(mInputArrangement.type);
  // CountFedChannels never returns -1, so the next process call sees a changed count and chooses
  // the layout again, unless the host has sent an arrangement.
  mFollowedFedInputs = -1;
}

template <typename Sample>
void IPlugVST::FollowFedInputs(Sample* const* inputs)
{
  if (mHostSentArrangement)
    return;
  const int fed = CountFedChannels(inputs, mAEffect.numInputs);
  // This runs on every process call; comparing with the last count keeps the layout from being set
  // again for each block.
  if (fed == mFollowedFedInputs)
    return;
  mFollowedFedInputs = fed;
  int32_t type = mInputArrangement.type;
  // With eight inputs where the host feeds six and passes one shared buffer for the last two, the
  // repeat is found at index 7 and the count is 6, so the layout becomes type 15. A count of 0
  // keeps the type of the input arrangement.
  if (fed >= 1)
    SpeakerArrangementTypesForChannels(fed, &type, 1);
  SetHostLayout(type);
}

// ---- Host identification and per-host set-up ----

intptr_t IPlugVST::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  // Without a callback each request answers 0, which the callers read as a refusal or, for time
  // requests, as a null record.
  return mHostCallback ? mHostCallback(&mAEffect, opcode, index, value, ptr, opt) : 0;
}

void IPlugVST::SetHostName(const char* name, int32_t version)
{
  mHostName = name ? name : "";
  SetHost(HostLookup(name));
  SetHostVersion(version);
}

// The host is asked only until mHost has been set; later calls return the stored id.
HostId IPlugVST::GetHost()
{
  if (mHost != kHostUninit)
    return mHost;
  char product[256] = {};
  CallHost(audioMasterGetProductString, 0, 0, product);
  // Ends the text even if the host filled the whole buffer without a terminator.
  product[sizeof(product) - 1] = '\0';
  if (product[0])
  {
    const intptr_t v = CallHost(audioMasterGetVendorVersion);
    // The host's decimal version is repacked with the minor and bugfix numbers in one byte each.
    // 12034 splits into 1, 20 and 34 and becomes 65536 + 5120 + 34 = 70690, or 0x011422.
    const int32_t major = static_cast<int32_t>(v / 10000);
    const int32_t minor = static_cast<int32_t>((v % 10000) / 100);
    const int32_t bugfix = static_cast<int32_t>(v % 100);
    SetHostName(product, major * 65536 + minor * 256 + bugfix);
  }
  else
  {
    // A host that gives no product name is looked up by its executable name, with version 0.
    // Without a GUI the name is empty.
    const std::string exe = GetGUI() ? GetGUI()->GetHostExecutableName() : std::string();
    SetHostName(exe.c_str(), 0);
  }
  return mHost;
}

// Only disconnects channels from count upwards; those below keep their state, so a channel that
// was already off is not switched on.
void IPlugVST::KeepChannels(int count)
{
  for (int i = count; i < NInChannels(); ++i)
    SetConnection(true, i, false);
  if (NOutChannels() > count)
    for (int i = count; i < NOutChannels(); ++i)
      SetConnection(false, i, false);
}

void IPlugVST::SetConnection(bool input, int index, bool connected)
{
  if (input)
  {
    InputChannel* ch = GetInChannel(index);
    if (!ch)
      return;
    // A channel that leaves the host's buffers reads silence, never what it last received.
    if (ch->connected && !connected)
      std::fill(ch->scratch.begin(), ch->scratch.end(), 0.0);
    ch->connected = connected;
  }
  else
  {
    OutputChannel* ch = GetOutChannel(index);
    if (!ch)
      return;
    // A disconnected output is still processed, into its scratch buffer, but with no destination
    // nothing of it is copied to the host.
    ch->connected = connected;
    if (!connected)
      ch->singleDestination = nullptr;
  }
}

void IPlugVST::InitForHost()
{
  if (mHostInitDone)
    return;
  // The limits are applied once per instance; later calls return before asking for the host.
  mHostInitDone = true;
  switch (GetHost())
  {
    case kHostFL: case kHostForte: case kHostAudition: case kHostOrion: case kHostVegas:
    case kHostEdius: case kHostGold:
      KeepChannels(2);
      SetChannelBufferCounts(2, 2);
      break;
    case kHostSAWStudio:
      // Here the extra channels are disconnected but the buffer counts are left alone, unlike in
      // the group above.
      KeepChannels(2);
      break;
    case kHostOBS:
      KeepChannels(6);
      break;
    case kHostSADiE: case kHostMultitrack:
      KeepChannels(6);
      SetChannelBufferCounts(6, 6);
      break;
    default:
      break;
  }
  // The arrangements and the AEffect counts were derived before the host was known, so they are
  // derived again now.
  UpdateArrangementsFromChannels();
}

// ---- Host services ----

void IPlugVST::HostBeginParamEdit(int index)
{
  if (index >= 0 && index < mHostExposedParamCount)
    CallHost(audioMasterBeginEdit, index);
}

void IPlugVST::HostParamChanged(int index, double normalized)
{
  // For this host the counts are set to two on each notification, even when the index is not
  // forwarded.
  if (GetHost() == kHostEdius)
  {
    mAEffect.numInputs = 2;
    mAEffect.numOutputs = 2;
  }
  if (index >= 0 && index < mHostExposedParamCount)
    CallHost(audioMasterAutomate, index, 0, nullptr, static_cast<float>(normalized));
}

void IPlugVST::HostEndParamEdit(int index)
{
  if (index >= 0 && index < mHostExposedParamCount)
    CallHost(audioMasterEndEdit, index);
}

void IPlugVST::HostUpdateDisplay() { CallHost(audioMasterUpdateDisplay); }

bool IPlugVST::IsRenderingOffline()
{
  return CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
}

const VstTimeInfo* IPlugVST::GetHostTime(int32_t flags)
{
  return reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, flags));
}

int64_t IPlugVST::GetSamplePos()
{
  const VstTimeInfo* t = GetHostTime(0);
  // Adding 0.5 rounds to the nearest sample, so 1023.6 becomes 1024. A missing record or a
  // negative position gives 0, which a caller cannot tell from the true start.
  if (t && t->samplePos >= 0.0)
    return static_cast<int64_t>(t->samplePos + 0.5);
  return 0;
}

double IPlugVST::GetTempo()
{
  if (!mHostCallback)
    return 0.0;
  const VstTimeInfo* t = GetHostTime(kVstTempoValid);
  // Asking for the tempo does not guarantee it: the returned flags say whether the field was
  // filled in.
  if (t && (t->flags & kVstTempoValid) && t->tempo >= 0.0)
    return t->tempo;
  return 0.0;
}

void IPlugVST::GetTimeSig(int& numerator, int& denominator)
{
  // Both stay zero when the host reports no usable signature, so a caller can tell that none was
  // given.
  numerator = 0;
  denominator = 0;
  const VstTimeInfo* t = GetHostTime(kVstTimeSigValid);
  if (t && (t->flags & kVstTimeSigValid) && t->timeSigNumerator >= 0 && t->timeSigDenominator >= 0)
  {
    numerator = t->timeSigNumerator;
    denominator = t->timeSigDenominator;
  }
}

void IPlugVST::GetTimeInfo(HostTimeInfo& info)
{
  constexpr int32_t kWanted =
      kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
  const VstTimeInfo* t = GetHostTime(kWanted);
  // Returning here leaves the whole record untouched, the transport state included. Past this
  // point each value is replaced only if its own flag is set and it is in range, so callers should
  // fill in their defaults first.
  if (!t || (t->flags & kWanted) == 0)
    return;
  info.samplePos = t->samplePos;
  if ((t->flags & kVstPpqPosValid) && t->ppqPos >= 0.0)
    info.ppqPos = t->ppqPos;
  if ((t->flags & kVstTempoValid) && t->tempo > 0.0)
    info.tempo = t->tempo;
  if ((t->flags & kVstBarsValid) && t->barStartPos >= 0.0)
    info.lastBar = t->barStartPos;
  if ((t->flags & kVstCyclePosValid) && t->cycleStartPos >= 0.0 && t->cycleEndPos >= 0.0)
  {
    info.cycleStart = t->cycleStartPos;
    info.cycleEnd = t->cycleEndPos;
  }
  if ((t->flags & kVstTimeSigValid) && t->timeSigNumerator > 0 && t->timeSigDenominator > 0)
  {
    info.numerator = t->timeSigNumerator;
    info.denominator = t->timeSigDenominator;
  }
  info.transportIsRunning = (t->flags & kVstTransportPlaying) ? 1 : 0;
  info.transportLoopEnabled = (t->flags & kVstTransportCycleActive) ? 1 : 0;
}

bool IPlugVST::ResizeHostWindow(int width, int height)
{
  // The result is not used; the call makes sure the host has been identified before it is asked to
  // resize.
  GetHost();
  if (!GetGUI())
    return false;
  // ERect runs top, left, bottom, right, so height comes before width. It is stored before the
  // request so that a host asking for the rectangle during the call gets the new size; it stays
  // stored if the host refuses.
  mEditorRect = ERect{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  return CallHost(audioMasterSizeWindow, width, height) != 0;
}

void IPlugVST::AttachGui(IPlugEditor* editor)
{
  if (!editor)
    return;
  IPlugBase::AttachGui(editor);
  // The constructor leaves this flag out, so an editor is announced only once one is attached.
  mAEffect.flags |= effFlagsHasEditor;
  if (IGraphics* gui = GetGUI())
    mEditorRect = ERect{0, 0, static_cast<int16_t>(gui->Height()), static_cast<int16_t>(gui->Width())};
}

void IPlugVST::SetLatencySamples(int samples)
{
  // The host reads the latency from the AEffect, so this copy has to change together with the base
  // class value.
  mAEffect.initialDelay = samples;
  IPlugBase::SetLatencySamples(samples);
}

bool IPlugVST::SendMidiMessage(const MidiMessage& message)
{
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = static_cast<int32_t>(sizeof(VstMidiEvent));
  event.deltaFrames = message.offset;
  event.midiData[0] = static_cast<char>(message.status);
  event.midiData[1] = static_cast<char>(message.data1);
  event.midiData[2] = static_cast<char>(message.data2);
  // The event and its list live on the stack, so the host can use them only during the call.
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&event);
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

bool IPlugVST::SendSysEx(const SysExBlock& block)
{
  VstMidiSysexEvent event{};
  event.type = kVstSysExType;
  event.byteSize = static_cast<int32_t>(sizeof(VstMidiSysexEvent));
  event.deltaFrames = block.offset;
  event.dumpBytes = block.size;
  // The bytes are not copied: block.data must stay valid until the host returns. The cast is there
  // because the ABI field is not const.
  event.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(block.data));
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&event);
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

// ---- Control updates on the GUI thread ----

bool IPlugVST::OnGuiThread() const { return PlugCurrentThreadId() == mGuiThread; }

void IPlugVST::UpdateControlsOf(int index)
{
  if (!GetEditor())
    return;
  if (OnGuiThread())
  {
    if (const IParam* p = GetParam(index))
      GetEditor()->SetControlsFromPlug(index, p->GetNormalized(), true);
  }
  else
  {
    // Only the index is queued. The value is read when the queue is drained, so after several
    // quick changes the control shows the latest one.
    mControlQueue.Mark(index);
  }
}

void IPlugVST::DrainControlQueue()
{
  IPlugEditor* editor = GetEditor();
  if (!editor)
    return;
  mControlQueue.Drain([&](int index) {
    if (const IParam* p = GetParam(index))
      editor->SetControlsFromPlug(index, p->GetNormalized(), true);
  });
}

// ---- Audio and parameter callbacks ----

template <typename Sample>
void IPlugVST::ProcessHostBuffers(Sample** inputs, Sample** outputs, int frames, bool accumulate)
{
  // 32-bit samples are widened into the channel buffers and narrowed (or added) back after
  // processing; 64-bit ones are read and written where the host keeps them.
  constexpr bool converted = std::is_same_v<Sample, float>;
  // Done once per call with the host's own pointers, before the buffers are cut into slices.
  FollowFedInputs(inputs);
  // The lower limit of 1 keeps the loop advancing if the block size is zero.
  const int slice = std::max(1, GetBlockSize());
  for (int done = 0; done < frames; done += slice)
  {
    // With a slice of 1024, a host block of 2500 frames runs as 1024, 1024 and 452.
    const int n = std::min(slice, frames - done);
    // Inputs: a channel the host feeds reads its buffer; every other channel reads silence.
    int host = 0;
    WidenedInputs widened;
    for (int i = 0; i < NInChannels(); ++i)
    {
      InputChannel* ch = GetInChannel(i);
      Sample* src = nullptr;
      // The host's buffers are dealt out in order to connected channels only. If channel 1 is
      // disconnected, channel 2 takes the host's second buffer. Connected channels beyond
      // numInputs get none and read silence.
      if (ch->connected)
        src = (inputs && host < mAEffect.numInputs) ? inputs[host++] : nullptr;
      double* scratch = ch->scratch.data();
      if (src)
        *ch->slot = HostInput(widened, src, done, scratch, n);
      else
      {
        std::fill(scratch, scratch + n, 0.0);
        *ch->slot = scratch;
      }
    }
    host = 0;
    for (int i = 0; i < NOutChannels(); ++i)
    {
      OutputChannel* ch = GetOutChannel(i);
      *ch->slot = ch->scratch.data();
      // Cleared for each slice, so a channel without a host buffer cannot keep the destination of
      // an earlier one.
      ch->singleDestination = nullptr;
      if (!ch->connected)
        continue;
      Sample* dst = (outputs && host < mAEffect.numOutputs) ? outputs[host] : nullptr;
      ++host;
      if constexpr (converted)
      {
        *ch->slot = InPlaceOutput(i);
        // Narrowing needs the finished samples, so only the target is noted here; the copy follows
        // ProcessAudioBlock. Double outputs skip that step because their slot points straight into
        // the host's buffer.
        ch->singleDestination = dst ? dst + done : nullptr;
      }
      else if (dst)
        *ch->slot = dst + done;
    }
    ProcessAudioBlock(GetInputPointers(), GetOutputPointers(), n);
    if constexpr (converted)
    {
      for (int i = 0; i < NOutChannels(); ++i)
      {
        OutputChannel* ch = GetOutChannel(i);
        if (!ch->connected || !ch->singleDestination)
          continue;
        float* dst = ch->singleDestination;
        const double* src = *ch->slot;
        // Accumulating adds to what the host's buffer already holds; it applies to float only, as
        // the double callback always replaces.
        if (accumulate)
          for (int s = 0; s < n; ++s)
            dst[s] += static_cast<float>(src[s]);
        else
          NarrowSamples(src, dst, n);
      }
    }
  }
}

void IPlugVST::VSTProcess(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug || frames <= 0)
    return;
  // The plug lock is held for the whole block, so a parameter callback waits until the block is
  // finished instead of changing a value halfway through.
  PlugMutexLock lock(plug->GetMutex());
  plug->ProcessHostBuffers(inputs, outputs, frames, true);
}

void IPlugVST::VSTProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug || frames <= 0)
    return;
  PlugMutexLock lock(plug->GetMutex());
  plug->ProcessHostBuffers(inputs, outputs, frames, false);
}

void IPlugVST::VSTProcessDoubleReplacing(AEffect* effect, double** inputs, double** outputs,
                                         int32_t frames)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug || frames <= 0)
    return;
  PlugMutexLock lock(plug->GetMutex());
  plug->ProcessHostBuffers(inputs, outputs, frames, false);
}

float IPlugVST::VSTGetParameter(AEffect* effect, int32_t index)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug)
    return 0.0f;
  PlugMutexLock lock(plug->GetMutex());
  // The index is not compared with mHostExposedParamCount, so a parameter the host was not told
  // about can still be read; one that does not exist reads as 0.
  const IParam* p = plug->GetParam(index);
  return p ? static_cast<float>(p->GetNormalized()) : 0.0f;
}

void IPlugVST::VSTSetParameter(AEffect* effect, int32_t index, float value)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug)
    return;
  PlugMutexLock lock(plug->GetMutex());
  IParam* p = plug->GetParam(index);
  if (!p)
    return;
  // The value has to be set first, because UpdateControlsOf reads it back from the parameter when
  // it runs on the GUI thread.
  p->SetNormalized(value);
  plug->UpdateControlsOf(index);
  plug->ParamChanged(index, kParamChangeFromHost);
}
