#pragma once
// How values read from stored settings reach a parameter: through the graphics object's
// IGraphics::SetParamFromNormalized when the plug-in has one (the controls bound to the
// parameter follow), else straight into the parameter and its handler, so that a plug-in built
// without a GUI still takes its stored settings. The host is never told.
class IPlugBase;

// Stores Constrain(shape(normalised)) into the parameter, runs plug.ParamChanged(index, source)
// and refreshes the bound controls when there is a GUI. Nothing for an index outside the
// parameters. GUI thread or the meter's constructor.
void ApplyStoredParamValue(IPlugBase& plug, int index, double normalised, int source);
