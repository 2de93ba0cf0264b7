// The AAX module driven by our test host: its description, instances rendering a tone through
// every stem-format pair it offers, Master Bypass, the chunk (round trip, cut and random chunks,
// comparison), and the AudioSuite processor (render, and the analysis pass checked against
// vtr2's analysis of the same file).
//
// What the meter measured inside the module is read back through its chunk: the command-line
// build of the same meter (linked into this test) loads the state and reports the engine's
// readouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "WDL/IPlug/AAX/AaxInterface.h"
#include "WDL/IPlug/platform/ChildProcess.h"
#include "cli/TestWaveFile.h"
#include "kit/Signals.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/ChannelLayouts.h"
#include "support/TestEnv.h"
#include "tests/WDL/IPlug/AAX/AaxTestHost.h"

using namespace aaxtest;

namespace {

// The 28 stem formats in the description's order, with their channel counts.
struct Stem
{
  const char* name;
  int32_t format;
};
const std::vector<Stem>& Stems()
{
  static const std::vector<Stem> stems = {
      {"None", AAX_eStemFormat_None},         {"Mono", AAX_eStemFormat_Mono},
      {"Stereo", AAX_eStemFormat_Stereo},     {"LCR", AAX_eStemFormat_LCR},
      {"LCRS", AAX_eStemFormat_LCRS},         {"Quad", AAX_eStemFormat_Quad},
      {"5_0", AAX_eStemFormat_5_0},           {"5_1", AAX_eStemFormat_5_1},
      {"6_0", AAX_eStemFormat_6_0},           {"6_1", AAX_eStemFormat_6_1},
      {"7_0_SDDS", AAX_eStemFormat_7_0_SDDS}, {"7_1_SDDS", AAX_eStemFormat_7_1_SDDS},
      {"7_0_DTS", AAX_eStemFormat_7_0_DTS},   {"7_1_DTS", AAX_eStemFormat_7_1_DTS},
      {"7_0_2", AAX_eStemFormat_7_0_2},       {"7_1_2", AAX_eStemFormat_7_1_2},
      {"5_0_2", AAX_eStemFormat_5_0_2},       {"5_1_2", AAX_eStemFormat_5_1_2},
      {"5_0_4", AAX_eStemFormat_5_0_4},       {"5_1_4", AAX_eStemFormat_5_1_4},
      {"7_0_4", AAX_eStemFormat_7_0_4},       {"7_1_4", AAX_eStemFormat_7_1_4},
      {"7_0_6", AAX_eStemFormat_7_0_6},       {"7_1_6", AAX_eStemFormat_7_1_6},
      {"9_0_4", AAX_eStemFormat_9_0_4},       {"9_1_4", AAX_eStemFormat_9_1_4},
      {"9_0_6", AAX_eStemFormat_9_0_6},       {"9_1_6", AAX_eStemFormat_9_1_6},
  };
  return stems;
}

std::string StemName(int32_t format)
{
  for (const Stem& s : Stems())
    if (s.format == format)
      return s.name;
  return "?";
}

// The channel configuration the meter takes for an input stem-format index (its automatic
// layout), -1 for none.
int ExpectedLayout(int32_t index)
{
  static const std::map<int32_t, int> table = {
      {0, 0},   {1, 1},   {2, 16},  {3, 21},  {4, 24},  {5, 27},  {6, 4},   {7, 39},  {8, 42},  {9, 47},
      {10, 9},  {11, 48}, {12, 5},  {13, 12}, {20, 57}, {21, 30}, {22, 31}, {23, 33}, {24, 35}, {25, 62},
      {26, 65}, {27, 83}, {28, 84}, {29, 86}, {30, 88}, {35, 69}, {36, 71}};
  const auto it = table.find(index);
  return it == table.end() ? -1 : it->second;
}

// What a chunk carries, read by the command-line build of the meter.
struct Measurement
{
  bool loaded = false;
  double integrated = -200.0;
  double range = -200.0;
};
Vantrel_Loudness_Meter& Reader()
{
  static auto reader = std::make_unique<Vantrel_Loudness_Meter>();
  return *reader;
}
Measurement MeasurementOf(const std::vector<uint8_t>& bytes)
{
  Measurement m;
  StateChunk chunk;
  if (!bytes.empty())
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  m.loaded = Reader().LoadState(chunk, 0) > 0;
  m.integrated = Reader().GetEngine().GetReadout(kReadoutIntegrated);
  m.range = Reader().GetEngine().GetReadout(kReadoutLoudnessRange);
  return m;
}

// Renders seconds of a 1 kHz sine at dbfs into the given channels (others silent) in blocks of
// block frames; checks that every output copies its input.
void RenderTone(Instance& plug, int inputs, int outputs, const std::vector<int>& toneChannels, double dbfs,
                double seconds, int block, bool* copied)
{
  std::vector<std::vector<float>> in(static_cast<size_t>(inputs), std::vector<float>(static_cast<size_t>(block)));
  std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(static_cast<size_t>(block)));
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  const int64_t total = static_cast<int64_t>(seconds * 48000.0);
  bool same = true;
  for (int64_t t0 = 0; t0 < total; t0 += block)
  {
    for (int i = 0; i < block; ++i)
    {
      const float x = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(t0 + i) / 48000.0));
      for (int c : toneChannels)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] = x;
    }
    for (auto& o : out)
      std::fill(o.begin(), o.end(), 9.0f);
    plug.Render(in, out, block);
    for (int c = 0; c < outputs; ++c)
      for (int i = 0; i < block; ++i)
        if (out[static_cast<size_t>(c)][static_cast<size_t>(i)] !=
            (c < inputs ? in[static_cast<size_t>(c)][static_cast<size_t>(i)] : 0.0f))
          same = false;
  }
  if (copied)
    *copied = same;
}

class AaxHostTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(TheModule().handle, nullptr) << "cannot load " << ModulePath() << ": " << dlerror();
    ASSERT_EQ(Description().effects.size(), 1u);
  }
  TestEffect& Effect() { return *Description().effects.front().second; }
};

}  // namespace

TEST_F(AaxHostTest, EntryPointsAndTheEffect)
{
  const Module& m = TheModule();
  ASSERT_TRUE(m.startup && m.shutdown && m.registerPlugin && m.registerComponent && m.getClassFactory &&
              m.canUnloadNow && m.getSdkVersion);
  uint64_t version = 0;
  EXPECT_EQ(m.getSdkVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_kInterfaceVersion);
  EXPECT_EQ(m.getSdkVersion(nullptr), AAX_ERROR_NULL_OBJECT);

  const TestCollection& c = Description();
  EXPECT_EQ(c.effects.front().first, "com.Vantrel.aax.Vantrel-Loudness-Meter-2");
  EXPECT_EQ(Effect().names, (std::vector<std::string>{"Vantrel Loudness Meter 2", "VTR 2"}));
  EXPECT_EQ(c.packageNames, (std::vector<std::string>{"Vantrel Loudness Meter 2", "VTR 2"}));
  EXPECT_EQ(Effect().categories, (std::vector<uint32_t>{512}));
  EXPECT_EQ(Effect().procOrder, (std::vector<int32_t>{0, 3, 1}));
  EXPECT_EQ(c.manufacturer, (std::vector<std::string>{"Vantrel"}));
  EXPECT_EQ(c.version, 0x0002050Fu);
  EXPECT_TRUE(HostServices().asserts.empty());
  // The class factory hands out the same three procedures.
  for (int32_t id : {0, 1, 3})
    EXPECT_EQ(m.getClassFactory(id), Effect().procs[id]) << id;
  EXPECT_EQ(m.getClassFactory(2), nullptr);
  // The module may be unloaded only while none of its objects lives.
  EXPECT_EQ(m.canUnloadNow(), 0);
  {
    Instance plug;
    ASSERT_TRUE(plug.Ok());
    EXPECT_EQ(m.canUnloadNow(), 1);
  }
  EXPECT_EQ(m.canUnloadNow(), 0);

  // Describing again (per component) gives the same components.
  TestCollection again;
  EXPECT_EQ(m.registerComponent(&again), AAX_SUCCESS);
  ASSERT_EQ(again.effects.size(), 1u);
  EXPECT_EQ(again.effects.front().second->components.size(), Effect().components.size());
  EXPECT_EQ(m.registerPlugin(nullptr), AAX_ERROR_NULL_OBJECT);

  // A host that refuses the names: every component and the effect itself are reported to the
  // host's assertion facility, the description goes on, and the effect is not added.
  TestCollection refusing;
  refusing.failNames = true;
  HostServices().asserts.clear();
  EXPECT_NE(m.registerPlugin(&refusing), AAX_SUCCESS);
  EXPECT_TRUE(refusing.effects.empty());
  ASSERT_EQ(refusing.owned.size(), 1u);
  EXPECT_EQ(refusing.owned.front()->components.size(), 57u);
  ASSERT_EQ(HostServices().asserts.size(), 58u);
  for (const auto& [unit, text] : HostServices().asserts)
  {
    EXPECT_EQ(unit, "IPlugAAX_Describe");
    EXPECT_EQ(text, "err == AAX_SUCCESS");
  }
  HostServices().asserts.clear();
}

TEST_F(AaxHostTest, EveryComponentWithItsFieldsAndProperties)
{
  const std::vector<TestComponent*>& components = Effect().components;
  ASSERT_EQ(components.size(), 57u);
  // The pairs the channel-I/O list gives: every two formats of the same channel count.
  std::set<std::pair<int32_t, int32_t>> expected;
  for (int n = 1; n <= 16; ++n)
    for (const Stem& a : Stems())
      for (const Stem& b : Stems())
        if (AAX_StemFormatChannels(a.format) == n && AAX_StemFormatChannels(b.format) == n && a.format != AAX_eStemFormat_None &&
            b.format != AAX_eStemFormat_None)
          expected.insert({a.format, b.format});
  ASSERT_EQ(expected.size(), 57u);

  std::set<std::pair<int32_t, int32_t>> seen;
  std::set<int64_t> ids;
  AAX_CTypeID manufacturer = 0, product = 0;
  for (const TestComponent* c : components)
  {
    ASSERT_FALSE(c->cleared);
    ASSERT_NE(c->process, nullptr);
    EXPECT_FALSE(c->hasInitOrBackground);
    // Fields: MIDI placeholders, the transport node, audio, meters placeholder, private data.
    ASSERT_EQ(c->fields.size(), 8u);
    const std::vector<std::pair<int32_t, std::string>> order = {{5, "private"}, {4, "private"}, {6, "midi"},
                                                                {0, "audio-in"}, {1, "audio-out"}, {2, "buffer-length"},
                                                                {8, "private"}, {7, "private"}};
    for (size_t i = 0; i < order.size(); ++i)
    {
      EXPECT_EQ(c->fields[i].field, order[i].first);
      EXPECT_EQ(c->fields[i].kind, order[i].second);
    }
    EXPECT_EQ(c->Field(5)->size, 4);
    EXPECT_EQ(c->Field(4)->size, 4);
    EXPECT_EQ(c->Field(8)->size, 4);
    EXPECT_EQ(c->Field(7)->size, 8);
    EXPECT_EQ(c->Field(6)->nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(c->Field(6)->name, "Transport");
    EXPECT_EQ(c->Field(6)->mask, 0xFFFFu);

    // Properties, in their order.
    ASSERT_NE(c->properties, nullptr);
    const auto& p = c->properties->properties;
    ASSERT_EQ(p.size(), 13u);
    const std::vector<int32_t> keys = {56, 51, 52, 60, 11, 12, 13, 304, 308, 306, 14, 102, 103};
    for (size_t i = 0; i < keys.size(); ++i)
      EXPECT_EQ(p[i].first, keys[i]);
    EXPECT_EQ(c->properties->Get(56), 0);
    EXPECT_EQ(c->properties->Get(60), 1);
    EXPECT_EQ(c->properties->Get(304), 0);
    EXPECT_EQ(c->properties->Get(308), 1);
    EXPECT_EQ(c->properties->Get(306), 1);
    EXPECT_EQ(c->properties->Get(102), 1);
    EXPECT_EQ(c->properties->Get(103), 1);
    EXPECT_EQ(c->properties->Get(151), -1);
    const int32_t in = static_cast<int32_t>(c->properties->Get(51));
    const int32_t out = static_cast<int32_t>(c->properties->Get(52));
    EXPECT_EQ(AAX_StemFormatChannels(in), AAX_StemFormatChannels(out));
    EXPECT_LE(AAX_StemFormatChannels(in), 16);
    seen.insert({in, out});
    if (manufacturer == 0)
    {
      manufacturer = static_cast<AAX_CTypeID>(c->properties->Get(11));
      product = static_cast<AAX_CTypeID>(c->properties->Get(12));
    }
    EXPECT_EQ(static_cast<AAX_CTypeID>(c->properties->Get(11)), manufacturer);
    EXPECT_EQ(static_cast<AAX_CTypeID>(c->properties->Get(12)), product);
    ids.insert(static_cast<uint32_t>(c->properties->Get(13)));
    ids.insert(static_cast<uint32_t>(c->properties->Get(14)));
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(ids.size(), 114u);  // every native and AudioSuite id differs
  EXPECT_NE(manufacturer, product);
  EXPECT_TRUE(seen.count({AAX_eStemFormat_7_1_SDDS, AAX_eStemFormat_5_1_2}));
  EXPECT_TRUE(seen.count({AAX_eStemFormat_5_1_2, AAX_eStemFormat_7_1_DTS}));
  EXPECT_TRUE(seen.count({AAX_eStemFormat_6_1, AAX_eStemFormat_5_0_2}));
  // The chunk id is the product code of the description.
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  EXPECT_EQ(plug.ChunkId(), product);
}

// The 57 stem-format pairs of the description: every two formats of the same channel count.
std::vector<std::pair<int32_t, int32_t>> OfferedPairs()
{
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int n = 1; n <= 16; ++n)
    for (const Stem& a : Stems())
      for (const Stem& b : Stems())
        if (AAX_StemFormatChannels(a.format) == n && AAX_StemFormatChannels(b.format) == n &&
            a.format != AAX_eStemFormat_None && b.format != AAX_eStemFormat_None)
          pairs.emplace_back(a.format, b.format);
  return pairs;
}

// Every stem-format pair the description offers (one test each): an instance of that pair
// meters a 1 kHz tone at -23 dBFS on its L and R channels as -23.0 LUFS (EBU Tech 3341 case 1),
// through the channel configuration of its input format, and copies every input to its output.
class AaxLayoutTest : public AaxHostTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>>
{
};

TEST_P(AaxLayoutTest, RendersAToneAndMeasuresIt)
{
  const auto [inFormat, outFormat] = GetParam();
  bool offered = false;
  for (const TestComponent* c : Effect().components)
    offered |= c->properties->Get(51) == inFormat && c->properties->Get(52) == outFormat;
  ASSERT_TRUE(offered);
  const int layout = ExpectedLayout(AAX_StemFormatIndex(inFormat));
  ASSERT_GE(layout, 0);
  const std::vector<std::string> names = ChannelNamesForResolvedLayout(layout);
  const int channels = AAX_StemFormatChannels(inFormat);
  ASSERT_EQ(static_cast<int>(names.size()), channels);
  std::vector<int> tone;
  for (int i = 0; i < channels; ++i)
    if (names[static_cast<size_t>(i)] == "L" || names[static_cast<size_t>(i)] == "R")
      tone.push_back(i);
  // Mono: one channel at -20 dBFS carries the power of the stereo pair at -23 dBFS.
  const bool mono = channels == 1;
  if (mono)
    tone = {0};
  ASSERT_FALSE(tone.empty());

  Instance plug(inFormat, outFormat);
  ASSERT_TRUE(plug.Ok());
  bool copied = false;
  RenderTone(plug, channels, AAX_StemFormatChannels(outFormat), tone, mono ? -20.0 : -23.0, 1.5, 512, &copied);
  EXPECT_TRUE(copied);
  const Measurement m = MeasurementOf(plug.GetChunk());
  ASSERT_TRUE(m.loaded);
  EXPECT_NEAR(m.integrated, -23.0, 0.1);
  EXPECT_EQ(static_cast<int>(Reader().GetParam(ParameterIndex::ChannelLayout)->Value()), kChannelLayoutAutomatic);
}

INSTANTIATE_TEST_SUITE_P(EveryOfferedPair, AaxLayoutTest, ::testing::ValuesIn(OfferedPairs()),
                         [](const ::testing::TestParamInfo<std::pair<int32_t, int32_t>>& info) {
                           return StemName(info.param.first) + "_to_" + StemName(info.param.second);
                         });

TEST_F(AaxHostTest, LongBuffersAndMasterBypass)
{
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  AAX_IEffectParameters* p = plug.Params();
  // Only Master Bypass is published.
  int32_t count = 0;
  ASSERT_EQ(p->GetNumberOfParameters(&count), AAX_SUCCESS);
  ASSERT_EQ(count, 1);
  char id[64] = {}, name[64] = {}, text[64] = {};
  ASSERT_EQ(p->GetParameterIDFromIndex(0, id, sizeof(id)), AAX_SUCCESS);
  char bypassId[64] = {};
  p->GetMasterBypassParameter(bypassId, sizeof(bypassId));
  EXPECT_STREQ(id, bypassId);
  p->GetParameterName(id, name, sizeof(name));
  EXPECT_STREQ(name, "Master Bypass");
  int32_t steps = 0;
  p->GetParameterNumberOfSteps(id, &steps);
  EXPECT_EQ(steps, 2);
  p->GetParameterValueString(id, text, sizeof(text));
  EXPECT_STREQ(text, "bypass");
  EXPECT_EQ(p->SetParameterNormalizedValue("1", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(p->GetParameterIDFromIndex(1, id + 0, 0), AAX_ERROR_INVALID_PARAMETER_ID);

  // A buffer of 3000 frames (longer than the 1024-frame channel buffers) is metered whole.
  bool copied = false;
  RenderTone(plug, 2, 2, {0, 1}, -23.0, 3.0, 3000, &copied);
  EXPECT_TRUE(copied);
  const Measurement before = MeasurementOf(plug.GetChunk());
  EXPECT_NEAR(before.integrated, -23.0, 0.1);

  // Bypassed: the audio passes (through a delay line of no delay) and is not metered.
  int32_t changes = 0;
  p->GetNumberOfChanges(&changes);
  ASSERT_EQ(p->SetParameterNormalizedValue(bypassId, 1.0), AAX_SUCCESS);
  int32_t after = 0;
  p->GetNumberOfChanges(&after);
  EXPECT_EQ(after, changes + 1);
  p->GetParameterValueString(bypassId, text, sizeof(text));
  EXPECT_STREQ(text, "on");
  RenderTone(plug, 2, 2, {0, 1}, -10.0, 2.0, 512, &copied);
  EXPECT_TRUE(copied);
  const Measurement bypassed = MeasurementOf(plug.GetChunk());
  EXPECT_DOUBLE_EQ(bypassed.integrated, before.integrated);
}

TEST_F(AaxHostTest, ChunkRoundTripIdsAndChanges)
{
  Instance source;
  ASSERT_TRUE(source.Ok());
  RenderTone(source, 2, 2, {0, 1}, -23.0, 2.0, 512, nullptr);
  const std::vector<uint8_t> saved = source.GetChunk();
  ASSERT_FALSE(saved.empty());

  Instance target;
  ASSERT_TRUE(target.Ok());
  int32_t changes = 0;
  target.Params()->GetNumberOfChanges(&changes);
  ASSERT_EQ(target.SetChunk(saved), AAX_SUCCESS);
  int32_t after = 0;
  target.Params()->GetNumberOfChanges(&after);
  EXPECT_GT(after, changes);
  EXPECT_EQ(target.GetChunk(), saved);  // byte for byte
  EXPECT_NEAR(MeasurementOf(target.GetChunk()).integrated, -23.0, 0.1);

  AAX_IEffectParameters* p = target.Params();
  AAX_CTypeID id = 0;
  int32_t chunks = 0;
  p->GetNumberOfChunks(&chunks);
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(p->GetChunkIDFromIndex(1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
  EXPECT_EQ(id, 0u);
  const AAX_CTypeID other = AAX_FourCC('o', 't', 'h', 'r');
  uint32_t size = 7;
  EXPECT_EQ(p->GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);
  std::vector<uint8_t> record = Instance::ChunkRecord(saved, other);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  EXPECT_EQ(p->GetChunk(other, chunk), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(p->SetChunk(other, chunk), AAX_ERROR_INVALID_CHUNK_ID);

  // The state grew after the host asked for its size: the host's smaller buffer is refused,
  // nothing is written past it.
  uint32_t asked = 0;
  ASSERT_EQ(source.Params()->GetChunkSize(source.ChunkId(), &asked), AAX_SUCCESS);
  std::vector<uint8_t> small(AAX_ChunkAllocationSize(asked / 2));
  auto* tooSmall = reinterpret_cast<AAX_SPlugInChunk*>(small.data());
  tooSmall->fSize = static_cast<int32_t>(asked / 2);
  EXPECT_EQ(source.Params()->GetChunk(source.ChunkId(), tooSmall), AAX_ERROR_INVALID_CHUNK_ID);
}

// Cut at every length and random chunks: each is refused with -20007, nothing crashes, and the
// instance keeps its state byte for byte.
TEST_F(AaxHostTest, CutAndRandomChunksAreRefusedAndLoseNothing)
{
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  RenderTone(plug, 2, 2, {0, 1}, -23.0, 1.0, 512, nullptr);
  const std::vector<uint8_t> saved = plug.GetChunk();
  ASSERT_GT(saved.size(), 100u);

  for (size_t n = 0; n < saved.size(); ++n)
  {
    const std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(plug.SetChunk(cut), AAX_ERROR_INVALID_CHUNK_ID) << "length " << n;
    ASSERT_FALSE(plug.Compare(cut, plug.ChunkId())) << "length " << n;
    if (n % 997 == 0)
    {
      ASSERT_EQ(plug.GetChunk(), saved) << "length " << n;
    }
  }
  std::mt19937 random(27);
  for (int k = 0; k < 200; ++k)
  {
    std::vector<uint8_t> junk(random() % 4096);
    for (uint8_t& b : junk)
      b = static_cast<uint8_t>(random());
    ASSERT_EQ(plug.SetChunk(junk), AAX_ERROR_INVALID_CHUNK_ID) << k;
    plug.Compare(junk, plug.ChunkId());
  }
  EXPECT_EQ(plug.GetChunk(), saved);
  EXPECT_NEAR(MeasurementOf(plug.GetChunk()).integrated, -23.0, 0.1);
}

// Compare active chunk: the parameter values a chunk would load against the current ones.
TEST_F(AaxHostTest, CompareActiveChunkLooksAtTheStoredParameters)
{
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  RenderTone(plug, 2, 2, {0, 1}, -23.0, 1.0, 512, nullptr);
  const std::vector<uint8_t> saved = plug.GetChunk();
  EXPECT_TRUE(plug.Compare(saved, plug.ChunkId()));
  EXPECT_TRUE(plug.Compare({}, AAX_FourCC('o', 't', 'h', 'r')));  // another chunk id: equal
  EXPECT_FALSE(plug.Compare({}, plug.ChunkId()));

  // The same state with the loudness target moved (written by the command-line build).
  ASSERT_GT(Reader().LoadState([&] {
    StateChunk c;
    c.PutBytes(saved.data(), static_cast<int>(saved.size()));
    return c;
  }(), 0), 0);
  IParam* target = Reader().GetParam(ParameterIndex::LoudnessTarget);
  const double was = target->Value();
  target->Set(was - 1.0);
  StateChunk changed;
  ASSERT_TRUE(Reader().SaveState(changed));
  target->Set(was);
  const std::vector<uint8_t> other(changed.GetData(), changed.GetData() + changed.Size());
  EXPECT_FALSE(plug.Compare(other, plug.ChunkId()));
  // Once loaded, it is the active one.
  ASSERT_EQ(plug.SetChunk(other), AAX_SUCCESS);
  EXPECT_TRUE(plug.Compare(other, plug.ChunkId()));
  EXPECT_FALSE(plug.Compare(saved, plug.ChunkId()));
}

// ---- AudioSuite ----

namespace {

Owned<AAX_IHostProcessor> MakeProcessor(Instance& plug, TestEffect& effect)
{
  auto create = reinterpret_cast<AAX_CreateHostProcessorProc>(effect.procs[AAX_eProcPtrID_Create_HostProcessor]);
  Owned<AAX_IHostProcessor> processor(create ? create() : nullptr);
  if (processor)
    processor->Initialize(plug.Params());
  return processor;
}

}  // namespace

TEST_F(AaxHostTest, AudioSuiteRenderPassesTheClipAndSilencesOutputsWithoutInput)
{
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  Owned<AAX_IHostProcessor> processor = MakeProcessor(plug, Effect());
  ASSERT_NE(processor, nullptr);
  for (auto hook : {&AAX_IHostProcessor::PreAnalyze, &AAX_IHostProcessor::PostAnalyze, &AAX_IHostProcessor::PreRender,
                    &AAX_IHostProcessor::PostRender})
    EXPECT_EQ(((*processor).*hook)(), AAX_ERROR_UNIMPLEMENTED);
  char suffix[16] = {};
  EXPECT_EQ(processor->GetClipNameSuffix(sizeof(suffix), suffix), AAX_ERROR_UNIMPLEMENTED);

  // Two inputs, four outputs: the clip passes bit for bit, the outputs without input get zeros.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<std::vector<float>> in(2, std::vector<float>(4096));
  for (auto& c : in)
    for (float& x : c)
      x = sample(random);
  std::vector<std::vector<float>> out(4, std::vector<float>(4096, 7.0f));
  const float* inPtrs[2] = {in[0].data(), in[1].data()};
  float* outPtrs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
  int32_t window = 4096;
  EXPECT_EQ(processor->RenderAudio(inPtrs, 2, outPtrs, 4, &window), AAX_SUCCESS);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(out[2], std::vector<float>(4096, 0.0f));
  EXPECT_EQ(out[3], std::vector<float>(4096, 0.0f));

  // The analysis pass writes nothing into the host buffers of an earlier real-time render.
  std::vector<std::vector<float>> rtIn(2, std::vector<float>(256, 0.25f)), rtOut(2, std::vector<float>(256));
  plug.Render(rtIn, rtOut, 256);
  for (auto& c : rtOut)
    std::fill(c.begin(), c.end(), 5.0f);
  ASSERT_EQ(processor->AnalyzeAudio(inPtrs, 2, &window), AAX_SUCCESS);
  EXPECT_EQ(rtOut[0], std::vector<float>(256, 5.0f));
  EXPECT_EQ(rtOut[1], std::vector<float>(256, 5.0f));
  // Nor into the clip it analyses.
  EXPECT_EQ(out[0], in[0]);
}

// The analysis pass measures the clip as vtr2 measures the same file.
TEST_F(AaxHostTest, AudioSuiteAnalysisMatchesVtr2)
{
  const std::string dir = vtrtest::MakeTempDir("aax-audiosuite");
  ASSERT_FALSE(dir.empty());
  const std::string wav = dir + "/programme.wav";
  const vtrtest::Signal signal = vtrtest::ProgrammeNoise(48000.0, 2, 20.0, 27);
  ASSERT_TRUE(clitest::WriteWave(wav, signal, 24));

  // vtr2's measurement, kept as a graph-memory file (the meter's own state, full precision).
  const std::string vtr2 = std::string(VTR_BINARY_DIR) + "/cli/vtr2";
  const ChildResult run = RunChildProcess({vtr2, "--input-file-path", wav, "--export", "--export-type", "GRAPH_MEMORY",
                                           "--export-folder-path", dir, "--export-file-name", "vtr2", "--print-result"},
                                          true, 60000);
  ASSERT_TRUE(run.exited);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream file(dir + "/vtr2.vtrs", std::ios::binary);
  ASSERT_TRUE(file) << run.output;
  const std::vector<uint8_t> vtrs((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Measurement reference = MeasurementOf(vtrs);
  ASSERT_TRUE(reference.loaded);
  ASSERT_GT(reference.integrated, -70.0);

  // The same samples as the file holds (24-bit), analysed in windows of 8192 frames.
  Instance plug;
  ASSERT_TRUE(plug.Ok());
  Owned<AAX_IHostProcessor> processor = MakeProcessor(plug, Effect());
  ASSERT_NE(processor, nullptr);
  const size_t frames = signal.Frames();
  std::vector<std::vector<float>> clip(2, std::vector<float>(frames));
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < frames; ++i)
    {
      const double x = std::clamp(signal.channels[c][i], -1.0, 1.0);
      clip[c][i] = static_cast<float>(static_cast<double>(std::lround(x * 8388607.0)) / 8388608.0);
    }
  for (size_t at = 0; at < frames; at += 8192)
  {
    int32_t window = static_cast<int32_t>(std::min<size_t>(8192, frames - at));
    const float* inputs[2] = {clip[0].data() + at, clip[1].data() + at};
    ASSERT_EQ(processor->AnalyzeAudio(inputs, 2, &window), AAX_SUCCESS);
  }
  const Measurement analysed = MeasurementOf(plug.GetChunk());
  ASSERT_TRUE(analysed.loaded);
  EXPECT_NEAR(analysed.integrated, reference.integrated, 0.01);
  EXPECT_NEAR(analysed.range, reference.range, 0.01);
  char line[64];
  std::snprintf(line, sizeof(line), "Integrated = %.1f LUFS", analysed.integrated);
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  std::filesystem::remove_all(dir);
}
