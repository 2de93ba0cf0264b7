#pragma once
// The custom logo of the report pages: a PNG or JPEG file chosen by the user, decoded into a
// cairo image surface. The file is outside input, so it is checked before and while it is
// decoded: a file larger than kMaxFileBytes, an image wider or higher than kMaxSide pixels, or
// anything the PNG (cairo) or JPEG (libjpeg) decoder refuses gives no image. Any thread (one
// object per thread).
#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

class LogoImage
{
public:
  static constexpr int64_t kMaxFileBytes = 32 * 1024 * 1024;
  static constexpr int32_t kMaxSide = 8192;

  LogoImage() = default;
  ~LogoImage();
  LogoImage(const LogoImage&) = delete;
  LogoImage& operator=(const LogoImage&) = delete;

  // Decodes the file at path; false (and no image) when it cannot be read or is refused.
  bool Load(const std::string& path);
  // Whether path holds an image Load accepts.
  static bool IsReadable(const std::string& path);

  int32_t Width() const { return mWidth; }
  int32_t Height() const { return mHeight; }
  cairo_surface_t* Surface() const { return mSurface; }

private:
  void Clear();
  bool DecodePng(const std::string& bytes);
  bool DecodeJpeg(const std::string& bytes);

  cairo_surface_t* mSurface = nullptr;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
};
