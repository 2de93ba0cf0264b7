#pragma once
// Every parameter value of a plug-in as it was at one moment, to tell later whether any has
// changed since: a picture that follows many parameters compares the whole table rather than a
// list that could miss one. One parameter can be left out: a value the audio thread rewrites
// after every block, which the picture does not show, would otherwise count as a change at
// every frame. GUI thread.
#include <cstddef>
#include <vector>

#include "WDL/IPlug/plugin/IParam.h"
#include "WDL/IPlug/plugin/IPlugBase.h"

class ParamValues
{
public:
  explicit ParamValues(int ignoredParam = -1) : mIgnored(ignoredParam) {}

  void Take(const IPlugBase* plug)
  {
    mValues.assign(plug ? static_cast<size_t>(plug->NParams()) : 0, 0.0);
    for (size_t i = 0; i < mValues.size(); ++i)
      if (const IParam* p = plug->GetParam(static_cast<int>(i)); p && static_cast<int>(i) != mIgnored)
        mValues[i] = p->Value();
  }
  bool Differs(const IPlugBase* plug) const
  {
    if ((plug ? static_cast<size_t>(plug->NParams()) : 0) != mValues.size())
      return true;
    for (size_t i = 0; i < mValues.size(); ++i)
      if (const IParam* p = plug->GetParam(static_cast<int>(i)); p && static_cast<int>(i) != mIgnored)
        if (p->Value() != mValues[i])
          return true;
    return false;
  }

private:
  int mIgnored;
  std::vector<double> mValues;
};
