// The audio device host over RtAudio 5.
#include "app/AudioHost.h"

#include <RtAudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "WDL/IPlug/plugin/IPlugBase.h"

namespace {

// The stream's error callback has no user data and may run on an audio library thread: its
// texts wait here until the GUI thread reports them.
std::mutex gErrorMutex;
std::vector<std::string> gPendingErrors;

void QueueAudioError(RtAudioError::Type type, const std::string& text)
{
  if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
    return;
  std::lock_guard<std::mutex> lock(gErrorMutex);
  if (gPendingErrors.size() < 16)
    gPendingErrors.push_back(text);
}

RtAudio::Api ApiOfDriver(int32_t driver)
{
  switch (driver)
  {
    case kDriverAlsa: return RtAudio::LINUX_ALSA;
    case kDriverJack: return RtAudio::UNIX_JACK;
    case kDriverPulseMonitor: return RtAudio::LINUX_PULSE;
    default: return RtAudio::UNSPECIFIED;
  }
}

int ParseLeadingInt(const std::string& text)
{
  const char* p = text.c_str();
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  if (end == p)
    return 0;
  if (v > 1 << 30)
    return 1 << 30;
  if (v < -(1 << 30))
    return -(1 << 30);
  return static_cast<int>(v);
}

// Whether a JACK server answers: RtAudio counts the server's clients that have ports, which
// opens and closes a client of its own, and finds none without a server.
bool JackServerAnswers()
{
  try
  {
    RtAudio probe(RtAudio::UNIX_JACK);
    return probe.getDeviceCount() > 0;
  }
  catch (const std::exception&)
  {
    return false;
  }
}

// The JACK library can lock itself up for good: its own close of a stream whose server went
// away (on a thread the library starts) may never end, holding the lock that every later call
// into the library needs. Once that happened, JACK is not called again in this process.
std::atomic<bool> gJackLibraryStuck{false};
std::atomic<bool> gJackStuckReported{false};
std::mutex gJackQuestionMutex;
std::function<bool()> gJackQuestion = &JackServerAnswers;

// A healthy library answers within milliseconds, with or without a server.
constexpr std::chrono::milliseconds kJackAnswerLimit{5000};

enum class JackAnswer
{
  kServer,
  kNoServer,
  kLibraryStuck
};

// Asks the JACK library whether a server answers, on a thread of its own that is left behind
// when no answer comes within the limit (the library locked up).
JackAnswer AskJackLibrary()
{
  if (gJackLibraryStuck)
    return JackAnswer::kLibraryStuck;
  struct Reply
  {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    bool server = false;
  };
  auto reply = std::make_shared<Reply>();
  std::function<bool()> question;
  {
    std::lock_guard<std::mutex> lock(gJackQuestionMutex);
    question = gJackQuestion;
  }
  try
  {
    std::thread([reply, question] {
      const bool server = question();
      std::lock_guard<std::mutex> lock(reply->mutex);
      reply->server = server;
      reply->answered = true;
      reply->done.notify_all();
    }).detach();
  }
  catch (const std::system_error&)
  {
    return question() ? JackAnswer::kServer : JackAnswer::kNoServer;
  }
  std::unique_lock<std::mutex> lock(reply->mutex);
  if (!reply->done.wait_for(lock, kJackAnswerLimit, [&] { return reply->answered; }))
  {
    gJackLibraryStuck = true;
    return JackAnswer::kLibraryStuck;
  }
  return reply->server ? JackAnswer::kServer : JackAnswer::kNoServer;
}

// A stream the host no longer touches: closing it would wait for the JACK library, and
// deleting it under the library's own close would crash.
void LeaveBehind(std::unique_ptr<RtAudio> audio)
{
  static std::vector<std::unique_ptr<RtAudio>>* leftBehind = new std::vector<std::unique_ptr<RtAudio>>;
  leftBehind->push_back(std::move(audio));
}

}  // namespace

AudioHost::AudioHost(AppState& state, MessageSink messages)
  : mState(state), mMessages(std::move(messages)), mCallback(nullptr, &state)
{
}

AudioHost::~AudioHost()
{
  CloseAudio();
}

void AudioHost::SetJackQuestionForTests(std::function<bool()> question)
{
  std::lock_guard<std::mutex> lock(gJackQuestionMutex);
  gJackQuestion = question ? std::move(question) : std::function<bool()>(&JackServerAnswers);
  gJackLibraryStuck = false;
  gJackStuckReported = false;
}

bool AudioHost::JackLibraryStuck()
{
  return gJackLibraryStuck;
}

void AudioHost::ReportJackLibraryStuck()
{
  // Shown once, also while a lost stream is retried quietly: the user has to restart the
  // program to use JACK again.
  if (gJackStuckReported.exchange(true))
    return;
  if (mMessages)
    mMessages(kJackLibraryStuckText, "Error");
  else
    std::fprintf(stderr, "Error: %s\n", kJackLibraryStuckText);
}

void AudioHost::SetMeter(IPlugBase* meter)
{
  mMeter = meter;
  mCallback.SetPlug(meter);
}

void AudioHost::Report(const std::string& text, const std::string& caption)
{
  // Retries after the device went away fail until it is back: nothing to show the user then.
  if (mRetryingQuietly)
    return;
  if (mMessages)
    mMessages(text, caption);
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool AudioHost::IsStreamRunning() const
{
  return mAudio && mAudio->isStreamOpen() && mAudio->isStreamRunning();
}

void AudioHost::SetUpWithoutAudio()
{
  if (!mMeter)
    return;
  mMeter->SetChannelBufferCounts(kAppMeterChannels, kAppMeterChannels);
  mMeter->SetMaxBlockSize(2048);
  mMeter->SetSampleRate(44100.0);
  mMeter->SetConnectedInputs(-1);
  mMeter->SetConnectedOutputs(-1);
  mMeter->ResetDsp();
}

bool AudioHost::CreateAudioApi()
{
  CloseAudio();
  if (mState.driver == kDriverNone || mState.driver < 0 || mState.driver > 3)
  {
    SetUpWithoutAudio();
    return false;
  }
  if (mState.driver == kDriverJack && AskJackLibrary() == JackAnswer::kLibraryStuck)
  {
    ReportJackLibraryStuck();
    return false;
  }
  try
  {
    mAudio = std::make_unique<RtAudio>(ApiOfDriver(mState.driver));
    mAudio->showWarnings(false);
    if (mAudio->getCurrentApi() != ApiOfDriver(mState.driver))
    {
      mAudio.reset();
      Report(std::string("The audio driver \"") + AppDriverName(mState.driver) + "\" is not available.");
      return false;
    }
  }
  catch (const RtAudioError& e)
  {
    mAudio.reset();
    Report(e.getMessage());
    return false;
  }
  mCallback.SetPassThroughAllowed(mState.driver != kDriverPulseMonitor);
  return true;
}

std::vector<AudioHost::DeviceEntry> AudioHost::ReadDevices(int& defaultIn, int& defaultOut)
{
  std::vector<DeviceEntry> list;
  defaultIn = defaultOut = 0;
  if (!mAudio)
    return list;
  try
  {
    defaultIn = static_cast<int>(mAudio->getDefaultInputDevice());
    defaultOut = static_cast<int>(mAudio->getDefaultOutputDevice());
    const unsigned int count = mAudio->getDeviceCount();
    for (unsigned int i = 0; i < count; ++i)
    {
      const RtAudio::DeviceInfo info = mAudio->getDeviceInfo(i);
      DeviceEntry d;
      d.name = info.name;
      d.probed = info.probed;
      d.inputs = static_cast<int>(info.inputChannels);
      d.outputs = static_cast<int>(info.outputChannels);
      d.preferredRate = info.preferredSampleRate;
      d.rates = info.sampleRates;
      list.push_back(d);
    }
  }
  catch (const RtAudioError& e)
  {
    Report(e.getMessage());
  }
  return list;
}

void AudioHost::ProbeAudioDevices()
{
  if (!mAudio)
    return;
  mNames.clear();
  mInputIds.clear();
  mOutputIds.clear();
  if (mAudio->isStreamOpen())
    mAudio->closeStream();
  mDevices = ReadDevices(mDefaultIn, mDefaultOut);
  for (size_t i = 0; i < mDevices.size(); ++i)
  {
    const DeviceEntry& d = mDevices[i];
    mNames.push_back(d.name);
    if (d.probed)
    {
      if (d.inputs > 0)
        mInputIds.push_back(static_cast<int>(i));
      if (d.outputs > 0)
        mOutputIds.push_back(static_cast<int>(i));
    }
    else
    {
      std::printf("%s: Probe Status = Unsuccessful\n", d.name.c_str());
    }
  }
  mPendingChanges = 0;
}

int AudioHost::FindDeviceIndexByName(const std::string& name) const
{
  int i = -1;
  for (size_t k = 0; k < mNames.size(); ++k)
    if (mNames[k] == name)
    {
      i = static_cast<int>(k);
      break;
    }
  int result = i;
  if (name == kDefaultOutputDeviceName)
    result = mDefaultOut;
  else if (name == kDefaultInputDeviceName)
    result = mDefaultIn;
  if (result == -1 && !mNames.empty())
    result = 0;
  return result;
}

int AudioHost::MonitorOf(int outputId) const
{
  // PulseAudio lists every sink with its monitor source, named after the sink's description;
  // an API that lists one device for both flows records the monitor from the output's id.
  if (outputId < 0 || outputId >= static_cast<int>(mNames.size()))
    return outputId;
  const std::string monitor = "Monitor of " + mNames[outputId];
  for (int id : mInputIds)
    if (mNames[id] == monitor)
      return id;
  return outputId;
}

int AudioHost::InputChannelsOf(int id) const
{
  return id >= 0 && id < static_cast<int>(mDevices.size()) ? mDevices[id].inputs : 0;
}

int AudioHost::OutputChannelsOf(int id) const
{
  return id >= 0 && id < static_cast<int>(mDevices.size()) ? mDevices[id].outputs : 0;
}

std::vector<unsigned int> AudioHost::RatesOf(int id) const
{
  return id >= 0 && id < static_cast<int>(mDevices.size()) ? mDevices[id].rates : std::vector<unsigned int>();
}

unsigned int AudioHost::PreferredRateOf(int id) const
{
  return id >= 0 && id < static_cast<int>(mDevices.size()) ? mDevices[id].preferredRate : 0;
}

bool AudioHost::OpenAudioFromState()
{
  if (!mAudio)
  {
    SetUpWithoutAudio();
    return false;
  }
  mState.resolvedInput = mState.resolvedOutput = -1;
  const int outId = FindDeviceIndexByName(mState.outputDevice);
  int inId = outId;
  if (mState.driver == kDriverAlsa)
    inId = FindDeviceIndexByName(mState.inputDevice);
  else if (mState.driver == kDriverPulseMonitor)
    inId = MonitorOf(outId);
  mState.resolvedInput = inId;
  mState.resolvedOutput = outId;

  int frames = ParseLeadingInt(mState.bufferSize);
  frames = std::max(0, std::min(frames, 8192));

  unsigned int preferred = 0;
  for (int id : mOutputIds)
    if (id == outId)
      preferred = PreferredRateOf(outId);
  if (mState.driver == kDriverPulseMonitor && preferred == 0)
    preferred = PreferredRateOf(inId);
  int rate = 0;
  if (mState.sampleRate == kSystemDefaultRateText)
    rate = static_cast<int>(preferred);  // the default output's own rate
  else
    rate = ParseLeadingInt(mState.sampleRate);
  if (rate < 22050 || rate > 384000)
    rate = preferred != 0 ? static_cast<int>(preferred) : 44100;
  return TryToChangeAudio(inId, outId, rate, frames);
}

int AudioHost::StreamCallbackThunk(void* out, void* in, unsigned int frames, double, unsigned int status, void* user)
{
  auto* self = static_cast<AudioHost*>(user);
  return self->mCallback.Process(static_cast<double*>(out), static_cast<double*>(in), frames, status != 0);
}

bool AudioHost::TryToChangeAudio(int inputId, int outputId, int rate, int frames)
{
  if (!mAudio)
    return false;
  mCallback.Prepare();
  try
  {
    if (mAudio->isStreamOpen())
    {
      if (mAudio->isStreamRunning())
        mAudio->abortStream();
      mAudio->closeStream();
    }
    const auto contains = [](const std::vector<int>& ids, int id) {
      for (int i : ids)
        if (i == id)
          return true;
      return false;
    };
    int inCount = 0;
    if (mState.driver == kDriverAlsa)
      inCount = contains(mInputIds, inputId) ? InputChannelsOf(inputId) : 0;
    else if (mState.driver == kDriverJack)
      inCount = contains(mOutputIds, inputId) ? InputChannelsOf(inputId) : 0;
    else if (contains(mInputIds, inputId))  // the output's monitor source
      inCount = InputChannelsOf(inputId);
    else  // one device for both: its monitor has as many channels as the output
      inCount = contains(mOutputIds, inputId) ? OutputChannelsOf(inputId) : 0;
    // Measuring what the computer plays opens no output (pass-through is off there).
    int outCount = mState.driver == kDriverPulseMonitor ? 0
                   : (contains(mOutputIds, outputId) ? OutputChannelsOf(outputId) : 0);

    // A map entry beyond the opened device's channels is off, as the App Settings dialog
    // shows it; without a device the entries stay as stored.
    for (int k = 0; k < kAppMeterChannels; ++k)
    {
      if (inCount > 0 && mState.inputMap[k].Get() > inCount)
        mState.inputMap[k] = 0;
      if (outCount > 0 && mState.outputMap[k].Get() > outCount)
        mState.outputMap[k] = 0;
    }
    int meterIns = 0, meterOuts = 0;
    for (int k = 0; k < kAppMeterChannels; ++k)
    {
      if (mState.inputMap[k].Get() != 0)
        meterIns = k + 1;
      if (mState.outputMap[k].Get() != 0)
        meterOuts = k + 1;
    }
    if (mMeter)
    {
      mMeter->SetConnectedInputs(meterIns);
      mMeter->SetConnectedOutputs(std::min(meterOuts, meterIns));
      mMeter->SetChannelBufferCounts(meterIns, std::min(meterOuts, meterIns));
      mMeter->SetMaxBlockSize(frames > 0 ? frames : 1024);
      mMeter->SetSampleRate(rate);
      mMeter->ResetDsp();
    }

    RtAudio::StreamParameters inParams, outParams;
    const bool hasIn = inputId != -1 && inCount != 0;
    const bool hasOut = outputId != -1 && outCount != 0;
    if (hasIn)
    {
      inParams.deviceId = static_cast<unsigned int>(inputId);
      inParams.nChannels = static_cast<unsigned int>(inCount);
    }
    if (hasOut)
    {
      outParams.deviceId = static_cast<unsigned int>(outputId);
      outParams.nChannels = static_cast<unsigned int>(outCount);
    }
    if (!hasIn && !hasOut)
    {
      Report("Couldn't set audio device");
      return false;
    }
    if (mState.driver == kDriverPulseMonitor)
      setenv("PULSE_SOURCE", "@DEFAULT_MONITOR@", 1);
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_NONINTERLEAVED;
    unsigned int bufferFrames = static_cast<unsigned int>(frames);
    mCallback.Start(hasIn ? inCount : 0, hasOut ? outCount : 0, bufferFrames);
    mAudio->openStream(hasOut ? &outParams : nullptr, hasIn ? &inParams : nullptr, RTAUDIO_FLOAT64,
                       static_cast<unsigned int>(rate), &bufferFrames, &StreamCallbackThunk, this, &options,
                       &QueueAudioError);
    if (!mAudio->isStreamOpen())
    {
      ReportPendingErrors();
      return false;
    }
    mCallback.Start(hasIn ? inCount : 0, hasOut ? outCount : 0, bufferFrames);
    if (bufferFrames != static_cast<unsigned int>(frames) && mMeter)
    {
      mMeter->SetMaxBlockSize(static_cast<int>(bufferFrames));
      mMeter->ResetDsp();
    }
    mStreamRate = static_cast<int>(mAudio->getStreamSampleRate());
    if (mMeter && mStreamRate > 0 && mStreamRate != rate)
    {
      mMeter->SetSampleRate(mStreamRate);
      mMeter->ResetDsp();
    }
    mAudio->startStream();
    if (!mAudio->isStreamRunning())
    {
      ReportPendingErrors();
      return false;
    }
    mApplied = mState;
    mStreamWanted = true;
    mStreamLost = false;
    return true;
  }
  catch (const RtAudioError& e)
  {
    Report(e.getMessage());
    return false;
  }
}

void AudioHost::ReportPendingErrors()
{
  std::vector<std::string> errors;
  {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    errors.swap(gPendingErrors);
  }
  for (const std::string& e : errors)
    Report(e);
}

void AudioHost::CloseAudio()
{
  mStreamWanted = false;
  mStreamLost = false;
  if (!mAudio)
    return;
  // The library closes a stream whose JACK server shut down on a thread of its own; a second
  // close at the same time hangs in the JACK library, and deleting the object under it would
  // crash: wait for it to finish (it takes moments), else leave the object alone for good.
  // A server that went away since the last check (a quit right after it) is found here, and so
  // is a library that locked up in that close of its own.
  if (!mLibraryClosing && mAudio->getCurrentApi() == RtAudio::UNIX_JACK && mAudio->isStreamOpen() &&
      mAudio->isStreamRunning())
  {
    const JackAnswer answer = AskJackLibrary();
    if (answer == JackAnswer::kLibraryStuck)
    {
      LeaveBehind(std::move(mAudio));
      ReportJackLibraryStuck();
      return;
    }
    mLibraryClosing = answer == JackAnswer::kNoServer;
  }
  if (mLibraryClosing)
  {
    mLibraryClosing = false;
    for (int i = 0; i < 500 && mAudio->isStreamOpen(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (mAudio->isStreamOpen())
    {
      LeaveBehind(std::move(mAudio));
      return;
    }
  }
  try
  {
    if (mAudio->isStreamOpen())
      mAudio->closeStream();
  }
  catch (const RtAudioError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
  mAudio.reset();
}

bool AudioHost::RestartAudio()
{
  if (mState.driver == kDriverNone)
  {
    mStreamLost = false;
    return false;
  }
  try
  {
    CloseAudio();
    CreateAudioApi();
    ProbeAudioDevices();
    return OpenAudioFromState();
  }
  catch (const std::exception& e)
  {
    Report(e.what());
    return false;
  }
}

bool AudioHost::PollDevices()
{
  ReportPendingErrors();
  if (!mAudio || mState.driver == kDriverNone)
    return false;
  // JACK's devices are the server's clients: the one the stream opened goes only with the
  // server, which stops the stream (CheckStreamAlive reopens it). Reading the JACK device list
  // opens a client each time, so it is not polled.
  if (mState.driver == kDriverJack)
    return false;
  int defIn = 0, defOut = 0;
  const std::vector<DeviceEntry> now = ReadDevices(defIn, defOut);
  // Only what the open stream depends on counts: the devices it opened (by name and channel
  // count) and, when the record follows a default device, which device that is.
  const auto entryOf = [](const std::vector<DeviceEntry>& list, int id) {
    return id >= 0 && id < static_cast<int>(list.size()) ? list[id] : DeviceEntry();
  };
  const auto findByName = [](const std::vector<DeviceEntry>& list, const std::string& name) {
    for (const DeviceEntry& d : list)
      if (d.name == name)
        return d;
    return DeviceEntry();
  };
  bool touched = false;
  for (int id : {mState.resolvedInput, mState.resolvedOutput})
  {
    if (id < 0)
      continue;
    const DeviceEntry was = entryOf(mDevices, id);
    if (!(findByName(now, was.name) == was))
      touched = true;
  }
  if (mState.outputDevice == kDefaultOutputDeviceName && entryOf(now, defOut).name != entryOf(mDevices, mDefaultOut).name)
    touched = true;
  if (mState.driver == kDriverAlsa && mState.inputDevice == kDefaultInputDeviceName &&
      entryOf(now, defIn).name != entryOf(mDevices, mDefaultIn).name)
    touched = true;
  if (!touched)
  {
    mPendingChanges = 0;
    return false;
  }
  // Debounce: the change must still be there at the next poll.
  if (++mPendingChanges < 2)
    return false;
  mPendingChanges = 0;
  std::fprintf(stderr, "%s\n", kAudioReopenedLine);
  RestartAudio();
  return true;
}

bool AudioHost::CheckStreamAlive()
{
  // A stream the library closed by itself (the JACK server shut down): reopen it about once a
  // second, quietly, until the device is back.
  if (mStreamWanted && !IsStreamRunning())
  {
    mStreamWanted = false;
    mStreamLost = true;
    mLibraryClosing = true;
    mLostChecks = 0;
    mClosingChecks = 0;
  }
  if (mStreamLost)
  {
    // Nothing touches the stream until the library's own close has finished. A close that has
    // not finished after some seconds never will: the stream is left alone, and the reopen
    // finds out whether the library locked up in it.
    if (mLibraryClosing && mAudio && mAudio->isStreamOpen())
    {
      if (++mClosingChecks < kStuckCloseChecks)
        return false;
      LeaveBehind(std::move(mAudio));
      mLostChecks = kLostChecksPerRetry - 1;  // the reopen comes now
    }
    mClosingChecks = 0;
    mLibraryClosing = false;
    if (++mLostChecks < kLostChecksPerRetry)
      return false;
    mLostChecks = 0;
    mRetryingQuietly = true;
    const bool reopened = RestartAudio();
    mRetryingQuietly = false;
    if (reopened)
      std::fprintf(stderr, "%s\n", kAudioReopenedLine);
    else
      mStreamLost = mState.driver != kDriverNone;  // the restart's CloseAudio cleared it
    return reopened;
  }
  // Only JACK streams are reopened when their callbacks stop. A PulseAudio record stream pauses
  // for over a second when the server moves it to another source and delivers its first buffer
  // only after about a second: reopening it then would only start the wait again.
  if (!IsStreamRunning() || mState.driver != kDriverJack)
  {
    mStalledChecks = 0;
    return false;
  }
  const uint32_t count = mCallback.CallbackCount();
  if (count != mLastCallbackCount)
  {
    mLastCallbackCount = count;
    mStalledChecks = 0;
    return false;
  }
  // A stream that has been delivering stalls after two checks without a callback; one whose
  // callbacks never got going (a server that took its ports and never ran it) after a longer
  // start.
  if (++mStalledChecks < (count < 2 ? kFirstCallbackChecks : 2))
    return false;
  mStalledChecks = 0;
  mLastCallbackCount = 0;
  std::fprintf(stderr, "%s\n", kAudioReopenedLine);
  // A device that cannot be opened now (a server on its way down) is tried again later.
  if (!RestartAudio() && mState.driver != kDriverNone)
  {
    mStreamLost = true;
    mLostChecks = 0;
  }
  return true;
}
