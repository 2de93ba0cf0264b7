#pragma once
// The program's MIDI ports over RtMidi: one input and one output client, ports chosen by name
// from the settings record ("off" = no port). Incoming short messages, filtered to the record's
// MIDI input channel, go to the meter's MIDI entry point on the MIDI library's input thread.
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/IPlugStandalone.h"

class IPlugBase;
class RtMidiIn;
class RtMidiOut;

class MidiPorts : public StandaloneMidiOutput
{
public:
  explicit MidiPorts(AppState& state);
  ~MidiPorts() override;

  // Creates both clients and installs the input callback: JACK MIDI with the JACK driver, the
  // ALSA sequencer with the others; false without clients (no sequencer, or the API failed).
  bool CreateMidiClients();
  void SetMeter(IPlugBase* meter) { mMeter = meter; }
  bool ChooseMidiInput(const std::string& name);
  bool ChooseMidiOutput(const std::string& name);
  // Removes the callback and closes both ports; JACK clients are set aside as AbandonClients
  // does (their server may be gone), and their ports go with the process.
  void Close();
  bool HasOutput() const { return mOut != nullptr; }
  // Whether the clients are JACK clients (the JACK driver).
  bool UsesJack() const;
  // The JACK server the clients belonged to shut down: closing or deleting them now would crash
  // in the JACK library, so they are set aside for good (never freed) and the ports are gone.
  // CreateMidiClients and the Choose calls make new ones once a server runs again. GUI thread.
  void AbandonClients();
  bool HasClients() const { return mIn != nullptr || mOut != nullptr; }
  void SendMessage(const std::vector<uint8_t>& bytes) override;

  // The input callback's work: filter and hand one message to meter. Any thread.
  static void Deliver(IPlugBase* meter, const AppState& state, const std::vector<unsigned char>& bytes);

private:
  static void InputCallback(double stamp, std::vector<unsigned char>* bytes, void* user);
  AppState& mState;
  IPlugBase* mMeter = nullptr;
  std::unique_ptr<RtMidiIn> mIn;
  std::unique_ptr<RtMidiOut> mOut;
  bool mCallbackSet = false;
};
