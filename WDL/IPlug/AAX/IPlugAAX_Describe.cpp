// The plug-in description a host reads when it scans the module: one effect, one component per
// pair of stem formats of the channel-I/O list, and the wrapper's creation procedures.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "WDL/IPlug/AAX/IPlugAAX.h"

namespace {

// Two names in one string: AddEachName cuts it at the newline, so the effect and the package each
// get "Vantrel Loudness Meter 2" and then "VTR 2".
constexpr const char* kEffectNames = "Vantrel Loudness Meter 2\nVTR 2";
constexpr const char* kManufacturerNames = "Vantrel";
constexpr const char* kEffectId = "com.Vantrel.aax.Vantrel-Loudness-Meter-2";
constexpr uint32_t kPackageVersion = 0x0002050F;
// 26 + 26 + 10 = 62 characters. The divisor 62 in PluginIdTable and MakeAaxPluginId has to match
// this length, and reordering the characters changes the ids.
constexpr const char* kIdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The order of the rows matters: DescribedPairs walks them from top to bottom and PluginIdTable
// makes its codes from the position of a pair, so inserting or moving a row changes the ids of the
// pairs behind it. Several formats may share a channel count.
constexpr AaxStemFormatEntry kStemFormats[] = {
    {-100, AAX_eStemFormat_None, 0},    {0, AAX_eStemFormat_Mono, 1},       {1, AAX_eStemFormat_Stereo, 2},
    {2, AAX_eStemFormat_LCR, 3},        {3, AAX_eStemFormat_LCRS, 4},       {4, AAX_eStemFormat_Quad, 4},
    {5, AAX_eStemFormat_5_0, 5},        {6, AAX_eStemFormat_5_1, 6},        {7, AAX_eStemFormat_6_0, 6},
    {8, AAX_eStemFormat_6_1, 7},        {9, AAX_eStemFormat_7_0_SDDS, 7},   {10, AAX_eStemFormat_7_1_SDDS, 8},
    {11, AAX_eStemFormat_7_0_DTS, 7},   {12, AAX_eStemFormat_7_1_DTS, 8},   {20, AAX_eStemFormat_7_0_2, 9},
    {13, AAX_eStemFormat_7_1_2, 10},    {21, AAX_eStemFormat_5_0_2, 7},     {22, AAX_eStemFormat_5_1_2, 8},
    {23, AAX_eStemFormat_5_0_4, 9},     {24, AAX_eStemFormat_5_1_4, 10},    {25, AAX_eStemFormat_7_0_4, 11},
    {26, AAX_eStemFormat_7_1_4, 12},    {35, AAX_eStemFormat_7_0_6, 13},    {36, AAX_eStemFormat_7_1_6, 14},
    {27, AAX_eStemFormat_9_0_4, 13},    {28, AAX_eStemFormat_9_1_4, 14},    {29, AAX_eStemFormat_9_0_6, 15},
    {30, AAX_eStemFormat_9_1_6, 16},
};
static_assert(sizeof(kStemFormats) / sizeof(kStemFormats[0]) == 28);

// The stem-format pairs of the channel-I/O list, in the order the description walks them.
struct FormatPair
{
  int32_t input;
  int32_t output;
};
// Each "in-out" token of the list names channel counts, not formats, so it expands to every input
// format with in channels crossed with every output format with out channels. A token "4-4" gives
// 2 x 2 = 4 pairs, because LCRS and Quad both have four channels; "2-2" gives the single stereo
// pair.
std::vector<FormatPair> DescribedPairs()
{
  std::vector<FormatPair> pairs;
  std::istringstream tokens(kPlugChannelIOListAAX);
  std::string token;
  while (tokens >> token)
  {
    int in = 0, out = 0;
    // Both numbers must be read; a token that yields fewer is skipped and adds no pair.
    if (std::sscanf(token.c_str(), "%d-%d", &in, &out) != 2)
      continue;
    for (const AaxStemFormatEntry& a : kStemFormats)
    {
      if (a.channels != in)
        continue;
      for (const AaxStemFormatEntry& b : kStemFormats)
        if (b.channels == out)
          pairs.push_back({a.format, b.format});
    }
  }
  return pairs;
}

// The fixed id table: one AudioSuite and one native code per described pair. The codes start
// with 'V' and a kind letter, so none of them equals a generated code ('A' or 'P' first).
struct PluginIdRow
{
  FormatPair pair;
  AAX_CTypeID audioSuite;
  AAX_CTypeID native;
};
// Built on the first call and kept for the life of the process; the initialization of a local
// static is thread-safe. A token repeated in the list adds further rows for the same pair with
// other codes, but the lookup in MakeAaxPluginId stops at the first one.
const std::vector<PluginIdRow>& PluginIdTable()
{
  static const std::vector<PluginIdRow> table = [] {
    std::vector<PluginIdRow> rows;
    const std::vector<FormatPair> pairs = DescribedPairs();
    for (size_t k = 0; k < pairs.size(); ++k)
    {
      // The position written as two base-62 digits: pair 0 ends in "aa", and pair 65 gives 65 / 62
      // = 1 and 65 % 62 = 3, so its codes end in "bd". The digits stay unique for the first 62 x
      // 62 = 3844 pairs.
      const char hi = kIdAlphabet[(k / 62) % 62];
      const char lo = kIdAlphabet[k % 62];
      rows.push_back({pairs[k], AAX_FourCC('V', 'S', hi, lo), AAX_FourCC('V', 'N', hi, lo)});
    }
    return rows;
  }();
  return table;
}

// Adds each "\n"-separated piece of names through add; true when every call succeeded.
template <typename Add>
bool AddEachName(const char* names, Add&& add)
{
  bool ok = true;
  std::string all(names);
  size_t start = 0;
  while (true)
  {
    const size_t end = all.find('\n', start);
    const std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The call stands left of the &&, so a name that fails doesn't keep the later names from being
    // added; ok stays false once one has failed.
    ok = add(piece.c_str()) == AAX_SUCCESS && ok;
    // The last piece has no newline behind it, so the test comes after the call. A string without
    // any newline is passed on whole in one call.
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return ok;
}

}  // namespace

const AaxStemFormatEntry* AaxStemFormatTable(int* count)
{
  if (count)
    *count = static_cast<int>(sizeof(kStemFormats) / sizeof(kStemFormats[0]));
  return kStemFormats;
}

// Returns a reference so that the start-up code can store the pointer through it. It is null until
// then, and AaxAssert stays silent.
AAX_IHostServices*& AaxHostServices()
{
  static AAX_IHostServices* services = nullptr;
  return services;
}

// Only reports: execution goes on after a failed check, so callers still have to handle the
// failure themselves.
void AaxAssert(bool condition, const char* sourceUnit, const char* text)
{
  if (!condition)
    if (AAX_IHostServices* services = AaxHostServices())
      services->HandleAssertFailure(sourceUnit, text);
}

// A described pair gets its fixed code from the table. Other pairs get a code computed from their
// stem-format indexes, with 'A' or 'P' in front, which can't meet a table code because those start
// with 'V'.
AAX_CTypeID MakeAaxPluginId(int32_t inputFormat, int32_t outputFormat, bool audioSuite)
{
  for (const PluginIdRow& row : PluginIdTable())
    if (row.pair.input == inputFormat && row.pair.output == outputFormat)
      return audioSuite ? row.audioSuite : row.native;
  const int32_t in = AAX_StemFormatIndex(inputFormat);
  const int32_t out = AAX_StemFormatIndex(outputFormat);
  // The remainder of a negative number is negative in C++, so 62 is added and the remainder taken
  // again to stay inside the alphabet: -1 becomes 61, the last character, and -100 becomes -38 and
  // then 24.
  auto at = [](int32_t i) { return kIdAlphabet[((i % 62) + 62) % 62]; };
  return AAX_FourCC(audioSuite ? 'A' : 'P', at(in / 62 + out / 62), at(in), at(out));
}

// Runs through all the set-up steps even after one has failed and returns the first failure; the
// result of AddComponent counts only when the steps before it succeeded.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor* effect, const AAX_SIPlugComponentSetup& setup)
{
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component)
    return AAX_ERROR_NULL_OBJECT;
  AAX_Result err = AAX_SUCCESS;
  // Keeps the first error only. Later failures don't replace it, so the returned code points to
  // the step that went wrong first.
  auto step = [&](AAX_Result r) {
    if (r != AAX_SUCCESS && err == AAX_SUCCESS)
      err = r;
  };
  // 2.-4. MIDI and transport nodes, or placeholders of 4 bytes.
  step(setup.mNeedsGlobalMIDI ? component->AddMIDINode(AAX_eField_GlobalMIDI, AAX_eMIDINodeType_Global,
                                                       setup.mGlobalMIDINodeName, setup.mGlobalMIDIEventMask)
                              : component->AddPrivateData(AAX_eField_GlobalMIDI, 4));
  // The field is registered in both cases: a setup without this node fills it with private data
  // instead of leaving the field index undefined.
  step(setup.mNeedsInputMIDI ? component->AddMIDINode(AAX_eField_InputMIDI, AAX_eMIDINodeType_LocalInput,
                                                      setup.mInputMIDINodeName, setup.mInputMIDIChannelMask)
                             : component->AddPrivateData(AAX_eField_InputMIDI, 4));
  step(setup.mNeedsTransport ? component->AddMIDINode(AAX_eField_Transport, AAX_eMIDINodeType_Transport,
                                                      setup.mTransportMIDINodeName, 0xFFFF)
                             : component->AddPrivateData(AAX_eField_Transport, 4));
  // 5. Audio.
  step(component->AddAudioIn(AAX_eField_AudioIn));
  step(component->AddAudioOut(AAX_eField_AudioOut));
  step(component->AddAudioBufferLength(AAX_eField_BufferLength));
  // 6. Meters.
  step(setup.mNumMeters >= 1 ? component->AddMeters(AAX_eField_Meters, setup.mMeterIds, setup.mNumMeters)
                             : component->AddPrivateData(AAX_eField_Meters, 4));
  // 7. The private data that carries the instance.
  step(component->AddPrivateData(AAX_eField_PrivateData, static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData))));
  // 8. Properties.
  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // Without a property map the process procedure can't be registered, so the component ends in the
  // error path below.
  if (!properties)
    step(AAX_ERROR_NULL_OBJECT);
  else
  {
    if (setup.mUseHostGeneratedGUI)
      step(properties->AddProperty(AAX_eProperty_Flag151, 1));
    step(properties->AddProperty(AAX_eProperty_LatencyContribution, setup.mLatency));
    step(properties->AddProperty(AAX_eProperty_InputStemFormat, setup.mInputStemFormat));
    step(properties->AddProperty(AAX_eProperty_OutputStemFormat, setup.mOutputStemFormat));
    step(properties->AddProperty(AAX_eProperty_CanBypass, setup.mCanBypass ? 1 : 0));
    step(properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<int32_t>(setup.mManufacturerID)));
    step(properties->AddProperty(AAX_eProperty_ProductID, static_cast<int32_t>(setup.mProductID)));
    // The four-character ids are unsigned codes while the property takes a signed 32-bit value;
    // the cast keeps the bits.
    step(properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<int32_t>(setup.mPluginID)));
    step(properties->AddProperty(AAX_eProperty_Flag304, 0));
    step(properties->AddProperty(AAX_eProperty_Flag308, 1));
    step(properties->AddProperty(AAX_eProperty_Flag306, 1));
    // A setup whose AudioSuite id is AAX_kNoId describes a real-time component only.
    // DescribeAaxPlugin fills the id in for each pair.
    if (setup.mAudioSuiteID != AAX_kNoId)
    {
      step(properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite, static_cast<int32_t>(setup.mAudioSuiteID)));
      step(properties->AddProperty(AAX_eProperty_AudioSuite102, 1));
      step(properties->AddProperty(AAX_eProperty_AudioSuite103, 1));
    }
    // 9.
    step(component->AddProcessProc_Native(&IPlugAAX::AlgorithmProcessFunction, properties, nullptr, nullptr));
  }
  // 10.
  if (err != AAX_SUCCESS)
    component->Clear();
  // Reached after a failure too, with the component emptied by Clear, so half-described fields and
  // properties don't go to the effect.
  const AAX_Result added = effect->AddComponent(component);
  return err != AAX_SUCCESS ? err : added;
}

// Fills one effect descriptor completely (names, category, components, creation procedures) and
// only then adds it to the collection. A failed name, category or procedure keeps the effect out,
// and the result is then AAX_ERROR_NULL_OBJECT.
AAX_Result DescribeAaxPlugin(AAX_ICollection* collection)
{
  if (!collection)
    return AAX_ERROR_NULL_OBJECT;
  // 1.
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;
  // 2.-3.
  bool namesOk = AddEachName(kEffectNames, [&](const char* name) {
    // Both calls run for each name, even when the first fails; the effect's error takes precedence
    // over the package's.
    const AAX_Result a = effect->AddName(name);
    const AAX_Result b = collection->AddPackageName(name);
    return a != AAX_SUCCESS ? a : b;
  });
  const bool categoryOk = effect->AddCategory(AAX_ePlugInCategory_SoundField) == AAX_SUCCESS;

  // 4. One component per stem-format pair.
  int tableSize = 0;
  const AaxStemFormatEntry* table = AaxStemFormatTable(&tableSize);
  std::istringstream tokens(kPlugChannelIOListAAX);
  std::string token;
  // The same walk over the same list and table as in DescribedPairs, so each pair reached here has
  // a row in PluginIdTable and the computed codes aren't used. Change the two loops together.
  while (tokens >> token)
  {
    int in = 0, out = 0;
    if (std::sscanf(token.c_str(), "%d-%d", &in, &out) != 2)
      continue;
    for (int a = 0; a < tableSize; ++a)
    {
      if (table[a].channels != in)
        continue;
      for (int b = 0; b < tableSize; ++b)
      {
        if (table[b].channels != out)
          continue;
        AAX_SIPlugComponentSetup setup;
        setup.mInputStemFormat = table[a].format;
        setup.mOutputStemFormat = table[b].format;
        setup.mManufacturerID = static_cast<AAX_CTypeID>(kPlugSecondId);
        setup.mProductID = static_cast<AAX_CTypeID>(kPlugUniqueId);
        // The native and the AudioSuite id come from the same table row and differ in their second
        // letter, 'N' or 'S'.
        setup.mPluginID = MakeAaxPluginId(table[a].format, table[b].format, false);
        setup.mAudioSuiteID = MakeAaxPluginId(table[a].format, table[b].format, true);
        DescribeAaxComponent(effect, setup);
        AaxAssert(namesOk && categoryOk, "IPlugAAX_Describe", "err == AAX_SUCCESS");
      }
    }
  }

  // 5. The creation procedures.
  bool procsOk =
      effect->AddProcPtr(reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateEffectParameters),
                         AAX_eProcPtrID_Create_EffectParameters) == AAX_SUCCESS;
  // As with the names, procsOk comes last in the condition, so all three procedures are registered
  // even when an earlier one failed.
  procsOk = effect->AddProcPtr(reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateHostProcessor),
                               AAX_eProcPtrID_Create_HostProcessor) == AAX_SUCCESS && procsOk;
  procsOk = effect->AddProcPtr(reinterpret_cast<AAX_ProcPtr>(&IPlugAAX_CreateEffectGUI),
                               AAX_eProcPtrID_Create_EffectGUI) == AAX_SUCCESS && procsOk;

  // 6.
  AAX_Result result = AAX_ERROR_NULL_OBJECT;
  if (namesOk && categoryOk && procsOk)
    result = collection->AddEffect(kEffectId, effect);
  AaxAssert(result == AAX_SUCCESS, "IPlugAAX_Describe", "err == AAX_SUCCESS");

  // 7.
  AddEachName(kManufacturerNames, [&](const char* name) { return collection->SetManufacturerName(name); });
  // The manufacturer and the version are set whether or not the effect was added, and their
  // outcome doesn't change the returned result.
  collection->SetPackageVersion(kPackageVersion);
  // 8.
  return result;
}
