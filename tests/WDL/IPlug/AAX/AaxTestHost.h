/*
 * Stands in for the host on both sides of the plug-in interface. The module is opened once and
 * started with the shared host services; the first call of Description that finds the registration
 * entry point then passes it a TestCollection, whose effect and component objects note each call
 * for tests to inspect. An Instance takes its creation and process procedures from those records,
 * so it needs the description to be read first, which its constructor triggers. After that the
 * plug-in gets its formats, rate and transport from the instance's own controller, whose public
 * fields a test may set directly. Descriptor objects belong to the object that created them, and
 * the raw pointers handed out stay valid as long as that owner lives.
 */
#pragma once
// A small AAX host of the tests over our own interface layer: loads the built module from its
// bundle with dlopen, reads its description into plain records, creates instances through the
// registered creation procedures and drives them as a host would (controller, transport,
// render contexts with their private data, chunks, the host processor and the GUI's view).
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WDL/IPlug/AAX/AaxInterface.h"

namespace aaxtest {

inline const char* ModulePath() { return VTR_AAX_MODULE; }

// The module's entry points, loaded once per test program and kept loaded.
struct Module
{
  // Stays null, along with every entry point below, when dlopen fails, so test a pointer before
  // calling through it.
  void* handle = nullptr;
  AAX_Result (*startup)(AAX_IHostServices*) = nullptr;
  AAX_Result (*shutdown)() = nullptr;
  AAX_Result (*registerPlugin)(AAX_ICollection*) = nullptr;
  AAX_Result (*registerComponent)(AAX_ICollection*) = nullptr;
  AAX_ProcPtr (*getClassFactory)(int32_t) = nullptr;
  AAX_Result (*canUnloadNow)() = nullptr;
  AAX_Result (*getSdkVersion)(uint64_t*) = nullptr;
};

// Records every assertion the plug-in reports.
class TestHostServices final : public AAX_IHostServices
{
public:
  AAX_Result HandleAssertFailure(const char* unit, const char* text) override
  {
    asserts.emplace_back(unit ? unit : "", text ? text : "");
    return AAX_SUCCESS;
  }
  std::vector<std::pair<std::string, std::string>> asserts;
};

// Being inline, the function yields the same static object in every source file of a test program.
// Startup and TestCollection::GetHostServices both hand it out, so asserts from either route
// collect in one list, which is not emptied between tests.
inline TestHostServices& HostServices()
{
  static TestHostServices services;
  return services;
}

// T is deduced from the Module field passed in, so the cast always matches that field's signature.
// An entry point the module doesn't export leaves the field null rather than failing here.
template <typename T>
void Bind(void* handle, T& fn, const char* name)
{
  fn = reinterpret_cast<T>(dlsym(handle, name));
}

inline Module& TheModule()
{
  static Module m = [] {
    Module mod;
    // RTLD_NOW resolves undefined functions at load, so a missing one makes dlopen fail here
    // instead of surfacing at a later call. RTLD_LOCAL keeps the module's symbols from resolving
    // references in libraries loaded afterwards.
    mod.handle = dlopen(ModulePath(), RTLD_NOW | RTLD_LOCAL);
    if (!mod.handle)
      return mod;
    Bind(mod.handle, mod.startup, "ACFStartup");
    Bind(mod.handle, mod.shutdown, "ACFShutdown");
    Bind(mod.handle, mod.registerPlugin, "ACFRegisterPlugin");
    Bind(mod.handle, mod.registerComponent, "ACFRegisterComponent");
    Bind(mod.handle, mod.getClassFactory, "ACFGetClassFactory");
    Bind(mod.handle, mod.canUnloadNow, "ACFCanUnloadNow");
    Bind(mod.handle, mod.getSdkVersion, "ACFGetSDKVersion");
    // Startup runs inside the static's initialiser, so it happens once and before any caller can
    // reach registerPlugin through the returned Module.
    if (mod.startup)
      mod.startup(&HostServices());
    return mod;
  }();
  return m;
}

// ---- The description, as plain records ----

struct FieldRecord
{
  // The member order matters because records are built with positional braces: {"midi", field,
  // type, name, mask} fills the first five, while {"audio-in", field} leaves nodeType at -1 and
  // mask at 0.
  std::string kind;  // "audio-in", "audio-out", "buffer-length", "midi", "private", "meters"
  int32_t field = -1;
  int32_t nodeType = -1;
  std::string name = std::string();
  uint32_t mask = 0;
  // Holds the size argument for a "private" record and the count argument for a "meters" record;
  // it stays 0 for the other kinds.
  int32_t size = 0;
};

class TestPropertyMap final : public AAX_IPropertyMap
{
public:
  AAX_Result AddProperty(int32_t property, int32_t value) override
  {
    properties.emplace_back(property, value);
    return AAX_SUCCESS;
  }
  // The value of a property (-1 when absent).
  int64_t Get(int32_t property) const
  {
    // The first match in insertion order wins: after AddProperty(5, 1) and AddProperty(5, 2),
    // Get(5) returns 1, and both pairs remain in properties. A stored -1 reads like an absent
    // property, so search properties directly to tell them apart.
    for (const auto& [p, v] : properties)
      if (p == property)
        return v;
    return -1;
  }
  std::vector<std::pair<int32_t, int32_t>> properties;
};

class TestComponent final : public AAX_IComponentDescriptor
{
public:
  AAX_Result Clear() override
  {
    // Only the field records go; property maps and the process procedure are kept, so map pointers
    // given out earlier stay valid.
    fields.clear();
    cleared = true;
    return AAX_SUCCESS;
  }
  AAX_Result AddAudioIn(int32_t field) override { return Add({"audio-in", field}); }
  AAX_Result AddAudioOut(int32_t field) override { return Add({"audio-out", field}); }
  AAX_Result AddAudioBufferLength(int32_t field) override { return Add({"buffer-length", field}); }
  AAX_Result AddMIDINode(int32_t field, int32_t type, const char* name, uint32_t mask) override
  {
    return Add({"midi", field, type, name ? name : "", mask});
  }
  AAX_Result AddPrivateData(int32_t field, int32_t size) override
  {
    FieldRecord r{"private", field};
    r.size = size;
    return Add(r);
  }
  AAX_Result AddMeters(int32_t field, const AAX_CTypeID*, int32_t count) override
  {
    FieldRecord r{"meters", field};
    r.size = count;
    return Add(r);
  }
  AAX_IPropertyMap* NewPropertyMap() override
  {
    // Each map has its own heap allocation, so growth of the vector doesn't move it and the
    // returned pointer holds.
    maps.push_back(std::make_unique<TestPropertyMap>());
    return maps.back().get();
  }
  AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* map, AAX_ProcPtr init,
                                   AAX_ProcPtr background) override
  {
    process = proc;
    // The downcast relies on the map having come from a TestComponent's NewPropertyMap. A second
    // call replaces the procedure, the map and the flag.
    properties = static_cast<TestPropertyMap*>(map);
    hasInitOrBackground = init || background;
    return AAX_SUCCESS;
  }
  // Finds the first record with this field index, or null. The pointer refers into the vector, so
  // a later Add or Clear can invalidate it.
  const FieldRecord* Field(int32_t index) const
  {
    for (const FieldRecord& f : fields)
      if (f.field == index)
        return &f;
    return nullptr;
  }

  std::vector<FieldRecord> fields;
  std::vector<std::unique_ptr<TestPropertyMap>> maps;
  AAX_CProcessProc process = nullptr;
  TestPropertyMap* properties = nullptr;
  bool hasInitOrBackground = false;
  bool cleared = false;

private:
  AAX_Result Add(const FieldRecord& r)
  {
    fields.push_back(r);
    return AAX_SUCCESS;
  }
};

class TestEffect final : public AAX_IEffectDescriptor
{
public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override
  {
    // Creating and adding are recorded apart: owned holds each component made, components only
    // those passed to AddComponent, in that order.
    owned.push_back(std::make_unique<TestComponent>());
    return owned.back().get();
  }
  AAX_Result AddComponent(AAX_IComponentDescriptor* c) override
  {
    components.push_back(static_cast<TestComponent*>(c));
    return AAX_SUCCESS;
  }
  AAX_Result AddName(const char* name) override
  {
    // The name is recorded even when the call then reports failure, so a test can see what was
    // attempted.
    names.emplace_back(name);
    return failNames ? AAX_ERROR_NULL_OBJECT : AAX_SUCCESS;
  }
  AAX_Result AddCategory(uint32_t category) override
  {
    categories.push_back(category);
    return AAX_SUCCESS;
  }
  AAX_Result AddProcPtr(AAX_ProcPtr proc, int32_t id) override
  {
    // The order list keeps repeats while the map keeps the last procedure for an id: adding id 7
    // twice gives two entries in procOrder and one in procs.
    procOrder.push_back(id);
    procs[id] = proc;
    return AAX_SUCCESS;
  }
  std::vector<std::unique_ptr<TestComponent>> owned;
  std::vector<TestComponent*> components;
  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  std::vector<int32_t> procOrder;
  std::map<int32_t, AAX_ProcPtr> procs;
  bool failNames = false;  // AddName fails
};

class TestCollection final : public AAX_ICollection
{
public:
  AAX_IEffectDescriptor* NewDescriptor() override
  {
    owned.push_back(std::make_unique<TestEffect>());
    // The flag is copied at creation, so set it on the collection before registration; changing it
    // later doesn't reach existing effects.
    owned.back()->failNames = failNames;
    return owned.back().get();
  }
  AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* e) override
  {
    effects.emplace_back(id, static_cast<TestEffect*>(e));
    return AAX_SUCCESS;
  }
  AAX_Result SetManufacturerName(const char* name) override
  {
    // A list rather than a single string, so repeated calls remain visible.
    manufacturer.push_back(name);
    return AAX_SUCCESS;
  }
  AAX_Result AddPackageName(const char* name) override
  {
    packageNames.emplace_back(name);
    return AAX_SUCCESS;
  }
  AAX_Result SetPackageVersion(uint32_t v) override
  {
    version = v;
    return AAX_SUCCESS;
  }
  AAX_IHostServices* GetHostServices() override { return &HostServices(); }

  std::vector<std::unique_ptr<TestEffect>> owned;
  std::vector<std::pair<std::string, TestEffect*>> effects;
  std::vector<std::string> manufacturer;
  std::vector<std::string> packageNames;
  uint32_t version = 0;
  bool failNames = false;  // the effects' AddName fails
};

// The module's description, read once.
inline TestCollection& Description()
{
  static TestCollection collection;
  static bool done = false;
  // If the entry point is missing, done stays false and the collection comes back empty. Otherwise
  // done is set before the call, so a registration that fails is not tried again.
  if (!done && TheModule().registerPlugin)
  {
    done = true;
    collection.effects.clear();
    TheModule().registerPlugin(&collection);
  }
  return collection;
}

// ---- Instance-side host objects ----

class TestTransport final : public AAX_ITransport
{
public:
  AAX_Result GetCurrentNativeSampleLocation(int64_t* v) const override { return Answer(v, sample); }
  AAX_Result GetCurrentTimelineSampleLocation(int64_t* v) const override { return Answer(v, timeline); }
  AAX_Result GetCurrentTempo(double* v) const override { return Answer(v, tempo); }
  AAX_Result GetCurrentMeter(int32_t* n, int32_t* d) const override
  {
    if (fail)
      return AAX_ERROR_NULL_OBJECT;
    *n = numerator;
    *d = denominator;
    return AAX_SUCCESS;
  }
  AAX_Result IsTransportPlaying(bool* v) const override { return Answer(v, playing); }
  AAX_Result GetCurrentTickPosition(int64_t* v) const override { return Answer(v, ticks); }
  AAX_Result GetCurrentLoopPosition(bool* l, int64_t* s, int64_t* e) const override
  {
    if (fail)
      return AAX_ERROR_NULL_OBJECT;
    *l = looping;
    *s = loopStart;
    *e = loopEnd;
    return AAX_SUCCESS;
  }
  // These values change only when a test assigns them; Render doesn't advance the position between
  // buffers.
  int64_t sample = 0, timeline = 0, ticks = 0, loopStart = 0, loopEnd = 0;
  double tempo = 120.0;
  int32_t numerator = 4, denominator = 4;
  // Setting fail makes every getter return an error and leave its outputs untouched.
  bool playing = true, looping = false, fail = false;

private:
  // T is deduced from both arguments, so a field must have exactly the type its getter reports,
  // such as int64_t for sample.
  template <typename T>
  AAX_Result Answer(T* out, T value) const
  {
    if (fail || !out)
      return AAX_ERROR_NULL_OBJECT;
    *out = value;
    return AAX_SUCCESS;
  }
};

class TestController final : public AAX_IController
{
public:
  AAX_Result GetEffectHostName(char* name, int32_t size) const override
  {
    // Writes at most size bytes including the terminator, so a longer name is cut: with size 8,
    // "Vantrel AAX" becomes "Vantrel".
    std::snprintf(name, static_cast<size_t>(size), "%s", hostName.c_str());
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(int32_t* f) const override
  {
    *f = inputFormat;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(int32_t* f) const override
  {
    *f = outputFormat;
    return AAX_SUCCESS;
  }
  AAX_Result GetSampleRate(double* r) const override
  {
    *r = rate;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override
  {
    latency = samples;
    return AAX_SUCCESS;
  }
  AAX_ITransport* GetTransport() override { return &transport; }

  std::string hostName = "Vantrel AAX Test Host";
  int32_t inputFormat = AAX_eStemFormat_Stereo;
  int32_t outputFormat = AAX_eStemFormat_Stereo;
  double rate = 48000.0;
  // The last latency reported by the plug-in.
  int32_t latency = 0;
  TestTransport transport;
};

// Gives the object back through its own Release instead of delete, as its lifetime is governed by
// the interface's reference count.
template <typename T>
struct Releaser
{
  void operator()(T* object) const
  {
    if (object)
      object->Release();
  }
};
// Takes over the reference it is given without adding one.
template <typename T>
using Owned = std::unique_ptr<T, Releaser<T>>;

// One plug-in instance: created through the description's procedure, initialised with its own
// controller, rendered through the component's process procedure with a context of its own.
class Instance
{
public:
  // Uses the first registered effect and its first component. The controller is filled in before
  // Initialize, since the plug-in may query it there. An early return leaves initResult at -1,
  // which makes Ok false. The plug-in and the context hold addresses of this object's members, so
  // an Instance must stay where it was built.
  explicit Instance(int32_t inputFormat = AAX_eStemFormat_Stereo, int32_t outputFormat = AAX_eStemFormat_Stereo,
                    const std::string& hostName = "Vantrel AAX Test Host")
  {
    controller.inputFormat = inputFormat;
    controller.outputFormat = outputFormat;
    controller.hostName = hostName;
    TestEffect* effect = Description().effects.empty() ? nullptr : Description().effects.front().second;
    // count comes first because operator[] on the map would insert a null procedure for a missing
    // id.
    if (!effect || !effect->procs.count(AAX_eProcPtrID_Create_EffectParameters))
      return;
    auto create = reinterpret_cast<AAX_CreateEffectParametersProc>(effect->procs[AAX_eProcPtrID_Create_EffectParameters]);
    params.reset(create());
    if (!params)
      return;
    initResult = params->Initialize(&controller);
    // The context's private data, filled by the plug-in.
    params->ResetFieldData(AAX_eField_PrivateData, privateData, sizeof(privateData));
    context.mPrivateData = privateData;
    context.mTransport = &controller.transport;
    process = effect->components.empty() ? nullptr : effect->components.front()->process;
  }

  // Check this before using the other methods, which call through params and process without
  // testing them.
  bool Ok() const { return params && initResult == AAX_SUCCESS && process; }
  AAX_IEffectParameters* Params() const { return params.get(); }

  // Renders one buffer of frames: inputs and outputs one float buffer per channel.
  void Render(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, int32_t frames)
  {
    // The pointer tables are rebuilt on each call because the caller's vectors may differ. Every
    // channel needs at least frames samples. No channel count goes into the context here, so pass
    // as many vectors as the formats given to the constructor call for.
    inPtrs.clear();
    outPtrs.clear();
    for (auto& c : inputs)
      inPtrs.push_back(c.data());
    for (auto& c : outputs)
      outPtrs.push_back(c.data());
    length = frames;
    // With no channels the table pointer is null instead of pointing to an empty array.
    context.mInputs = inPtrs.empty() ? nullptr : inPtrs.data();
    context.mOutputs = outPtrs.empty() ? nullptr : outPtrs.data();
    context.mBufferLength = &length;
    AAX_SIPlugContext* batch[1] = {&context};
    // The batch is a begin and end pair, the end being one past the last context; here it spans a
    // single instance.
    process(batch, batch + 1);
  }

  // The chunk as the host saves it (empty on failure; result in *result).
  std::vector<uint8_t> GetChunk(AAX_Result* result = nullptr)
  {
    AAX_CTypeID id = 0;
    uint32_t size = 0;
    params->GetChunkIDFromIndex(0, &id);
    params->GetChunkSize(id, &size);
    std::vector<uint8_t> storage(AAX_ChunkAllocationSize(size));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    // fSize carries the announced size into the call and is read back afterwards as the length
    // actually written. If 100 is announced and the plug-in sets 80, 80 bytes are returned. Only
    // the payload is returned, without the record's header, ready for SetChunk or Compare.
    chunk->fSize = static_cast<int32_t>(size);
    const AAX_Result r = params->GetChunk(id, chunk);
    if (result)
      *result = r;
    if (r != AAX_SUCCESS)
      return {};
    return std::vector<uint8_t>(chunk->fData, chunk->fData + chunk->fSize);
  }
  // A chunk record of the bytes (the host's allocation holds exactly them).
  static std::vector<uint8_t> ChunkRecord(const std::vector<uint8_t>& bytes, AAX_CTypeID id)
  {
    // The vector starts zeroed, so header fields not set below are 0.
    std::vector<uint8_t> storage(AAX_ChunkAllocationSize(bytes.size()));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    chunk->fSize = static_cast<int32_t>(bytes.size());
    chunk->fChunkID = id;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
      std::memcpy(chunk->fData, bytes.data(), bytes.size());
    return storage;
  }
  AAX_CTypeID ChunkId() const
  {
    AAX_CTypeID id = 0;
    params->GetChunkIDFromIndex(0, &id);
    return id;
  }
  // Wraps the payload under the plug-in's own chunk id, so the output of GetChunk can be fed
  // straight back.
  AAX_Result SetChunk(const std::vector<uint8_t>& bytes)
  {
    std::vector<uint8_t> storage = ChunkRecord(bytes, ChunkId());
    return params->SetChunk(ChunkId(), reinterpret_cast<AAX_SPlugInChunk*>(storage.data()));
  }
  // The id is the caller's choice, so a test can also offer a chunk under a foreign one. The
  // answer starts as false, so a call that leaves it unwritten counts as different.
  bool Compare(const std::vector<uint8_t>& bytes, AAX_CTypeID id)
  {
    std::vector<uint8_t> storage = ChunkRecord(bytes, id);
    bool equal = false;
    params->CompareActiveChunk(reinterpret_cast<AAX_SPlugInChunk*>(storage.data()), &equal);
    return equal;
  }

  TestController controller;
  AAX_SIPlugContext context;

private:
  // Declared after controller and context, so it is released before they are destroyed and the
  // plug-in can still reach its controller while shutting down.
  Owned<AAX_IEffectParameters> params;
  AAX_Result initResult = -1;
  AAX_CProcessProc process = nullptr;
  // Must keep its address, as the context points to it from construction on; the plug-in fills it
  // through ResetFieldData.
  alignas(8) unsigned char privateData[8] = {};
  std::vector<float*> inPtrs;
  std::vector<float*> outPtrs;
  // A member rather than a local, since the context keeps a pointer to it after Render returns.
  int32_t length = 0;
};

}  // namespace aaxtest
