/*
 * Sends a stored value through the editor when one exists, else directly.
 */
#include "meter/presets/StoredParamValues.h"

#include "WDL/IPlug/plugin/IPlugBase.h"

void ApplyStoredParamValue(IPlugBase& plug, int index, double normalised, int source) {
  IParam* param = plug.GetParam(index);
  if (!param) return;
  if (IPlugEditor* gui = plug.GetEditor()) {
    gui->SetParamFromNormalized(index, normalised, source);
    return;
  }
  // Set first, so the handler finds the new value.
  param->SetNormalized(normalised);
  plug.ParamChanged(index, source);
}
