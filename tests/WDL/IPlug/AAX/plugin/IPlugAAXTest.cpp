// The meter on the AAX format class, in-process: what the host cannot see from outside (plug-in
// ids outside the table, the automatic layout, host identification, transport answers, the
// hybrid render's transport, private data, window and latency).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "WDL/IPlug/AAX/IPlugAAX.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"
#include "kit/SpeechSignals.h"
#include "meter/engine/LoudnessEngine.h"
#include "tests/WDL/IPlug/AAX/AaxTestHost.h"

using namespace aaxtest;

namespace {

// One plug-in instance wired to a fake host, the fixture used by the tests below. The constructor
// fills the controller and then initialises the instance, after which the helpers drive it through
// the entry points a host uses: the static render callback, the field reset and the chunk calls.
// The instance keeps using the controller's address after construction, so a Plug must stay where
// it was built.
struct Plug
{
  explicit Plug(const std::string& hostName = "Vantrel AAX Test Host", int32_t in = AAX_eStemFormat_Stereo,
                int32_t out = AAX_eStemFormat_Stereo, double rate = 48000.0)
  {
    // Initialize takes the host name, formats and rate from the controller, so these are set
    // before it is called.
    controller.hostName = hostName;
    controller.inputFormat = in;
    controller.outputFormat = out;
    controller.rate = rate;
    params.reset(IPlugAAX_CreateEffectParameters());
    // aax is a second view of the object that params owns and is never deleted by itself. If it
    // comes back null, result keeps its -1 and the tests stop at their null check.
    aax = IPlugAAX::FromParameters(params.get());
    if (aax)
      result = aax->Initialize(&controller);
  }
  // Renders frames of a constant per channel (channel c: value[c]) through the render callback.
  std::vector<std::vector<float>> Render(const std::vector<float>& values, int frames, AAX_ITransport* transport)
  {
    std::vector<std::vector<float>> in, out;
    for (float v : values)
    {
      in.emplace_back(static_cast<size_t>(frames), v);
      // Outputs start at 9, a value the tests never feed in, so a sample the callback fails to
      // write stands out.
      out.emplace_back(static_cast<size_t>(frames), 9.0f);
    }
    std::vector<float*> ip, op;
    for (auto& c : in)
      ip.push_back(c.data());
    for (auto& c : out)
      op.push_back(c.data());
    alignas(8) unsigned char data[8];
    // The callback is static and finds its instance through the private data block, so the block
    // must be filled before the callback runs.
    aax->ResetFieldData(AAX_eField_PrivateData, data, sizeof(data));
    int32_t length = frames;
    AAX_SIPlugContext context;
    context.mInputs = ip.data();
    context.mOutputs = op.data();
    context.mBufferLength = &length;
    context.mTransport = transport;
    context.mPrivateData = data;
    // The callback takes its contexts as a begin and end pointer, here a range of one. The context
    // holds addresses of locals, which stay valid because the call returns before they go.
    AAX_SIPlugContext* batch[1] = {&context};
    IPlugAAX::AlgorithmProcessFunction(batch, batch + 1);
    return out;
  }
  // Renders 512 frames of a tone at dbfs on two channels into the output array `outputs` (which
  // may be null or hold null channels).
  void RenderTone(double dbfs, float** outputs)
  {
    std::vector<float> l(512), r(512);
    // The level is converted to an amplitude: -20 gives 0.1 and -6 gives about 0.5. The phase
    // restarts at 0 on each call, so sample 0 is silent and a check for signal has to look at
    // sample 1 or later.
    for (size_t i = 0; i < 512; ++i)
      l[i] = r[i] = static_cast<float>(std::pow(10.0, dbfs / 20.0) * std::sin(static_cast<double>(i) * 0.13));
    float* inputs[2] = {l.data(), r.data()};
    alignas(8) unsigned char data[8];
    aax->ResetFieldData(AAX_eField_PrivateData, data, sizeof(data));
    int32_t length = 512;
    AAX_SIPlugContext context;
    context.mInputs = inputs;
    context.mOutputs = outputs;
    context.mBufferLength = &length;
    context.mTransport = nullptr;
    context.mPrivateData = data;
    AAX_SIPlugContext* batch[1] = {&context};
    IPlugAAX::AlgorithmProcessFunction(batch, batch + 1);
  }

  // The chunk as the host saves it.
  std::vector<uint8_t> Chunk()
  {
    uint32_t size = 0;
    const AAX_CTypeID id = static_cast<AAX_CTypeID>(aax->GetUniqueID());
    EXPECT_EQ(aax->GetChunkSize(id, &size), AAX_SUCCESS);
    // The size is asked for first because the storage must hold the chunk header as well as the
    // data bytes.
    std::vector<uint8_t> storage(AAX_ChunkAllocationSize(size));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    chunk->fSize = static_cast<int32_t>(size);
    EXPECT_EQ(aax->GetChunk(id, chunk), AAX_SUCCESS);
    // The bytes are copied out using fSize as GetChunk left it. A negative size gives an empty
    // vector instead of an end before the beginning.
    return std::vector<uint8_t>(chunk->fData, chunk->fData + std::max(chunk->fSize, 0));
  }
  // Wraps raw bytes in a chunk header carrying the instance's own id, the same id that is passed
  // as the argument, and returns the plug-in's answer unchecked so the caller can judge it.
  AAX_Result SetChunk(const std::vector<uint8_t>& bytes)
  {
    std::vector<uint8_t> storage(AAX_ChunkAllocationSize(bytes.size()));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
    chunk->fSize = static_cast<int32_t>(bytes.size());
    chunk->fChunkID = static_cast<AAX_CTypeID>(aax->GetUniqueID());
    std::memcpy(chunk->fData, bytes.data(), bytes.size());
    return aax->SetChunk(chunk->fChunkID, chunk);
  }

  // Members are destroyed in reverse order, so the controller, declared first, outlives the
  // parameters object that refers to it.
  TestController controller;
  Owned<AAX_IEffectParameters> params;
  IPlugAAX* aax = nullptr;
  // Stays -1 unless Initialize has run.
  AAX_Result result = -1;
};

}  // namespace

// With 62 characters, index 63 leaves 1 ('b') and index 64 leaves 2 ('c'). Each passes on a carry
// of 1, and the two carries turn the leading 'a' into 'c'.
TEST(IPlugAAX, PluginIdsOutsideTheTableAreBuiltFromTheStemIndexes)
{
  // LCR -> LCRS is not a described pair: 'P', then the characters of 0, 2 and 3.
  EXPECT_EQ(MakeAaxPluginId(AAX_eStemFormat_LCR, AAX_eStemFormat_LCRS, false), AAX_FourCC('P', 'a', 'c', 'd'));
  // The last argument changes the leading letter from 'P' to 'A' and leaves the other three as
  // they were.
  EXPECT_EQ(MakeAaxPluginId(AAX_eStemFormat_LCR, AAX_eStemFormat_LCRS, true), AAX_FourCC('A', 'a', 'c', 'd'));
  // Indexes of 62 and more wrap and carry into the first character.
  EXPECT_EQ(MakeAaxPluginId(AAX_StemFormatValue(63, 1), AAX_StemFormatValue(64, 1), false),
            AAX_FourCC('P', 'c', 'b', 'c'));
  // A described pair keeps its own codes, which no generated code equals.
  const AAX_CTypeID native = MakeAaxPluginId(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false);
  const AAX_CTypeID suite = MakeAaxPluginId(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true);
  EXPECT_NE(native, suite);
  // The shift isolates the first character. Generated codes start with 'P' or 'A', so a different
  // first character is enough to rule out a clash.
  EXPECT_NE(native >> 24, static_cast<AAX_CTypeID>('P'));
  EXPECT_NE(suite >> 24, static_cast<AAX_CTypeID>('A'));
}

TEST(IPlugAAX, InitialisationTakesHostLayoutAndRate)
{
  // One host name and stem format with the layout and host they must lead to. The layout is the
  // plug-in's own layout number, not the stem format's index.
  struct Case
  {
    const char* host;
    int32_t in;
    int layout;
    HostId id;
  };
  // The names show the rule for telling hosts apart: "ampi" may stand anywhere and in either case,
  // as in "xAMPIx", and a name without it, even an empty one, counts as Pro Tools.
  const Case cases[] = {
      {"Media Composer (ampi)", AAX_eStemFormat_5_1, 4, kHostMediaComposer},
      {"Pro Tools", AAX_eStemFormat_7_1_4, 65, kHostProTools},
      {"amp", AAX_eStemFormat_Quad, 24, kHostProTools},  // "ampi" needs more than 3 characters
      {"", AAX_eStemFormat_Mono, 0, kHostProTools},
      {"xAMPIx", AAX_eStemFormat_9_1_6, 88, kHostMediaComposer},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.host);
    // 96000 differs from the fixture's default rate, so an instance that ignored the controller's
    // rate would fail below.
    Plug p(c.host, c.in, c.in, 96000.0);
    ASSERT_NE(p.aax, nullptr);
    EXPECT_EQ(p.result, AAX_SUCCESS);
    EXPECT_EQ(p.aax->GetHost(), c.id);
    EXPECT_EQ(p.aax->GetHostVersion(), 1);
    EXPECT_EQ(p.aax->GetHostLayout(), AAX_StemFormatIndex(c.in));
    EXPECT_EQ(p.aax->GetOutputLayoutHint(), AAX_StemFormatIndex(c.in));
    EXPECT_EQ(p.aax->AutoLayoutId(p.aax->GetHostLayout()), c.layout);
    EXPECT_DOUBLE_EQ(p.aax->GetSampleRate(), 96000.0);
  }
  // An index that has no automatic layout, whether positive or negative, gives -1.
  EXPECT_EQ(IPlugAAX::FormatAutoLayoutId(14), -1);
  EXPECT_EQ(IPlugAAX::FormatAutoLayoutId(-100), -1);
}

TEST(IPlugAAX, TimeInfoFromTheTransportOfTheLastRender)
{
  Plug p;
  ASSERT_NE(p.aax, nullptr);
  // Before the first render there is no transport.
  HostTimeInfo info;
  // Set beforehand to show that GetTimeInfo leaves this field untouched.
  info.lastBar = 3.0;
  p.aax->GetTimeInfo(info);
  EXPECT_DOUBLE_EQ(info.tempo, 120.0);
  EXPECT_DOUBLE_EQ(info.samplePos, -1.0);
  EXPECT_DOUBLE_EQ(info.ppqPos, -1.0);
  EXPECT_DOUBLE_EQ(info.cycleStart, -1.0);
  EXPECT_DOUBLE_EQ(info.cycleEnd, -1.0);
  EXPECT_DOUBLE_EQ(info.lastBar, 3.0);
  EXPECT_EQ(info.numerator, 4);
  EXPECT_EQ(info.denominator, 4);
  EXPECT_EQ(info.transportIsRunning, 1);
  EXPECT_EQ(info.transportLoopEnabled, 0);
  // Without a transport the direct query gives 0, while the time info above holds the default of
  // 120.
  EXPECT_DOUBLE_EQ(p.aax->GetTempo(), 0.0);
  EXPECT_EQ(p.aax->GetSamplePos(), 0);

  TestTransport t;
  t.tempo = 98.5;
  t.numerator = 7;
  t.denominator = 8;
  // Positions count 960000 ticks to a quarter note: 2400000 / 960000 = 2.5, and the loop from
  // 960000 to 4800000 becomes 1.0 to 5.0.
  t.ticks = 2400000;
  t.sample = 48000;
  // Differs from the sample position above, so the result shows which of the two queries was used.
  t.timeline = 1000;
  t.looping = true;
  t.loopStart = 960000;
  t.loopEnd = 4800000;
  // Rendering is what hands the transport over. The pointer itself is kept, so later changes to t
  // are seen without another render.
  p.Render({0.0f, 0.0f}, 64, &t);
  EXPECT_EQ(p.aax->GetCurrentTransport(), &t);
  // A fresh record, so that values from the earlier query cannot satisfy the checks.
  info = HostTimeInfo();
  p.aax->GetTimeInfo(info);
  EXPECT_DOUBLE_EQ(info.tempo, 98.5);
  EXPECT_EQ(info.numerator, 7);
  EXPECT_EQ(info.denominator, 8);
  EXPECT_DOUBLE_EQ(info.ppqPos, 2.5);
  EXPECT_DOUBLE_EQ(info.samplePos, 48000.0);
  EXPECT_EQ(info.transportIsRunning, 1);
  EXPECT_EQ(info.transportLoopEnabled, 1);
  EXPECT_DOUBLE_EQ(info.cycleStart, 1.0);
  EXPECT_DOUBLE_EQ(info.cycleEnd, 5.0);
  t.playing = false;
  p.aax->GetTimeInfo(info);
  EXPECT_DOUBLE_EQ(info.samplePos, 1000.0);  // stopped: the second sample-location query
  EXPECT_EQ(info.transportIsRunning, 0);
  // From here the transport's queries fail. The record still holds values from the previous call,
  // so the zeros and the numerator going from 7 back to 4 show that stale answers are overwritten.
  t.fail = true;
  p.aax->GetTimeInfo(info);
  EXPECT_EQ(info.transportIsRunning, 0);
  EXPECT_DOUBLE_EQ(info.ppqPos, 0.0);
  EXPECT_DOUBLE_EQ(info.samplePos, 0.0);
  EXPECT_EQ(info.transportLoopEnabled, 0);
  EXPECT_DOUBLE_EQ(info.cycleStart, 0.0);
  EXPECT_EQ(info.numerator, 4);
  EXPECT_DOUBLE_EQ(p.aax->GetTempo(), 0.0);
}

TEST(IPlugAAX, HybridRenderKeepsTheCurrentTransportAndReadsNoMidi)
{
  Plug p;
  ASSERT_NE(p.aax, nullptr);
  // The channels carry different values so that swapped channels would show, and the outputs are
  // prefilled with 9 as in Render.
  std::vector<float> l(128, 0.5f), r(128, -0.25f), ol(128, 9.0f), orr(128, 9.0f);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  int32_t nIn = 2, nOut = 2, samples = 128;
  int64_t clock = 0;
  AAX_SHybridRenderInfo info;
  info.mAudioInputs = in;
  info.mNumAudioInputs = &nIn;
  info.mAudioOutputs = out;
  info.mNumAudioOutputs = &nOut;
  info.mNumSamples = &samples;
  info.mClock = &clock;
  EXPECT_EQ(p.aax->RenderAudio_Hybrid(&info), AAX_SUCCESS);
  EXPECT_EQ(p.aax->GetCurrentTransport(), nullptr);  // none before the first render
  // The signal passes through unchanged, so the outputs must equal the inputs exactly.
  EXPECT_EQ(ol, l);
  EXPECT_EQ(orr, r);
  TestTransport t;
  // The hybrid call is given no transport here, so an ordinary render has to supply one first.
  p.Render({0.0f, 0.0f}, 64, &t);
  EXPECT_EQ(p.aax->RenderAudio_Hybrid(&info), AAX_SUCCESS);
  EXPECT_EQ(p.aax->GetCurrentTransport(), &t);
  EXPECT_EQ(p.aax->RenderAudio_Hybrid(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(IPlugAAX, PrivateDataCarriesTheInstanceAndAWrongSizeIsReported)
{
  Plug p;
  ASSERT_NE(p.aax, nullptr);
  TestHostServices services;
  // This sets a pointer shared by the whole process, which makes the plug-in report its asserts to
  // the local recorder.
  AaxHostServices() = &services;
  alignas(8) unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(p.aax->ResetFieldData(AAX_eField_PrivateData, data, 8), AAX_SUCCESS);
  AAX_SIPlugPrivateData record;
  // The bytes are copied into a typed record, which must lead back to the same instance. This is
  // the link the render callback depends on.
  std::memcpy(&record, data, sizeof(record));
  EXPECT_EQ(IPlugAAX::FromParameters(record.mParameters), p.aax);
  unsigned char wrong[4] = {1, 1, 1, 1};
  // Four bytes cannot hold the record. The mismatch is reported as a host assert, but the call
  // still returns success.
  EXPECT_EQ(p.aax->ResetFieldData(AAX_eField_PrivateData, wrong, 4), AAX_SUCCESS);
  ASSERT_EQ(services.asserts.size(), 1u);
  EXPECT_EQ(services.asserts[0].first, "AAX_CIPlugParameters");
  EXPECT_EQ(services.asserts[0].second, "iDataSize == sizeof(AAX_SIPlugPrivateData)");
  EXPECT_EQ(p.aax->ResetFieldData(AAX_eField_GlobalMIDI, wrong, 4), AAX_SUCCESS);
  // The bytes are unsigned, so a sum of 0 means that each of the four is 0.
  EXPECT_EQ(wrong[0] + wrong[1] + wrong[2] + wrong[3], 0);
  // The shared pointer outlives this test, so it is cleared while the recorder still exists.
  AaxHostServices() = nullptr;
}

TEST(IPlugAAX, WindowSizeLatencyAndChanges)
{
  Plug p;
  ASSERT_NE(p.aax, nullptr);
  struct Container : AAX_IViewContainer
  {
    void* GetPtr() override { return nullptr; }
    AAX_Result SetViewSize(const AAX_Point& s) override
    {
      size = s;
      return AAX_SUCCESS;
    }
    AAX_Point size;
  } container;
  EXPECT_FALSE(p.aax->ResizeHostWindow(800, 500));  // no view yet
  p.aax->SetViewContainer(&container);
  EXPECT_TRUE(p.aax->ResizeHostWindow(800, 500));
  // The resize call takes width then height, while the point stores them as horz and vert, so 500
  // must arrive in vert.
  EXPECT_FLOAT_EQ(container.size.vert, 500.0f);
  EXPECT_FLOAT_EQ(container.size.horz, 800.0f);
  // The container is declared after the plug-in and so is destroyed before it, which is why it is
  // detached here.
  p.aax->SetViewContainer(nullptr);

  // The count is compared with its own earlier value, since initialisation may already have raised
  // it.
  int32_t before = 0, after = 0;
  p.aax->GetNumberOfChanges(&before);
  p.aax->MarkStateChanged();
  p.aax->GetNumberOfChanges(&after);
  EXPECT_EQ(after, before + 1);

  // A latency delays the bypassed signal by as many samples.
  p.aax->SetLatencySamples(3);
  EXPECT_EQ(p.controller.latency, 3);
  EXPECT_EQ(p.aax->GetLatency(), 3);
  // With bypass on, the output is the input delayed and nothing else, so the latency can be read
  // off directly. With 3 samples of latency, the first 3 of 8 frames are silence and the remaining
  // 5 carry the input.
  ASSERT_EQ(p.aax->SetParameterNormalizedValue(AAX_CEffectParameters::kMasterBypassId, 1.0), AAX_SUCCESS);
  const auto out = p.Render({0.5f, -0.5f}, 8, nullptr);
  EXPECT_EQ(out[0], (std::vector<float>{0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(out[1], (std::vector<float>{0, 0, 0, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f}));
}

TEST(IPlugAAX, CompareActiveChunkFollowsTheParameters)
{
  Plug p;
  ASSERT_NE(p.aax, nullptr);
  uint32_t size = 0;
  const AAX_CTypeID id = static_cast<AAX_CTypeID>(p.aax->GetUniqueID());
  ASSERT_EQ(p.aax->GetChunkSize(id, &size), AAX_SUCCESS);
  std::vector<uint8_t> storage(AAX_ChunkAllocationSize(size));
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(storage.data());
  chunk->fSize = static_cast<int32_t>(size);
  // This chunk is the fixed reference. The parameter changes below move the instance away from it
  // and back.
  ASSERT_EQ(p.aax->GetChunk(id, chunk), AAX_SUCCESS);
  bool equal = false;
  EXPECT_EQ(p.aax->CompareActiveChunk(chunk, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
  IParam* target = p.aax->GetParam(ParameterIndex::LoudnessTarget);
  const double was = target->Value();
  target->Set(was - 2.0);
  EXPECT_EQ(p.aax->CompareActiveChunk(chunk, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);
  // Set from the original value and not from the current one, so the difference to the chunk is
  // 0.000001.
  target->Set(was + 0.000001);  // within 1e-5
  EXPECT_EQ(p.aax->CompareActiveChunk(chunk, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
  EXPECT_EQ(p.aax->CompareActiveChunk(chunk, nullptr), AAX_ERROR_NULL_OBJECT);
  // Done last because it spoils the reference chunk. equal is still true from the comparison
  // before, so false shows that the result was written.
  chunk->fSize = -5;  // a negative size counts as empty
  EXPECT_EQ(p.aax->CompareActiveChunk(chunk, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);
}

// After a render with outputs, a render with other outputs, a null output array or null channel
// pointers writes nothing into the first render's buffers: the host may have freed or reused
// them.
TEST(IPlugAAX, ARenderNeverWritesIntoTheOutputBuffersOfAnEarlierRender)
{
  // What the later renders hand over as outputs: real buffers, no array at all, or an array of two
  // null pointers.
  enum class Output { kGiven, kNoArray, kNullChannels };
  const struct
  {
    Output how;
    const char* name;
  } cases[] = {{Output::kGiven, "outputs given"}, {Output::kNoArray, "null output array"},
               {Output::kNullChannels, "null channel pointers"}};
  for (const auto& [how, name] : cases)
  {
    SCOPED_TRACE(name);
    Plug p;
    ASSERT_NE(p.aax, nullptr);
    std::vector<float> first[2] = {std::vector<float>(512), std::vector<float>(512)};
    float* firstOut[2] = {first[0].data(), first[1].data()};
    p.RenderTone(-20.0, firstOut);
    // Sample 0 of the sine is 0 in either case, so sample 1 is the first that can prove output.
    ASSERT_NE(first[0][1], 0.0f) << "the tone passes through";
    const std::vector<float> kept[2] = {first[0], first[1]};
    std::vector<float> second[2] = {std::vector<float>(512, 7.0f), std::vector<float>(512, 7.0f)};
    float* secondOut[2] = {second[0].data(), second[1].data()};
    float* nullChannels[2] = {nullptr, nullptr};
    // The later tone is louder but has the same phase, about 0.5 against 0.1 in amplitude, so a
    // write into the old buffers would change them and break the comparison with the copies.
    for (int call = 0; call < 3; ++call)
      p.RenderTone(-6.0, how == Output::kGiven ? secondOut : how == Output::kNoArray ? nullptr : nullChannels);
    EXPECT_EQ(first[0], kept[0]);
    EXPECT_EQ(first[1], kept[1]);
    if (how == Output::kGiven)
      EXPECT_NE(second[0][1], 7.0f) << "the second render writes its own outputs";
    else
      EXPECT_EQ(second[0][1], 7.0f) << "buffers not handed over stay untouched";
  }
}

// A session saved and loaded in the AAX order (the instance initialised at the session's rate,
// then the chunk) keeps the dialogue measurement of a programme with speech, with the graph
// block saved and without it: the readouts are the saved ones and saving again gives the same
// chunk.
TEST(IPlugAAX, AChunkLoadedIntoAnInitialisedInstanceKeepsTheDialogueMeasurement)
{
  // Used for the programme and for both instances, so speech detection runs at the rate the signal
  // was made for.
  constexpr double kRate = 44100.0;
  std::vector<double> programme;
  std::string error;
  ASSERT_TRUE(vtrtest::MakeSpeechThenMusic(kRate, programme, error)) << error;
  std::vector<float> samples(programme.begin(), programme.end());
  // Collects the values that must survive the round trip: two readouts, the speech percentage and
  // the two counts behind it. The cast to a reference throws if the instance is not this meter.
  const auto dialogue = [](IPlugAAX* aax) {
    const LoudnessEngine& e = dynamic_cast<Vantrel_Loudness_Meter&>(*aax).GetEngine();
    return std::vector<double>{e.GetReadout(kReadoutDialIntegrated), e.GetReadout(kReadoutDialLoudnessRange),
                               e.dialogue.GetSpeechPercentage(), e.dialogue.speechFraction.speechCount,
                               e.dialogue.speechFraction.blockCount};
  };
  for (int graphs : {0, 1})
  {
    SCOPED_TRACE(graphs ? "with the graph block" : "without the graph block");
    std::vector<uint8_t> saved;
    std::vector<double> measured;
    {
      Plug a("Pro Tools", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, kRate);
      ASSERT_NE(a.aax, nullptr);
      a.aax->SetParamAndNotify(ParameterIndex::GraphSaving, graphs, kParamChangeFromGui);
      alignas(8) unsigned char data[8];
      // Filling the block once is enough, because the whole programme goes through the same
      // instance.
      a.aax->ResetFieldData(AAX_eField_PrivateData, data, sizeof(data));
      std::vector<float> out(512);
      int32_t length = 512;
      // Only whole blocks are rendered, so a tail shorter than 512 samples is dropped.
      for (size_t at = 0; at + 512 <= samples.size(); at += 512)
      {
        float* in[2] = {samples.data() + at, samples.data() + at};
        // Both channels write to one buffer because the audio output is not examined here.
        float* outs[2] = {out.data(), out.data()};
        AAX_SIPlugContext context;
        context.mInputs = in;
        context.mOutputs = outs;
        context.mBufferLength = &length;
        context.mTransport = nullptr;
        context.mPrivateData = data;
        AAX_SIPlugContext* batch[1] = {&context};
        IPlugAAX::AlgorithmProcessFunction(batch, batch + 1);
      }
      measured = dialogue(a.aax);
      // Saved right after measuring, with no render between, so the chunk and the readouts
      // describe the same state. The first instance is destroyed before the second is built, so
      // only these bytes carry the state over.
      saved = a.Chunk();
    }
    // These floors keep the comparison below meaningful: if no speech had been detected, two empty
    // measurements would also be equal.
    ASSERT_GT(measured[0], -40.0) << "DIAL integrated";
    ASSERT_GT(measured[1], 0.0) << "DIAL range";
    ASSERT_GT(measured[2], 30.0) << "the detector found the speech";

    Plug b("Pro Tools", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, kRate);
    ASSERT_NE(b.aax, nullptr);
    ASSERT_EQ(b.SetChunk(saved), AAX_SUCCESS);
    // The values are compared exactly, without a tolerance, so the state must come back unrounded.
    EXPECT_EQ(dialogue(b.aax), measured);
    EXPECT_TRUE(b.Chunk() == saved) << "saved again, the chunk is the loaded one";
  }
}
