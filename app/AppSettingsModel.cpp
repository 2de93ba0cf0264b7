// The App Settings dialog's lists and commands.
#include "app/AppSettingsModel.h"

#include "WDL/IPlug/util/StandaloneStaticData.h"
#include "app/AudioHost.h"

// Turns the settings record and the audio host's probed devices into list rows, and turns a chosen
// row back into record fields. Open fills the driver list, calls Refresh for the rest and then
// copies the record; Select edits the record and refills the lists whose contents depend on the
// change. The record is shared by reference, so edits are in it at once, while a changed device,
// rate or buffer reaches the audio host through OpenAudioFromState. Cancel relies on the copy, so
// Open must have run before it.
AppSettingsModel::AppSettingsModel(AppState& state, AudioHost& audio, std::function<void()> writeSettings)
  : mState(state), mAudio(audio), mWriteSettings(std::move(writeSettings))
{
}

void AppSettingsModel::Open()
{
  SettingsList& d = mLists[kDriverList];
  d.items.clear();
  for (int i = 0; i < 4; ++i)
    d.items.push_back(AppDriverName(i));
  // A stored number outside 0 to 3 selects row 0, None; the record itself is not corrected here.
  d.selected = mState.driver >= 0 && mState.driver <= 3 ? mState.driver : 0;
  Refresh();
  // Copied after Refresh, which may set map entries to 0. A copy taken earlier would differ from
  // the record without any user action, and Cancel would then reopen the audio.
  mDialogCopy = mState;
}

void AppSettingsModel::Refresh()
{
  // Works from the selected driver row, so that row must be set before the call.
  const int d = mLists[kDriverList].selected;
  const bool on = d >= 1 && d <= 3;
  for (int id = kInputList; id < kListCount; ++id)
  {
    mLists[id].items.clear();
    mLists[id].selected = -1;
    mLists[id].enabled = on;
  }
  mLists[kInputList].enabled = d == kDriverAlsa;
  if (!on)
    return;

  // Only ALSA has inputs of its own; the other drivers take their input rows from the output
  // devices.
  const std::vector<int>& inputIds = d == kDriverAlsa ? mAudio.InputIds() : mAudio.OutputIds();
  const std::vector<int>& outputIds = mAudio.OutputIds();
  const auto& names = mAudio.DeviceNames();
  int pIn = -1, pOut = -1;
  mLists[kInputList].items.push_back(kDefaultInputDeviceName);
  for (size_t i = 0; i < inputIds.size(); ++i)
  {
    mLists[kInputList].items.push_back(names[inputIds[i]]);
    if (names[inputIds[i]] == mState.inputDevice)
      pIn = static_cast<int>(i);
  }
  mLists[kOutputList].items.push_back(kDefaultOutputDeviceName);
  for (size_t i = 0; i < outputIds.size(); ++i)
  {
    mLists[kOutputList].items.push_back(names[outputIds[i]]);
    if (names[outputIds[i]] == mState.outputDevice)
      pOut = static_cast<int>(i);
  }
  // Row 0 is the default device, so device rows are shifted by one: a name found at position 2
  // selects row 3, and a name not found (-1) selects row 0.
  mLists[kOutputList].selected = pOut + 1;
  mLists[kInputList].selected = d == kDriverJack ? pOut + 1 : pIn + 1;
  // Under JACK both lists hold the same rows, so one index means the same device in either. Select
  // depends on this.
  if (d == kDriverJack)
    mLists[kInputList].items = mLists[kOutputList].items;

  if (!mAudio.HasAudio())
    return;
  const auto positionOf = [](const std::vector<int>& ids, int id) {
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id)
        return static_cast<int>(i);
    return 0;
  };
  // No device has the stored name, so the default device supplies the channels and rates. If its
  // id is not listed either, position 0 is used.
  if (pIn == -1)
    pIn = positionOf(inputIds, d == kDriverAlsa ? mAudio.DefaultInputId() : mAudio.DefaultOutputId());
  if (pOut == -1)
    pOut = positionOf(outputIds, mAudio.DefaultOutputId());
  int inId = -1, outId = -1;
  if (d == kDriverPulseMonitor && !outputIds.empty())
  {
    // The list is not empty here, so size() - 1 cannot wrap around.
    inId = outputIds[std::min<size_t>(pOut, outputIds.size() - 1)];
    FillInputMapLists(inId, mAudio.OutputChannelsOf(inId), true);
  }
  else if (!inputIds.empty())
  {
    inId = inputIds[std::min<size_t>(pIn, inputIds.size() - 1)];
    FillInputMapLists(inId, mAudio.InputChannelsOf(inId), false);
  }
  if (!outputIds.empty())
    outId = outputIds[std::min<size_t>(pOut, outputIds.size() - 1)];
  FillSampleRateList(inId, outId);
  SettingsList& buffer = mLists[kBufferList];
  for (int i = 0; i < kBufferSizeTextCount; ++i)
  {
    buffer.items.push_back(BufferSizeTexts[i]);
    if (mState.bufferSize == BufferSizeTexts[i])
      buffer.selected = i;
  }
}

void AppSettingsModel::FillInputMapLists(int deviceId, int channels, bool outputsAsInputs)
{
  if (deviceId < 0)
    return;
  const std::string name = mAudio.DeviceNames()[deviceId];
  std::vector<std::string> items{"off"};
  for (int c = 1; c <= channels; ++c)
  {
    std::string label = std::string(outputsAsInputs ? "Output " : "Input ") + std::to_string(c) + " - " + name;
    if (label.size() > 400)
      label.resize(400);
    items.push_back(label);
  }
  // Row numbers equal channel numbers, with row 0 as off, so an entry serves directly as the
  // selection. With 2 channels, an entry of 3 has no row and becomes 0 in the record too.
  for (int k = 0; k < kAppMeterChannels; ++k)
  {
    if (mState.inputMap[k].Get() > channels)
      mState.inputMap[k] = 0;
    mLists[kFirstChannelList + k].items = items;
    mLists[kFirstChannelList + k].selected = mState.inputMap[k].Get();
  }
}

void AppSettingsModel::FillSampleRateList(int inputId, int outputId)
{
  SettingsList& rate = mLists[kRateList];
  rate.items = {kSystemDefaultRateText};
  // Only rates both devices support are offered, in the input's order: 44100 and 48000 against
  // 48000 and 96000 leaves 48000 after the default row. Without both devices the default row
  // stands alone.
  if (inputId >= 0 && outputId >= 0)
  {
    const std::vector<unsigned int> out = mAudio.RatesOf(outputId);
    for (unsigned int r : mAudio.RatesOf(inputId))
      for (unsigned int o : out)
        if (o == r)
          rate.items.push_back(std::to_string(r));
  }
  for (size_t i = 0; i < rate.items.size(); ++i)
    if (rate.items[i] == mState.sampleRate)
      rate.selected = static_cast<int>(i);
}

void AppSettingsModel::Select(int id, int index)
{
  SettingsList& list = mLists[id];
  // A disabled list or a row that does not exist changes nothing. The list id is not checked and
  // must be below kListCount.
  if (index < 0 || index >= static_cast<int>(list.items.size()) || !list.enabled)
    return;
  list.selected = index;
  const auto cut = [](std::string s) {
    if (s.size() > 255)
      s.resize(255);
    return s;
  };
  switch (id)
  {
    case kDriverList:
      if (index != mState.driver)
      {
        mState.driver = index;
        mAudio.CreateAudioApi();
        mAudio.ProbeAudioDevices();
        if (!mAudio.InputIds().empty())
          mState.inputDevice = kDefaultInputDeviceName;
        if (!mAudio.OutputIds().empty())
          mState.outputDevice = kDefaultOutputDeviceName;
        mState.ResetInputMap();
        mState.ResetOutputMap();
        // Comes last because it reads the device ids of the new probe and the maps just reset.
        Refresh();
      }
      break;
    case kInputList:
      mState.inputDevice = cut(list.Text());
      mState.ResetInputMap();
      Refresh();
      break;
    case kOutputList:
      mState.outputDevice = cut(list.Text());
      mState.ResetOutputMap();
      if (mLists[kDriverList].selected == kDriverJack)
      {
        // The row comes from the input list, which mirrors the output list under JACK, so both
        // names stay on one device.
        mState.inputDevice = cut(mLists[kInputList].items[index]);
        mState.ResetInputMap();
      }
      Refresh();
      break;
    case kBufferList:
      mState.bufferSize = cut(list.Text());
      break;
    case kRateList:
      mState.sampleRate = cut(list.Text());
      break;
    default:
      if (id >= kFirstChannelList && id < kListCount)
        mState.inputMap[id - kFirstChannelList] = static_cast<uint16_t>(index);  // the next block uses it
      break;
  }
}

void AppSettingsModel::RestartDevice()
{
  mAudio.CreateAudioApi();
  mAudio.ProbeAudioDevices();
  mAudio.OpenAudioFromState();
  Refresh();
}

void AppSettingsModel::StopDevice()
{
  mAudio.CloseAudio();
}

void AppSettingsModel::Apply()
{
  // An unchanged record leaves the running stream alone; Restart Device reopens it regardless.
  if (mState != mAudio.AppliedState())
    mAudio.OpenAudioFromState();
}

void AppSettingsModel::Ok()
{
  Apply();
  if (mWriteSettings)
    mWriteSettings();
}

void AppSettingsModel::Cancel()
{
  // A change to pass-through or Always On Top alone does not count here, so the record then stays
  // as edited. Otherwise the whole copy is restored and the device reopened.
  if (!mDialogCopy.AudioAndMidiEqual(mState))
  {
    mState = mDialogCopy;
    mAudio.CreateAudioApi();
    mAudio.ProbeAudioDevices();
    mAudio.OpenAudioFromState();
  }
}
