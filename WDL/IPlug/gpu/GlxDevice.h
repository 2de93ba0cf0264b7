#pragma once
// OpenGL 3.2 core contexts on GLX for X windows (the program's own window and a plug-in's
// child window inside a host) and the vector renderer of each. GUI thread.

#include "WDL/IPlug/drawing/GpuBackend.h"

class GlxDevice : public GpuDevice {
 public:
  // `display` (an X Display*) serves the contexts whose GLContext names no display of its own.
  explicit GlxDevice(void* display = nullptr) : mDisplay(display) {}

  bool CreateContext(GLContext* gl, void* window) override;
  void DestroyContext(GLContext* gl) override;
  bool MakeCurrent(GLContext* gl) override;
  void ReleaseCurrent(GLContext* gl) override;
  void SwapBuffers(GLContext* gl) override;

  // Why the last CreateContext failed ("" after a success).
  const char* LastError() const { return mLastError; }

  // Takes the context away as a driver reset would: every later MakeCurrent of gl fails.
  static void LoseContext(GLContext* gl);

  // Learns in a short-lived child process whether the default display's OpenGL renderer is a
  // software one; when it is, CreateContext fails at once with the software-renderer error and
  // the driver is never loaded here. Call it before the process starts any thread (fork);
  // a probe without an answer within timeoutMs leaves CreateContext probing as before.
  static void ProbeInChildProcess(int timeoutMs = 5000);

  // Installs one process-wide device (idempotent) and returns it.
  static GlxDevice* InstallShared();

 private:
  void* mDisplay = nullptr;
  const char* mLastError = "";
};
