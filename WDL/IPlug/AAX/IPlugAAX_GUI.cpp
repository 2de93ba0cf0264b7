// The AAX GUI (the meter's window inside the host's view) and the AudioSuite host processor.
#include "WDL/IPlug/AAX/IPlugAAX_GUI.h"

#include <cstdint>

#include "WDL/IPlug/AAX/IPlugAAX.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/gui/IGraphicsResize.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"

// ---- GUI ----

AAX_IEffectGUI* IPlugAAX_CreateEffectGUI()
{
  return new AAX_CEffectGUI_IPLUG();
}

AAX_CEffectGUI_IPLUG::AAX_CEffectGUI_IPLUG() { IPlugAAX::LiveObjects().fetch_add(1); }

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG() { IPlugAAX::LiveObjects().fetch_sub(1); }

// The object deletes itself, so the pointer is dead after this call. Uninitialize has to come
// first, while the object is still whole: from a base destructor, virtual calls would no longer
// reach the overrides of this class.
void AAX_CEffectGUI_IPLUG::Release()
{
  Uninitialize();
  delete this;
}

// The graphics object is borrowed from the plug-in and isn't deleted here. CreateViewContainer
// opens nothing unless this has set it.
void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  mGraphics = plug ? plug->GetGUI() : nullptr;
}

// Does nothing without a host view, a graphics object and a plug-in. The container is stored
// before the window opens, and the saved size is restored last, when both the window and the
// container are in place.
void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  AAX_IViewContainer* container = GetViewContainer();
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  void* parent = container ? container->GetPtr() : nullptr;
  if (!parent || !mGraphics || !plug)
    return;
  plug->SetViewContainer(container);
  mGraphics->OpenWindow(parent);
  mWindowOpen = true;
  plug->GuiOpened();
  if (IGraphicsResize* resize = plug->GetResizeControl())
    resize->RestoreWindowSize();
}

// Takes the steps of CreateViewContainer back in reverse order: the plug-in hears of the closing
// while the window still exists, and loses the container last. mWindowOpen makes a second call
// harmless.
void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  if (!mGraphics || !mWindowOpen)
    return;
  if (plug)
    plug->GuiClosed();
  mGraphics->CloseWindow();
  mWindowOpen = false;
  if (plug)
    plug->SetViewContainer(nullptr);
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  // Without graphics the caller's size stays untouched and the call still reports success.
  if (mGraphics && size)
  {
    size->vert = static_cast<float>(mGraphics->Height());
    size->horz = static_cast<float>(mGraphics->Width());
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
  // On X11 the window gets its work done from the host's timer. With any other graphics class, or
  // none, the cast gives null and nothing happens.
  if (mWindowOpen)
    if (auto* x11 = dynamic_cast<IGraphicsX11*>(mGraphics))
      x11->Idle();
  return AAX_SUCCESS;
}

// ---- Host processor ----

AAX_IHostProcessor* IPlugAAX_CreateHostProcessor()
{
  return new AAX_CHostIPlugProcessor(1.0f);
}

AAX_CHostIPlugProcessor::AAX_CHostIPlugProcessor(float gain) : mGain(gain) { IPlugAAX::LiveObjects().fetch_add(1); }

AAX_CHostIPlugProcessor::~AAX_CHostIPlugProcessor() { IPlugAAX::LiveObjects().fetch_sub(1); }

void AAX_CHostIPlugProcessor::Release() { delete this; }

AAX_Result AAX_CHostIPlugProcessor::RenderAudio(const float* const inputs[], int32_t inputCount,
                                                float* const outputs[], int32_t outputCount, int32_t* windowSize)
{
  // A missing window size counts as zero frames, so nothing is written.
  const int32_t frames = windowSize ? *windowSize : 0;
  if (!outputs || frames <= 0)
    return AAX_SUCCESS;
  for (int32_t c = 0; c < outputCount; ++c)
  {
    float* out = outputs[c];
    if (!out)
      continue;
    // An output with no input of its index (the host asked for more outputs than inputs)
    // receives silence.
    const float* in = (inputs && c < inputCount) ? inputs[c] : nullptr;
    if (in)
      for (int32_t i = 0; i < frames; ++i)
        out[i] = in[i] * mGain;
    else
      for (int32_t i = 0; i < frames; ++i)
        out[i] = 0.0f;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CHostIPlugProcessor::AnalyzeAudio(const float* const inputs[], int32_t inputCount, int32_t* windowSize)
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  // Without a plug-in or a window size nothing is measured, and the pass still succeeds.
  if (plug && windowSize)
    plug->AnalyzeClipWindow(inputs, inputCount, *windowSize);
  return AAX_SUCCESS;
}

// This hook and the ones below answer "unimplemented" both without a plug-in and with one that
// hasn't overridden them.
AAX_Result AAX_CHostIPlugProcessor::PreAnalyze()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  return plug ? plug->AudioSuitePreAnalyze() : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CHostIPlugProcessor::PostAnalyze()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  return plug ? plug->AudioSuitePostAnalyze() : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CHostIPlugProcessor::PreRender()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  return plug ? plug->AudioSuitePreRender() : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CHostIPlugProcessor::PostRender()
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  return plug ? plug->AudioSuitePostRender() : AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CHostIPlugProcessor::GetClipNameSuffix(int32_t maxLength, char* suffix) const
{
  IPlugAAX* plug = IPlugAAX::FromParameters(GetEffectParameters());
  return plug ? plug->AudioSuiteClipNameSuffix(maxLength, suffix) : AAX_ERROR_UNIMPLEMENTED;
}
