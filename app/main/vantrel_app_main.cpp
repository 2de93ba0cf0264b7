// vantrel-loudness-meter-2: the meter in its own window, metering a live audio input.
//
// Start-up order: single-instance lock, settings (with the crash counter), audio object and
// device lists, MIDI clients, the meter, MIDI ports, the stream, the window. The GUI thread runs
// the window's loop and everything that touches the audio object; device changes are found by
// polling from that loop. Shutdown closes the audio before the meter is destroyed.
#include <unistd.h>

// Before the X11 headers, whose macros (Status) clash with its names.
#include "meter/analysis/panel/DragAndDrop.h"

#include <X11/Xatom.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gpu/GlxDevice.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/platform/CrashReport.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"
#include "WDL/IPlug/platform/ScreenGeometry.h"
#include "WDL/IPlug/util/UserFolders.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "app/AppSettingsDialog.h"
#include "app/AppSettingsModel.h"
#include "app/AppState.h"
#include "app/AudioHost.h"
#include "app/DeviceNotice.h"
#include "app/MainMenuBar.h"
#include "app/MidiPorts.h"
#include "app/ProjectFiles.h"
#include "app/SingleInstance.h"
#include "meter/Vantrel_Loudness_Meter.h"
#include "meter/core/ParameterTable.h"

namespace {

// SIGTERM, SIGINT and SIGHUP (a session that ends, Ctrl+C in a terminal) close the window as the
// user would: the settings are written and the crash counter cleared.
volatile std::sig_atomic_t gCloseRequested = 0;

void RequestClose(int)
{
  gCloseRequested = 1;
}

constexpr const char* kSetupQuestion =
  "The audio driver has not been configured.\nWould you like to proceed with the configuration now?\n\n"
  "This may be performed at a later time by accessing the\n\"File\" menu and selecting \"App Settings\".";

// The main window's size handling: the window layer leaves the top-level window's size to its
// owner, so the loop reads the window's size and state (normal, minimised, maximised) and turns
// every change into the GUI's logical size, keeps the maximised flag in the record and tells the
// window manager the GUI's size limits.
class MainWindowSizing
{
public:
  enum Type { kRestored = 0, kMinimized = 1, kMaximized = 2 };

  void Attach(IGraphicsX11* window, Vantrel_Loudness_Meter* meter, AppState* state)
  {
    mWindow = window;
    mMeter = meter;
    mState = state;
    mSkip = true;  // the size the window was opened with is the GUI's own
    ReadWindow(mLastType, mLastWidth, mLastHeight);
    UpdateLimits();
  }

  // Called from the loop: a changed size or state is handled as the window's size message.
  void Poll()
  {
    int type = 0, w = 0, h = 0;
    if (!mWindow || !ReadWindow(type, w, h))
      return;
    if (type == mSeenType && w == mSeenWidth && h == mSeenHeight)
      return;
    // A size the GUI has set and not yet applied (the corner dragged since the last frame) is
    // newer than the window's: taking the window's would undo that step of the drag, the last
    // one for good. The window is read again once the GUI has applied its size.
    IGraphicsResize* resize = mMeter ? mMeter->GetResizeControl() : nullptr;
    if (type == mLastType && resize && resize->GetApplyPending())
      return;
    mSeenType = type;
    mSeenWidth = w;
    mSeenHeight = h;
    OnSize(type, w, h);
  }

  void OnSize(int type, int w, int h)
  {
    if (mSkip)
    {
      mSkip = false;
      return;
    }
    IGraphicsResize* resize = mMeter ? mMeter->GetResizeControl() : nullptr;
    if (!mMeter || !mMeter->GetGUI() || !resize || resize->IsResizing())
      return;
    mWindow->Invalidate();
    if (type == kMaximized)
    {
      if (mLastType != kMaximized)
      {
        mState->maximized = 1;
        mMeter->SetWindowMaximized(true);
      }
    }
    else if (type == kRestored)
    {
      if (mLastType == kMaximized)
      {
        mState->maximized = 0;
        mMeter->SetWindowMaximized(false);
      }
      if (mLastType == kMinimized)
      {
        // Back from being minimised: centred on the primary screen at the GUI's size.
        Display* d = mWindow->GetDisplay();
        const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
        XMoveResizeWindow(d, mWindow->GetXWindow(), sw / 2 - mWindow->Width() / 2, sh / 2 - mWindow->Height() / 2,
                          static_cast<unsigned>(mWindow->Width()), static_cast<unsigned>(mWindow->Height()));
        resize->ApplyWindowSize();
        mLastType = type;
        return;
      }
    }
    else if (type == kMinimized && mLastType != kMinimized)
    {
      resize->ApplyWindowSize();
      mLastType = type;
      return;
    }
    if (w < 1 || h < 1)
    {
      resize->ApplyWindowSize();
      mLastType = type;
      return;
    }
    mLastType = type;
    const double t = CurrentScreenScale() * mWindow->GetGUIScale();
    const double stored = mWindow->GetGUIScale() * mWindow->GetScreenScale();
    if (std::fabs(stored - t) > 1e-6)
      return;  // the screen scale changed; it is applied on its own
    resize->SetWindowSize(static_cast<float>(w / t), static_cast<float>(h / t));
    mMeter->SetWindowResizing(true);
    resize->ApplyWindowSize();
    mMeter->SetWindowResizing(false);
    if (type == kRestored && mState->restoreSizePending)
    {
      resize->SetWindowSize(mState->defaultWidth, mState->defaultHeight);
      resize->ApplyWindowSize();
      mState->restoreSizePending = 0;
    }
    mMeter->ArrangeLayout(true);
    UpdateLimits();
  }

  // The screen scale as the X resources say now (Xft.dpi / 96, 1..8): the server's resource
  // property is read anew, since the connection keeps the one it started with.
  double CurrentScreenScale()
  {
    Display* d = mWindow->GetDisplay();
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string resources;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, 0, 1 << 16, False, XA_STRING, &actual,
                           &format, &count, &after, &data) == Success && data)
    {
      resources.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return ScreenScaleFromResources(resources.c_str());
  }

  // Called from the loop: a new screen scale is stored and the GUI's size applied again (the
  // size change that follows is the GUI's own and is skipped).
  void PollScreenScale()
  {
    IGraphicsResize* resize = mMeter ? mMeter->GetResizeControl() : nullptr;
    if (!mWindow || !mWindow->GetXWindow() || !resize || resize->IsResizing())
      return;
    const float scale = static_cast<float>(CurrentScreenScale());
    if (std::fabs(scale - mWindow->GetScreenScale()) < 1e-6f)
      return;
    mSkip = true;
    mWindow->SetScreenScale(scale);
    resize->ApplyWindowSize();
    UpdateLimits();
  }

  // The monitor configuration changed: the GUI's size is applied again, the window being sized
  // already.
  void OnDisplayChanged()
  {
    IGraphicsResize* resize = mMeter ? mMeter->GetResizeControl() : nullptr;
    if (!resize || resize->IsResizing())
      return;
    mMeter->SetWindowResizing(true);
    resize->ApplyWindowSize();
    mMeter->SetWindowResizing(false);
  }

  // The window manager's size limits: the GUI's logical limits at the current scale.
  void UpdateLimits()
  {
    IGraphicsResize* resize = mMeter ? mMeter->GetResizeControl() : nullptr;
    if (!resize || !mWindow->GetXWindow())
      return;
    const float scale = mWindow->GetScreenScale() * mWindow->GetGUIScale();
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = static_cast<int>(resize->GetMinWidth() * scale);
    hints.min_height = static_cast<int>(resize->GetMinHeight() * scale);
    hints.max_width = static_cast<int>(resize->GetMaxWidth() * scale);
    hints.max_height = static_cast<int>(resize->GetMaxHeight() * scale);
    if (hints.max_width < hints.min_width || hints.max_height < hints.min_height || hints.min_width < 1)
      return;
    XSetWMNormalHints(mWindow->GetDisplay(), mWindow->GetXWindow(), &hints);
  }

  // Asks the window manager to maximise the window.
  void Maximize()
  {
    Display* d = mWindow->GetDisplay();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = mWindow->GetXWindow();
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
  }

private:
  bool ReadWindow(int& type, int& w, int& h)
  {
    Display* d = mWindow->GetDisplay();
    const Window win = mWindow->GetXWindow();
    if (!d || !win)
      return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, win, &a))
      return false;
    w = a.width;
    h = a.height;
    type = kRestored;
    Atom actual;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (!mAtomState)
    {
      mAtomState = XInternAtom(d, "_NET_WM_STATE", False);
      mAtomVert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
      mAtomHorz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
      mAtomHidden = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    }
    const Atom state = mAtomState;
    int maxFlags = 0;
    bool hidden = false;
    if (XGetWindowProperty(d, win, state, 0, 32, False, XA_ATOM, &actual, &format, &count, &after, &data) == Success && data)
    {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      const Atom vert = mAtomVert, horz = mAtomHorz, hid = mAtomHidden;
      for (unsigned long i = 0; i < count; ++i)
      {
        maxFlags |= atoms[i] == vert ? 1 : (atoms[i] == horz ? 2 : 0);
        hidden = hidden || atoms[i] == hid;
      }
      XFree(data);
    }
    if (hidden)
      type = kMinimized;
    else if (maxFlags == 3)
      type = kMaximized;
    return true;
  }

  IGraphicsX11* mWindow = nullptr;
  Vantrel_Loudness_Meter* mMeter = nullptr;
  AppState* mState = nullptr;
  bool mSkip = false;
  int mLastType = kRestored;
  int mLastWidth = 0, mLastHeight = 0;
  int mSeenType = -1, mSeenWidth = -1, mSeenHeight = -1;
  Atom mAtomState = 0, mAtomVert = 0, mAtomHorz = 0, mAtomHidden = 0;
};

class Program
{
public:
  int Run();

private:
  void ShowMessage(const std::string& text, const std::string& caption, MessageBoxType type = kMBOk,
                   MessageBoxCallback callback = {});
  void OnCommand(int command);
  void WriteSettings();
  void SetTitle();
  void ApplyAlwaysOnTop();
  void PlaceWindow();
  void About();
  void FollowJackServer(bool audioReopened);

  std::string mProductFolder;
  AppState mState;
  // The audio chooser's last file and folder (the project chooser's are in the record).
  std::string mAudioFileName;
  std::string mAudioFolder;
  std::unique_ptr<AppSettingsFile> mSettings;
  std::unique_ptr<AudioHost> mAudio;
  std::unique_ptr<MidiPorts> mMidi;
  std::unique_ptr<Vantrel_Loudness_Meter> mMeter;
  std::unique_ptr<AppSettingsModel> mSettingsModel;
  AppSettingsDialog* mSettingsDialog = nullptr;
  DeviceNotice* mDeviceNotice = nullptr;
  MainWindowSizing mSizing;
  IGraphicsX11* mWindow = nullptr;
  bool mQuit = false;
  bool mMidiOnJackLost = false;
  int16_t mAppliedOnTop = 0;
};

void Program::ShowMessage(const std::string& text, const std::string& caption, MessageBoxType type,
                          MessageBoxCallback callback)
{
  if (mWindow && mWindow->GetXWindow())
  {
    // The program's own messages (audio devices, the crash warning) also go to its log, where a
    // user looking into a problem later finds them.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    mWindow->ShowMessageBox(text.c_str(), caption.c_str(), type, std::move(callback));
  }
  else
  {
    const MessageBoxResult r = ShowHeadlessMessageBox(text.c_str(), caption.c_str(), type);
    if (callback)
      callback(r);
  }
}

// The MIDI clients on JACK go with the JACK server: when the audio stream on JACK is lost the
// server went away, and they are set aside; once the stream is back on the new server, new ones
// open the record's ports again.
void Program::FollowJackServer(bool audioReopened)
{
  if (mState.driver != kDriverJack)
    return;
  if (mAudio->IsStreamLost() && mMidi->HasClients() && mMidi->UsesJack())
  {
    mMidi->AbandonClients();
    mMidiOnJackLost = true;
  }
  else if (audioReopened && mMidiOnJackLost)
  {
    mMidiOnJackLost = false;
    if (mMidi->CreateMidiClients())
    {
      mMidi->ChooseMidiInput(mState.midiInput);
      mMidi->ChooseMidiOutput(mState.midiOutput);
    }
  }
}

void Program::WriteSettings()
{
  bool hasPosition = false;
  if (mWindow && mWindow->GetXWindow())
  {
    const Rect r = mWindow->GetTopLevelWindowBounds(false);
    mState.windowLeft = static_cast<int32_t>(r.L);
    mState.windowTop = static_cast<int32_t>(r.T);
    hasPosition = true;
  }
  // The program's own state version, whatever version the last opened project had.
  if (!mSettings->Write(mState, mMeter ? StateVersion : 2503, hasPosition) && !mSettings->Problem().empty())
    ShowMessage(mSettings->Problem(), "WARNING");
}

void Program::SetTitle()
{
  Display* d = mWindow->GetDisplay();
  const Window w = mWindow->GetXWindow();
  XStoreName(d, w, kMainWindowTitle);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(kMainWindowTitle),
                  static_cast<int>(std::strlen(kMainWindowTitle)));
  XClassHint hint;
  hint.res_name = const_cast<char*>("vantrel-loudness-meter-2");
  hint.res_class = const_cast<char*>("vantrel-loudness-meter-2");
  XSetClassHint(d, w, &hint);
  XFlush(d);
}

void Program::ApplyAlwaysOnTop()
{
  if (!mWindow || !mWindow->GetXWindow() || mState.alwaysOnTop == mAppliedOnTop)
    return;
  mAppliedOnTop = mState.alwaysOnTop;
  Display* d = mWindow->GetDisplay();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = mWindow->GetXWindow();
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = mAppliedOnTop ? 1 : 0;  // add / remove
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
  e.xclient.data.l[3] = 1;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
}

void Program::PlaceWindow()
{
  const Rect size(0, 0, static_cast<float>(mWindow->Width()), static_cast<float>(mWindow->Height()));
  Rect r = mState.centerWindow != 0
             ? mWindow->CenterInWorkArea(size, false)
             : Rect(static_cast<float>(mState.windowLeft), static_cast<float>(mState.windowTop),
                    static_cast<float>(mState.windowLeft) + size.R, static_cast<float>(mState.windowTop) + size.B);
  r = mWindow->KeepOnScreen(r, 0.5f, 0.5f, false);
  XMoveWindow(mWindow->GetDisplay(), mWindow->GetXWindow(), static_cast<int>(r.L), static_cast<int>(r.T));
  XFlush(mWindow->GetDisplay());
}

void Program::About()
{
  if (mMeter->OfferAboutBox())
    return;
  std::string line = std::string("V") + kPlugVersionText + " - BUILD: " + kPlugBuildDateText;
  for (char& c : line)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string text = line + "\n\nhttps://www.vantrel.com\nCopyright (C) Vantrel " +
                           std::to_string(1900 + local.tm_year) + ". All rights reserved.";
  // The window's own message box is the system box here: it shows the text on screen, and the
  // log gets it once.
  ShowMessage(text, "Vantrel Loudness Meter 2");
}

void Program::OnCommand(int command)
{
  const auto message = [this](const char* text, const char* caption) { ShowMessage(text, caption); };
  // A record without a folder yet starts the choosers in the user's documents, never in the
  // program's working folder.
  const std::string startFolder = mState.lastFolder.empty() ? GetDocumentsFolder() : mState.lastFolder;
  // Runs the file chooser (action 0 open, 1 save) from lastFile and lastFolder, keeps what it
  // left there and tells whether a file was chosen. The project chooser keeps its last file in
  // the record; the audio chooser keeps its own, so that neither proposes the other's files.
  const auto choose = [this](int action, const char* extensions, std::string& lastFile, std::string& lastFolder) {
    WDL_String file(lastFile.c_str());
    WDL_String folder(lastFolder.c_str());
    mWindow->PromptForFile(file, folder, action, extensions, nullptr);
    lastFile = file.Get();
    lastFolder = folder.Get();
    return !lastFile.empty();
  };
  switch (command)
  {
    case kCmdOpenProject:
      mState.lastFolder = startFolder;
      if (choose(0, kProjectExtension, mState.lastFileName, mState.lastFolder))
        LoadProject(*mMeter, mState.lastFileName, message);
      break;
    case kCmdSaveProject:
    case kCmdSaveProjectAs:
    {
      mState.lastFolder = startFolder;
      if (!choose(1, kProjectExtension, mState.lastFileName, mState.lastFolder))
        break;
      // A project's name always ends in the project extension, also when the name typed has
      // another one; a name extended here is asked about as the chooser asks about its own.
      const std::string chosen = mState.lastFileName;
      const std::string path = WithProjectExtension(chosen);
      mState.lastFileName = path;
      std::error_code ec;
      if (path != chosen && std::filesystem::exists(path, ec) && !HoldsOtherData(path))
      {
        ShowMessage("\"" + path + "\" already exists. Replace it?", "Confirm", kMBYesNo,
                    [this, path, message](MessageBoxResult r) {
                      if (r == kMBResultYes)
                        SaveProject(*mMeter, path, message);
                    });
        break;
      }
      SaveProject(*mMeter, path, message);
      break;
    }
    case kCmdAnalyzeFile:
    case kCmdNormalizeFile:
    {
      if (mAudioFolder.empty())
        mAudioFolder = startFolder;
      if (!choose(0, "", mAudioFileName, mAudioFolder))
        break;
      // The next project is proposed under the analysed file's name, beside it.
      mState.lastFileName = ProjectNameFor(mAudioFileName);
      mState.lastFolder = mAudioFolder;
      for (int i = 0; i < mWindow->GetControlCount(); ++i)
        if (auto* panel = dynamic_cast<DragAndDrop*>(mWindow->GetControl(i)))
        {
          const IParam* layout = mMeter->GetParam(static_cast<int>(ParameterIndex::ChannelLayout));
          panel->AnalyzeFiles({mAudioFileName}, static_cast<ChannelLayoutId>(layout ? layout->Int() : 0),
                              command == kCmdNormalizeFile, false);
          break;
        }
      break;
    }
    case kCmdAppSettings:
      if (mSettingsDialog)
        mSettingsDialog->Show();
      break;
    case kCmdQuit:
      WriteSettings();
      mQuit = true;
      break;
    case kCmdAbout:
      About();
      break;
    default:
      break;
  }
}

std::mutex& ConstructionLock()
{
  static std::mutex* lock = new std::mutex;  // never destroyed before exit
  return *lock;
}

int Program::Run()
{
  mProductFolder = GetProductFolder(true);
  SingleInstanceLock instance(mProductFolder);
  if (instance.HeldByAnother())
  {
    RaiseRunningInstance();
    return 0;
  }
  // Without a display there is no window to show: end instead of running invisibly.
  if (Display* probe = XOpenDisplay(nullptr))
    XCloseDisplay(probe);
  else
  {
    std::fprintf(stderr, "vantrel-loudness-meter-2: cannot open the X display\n");
    return 1;
  }

  // A request to end that comes while the program starts is kept and ends it as soon as the
  // loop runs, as a close of the window would.
  struct sigaction close {};
  close.sa_handler = &RequestClose;
  close.sa_flags = SA_RESTART;
  sigemptyset(&close.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    sigaction(sig, &close, nullptr);

  mSettings = std::make_unique<AppSettingsFile>(mProductFolder);
  mSettings->Read(mState);
  const std::string settingsProblem = mSettings->Problem();

  mAudio = std::make_unique<AudioHost>(mState, [this](const std::string& t, const std::string& c) { ShowMessage(t, c); });
  mAudio->CreateAudioApi();
  mAudio->ProbeAudioDevices();
  mMidi = std::make_unique<MidiPorts>(mState);
  const bool midi = mMidi->CreateMidiClients();

  {
    std::lock_guard<std::mutex> lock(ConstructionLock());
    IPlugStandaloneInstanceInfo info;
    info.midiOutput = midi && mMidi->HasOutput() ? mMidi.get() : nullptr;
    info.midiOutputChannel = &mState.midiOutputChannel;
    mMeter = std::make_unique<Vantrel_Loudness_Meter>(info);
  }
  mMidi->SetMeter(mMeter.get());
  mMidi->ChooseMidiInput(mState.midiInput);
  mMidi->ChooseMidiOutput(mState.midiOutput);
  mAudio->SetMeter(mMeter.get());
  mAudio->OpenAudioFromState();

  mWindow = dynamic_cast<IGraphicsX11*>(mMeter->GetGUI());
  if (!mWindow)
  {
    std::fprintf(stderr, "couldn't attach gui\n");
    return 1;
  }
  auto* menuBar = new MainMenuBar([this](int c) { OnCommand(c); });
  // The VIEW panel opens over the top bar's left end, where the titles sit.
  menuBar->SetCoveredTest([this](const Rect& r) { return mMeter->ViewPanelCovers(r); });
  mWindow->AttachControl(menuBar);
  mDeviceNotice = static_cast<DeviceNotice*>(mWindow->AttachControl(new DeviceNotice()));
  mSettingsModel = std::make_unique<AppSettingsModel>(mState, *mAudio, [this]() { WriteSettings(); });
  mSettingsDialog = static_cast<AppSettingsDialog*>(mWindow->AttachControl(new AppSettingsDialog(*mSettingsModel)));
  if (!mWindow->OpenWindow(nullptr))
  {
    std::fprintf(stderr, "vantrel-loudness-meter-2: the main window cannot be created: %s\n", mWindow->OpenWindowError().c_str());
    mAudio->CloseAudio();
    return 1;
  }
  // A window with nothing moving (the measurement paused) ticks at 20 per second until
  // something changes or the user touches it: the meter's controls count no ticks while idle.
  mWindow->SetIdleFramePeriods(3);
  SetTitle();
  mMeter->GuiOpened();
  if (IGraphicsResize* resize = mMeter->GetResizeControl())
    resize->RestoreWindowSize();
  if (!settingsProblem.empty())
    ShowMessage(settingsProblem, "WARNING");
  // A lock that could not be taken where it belongs is said once the window can show it.
  if (!instance.Problem().empty())
    ShowMessage(instance.Problem(), "WARNING");
  if (mState.audioSetupMessageState == 2)
  {
    ShowMessage(kCrashWarningText, "WARNING");
    mState.audioSetupMessageState = 1;
  }
  if (mState.audioSetupMessageState == 0)
  {
    ShowMessage(kSetupQuestion, "AUDIO SETUP", kMBYesNo, [this](MessageBoxResult r) {
      if (r == kMBResultYes)
        OnCommand(kCmdAppSettings);
    });
    mState.audioSetupMessageState = 1;
  }
  PlaceWindow();
  mSizing.Attach(mWindow, mMeter.get(), &mState);
  mMeter->SetWindowMaximized(mState.maximized != 0);
  if (mState.maximized)
  {
    mSizing.Maximize();
    mState.restoreSizePending = 1;
  }

  auto lastPoll = std::chrono::steady_clock::now();
  auto lastAliveCheck = lastPoll;
  while (!mQuit && !gCloseRequested && mWindow->RunOnce(100))
  {
    for (uint32_t n = mAudio->Callback().TakeUnderflowCount(); n > 0; --n)
      std::printf("Stream underflow detected!\n");
    std::fflush(stdout);
    ApplyAlwaysOnTop();
    if (mWindow->TakeDisplayChanged())
    {
      // A new monitor may come with another screen scale: it is read at once.
      mSizing.PollScreenScale();
      mSizing.OnDisplayChanged();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastAliveCheck > std::chrono::milliseconds(250))
    {
      lastAliveCheck = now;
      const bool reopened = mAudio->CheckStreamAlive();
      FollowJackServer(reopened);
      mDeviceNotice->SetShown(mAudio->IsStreamLost());
      mSizing.Poll();
    }
    if (now - lastPoll > std::chrono::seconds(3))
    {
      lastPoll = now;
      mSizing.PollScreenScale();
      mAudio->PollDevices();
    }
  }
  // The window closed by the user is a clean end as well as Quit.
  if (!mQuit)
    WriteSettings();

  mAudio->CloseAudio();
  mMidi->Close();
  mSettingsDialog = nullptr;
  mDeviceNotice = nullptr;
  mMeter.reset();
  mMidi.reset();
  return 0;
}

}  // namespace

int main()
{
  // First, while this is the only thread: a software renderer found by the probe child is
  // never loaded into the program (it would keep its idle threads and memory for good).
  GlxDevice::ProbeInChildProcess();
  InstallCrashReportHandler();
  try
  {
    Program program;
    return program.Run();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "vantrel-loudness-meter-2: %s\n", e.what());
    return 1;
  }
  catch (...)
  {
    std::fprintf(stderr, "vantrel-loudness-meter-2: unexpected error\n");
    return 1;
  }
}
