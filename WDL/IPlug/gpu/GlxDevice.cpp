#include "WDL/IPlug/gpu/GlxDevice.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <GL/glx.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VTR_GPU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VTR_GPU_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VTR_GPU_ADDRESS_SANITIZER)
#include <dlfcn.h>
#include <link.h>
#endif

#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gpu/VectorRenderer.h"

#ifndef GLX_CONTEXT_MAJOR_VERSION_ARB
#define GLX_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define GLX_CONTEXT_MINOR_VERSION_ARB 0x2092
#define GLX_CONTEXT_FLAGS_ARB 0x2094
#define GLX_CONTEXT_PROFILE_MASK_ARB 0x9126
#define GLX_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#define GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB 0x00000002
#endif

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// The framebuffer configurations the back end draws to: double-buffered RGBA windows with 8 bits
// per colour, for the start-up probe and for every window's context alike.
constexpr int kFramebufferAttributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                          GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
                                          GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};

// Context creation reports unsupported versions as X errors; they are caught, not fatal.
int gXError = 0;
int CatchXError(Display*, XErrorEvent* e) {
  gXError = e->error_code ? e->error_code : 1;
  return 0;
}

struct ContextRecord {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
  VectorRenderer* renderer = nullptr;
  bool lost = false;
};

ContextRecord* RecordOf(GLContext* gl) {
  return gl ? static_cast<ContextRecord*>(gl->context) : nullptr;
}

#if defined(VTR_GPU_ADDRESS_SANITIZER)
// Sanitizer builds: the OpenGL driver keeps allocations of its own after a display closes.
// Keeping the driver's modules loaded lets the leak checker name them, and the suppressions
// below leave them to the driver.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa")))
    dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}
#endif

bool IsSoftwareRenderer(const char* name) {
  if (!name) return false;
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(name, word)) return true;
  return false;
}

bool SoftwareRenderingAllowed() {
  const char* allow = std::getenv("VTR_GPU_ALLOW_SOFTWARE");
  return allow && std::strcmp(allow, "1") == 0;
}

// What the start-up probe learnt of the display's renderer.
enum class ProbedRenderer { kUnknown, kHardware, kSoftware };
ProbedRenderer gProbed = ProbedRenderer::kUnknown;

// The probe child: one context on an unmapped window of the default display; writes 'H' or 'S'
// for the renderer, nothing when there is no context.
[[noreturn]] void ProbeChild(int fd) {
  char answer = 0;
  if (Display* dpy = XOpenDisplay(nullptr)) {
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), kFramebufferAttributes, &count);
    XVisualInfo* vi = configs && count > 0 ? glXGetVisualFromFBConfig(dpy, configs[0]) : nullptr;
    if (vi) {
      XSetWindowAttributes swa{};
      swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
      const Window win = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 8, 8, 0, vi->depth,
                                       InputOutput, vi->visual, CWColormap, &swa);
      XSetErrorHandler(&CatchXError);
      GLXContext ctx = glXCreateNewContext(dpy, configs[0], GLX_RGBA_TYPE, nullptr, True);
      if (ctx && glXMakeCurrent(dpy, win, ctx)) {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (name) answer = IsSoftwareRenderer(name) ? 'S' : 'H';
      }
    }
  }
  if (answer) {
    ssize_t ignored = write(fd, &answer, 1);
    (void)ignored;
  }
  _exit(0);
}

}  // namespace

void GlxDevice::ProbeInChildProcess(int timeoutMs) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    close(fds[0]);
    ProbeChild(fds[1]);
  }
  close(fds[1]);
  char answer = 0;
  pollfd p{fds[0], POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r > 0 && read(fds[0], &answer, 1) != 1) answer = 0;
  close(fds[0]);
  // A probe that hangs in the driver is ended: the window then probes in process as before.
  if (r == 0) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  gProbed = answer == 'S' ? ProbedRenderer::kSoftware
            : answer == 'H' ? ProbedRenderer::kHardware
                            : ProbedRenderer::kUnknown;
}

bool GlxDevice::CreateContext(GLContext* gl, void* window) {
  mLastError = "";
  Display* dpy = static_cast<Display*>(gl->display ? gl->display : mDisplay);
  const Window win = static_cast<Window>(reinterpret_cast<uintptr_t>(window));
  if (!dpy || !win) {
    mLastError = "no X display or window";
    return false;
  }
  // The start-up probe found only a software renderer: no context is made here, so the
  // driver's threads and memory are never loaded into this process.
  if (gProbed == ProbedRenderer::kSoftware && !SoftwareRenderingAllowed()) {
    mLastError = "only a software OpenGL renderer is available";
    return false;
  }
  int errorBase = 0, eventBase = 0, major = 0, minor = 0;
  if (!glXQueryExtension(dpy, &errorBase, &eventBase) || !glXQueryVersion(dpy, &major, &minor) ||
      major < 1 || (major == 1 && minor < 3)) {
    mLastError = "the X server offers no GLX 1.3";
    return false;
  }
  // A handle that names no window is an X error, caught here instead of ending the process.
  XWindowAttributes wa{};
  XSync(dpy, False);
  gXError = 0;
  auto* before = XSetErrorHandler(&CatchXError);
  const Status got = XGetWindowAttributes(dpy, win, &wa);
  XSync(dpy, False);
  XSetErrorHandler(before);
  if (!got || gXError) {
    mLastError = "the window is gone";
    return false;
  }
  // A configuration of the window's own visual: the window keeps its visual, so one window
  // can fall back to software drawing without being made again.
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), kFramebufferAttributes, &count);
  GLXFBConfig chosen = nullptr;
  const VisualID visual = XVisualIDFromVisual(wa.visual);
  for (int i = 0; configs && i < count && !chosen; ++i) {
    int id = 0;
    if (glXGetFBConfigAttrib(dpy, configs[i], GLX_VISUAL_ID, &id) == Success &&
        static_cast<VisualID>(id) == visual)
      chosen = configs[i];
  }
  if (configs) XFree(configs);
  if (!chosen) {
    mLastError = "no GLX configuration for the window's visual";
    return false;
  }
  auto create = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (!create) {
    mLastError = "glXCreateContextAttribsARB is missing";
    return false;
  }
  const int ctxAttrs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 2,
                          GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                          GLX_CONTEXT_FLAGS_ARB, GLX_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB, None};
  XSync(dpy, False);
  gXError = 0;
  auto* previous = XSetErrorHandler(&CatchXError);
  GLXContext ctx = create(dpy, chosen, nullptr, True, ctxAttrs);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  if (!ctx || gXError) {
    if (ctx) glXDestroyContext(dpy, ctx);
    mLastError = "no OpenGL 3.2 core context";
    return false;
  }
  if (!glXMakeCurrent(dpy, win, ctx)) {
    glXDestroyContext(dpy, ctx);
    mLastError = "the OpenGL context cannot be made current";
    return false;
  }
  // A renderer that runs on the processor draws the GUI many times slower than the image
  // surface does: the window keeps the image surface (the GPU switch stays as the user set it),
  // unless VTR_GPU_ALLOW_SOFTWARE=1 asks for the GPU path anyway (tests, diagnosis).
  if (IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))) && !SoftwareRenderingAllowed()) {
#if defined(VTR_GPU_ADDRESS_SANITIZER)
    dl_iterate_phdr(&KeepDriverLoaded, nullptr);  // the driver's own allocations stay nameable
#endif
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, ctx);
    mLastError = "only a software OpenGL renderer is available";
    return false;
  }
  GLint glMajor = 0, glMinor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
  glGetIntegerv(GL_MINOR_VERSION, &glMinor);
  auto* renderer = new VectorRenderer();
  if (glMajor * 10 + glMinor < 32 || !renderer->Init()) {
    renderer->Shutdown();
    delete renderer;
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, ctx);
    mLastError = "the OpenGL 3.2 renderer cannot be set up";
    return false;
  }
#if defined(VTR_GPU_ADDRESS_SANITIZER)
  dl_iterate_phdr(&KeepDriverLoaded, nullptr);
#endif
  auto* rec = new ContextRecord();
  rec->display = dpy;
  rec->window = win;
  rec->context = ctx;
  rec->renderer = renderer;
  gl->context = rec;
  gl->currentDC = window;
  gl->renderer = renderer;
  return true;
}

void GlxDevice::DestroyContext(GLContext* gl) {
  ContextRecord* rec = RecordOf(gl);
  if (!rec) return;
  if (!rec->lost && glXMakeCurrent(rec->display, rec->window, rec->context)) rec->renderer->Shutdown();
  delete rec->renderer;
  glXMakeCurrent(rec->display, None, nullptr);
  if (!rec->lost) glXDestroyContext(rec->display, rec->context);
  delete rec;
  gl->context = nullptr;
  gl->currentDC = nullptr;
  gl->renderer = nullptr;
}

bool GlxDevice::MakeCurrent(GLContext* gl) {
  ContextRecord* rec = RecordOf(gl);
  if (!rec || rec->lost) return false;
  if (glXGetCurrentContext() == rec->context && glXGetCurrentDrawable() == rec->window) return true;
  if (!glXMakeCurrent(rec->display, rec->window, rec->context)) return false;
  gl->currentDC = reinterpret_cast<void*>(static_cast<uintptr_t>(rec->window));
  return true;
}

void GlxDevice::ReleaseCurrent(GLContext* gl) {
  ContextRecord* rec = RecordOf(gl);
  if (!rec || rec->lost) return;
  if (glXMakeCurrent(rec->display, None, nullptr)) gl->currentDC = nullptr;
}

void GlxDevice::SwapBuffers(GLContext* gl) {
  ContextRecord* rec = RecordOf(gl);
  if (!rec || rec->lost) return;
  glXSwapBuffers(rec->display, rec->window);
}

void GlxDevice::LoseContext(GLContext* gl) {
  ContextRecord* rec = RecordOf(gl);
  if (!rec || rec->lost) return;
  // The objects go with the context, as after a reset.
  if (glXMakeCurrent(rec->display, rec->window, rec->context)) rec->renderer->Shutdown();
  glXMakeCurrent(rec->display, None, nullptr);
  glXDestroyContext(rec->display, rec->context);
  rec->lost = true;
}

GlxDevice* GlxDevice::InstallShared() {
  static GlxDevice device;
  SetGpuDevice(&device);
  return &device;
}

#if defined(VTR_GPU_ADDRESS_SANITIZER)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dri.so\nleak:libGLX_mesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi.so\n";
}
#endif
