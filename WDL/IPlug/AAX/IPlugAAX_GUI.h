#pragma once
// The two small wrapper objects a host creates besides the effect parameters: the GUI, which
// puts the meter's own window into the host's view, and the host processor, which serves the
// AudioSuite (offline) passes: the meter measures the clip, and the clip passes unchanged.
//
// Threads: the GUI's calls run on the host's GUI thread; the host processor's on its offline
// worker (the analysis takes the plug lock).
#include "WDL/IPlug/AAX/AaxBase.h"

class IGraphics;

class AAX_CEffectGUI_IPLUG final : public AAX_CEffectGUI
{
public:
  AAX_CEffectGUI_IPLUG();
  ~AAX_CEffectGUI_IPLUG() override;
  void Release() override;
  // The graphics object's height and width; 0 in every case.
  AAX_Result GetViewSize(AAX_Point* size) const override;
  // The window's events, frame tick and framework timers.
  AAX_Result TimerWakeup() override;

protected:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

private:
  IGraphics* mGraphics = nullptr;
  bool mWindowOpen = false;
};

class AAX_CHostIPlugProcessor final : public AAX_CHostProcessor
{
public:
  explicit AAX_CHostIPlugProcessor(float gain = 1.0f);
  ~AAX_CHostIPlugProcessor() override;
  void Release() override;
  // Output c := input c x gain; outputs without an input of the same index are zero. 0.
  AAX_Result RenderAudio(const float* const inputs[], int32_t inputCount, float* const outputs[],
                         int32_t outputCount, int32_t* windowSize) override;
  // The meter measures the window of the clip. 0.
  AAX_Result AnalyzeAudio(const float* const inputs[], int32_t inputCount, int32_t* windowSize) override;
  // Forwarded to the plug-in's AudioSuite hooks (-20009).
  AAX_Result PreAnalyze() override;
  AAX_Result PostAnalyze() override;
  AAX_Result PreRender() override;
  AAX_Result PostRender() override;
  AAX_Result GetClipNameSuffix(int32_t maxLength, char* suffix) const override;

private:
  float mGain;
};
