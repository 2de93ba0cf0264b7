// The program's MIDI ports over RtMidi 5.
#include "app/MidiPorts.h"

#include <RtMidi.h>

#include <unistd.h>

#include <cstdio>

#include "WDL/IPlug/plugin/IPlugBase.h"

MidiPorts::MidiPorts(AppState& state) : mState(state) {}

MidiPorts::~MidiPorts()
{
  Close();
}

namespace {

// The MIDI API of the audio driver the settings name: JACK's own MIDI beside a JACK stream, the
// ALSA sequencer beside every other driver. A machine without a sequencer has no MIDI there;
// that is said once per process, in words, instead of the libraries' error lines.
bool MidiApiFor(int driver, RtMidi::Api& api)
{
  if (driver == kDriverJack)
  {
    api = RtMidi::UNIX_JACK;
    return true;
  }
  api = RtMidi::LINUX_ALSA;
  if (access("/dev/snd/seq", R_OK | W_OK) == 0)
    return true;
  static bool reported = false;
  if (!reported)
  {
    reported = true;
    std::fprintf(stderr, "MIDI: this computer has no ALSA sequencer (/dev/snd/seq), so there are no MIDI ports; "
                         "with the JACK driver MIDI goes over JACK.\n");
  }
  return false;
}

template <typename T>
std::unique_ptr<T> MakeClient(RtMidi::Api api, const char* clientName)
{
  try
  {
    return std::make_unique<T>(api, clientName);
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return nullptr;
}

}  // namespace

bool MidiPorts::CreateMidiClients()
{
  RtMidi::Api api = RtMidi::UNSPECIFIED;
  if (!MidiApiFor(mState.driver, api))
    return false;
  mIn = MakeClient<RtMidiIn>(api, "RtMidi Input Client");
  if (!mIn)
    return false;
  mOut = MakeClient<RtMidiOut>(api, "RtMidi Output Client");
  if (!mOut)
    return false;
  mIn->setCallback(&MidiPorts::InputCallback, this);
  mCallbackSet = true;
  mIn->ignoreTypes(true, true, true);
  return true;
}

bool MidiPorts::ChooseMidiInput(const std::string& name)
{
  if (!mIn)
    return false;
  int wanted = -1;
  try
  {
    if (name != "off")
    {
      const unsigned int n = mIn->getPortCount();
      for (unsigned int i = 0; i < n && wanted < 0; ++i)
        if (mIn->getPortName(i) == name)
          wanted = static_cast<int>(i);
      if (wanted < 0)
        mState.midiInput = "off";
    }
    mIn->closePort();
    if (wanted >= 0)
      mIn->openPort(static_cast<unsigned int>(wanted), "RtMidi Input");
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return true;
}

bool MidiPorts::ChooseMidiOutput(const std::string& name)
{
  if (!mOut)
    return false;
  int wanted = -1;
  try
  {
    if (name != "off")
    {
      const unsigned int n = mOut->getPortCount();
      for (unsigned int i = 0; i < n && wanted < 0; ++i)
        if (mOut->getPortName(i) == name)
          wanted = static_cast<int>(i);
      if (wanted < 0)
        mState.midiOutput = "off";
    }
    mOut->closePort();
    if (wanted >= 0)
      mOut->openPort(static_cast<unsigned int>(wanted), "RtMidi Output");
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return true;
}

bool MidiPorts::UsesJack() const
{
  return (mIn && mIn->getCurrentApi() == RtMidi::UNIX_JACK) || (mOut && mOut->getCurrentApi() == RtMidi::UNIX_JACK);
}

void MidiPorts::AbandonClients()
{
  // Reachable until the process ends, so that leak checkers do not count them.
  struct Abandoned
  {
    std::vector<std::unique_ptr<RtMidiIn>> in;
    std::vector<std::unique_ptr<RtMidiOut>> out;
  };
  static Abandoned* abandoned = new Abandoned;
  if (mIn)
    abandoned->in.push_back(std::move(mIn));
  if (mOut)
    abandoned->out.push_back(std::move(mOut));
  mCallbackSet = false;
}

void MidiPorts::Close()
{
  // JACK clients whose server shut down or was replaced by a new one since they were made crash
  // the JACK library when they are closed, and nothing tells the program so. They are left to
  // the end of the process, which the server notices and drops their ports; only the callback
  // is removed, so that no message reaches the meter any more.
  if (UsesJack())
  {
    if (mIn && mCallbackSet)
      mIn->cancelCallback();
    mCallbackSet = false;
    AbandonClients();
    return;
  }
  try
  {
    if (mIn)
    {
      if (mCallbackSet)
        mIn->cancelCallback();
      mCallbackSet = false;
      mIn->closePort();
    }
    if (mOut)
      mOut->closePort();
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

void MidiPorts::SendMessage(const std::vector<uint8_t>& bytes)
{
  if (!mOut || bytes.empty())
    return;
  try
  {
    mOut->sendMessage(&bytes);
  }
  catch (const RtMidiError& e)
  {
    std::fprintf(stderr, "%s\n", e.what());
  }
}

void MidiPorts::Deliver(IPlugBase* meter, const AppState& state, const std::vector<unsigned char>& bytes)
{
  if (bytes.empty() || bytes.size() > 3)
    return;
  MidiMessage m;
  m.offset = 0;
  m.status = bytes[0];
  m.data1 = bytes.size() > 1 ? bytes[1] : 0;
  m.data2 = bytes.size() > 2 ? bytes[2] : 0;
  const uint16_t channel = state.midiInputChannel.Get();
  if (channel != 0 && channel != (m.status & 0x0F) + 1)
    return;
  if (meter)
    meter->ProcessMidiMessage(m);
}

void MidiPorts::InputCallback(double, std::vector<unsigned char>* bytes, void* user)
{
  auto* self = static_cast<MidiPorts*>(user);
  if (bytes)
    Deliver(self->mMeter, self->mState, *bytes);
}
