// The preset slots as a VST2 host saves and restores them: the current slot takes the current
// state, and a bank holds every slot (name length, name, initialised byte, state).
//
// A bank comes from the host and is outside input: every length is checked against the chunk
// before a byte of what it describes is read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/vst2/IPlugVST.h"

void IPlugVST::ModifyCurrentPreset(const char* name)
{
  PresetSlot* slot = GetPresetSlot(GetCurrentPresetIdx());
  if (!slot)
    return;
  slot->state.Clear();
  if (DoesStateChunks())
    SaveState(slot->state);
  else
    SerializeParams(slot->state);
  if (name && name[0])
    slot->name.assign(name, strnlen(name, kMaxPresetName));
}

bool IPlugVST::SerializePresets(StateChunk& chunk)
{
  for (int i = 0; i < NPresets(); ++i)
  {
    const PresetSlot* slot = GetPresetSlot(i);
    chunk.PutString(slot->name);
    chunk.PutBool(slot->used);
    if (slot->used)
      chunk.PutBytes(slot->state.GetData(), slot->state.Size());
  }
  return true;
}

int IPlugVST::UnserializePresets(const StateChunk& chunk, int position)
{
  for (int i = 0; i < NPresets() && position >= 0; ++i)
  {
    PresetSlot* slot = GetPresetSlot(i);
    // 1. The name length, checked before any name byte is read: a negative length, or one
    //    that runs past the chunk, ends the reading.
    int32_t length = 0;
    if (chunk.Get(length, position) < 0)
    {
      position = -1;
      break;
    }
    const int nameStart = position + 4;
    if (length < 0 || length > chunk.Size() - nameStart)
    {
      position = -1;
      break;
    }
    // 2. The name up to its first zero byte, cut to the longest name kept.
    const char* bytes = reinterpret_cast<const char*>(chunk.GetData()) + nameStart;
    const size_t used = length > 0 ? strnlen(bytes, static_cast<size_t>(length)) : 0;
    slot->name.assign(bytes, std::min(used, kMaxPresetName));
    position = nameStart + length;
    // 3. The initialised byte.
    bool initialised = false;
    if (chunk.GetBool(initialised, position) < 0)
    {
      position = -1;
      break;
    }
    slot->used = initialised;
    position += 1;
    // 4. The state, stored again in the current format.
    if (slot->used)
    {
      position = LoadState(chunk, position);
      if (position > 0)
      {
        slot->state.Clear();
        SaveState(slot->state);
      }
    }
  }
  // 5.
  LoadPresetSlot(GetCurrentPresetIdx());
  return position;
}

bool IPlugVST::LoadPresetSlot(int index)
{
  PresetSlot* slot = GetPresetSlot(index);
  if (!slot)
    return false;
  bool ok;
  if (slot->used)
  {
    ok = LoadState(slot->state, 0) > 0;
  }
  else
  {
    int count = 1;
    for (int i = 0; i < NPresets(); ++i)
      if (GetPresetSlot(i)->name.find("user preset") != std::string::npos)
        ++count;
    slot->used = true;
    char name[64];
    std::snprintf(name, sizeof(name), "%s %d", "user preset", count);
    slot->name = name;
    slot->state.Clear();
    ok = SaveState(slot->state);
  }
  if (ok)
  {
    mCurrentPresetIdx = index;
    SyncControlsToParams();
  }
  return ok;
}
