// The command-line tool and the tests build their GUI without a display server.
#include "WDL/IPlug/gui/GraphicsFactory.h"
#include "WDL/IPlug/headless/IGraphicsHeadless.h"

IGraphics* MakeGraphics(IPlugBase* plug)
{
  return new IGraphicsHeadless(plug);
}
