#pragma once
// Helpers for the knob tests: pointer gestures through the window, and a watch on
// "Settings-Global" that counts the file's rewrites (each write replaces the file by a new one;
// a hard link keeps the replaced one, so its inode is never reused while watched).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "meter/presets/GlobalSettings.h"
#include "tests/meter/gui/controls/ControlsTestSupport.h"

namespace knobtest {

class SettingsFileWatch {
public:
  explicit SettingsFileWatch(IPlugBase& plug) : SettingsFileWatch(GlobalSettings(plug).GetPath(), true) {}
  // Watches any file (removed first when fresh is set).
  SettingsFileWatch(const std::string& path, bool fresh) : mPath(path), mLink(path + ".watch") {
    std::error_code ec;
    if (fresh) std::filesystem::remove(mPath, ec);
    std::filesystem::remove(mLink, ec);
    if (!fresh) Rewrites();
  }
  ~SettingsFileWatch() {
    std::error_code ec;
    std::filesystem::remove(mLink, ec);
    std::filesystem::remove(mPath, ec);
  }
  // Rewrites since the last call (0 or 1: a call sees only whether the file was replaced).
  int Rewrites() {
    struct stat now {}, seen {};
    const bool exists = ::stat(mPath.c_str(), &now) == 0;
    const bool had = ::stat(mLink.c_str(), &seen) == 0;
    int changed = 0;
    if (exists && (!had || now.st_ino != seen.st_ino)) changed = 1;
    std::error_code ec;
    std::filesystem::remove(mLink, ec);
    if (exists) ::link(mPath.c_str(), mLink.c_str());
    return changed;
  }
  // The value the file keeps for index; false when it keeps none.
  bool Kept(IPlugBase& plug, int index, double& value) {
    std::vector<GlobalSettingRecord> records;
    GlobalSettings(plug).ReadRecords(records);
    for (const GlobalSettingRecord& r : records)
      if (r.parameterIndex == index && r.state != 0) { value = r.value; return true; }
    return false;
  }

private:
  std::string mPath;
  std::string mLink;
};

// A vertical drag through the window: press at (x, y), move by dy GUI units in steps of step,
// release.
inline void Drag(ctltest::Window& w, float x, float y, float dy, float step, const MouseMod& mod = MouseMod(true)) {
  w.gui().OnMouseDown(x * w.scale, y * w.scale, mod);
  float moved = 0;
  const float sign = dy < 0 ? -1.0f : 1.0f;
  while (std::abs(moved) < std::abs(dy) - 1e-4f) {
    const float s = std::min(step, std::abs(dy) - std::abs(moved)) * sign;
    moved += s;
    w.gui().OnMouseDrag(x * w.scale, (y + moved) * w.scale, mod);
  }
  w.gui().OnMouseUp(x * w.scale, (y + moved) * w.scale, mod);
}

}  // namespace knobtest
