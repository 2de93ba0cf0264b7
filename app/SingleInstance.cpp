// Single instance and raising the running window.
#include "app/SingleInstance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// On 0 the descriptor stays open in mFd, which is what keeps the lock; on 1 only mPath is set, and
// on -1 both members stay as they were, so the next folder can be tried.
int SingleInstanceLock::TryFolder(const std::string& folder, int& error)
{
  const std::string path = folder + "/" + kInstanceLockName;
  // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise hold the
  // lock after this process ends. O_NOFOLLOW makes a symbolic link at the lock's name fail here.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
  {
    error = errno;
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
  {
    // Saved before close, which may overwrite errno.
    error = errno;
    close(fd);
    if (error != EWOULDBLOCK)
      return -1;
    mPath = path;
    return 1;
  }
  mFd = fd;
  mPath = path;
  return 0;
}

SingleInstanceLock::SingleInstanceLock(const std::string& fallbackFolder)
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && *runtime ? std::string(runtime) : fallbackFolder;
  std::vector<std::string> folders;
  // Without a runtime folder both entries are the fallback: {"/p", "/p"} becomes one "/p", so a
  // failure there isn't tried twice.
  for (const std::string& f : {folder, fallbackFolder})
    if (!f.empty() && (folders.empty() || folders[0] != f))
      folders.push_back(f);
  std::string firstFailure;
  for (const std::string& f : folders)
  {
    int error = 0;
    const int result = TryFolder(f, error);
    // The search must end here: going on could take a free lock in the fallback folder and let a
    // second instance run.
    if (result == 1)
    {
      mHeldByAnother = true;
      return;
    }
    if (result == 0)
    {
      if (!firstFailure.empty())
        mProblem = firstFailure + "; it is kept in \"" + mPath + "\" instead.";
      return;
    }
    if (firstFailure.empty())
      firstFailure = "The lock that keeps the program from running twice cannot be made in \"" + f + "/" +
                     kInstanceLockName + "\" (" + std::strerror(error) + ")";
  }
  mProblem = (firstFailure.empty() ? std::string("No folder for the lock that keeps the program from running twice")
                                   : firstFailure) +
             "; the program runs without it, and a second start will not find this one.";
}

SingleInstanceLock::~SingleInstanceLock()
{
  // Closing releases the lock. The file itself stays, since removing it could let two processes
  // lock different files of the same name.
  if (mFd >= 0)
    close(mFd);
}

namespace {

bool TitleOf(Display* d, Window w, std::string& title)
{
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // A missing property also returns Success, so data decides. The length counts 32-bit units: 256
  // reads up to 1024 bytes.
  if (XGetWindowProperty(d, w, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success && data)
  {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return true;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name)
  {
    title = name;
    XFree(name);
    return true;
  }
  return false;
}

// Depth first, a window before its children. The root is depth 0 and titles are compared down to
// depth 3, because a window manager may put the program's window inside a frame of its own.
Window FindByTitle(Display* d, Window w, int depth)
{
  std::string title;
  if (TitleOf(d, w, title) && title == kMainWindowTitle)
    return w;
  if (depth > 2)
    return 0;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i)
    found = FindByTitle(d, children[i], depth + 1);
  if (children)
    XFree(children);
  return found;
}

}  // namespace

bool RaiseRunningInstance()
{
  Display* d = XOpenDisplay(nullptr);
  if (!d)
    return false;
  const Window root = DefaultRootWindow(d);
  const Window w = FindByTitle(d, root, 0);
  if (w)
  {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // a request from a pager-like tool: honoured at once
    e.xclient.data.l[1] = CurrentTime;
    // Sent to the root with these masks so that the window manager, which listens there, receives
    // it.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XMapRaised(d, w);
    XFlush(d);
  }
  XCloseDisplay(d);
  // True means that the window was found and asked to come forward, not that it did.
  return w != 0;
}
