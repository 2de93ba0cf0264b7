#include "meter/analysis/panel/DragAndDropFileText.h"

#include "WDL/IPlug/plugin/IParam.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/HostTransportTracker.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/engine/VantrelRecalculate.h"
#include "WDL/IPlug/util/SettingsStore.h"

DragAndDropFileText::DragAndDropFileText(MeterAccess& meter, const Rect& rect)
    : IControl(rect, -1), mMeter(meter)
{
}

void DragAndDropFileText::ClearTexts()
{
  PlugMutexLock lock(mMeter.GetMutex());
  mMeter.GetDropPanel().ClearTexts();
  SetDirty(false);
}

DropFileTexts DragAndDropFileText::GetTexts() const
{
  PlugMutexLock lock(mMeter.GetMutex());
  const DropPanelModel& model = mMeter.GetDropPanel();
  DropFileTexts t;
  t.infoLine = model.infoLine;
  t.fileName = model.secondLine;
  t.channelNames = model.channelTexts[0];
  t.fileList = model.channelTexts[1];
  t.configurationName = model.channelTexts[2];
  t.lineCount = model.secondChannelTextLines;
  return t;
}

bool DragAndDropFileText::HasCaption() const
{
  const DropFileTexts t = GetTexts();
  return !t.infoLine.empty() && !t.fileName.empty();
}

void DragAndDropFileText::OnTimerTick()
{
  const IParam* dark = mMeter.GetParam(ParameterIndex::DarkTheme);
  if (dark && dark->GetBool())
  {
    mTextColor = Color{255, 250, 250, 250};
    mBackgroundColor = Color{255, 49, 51, 53};
  }
  else
  {
    mTextColor = Color{255, 29, 31, 35};
    mBackgroundColor = Color{255, 250, 250, 250};
  }
  bool relayout = false;
  {
    PlugMutexLock lock(mMeter.GetMutex());
    relayout = mMeter.GetDropPanel().relayout;
  }
  if (relayout)
    SetDirty(false);
}

bool DragAndDropFileText::IsDirty()
{
  return IControl::IsDirty() || mPopup;
}

void DragAndDropFileText::Draw(IGraphics*)
{
  mShown = GetTexts();
  PlugMutexLock lock(mMeter.GetMutex());
  mMeter.GetDropPanel().relayout = false;
}
