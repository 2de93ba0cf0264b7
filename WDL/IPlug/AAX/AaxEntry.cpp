// The module's entry points: the only symbols the module exports.
#include "WDL/IPlug/AAX/IPlugAAX.h"

// Exposes the module to a host through C-linkage functions. Startup and shutdown set and clear the
// shared host-services pointer, registration describes the plug-in into the host's collection, and
// the class factory hands out the procedures that create its objects. The live-object count
// decides whether the module may be unloaded.
#define VTR_AAX_EXPORT extern "C" __attribute__((visibility("default")))

VTR_AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* services)
{
  AaxHostServices() = services;
  return AAX_SUCCESS;
}

VTR_AAX_EXPORT AAX_Result ACFShutdown()
{
  AaxHostServices() = nullptr;
  return AAX_SUCCESS;
}

VTR_AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection)
{
  try
  {
    return DescribeAaxPlugin(collection);
  }
  catch (...)
  {
    // Exceptions must not cross the C interface into the host, so each one becomes an error code.
    return AAX_ERROR_NULL_OBJECT;
  }
}

VTR_AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_ICollection* collection)
{
  return ACFRegisterPlugin(collection);
}

VTR_AAX_EXPORT AAX_ProcPtr ACFGetClassFactory(int32_t procId)
{
  switch (procId)
  {
    case AAX_eProcPtrID_Create_EffectParameters:
      // The host has to cast the pointer back to the creation type of this id before calling it.
      return reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateEffectParameters);
    case AAX_eProcPtrID_Create_EffectGUI:
      return reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateEffectGUI);
    case AAX_eProcPtrID_Create_HostProcessor:
      return reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateHostProcessor);
    default:
      return nullptr;
  }
}

VTR_AAX_EXPORT AAX_Result ACFCanUnloadNow()
{
  return IPlugAAX::LiveObjects().load() == 0 ? 0 : 1;
}

VTR_AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version)
{
  if (!version)
    return AAX_ERROR_NULL_OBJECT;
  *version = AAX_kInterfaceVersion;
  return AAX_SUCCESS;
}
