#pragma once
// What the App Settings dialog shows and does: the driver, device, buffer, rate and 24 channel
// lists filled from the audio host's last probe and the current record, the two check boxes,
// and the commands (Restart Device, Stop Device, Apply, OK, Cancel). The dialog control draws
// this model and hands it the user's choices. GUI thread.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/AppState.h"

class AudioHost;

struct SettingsList
{
  std::vector<std::string> items;
  int selected = -1;
  bool enabled = true;
  std::string Text() const { return selected >= 0 && selected < static_cast<int>(items.size()) ? items[selected] : std::string(); }
};

class AppSettingsModel
{
public:
  enum ListId { kDriverList = 0, kInputList, kOutputList, kBufferList, kRateList, kFirstChannelList };
  static constexpr int kListCount = kFirstChannelList + kAppMeterChannels;

  // writeSettings: stores the record (OK).
  AppSettingsModel(AppState& state, AudioHost& audio, std::function<void()> writeSettings);

  // The dialog opens: fills everything and keeps a copy of the record for Cancel.
  void Open();
  void Refresh();

  SettingsList& List(int id) { return mLists[id]; }
  const SettingsList& List(int id) const { return mLists[id]; }
  bool PassThrough() const { return mState.passThrough.Get() != 0; }
  bool AlwaysOnTop() const { return mState.alwaysOnTop != 0; }
  bool PassThroughEnabled() const { return mLists[kBufferList].enabled; }

  // A new selection in list id.
  void Select(int id, int index);
  void SetPassThrough(bool on) { mState.passThrough = on ? 1 : 0; }
  void SetAlwaysOnTop(bool on) { mState.alwaysOnTop = on ? 1 : 0; }
  void RestartDevice();
  void StopDevice();
  void Apply();
  void Ok();
  void Cancel();

private:
  void FillInputMapLists(int deviceId, int channels, bool outputsAsInputs);
  void FillSampleRateList(int inputId, int outputId);

  AppState& mState;
  AudioHost& mAudio;
  std::function<void()> mWriteSettings;
  AppState mDialogCopy;
  std::array<SettingsList, kListCount> mLists;
};
