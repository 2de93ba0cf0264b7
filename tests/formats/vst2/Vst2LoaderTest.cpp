// The VST2 module as a host loads it: entry points, the AEffect, every dispatcher opcode, the
// audio callbacks through 1 to 24 channels and calls without input buffers, the measurement of a
// tone, and state and bank chunks, including damaged ones, between two instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "formats/vst2/VstControlQueue.h"
#include "kit/SpeechSignals.h"
#include "meter/core/StateRecord.h"
#include "tests/formats/vst2/Vst2ModuleHost.h"

using namespace vst2;
using namespace vst2test;

namespace {

constexpr double kRate = 48000.0;

// Little-endian int32 and double at an offset of a chunk.
int32_t I32(const std::vector<uint8_t>& b, size_t at)
{
  int32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
double F64(const std::vector<uint8_t>& b, size_t at)
{
  double v = 0;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}
void PutI32(std::vector<uint8_t>& b, int32_t v)
{
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}

// A program chunk: "tffp", version, then the state whose record starts with the state version
// and the momentary max, short-term max, true-peak max and integrated readouts.
constexpr size_t kStateStart = 8;
double IntegratedOf(const std::vector<uint8_t>& chunk) { return F64(chunk, kStateStart + 4 + 24); }
double MomentaryMaxOf(const std::vector<uint8_t>& chunk) { return F64(chunk, kStateStart + 4); }

// Feeds seconds of a 1 kHz sine at dbfs (peak) on every one of n channels, in 512-frame blocks.
void FeedSine(Instance& plug, int n, double dbfs, double seconds)
{
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  const int block = 512;
  std::vector<std::vector<float>> in(static_cast<size_t>(n), std::vector<float>(block));
  std::vector<std::vector<float>> out(static_cast<size_t>(n), std::vector<float>(block));
  std::vector<float*> ip, op;
  for (int c = 0; c < n; ++c)
  {
    ip.push_back(in[static_cast<size_t>(c)].data());
    op.push_back(out[static_cast<size_t>(c)].data());
  }
  const int64_t total = static_cast<int64_t>(seconds * kRate);
  for (int64_t done = 0; done < total; done += block)
  {
    for (int i = 0; i < block; ++i)
    {
      const float s = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(done + i) / kRate));
      for (int c = 0; c < n; ++c)
        in[static_cast<size_t>(c)][static_cast<size_t>(i)] = s;
    }
    plug.Effect()->processReplacing(plug.Effect(), ip.data(), op.data(), block);
  }
}

class Vst2Loader : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!Module())
      FAIL() << "cannot load " << ModulePath() << ": " << dlerror();
  }
  HostState host;
};

}  // namespace

TEST_F(Vst2Loader, EntryPointsBuildTheDocumentedAEffect)
{
  ASSERT_NE(Entry("VSTPluginMain"), nullptr);
  EntryProc legacy = Entry("main");
  ASSERT_NE(legacy, nullptr);
  // A library started as a program receives a small integer, not a callback.
  EXPECT_EQ(legacy(reinterpret_cast<HostCallback>(uintptr_t{1})), nullptr);

  Instance plug(host, false);
  AEffect* e = plug.Effect();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->flags, 0x1038 | effFlagsHasEditor);  // the meter attaches its GUI at once
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->numParams, 0);
  EXPECT_EQ(e->numInputs, 24);
  EXPECT_EQ(e->numOutputs, 24);
  EXPECT_EQ(e->version, 20515);
  EXPECT_EQ(e->ioRatio, 1.0f);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(std::memcmp(&e->uniqueID, "Kmwa", 4), 0);
  EXPECT_NE(e->process, nullptr);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->processDoubleReplacing, nullptr);
  EXPECT_EQ(plug.Text(effGetProgramNameIndexed, 0), "Default");

  // A second entry through "main" makes an independent instance.
  CurrentHost() = &host;
  AEffect* second = legacy(&TestHostCallback);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, e);
  second->dispatcher(second, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(Vst2Loader, DispatcherAnswersEveryHandledOpcode)
{
  Instance plug(host);
  struct Case { int32_t opcode; int32_t index; intptr_t expected; };
  const Case cases[] = {
      {effGetProgram, 0, 0},        {effIdentify, 0, kIdentifyAnswer},
      {effCanBeAutomated, 7, 1},    {effGetPlugCategory, 0, kPlugCategEffect},
      {effGetVendorVersion, 0, 20515}, {effGetTailSize, 0, 0},
      {effGetVstVersion, 0, 2400},  {effEditIdle, 0, 0},
      {effIdle, 0, 0},              {effProcessEvents, 0, 0},  // no event list
      {effGetMidiKeyName, 0, 0},    {effVendorSpecific, 99, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plug.Call(c.opcode, c.index), c.expected) << "opcode " << c.opcode;

  // Every opcode the plug-in does not handle answers 0.
  std::vector<int32_t> unknown = {9, 16, 17, 18, 20, 21, 28, 30, 31, 32, 43, 44, 46, 54, 55, 56, 57, 67, 68};
  for (int32_t op = 36; op <= 41; ++op) unknown.push_back(op);
  for (int32_t op = 59; op <= 65; ++op) unknown.push_back(op);
  for (int32_t op = 70; op <= 300; ++op) unknown.push_back(op);
  unknown.push_back(-1);
  for (int32_t op : unknown)
    EXPECT_EQ(plug.Call(op, 3, 5, nullptr, 1.0f), 0) << "opcode " << op;

  // Texts, cut to the interface's limits.
  EXPECT_EQ(plug.Text(effGetEffectName), "Vantrel Loudness Meter 2");
  EXPECT_EQ(plug.Text(effGetVendorString), "Vantrel");
  EXPECT_EQ(plug.Text(effGetProductString), "");
  EXPECT_EQ(plug.Text(effGetProgramName), "Default");
  EXPECT_EQ(plug.Call(effGetProgramNameIndexed, 3, 0, nullptr), 0);
  char name[64] = "unchanged";
  EXPECT_EQ(plug.Call(effGetProgramNameIndexed, 3, 0, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_LE(plug.Text(effGetParamName, 0).size(), 7u);
  EXPECT_LE(plug.Text(effGetParamDisplay, 0).size(), 7u);
  EXPECT_LE(plug.Text(effGetParamLabel, 0).size(), 7u);
  EXPECT_EQ(plug.Text(effGetParamName, kPlugParamCount), std::string(255, 'x'));  // untouched

  // Capabilities.
  struct CanDo { const char* text; intptr_t answer; };
  const CanDo canDo[] = {{"supportsViewDpiScaling", 1}, {"receiveVstTimeInfo", 1},
                         {"receiveVstMidiEvent", 0},   {"sendVstEvents", 0},
                         {"hasCockosExtensions", 0xBEEF0000}, {"hasCockosViewAsConfig", 0xBEEF0000},
                         {"bypass", 0}};
  for (const CanDo& c : canDo)
    EXPECT_EQ(plug.Call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
  EXPECT_EQ(plug.Call(effCanDo, 0, 0, nullptr), 0);

  // Pins.
  VstPinProperties pin{};
  EXPECT_EQ(plug.Call(effGetInputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Input 1");
  EXPECT_EQ(pin.flags, 3);
  EXPECT_EQ(plug.Call(effGetInputProperties, 23, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Input 24");
  EXPECT_EQ(pin.flags, 1);
  EXPECT_EQ(plug.Call(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Output 2");
  EXPECT_EQ(plug.Call(effGetOutputProperties, 24, 0, &pin), 0);
  EXPECT_EQ(plug.Call(effGetInputProperties, -1, 0, &pin), 0);
  EXPECT_EQ(plug.Call(effGetInputProperties, 0, 0, nullptr), 0);

  // Editor rectangle: the GUI's size.
  ERect* rect = nullptr;
  EXPECT_EQ(plug.Call(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_GT(rect->right - rect->left, 100);
  EXPECT_GT(rect->bottom - rect->top, 100);
  EXPECT_EQ(plug.Call(effEditGetRect, 0, 0, nullptr), 0);

  // Speaker arrangements: what was set comes back; more channels than records are refused.
  EXPECT_EQ(plug.SetChannels(kSpeakerArr51, 6), 1);
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  EXPECT_EQ(plug.Call(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->type, kSpeakerArr51);
  EXPECT_EQ(in->numChannels, 6);
  EXPECT_EQ(out->numChannels, 6);
  EXPECT_EQ(plug.SetChannels(kSpeakerArrUserDefined, 25), 0);
  EXPECT_EQ(plug.SetChannels(kSpeakerArrUserDefined, -3), 0);

  // Vendor-specific requests.
  char display[64] = {};
  EXPECT_EQ(plug.Call(effVendorSpecific, 7, 0, display, 0.5f), 0xBEEF);
  EXPECT_EQ(plug.Call(effVendorSpecific, 7, 0, nullptr, 0.5f), 0);
  EXPECT_EQ(plug.Call(effVendorSpecific, 7, 500, display, 0.5f), 0xBEEF);
  EXPECT_EQ(plug.Call(effVendorSpecific, 8, 500), 0);
  EXPECT_EQ(plug.Call(effVendorSpecific, 0x50726553, 0x41654373, nullptr, 1.0f), 1);
  EXPECT_EQ(plug.Call(effVendorSpecific, 0x50726553, 0), 0);

  // Sample rate, block size, activation, programs.
  EXPECT_EQ(plug.Call(effSetSampleRate, 0, 0, nullptr, 44100.0f), 0);
  EXPECT_EQ(plug.Call(effSetBlockSize, 0, 256), 0);
  EXPECT_EQ(plug.Call(effMainsChanged, 0, 0), 0);
  EXPECT_EQ(plug.Call(effMainsChanged, 0, 1), 0);
  EXPECT_EQ(plug.Call(effSetProgram, 0, 0), 0);
  EXPECT_EQ(plug.Call(effSetProgram, 0, 7), 0);
  EXPECT_EQ(plug.Call(effGetProgram), 0);

  // A program name longer than the host's buffer is cut for it.
  const std::string longName(400, 'n');
  EXPECT_EQ(plug.Call(effSetProgramName, 0, 0, const_cast<char*>(longName.c_str())), 0);
  EXPECT_EQ(plug.Text(effGetProgramName), std::string(kMaxProgNameLen - 1, 'n'));

  // No MIDI key names: the name is cleared and the answer is 0.
  MidiKeyName key{};
  key.thisKeyNumber = 60;
  std::strcpy(key.keyName, "stale");
  EXPECT_EQ(plug.Call(effGetMidiKeyName, 0, 0, &key), 0);
  EXPECT_STREQ(key.keyName, "");

  // MIDI that arrives goes back to the host; SysEx is taken and dropped.
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof(VstMidiEvent);
  note.deltaFrames = 17;
  note.midiData[0] = static_cast<char>(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  char dump[3] = {static_cast<char>(0xF0), 1, static_cast<char>(0xF7)};
  sysex.dumpBytes = 3;
  sysex.sysexDump = dump;
  VstEvents events{};
  events.numEvents = 2;
  events.events[0] = reinterpret_cast<VstEvent*>(&note);
  events.events[1] = reinterpret_cast<VstEvent*>(&sysex);
  EXPECT_EQ(plug.Call(effProcessEvents, 0, 0, &events), 1);
  ASSERT_EQ(host.midiBack.size(), 1u);
  EXPECT_EQ(host.midiBack[0].deltaFrames, 17);
  EXPECT_EQ(static_cast<uint8_t>(host.midiBack[0].midiData[0]), 0x90);
  EXPECT_EQ(host.midiBack[0].midiData[1], 60);
}

TEST_F(Vst2Loader, ParametersAreReachableThoughNoneIsDeclared)
{
  Instance plug(host);
  AEffect* e = plug.Effect();
  const float v0 = e->getParameter(e, 0);
  EXPECT_GE(v0, 0.0f);
  EXPECT_LE(v0, 1.0f);
  EXPECT_EQ(e->getParameter(e, 300), 0.0f);
  e->setParameter(e, 300, 0.5f);  // nothing happens
  const int kShowMomentaryGraph = 5;
  e->setParameter(e, kShowMomentaryGraph, 1.0f);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 1.0f);
  e->setParameter(e, kShowMomentaryGraph, 0.0f);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 0.0f);

  // Typed-in values: a number, and texts of a parameter with display texts ("off"/"on").
  EXPECT_EQ(plug.Call(effString2Parameter, kPlugParamCount, 0, const_cast<char*>("1")), 0);
  EXPECT_EQ(plug.Call(effString2Parameter, 0, 0, nullptr), 1);
  EXPECT_EQ(plug.Call(effString2Parameter, kShowMomentaryGraph, 0, const_cast<char*>("on")), 1);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 1.0f);
  EXPECT_EQ(plug.Call(effString2Parameter, kShowMomentaryGraph, 0, const_cast<char*>("off")), 1);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 0.0f);
  EXPECT_EQ(plug.Call(effString2Parameter, kShowMomentaryGraph, 0, const_cast<char*>("maybe")), 0);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 0.0f);

  // setParameter from another thread (the host's audio thread) does not touch the window.
  std::thread audio([&] {
    for (int i = 0; i < 50; ++i)
      e->setParameter(e, kShowMomentaryGraph, (i % 2) ? 1.0f : 0.0f);
  });
  audio.join();
  EXPECT_EQ(plug.Call(effEditIdle), 0);
  EXPECT_FLOAT_EQ(e->getParameter(e, kShowMomentaryGraph), 1.0f);
}

TEST(Vst2ControlQueue, MarksFromAnyThreadDrainOncePerParameterOnTheGuiThread)
{
  VstControlQueue queue;
  std::thread other([&] {
    for (int i = 0; i < 1000; ++i)
      queue.Mark(i % 7);
    queue.Mark(-1);
    queue.Mark(kPlugParamCount);
  });
  other.join();
  std::vector<int> applied;
  EXPECT_EQ(queue.Drain([&](int index) { applied.push_back(index); }), 7);
  EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(queue.Drain([&](int) { FAIL(); }), 0);
}

TEST_F(Vst2Loader, AudioPassesThroughEveryChannelCountInBothPrecisions)
{
  Instance plug(host);
  AEffect* e = plug.Effect();
  const int frames = 700;  // longer than one host block would normally be, shorter than ours
  for (int n = 1; n <= 24; ++n)
  {
    int32_t type = n == 1 ? kSpeakerArrMono : n == 2 ? kSpeakerArrStereo : kSpeakerArrUserDefined;
    ASSERT_EQ(plug.SetChannels(type, n), 1);
    std::vector<std::vector<float>> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    std::vector<std::vector<double>> ind(static_cast<size_t>(n)), outd(static_cast<size_t>(n));
    std::vector<float*> ip, op;
    std::vector<double*> ipd, opd;
    for (int c = 0; c < n; ++c)
    {
      auto& i = in[static_cast<size_t>(c)];
      auto& id = ind[static_cast<size_t>(c)];
      for (int s = 0; s < frames; ++s)
      {
        i.push_back(static_cast<float>(0.001 * (c + 1) * std::sin(0.01 * s)));
        id.push_back(0.001 * (c + 1) * std::cos(0.01 * s));
      }
      out[static_cast<size_t>(c)].assign(frames, 0.25f);
      outd[static_cast<size_t>(c)].assign(frames, 9.0);
      ip.push_back(i.data());
      op.push_back(out[static_cast<size_t>(c)].data());
      ipd.push_back(id.data());
      opd.push_back(outd[static_cast<size_t>(c)].data());
    }
    e->processReplacing(e, ip.data(), op.data(), frames);
    e->processDoubleReplacing(e, ipd.data(), opd.data(), frames);
    for (int c = 0; c < n; ++c)
      for (int s = 0; s < frames; s += 37)
      {
        ASSERT_EQ(out[static_cast<size_t>(c)][static_cast<size_t>(s)], in[static_cast<size_t>(c)][static_cast<size_t>(s)]) << n << " channels, channel " << c;
        ASSERT_EQ(outd[static_cast<size_t>(c)][static_cast<size_t>(s)], ind[static_cast<size_t>(c)][static_cast<size_t>(s)]) << n << " channels, channel " << c;
      }
    // The accumulating callback adds to what the host buffers hold.
    for (auto& o : out)
      o.assign(frames, 0.5f);
    e->process(e, ip.data(), op.data(), frames);
    for (int c = 0; c < n; ++c)
      ASSERT_FLOAT_EQ(out[static_cast<size_t>(c)][100], 0.5f + in[static_cast<size_t>(c)][100]);
  }

  ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  // A host that reports its transport: the meter reads it on every block.
  host.giveTime = true;
  host.time.samplePos = 1234.6;
  host.time.sampleRate = kRate;
  host.time.tempo = 90.0;
  host.time.ppqPos = 2.0;
  host.time.timeSigNumerator = 3;
  host.time.timeSigDenominator = 4;
  host.time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
  FeedSine(plug, 2, -20.0, 0.5);
  host.giveTime = false;

  // A block longer than the channel buffers (the host announced 512) is processed in slices.
  const int longFrames = 5000;
  std::vector<float> l(longFrames), r(longFrames), ol(longFrames, 0.0f), orr(longFrames, 0.0f);
  for (int s = 0; s < longFrames; ++s)
  {
    l[static_cast<size_t>(s)] = static_cast<float>(s) / longFrames;
    r[static_cast<size_t>(s)] = -l[static_cast<size_t>(s)];
  }
  float* ip[2] = {l.data(), r.data()};
  float* op[2] = {ol.data(), orr.data()};
  e->processReplacing(e, ip, op, longFrames);
  EXPECT_EQ(ol, l);
  EXPECT_EQ(orr, r);
  e->processReplacing(e, ip, op, 0);
  // A block size of no frames is not taken: the channels keep their buffers.
  EXPECT_EQ(plug.Call(effSetBlockSize, 0, 0), 0);
  EXPECT_EQ(plug.Call(effSetBlockSize, 0, -512), 0);
  std::fill(ol.begin(), ol.end(), 0.0f);
  e->processReplacing(e, ip, op, 600);
  EXPECT_EQ(ol[599], l[599]);
  e->processReplacing(e, nullptr, nullptr, 64);  // a host without buffers
}

namespace {

// How a call brings its input: a tone at dbfs, or silence as zeros, as no channel array at all,
// or as an array of null channel pointers.
enum class Input { kTone, kZeros, kNoArray, kNullChannels };

// One 512-frame block on two channels through processReplacing (float) or
// processDoubleReplacing (double).
template <typename Sample>
void Call(Instance& plug, Input how, double dbfs)
{
  std::vector<Sample> l(512, Sample(0)), r(512, Sample(0)), ol(512), orr(512);
  if (how == Input::kTone)
    for (int i = 0; i < 512; ++i)
      l[static_cast<size_t>(i)] = r[static_cast<size_t>(i)] = static_cast<Sample>(std::pow(10.0, dbfs / 20.0) * std::sin(i * 0.13));
  Sample* in[2] = {how == Input::kNullChannels ? nullptr : l.data(), how == Input::kNullChannels ? nullptr : r.data()};
  Sample* out[2] = {ol.data(), orr.data()};
  AEffect* e = plug.Effect();
  if constexpr (std::is_same_v<Sample, float>)
    e->processReplacing(e, how == Input::kNoArray ? nullptr : in, out, 512);
  else
    e->processDoubleReplacing(e, how == Input::kNoArray ? nullptr : in, out, 512);
}

// The momentary maximum and integrated readouts of the program chunk after 2 s of a quiet tone,
// one loud block and 3 s of silence brought as `silence` says.
template <typename Sample>
std::pair<double, double> ReadoutsAfterSilence(HostState& host, Input silence)
{
  Instance plug(host);
  EXPECT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  for (int b = 0; b < 190; ++b)
    Call<Sample>(plug, Input::kTone, -40.0);
  Call<Sample>(plug, Input::kTone, -10.0);
  for (int b = 0; b < 280; ++b)
    Call<Sample>(plug, silence, 0.0);
  const std::vector<uint8_t> chunk = plug.GetChunk(1);
  EXPECT_GT(chunk.size(), 60u);
  return chunk.size() > 60 ? std::make_pair(MomentaryMaxOf(chunk), IntegratedOf(chunk)) : std::make_pair(0.0, 0.0);
}

template <typename Sample>
void ExpectCallsWithoutInputMeasureSilence(HostState& host, const char* size)
{
  const std::pair<double, double> zeros = ReadoutsAfterSilence<Sample>(host, Input::kZeros);
  EXPECT_GT(zeros.first, -30.0) << size << ": the loud block was measured";
  for (Input how : {Input::kNoArray, Input::kNullChannels})
  {
    const std::pair<double, double> got = ReadoutsAfterSilence<Sample>(host, how);
    const char* name = how == Input::kNoArray ? "no channel array" : "null channel pointers";
    EXPECT_EQ(got.first, zeros.first) << size << ", " << name << ": momentary maximum";
    EXPECT_EQ(got.second, zeros.second) << size << ", " << name << ": integrated";
  }
}

}  // namespace

// A call without input buffers measures silence, never the samples of the block before it.
TEST_F(Vst2Loader, CallsWithoutInputBuffersMeasureSilenceInBothPrecisions)
{
  ExpectCallsWithoutInputMeasureSilence<float>(host, "processReplacing");
  ExpectCallsWithoutInputMeasureSilence<double>(host, "processDoubleReplacing");
}

namespace
{

// How a call brings its outputs: the host's buffers, a null output array, or null channel
// pointers.
enum class Output { kGiven, kNoArray, kNullChannels };

// One 512-frame call of a tone at dbfs on two channels, its output as `how` says (into `out`).
template <typename Sample>
void CallWithOutput(Instance& plug, Output how, double dbfs, std::vector<Sample> (&out)[2])
{
  std::vector<Sample> l(512), r(512);
  for (size_t i = 0; i < 512; ++i)
    l[i] = r[i] = static_cast<Sample>(std::pow(10.0, dbfs / 20.0) * std::sin(static_cast<double>(i) * 0.13));
  Sample* in[2] = {l.data(), r.data()};
  Sample* outs[2] = {how == Output::kNullChannels ? nullptr : out[0].data(),
                     how == Output::kNullChannels ? nullptr : out[1].data()};
  AEffect* e = plug.Effect();
  if constexpr (std::is_same_v<Sample, float>)
    e->processReplacing(e, in, how == Output::kNoArray ? nullptr : outs, 512);
  else
    e->processDoubleReplacing(e, in, how == Output::kNoArray ? nullptr : outs, 512);
}

template <typename Sample>
void ExpectNoWriteIntoAnEarlierCallsOutputs(HostState& host, const char* size)
{
  const struct
  {
    Output how;
    const char* name;
  } cases[] = {{Output::kGiven, "outputs given"}, {Output::kNoArray, "null output array"},
               {Output::kNullChannels, "null channel pointers"}};
  for (const auto& [how, name] : cases)
  {
    Instance plug(host);
    ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
    std::vector<Sample> first[2] = {std::vector<Sample>(512), std::vector<Sample>(512)};
    CallWithOutput<Sample>(plug, Output::kGiven, -20.0, first);
    ASSERT_NE(first[0][1], Sample(0)) << size << ": the tone passes through";
    const std::vector<Sample> kept[2] = {first[0], first[1]};
    std::vector<Sample> second[2] = {std::vector<Sample>(512, Sample(7)), std::vector<Sample>(512, Sample(7))};
    for (int call = 0; call < 3; ++call)
      CallWithOutput<Sample>(plug, how, -6.0, second);
    for (int c = 0; c < 2; ++c)
      EXPECT_EQ(first[c], kept[c]) << size << ", " << name << ": the first call's channel " << c;
    if (how == Output::kGiven)
      EXPECT_NE(second[0][1], Sample(7)) << size << ": the second call writes its own outputs";
    else
      EXPECT_EQ(second[0][1], Sample(7)) << size << ", " << name << ": buffers not handed over stay untouched";
  }
}

}  // namespace

// After a call with outputs, a call with other outputs, a null output array or null channel
// pointers writes nothing into the first call's buffers: the host may have freed or reused them.
TEST_F(Vst2Loader, ACallNeverWritesIntoTheOutputBuffersOfAnEarlierCall)
{
  ExpectNoWriteIntoAnEarlierCallsOutputs<float>(host, "processReplacing");
  ExpectNoWriteIntoAnEarlierCallsOutputs<double>(host, "processDoubleReplacing");
}

TEST_F(Vst2Loader, MeasuresTheReferenceToneAndMovesItsStateToASecondInstance)
{
  // EBU Tech 3341 case 1: a stereo 1 kHz sine at -23 dBFS measures -23.0 LUFS (+-0.1).
  std::vector<uint8_t> program;
  {
    Instance a(host);
    ASSERT_EQ(a.SetChannels(kSpeakerArrStereo, 2), 1);
    FeedSine(a, 2, -23.0, 20.0);
    program = a.GetChunk(1);
  }
  ASSERT_GT(program.size(), 60u);
  EXPECT_EQ(std::memcmp(program.data(), "tffp", 4), 0);
  EXPECT_EQ(program[4], 0);
  EXPECT_EQ(program[5], 0);
  EXPECT_EQ(program[6], 1);
  EXPECT_EQ(program[7], 0);
  EXPECT_EQ(I32(program, kStateStart), 20515);
  EXPECT_NEAR(IntegratedOf(program), -23.0, 0.1);
  EXPECT_NEAR(MomentaryMaxOf(program), -23.0, 0.1);

  HostState host2;
  Instance b(host2);
  EXPECT_EQ(b.SetChunk(1, program), 1);
  const std::vector<uint8_t> restored = b.GetChunk(1);
  ASSERT_GT(restored.size(), 60u);
  EXPECT_DOUBLE_EQ(IntegratedOf(restored), IntegratedOf(program));

  // The bank of the first instance holds one slot "Default" with its state.
  const std::vector<uint8_t> bank = b.GetChunk(0);
  ASSERT_GT(bank.size(), 8u + 4 + 7 + 1);
  EXPECT_EQ(std::memcmp(bank.data(), "tffp", 4), 0);
  EXPECT_EQ(I32(bank, 8), 7);
  EXPECT_EQ(std::memcmp(bank.data() + 12, "Default", 7), 0);
  EXPECT_EQ(bank[19], 1);
  EXPECT_EQ(I32(bank, 20), 20515);

  HostState host3;
  Instance c(host3);
  EXPECT_EQ(c.SetChunk(0, bank), 1);
  EXPECT_EQ(c.Text(effGetProgramName), "Default");
  EXPECT_NEAR(IntegratedOf(c.GetChunk(1)), -23.0, 0.1);
}

// The record of a program chunk saved without the graph block.
StateRecord RecordOf(const std::vector<uint8_t>& program)
{
  StateRecord record;
  StateChunk chunk(4096);
  if (program.size() <= kStateStart || !chunk.Assign(program.data() + kStateStart, static_cast<int>(program.size() - kStateStart)))
    return record;
  StateReadContext context;
  context.limits.max10ms = context.limits.max100ms = 1 << 24;
  EXPECT_GT(ReadStateRecord(chunk, 0, context, record), 0);
  return record;
}

// A session saved and loaded as a host does (the chunk first, then rate, block size and
// resume) keeps the dialogue measurement of a programme with speech, with the graph block saved
// and without it: saving again gives the same chunk, speech record and DIAL values included.
// The session runs at 48 kHz, not at the 44.1 kHz a new instance starts at: the loaded position
// keeps its elapsed time through the new rate.
TEST_F(Vst2Loader, AChunkSetBeforeTheRateAndBlockSizeKeepsTheDialogueMeasurement)
{
  constexpr float kSessionRate = 48000.0f;
  std::vector<double> programme;
  std::string error;
  ASSERT_TRUE(vtrtest::MakeSpeechThenMusic(kSessionRate, programme, error)) << error;
  std::vector<float> samples(programme.begin(), programme.end());
  for (const char* graphs : {"0", "1"})
  {
    const bool withGraphs = graphs[0] == '1';
    SCOPED_TRACE(withGraphs ? "with the graph block" : "without the graph block");
    std::vector<uint8_t> saved;
    {
      Instance a(host, true, kSessionRate);
      ASSERT_EQ(a.SetChannels(kSpeakerArrStereo, 2), 1);
      ASSERT_EQ(a.Call(effString2Parameter, 49, 0, const_cast<char*>(graphs)), 1);  // GraphSaving
      std::vector<float> out(512);
      for (size_t at = 0; at + 512 <= samples.size(); at += 512)
      {
        float* in[2] = {samples.data() + at, samples.data() + at};
        float* outs[2] = {out.data(), out.data()};
        a.Effect()->processReplacing(a.Effect(), in, outs, 512);
      }
      saved = a.GetChunk(1);
    }
    ASSERT_GT(saved.size(), 60u);
    if (!withGraphs)
    {
      const StateRecord r = RecordOf(saved);
      ASSERT_TRUE(r.Has(35));
      EXPECT_GT(r.speech.speechCount, 0.0) << "the detector found the speech";
      EXPECT_GT(r.speechPercent, 30.0);
      EXPECT_GT(r.dialIntegrated, -40.0);
      EXPECT_GT(r.dialRange, 0.0);
    }

    HostState host2;
    Instance b(host2, false);
    b.Call(effOpen);
    ASSERT_EQ(b.SetChunk(1, saved), 1);
    b.Call(effSetSampleRate, 0, 0, nullptr, kSessionRate);
    b.Call(effSetBlockSize, 0, 512);
    b.Call(effMainsChanged, 0, 1);
    const std::vector<uint8_t> again = b.GetChunk(1);
    const auto diff = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
    EXPECT_TRUE(diff.first == again.end() && diff.second == saved.end())
        << "saved again, the chunk differs from the loaded one at byte " << (diff.first - again.begin()) << " of "
        << again.size() << " (loaded " << saved.size() << ")";
  }
}

// A host that sends no speaker arrangement (Ardour does not) feeds a track's channels into the
// first inputs and hands every other input one shared silent buffer: the automatic layout
// follows the count of fed channels. EBU Tech 3341 case 6 (5.0: L R -28, C -24, Ls Rs -30
// dBFS, here in 5.1 order with a silent LFE) reads -23.0 LUFS (+-0.1) on 5.1 ITU; two fed
// channels stay stereo; a host whose buffers tell nothing, or one that sent an arrangement,
// keeps the default STEREO, which measures L and R of case 6 only (-28.0).
TEST_F(Vst2Loader, AutomaticLayoutFollowsTheChannelsAHostFeedsWithoutAnArrangement)
{
  constexpr double kSilent = -200.0;
  const std::vector<double> case6 = {-28.0, -28.0, -24.0, kSilent, -30.0, -30.0};
  const struct
  {
    const char* what;
    std::vector<double> levels;
    bool shareSilence;
    int32_t sentType;  // 0: the host sends no arrangement
    double integrated;
  } cases[] = {
      {"case 6 on six fed channels", case6, true, 0, -23.0},
      {"case 1 on two fed channels", {-23.0, -23.0}, true, 0, -23.0},
      {"case 6 with every input a buffer of its own", case6, false, 0, -28.0},
      {"case 6 after the host sent 24 channels", case6, true, kSpeakerArrUserDefined, -28.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    HostState h;
    Instance plug(h);
    AEffect* e = plug.Effect();
    if (c.sentType != 0)
      ASSERT_EQ(plug.SetChannels(c.sentType, e->numInputs), 1);
    const int block = 512;
    const size_t channels = static_cast<size_t>(e->numInputs);
    std::vector<std::vector<float>> in(channels, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> out(channels, std::vector<float>(block, 0.0f));
    std::vector<float*> ip, op;
    for (size_t k = 0; k < channels; ++k)
    {
      const bool fed = k < c.levels.size();
      ip.push_back(fed || !c.shareSilence ? in[k].data() : in[channels - 1].data());
      op.push_back(out[k].data());
    }
    for (int64_t done = 0; done < static_cast<int64_t>(5.0 * kRate); done += block)
    {
      for (size_t k = 0; k < c.levels.size(); ++k)
      {
        const double amplitude = c.levels[k] > kSilent ? std::pow(10.0, c.levels[k] / 20.0) : 0.0;
        for (int i = 0; i < block; ++i)
          in[k][static_cast<size_t>(i)] =
              static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(done + i) / kRate));
      }
      e->processReplacing(e, ip.data(), op.data(), block);
    }
    // Every output passes its own input through, whichever inputs shared a buffer.
    for (size_t k = 0; k < channels; ++k)
      ASSERT_EQ(std::memcmp(op[k], ip[k], sizeof(float) * block), 0) << "channel " << k;
    EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), c.integrated, 0.1);
  }
}

TEST_F(Vst2Loader, DamagedChunksAreRefusedAndTheCurrentSlotKeepsItsState)
{
  Instance plug(host);
  ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  FeedSine(plug, 2, -23.0, 5.0);
  const std::vector<uint8_t> program = plug.GetChunk(1);
  ASSERT_GT(program.size(), 60u);
  ASSERT_EQ(plug.SetChunk(1, program), 1);  // the slot now holds this measurement

  // Program chunks: no data, a negative size, a header cut short, a state cut in the middle.
  EXPECT_EQ(plug.Call(effSetChunk, 1, 10, nullptr), 0);
  EXPECT_EQ(plug.Call(effSetChunk, 1, -5, const_cast<uint8_t*>(program.data())), 0);
  EXPECT_EQ(plug.SetChunk(1, std::vector<uint8_t>(program.begin(), program.begin() + 6)), 0);
  EXPECT_EQ(plug.SetChunk(1, std::vector<uint8_t>(program.begin(), program.begin() + program.size() / 2)), 0);
  // The refused chunks left the measurement as it was, and the current slot still holds its
  // stored state.
  EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), -23.0, 0.1);
  EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), IntegratedOf(program), 1e-9);
  EXPECT_EQ(plug.Call(effSetProgram, 0, 0), 0);
  EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), IntegratedOf(program), 1e-9);

  // Banks: the slot's name length is checked before a byte of the name is read.
  const std::vector<uint8_t> state(program.begin() + 8, program.end());
  auto bank = [&](int32_t nameLength, const std::string& name, bool withState) {
    std::vector<uint8_t> b = {'t', 'f', 'f', 'p'};
    PutI32(b, 0x10000);
    PutI32(b, nameLength);
    b.insert(b.end(), name.begin(), name.end());
    if (withState)
    {
      b.push_back(1);
      b.insert(b.end(), state.begin(), state.end());
    }
    return b;
  };
  struct BankCase { const char* what; std::vector<uint8_t> bytes; intptr_t answer; };
  const std::string longName(1000, 'L');
  std::vector<uint8_t> cutState = bank(4, "Kept", true);
  cutState.resize(cutState.size() - state.size() / 2);
  std::vector<uint8_t> extraSlot = bank(5, "Extra", true);
  const std::vector<uint8_t> more = bank(3, "two", true);
  extraSlot.insert(extraSlot.end(), more.begin() + 8, more.end());
  const BankCase cases[] = {
      {"negative name length", bank(-1, "", false), 0},
      {"huge name length", bank(0x7FFFFFFF, "abc", false), 0},
      {"name past the end", bank(50, "short", false), 0},
      {"no initialised byte", bank(3, "abc", false), 0},
      {"length field cut", std::vector<uint8_t>({'t', 'f', 'f', 'p', 0, 0, 1, 0, 7, 0}), 0},
      {"state cut in the middle", cutState, 0},
      {"over-long name", bank(static_cast<int32_t>(longName.size()), longName, true), 1},
      {"empty name", bank(0, "", true), 1},
      {"more slots than the plug-in has", extraSlot, 1},
  };
  for (const BankCase& c : cases)
  {
    EXPECT_EQ(plug.SetChunk(0, c.bytes), c.answer) << c.what;
    EXPECT_EQ(plug.Call(effGetVstVersion), 2400) << c.what;  // still alive and answering
  }
  // The over-long name was kept to 255 characters; the host sees what fits its buffer.
  ASSERT_EQ(plug.SetChunk(0, bank(static_cast<int32_t>(longName.size()), longName, true)), 1);
  EXPECT_EQ(plug.Text(effGetProgramName), std::string(kMaxProgNameLen - 1, 'L'));
  const std::vector<uint8_t> saved = plug.GetChunk(0);
  EXPECT_EQ(I32(saved, 8), 255);

  // A bank of an older format version is one state.
  std::vector<uint8_t> old = {'t', 'f', 'f', 'p'};
  PutI32(old, 0x0FFFF);
  old.insert(old.end(), state.begin(), state.end());
  EXPECT_EQ(plug.SetChunk(0, old), 1);
  // No header at all: the bytes are one state.
  EXPECT_EQ(plug.SetChunk(1, state), 1);
  EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), IntegratedOf(program), 1e-9);
}

// Program chunks holding readouts no measurement gives are refused, and the measurement stays;
// bytes a host keeps after the state are its own business, as the format allows.
TEST_F(Vst2Loader, ChunksWithImpossibleReadoutsAreRefusedAndTheMeasurementStays)
{
  Instance plug(host);
  ASSERT_EQ(plug.SetChannels(kSpeakerArrStereo, 2), 1);
  FeedSine(plug, 2, -23.0, 5.0);
  const std::vector<uint8_t> program = plug.GetChunk(1);
  ASSERT_NEAR(IntegratedOf(program), -23.0, 0.1);
  const size_t integratedAt = kStateStart + 4 + 24;
  const size_t momentaryMaxAt = kStateStart + 4;
  struct Case { const char* what; size_t at; double value; };
  const Case cases[] = {
      {"integrated NaN", integratedAt, std::nan("")},
      {"integrated +Inf", integratedAt, HUGE_VAL},
      {"integrated -Inf", integratedAt, -HUGE_VAL},
      {"integrated 1e308", integratedAt, 1e308},
      {"integrated -1e308", integratedAt, -1e308},
      {"integrated +500", integratedAt, 500.0},
      {"momentary max NaN", momentaryMaxAt, std::nan("")},
      {"momentary max 1e308", momentaryMaxAt, 1e308},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = program;
    std::memcpy(bad.data() + c.at, &c.value, sizeof c.value);
    EXPECT_EQ(plug.SetChunk(1, bad), 0);
    EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), IntegratedOf(program), 1e-9);
  }
  std::vector<uint8_t> longer = program;
  longer.insert(longer.end(), 64, 0);
  EXPECT_EQ(plug.SetChunk(1, longer), 1);
  EXPECT_NEAR(IntegratedOf(plug.GetChunk(1)), IntegratedOf(program), 1e-9);
}

TEST_F(Vst2Loader, HostsAreIdentifiedAndSetUpOnOpen)
{
  struct HostCase { const char* product; int32_t channels; };
  const HostCase cases[] = {{"Fruity Loops", 2}, {"OBS Studio", 24}, {"Vantrel Loader Test", 24}};
  for (const HostCase& c : cases)
  {
    HostState h;
    h.product = c.product;
    Instance plug(h);
    EXPECT_EQ(plug.Effect()->numInputs, c.channels) << c.product;
    EXPECT_EQ(plug.Effect()->numOutputs, c.channels) << c.product;
    bool askedProduct = false;
    for (int32_t op : h.opcodes)
      askedProduct |= op == audioMasterGetProductString;
    EXPECT_TRUE(askedProduct) << c.product;
  }
}
