// The image exports of the report page: a PDF page, a PNG image or an SVG image of the page
// (ReportPage.h) written through cairo's surfaces into the export's temporary file. Every cairo failure, at creation, while
// drawing or while the file is written, is shown to the user and makes the export fail.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/plugin/PlugMutex.h"
#include "WDL/IPlug/util/FilePaths.h"
#include "meter/core/MeterAccess.h"
#include "meter/core/ParameterTable.h"
#include "meter/engine/LoudnessEngine.h"
#include "meter/export/page/ReportPage.h"
#include "meter/export/writers/ReportExporter.h"
#include "meter/gui/displays/graphs/DisplayProperties.h"

namespace
{
// Owns the surface and the context of one export.
struct CairoTarget
{
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~CairoTarget()
  {
    if (cr)
      cairo_destroy(cr);
    if (surface)
      cairo_surface_destroy(surface);
  }
  // The first error of the context or the surface (success when neither has one).
  cairo_status_t Status() const
  {
    const cairo_status_t s = cr ? cairo_status(cr) : CAIRO_STATUS_NULL_POINTER;
    if (s != CAIRO_STATUS_SUCCESS)
      return s;
    return surface ? cairo_surface_status(surface) : CAIRO_STATUS_NULL_POINTER;
  }
};

// The system's error of the last refused write on this thread: cairo reports only that the
// stream failed, the user should hear why (a full disk).
thread_local int tStreamError = 0;

// cairo's output stream onto the export's temporary file (closure: the descriptor's address).
cairo_status_t WriteToDescriptor(void* closure, const unsigned char* data, unsigned int length)
{
  const int fd = *static_cast<const int*>(closure);
  if (fd >= 0 && WriteAll(fd, reinterpret_cast<const char*>(data), length))
    return CAIRO_STATUS_SUCCESS;
  tStreamError = fd >= 0 ? errno : EBADF;
  return CAIRO_STATUS_WRITE_ERROR;
}

// What the user is told of a failed cairo step: the system's reason for a refused write.
std::string StatusText(cairo_status_t status)
{
  if (status == CAIRO_STATUS_WRITE_ERROR && tStreamError != 0)
    return FileFailureText(tStreamError);
  return cairo_status_to_string(status);
}
}  // namespace

int64_t ReportExporter::ImagePointsSpanned()
{
  if (mGraphView)
  {
    const int64_t points = static_cast<int64_t>(mGraphView->availableLength) - mGraphView->historyStart;
    return points > 0 ? points : 0;
  }
  PlugMutexLock lock(mMeter.GetMutex());
  const int64_t points = mEngine.HistoryLength10ms() - mEngine.historyStart10;
  return points > 0 ? points : 0;
}

void ReportExporter::ReportImageError(const std::string& cairoStatus)
{
  mMeter.ShowMessage(WithFailureInfo(kMsgImageError, cairoStatus).c_str(), kCaptionError, kMBOk);
}

bool ReportExporter::ExportImage()
{
  using namespace ParameterIndex;
  const int kind = ParamInt(ExportFileType);
  if (kind != kExportPdf && kind != kExportPng && kind != kExportSvg)
    return false;

  // 1. The page's width, widened by EXPAND IMAGE WIDTH.
  mImageWidth = ExpandedImageWidth(mImageWidth, ParamInt(ExportExpandWidth), ImagePointsSpanned(), mMaxImageWidth);

  ReportPageSettings settings;
  settings.width = mImageWidth;
  settings.height = mImageHeight;
  settings.unexpandedWidth = mUnexpandedImageWidth;
  settings.graphDensity = mGraphDensity;
  settings.title = GetExportName();
  settings.logoPath = mLogoPath;
  settings.drawGraphStrokes = ParamOn(ExportGraphStroke);

  // 2. The copy of what the page shows; the lock is held only while the copy takes the range
  // and the readouts.
  ReportPageSnapshot page;
  page.Take(mMeter, ReportGraphPoints(settings), &mLastImageLockSeconds);

  // 3. The surface of the kind.
  tStreamError = 0;
  CairoTarget target;
  switch (kind)
  {
  case kExportPdf:
    target.surface = cairo_pdf_surface_create_for_stream(WriteToDescriptor, &mOutputFd, settings.width, settings.height);
    break;
  case kExportPng:
    target.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, settings.width, settings.height);
    break;
  default:
    target.surface = cairo_svg_surface_create_for_stream(WriteToDescriptor, &mOutputFd, settings.width, settings.height);
    break;
  }
  target.cr = cairo_create(target.surface);
  cairo_surface_set_device_scale(target.surface, 1.0, 1.0);
  if (target.Status() != CAIRO_STATUS_SUCCESS)
  {
    ReportImageError(StatusText(target.Status()));
    return false;
  }

  // 4. The page, drawn without the lock.
  DrawContext* context = DrawContext::CreateForCairo(cairo_reference(target.cr));
  if (!context)
  {
    ReportImageError(cairo_status_to_string(CAIRO_STATUS_NO_MEMORY));
    return false;
  }
  RegisterReportFonts(*context, settings.title, GetFontFallbacks());
  DrawReportPage(mMeter, *context, settings, page);
  DrawSurface* record = context->target;
  DrawContext::Destroy(context);  // drops its reference to the cairo context
  if (record)
    DrawSurface::Destroy(nullptr, record);

  // 5. The file: the page is emitted and the document finished, or the pixels written.
  cairo_status_t status = target.Status();
  if (status == CAIRO_STATUS_SUCCESS)
  {
    if (kind == kExportPng)
    {
      cairo_surface_flush(target.surface);
      status = cairo_surface_write_to_png_stream(target.surface, WriteToDescriptor, &mOutputFd);
    }
    else
    {
      if (kind == kExportPdf)
        cairo_show_page(target.cr);
      cairo_surface_finish(target.surface);
      status = target.Status();
    }
  }
  if (status != CAIRO_STATUS_SUCCESS)
  {
    ReportImageError(StatusText(status));
    return false;
  }
  return true;
}
