// The program and the plug-ins show their GUI in an X window.
#include "WDL/IPlug/gui/GraphicsFactory.h"
#include "WDL/IPlug/platform/IGraphicsX11.h"

IGraphics* MakeGraphics(IPlugBase* plug)
{
  return new IGraphicsX11(plug);
}
