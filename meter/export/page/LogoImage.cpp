/*
 * A PNG or JPEG file is read whole into memory, its decoder is picked by the leading bytes and not
 * by the file extension, and the pixels end up in a cairo surface. The byte limit is checked
 * before reading and the pixel limits from the image header before the surface is created, so an
 * oversized file is dropped early. Load clears the object first and again after a failure, so it
 * never keeps an earlier or half-made image. IsReadable runs the same full decode on a temporary
 * object, so it costs as much as Load.
 */
#include "meter/export/page/LogoImage.h"

#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace
{
// Reads the whole file when it is a regular file of at most `limit` bytes.
bool ReadSmallFile(const std::string& path, int64_t limit, std::string& out)
{
  // Opening at the end lets tellg give the size before anything is allocated.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in)
    return false;
  const std::streamoff size = in.tellg();
  // This covers both an empty file and tellg's -1 for a failure.
  if (size <= 0 || size > limit)
    return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out.data(), size));
}

uint32_t BigEndian32(const unsigned char* p)
{
  // The bytes 00 00 02 58 give 600. Each is widened to unsigned first, since a byte of 0x80 or
  // more shifted by 24 would reach the sign bit of an int.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct PngReader
{
  // Only a reference is held, so the bytes must outlive the reader.
  const std::string& bytes;
  size_t position = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length)
{
  PngReader& r = *static_cast<PngReader*>(closure);
  // The position never passes the size, so this subtraction cannot wrap. A request beyond the end
  // is an error, not a short read.
  if (length > r.bytes.size() - r.position)
    return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r.bytes.data() + r.position, length);
  r.position += length;
  return CAIRO_STATUS_SUCCESS;
}

struct JpegError
{
  // This must stay the first member: JpegFail casts the manager's address back to the whole
  // struct.
  jpeg_error_mgr manager;
  std::jmp_buf exit;
};

void JpegFail(j_common_ptr info)
{
  // libjpeg requires that error_exit does not return, and its default ends the process. The jump
  // lands at the setjmp in DecodeJpeg, which cleans up.
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->exit, 1);
}

// A warning means damaged data (a cut file is padded by the decoder): the image is refused.
void JpegWarning(j_common_ptr info, int level)
{
  // libjpeg passes a negative level for warnings and zero or more for trace messages. Decoding
  // goes on, and DecodeJpeg checks the count at the end.
  if (level < 0)
    info->err->num_warnings++;
}
}  // namespace

LogoImage::~LogoImage() { Clear(); }

void LogoImage::Clear()
{
  if (mSurface)
    cairo_surface_destroy(mSurface);
  mSurface = nullptr;
  mWidth = mHeight = 0;
}

bool LogoImage::IsReadable(const std::string& path)
{
  LogoImage image;
  return image.Load(path);
}

bool LogoImage::Load(const std::string& path)
{
  Clear();
  std::string bytes;
  if (!ReadSmallFile(path, kMaxFileBytes, bytes))
    return false;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  bool ok = false;
  if (bytes.size() >= 8 && std::memcmp(u, kPng, 8) == 0)
    ok = DecodePng(bytes);
  else if (bytes.size() >= 3 && u[0] == 0xFF && u[1] == 0xD8 && u[2] == 0xFF)
    ok = DecodeJpeg(bytes);
  if (!ok)
    Clear();
  return ok;
}

bool LogoImage::DecodePng(const std::string& bytes)
{
  // The size is taken from the header chunk before the decoder allocates anything.
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  // A PNG has 8 signature bytes, then a 4-byte length, the chunk type at 12, the width at 16 and
  // the height at 20, so 24 bytes are needed.
  if (bytes.size() < 24 || std::memcmp(u + 12, "IHDR", 4) != 0)
    return false;
  const uint32_t w = BigEndian32(u + 16), h = BigEndian32(u + 20);
  if (w == 0 || h == 0 || w > static_cast<uint32_t>(kMaxSide) || h > static_cast<uint32_t>(kMaxSide))
    return false;
  PngReader reader{bytes};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
  // cairo returns an error surface rather than null, so it can be asked for its status and must
  // still be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(s);
    return false;
  }
  mSurface = s;
  mWidth = cairo_image_surface_get_width(s);
  mHeight = cairo_image_surface_get_height(s);
  return mWidth > 0 && mHeight > 0;
}

bool LogoImage::DecodeJpeg(const std::string& bytes)
{
  jpeg_decompress_struct info;
  JpegError error;
  // jpeg_std_error fills in the whole manager, so the own handlers are set after it, and all of
  // them before jpeg_create_decompress, which can already fail.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegWarning;
  // Everything the decoder may leave behind on a long jump lives outside this frame.
  std::vector<unsigned char> row;
  // A local changed after setjmp has an indeterminate value after the jump unless it is volatile.
  cairo_surface_t* volatile surface = nullptr;
  if (setjmp(error.exit))
  {
    jpeg_destroy_decompress(&info);
    if (surface)
      cairo_surface_destroy(surface);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
      info.image_width > static_cast<JDIMENSION>(kMaxSide) || info.image_height > static_cast<JDIMENSION>(kMaxSide))
  {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Greyscale and YCbCr are converted to RGB. libjpeg has no conversion from CMYK, so such a file
  // ends in JpegFail and is refused.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || info.output_components != 3)
  {
    jpeg_destroy_decompress(&info);
    cairo_surface_destroy(surface);
    return false;
  }
  row.resize(static_cast<size_t>(w) * 3);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  cairo_surface_flush(surface);
  while (info.output_scanline < info.output_height)
  {
    JSAMPROW rows[1] = {row.data()};
    const int y = static_cast<int>(info.output_scanline);
    if (jpeg_read_scanlines(&info, rows, 1) != 1)
      break;
    // The stride counts bytes and may exceed 4 * w, so the row is found on the byte pointer. Each
    // pixel is one native 32-bit value: red 200, green 100, blue 50 gives 0xFFC86432.
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      out[x] = 0xFF000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | uint32_t(row[3 * x + 2]);
  }
  cairo_surface_mark_dirty(surface);
  const bool damaged = info.output_scanline < info.output_height;
  jpeg_finish_decompress(&info);
  // The count is read after jpeg_finish_decompress, which reads on to the end of the image and can
  // still warn.
  const bool warned = error.manager.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  if (damaged || warned)
  {
    cairo_surface_destroy(surface);
    return false;
  }
  mSurface = surface;
  mWidth = w;
  mHeight = h;
  return true;
}
