// The VST2 dispatcher: every opcode the host sends, translated into the plug-in base, the meter
// and the GUI. Everything but effEditGetRect runs under the plug lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "formats/vst2/IPlugVST.h"
#include "meter/core/MeterFactory.h"

using namespace vst2;

namespace {

// Copies at most bufferSize - 1 bytes and then writes the terminator, so the host gets an ended
// string even when the text is cut: "Threshold" with a size of 8 arrives as "Thresho". A null text
// gives an empty string; a null ptr or a size below 1 writes nothing.
void CopyToHost(void* ptr, const char* text, int bufferSize)
{
  if (!ptr || bufferSize <= 0)
    return;
  char* out = static_cast<char*>(ptr);
  const size_t n = text ? strnlen(text, static_cast<size_t>(bufferSize - 1)) : 0;
  // With a null text n is 0, and memcpy must not be given a null source even for zero bytes.
  if (n)
    std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

// Finds the instance behind the effect record, handles the three opcodes with locking needs of
// their own, and passes the rest to Dispatch under the plug lock. An effect without an instance is
// answered with 0.
intptr_t IPlugVST::VSTDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* ptr, float opt)
{
  IPlugVST* plug = FromEffect(effect);
  if (!plug)
    return 0;
  try
  {
    // Answered without waiting for the plug lock. The host receives the address of a member, so
    // the rectangle stays owned by the instance and is gone after effClose.
    if (opcode == effEditGetRect)
    {
      if (ptr && plug->GetGUI())
      {
        *static_cast<ERect**>(ptr) = &plug->mEditorRect;
        return 1;
      }
      // Without a GUI the host's pointer is cleared, so it does not go on using an old rectangle.
      if (ptr)
        *static_cast<ERect**>(ptr) = nullptr;
      return 0;
    }
    // Does not take the plug lock: that mutex is reached through the instance, and a guard held
    // across the delete would unlock it after the instance is gone.
    if (opcode == effClose)
    {
      // The meter is destroyed under the lock that guards every construction and destruction.
      ScopedCriticalSection construction(&MeterConstructionLock());
      delete plug;
      return 0;
    }
    if (opcode == effEditIdle)
    {
      // The window's events, frame tick and framework timers run outside the plug lock: the
      // GUI takes it where it reads the meter, so the audio thread never waits for a paint.
      {
        PlugMutexLock lock(plug->GetMutex());
        plug->OnIdle();
      }
      // Runs before the window's own idle step, so values marked by other threads can be drawn in
      // the same call.
      plug->DrainControlQueue();
      if (plug->mEditorOpen)
        if (auto* x11 = dynamic_cast<IGraphicsX11*>(plug->GetGUI()))
          x11->Idle();
      return 0;
    }
    PlugMutexLock lock(plug->GetMutex());
    return plug->Dispatch(opcode, index, value, ptr, opt);
  }
  catch (...)
  {
    // Nothing is thrown into the host.
    return 0;
  }
}

// Runs with the plug lock held for the whole call, so a slow case here also holds up every other
// thread that wants the lock. The meaning of index, value, ptr and opt changes with each case.
intptr_t IPlugVST::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  switch (opcode)
  {
    case effOpen:
      InitForHost();
      NotifyAllParamsChanged();
      return 0;

    case effSetProgram:
      // Without state chunks the current slot is brought up to date first, because loading another
      // slot replaces the live state and edits made since the last save would be lost.
      if (!DoesStateChunks())
        ModifyCurrentPreset();
      LoadPresetSlot(static_cast<int>(value));
      return 0;

    case effGetProgram:
      return GetCurrentPresetIdx();

    case effSetProgramName:
      if (ptr)
      {
        // Reads no more than kMaxPresetName bytes, even if the host's text has no terminator by
        // then. ModifyCurrentPreset also stores the current state in the slot, and an empty name
        // leaves the old one in place.
        const std::string name(static_cast<const char*>(ptr),
                               strnlen(static_cast<const char*>(ptr), kMaxPresetName));
        ModifyCurrentPreset(name.c_str());
      }
      return 0;

    case effGetProgramName:
      if (ptr)
      {
        const PresetSlot* slot = GetPresetSlot(GetCurrentPresetIdx());
        CopyToHost(ptr, slot ? slot->name.c_str() : "", kMaxProgNameLen);
      }
      return 0;

    case effGetParamLabel:
      if (const IParam* p = GetParam(index); p && ptr)
      {
        // A value shown as a word takes no unit, so the label is left empty while the current
        // value has a display text.
        const bool hasText = p->GetDisplayText(static_cast<double>(p->Int())) != nullptr;
        CopyToHost(ptr, hasText ? "" : p->GetLabel(), kMaxParamStrLen);
      }
      return 0;

    case effGetParamDisplay:
      if (const IParam* p = GetParam(index); p && ptr)
      {
        std::string text;
        p->GetDisplayForHost(p->Value(), false, text);
        CopyToHost(ptr, text.c_str(), kMaxParamStrLen);
      }
      return 0;

    case effGetParamName:
      if (const IParam* p = GetParam(index); p && ptr)
        CopyToHost(ptr, p->GetName(), kMaxParamStrLen);
      return 0;

    case effSetSampleRate:
      // The new rate is stored before the reset, so the reset already works with it.
      SetSampleRate(opt);
      ResetDsp();
      return 0;

    case effSetBlockSize:
      // A block size below one frame would leave the channels without buffers: kept as it was.
      if (value >= 1 && value <= StateChunk::kMaxSize)
        SetMaxBlockSize(static_cast<int>(value));
      ResetDsp();
      return 0;

    case effMainsChanged:
      if (value != 0)
      {
        OnActivate(true);
      }
      else
      {
        OnActivate(false);
        ResetDsp();
      }
      return 0;

    case effEditOpen:
    {
      IGraphics* gui = GetGUI();
      if (!gui)
        return 0;
      // The thread that opens the editor is the host's GUI thread: the window is drawn there.
      mGuiThread = PlugCurrentThreadId();
      // A failed open returns before mEditorOpen is set, so effEditIdle does not run the window's
      // idle step.
      if (!gui->OpenWindow(ptr))
        return 0;
      mEditorOpen = true;
      GuiOpened();
      if (IGraphicsResize* resize = GetResizeControl())
        resize->RestoreWindowSize();
      // Taken after the window size is restored, so a later effEditGetRect reports the restored
      // size and not the one before it.
      mEditorRect = ERect{0, 0, static_cast<int16_t>(gui->Height()), static_cast<int16_t>(gui->Width())};
      DrainControlQueue();
      return 1;
    }

    case effEditClose:
      if (IGraphics* gui = GetGUI())
      {
        GuiClosed();
        gui->CloseWindow();
        mEditorOpen = false;
        return 1;
      }
      return 0;

    case effIdle:
      OnIdle();
      return 0;

    case effIdentify:
      return kIdentifyAnswer;

    case effGetChunk:
      return GetChunk(index, static_cast<void**>(ptr));

    case effSetChunk:
      return SetChunk(index, value, ptr);

    case effProcessEvents:
    {
      const auto* events = static_cast<const VstEvents*>(ptr);
      if (!events)
        return 0;
      // A count of zero or below skips the loop; null entries are passed over.
      for (int32_t i = 0; i < events->numEvents; ++i)
      {
        const VstEvent* e = events->events[i];
        if (!e)
          continue;
        if (e->type == kVstMidiType)
        {
          const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
          MidiMessage message;
          message.offset = m->deltaFrames;
          // char may be signed, and the cast brings back the raw byte: a note-on status of 0x90
          // held as -112 becomes 144 again.
          message.status = static_cast<uint8_t>(m->midiData[0]);
          message.data1 = static_cast<uint8_t>(m->midiData[1]);
          message.data2 = static_cast<uint8_t>(m->midiData[2]);
          ProcessMidiMessage(message);
        }
        else if (e->type == kVstSysExType)
        {
          const auto* s = reinterpret_cast<const VstMidiSysexEvent*>(e);
          SysExBlock block;
          block.offset = s->deltaFrames;
          block.size = s->dumpBytes;
          // Only the pointer is handed on; the bytes stay the host's.
          block.data = reinterpret_cast<const uint8_t*>(s->sysexDump);
          ProcessSysEx(block);
        }
      }
      return 1;
    }

    case effCanBeAutomated:
      return 1;

    case effString2Parameter:
      return String2Parameter(index, static_cast<const char*>(ptr));

    case effGetProgramNameIndexed:
      if (ptr)
      {
        const PresetSlot* slot = GetPresetSlot(index);
        const char* name = slot ? slot->name.c_str() : "";
        CopyToHost(ptr, name, kMaxProgNameLen);
        return name[0] ? 1 : 0;
      }
      return 0;

    case effGetInputProperties:
      return PinProperties(true, index, static_cast<VstPinProperties*>(ptr));

    case effGetOutputProperties:
      return PinProperties(false, index, static_cast<VstPinProperties*>(ptr));

    case effGetPlugCategory:
      return IsInstrument() ? kPlugCategSynth : kPlugCategEffect;

    case effSetSpeakerArrangement:
      return SetSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                   static_cast<const VstSpeakerArrangement*>(ptr));

    case effGetEffectName:
      if (ptr)
      {
        CopyToHost(ptr, GetEffectName(), kMaxEffectNameLen);
        return 1;
      }
      return 0;

    case effGetVendorString:
      CopyToHost(ptr, GetMfrName(), kMaxVendorStrLen);
      return 1;

    case effGetProductString:
      CopyToHost(ptr, GetProductName(), kMaxProductStrLen);
      return 1;

    case effGetVendorVersion:
      return GetVersionNumber();

    case effVendorSpecific:
      return VendorSpecific(index, value, ptr, opt);

    case effCanDo:
      return CanDo(static_cast<const char*>(ptr));

    case effGetTailSize:
      return 0;

    case effGetVstVersion:
      return kVstVersion;

    case effGetMidiKeyName:
    {
      auto* key = static_cast<MidiKeyName*>(ptr);
      if (!key)
        return 0;
      // Cleared first, so a key without a text leaves an empty name and not what the host had in
      // the buffer.
      key->keyName[0] = '\0';
      std::string text;
      if (GetMidiNoteText(key->thisKeyNumber, text))
      {
        CopyToHost(key->keyName, text.c_str(), static_cast<int>(sizeof(key->keyName)));
        return 1;
      }
      return 0;
    }

    case effGetSpeakerArrangement:
      // The two pointers arrive in different arguments: value holds the address for the input
      // arrangement, ptr the one for the output.
      if (value)
        *reinterpret_cast<VstSpeakerArrangement**>(value) = &mInputArrangement;
      if (ptr)
        *static_cast<VstSpeakerArrangement**>(ptr) = &mOutputArrangement;
      return 1;

    default:
      return 0;
  }
}

// Writes the magic and version, then the bank for index 0 or the current state for any other
// index. The host gets a pointer into a member buffer, so the bytes hold only until the next
// GetChunk or SetChunk of the same kind; bank and state have separate buffers and do not overwrite
// each other.
intptr_t IPlugVST::GetChunk(int32_t index, void** data)
{
  if (!data)
    return 0;
  StateChunk& chunk = index == 0 ? mBankChunk : mStateChunk;
  chunk.Clear();
  chunk.Put(kChunkMagic);
  chunk.Put(kChunkVersion);
  bool ok;
  if (index != 0)
  {
    ok = SaveState(chunk);
  }
  else
  {
    // The bank is written from the slots, not from the live state, so the current slot has to take
    // that state first.
    ModifyCurrentPreset();
    ok = SerializePresets(chunk);
  }
  if (ok && chunk.Size() > 0)
  {
    *data = chunk.GetData();
    return chunk.Size();
  }
  return 0;
}

// Copies the host's bytes, looks for the header and loads either a whole bank or a single state.
// Returns 1 on success and 0 for a chunk that is refused.
intptr_t IPlugVST::SetChunk(int32_t index, intptr_t size, const void* data)
{
  if (!data || size < 0 || size > StateChunk::kMaxSize)
    return 0;
  StateChunk& chunk = index == 0 ? mBankChunk : mStateChunk;
  if (!chunk.Assign(data, static_cast<int>(size)))
    return 0;
  int position = 0;
  int32_t version = 0;
  int32_t magic = 0;
  // With the magic in place, reading starts at 8, after two 4-byte numbers, and a version that
  // cannot be read refuses the chunk. Without the magic, position and version both stay 0 and the
  // data is read from its first byte as having no header.
  if (chunk.Size() >= 4 && chunk.Get(magic, 0) >= 0 && magic == kChunkMagic)
    position = chunk.Get(version, 4) >= 0 ? 8 : -1;
  if (position < 0)
    return 0;
  // A bank request whose version is below kChunkVersion takes the other branch: it is read as one
  // state and stored in the current slot.
  if (index == 0 && version >= kChunkVersion)
  {
    // A refused bank leaves the measurement as it was before it.
    position = LoadOutsideStateWith([&]() { return UnserializePresets(chunk, position); });
  }
  else
  {
    position = LoadOutsideState(chunk, position);
    // A refused chunk leaves the measurement and the slot's stored state as they were.
    if (position >= 0)
      ModifyCurrentPreset();
  }
  if (position < 0)
    return 0;
  // Reached only after a successful load, so the controls are not refreshed for a refused chunk.
  SyncControlsToParams();
  return 1;
}

// Reads only type and numChannels, never the speakers, so the size of the host's array does not
// matter. A null pointer leaves that side as it is, and a channel count below 0 or above what the
// plug-in has returns 0.
intptr_t IPlugVST::SetSpeakerArrangement(const VstSpeakerArrangement* in,
                                         const VstSpeakerArrangement* out)
{
  if (in)
  {
    mHostSentArrangement = true;
    mInputArrangement.type = in->type;
    mInputArrangement.numChannels = in->numChannels;
    if (in->numChannels > NInChannels() || in->numChannels < 0)
      return 0;
    // Connects the first numChannels inputs and disconnects the rest: with 6 inputs and a host
    // count of 2, channels 0 and 1 are on and 2 to 5 are off.
    for (int i = 0; i < NInChannels(); ++i)
      SetConnection(true, i, i < in->numChannels);
    SetHostLayout(in->type);
  }
  if (out)
  {
    mOutputArrangement.type = out->type;
    mOutputArrangement.numChannels = out->numChannels;
    if (out->numChannels > NOutChannels() || out->numChannels < 0)
      return 0;
    for (int i = 0; i < NOutChannels(); ++i)
      SetConnection(false, i, i < out->numChannels);
  }
  return 1;
}

intptr_t IPlugVST::String2Parameter(int32_t index, const char* text)
{
  IParam* p = GetParam(index);
  if (!p)
    return 0;
  // A null text only asks whether the parameter accepts text; nothing is changed.
  if (!text)
    return 1;
  double value = 0.0;
  // A parameter with display texts takes only an exact, case-sensitive match, and an unknown word
  // leaves the value untouched. Other parameters are read as a number, and one shown with its sign
  // reversed is turned back: "12" is set as -12.
  if (p->NDisplayTexts() > 0)
  {
    bool found = false;
    for (int i = 0; i < p->NDisplayTexts() && !found; ++i)
    {
      double v = 0.0;
      const char* t = p->GetDisplayTextAtIdx(i, &v);
      if (t && std::strcmp(t, text) == 0)
      {
        value = v;
        found = true;
      }
    }
    if (!found)
      return 0;
  }
  else
  {
    value = std::atof(text);
    if (p->GetNegateDisplay())
      value = -value;
  }
  p->Set(value);
  UpdateControlsOf(index);
  ParamChanged(index, kParamChangeFromHost);
  return 1;
}

intptr_t IPlugVST::CanDo(const char* text)
{
  if (!text)
    return 0;
  if (!std::strcmp(text, "supportsViewDpiScaling") || !std::strcmp(text, "receiveVstTimeInfo"))
    return 1;
  if (!std::strcmp(text, "sendVstEvents") || !std::strcmp(text, "sendVstMidiEvent") ||
      !std::strcmp(text, "receiveVstEvents") || !std::strcmp(text, "receiveVstMidiEvent"))
    return DoesMIDI() ? 1 : 0;
  if (!std::strcmp(text, "hasCockosExtensions"))
  {
    // The flags add up, so a host that asks both questions sets bits 1 and 2, together 3.
    mCockosFlags |= 1;
    return kCockosAnswer;
  }
  if (!std::strcmp(text, "hasCockosViewAsConfig"))
  {
    mCockosFlags |= 2;
    return kCockosAnswer;
  }
  return 0;
}

// The index chooses the request: kVendorPreS sets the screen scale from opt, 7 formats opt as the
// text of parameter value, and 8 asks whether parameter value is of a type other than double.
intptr_t IPlugVST::VendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
  if (index == kVendorPreS)
  {
    if (value != kVendorAeCs)
      return 0;
    if (IGraphics* gui = GetGUI())
    {
      // The old scale is read before the new one is set, so the window is resized only when the
      // scale really changes; a host may repeat the same value.
      const float before = gui->GetScreenScale();
      gui->SetScreenScale(opt);
      if (before != opt)
        if (IGraphicsResize* resize = GetResizeControl())
          resize->ApplyWindowSize();
    }
    return 1;
  }
  if (index == 7)
  {
    if (!ptr)
      return 0;
    if (const IParam* p = GetParam(static_cast<int>(value)); p && value >= 0)
    {
      std::string text;
      p->GetDisplayForHost(opt, true, text);
      // The host's buffer is taken as 32 bytes, so at most 31 characters are written.
      CopyToHost(ptr, text.c_str(), 32);
    }
    return kVendorAnswer;
  }
  if (index == 8)
  {
    const IParam* p = value >= 0 && value < NParams() ? GetParam(static_cast<int>(value)) : nullptr;
    return p && p->Type() != kTypeDouble ? kVendorAnswer : 0;
  }
  return 0;
}

intptr_t IPlugVST::PinProperties(bool input, int32_t index, VstPinProperties* pin)
{
  const int count = input ? NInChannels() : NOutChannels();
  if (!pin || index < 0 || index >= count)
    return 0;
  pin->flags = kVstPinIsActive;
  // Marks the first channel of each full pair. With 3 channels only index 0 gets the stereo flag:
  // 1 is odd, and 2 has no partner after it.
  if (index % 2 == 0 && index < count - 1)
    pin->flags |= kVstPinIsStereo;
  const std::string& own = input ? GetInChannel(index)->label : GetOutChannel(index)->label;
  char label[kMaxLabelLen];
  if (!own.empty())
    std::snprintf(label, sizeof(label), "%s", own.c_str());
  else
    std::snprintf(label, sizeof(label), input ? "Input %d" : "Output %d", index + 1);
  // A channel's own label wins over the numbered one, which counts from 1: index 0 becomes "Input
  // 1" or "Output 1".
  CopyToHost(pin->label, label, kMaxLabelLen);
  return 1;
}
