// The meter's side of the game sound: the voices reset for the rate, the sound mixed into the
// output, the decoded sounds released.
#include "meter/Vantrel_Loudness_Meter.h"

// ---- Game sound -----------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ResetGameAudio(double rate)
{
  mGameAudio.Reset(rate);
}

void Vantrel_Loudness_Meter::RenderGameSound(double* out, int frames, double gain)
{
  // The output is already zeroed; the player mixes its voices into it.
  mGameAudio.Render(out, frames, gain);
}

void Vantrel_Loudness_Meter::ReleaseGameSounds()
{
  // GUI thread: the audio block no longer plays the sounds once the decoded byte is clear.
  mGameAudio.ReleaseSounds();
}
