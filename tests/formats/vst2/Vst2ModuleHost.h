#pragma once
// A small VST2 host of the tests: loads the built module with dlopen, finds its entry points and
// drives one instance through our own interface declarations, answering the plug-in's calls
// from a host callback that records them.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/vst2/VstAbi.h"

namespace vst2test {

using EntryProc = vst2::AEffect* (*)(vst2::HostCallback);

inline const char* ModulePath() { return VTR_BINARY_DIR "/vst/Vantrel Loudness Meter 2.so"; }

// The module, loaded once per test program and kept loaded.
inline void* Module()
{
  static void* handle = dlopen(ModulePath(), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

inline EntryProc Entry(const char* name)
{
  void* m = Module();
  return m ? reinterpret_cast<EntryProc>(dlsym(m, name)) : nullptr;
}

// What the test host answers and what it saw.
struct HostState
{
  std::string product = "Vantrel Loader Test";
  intptr_t vendorVersion = 10203;
  bool giveTime = false;
  vst2::VstTimeInfo time{};
  std::vector<int32_t> opcodes;
  std::vector<vst2::VstMidiEvent> midiBack;
};

inline HostState*& CurrentHost()
{
  static HostState* host = nullptr;
  return host;
}

inline intptr_t TestHostCallback(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
  HostState* host = CurrentHost();
  if (!host)
    return opcode == vst2::audioMasterVersion ? vst2::kVstVersion : 0;
  host->opcodes.push_back(opcode);
  switch (opcode)
  {
    case vst2::audioMasterVersion:
      return vst2::kVstVersion;
    case vst2::audioMasterGetProductString:
      std::snprintf(static_cast<char*>(ptr), 64, "%s", host->product.c_str());
      return 1;
    case vst2::audioMasterGetVendorVersion:
      return host->vendorVersion;
    case vst2::audioMasterGetTime:
      return host->giveTime ? reinterpret_cast<intptr_t>(&host->time) : 0;
    case vst2::audioMasterProcessEvents:
    {
      const auto* events = static_cast<const vst2::VstEvents*>(ptr);
      for (int32_t i = 0; i < events->numEvents; ++i)
        if (events->events[i]->type == vst2::kVstMidiType)
          host->midiBack.push_back(*reinterpret_cast<const vst2::VstMidiEvent*>(events->events[i]));
      return 1;
    }
    default:
      return 0;
  }
}

// One plug-in instance: created with the entry point, opened, prepared for 48 kHz (or `rate`)
// and 512-frame blocks and resumed; closed by the destructor.
class Instance
{
public:
  explicit Instance(HostState& host, bool open = true, float rate = 48000.0f) : mHost(host)
  {
    CurrentHost() = &mHost;
    if (EntryProc entry = Entry("VSTPluginMain"))
      mEffect = entry(&TestHostCallback);
    if (!mEffect || !open)
      return;
    Call(vst2::effOpen);
    Call(vst2::effSetSampleRate, 0, 0, nullptr, rate);
    Call(vst2::effSetBlockSize, 0, 512);
    Call(vst2::effMainsChanged, 0, 1);
  }
  ~Instance()
  {
    if (mEffect)
    {
      CurrentHost() = &mHost;
      Call(vst2::effMainsChanged, 0, 0);
      Call(vst2::effClose);
    }
    CurrentHost() = nullptr;
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  vst2::AEffect* Effect() const { return mEffect; }
  intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                float opt = 0.0f)
  {
    CurrentHost() = &mHost;
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
  }
  std::string Text(int32_t opcode, int32_t index = 0)
  {
    char buffer[256];
    std::memset(buffer, 'x', sizeof(buffer));
    buffer[255] = '\0';
    Call(opcode, index, 0, buffer);
    return buffer;
  }
  // Input and output speaker arrangements of n channels.
  intptr_t SetChannels(int32_t type, int32_t n)
  {
    vst2::VstSpeakerArrangement in{}, out{};
    in.type = out.type = type;
    in.numChannels = out.numChannels = n;
    return Call(vst2::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
  }
  // A copy of a chunk (index 0 bank, 1 program).
  std::vector<uint8_t> GetChunk(int32_t index)
  {
    void* data = nullptr;
    const intptr_t size = Call(vst2::effGetChunk, index, 0, &data);
    if (size <= 0 || !data)
      return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
  }
  intptr_t SetChunk(int32_t index, const std::vector<uint8_t>& bytes)
  {
    return Call(vst2::effSetChunk, index, static_cast<intptr_t>(bytes.size()),
                const_cast<uint8_t*>(bytes.data()));
  }

private:
  HostState& mHost;
  vst2::AEffect* mEffect = nullptr;
};

}  // namespace vst2test
