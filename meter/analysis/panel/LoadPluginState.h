#pragma once
// The "IMPORT" button beside the export button: loads a graph-memory file (the bytes of the
// meter's saved state) back into the running meter. The measurement comes from the file; every
// parameter keeps the value it had before the import.
//
// The file is outside input: one larger than a state chunk can hold, an empty one or one whose
// state version is not the meter's is refused before the meter sees it, and a file the meter's
// state loader refuses leaves the measurement as it was; each shows "The file cannot be
// loaded.".
//
// Threads: GUI thread. The load and the restore of the parameters run under one hold of the
// plug lock, so no audio block runs with the file's parameters.
#include <cstdint>
#include <string>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "meter/gui/controls/VKnobDesignVG.h"

class MeterAccess;

class LoadPluginState : public IControl, public VKnobDesignVG
{
public:
  static constexpr const char* kMsgCannotLoad = "The file cannot be loaded.";

  LoadPluginState(MeterAccess& meter, const Rect& rect);

  void OnMouseDown(float x, float y, const MouseMod& mod) override;
  void OnMouseOver(float x, float y, const MouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics* graphics) override;

  // Loads the file at path as the click does after its dialog; true when the meter took it.
  bool Import(const std::string& path);

  const std::string& GetPath() const { return mPath; }
  WDL_String& DialogFolder() { return mDialogFolder; }
  bool IsImporting() const { return mImporting; }

private:
  MeterAccess& mMeter;
  Rect mFrameRect;
  std::string mPath;
  WDL_String mDialogFolder;
  int32_t mDialogAction = 0;
  bool mImporting = false;
};
