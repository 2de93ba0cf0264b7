// The module's entry points. This file is compiled with the meter build of this deliverable,
// so it constructs the meter class itself on the VST2 format class.
#include <cstdint>

#include "formats/vst2/IPlugVST.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/MeterFactory.h"

using vst2::AEffect;
using vst2::HostCallback;

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host)
{
  // Every construction in the process is serialised (the lock exists before any entry call).
  ScopedCriticalSection lock(&MeterConstructionLock());
  Vantrel_Loudness_Meter* meter = nullptr;
  try
  {
    IPlugVSTInstanceInfo info;
    info.hostCallback = host;
    meter = new Vantrel_Loudness_Meter(info);
  }
  catch (...)
  {
    return nullptr;
  }
  meter->CreateDefaultPreset(nullptr, meter->NPresets());
  AEffect* effect = meter->GetAEffect();
  if (effect->numPrograms <= 0)
    effect->numPrograms = 1;
  return effect;
}

// Older hosts look the entry up as "main". A library run as a program gets a small integer
// here instead of a callback: nothing is built then.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMainLegacy(HostCallback host)
    __asm__("main");
extern "C" AEffect* VSTPluginMainLegacy(HostCallback host)
{
  if (reinterpret_cast<uintptr_t>(host) < 0xFF)
    return nullptr;
  return VSTPluginMain(host);
}
