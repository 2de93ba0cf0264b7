// The meter object: construction in its fixed order, teardown, the history reservation, the
// measurement reset and the engine steps it and the parameter handler use.
#include "meter/Vantrel_Loudness_Meter.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <type_traits>

#include "WDL/IPlug/gui/ControlGroup.h"
#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/GraphicsFactory.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/gui/WindowRenderTarget.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/ChannelWeights.h"
#include "meter/gui/menus/SettingsDropDownMenus.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/PresetCatalogue.h"

namespace {

// History points per hour.
constexpr int64_t kPoints100PerHour = 36000;
constexpr int64_t kPoints10PerHour = 360000;

}  // namespace

// ---- Distribution and panel models --------------------------------------------------------

// ---- Construction ----------------------------------------------------------------------------

Vantrel_Loudness_Meter::Vantrel_Loudness_Meter(const InstanceInfo& info)
    : VantrelMeterFormatBase(info),   // the format class and the plug-in base
      mEngine(this),                  // the engine
      mTransport(this)                // the tracker (CONTINUOUS, nothing supplied)
                                      // the recalculation: its worker starts now
{
  mGuiThreadId.store(PlugCurrentThreadId());
  CreateDrawingMembers();

  // The parameters (all but the preset index); the engine reaches the recalculation.
  InitParameterTable(*this);
  mEngine.AttachRecalculate(&mRecalculate);

  CreateGraphics();
  if (IGraphics* gui = GetGUI())
    gui->EnableFileDrop(true);
  const int32_t storedVersion = OpenStores();
  CreateResizeCorner();
  RegisterCarriedFonts();
  BuildWindow();
  ReapplyAllParameters();
  ApplyStartSampleRate();

  // Legacy settings, then the global settings.
  RunLegacySettingsMigration(storedVersion);
  LoadGlobalSettings();

  ApplyDefaultPreset();
  // The host-visible default program.
  CreateDefaultPreset("Default", 1);
  ReserveHistoryMemory();
}

void Vantrel_Loudness_Meter::CreateDrawingMembers()
{
  // The default drawing state, the serializer, the font table and the fallback families, the
  // bars animation (the changelog is built as a member).
  mDrawingStates.reserve(16);
  mDrawingStates.push_back(GlobalDrawingState());
  mGraphSerializer = std::make_unique<GraphHistorySerializer>();
  mFontTableEntries.reserve(128);
  mFontTable = std::make_unique<FontTable>();
  mFontFallbacks = std::make_unique<FontFallbackList>();
  mBarsAnimation = std::make_unique<AnimationNode>();
}

int32_t Vantrel_Loudness_Meter::OpenStores()
{
  // The two stores, each loading its file.
  const StoreLocation location = ProductStoreLocation();
  mUserSettings = std::make_unique<UserSettingsStore>(location);
  mNewsStore = std::make_unique<NewsStore>(location);

  // The version that ran last, the changes since then, the running version stored.
  const int32_t storedVersion = mUserSettings->GetInt(kKeyMeterVersion, 0);
  mWhatsNewText.Build(storedVersion);
  mUserSettings->SetInt(kKeyMeterVersion, GetVersionNumber());
  return storedVersion;
}

void Vantrel_Loudness_Meter::RegisterCarriedFonts()
{
  // Default font and the carried fonts. The system fallback families are read when a
  // window first draws (GuiOpened): they are several megabytes each and only drawing needs them.
  if (IGraphics* gui = GetGUI())
  {
    if (WindowRenderTarget* target = gui->GetRenderTarget())
      target->SetFontName("OpenSans-SemiBold");
    mFontTable->RegisterFonts(*gui);
  }
}

void Vantrel_Loudness_Meter::BuildWindow()
{
  // Background and every control of the window; the preset menu shows the presets.
  AttachBackground();
  mPresets = std::make_unique<PresetCatalogue>(*this);
  BuildGui();

  // The A/B tabs learn the size of one saved state.
  SetAbTabsStateSize(GetSavedStateSize() + 128);

  // The histogram-mode menu's state version.
  if (mControls.histogramMenu)
    mControls.histogramMenu->SetStateVersion(StateVersion);

  // The window joins the plug-in base.
  AttachGui(GetGUI());

  // The bars animation.
  mBarsAnimation->Attach(nullptr, this, false);
  mBarsAnimation->SetRange(0.0, 1.0);
  mBarsAnimation->SetEasing(kEaseQuintOut);
  mBarsAnimation->SetInDuration(0.3);
  mBarsAnimation->SetOutDuration(0.3);

  // Is the what's-new window due?
  mWhatsNewDue = !IsWhatsNewSeen();
}

void Vantrel_Loudness_Meter::ReapplyAllParameters()
{
  // Every parameter re-applied, every control marked for redraw.
  for (int i = 0; i < kPlugParamCount; ++i)
    ParamChanged(i, kParamChangeRefresh);
  if (IGraphics* gui = GetGUI())
    gui->SetAllControlsDirty(false);
}

void Vantrel_Loudness_Meter::ApplyStartSampleRate()
{
  // Channel count and sample rate.
  mEngine.activeChannels = NOutChannels();
  mEngine.SetSampleRate(mSampleRate);
  ResetGameAudio(mSampleRate);
}

void Vantrel_Loudness_Meter::ApplyDefaultPreset()
{
  // A stored index that names no preset (a deleted user preset, a damaged store) would leave
  // the meter without targets: it falls back to the default one. A user preset whose file
  // cannot be read is reported and DEFAULT applied instead.
  const int32_t defaultPreset = mPresets->StartupPresetIndex();
  InitPresetIndexParameter(*this, defaultPreset);
  mPresets->ApplyStartupPreset(defaultPreset);
}

// ---- Teardown --------------------------------------------------------------------------------

Vantrel_Loudness_Meter::~Vantrel_Loudness_Meter()
{
  // Controls shut down (all but the background), the window closed.
  if (IGraphics* gui = GetGUI())
  {
    const int n = gui->GetControlCount();
    for (int i = 1; i < n; ++i)
      gui->GetControl(i)->OnShutdown();
    gui->CloseWindow();
  }
  // The stores, written only when changed.
  if (mUserSettings)
    mUserSettings->Store().Save();
  if (mNewsStore)
    mNewsStore->Store().Save();
  // The App-Session, standalone program only.
  if constexpr (VantrelMeterFormatBase::kIsStandaloneProgram)
  {
    if (IParam* p = GetParam(ParameterIndex::SaveAppSession); p && p->GetBool())
      WriteAppSession();
  }
  // The controls hold pointers into the meter's members and the window's animation list
  // holds the bars animation: the window goes first, then the members in reverse order, then
  // the plug-in base. The recalculation stops and joins its worker in its destructor.
  mControls.presetMenu = nullptr;
  mControls.channelMenu = nullptr;
  mControls.analysisChannelMenu = nullptr;
  mControls.histogramMenu = nullptr;
  mControls.normalizationPathMenu = nullptr;
  mControls.guiScaleMenu = nullptr;
  SetResizeControl(nullptr);
  SetGUI(nullptr);
  mRecalculate.WaitForWorker();
}

// ---- Services --------------------------------------------------------------------------------

void Vantrel_Loudness_Meter::CreateGraphics()
{
  // The deliverable's graphics object: a window-less one in the command-line tool and the
  // tests, the window layer's in the program and the plug-ins.
  SetGUI(MakeGraphics(this));
}

void Vantrel_Loudness_Meter::ShowMessage(const char* text, const char* caption, MessageBoxType type,
                                         MessageBoxCallback callback)
{
  if (IGraphics* gui = GetGUI())
  {
    gui->ShowMessageBox(text, caption, type, std::move(callback));
    return;
  }
  const MessageBoxResult result = ShowHeadlessMessageBox(text, caption, type);
  if (callback)
    callback(result);
}

void Vantrel_Loudness_Meter::SetParameterValue(int32_t index, double value)
{
  if (IParam* p = GetParam(index))
    p->Set(value);
}

bool Vantrel_Loudness_Meter::IsGuiThread() const
{
  return mGuiThreadId.load(std::memory_order_relaxed) == PlugCurrentThreadId();
}

void Vantrel_Loudness_Meter::ReserveHistoryMemory()
{
  const IParam* p = GetParam(ParameterIndex::RamUsageHours);
  const int hours = std::clamp(p ? p->Int() : 1, 1, 24);
  const int64_t count100 = hours * kPoints100PerHour;
  const int64_t count10 = hours * kPoints10PerHour;
  if (mReserved100 < count100 || mReserved10 < count10)
  {
    PlugMutexLock lock(GetMutex());
    mReserved100 = std::max(mReserved100, count100);
    mReserved10 = std::max(mReserved10, count10);
    mEngine.reserved100 = static_cast<int32_t>(mReserved100);
    mEngine.reserved10 = static_cast<int32_t>(mReserved10);
    // Reserving maps the storage untouched: pages are committed only as the measurement
    // writes them, so an idle meter stays small. The series are not padded to the reserved
    // length (that would commit every reserved page at once).
    mEngine.ReserveHistories(mReserved100, mReserved10);
  }
  if (mGraphView.displayBufferCapacity < count10)
  {
    mGraphView.displayBufferCapacity = count10;
    ReserveDisplayBuffers(count10);
  }
}

void Vantrel_Loudness_Meter::ResetMeasurements()
{
  PlugMutexLock lock(GetMutex());
  mNonFiniteSamples.store(0, std::memory_order_relaxed);
  mLoadedSamples = -1;
  mTransport.RestartClock();
  mEngine.position = std::max<int64_t>(mTransport.position, 0);
  mGraphView.viewResetRequested.store(true);
  // The display buffers are built again from the emptied history: no point of the old
  // measurement stays in a graph.
  mGraphView.rebuildRequested.store(true);
  mGraphView.scrollPosition = 0;
  ResetEngine();
  // All three distributions restart with the measurement (the true-peak one included, so that
  // its counts never mix two measurements).
  mLoudnessDistribution.Clear();
  mDynamicsDistribution.Clear();
  mTruePeakDistribution.Clear();
  mDropPanel.ClearTexts();
  SetParameterValue(ParameterIndex::TimeCodeOffset, 0.0);
  SetParameterValue(ParameterIndex::SampleRate, mSampleRate);
  SetParameterValue(ParameterIndex::SelectionStart, -1.0);
  SetParameterValue(ParameterIndex::SelectionEnd, -1.0);
  UpdateDistributions();
}

int32_t Vantrel_Loudness_Meter::GetSavedStateSize()
{
  PlugMutexLock lock(GetMutex());
  std::lock_guard<std::mutex> slotLock(mAbSlotWriteMutex);
  ++mAbSlotGeneration;
  mAbLeaving = nullptr;
  ResetMeasurements();
  mSlotA.Clear();
  WriteStateFields(mSlotA, false);
  const int32_t size = mSlotA.Size();
  mSlotA.Clear();
  return size;
}

bool Vantrel_Loudness_Meter::PresetIndexExists(int index)
{
  // Built-in presets, legacy presets whose file exists, user presets whose file exists.
  return PresetCatalogue::PresetIdExists(*this, index);
}

// ---- Engine support -------------------------------------------------------------------------

void Vantrel_Loudness_Meter::ApplyDialogueChannels(int32_t layoutId)
{
  mEngine.dialogue.SetChannelIndices(DialogueChannelsForResolvedLayout(layoutId));
}

void Vantrel_Loudness_Meter::StartIntegrationSegment()
{
  mEngine.StartIntegrationSegment();
}

void Vantrel_Loudness_Meter::ResetEngine()
{
  PlugMutexLock lock(GetMutex());
  // Under the plug lock the byte is set only while this thread runs an audio block, which
  // must not wait for another thread.
  if (mAudioProcessing.load() != 0)
  {
    mEngine.ResetWithoutWaiting();
    return;
  }
  // A report being formatted reads the histories without the lock; it never takes the lock
  // again before it ends, so waiting here cannot deadlock.
  while (mHistoryReaders.load() > 0)
    std::this_thread::yield();
  mEngine.Reset();
  mEngine.StartIntegrationSegment();
  mEngine.timeCodeSamples = 0;
}
