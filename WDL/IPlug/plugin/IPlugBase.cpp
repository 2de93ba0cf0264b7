/*
 * Builds the shared plug-in object and moves its parameter values between memory, controls, host
 * and stored chunks. The constructor creates the parameters, one preset slot and the channel
 * records; SetChannelBufferCounts and SetMaxBlockSize later fit the records and their buffers to
 * the audio set-up. A parameter change stores the value first, then calls HostParamChanged, then
 * ParamChanged. State is written as three counts followed by doubles and read back block by block,
 * so chunks with different counts still load. Several paths take the plug lock while already
 * holding it, so the lock must allow re-entry by the same thread.
 */
#include "WDL/IPlug/plugin/IPlugBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "WDL/IPlug/util/Timer.h"

// The counts and values of a stored parameter state.
struct IPlugBase::StoredParamState
{
  int32_t leading = 0;  // A
  int32_t count = 0;    // B
  int32_t resize = 0;   // C
  std::vector<double> resizeValues;
  // Both blocks are joined in stored order, so entry k belongs to parameter k wherever the
  // boundary between A and B lies: 1 + 4 and 0 + 5 stored values give the same five entries.
  std::vector<double> values;  // A + B values
};

namespace {

// Returns position advanced over n doubles, or -1 when they do not lie inside the chunk.
int SkipDoubles(const StateChunk& chunk, int position, int64_t n)
{
  if (position < 0 || n < 0)
    return -1;
  // Computed in 64 bits because n comes from stored counts and 8 * n can exceed an int. Position
  // 12 with n = 3 gives 36, which is accepted when the chunk holds exactly 36 bytes and refused at
  // 35.
  const int64_t next = static_cast<int64_t>(position) + 8 * n;
  if (next > chunk.Size())
    return -1;
  return static_cast<int>(next);
}

}  // namespace

IPlugBase::IPlugBase(int32_t apiId, const char* channelIOList)
    : mEffectName(kPlugEffectName), mProductName(kPlugProductName), mMfrName(kPlugMakerName),
      mAPI(apiId), mHost(kHostUninit)
{
  mParams.reserve(kPlugParamCount);
  for (int i = 0; i < kPlugParamCount; ++i)
    mParams.push_back(IParam::Create());

  // This one slot is what CreateDefaultPreset can fill unless more are added to mPresets.
  auto slot = std::make_unique<PresetSlot>();
  slot->name = "empty";
  mPresets.push_back(std::move(slot));

  // Legal channel configurations: "in-out" tokens separated by single spaces.
  const char* list = channelIOList ? channelIOList : kPlugChannelIOList;
  // Inputs and outputs are maximised separately, so "1-8 4-2" yields 4 input and 8 output records
  // although no single token asks for both.
  int maxIn = 0;
  int maxOut = 0;
  const char* p = list;
  while (*p)
  {
    const char* end = std::strchr(p, ' ');
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Doubled, leading or trailing spaces produce empty tokens, which add no configuration.
    if (len > 0)
    {
      char token[64] = {};
      // At most 63 characters are copied, so the zero-initialised buffer stays terminated for
      // sscanf.
      std::memcpy(token, p, len < sizeof(token) - 1 ? len : sizeof(token) - 1);
      int in = 0;
      int out = 0;
      // "2-6" reads both numbers. "5" alone fails here, is read again as one number and becomes 5
      // in, 0 out; a token without a leading number becomes 0-0 but is still added.
      if (std::sscanf(token, "%d-%d", &in, &out) < 2)
      {
        // A value that cannot be read counts as 0 (the first one may have been read).
        if (std::sscanf(token, "%d", &in) < 1)
          in = 0;
        out = 0;
      }
      auto pair = std::make_unique<ChannelIOPair>();
      pair->inputs = in;
      pair->outputs = out;
      mChannelIO.push_back(std::move(pair));
      if (in > maxIn)
        maxIn = in;
      if (out > maxOut)
        maxOut = out;
    }
    if (!end)
      break;
    p = end + 1;
  }

  // The arrays get their final size before the records take addresses into them. Any later resize
  // may move the elements, so every slot must then be set again, as SetChannelBufferCounts does.
  mInputPointers.assign(static_cast<size_t>(maxIn), nullptr);
  mOutputPointers.assign(static_cast<size_t>(maxOut), nullptr);
  for (int i = 0; i < maxIn; ++i)
  {
    auto ch = std::make_unique<InputChannel>();
    ch->slot = &mInputPointers[static_cast<size_t>(i)];
    mInChannels.push_back(std::move(ch));
  }
  for (int i = 0; i < maxOut; ++i)
  {
    auto ch = std::make_unique<OutputChannel>();
    ch->slot = &mOutputPointers[static_cast<size_t>(i)];
    mOutChannels.push_back(std::move(ch));
  }
}

IPlugBase::~IPlugBase()
{
  // Must come before the editor is deleted: it asks the editor whether it holds the resize
  // control, and an attached control is gone once the editor is.
  DropResizeControl();
  delete mEditor;
  mEditor = nullptr;
  mGraphics = nullptr;
  mResize = nullptr;
  while (!mPresets.empty())
    mPresets.pop_back();
  mInChannels.clear();
  mOutChannels.clear();
  while (!mChannelIO.empty())
    mChannelIO.pop_back();
  if (mTimer)
  {
    mTimer->Stop();
    delete mTimer;
    mTimer = nullptr;
  }
}

// ---- Virtual operations ----

void IPlugBase::ResetDsp()
{
  // Taking the lock makes the caller wait until another thread that holds it has finished; there
  // is nothing further to do here.
  PlugMutexLock lock(mMutex);
}

void IPlugBase::ParamChanged(int index, int source)
{
  PlugMutexLock lock(mMutex);
}

void IPlugBase::OnActivate(bool active)
{
  PlugMutexLock lock(mMutex);
}

void IPlugBase::ProcessAudioBlock(double** inputs, double** outputs, int frames)
{
  // Null outputs or an empty block leave every buffer untouched.
  if (!outputs || frames <= 0)
    return;
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  const size_t bytes = sizeof(double) * static_cast<size_t>(frames);
  for (int i = 0; i < nOut; ++i)
  {
    double* out = outputs[i];
    if (!out)
      continue;
    // An output with no matching input, or whose input pointer is null, ends up silent instead of
    // keeping old samples.
    const double* in = (inputs && i < nIn) ? inputs[i] : nullptr;
    if (in)
    {
      // With a buffer from InPlaceOutput both pointers are often equal and nothing needs copying;
      // memmove also allows for buffers that partly overlap.
      if (in != out)
        std::memmove(out, in, bytes);
    }
    else
    {
      std::memset(out, 0, bytes);
    }
  }
}

void IPlugBase::ProcessMidiMessage(const MidiMessage& message)
{
  SendMidiMessage(message);
}

bool IPlugBase::GetMidiNoteText(int note, std::string& text)
{
  text.clear();
  return false;
}

bool IPlugBase::SaveState(StateChunk& chunk)
{
  return SerializeParams(chunk);
}

int IPlugBase::LoadState(const StateChunk& chunk, int position)
{
  return UnserializeParams(chunk, position);
}

int IPlugBase::LoadOutsideState(const StateChunk& chunk, int position)
{
  return LoadOutsideStateWith([&]() { return LoadState(chunk, position); });
}

int IPlugBase::LoadOutsideStateWith(const std::function<int()>& load)
{
  // Held from the backup to the rollback, so no other thread that takes the lock can act on a
  // half-loaded state. LoadState takes it again inside.
  PlugMutexLock lock(GetMutex());
  StateChunk before(HeapBuffer::kPageGrowthStep);
  const bool kept = SaveStateToRestore(before);
  const int next = load();
  // A refused state may already have changed some parameters, so the backup is loaded over them.
  // The caller still receives the -1 of the first load, whatever the second one returns.
  if (next < 0 && kept)
    LoadState(before, 0);
  return next;
}

bool IPlugBase::CompareParams(const double* values, int start)
{
  if (!values || start < 0)
    return false;
  bool equal = true;
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    const float a = static_cast<float>(mParams[static_cast<size_t>(i)]->Value());
    const float b = static_cast<float>(values[start + i]);
    // Written as a negated "less than" so that a NaN on either side counts as different. The
    // tolerance is absolute: 0.5 and 0.500001 match, but from 128 upwards neighbouring floats lie
    // more than 1e-5 apart, so both values must round to the same float.
    if (!(std::fabs(a - b) < 1e-5f))
      equal = false;
  }
  return equal;
}

void IPlugBase::SetParamFromGui(int index, double normalized)
{
  IParam* param = GetParam(index);
  if (!param)
    return;
  // The value is stored before the notifications so that whoever reads the parameter in response
  // sees the new one. The host receives the normalised value as passed in, whereas
  // SetParamAndNotify reports what the parameter holds after Set.
  param->SetNormalized(normalized);
  HostParamChanged(index, normalized);
  ParamChanged(index, kParamChangeFromGui);
}

void IPlugBase::AttachGui(IPlugEditor* editor)
{
  if (!editor)
    return;
  PlugMutexLock lock(mMutex);
  if (mResize)
    editor->AttachResizeControl(*mResize);
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    const IParam* param = mParams[static_cast<size_t>(i)].get();
    // Values go out normalised with true as the last argument; SyncControlsToParams sends plain
    // values with false. Value and flag have to be changed together.
    editor->SetControlsFromPlug(i, param->ToNormalized(param->Value()), true);
  }
}

void IPlugBase::SyncControlsToParams()
{
  if (!mEditor)
    return;
  const int n = NParams();
  for (int i = 0; i < n; ++i)
    mEditor->SetControlsFromPlug(i, mParams[static_cast<size_t>(i)]->Value(), false);
}

void IPlugBase::SetMaxBlockSize(int frames)
{
  if (frames < 0)
    frames = 0;
  // Skipping an unchanged size is sound because records added later by SetChannelBufferCounts are
  // already given mBlockSize samples. A real change may reallocate the scratch buffers, so
  // pointers obtained earlier from InPlaceOutput must be fetched again.
  if (frames == mBlockSize)
    return;
  for (auto& ch : mInChannels)
    ch->scratch.assign(static_cast<size_t>(frames), 0.0);
  for (auto& ch : mOutChannels)
    ch->scratch.assign(static_cast<size_t>(frames), 0.0);
  mBlockSize = frames;
}

// ---- Parameters ----

IParam* IPlugBase::GetParam(int index) const
{
  if (index < 0 || index >= NParams())
    return nullptr;
  return mParams[static_cast<size_t>(index)].get();
}

void IPlugBase::SetParamAndNotify(int index, double value, int source)
{
  IParam* param = GetParam(index);
  if (!param)
    return;
  param->Set(value);
  // Reads the value back instead of normalising the argument, so the host is told what Set
  // actually stored.
  HostParamChanged(index, param->ToNormalized(param->Value()));
  ParamChanged(index, source);
}

void IPlugBase::NotifyAllParamsChanged()
{
  const int n = NParams();
  for (int i = 0; i < n; ++i)
    ParamChanged(i, kParamChangeRefresh);
}

// ---- State ----

int IPlugBase::ResizeParamCount() const
{
  return mResize ? mResize->NParams() : 0;
}

IParam* IPlugBase::GetResizeParam(int index) const
{
  if (!mResize || index < 0 || index >= mResize->NParams())
    return nullptr;
  return mResize->GetParam(index);
}

// Shared writer for current and default values, which keeps both layouts identical. With no
// leading parameters, three parameters and one resize value it writes the counts 0, 3, 1 and then
// four doubles, the resize value first.
bool IPlugBase::SerializeParamValues(StateChunk& chunk, bool defaults)
{
  const int leading = mLeadingParamCount;
  const int count = NParams() - leading;
  const int resize = ResizeParamCount();
  bool ok = chunk.Put(static_cast<int32_t>(leading)) >= 0;
  // Put stands left of the && so that it runs even after an earlier failure; the layout is always
  // written through and only the result turns false.
  ok = chunk.Put(static_cast<int32_t>(count)) >= 0 && ok;
  ok = chunk.Put(static_cast<int32_t>(resize)) >= 0 && ok;
  for (int i = 0; i < resize; ++i)
  {
    const IParam* param = GetResizeParam(i);
    // A missing resize parameter is written as 0.0, because the number of doubles must match the
    // count already stored.
    const double v = param ? (defaults ? param->GetDefault() : param->Value()) : 0.0;
    ok = chunk.Put(v) >= 0 && ok;
  }
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    const IParam* param = mParams[static_cast<size_t>(i)].get();
    ok = chunk.Put(defaults ? param->GetDefault() : param->Value()) >= 0 && ok;
  }
  return ok && chunk.Size() > 0;
}

bool IPlugBase::SerializeParams(StateChunk& chunk)
{
  return SerializeParamValues(chunk, false);
}

bool IPlugBase::SerializeDefaultParams(StateChunk& chunk)
{
  return SerializeParamValues(chunk, true);
}

int IPlugBase::UnserializeParams(const StateChunk& chunk, int position)
{
  int32_t storedLeading = 0;
  int32_t storedCount = 0;
  int32_t storedResize = 0;
  // Each read continues from the position the previous one returned, so a single test of pos after
  // the three counts covers them all.
  int pos = chunk.Get(storedLeading, position);
  pos = chunk.Get(storedCount, pos);
  pos = chunk.Get(storedResize, pos);
  if (storedLeading < 0 || storedCount < 0 || storedResize < 0)
    pos = -1;  // a negative count is no parameter state

  // Reads up to `take` values of a block of `stored` values into set(i, value) and steps over
  // the rest, so that a longer stored block never shifts its surplus into the next block. A
  // value that cannot be read is not applied.
  auto readBlock = [&](int64_t stored, int64_t take, auto&& set) {
    // With 5 values stored and 3 wanted, three are set and SkipDoubles moves on by 16 bytes,
    // leaving pos at the next block. Once pos is -1 nothing more is read or skipped.
    int64_t i = 0;
    for (; i < take && pos >= 0; ++i)
    {
      double v = 0.0;
      pos = chunk.Get(v, pos);
      if (pos >= 0)
        set(static_cast<int>(i), v);
    }
    if (pos >= 0)
      pos = SkipDoubles(chunk, pos, stored - take);
  };

  if (pos >= 0)
  {
    // The blocks must be read in the order SerializeParamValues writes them: resize values,
    // leading parameters, then the rest. If fewer values are stored than exist now, the remaining
    // parameters keep their current values.
    const int nResize = ResizeParamCount();
    const int64_t takeResize = storedResize < nResize ? storedResize : nResize;
    readBlock(storedResize, takeResize, [&](int i, double v) {
      if (IParam* param = GetResizeParam(i))
        param->Set(v);
    });
  }

  const int leading = mLeadingParamCount;
  const int n = NParams();
  if (pos >= 0)
  {
    int64_t take = storedLeading < leading ? storedLeading : leading;
    if (take > n)
      take = n;
    readBlock(storedLeading, take, [&](int i, double v) {
      mParams[static_cast<size_t>(i)]->Set(v);
    });
  }
  if (pos >= 0)
  {
    const int count = n - leading;
    int64_t take = storedCount < count ? storedCount : count;
    if (take < 0)
      take = 0;
    readBlock(storedCount, take, [&](int i, double v) {
      mParams[static_cast<size_t>(leading + i)]->Set(v);
    });
  }

  {
    // Notifications start only after all blocks are in, so a ParamChanged handler that looks at
    // other parameters sees the loaded set and not a mixture.
    PlugMutexLock lock(mMutex);
    for (int i = 0; i < n; ++i)
      ParamChanged(i, kParamChangeRefresh);
  }
  return pos;
}

// Parses a state without touching any parameter. On failure out may be partly filled, and
// nextPosition is written only on success.
bool IPlugBase::ReadStoredParamState(const StateChunk& chunk, int position, StoredParamState& out,
                                     int* nextPosition) const
{
  int pos = chunk.Get(out.leading, position);
  pos = chunk.Get(out.count, pos);
  pos = chunk.Get(out.resize, pos);
  if (pos < 0 || out.leading < 0 || out.count < 0 || out.resize < 0)
    return false;
  // Widened before adding, since two counts near the int32 limit would overflow. The check below
  // also stops a damaged count from requesting gigabytes of memory.
  const int64_t nValues = static_cast<int64_t>(out.leading) + out.count;
  // Check that every value lies inside the chunk before anything is allocated.
  if (SkipDoubles(chunk, pos, static_cast<int64_t>(out.resize) + nValues) < 0)
    return false;
  out.resizeValues.assign(static_cast<size_t>(out.resize), 0.0);
  for (auto& v : out.resizeValues)
    pos = chunk.Get(v, pos);
  out.values.assign(static_cast<size_t>(nValues), 0.0);
  for (auto& v : out.values)
    pos = chunk.Get(v, pos);
  if (pos < 0)
    return false;
  if (nextPosition)
    *nextPosition = pos;
  return true;
}

bool IPlugBase::SetParamInStateChunk(StateChunk& chunk, int index, double value)
{
  StoredParamState stored;
  if (!ReadStoredParamState(chunk, 0, stored, nullptr))
    return false;

  const int leading = mLeadingParamCount;
  const int n = NParams();
  if (index < 0 || index >= n)
    return false;

  const int resize = ResizeParamCount();
  // Everything is built in a second chunk and copied over at the end, so a failure on the way
  // leaves the caller's chunk as it was.
  StateChunk rewritten(HeapBuffer::kPageGrowthStep);
  bool ok = rewritten.Put(static_cast<int32_t>(leading)) >= 0;
  ok = rewritten.Put(static_cast<int32_t>(n - leading)) >= 0 && ok;
  ok = rewritten.Put(static_cast<int32_t>(resize)) >= 0 && ok;
  for (int j = 0; j < resize; ++j)
  {
    double v = 0.0;
    if (j < stored.resize)
      v = stored.resizeValues[static_cast<size_t>(j)];
    else if (const IParam* param = GetResizeParam(j))
      v = param->GetDefault();
    ok = rewritten.Put(v) >= 0 && ok;
  }
  const size_t nStored = stored.values.size();
  for (int k = 0; k < n; ++k)
  {
    // For three parameters, stored values {a, b} and index 1, the result is a, value, default of
    // parameter 2. The new value is written as given; it does not pass through IParam::Set here.
    double v;
    if (k == index)
      v = value;
    else if (static_cast<size_t>(k) < nStored)
      v = stored.values[static_cast<size_t>(k)];
    else
      v = mParams[static_cast<size_t>(k)]->GetDefault();
    ok = rewritten.Put(v) >= 0 && ok;
  }
  if (!ok || rewritten.Size() <= 0)
    return false;
  return chunk.CopyFrom(rewritten);
}

// ---- Presets ----

void IPlugBase::CreateDefaultPreset(const char* name, int count)
{
  // Each pass fills one slot and leaves the scan through break. With one free slot and count = 3,
  // the first pass fills it and the other two find nothing.
  for (int c = 0; c < count; ++c)
  {
    for (auto& slot : mPresets)
    {
      if (slot->used)
        continue;
      slot->used = true;
      slot->name = name ? name : "Empty";
      // SaveState appends, so old contents have to be cleared first.
      slot->state.Clear();
      SaveState(slot->state);
      break;
    }
  }
}

PresetSlot* IPlugBase::GetPresetSlot(int index) const
{
  if (index < 0 || index >= NPresets())
    return nullptr;
  return mPresets[static_cast<size_t>(index)].get();
}

// ---- Identity ----

int32_t IPlugBase::GetVersionNumber() const
{
  // 132367 splits into 2, 5 and 15, giving 20000 + 500 + 15 = 20515. The packed form has room for
  // 255 in minor and patch, but the decimal digits stay separate only while both are below 100.
  const int major = (mVersion >> 16) & 0xFFFF;
  const int minor = (mVersion >> 8) & 0xFF;
  const int patch = mVersion & 0xFF;
  return major * 10000 + minor * 100 + patch;
}

std::string IPlugBase::GetVersionText() const
{
  // The longest possible text, "V65535.255.255", fits easily.
  char buf[48];
  std::snprintf(buf, sizeof(buf), "V%d.%d.%d", (mVersion >> 16) & 0xFFFF, (mVersion >> 8) & 0xFF,
                mVersion & 0xFF);
  return buf;
}

// ---- Channels ----

void IPlugBase::SetChannelBufferCounts(int inputs, int outputs)
{
  if (inputs < 0)
    inputs = 0;
  if (outputs < 0)
    outputs = 0;
  // Growing these arrays may move them, which leaves the slots of existing records dangling until
  // the loops at the end set them again. Those loops must therefore stay after every resize.
  mInputPointers.resize(static_cast<size_t>(inputs), nullptr);
  mOutputPointers.resize(static_cast<size_t>(outputs), nullptr);

  const size_t frames = static_cast<size_t>(mBlockSize);
  // Surplus records are dropped from the end; the ones that remain keep their scratch buffers and
  // labels.
  while (mInChannels.size() > static_cast<size_t>(inputs))
    mInChannels.pop_back();
  while (mInChannels.size() < static_cast<size_t>(inputs))
  {
    auto ch = std::make_unique<InputChannel>();
    ch->scratch.assign(frames, 0.0);  // new records can serve a block at once
    mInChannels.push_back(std::move(ch));
  }
  while (mOutChannels.size() > static_cast<size_t>(outputs))
    mOutChannels.pop_back();
  while (mOutChannels.size() < static_cast<size_t>(outputs))
  {
    auto ch = std::make_unique<OutputChannel>();
    ch->scratch.assign(frames, 0.0);
    mOutChannels.push_back(std::move(ch));
  }
  for (size_t i = 0; i < mInChannels.size(); ++i)
  {
    mInChannels[i]->slot = &mInputPointers[i];
    mInChannels[i]->connected = true;
  }
  for (size_t i = 0; i < mOutChannels.size(); ++i)
  {
    mOutChannels[i]->slot = &mOutputPointers[i];
    mOutChannels[i]->connected = true;
  }
}

const ChannelIOPair* IPlugBase::GetChannelIO(int index) const
{
  if (index < 0 || index >= NChannelIO())
    return nullptr;
  return mChannelIO[static_cast<size_t>(index)].get();
}

InputChannel* IPlugBase::GetInChannel(int index) const
{
  if (index < 0 || index >= NInChannels())
    return nullptr;
  return mInChannels[static_cast<size_t>(index)].get();
}

OutputChannel* IPlugBase::GetOutChannel(int index) const
{
  if (index < 0 || index >= NOutChannels())
    return nullptr;
  return mOutChannels[static_cast<size_t>(index)].get();
}

double* IPlugBase::InPlaceOutput(int index)
{
  OutputChannel* out = GetOutChannel(index);
  if (!out)
    return nullptr;
  const InputChannel* in = GetInChannel(index);
  // The input pointer is read at the moment of the call, so the block's input pointers must be set
  // first. A connected input whose pointer is null falls back to the scratch buffer.
  return in && in->connected && *in->slot ? *in->slot : out->scratch.data();
}

bool IPlugBase::IsInChannelConnected(int index) const
{
  const InputChannel* ch = GetInChannel(index);
  return ch && ch->connected;
}

bool IPlugBase::IsOutChannelConnected(int index) const
{
  const OutputChannel* ch = GetOutChannel(index);
  return ch && ch->connected;
}

int IPlugBase::ResolveChannelLayout(int id)
{
  if (id != 1000)
    return id;
  // The base AutoLayoutId returns -1, so without an override 1000 resolves to 1.
  const int resolved = AutoLayoutId(mHostLayout);
  return resolved == -1 ? 1 : resolved;
}

// ---- GUI and timer ----

void IPlugBase::SetGUI(IPlugEditor* editor)
{
  // Setting the current editor again must not delete it.
  if (mEditor == editor)
    return;
  // The resize control is bound to the graphics object it was made for.
  if (mEditor)
    DropResizeControl();
  delete mEditor;
  mEditor = editor;
  mGraphics = editor ? editor->Graphics() : nullptr;
}

void IPlugBase::DropResizeControl()
{
  // The graphics object owns every attached control. A resize control that was handed over
  // but never attached (no AttachGui) is still ours; it goes while the graphics it points at
  // is alive.
  if (!mResize)
    return;
  // Without an editor nothing can have taken the control over, so it is deleted here. If the
  // editor holds it, only the pointer is forgotten, as deleting it would free it twice.
  if (!mEditor || !mEditor->HoldsResizeControl(*mResize))
    delete mResize;
  mResize = nullptr;
}

void IPlugBase::SetTimer(Timer* timer)
{
  // Keeps a repeated call with the same timer from deleting the object it is about to store.
  // Passing null stops and removes the current timer.
  if (mTimer == timer)
    return;
  if (mTimer)
  {
    mTimer->Stop();
    delete mTimer;
  }
  mTimer = timer;
}
