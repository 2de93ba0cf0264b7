#include "meter/analysis/panel/LoadPluginState.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/gui/IGraphics.h"
#include "WDL/IPlug/plugin/IPlugBase.h"
#include "WDL/IPlug/plugin/StateChunk.h"
#include "meter/analysis/job/FileAnalysisJob.h"
#include "meter/core/GraphHistorySerializer.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/MeterModels.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"

using namespace ParameterIndex;

namespace {

// Sets the flag for the time of one load, whatever ends it.
struct FlagScope
{
  std::atomic<bool>& flag;
  bool& plain;
  FlagScope(std::atomic<bool>& f, bool& p) : flag(f), plain(p)
  {
    flag.store(true);
    plain = true;
  }
  ~FlagScope()
  {
    flag.store(false);
    plain = false;
  }
};

}  // namespace

LoadPluginState::LoadPluginState(MeterAccess& meter, const Rect& rect)
    : IControl(rect, FileDialogBusy), mMeter(meter), mDialogFolder()
{
  SetTooltip("Import a graph memory file.");
}

bool LoadPluginState::Import(const std::string& path)
{
  auto refuse = [this]() {
    mMeter.ShowMessage(kMsgCannotLoad, "Error", kMBOk);
    return false;
  };
  // Outside input: its size and its first field are checked before the meter sees a byte.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec)
    return refuse();
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<uintmax_t>(StateChunk::kMaxSize))
    return refuse();
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return refuse();
  // An empty file, or one that does not start with a state version of the meter, would reset
  // the measurement inside the loader before it is refused.
  if (size < sizeof(int32_t))
    return refuse();
  StateChunk chunk(4096);
  if (!chunk.Resize(static_cast<int>(size)))
    return refuse();
  in.read(reinterpret_cast<char*>(chunk.GetData()), static_cast<std::streamsize>(size));
  if (static_cast<uintmax_t>(in.gcount()) != size)
    return refuse();
  int32_t version = 0;
  if (chunk.Get(version, 0) < 0 || version < kStateVersionFirst || version > StateVersion)
    return refuse();

  StateChunk saved;
  mMeter.Plug().SerializeParams(saved);
  bool loaded = false;
  {
    // One hold across the load and the restore: no audio block runs with the file's parameters.
    PlugMutexLock lock(mMeter.GetMutex());
    // A file the loader refuses part-way through leaves the measurement as it was.
    {
      FlagScope importing(mMeter.GetExportModel().importing, mImporting);
      loaded = mMeter.LoadOutsideState(chunk, 0) >= 0;
    }
    mMeter.Plug().UnserializeParams(saved, 0);
    mMeter.GetEngine().UpdateSpeechPercentage();
  }
  if (!loaded)
    return refuse();
  return true;
}

void LoadPluginState::OnMouseDown(float x, float y, const MouseMod&)
{
  StartRipple(*this, x, y);
  IGraphics* gui = GetGUI();
  WDL_String name;
  name.Set(mPath.c_str());
  if (gui)
    gui->PromptForFile(name, mDialogFolder, mDialogAction, "vtrs", nullptr);
  else
    name.Set("");
  mPath = name.Get() ? name.Get() : "";
  if (!mPath.empty())
    Import(mPath);
  // The dialog took the pointer: nothing is under it any more.
  if (gui)
    gui->OnMouseLeave();
}

void LoadPluginState::OnMouseOver(float, float, const MouseMod&)
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorHand);
  HoverIn(*this);
}

void LoadPluginState::OnMouseOut()
{
  if (IGraphics* gui = GetGUI())
    gui->SetMouseCursor(kCursorArrow);
  HoverOut(*this);
}

void LoadPluginState::Draw(IGraphics*)
{
  if (!mDrawContext)
    return;
  DrawContext& ctx = *mDrawContext;
  mFrameRect = mDrawRect;
  DrawFrame(ctx, mFrameRect, Color(76, 200, 200, 200), false, true, Color(255, 250, 250, 250));
  DrawHoverAndRipple(ctx, mFrameRect);
  SetFontId(ctx.fonts.Find("OpenSans-SemiBold"));
  DrawText(&ctx, "IMPORT", 15, Color(255, 250, 250, 250), mDrawRect, kHAlignCenter, kVAlignMiddle);
}
