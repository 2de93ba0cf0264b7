#pragma once
// The audio device host: the RtAudio object of the chosen driver, the device lists the settings
// offer, the resolution of the stored names, rate and buffer size into an open stream, and the
// restart after a device change.
//
// Drivers keep their stored numbers: 0 none, 1 ALSA (separate input and output devices), 2 JACK
// (one device for both), 3 PulseAudio capturing the default output's monitor (what the
// computer plays; pass-through off).
//
// Threads: everything runs on the GUI thread. Device changes are found by polling the device
// lists from the GUI loop (PollDevices), so no other thread ever touches the audio object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/AudioStreamCallback.h"

class IPlugBase;
class RtAudio;

// Written to standard error each time a device change or a lost stream reopens the audio.
inline constexpr const char* kAudioReopenedLine = "The audio device changed: the stream is reopened.";
// Shown once when the JACK library stopped answering (see AudioHost::JackLibraryStuck).
inline constexpr const char* kJackLibraryStuckText =
  "The JACK library stopped answering after its server went away. Restart the program to use JACK again.";

class AudioHost
{
public:
  // Shows a message (text, caption) to the user.
  using MessageSink = std::function<void(const std::string& text, const std::string& caption)>;

  // meter: the plug-in the stream feeds (its channel counts, block size and rate are set here);
  // null while no meter is attached. state: the current record.
  AudioHost(AppState& state, MessageSink messages);
  ~AudioHost();

  void SetMeter(IPlugBase* meter);

  bool CreateAudioApi();
  void ProbeAudioDevices();
  bool OpenAudioFromState();
  bool TryToChangeAudio(int inputId, int outputId, int rate, int frames);
  void CloseAudio();
  bool RestartAudio();
  // Called every few seconds from the GUI loop: re-reads the device lists (ALSA, PulseAudio); a
  // change that touches the open devices (or the default device the record follows), seen on
  // two polls in a row, restarts the stream. Returns true when it restarted.
  bool PollDevices();
  int FindDeviceIndexByName(const std::string& name) const;
  // The id of the source that records what the output device plays (PulseAudio's monitor of
  // a sink); the output's own id where the API has no such source.
  int MonitorOf(int outputId) const;
  // Called about every 250 ms from the GUI loop: a running JACK stream whose callback has not
  // run for two calls in a row is reopened. The JACK API stops calling back when the server's
  // period changes; reopening takes the new period as the block size. A stream that the
  // library closed by itself (the JACK server shut down) is reopened about once a second until
  // that works again, without error messages. True when it reopened.
  bool CheckStreamAlive();

  // Whether the JACK library locked itself up in this process (its own close of a stream whose
  // server went away never ended). Every call into it would then wait for ever: the host leaves
  // the stream alone, opens no JACK stream any more and tells the user once. The host asks the
  // library on a thread of its own, with a time limit, before it opens or closes a JACK stream.
  static bool JackLibraryStuck();
  // Tests: the question the host asks the JACK library (null: the real one); also forgets a
  // lock-up found before.
  static void SetJackQuestionForTests(std::function<bool()> question);

  bool HasAudio() const { return mAudio != nullptr; }
  // A stream that the library closed by itself waits to be reopened (CheckStreamAlive);
  // CloseAudio (Stop Device, another driver) ends the wait.
  bool IsStreamLost() const { return mStreamLost; }
  bool IsStreamRunning() const;
  const std::vector<std::string>& DeviceNames() const { return mNames; }
  const std::vector<int>& InputIds() const { return mInputIds; }
  const std::vector<int>& OutputIds() const { return mOutputIds; }
  int DefaultInputId() const { return mDefaultIn; }
  int DefaultOutputId() const { return mDefaultOut; }
  // Channels of a device (0 when unknown), and its sample rates.
  int InputChannelsOf(int id) const;
  int OutputChannelsOf(int id) const;
  std::vector<unsigned int> RatesOf(int id) const;
  unsigned int PreferredRateOf(int id) const;
  AudioStreamCallback& Callback() { return mCallback; }
  const AppState& AppliedState() const { return mApplied; }
  int StreamRate() const { return mStreamRate; }

private:
  struct DeviceEntry
  {
    std::string name;
    int inputs = 0;
    int outputs = 0;
    bool probed = false;
    unsigned int preferredRate = 0;
    std::vector<unsigned int> rates;
    bool operator==(const DeviceEntry& o) const
    {
      return name == o.name && inputs == o.inputs && outputs == o.outputs && probed == o.probed;
    }
  };
  void SetUpWithoutAudio();
  void ReportPendingErrors();
  void ReportJackLibraryStuck();
  void Report(const std::string& text, const std::string& caption = "Error");
  std::vector<DeviceEntry> ReadDevices(int& defaultIn, int& defaultOut);
  static int StreamCallbackThunk(void* out, void* in, unsigned int frames, double time,
                                 unsigned int status, void* user);

  AppState& mState;
  AppState mApplied;
  MessageSink mMessages;
  IPlugBase* mMeter = nullptr;
  std::unique_ptr<RtAudio> mAudio;
  std::vector<DeviceEntry> mDevices;
  std::vector<std::string> mNames;
  std::vector<int> mInputIds, mOutputIds;
  int mDefaultIn = 0, mDefaultOut = 0;
  AudioStreamCallback mCallback;
  int mStreamRate = 0;
  int mPendingChanges = 0;
  uint32_t mLastCallbackCount = 0;
  int mStalledChecks = 0;
  // The checks (250 ms apart) a JACK stream may take to deliver its first callbacks.
  static constexpr int kFirstCallbackChecks = 8;
  // An opened stream that nobody here closed yet; one the library closed by itself, waiting to
  // be reopened; the checks since the last attempt, and how many (250 ms apart) make one
  // attempt; attempts report no errors.
  bool mStreamWanted = false;
  bool mStreamLost = false;
  int mLostChecks = 0;
  static constexpr int kLostChecksPerRetry = 4;
  bool mRetryingQuietly = false;
  // The library may still be closing the lost stream on its own thread; the checks it has
  // taken so far, and after how many (250 ms apart) the close counts as stuck.
  bool mLibraryClosing = false;
  int mClosingChecks = 0;
  static constexpr int kStuckCloseChecks = 20;
};
