/*
 * Drives an IPlugBase without a real host, through a subclass that answers host queries with fixed
 * values and records the callbacks it receives. The tests set parameters, pass them through binary
 * state chunks, and compare both the resulting values and the recorded notifications. A state is
 * three int32 counts (leading parameters, main parameters, resize values) followed by doubles,
 * resize values first. A second subclass adds a headless GUI with a resize control, which
 * lengthens the state by seven values. Tests that depend on ranges call InitSome first, because
 * parameters start out without a type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "VantrelVersion.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

namespace {

// A plug-in that records what the base tells it.
class RecordingPlug : public IPlugBase
{
public:
  using IPlugBase::IPlugBase;
  // The source is 2 after a GUI edit, 1 after a restore or a notify-all, and otherwise whatever
  // the caller passed.
  std::vector<std::pair<int, int>> changed;          // (index, source)
  std::vector<std::pair<int, double>> hostChanged;   // (index, normalised)
  // Answer given by AutoLayoutId; -1 makes ResolveChannelLayout fall back to layout 1.
  int autoLayout = -1;

  void ParamChanged(int index, int source) override
  {
    // The base runs first, so recording adds to its behaviour instead of replacing it.
    IPlugBase::ParamChanged(index, source);
    changed.emplace_back(index, source);
  }
  void HostBeginParamEdit(int) override {}
  void HostParamChanged(int index, double normalized) override
  {
    // Kept as received, so a test can tell a raw GUI position from one recomputed out of the
    // stored value.
    hostChanged.emplace_back(index, normalized);
  }
  void HostEndParamEdit(int) override {}
  void HostUpdateDisplay() override {}
  int64_t GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int& n, int& d) override { n = 4; d = 4; }
  void GetTimeInfo(HostTimeInfo&) override {}
  bool ResizeHostWindow(int, int) override { return false; }
  int AutoLayoutId(int hostLayout) override { return autoLayout; }
};

// Size of a parameter state without a resize control.
constexpr int kStateBytes = 12 + 8 * kPlugParamCount;

// Gives a few parameters ranges and non-default values.
void InitSome(IPlugBase& plug)
{
  // The arguments after the name are default, minimum and maximum: this one starts at 0 within
  // -60..30.
  plug.GetParam(0)->InitInt("", 0, -60, 30);
  // Default -1, range -30..10, step 0.1. The span is 40, so 0.0 normalises to 30 / 40 = 0.75.
  plug.GetParam(13)->InitDouble("", -1, -30, 10, 0.1);
  plug.GetParam(150)->InitInt("", -1, -1, 999999999);
  // The default of 1 lets a later test tell a filled-in default from a zeroed value.
  plug.GetParam(220)->InitBool("", true);
}

// Writes a parameter state by hand: counts, resize values, then `values`.
StateChunk MakeState(int a, int b, const std::vector<double>& resize,
                     const std::vector<double>& values)
{
  // The first two counts are written as given and not compared with `values`, so callers can build
  // states that claim more than they hold. Values of a leading block go at the front of `values`.
  StateChunk c;
  c.Put(static_cast<int32_t>(a));
  c.Put(static_cast<int32_t>(b));
  // This count comes from the vector itself and so matches what is written, unlike the two before
  // it.
  c.Put(static_cast<int32_t>(resize.size()));
  for (double v : resize)
    c.Put(v);
  for (double v : values)
    c.Put(v);
  return c;
}

TEST(IPlugBase, ConstructionState)
{
  RecordingPlug plug;
  EXPECT_EQ(plug.NParams(), kPlugParamCount);
  EXPECT_EQ(plug.NLeadingParams(), 0);
  for (int i = 0; i < plug.NParams(); ++i)
    ASSERT_EQ(plug.GetParam(i)->Type(), kTypeNone);
  // Valid indices run from 0 to kPlugParamCount - 1; the count itself and negative indices give
  // null instead of reading outside the list.
  EXPECT_EQ(plug.GetParam(kPlugParamCount), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  ASSERT_EQ(plug.NPresets(), 1);
  EXPECT_EQ(plug.GetPresetSlot(0)->name, "empty");
  EXPECT_FALSE(plug.GetPresetSlot(0)->used);
  EXPECT_EQ(plug.NChannelIO(), 17);
  // The last of the 17 entries; its 24 inputs and outputs equal the channel counts the object
  // starts with.
  EXPECT_EQ(plug.GetChannelIO(16)->inputs, 24);
  EXPECT_EQ(plug.GetChannelIO(16)->outputs, 24);
  EXPECT_EQ(plug.NInChannels(), 24);
  EXPECT_EQ(plug.NOutChannels(), 24);
  for (int i = 0; i < 24; ++i)
  {
    EXPECT_FALSE(plug.IsInChannelConnected(i));
    // Each channel refers to its own entry in the shared pointer table, so the table's order is
    // the channel order.
    EXPECT_EQ(plug.GetInChannel(i)->slot, plug.GetInputPointers() + i);
  }
  EXPECT_EQ(plug.GetBlockSize(), 0);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetHost(), -1);
  EXPECT_EQ(plug.GetHostVersion(), 0);
  EXPECT_EQ(plug.GetAPI(), kAPIStandalone);
  EXPECT_STREQ(plug.GetEffectName(), "Vantrel Loudness Meter 2");
  EXPECT_STREQ(plug.GetMfrName(), "Vantrel");
  EXPECT_STREQ(plug.GetProductName(), "");
  EXPECT_TRUE(plug.DoesStateChunks());
  EXPECT_EQ(plug.GetHostLayout(), -1);
  EXPECT_EQ(plug.GetConnectedInputs(), -1);
  const int32_t id = plug.GetUniqueID();
  // The id is compared by its bytes in memory order, not as a number.
  const char* bytes = reinterpret_cast<const char*>(&id);
  EXPECT_EQ(std::string(bytes, 4), "Kmwa");
  const int32_t id2 = plug.GetMfrID();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id2), 4), "Kmsd");

  // Channel counts follow the list passed in: this one has 16 entries and gives 16 channels each
  // way instead of 24.
  RecordingPlug aax(kAPIAAX, kPlugChannelIOListAAX);
  EXPECT_EQ(aax.NChannelIO(), 16);
  EXPECT_EQ(aax.NInChannels(), 16);
  EXPECT_EQ(aax.NOutChannels(), 16);
}

TEST(IPlugBase, Version)
{
  RecordingPlug plug;
  // 132367 is 0x02050F, one byte each for 2, 5 and 15.
  EXPECT_EQ(plug.GetPackedVersion(), 132367);
  // The same three parts in decimal pairs: 2 x 10000 + 5 x 100 + 15.
  EXPECT_EQ(plug.GetVersionNumber(), 20515);
  EXPECT_EQ(StateVersion, 20515);
  EXPECT_EQ(plug.GetVersionText(), std::string("V") + std::string(kPlugVersionText));
}

TEST(IPlugBase, MaxBlockSizeAndChannelCounts)
{
  RecordingPlug plug;
  plug.SetMaxBlockSize(1024);
  // A marker that survives only if the next call leaves the buffers alone.
  plug.GetInChannel(0)->scratch[5] = 1.0;
  plug.SetMaxBlockSize(1024);  // same size: untouched
  EXPECT_EQ(plug.GetInChannel(0)->scratch[5], 1.0);
  // A different size, even a smaller one, gives zeroed buffers of the new length.
  plug.SetMaxBlockSize(512);
  ASSERT_EQ(plug.GetOutChannel(23)->scratch.size(), 512u);
  for (double v : plug.GetInChannel(0)->scratch)
    ASSERT_EQ(v, 0.0);

  // 30 outputs exceed the 24 made at construction. The loop covers old and new channels alike,
  // since both must point into the current pointer table and have buffers of the block size set
  // earlier.
  plug.SetChannelBufferCounts(2, 30);
  EXPECT_EQ(plug.NInChannels(), 2);
  EXPECT_EQ(plug.NOutChannels(), 30);
  for (int i = 0; i < 30; ++i)
  {
    ASSERT_TRUE(plug.IsOutChannelConnected(i));
    ASSERT_EQ(plug.GetOutChannel(i)->slot, plug.GetOutputPointers() + i);
    ASSERT_EQ(plug.GetOutChannel(i)->scratch.size(), 512u);
  }
  // A negative count is treated as 0.
  plug.SetChannelBufferCounts(-3, 0);
  EXPECT_EQ(plug.NInChannels(), 0);
  EXPECT_EQ(plug.NOutChannels(), 0);
}

TEST(IPlugBase, ProcessCopiesInputsAndZeroFillsTheRest)
{
  RecordingPlug plug;
  plug.SetChannelBufferCounts(2, 4);
  // Outputs start at 9.0, so zeros in channels 2 and 3 prove that they were written and not merely
  // left alone.
  std::vector<std::vector<double>> in(2, std::vector<double>(8)), out(4, std::vector<double>(8, 9.0));
  for (int c = 0; c < 2; ++c)
    for (int f = 0; f < 8; ++f)
      in[c][f] = c * 10 + f;
  double* ins[2] = {in[0].data(), in[1].data()};
  double* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
  plug.ProcessAudioBlock(ins, outs, 8);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(out[2], std::vector<double>(8, 0.0));
  EXPECT_EQ(out[3], std::vector<double>(8, 0.0));
}

TEST(IPlugBase, GuiAndHostNotificationOrder)
{
  RecordingPlug plug;
  plug.GetParam(13)->InitDouble("", -1, -30, 10, 0.1);
  plug.SetParamFromGui(13, 0.7512);
  EXPECT_NEAR(plug.GetParam(13)->Value(), 0.0, 1e-12);  // -30 + 40 x 0.7512 = 0.048, stepped
  ASSERT_EQ(plug.hostChanged.size(), 1u);
  EXPECT_EQ(plug.hostChanged[0].second, 0.7512);  // passed on as received
  ASSERT_EQ(plug.changed.size(), 1u);
  EXPECT_EQ(plug.changed[0], std::make_pair(13, 2));

  // 5.04 is stepped to 5.0 before the host hears of it, so the host gets (5.0 + 30) / 40 = 0.875
  // and not 0.876. This differs from the GUI path above, which forwards the raw position.
  plug.SetParamAndNotify(13, 5.04, 0);
  EXPECT_DOUBLE_EQ(plug.GetParam(13)->Value(), 5.0);
  EXPECT_DOUBLE_EQ(plug.hostChanged.back().second, plug.GetParam(13)->ToNormalized(5.0));
  EXPECT_EQ(plug.changed.back(), std::make_pair(13, 0));

  plug.SetParamFromGui(500, 0.5);  // ignored
  EXPECT_EQ(plug.changed.size(), 2u);

  plug.changed.clear();
  plug.NotifyAllParamsChanged();
  ASSERT_EQ(plug.changed.size(), size_t(kPlugParamCount));
  // Notifications come in index order, so log entry 220 belongs to parameter 220.
  EXPECT_EQ(plug.changed[220], std::make_pair(220, 1));
}

TEST(IPlugBase, SerializeRoundTripRestoresEveryValue)
{
  RecordingPlug a;
  InitSome(a);
  a.GetParam(0)->Set(-12);
  a.GetParam(13)->Set(-3.2);
  a.GetParam(150)->Set(123456);
  a.GetParam(220)->Set(0);
  a.GetParam(77)->Set(0.25);  // uninitialised: any value in 0..1
  StateChunk chunk;
  chunk.Put(static_cast<int32_t>(99));  // state appended after existing bytes
  ASSERT_TRUE(a.SerializeParams(chunk));
  EXPECT_EQ(chunk.Size(), 4 + kStateBytes);

  // A size-only chunk counts bytes without storing them; its size must equal that of the real
  // state without the four bytes in front.
  StateChunk sizer(4096, true);
  EXPECT_TRUE(a.SerializeParams(sizer));
  EXPECT_EQ(sizer.Size(), kStateBytes);

  RecordingPlug b;
  // The receiver needs the same ranges as the sender, so that values such as -12 fit the parameter
  // they are restored into.
  InitSome(b);
  // The result is a position in the chunk, not a number of bytes read, so it includes the starting
  // offset of 4.
  EXPECT_EQ(b.UnserializeParams(chunk, 4), 4 + kStateBytes);
  for (int i = 0; i < kPlugParamCount; ++i)
    ASSERT_EQ(b.GetParam(i)->Value(), a.GetParam(i)->Value()) << i;
  ASSERT_EQ(b.changed.size(), size_t(kPlugParamCount));
  for (int i = 0; i < kPlugParamCount; ++i)
    ASSERT_EQ(b.changed[i], std::make_pair(i, 1));

  StateChunk defaults;
  // The object currently holds -3.2 and 123456 in the two parameters checked below, so reading -1
  // shows that defaults were written and not current values.
  ASSERT_TRUE(a.SerializeDefaultParams(defaults));
  double v = 0;
  // Values start after the 12-byte header at 8 bytes each, which puts parameter 13 at byte 116.
  defaults.Get(v, 12 + 8 * 13);
  EXPECT_EQ(v, -1.0);
  defaults.Get(v, 12 + 8 * 150);
  EXPECT_EQ(v, -1.0);
}

TEST(IPlugBase, ShortStateFailsButNotifiesEveryParameter)
{
  RecordingPlug plug;
  InitSome(plug);
  // Only two of the three counts are present: 8 bytes where the header takes 12.
  StateChunk eight;
  eight.Put(static_cast<int32_t>(0));
  eight.Put(static_cast<int32_t>(kPlugParamCount));
  EXPECT_EQ(plug.UnserializeParams(eight, 0), -1);
  EXPECT_EQ(plug.changed.size(), size_t(kPlugParamCount));

  // Cut inside the values: those before the cut are applied, the rest keep their values.
  std::vector<double> values(kPlugParamCount, 0.0);
  values[0] = -7;
  StateChunk cut = MakeState(0, kPlugParamCount, {}, values);
  // Leaves values 0 to 9 whole and three bytes of value 10, so parameter 13 lies beyond the cut.
  cut.Resize(12 + 8 * 10 + 3);
  plug.GetParam(13)->Set(4.0);
  plug.changed.clear();
  EXPECT_EQ(plug.UnserializeParams(cut, 0), -1);
  EXPECT_EQ(plug.GetParam(0)->Value(), -7.0);
  EXPECT_EQ(plug.GetParam(13)->Value(), 4.0);
  // Values before the cut have already changed, so listeners are told about all parameters even
  // though the call reports failure.
  EXPECT_EQ(plug.changed.size(), size_t(kPlugParamCount));
}

TEST(IPlugBase, ShorterStoredBlockRestoresOnlyItsValues)
{
  RecordingPlug plug;
  InitSome(plug);
  plug.GetParam(150)->Set(55);
  std::vector<double> values(100, 0.0);
  values[0] = -20;
  StateChunk c = MakeState(0, 100, {}, values);
  // A smaller count is not a failure: reading ends after 12 + 8 x 100 = 812 bytes, and parameters
  // from 100 on keep what they had.
  EXPECT_EQ(plug.UnserializeParams(c, 0), c.Size());
  EXPECT_EQ(plug.GetParam(0)->Value(), -20.0);
  EXPECT_EQ(plug.GetParam(150)->Value(), 55.0);
}

TEST(IPlugBase, LongerStoredBlocksSkipTheirSurplus)
{
  RecordingPlug plug;
  InitSome(plug);
  // Seven resize values although this object has no resize control, then nine values more than
  // it has parameters.
  const int stored = kPlugParamCount + 9;
  std::vector<double> values(stored, 0.0);
  values[0] = -5;
  values[220] = 1;
  values[kPlugParamCount] = 0.75;  // surplus
  StateChunk c = MakeState(0, stored, std::vector<double>(7, 1234.0), values);
  c.Put(static_cast<int32_t>(0x5EED));  // what follows the state
  const int end = plug.UnserializeParams(c, 0);
  // Both surpluses count towards the end position, otherwise a reader of the following data would
  // start in the middle of the state.
  ASSERT_EQ(end, 12 + 8 * 7 + 8 * stored);
  EXPECT_EQ(plug.GetParam(0)->Value(), -5.0);  // not shifted by the resize values
  EXPECT_EQ(plug.GetParam(220)->Value(), 1.0);
  int32_t marker = 0;
  EXPECT_EQ(c.Get(marker, end), end + 4);
  EXPECT_EQ(marker, 0x5EED);

  // A leading block although this build has none: skipped, not taken as the main block.
  std::vector<double> lead(3, 0.5);
  std::vector<double> both = lead;
  std::vector<double> main(kPlugParamCount, 0.0);
  main[0] = -9;
  // Leading values come before the main ones. If they were taken for main values, parameter 0
  // would become 0.5 instead of -9.
  both.insert(both.end(), main.begin(), main.end());
  StateChunk d = MakeState(3, kPlugParamCount, {}, both);
  EXPECT_EQ(plug.UnserializeParams(d, 0), d.Size());
  EXPECT_EQ(plug.GetParam(0)->Value(), -9.0);

  // Counts that claim more than the chunk holds fail without reading values past it.
  StateChunk e = MakeState(0, 0x7FFFFFF0, {}, {1, 2, 3});
  // Eight bytes times this count does not fit in a 32-bit int, so a size check done in int
  // arithmetic could wrap and pass.
  EXPECT_EQ(plug.UnserializeParams(e, 0), -1);
  // A negative count fails even though a complete main block follows.
  StateChunk f = MakeState(-1, kPlugParamCount, {}, main);
  EXPECT_EQ(plug.UnserializeParams(f, 0), -1);
}

TEST(IPlugBase, UnserializeSurvivesRandomBytes)
{
  RecordingPlug plug;
  InitSome(plug);
  StateChunk good;
  plug.SerializeParams(good);
  std::vector<uint8_t> base(good.GetData(), good.GetData() + good.Size());
  // The fixed seed makes each run test the same bytes.
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round)
  {
    std::vector<uint8_t> bytes = base;
    if (round % 2)
      bytes.resize(rng() % bytes.size());
    // Changes stay within the first 16 bytes, the three counts and half of the first value,
    // because damaged counts are what could lead the reader astray. Odd rounds are also truncated,
    // possibly to nothing; the emptiness test then avoids a modulo by zero.
    for (int k = 0; k < 4; ++k)
      if (!bytes.empty())
        bytes[rng() % std::min<size_t>(bytes.size(), 16)] = static_cast<uint8_t>(rng());
    StateChunk c;
    c.Assign(bytes.data(), static_cast<int>(bytes.size()));
    const int r = plug.UnserializeParams(c, 0);
    ASSERT_GE(r, -1);
    ASSERT_LE(r, c.Size());
    // Whatever bits end up in parameter 0, its value must stay in range. A NaN would fail these
    // comparisons as well.
    ASSERT_GE(plug.GetParam(0)->Value(), -60.0);
    ASSERT_LE(plug.GetParam(0)->Value(), 30.0);
  }
}

TEST(IPlugBase, CompareParamsUsesSinglePrecisionTolerance)
{
  RecordingPlug plug;
  plug.GetParam(5)->InitDouble("", 0.1, 0, 1, 1e-9);
  // Three unused entries in front show that the second argument of CompareParams is the index
  // where the values begin.
  std::vector<double> values(kPlugParamCount + 3, 0.0);
  // Copies all current values and then changes only entry 5, so the result depends on that one
  // difference.
  auto load = [&](double v5) {
    for (int i = 0; i < kPlugParamCount; ++i)
      values[3 + i] = plug.GetParam(i)->Value();
    values[3 + 5] = v5;
  };
  // Off by about 1e-6, which counts as equal, while the next case is off by 2e-5 and does not. The
  // parameter's own step of 1e-9 plays no part.
  load(0.100001);
  EXPECT_TRUE(plug.CompareParams(values.data(), 3));
  load(0.10002);
  EXPECT_FALSE(plug.CompareParams(values.data(), 3));
}

TEST(IPlugBase, SetParamInStateChunk)
{
  RecordingPlug plug;
  InitSome(plug);
  // A state written before parameters 200..220 existed, with something after it.
  std::vector<double> values(200, 0.0);
  values[13] = -6;
  StateChunk c = MakeState(0, 200, {}, values);
  c.Put(static_cast<int32_t>(77));

  ASSERT_TRUE(plug.SetParamInStateChunk(c, 0, -15));  // index 0 is accepted
  EXPECT_EQ(c.Size(), kStateBytes);                    // current layout, trailing bytes dropped
  RecordingPlug check;
  InitSome(check);
  // Moves the value away from its default, so that the 1.0 expected below must come from the
  // chunk.
  check.GetParam(220)->Set(0);
  ASSERT_EQ(check.UnserializeParams(c, 0), kStateBytes);
  EXPECT_EQ(check.GetParam(0)->Value(), -15.0);
  EXPECT_EQ(check.GetParam(13)->Value(), -6.0);
  EXPECT_EQ(check.GetParam(220)->Value(), 1.0);  // default filled in

  ASSERT_TRUE(plug.SetParamInStateChunk(c, 220, 0));
  check.UnserializeParams(c, 0);
  EXPECT_EQ(check.GetParam(220)->Value(), 0.0);
  EXPECT_EQ(check.GetParam(0)->Value(), -15.0);

  StateChunk before;
  // An out-of-range index must leave the chunk identical byte for byte, not just equal in size.
  before.CopyFrom(c);
  EXPECT_FALSE(plug.SetParamInStateChunk(c, kPlugParamCount, 1));
  EXPECT_FALSE(plug.SetParamInStateChunk(c, -1, 1));
  ASSERT_EQ(c.Size(), before.Size());
  EXPECT_EQ(std::memcmp(c.GetData(), before.GetData(), static_cast<size_t>(c.Size())), 0);

  // Claims all parameters but holds two values. The state has to be read completely before it is
  // rewritten, so a failed read leaves the chunk as it was.
  StateChunk broken = MakeState(0, kPlugParamCount, {}, {1, 2});
  const int size = broken.Size();
  EXPECT_FALSE(plug.SetParamInStateChunk(broken, 3, 1));
  EXPECT_EQ(broken.Size(), size);
  StateChunk empty;
  EXPECT_FALSE(plug.SetParamInStateChunk(empty, 3, 1));
  EXPECT_EQ(empty.Size(), 0);
}

TEST(IPlugBase, CreateDefaultPresetFillsTheFreeSlotOnce)
{
  RecordingPlug plug;
  InitSome(plug);
  plug.CreateDefaultPreset("Default", 1);
  PresetSlot* slot = plug.GetPresetSlot(0);
  EXPECT_TRUE(slot->used);
  EXPECT_EQ(slot->name, "Default");
  EXPECT_EQ(slot->state.Size(), kStateBytes);
  // The object has a single slot and the first call marked it used.
  plug.CreateDefaultPreset("Other", 2);  // no free slot: nothing
  EXPECT_EQ(slot->name, "Default");
  EXPECT_EQ(slot->state.Size(), kStateBytes);
}

TEST(IPlugBase, ResolveChannelLayout)
{
  RecordingPlug plug;
  // A known layout index is returned as it is; 1000 is not one, so AutoLayoutId decides.
  EXPECT_EQ(plug.ResolveChannelLayout(5), 5);
  EXPECT_EQ(plug.ResolveChannelLayout(1000), 1);  // -1 from AutoLayoutId means STEREO
  plug.autoLayout = 3;
  EXPECT_EQ(plug.ResolveChannelLayout(1000), 3);
}

TEST(IPlugBase, BaseHooksReleaseThePlugLock)
{
  RecordingPlug plug;
  // These hooks are called directly; an owner and count of 0 afterwards show that no take was left
  // behind.
  plug.ResetDsp();
  plug.OnActivate(true);
  plug.ParamChanged(0, 0);
  EXPECT_EQ(plug.GetMutex().GetOwner(), 0);
  EXPECT_EQ(plug.GetMutex().GetCount(), 0);
  std::string text = "x";
  EXPECT_FALSE(plug.GetMidiNoteText(60, text));
  // The text is cleared although the call returns false.
  EXPECT_EQ(text, "");
  plug.AttachGui(nullptr);  // nothing
  EXPECT_EQ(plug.GetMutex().GetCount(), 0);
}

// A plug-in with a headless GUI and a resize control, attached as the meter does it.
class GuiPlug : public RecordingPlug
{
public:
  GuiPlug()
  {
    InitSome(*this);
    auto* graphics = new IGraphicsHeadless(this);
    // The GUI is set before the resize control, because replacing it later deletes a resize
    // control that is not yet attached.
    SetGUI(graphics);
    // Tied to parameter 13, so its value mirrors that parameter's normalised value.
    bound = new IControl(Rect{0, 0, 10, 10}, 13);
    graphics->AttachControl(bound);
    SetResizeControl(new IGraphicsResize(this, graphics));
  }
  IControl* bound = nullptr;
};

TEST(IPlugBase, AttachGuiAttachesTheResizeControlAndSetsControlValues)
{
  GuiPlug plug;
  plug.GetParam(13)->Set(0.0);  // normalised 0.75
  const int before = plug.GetGUI()->GetControlCount();
  plug.AttachGui(plug.GetGUI());
  const int after = plug.GetGUI()->GetControlCount();
  EXPECT_EQ(after, before + 3);  // two handles and the corner
  // The resize control goes in last, so it has the highest index.
  EXPECT_EQ(plug.GetGUI()->GetControl(after - 1), plug.GetResizeControl());
  EXPECT_DOUBLE_EQ(plug.bound->GetValue(), 0.75);
  EXPECT_EQ(plug.GetMutex().GetCount(), 0);

  plug.GetParam(13)->Set(10.0);
  // Setting a parameter directly does not serve as an update of its control here; this call brings
  // the two back in line, 10 being the maximum and thus 1.0.
  plug.SyncControlsToParams();
  EXPECT_DOUBLE_EQ(plug.bound->GetValue(), 1.0);
}

TEST(IPlugBase, StateWithResizeControlHasSevenLeadingValues)
{
  GuiPlug a;
  a.AttachGui(a.GetGUI());
  a.GetResizeControl()->GetParam(1)->Set(1500);
  a.GetResizeControl()->GetParam(2)->Set(900);
  a.GetParam(13)->Set(-4.5);
  StateChunk chunk;
  ASSERT_TRUE(a.SerializeParams(chunk));
  EXPECT_EQ(chunk.Size(), 12 + 8 * 7 + 8 * kPlugParamCount);
  int32_t c = 0;
  // The third count, at byte 8, holds the number of resize values.
  chunk.Get(c, 8);
  EXPECT_EQ(c, 7);

  GuiPlug b;
  b.AttachGui(b.GetGUI());
  // 12 + 8 x 7 + 8 x 221 = 1836.
  EXPECT_EQ(b.UnserializeParams(chunk, 0), 1836);
  EXPECT_EQ(b.GetResizeControl()->GetParam(1)->Value(), 1500.0);
  EXPECT_EQ(b.GetResizeControl()->GetParam(2)->Value(), 900.0);
  EXPECT_EQ(b.GetParam(13)->Value(), -4.5);

  // A state without resize values leaves them alone and still reads the parameters.
  RecordingPlug plain;
  InitSome(plain);
  plain.GetParam(13)->Set(2.0);
  StateChunk noResize;
  plain.SerializeParams(noResize);
  EXPECT_EQ(b.UnserializeParams(noResize, 0), kStateBytes);
  EXPECT_EQ(b.GetResizeControl()->GetParam(1)->Value(), 1500.0);
  EXPECT_EQ(b.GetParam(13)->Value(), 2.0);

  // An old state gains the resize values' defaults when one parameter is rewritten.
  ASSERT_TRUE(b.SetParamInStateChunk(noResize, 13, 3.0));
  EXPECT_EQ(noResize.Size(), 1836);
  double v = 0;
  noResize.Get(v, 12 + 8);
  // The live resize parameter 1 of this object is 1500, so -1 shows that the gap is filled from
  // defaults and not from the current size.
  EXPECT_EQ(v, -1.0);  // default of a private resize parameter
}

}  // namespace

// The resize control belongs to the graphics object once attached, and to the plug-in before:
// each is deleted exactly once, attached or not, also when the GUI is replaced.
TEST(IPlugBase, ResizeControlIsDeletedOnceWhetherAttachedOrNot)
{
  // Counts destructor runs through a pointer to an int that must outlive the plug-in, which is why
  // `deaths` is declared outside the inner scopes.
  struct CountedResize : IGraphicsResize
  {
    CountedResize(IPlugBase* plug, IGraphics* graphics, int* deaths)
        : IGraphicsResize(plug, graphics), mDeaths(deaths) {}
    ~CountedResize() override { ++*mDeaths; }
    int* mDeaths;
  };
  struct Plug : RecordingPlug
  {
    explicit Plug(int* deaths)
    {
      InitSome(*this);
      // Must come first: the next line passes GetGUI() to the control.
      SetGUI(new IGraphicsHeadless(this));
      SetResizeControl(new CountedResize(this, GetGUI(), deaths));
    }
  };
  int deaths = 0;
  {
    Plug plug(&deaths);  // never attached
  }
  EXPECT_EQ(deaths, 1);
  {
    Plug plug(&deaths);
    plug.AttachGui(plug.GetGUI());
  }
  EXPECT_EQ(deaths, 2);
  {
    Plug plug(&deaths);
    plug.SetGUI(new IGraphicsHeadless(&plug));  // the control was made for the old GUI
    // The unattached control dies during SetGUI, not when the plug-in does, and the getter returns
    // null instead of a dangling pointer. The unchanged count after the scope rules out a second
    // delete.
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(plug.GetResizeControl(), nullptr);
  }
  EXPECT_EQ(deaths, 3);
}
