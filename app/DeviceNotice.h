#pragma once
// A notice across the top of the meter's main area while the audio device is gone: the
// readouts then hold their last values, and the notice says why and that the meter comes back
// by itself. It takes no clicks; what lies under it stays usable.
#include "WDL/IPlug/gui/IControl.h"

inline constexpr const char* kDeviceLostText =
  "The audio device is not available; the meter reconnects when it returns.";

class DeviceNotice : public IControl
{
public:
  DeviceNotice();

  // Shows or hides the notice; the window repaints what it covered.
  void SetShown(bool shown);
  bool IsShown() const { return mShown; }

  void Draw(IGraphics* g) override;
  bool IsHit(float x, float y) override;

  // The notice's rectangle (GUI units): below the top bar, at the left of the main area.
  static constexpr float kLeft = 10.0f;
  static constexpr float kTop = 56.0f;
  static constexpr float kWidth = 560.0f;
  static constexpr float kHeight = 28.0f;

private:
  bool mShown = false;
};
