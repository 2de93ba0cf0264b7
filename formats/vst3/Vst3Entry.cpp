// The module's entry points and its plug-in factory: one audio effect class, whose instances
// are the meter on the VST3 format class. This file is compiled with the VST3 meter build.
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "VantrelVersion.h"
#include "formats/vst3/Vst3Abi.h"
#include "meter/Vantrel_Loudness_Meter.h"

using namespace vst3;

namespace
{

constexpr const char* kFactoryVendor = "Vantrel";
constexpr const char* kFactoryUrl = "https://www.vantrel.example";
constexpr const char* kFactoryEmail = "support@vantrel.example";
constexpr const char* kClassName = "Vantrel Loudness Meter 2";
constexpr const char* kSubCategories = "Fx|Analyzer";
// The class version hosts show and compare: the build's own version text.
constexpr const char* kClassVersion = kPlugVersionText;
constexpr const char* kSdkVersion = "VST 3.7.4";

// The class id: the words 0xF2AEE70D, 0x00DE4F4E, the maker code and the unique id in the
// layout the plug-in has always had on every platform (the first word and the two halves of the
// second little-endian, the last two words most significant byte first), so hosts and saved
// projects see the same id everywhere.
struct ClassId
{
  // Wrapped in a struct because a function cannot return a plain array; this lets MakeClassId
  // build the sixteen bytes at compile time.
  char bytes[16];
};
constexpr ClassId MakeClassId()
{
  const uint32_t w1 = 0xF2AEE70D, w2 = 0x00DE4F4E;
  const uint32_t w3 = static_cast<uint32_t>(kPlugSecondId), w4 = static_cast<uint32_t>(kPlugUniqueId);
  ClassId id{};
  for (int i = 0; i < 4; ++i)
    id.bytes[i] = static_cast<char>((w1 >> (8 * i)) & 0xFF);
  // The second word goes in as two halves, upper half first, each with its low byte first:
  // 0x00DE4F4E becomes DE 00 4E 4F. The first word is reversed whole: 0xF2AEE70D becomes 0D E7 AE
  // F2.
  id.bytes[4] = static_cast<char>((w2 >> 16) & 0xFF);
  id.bytes[5] = static_cast<char>((w2 >> 24) & 0xFF);
  id.bytes[6] = static_cast<char>(w2 & 0xFF);
  id.bytes[7] = static_cast<char>((w2 >> 8) & 0xFF);
  for (int i = 0; i < 4; ++i)
  {
    id.bytes[8 + i] = static_cast<char>((w3 >> (24 - 8 * i)) & 0xFF);
    id.bytes[12 + i] = static_cast<char>((w4 >> (24 - 8 * i)) & 0xFF);
  }
  return id;
}
constexpr ClassId kClassId = MakeClassId();
// Spot checks from each part that the build can test: a changed code or byte order stops
// compilation instead of giving hosts a different id.
static_assert(static_cast<unsigned char>(kClassId.bytes[0]) == 0x0D && kClassId.bytes[8] == 'd' &&
              kClassId.bytes[11] == 'K' && kClassId.bytes[12] == 'a' && kClassId.bytes[15] == 'K');

// A new meter object, or null when construction fails; never throws.
FUnknown* CreatePluginInstance()
{
  // Shared by every call, so two host threads creating instances construct their meters one after
  // the other.
  static std::mutex constructionLock;
  try
  {
    std::lock_guard<std::mutex> lock(constructionLock);
    auto* meter = new Vantrel_Loudness_Meter();
    // The reference the meter is created with passes to the caller, which has to release it.
    return static_cast<IAudioProcessor*>(meter);
  }
  catch (...)
  {
    return nullptr;
  }
}

// Lives on the heap and is counted by reference. GetPluginFactory creates it or shares the running
// one, and the last release deletes it.
class PluginFactory final : public IPluginFactory3
{
public:
  tresult queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    *obj = nullptr;
    if (SameUid(iid, kFUnknownIid) || SameUid(iid, kIPluginFactoryIid) || SameUid(iid, kIPluginFactory2Iid) ||
        SameUid(iid, kIPluginFactory3Iid))
    {
      addRef();
      *obj = static_cast<IPluginFactory3*>(this);
      return kResultOk;
    }
    return kNoInterface;
  }
  // fetch_add returns the count before the addition, hence the + 1.
  uint32_t addRef() override { return mRefCount.fetch_add(1) + 1; }
  uint32_t release() override;

  tresult getFactoryInfo(PFactoryInfo* info) override
  {
    if (!info)
      return kInvalidArgument;
    // Zeroed first, so fields and text tails not written below reach the host as zeros rather than
    // as whatever its buffer held.
    std::memset(info, 0, sizeof(*info));
    CopyInto(info->vendor, 64, kFactoryVendor);
    CopyInto(info->url, 256, kFactoryUrl);
    CopyInto(info->email, 128, kFactoryEmail);
    info->flags = kUnicode;
    return kResultOk;
  }
  int32_t countClasses() override { return 1; }
  tresult getClassInfo(int32_t index, PClassInfo* info) override
  {
    // countClasses reports one class, so 0 is the only valid index; negative ones are refused here
    // too.
    if (!info || index != 0)
      return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, kClassId.bytes, 16);
    info->cardinality = kManyInstances;
    CopyInto(info->category, 32, kVstAudioEffectClass);
    CopyInto(info->name, 64, kClassName);
    return kResultOk;
  }
  tresult getClassInfo2(int32_t index, PClassInfo2* info) override
  {
    if (!info || index != 0)
      return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, kClassId.bytes, 16);
    info->cardinality = kManyInstances;
    CopyInto(info->category, 32, kVstAudioEffectClass);
    CopyInto(info->name, 64, kClassName);
    info->classFlags = kSimpleModeSupported;
    CopyInto(info->subCategories, 128, kSubCategories);
    CopyInto(info->vendor, 64, "");
    CopyInto(info->version, 64, kClassVersion);
    CopyInto(info->sdkVersion, 64, kSdkVersion);
    return kResultOk;
  }
  // Gives the same description as getClassInfo2, with name, vendor, version and SDK version as
  // wide text; the id, category and subcategories stay narrow. A change to one belongs in the
  // other.
  tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override
  {
    if (!info || index != 0)
      return kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, kClassId.bytes, 16);
    info->cardinality = kManyInstances;
    CopyInto(info->category, 32, kVstAudioEffectClass);
    WidenInto(info->name, 64, kClassName);
    info->classFlags = kSimpleModeSupported;
    CopyInto(info->subCategories, 128, kSubCategories);
    WidenInto(info->vendor, 64, "");
    WidenInto(info->version, 64, kClassVersion);
    WidenInto(info->sdkVersion, 64, kSdkVersion);
    return kResultOk;
  }
  tresult createInstance(const char* cid, const char* iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    *obj = nullptr;
    // The id is sixteen raw bytes that may include zeros (the sixth is 00), so it is compared with
    // memcmp and not as a string.
    if (!cid || !iid || std::memcmp(cid, kClassId.bytes, 16) != 0)
      return kNoInterface;
    FUnknown* instance = CreatePluginInstance();
    if (!instance)
      return kResultFalse;
    // On success queryInterface adds the host's own reference, and the release below drops the one
    // from creation. On failure that release drops the only reference, so the meter does not leak.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    return result == kResultOk ? kResultOk : kNoInterface;
  }
  tresult setHostContext(FUnknown* context) override
  {
    // The new context is referenced before the old one is released: if the host passes the same
    // object again, its count cannot touch zero in between. Null just drops the current context.
    if (context)
      context->addRef();
    if (mHostContext)
      mHostContext->release();
    mHostContext = context;
    return kResultOk;
  }

private:
  // Private, so the factory can only be destroyed through release.
  ~PluginFactory()
  {
    if (mHostContext)
      mHostContext->release();
  }
  // Starts at 1, the reference that belongs to the caller of GetPluginFactory.
  std::atomic<uint32_t> mRefCount{1};
  FUnknown* mHostContext = nullptr;
};

std::mutex gFactoryLock;
// Not a counted reference: it lets later calls find the living factory, and release clears it
// before deleting the object. Guarded by gFactoryLock.
PluginFactory* gFactory = nullptr;
int gModuleEntries = 0;

uint32_t PluginFactory::release()
{
  // Held from the decrement to the delete, so GetPluginFactory cannot pick up a factory whose
  // count has just reached zero. The mutex is a global, not a member, so unlocking it after the
  // delete is valid.
  std::lock_guard<std::mutex> lock(gFactoryLock);
  const uint32_t left = mRefCount.fetch_sub(1) - 1;
  if (left == 0)
  {
    if (gFactory == this)
      gFactory = nullptr;
    delete this;
  }
  return left;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  if (gFactory)
  {
    // Each call hands out one reference: two calls leave the count at 2, and the second release
    // deletes the factory.
    gFactory->addRef();
    return gFactory;
  }
  // When memory runs out this stays null and the host gets null; a later call tries again.
  gFactory = new (std::nothrow) PluginFactory();
  return gFactory;
}

__attribute__((visibility("default"))) bool ModuleEntry(void*)
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  ++gModuleEntries;
  return true;
}

__attribute__((visibility("default"))) bool ModuleExit()
{
  std::lock_guard<std::mutex> lock(gFactoryLock);
  // An exit without a matching entry leaves the count at 0 instead of making it negative, and
  // still reports success.
  if (gModuleEntries > 0)
    --gModuleEntries;
  return true;
}

}  // extern "C"
