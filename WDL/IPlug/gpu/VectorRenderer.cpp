/*
 * Paints cairo paths, strokes and glyph runs with OpenGL into one texture per surface. Fill and
 * Stroke flatten the path; boxes along the device axes go to PaintBox, whose shader computes exact
 * overlap, and other shapes to Cover, which sums stencil samples in a shared coverage texture and
 * then paints through it. ShowGlyphs paints from an atlas of glyphs rasterised by cairo, and
 * EndFrame copies a primary surface to the window. Init must succeed first, and the context must
 * be current for every GL call, because all of them share one set of programs, buffers and
 * textures.
 */
#include "WDL/IPlug/gpu/VectorRenderer.h"

// Must precede the GL header, which otherwise declares no prototypes for the functions called
// directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "WDL/IPlug/drawing/DrawContext.h"
#include "WDL/IPlug/drawing/DrawSurface.h"
#include "WDL/IPlug/gpu/PathGeometry.h"

namespace {

// Sub-pixel sample positions: rooks on a kSamples x kSamples grid (one per row and column),
// spread by stepping the row by kSampleStep.
constexpr int kSamples = 32;
// Shares no factor with kSamples, so i * 13 % 32 visits each row once (0, 13, 26, 7, ...). Change
// the two together.
constexpr int kSampleStep = 13;
// Must equal the array sizes of uStopOffsets and uStopColors in the paint shader.
constexpr int kMaxStops = 96;
// Side of the square glyph atlas in texels, one byte each.
constexpr int kAtlasSize = 1024;
// Flattening tolerance in device pixels.
constexpr double kTolerance = 0.1;

// What DrawSurface::framebuffer points to, allocated in CreateFramebuffer and deleted in
// DestroyFramebuffer. Texture row 0 is the surface's top row, since the vertex shader does not
// flip y.
struct GpuFramebuffer {
  GLuint fbo = 0;
  GLuint texture = 0;
  int width = 0, height = 0;
};

struct GpuImage {
  GLuint texture = 0;
  int width = 0, height = 0;
};

// Maps device pixels to clip space: x = 50 in a view 200 wide gives -0.5. Device y = 0 lands on
// row 0 of the framebuffer, so textures hold the top row first. uOffset moves the geometry by part
// of a pixel for each coverage sample.
const char* kVertex = R"(#version 150
in vec2 aPos;
in vec2 aTex;
uniform vec2 uViewSize;
uniform vec2 uOffset;
out vec2 vTex;
void main() {
  vec2 p = aPos + uOffset;
  gl_Position = vec4(2.0 * p.x / uViewSize.x - 1.0, 2.0 * p.y / uViewSize.y - 1.0, 0.0, 1.0);
  vTex = aTex;
}
)";

// Serves the coverage passes: while the stencil is written its colour is masked off, and
// afterwards uValue is the share one sample adds.
const char* kConstantFragment = R"(#version 150
uniform float uValue;
out vec4 fragColor;
void main() { fragColor = vec4(uValue); }
)";

// Multiplies the source colour by coverage, clip overlap and alpha, all premultiplied.
// gl_FragCoord is a pixel centre, so dev - 0.5 to dev + 0.5 is the pixel: with a clip edge at x =
// 10.25, pixel 10 gets 0.75. The radial branch solves for the circle through p between the two
// given ones and takes the larger t whose radius is not negative; without one the pixel is
// transparent. Gradient clamps t, so the end colours continue outwards.
const char* kPaintFragment = R"(#version 150
uniform int uPaint;          // 0 solid, 1 linear, 2 radial, 3 image
uniform int uCoverage;       // 0 none, 1 summed coverage at this pixel, 2 atlas at vTex
uniform vec4 uColor;         // premultiplied
uniform mat3 uDeviceToPattern;
uniform vec4 uLinear;        // x0, y0, x1, y1
uniform vec3 uRadial0;       // cx, cy, r
uniform vec3 uRadial1;
uniform int uStopCount;
uniform float uStopOffsets[96];
uniform vec4 uStopColors[96]; // not premultiplied
uniform float uOpacity;
uniform sampler2D uImage;
uniform vec2 uImageScale;    // pattern units to texels
uniform vec2 uImageSize;
uniform sampler2D uCoverageTex;
uniform vec4 uClip;          // device box x0, y0, x1, y1
uniform float uAlpha;
in vec2 vTex;
out vec4 fragColor;

vec4 Gradient(float t) {
  t = clamp(t, 0.0, 1.0);
  if (uStopCount <= 0) return vec4(0.0);
  vec4 c = uStopColors[0];
  if (t > uStopOffsets[0]) {
    c = uStopColors[uStopCount - 1];
    for (int i = 1; i < uStopCount; ++i) {
      if (t <= uStopOffsets[i]) {
        float span = uStopOffsets[i] - uStopOffsets[i - 1];
        float f = span > 0.0 ? (t - uStopOffsets[i - 1]) / span : 1.0;
        c = mix(uStopColors[i - 1], uStopColors[i], f);
        break;
      }
    }
  }
  c.a *= uOpacity;
  return vec4(c.rgb * c.a, c.a);
}

void main() {
  vec2 dev = gl_FragCoord.xy;
  vec2 p = (uDeviceToPattern * vec3(dev, 1.0)).xy;
  vec4 color = uColor;
  if (uPaint == 1) {
    vec2 d = uLinear.zw - uLinear.xy;
    float len2 = dot(d, d);
    float t = len2 > 0.0 ? dot(p - uLinear.xy, d) / len2 : 0.0;
    color = Gradient(t);
  } else if (uPaint == 2) {
    vec2 cd = uRadial1.xy - uRadial0.xy;
    vec2 pd = p - uRadial0.xy;
    float dr = uRadial1.z - uRadial0.z;
    float a = dot(cd, cd) - dr * dr;
    float b = dot(pd, cd) + uRadial0.z * dr;
    float c = dot(pd, pd) - uRadial0.z * uRadial0.z;
    float t = 0.0;
    bool valid = true;
    if (abs(a) < 1e-9) {
      if (abs(b) < 1e-9) valid = false; else t = c / (2.0 * b);
      if (uRadial0.z + t * dr < 0.0) valid = false;
    } else {
      float disc = b * b - a * c;
      if (disc < 0.0) {
        valid = false;
      } else {
        float s = sqrt(disc);
        float t1 = (b + s) / a, t2 = (b - s) / a;
        t = max(t1, t2);
        if (uRadial0.z + t * dr < 0.0) t = min(t1, t2);
        if (uRadial0.z + t * dr < 0.0) valid = false;
      }
    }
    color = valid ? Gradient(t) : vec4(0.0);
  } else if (uPaint == 3) {
    vec2 texel = p * uImageScale;
    color = texture(uImage, texel / uImageSize) * uOpacity;
  }
  float cov = 1.0;
  if (uCoverage == 1) cov = texelFetch(uCoverageTex, ivec2(dev), 0).r;
  else if (uCoverage == 2) cov = texture(uCoverageTex, vTex).r;
  float cx = clamp(min(dev.x + 0.5, uClip.z) - max(dev.x - 0.5, uClip.x), 0.0, 1.0);
  float cy = clamp(min(dev.y + 0.5, uClip.w) - max(dev.y - 0.5, uClip.y), 0.0, 1.0);
  fragColor = color * (min(cov, 1.0) * cx * cy * uAlpha);
}
)";

// Returns 0 and fills `error` on failure, with the shader already deleted, so the caller has
// nothing to release.
GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader compilation failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  // Locations take effect at link time, so they are bound before it. Both programs get the same
  // ones, which lets the drawing code set up attributes 0 and 1 without asking which program runs.
  glBindAttribLocation(p, 0, "aPos");
  glBindAttribLocation(p, 1, "aTex");
  glBindFragDataLocation(p, 0, "fragColor");
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here and go away with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("program link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// The blend factors of the drawing context's operators (source and destination factor, the
// same for colour and alpha); operators without a blend equivalent copy.
void BlendOf(int op, GLenum& src, GLenum& dst) {
  // The numbers follow cairo_operator_t, and the factors expect premultiplied colours. For 2
  // (over), a source alpha of 0.5 on an opaque target gives 0.5 + 1 * (1 - 0.5) = 1.
  switch (op) {
    case 0: src = GL_ZERO; dst = GL_ZERO; break;
    case 1: src = GL_ONE; dst = GL_ZERO; break;
    case 2: src = GL_ONE; dst = GL_ONE_MINUS_SRC_ALPHA; break;
    case 3: src = GL_DST_ALPHA; dst = GL_ZERO; break;
    case 4: src = GL_ONE_MINUS_DST_ALPHA; dst = GL_ZERO; break;
    case 5: src = GL_DST_ALPHA; dst = GL_ONE_MINUS_SRC_ALPHA; break;
    case 6: src = GL_ZERO; dst = GL_ONE; break;
    case 7: src = GL_ONE_MINUS_DST_ALPHA; dst = GL_ONE; break;
    case 8: src = GL_ZERO; dst = GL_SRC_ALPHA; break;
    case 9: src = GL_ZERO; dst = GL_ONE_MINUS_SRC_ALPHA; break;
    case 10: src = GL_ONE_MINUS_DST_ALPHA; dst = GL_SRC_ALPHA; break;
    case 11: src = GL_ONE_MINUS_DST_ALPHA; dst = GL_ONE_MINUS_SRC_ALPHA; break;
    case 12: src = GL_ONE; dst = GL_ONE; break;
    case 13: src = GL_ONE; dst = GL_SRC_ALPHA_SATURATE; break;
    default: src = GL_ONE; dst = GL_ZERO; break;
  }
}

// The geometric mean of the two axis scales: 2 by 8 gives 4. Callers divide the device tolerance
// by it, so a singular matrix yields a tiny value instead of zero.
double MatrixScale(const cairo_matrix_t& m) {
  const double det = std::fabs(m.xx * m.yy - m.xy * m.yx);
  const double s = std::sqrt(det);
  return s > 1e-12 ? s : 1e-12;
}

// Fonts are compared by address. That works because `fonts` holds a reference to each cached font,
// so its address cannot pass to another font while its glyphs are in the map. Colour is not part
// of the key: the atlas stores coverage alone.
struct GlyphKey {
  cairo_scaled_font_t* font;
  unsigned long index;
  bool operator<(const GlyphKey& o) const {
    return font != o.font ? font < o.font : index < o.index;
  }
};

// Blank glyphs are cached too, with w == 0, so a space is measured once and then skipped.
struct GlyphEntry {
  int x = 0, y = 0, w = 0, h = 0;  // in the atlas; w == 0: nothing to draw
  int originX = 0, originY = 0;    // glyph origin inside its cell
};

}  // namespace

// Holds the GL objects and caches of one context. `alive` is true between a successful Init and
// Shutdown, and the drawing methods return without touching GL when it is false.
struct VectorRenderer::Impl {
  GLuint vao = 0, vbo = 0;
  GLuint constantProgram = 0, paintProgram = 0;
  // One coverage target serves all surfaces. It grows to the largest width and height asked for
  // and is overwritten by each Cover call.
  GLuint coverageFbo = 0, coverageTex = 0, coverageStencil = 0;
  int coverageW = 0, coverageH = 0;
  GLuint atlasTex = 0;
  // Glyph cells are packed in rows: atlasX is the next free column, atlasY the top of the current
  // row and atlasRow its tallest cell.
  int atlasX = 0, atlasY = 0, atlasRow = 0;
  std::map<GlyphKey, GlyphEntry> glyphs;
  std::vector<cairo_scaled_font_t*> fonts;  // references held while their glyphs are cached
  std::map<int32_t, GpuImage> images;
  // Starts at 1 because CreateImage returns 0 for failure.
  int32_t nextImage = 1;
  // The framebuffer bound when Init ran, taken as the window's; it is bound again after work on
  // other framebuffers.
  GLint defaultFramebuffer = 0;
  bool alive = false;
  // Triangle buffer reused between Fill and Stroke calls to save allocations; each clears it
  // before appending.
  std::vector<float> scratch;

  // Uniform locations of constantProgram; `pu` below holds those of paintProgram. A location is
  // valid for its own program alone, so the two must not be mixed.
  struct {
    GLint viewSize, offset, value;
  } cu{};
  struct {
    GLint viewSize, offset, paint, coverage, color, deviceToPattern, linear, radial0, radial1,
        stopCount, stopOffsets, stopColors, opacity, image, imageScale, imageSize, coverageTex,
        clip, alpha;
  } pu{};

  // Replaces the whole buffer store for each draw and leaves vbo bound. The glVertexAttribPointer
  // calls that follow depend on this, as they record the buffer bound at that moment.
  void Upload(const float* data, size_t floats) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), data,
                 GL_STREAM_DRAW);
  }

  // Grows each dimension separately: after 800x600, a request for 400x900 allocates 800x900.
  // Growing leaves coverageFbo bound, so callers bind their own framebuffer afterwards.
  bool EnsureCoverage(int w, int h) {
    if (w <= coverageW && h <= coverageH && coverageFbo) return true;
    w = std::max(w, coverageW);
    h = std::max(h, coverageH);
    if (!coverageFbo) glGenFramebuffers(1, &coverageFbo);
    if (!coverageTex) glGenTextures(1, &coverageTex);
    if (!coverageStencil) glGenRenderbuffers(1, &coverageStencil);
    glBindTexture(GL_TEXTURE_2D, coverageTex);
    // Half floats hold the steps of 1/32 exactly, so 32 samples add up to exactly 1.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, w, h, 0, GL_RED, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, coverageStencil);
    // The 8 stencil bits hold the per-pixel winding count, which therefore works modulo 256.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, coverageFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, coverageTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              coverageStencil);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    coverageW = w;
    coverageH = h;
    return ok;
  }

  // Entries, font references and texture contents go together: a glyph left behind would point at
  // cells that are about to be overwritten, under a font that may be freed.
  void ResetAtlas() {
    glyphs.clear();
    for (cairo_scaled_font_t* f : fonts) cairo_scaled_font_destroy(f);
    fonts.clear();
    atlasX = atlasY = atlasRow = 0;
    glBindTexture(GL_TEXTURE_2D, atlasTex);
    // Also gives the texture its first defined contents, since Init allocates it without data.
    std::vector<uint8_t> zero(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kAtlasSize, kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                    zero.data());
  }
};

VectorRenderer::VectorRenderer() : mImpl(std::make_unique<Impl>()) {}

// Releases cairo references, which needs no GL context. After Shutdown the list is empty, so
// nothing is released twice.
VectorRenderer::~VectorRenderer() {
  // The owner shuts the renderer down while its context is current; without that the objects
  // go with the context.
  for (cairo_scaled_font_t* f : mImpl->fonts) cairo_scaled_font_destroy(f);
  mImpl->fonts.clear();
}

// Needs the context current with the window's framebuffer bound. `alive` is set last, so a failure
// at any step leaves the drawing methods doing nothing, with the reason in mError.
bool VectorRenderer::Init() {
  Impl& d = *mImpl;
  d.constantProgram = Link(kVertex, kConstantFragment, mError);
  if (!d.constantProgram) return false;
  d.paintProgram = Link(kVertex, kPaintFragment, mError);
  if (!d.paintProgram) return false;
  d.cu.viewSize = glGetUniformLocation(d.constantProgram, "uViewSize");
  d.cu.offset = glGetUniformLocation(d.constantProgram, "uOffset");
  d.cu.value = glGetUniformLocation(d.constantProgram, "uValue");
  const GLuint p = d.paintProgram;
  d.pu.viewSize = glGetUniformLocation(p, "uViewSize");
  d.pu.offset = glGetUniformLocation(p, "uOffset");
  d.pu.paint = glGetUniformLocation(p, "uPaint");
  d.pu.coverage = glGetUniformLocation(p, "uCoverage");
  d.pu.color = glGetUniformLocation(p, "uColor");
  d.pu.deviceToPattern = glGetUniformLocation(p, "uDeviceToPattern");
  d.pu.linear = glGetUniformLocation(p, "uLinear");
  d.pu.radial0 = glGetUniformLocation(p, "uRadial0");
  d.pu.radial1 = glGetUniformLocation(p, "uRadial1");
  d.pu.stopCount = glGetUniformLocation(p, "uStopCount");
  d.pu.stopOffsets = glGetUniformLocation(p, "uStopOffsets");
  d.pu.stopColors = glGetUniformLocation(p, "uStopColors");
  d.pu.opacity = glGetUniformLocation(p, "uOpacity");
  d.pu.image = glGetUniformLocation(p, "uImage");
  d.pu.imageScale = glGetUniformLocation(p, "uImageScale");
  d.pu.imageSize = glGetUniformLocation(p, "uImageSize");
  d.pu.coverageTex = glGetUniformLocation(p, "uCoverageTex");
  d.pu.clip = glGetUniformLocation(p, "uClip");
  d.pu.alpha = glGetUniformLocation(p, "uAlpha");
  glGenVertexArrays(1, &d.vao);
  glGenBuffers(1, &d.vbo);
  // A core profile draws nothing without a bound vertex array, and the attribute setup is stored
  // in it.
  glBindVertexArray(d.vao);
  glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
  glGenTextures(1, &d.atlasTex);
  glBindTexture(GL_TEXTURE_2D, d.atlasTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  d.ResetAtlas();
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &d.defaultFramebuffer);
  // Also catches an error left by commands issued before Init, so the context should arrive with
  // none pending.
  if (glGetError() != GL_NO_ERROR) {
    mError = "OpenGL error while setting up the renderer";
    return false;
  }
  d.alive = true;
  return true;
}

// Needs the context current; a second call does nothing. Destroy the surfaces' framebuffers first,
// because once `alive` is false DestroyFramebuffer frees just the struct. Names still 0, such as a
// coverage target never allocated, are ignored by the glDelete calls.
void VectorRenderer::Shutdown() {
  Impl& d = *mImpl;
  if (!d.alive) return;
  d.alive = false;
  for (auto& [id, img] : d.images) glDeleteTextures(1, &img.texture);
  d.images.clear();
  for (cairo_scaled_font_t* f : d.fonts) cairo_scaled_font_destroy(f);
  d.fonts.clear();
  d.glyphs.clear();
  glDeleteTextures(1, &d.atlasTex);
  glDeleteTextures(1, &d.coverageTex);
  glDeleteRenderbuffers(1, &d.coverageStencil);
  glDeleteFramebuffers(1, &d.coverageFbo);
  glDeleteBuffers(1, &d.vbo);
  glDeleteVertexArrays(1, &d.vao);
  glDeleteProgram(d.constantProgram);
  glDeleteProgram(d.paintProgram);
}

// ---------------------------------------------------------------------------------------------
// Framebuffers and images

bool VectorRenderer::CreateFramebuffer(DrawSurface* s) {
  // s->framebuffer is set on success alone. One already there is not released here, so it has to
  // be destroyed beforehand.
  Impl& d = *mImpl;
  if (!d.alive || !s || s->pixelWidth <= 0 || s->pixelHeight <= 0) return false;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  // The renderbuffer limit applies because the coverage target gets a stencil renderbuffer at
  // least this large.
  if (s->pixelWidth > maxSize || s->pixelHeight > maxSize) return false;
  auto* fb = new GpuFramebuffer();
  fb->width = s->pixelWidth;
  fb->height = s->pixelHeight;
  glGenTextures(1, &fb->texture);
  glBindTexture(GL_TEXTURE_2D, fb->texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fb->width, fb->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fb->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb->texture, 0);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                  d.EnsureCoverage(fb->width, fb->height);
  if (!ok) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(d.defaultFramebuffer));
    glDeleteFramebuffers(1, &fb->fbo);
    glDeleteTextures(1, &fb->texture);
    delete fb;
    // Clears the errors of the failed attempt, so that EndFrame does not count them and ReadPixels
    // does not report them as its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    return false;
  }
  // EnsureCoverage may have bound its own framebuffer, so this one is bound again. A texture
  // allocated without data has undefined contents, hence the clear to transparent, with scissoring
  // off because it would limit the clear.
  glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  glViewport(0, 0, fb->width, fb->height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(d.defaultFramebuffer));
  s->framebuffer = fb;
  return true;
}

void VectorRenderer::DestroyFramebuffer(DrawSurface* s) {
  if (!s || !s->framebuffer) return;
  auto* fb = static_cast<GpuFramebuffer*>(s->framebuffer);
  // After Shutdown the struct is still freed, but no GL call is made.
  if (mImpl->alive) {
    glDeleteFramebuffers(1, &fb->fbo);
    glDeleteTextures(1, &fb->texture);
  }
  delete fb;
  s->framebuffer = nullptr;
}

// False once the surface's pixel size has changed since creation, or when the current context does
// not know the texture; the framebuffer then has to be created again.
bool VectorRenderer::FramebufferValid(const DrawSurface* s) {
  if (!s || !s->framebuffer) return false;
  const auto* fb = static_cast<const GpuFramebuffer*>(s->framebuffer);
  return fb->width == s->pixelWidth && fb->height == s->pixelHeight && glIsTexture(fb->texture);
}

// Returns 0 on failure. `stride` is in bytes and the pixels are read as R, G, B, A bytes in memory
// order, whereas ReadPixels delivers BGRA.
int32_t VectorRenderer::CreateImage(const uint32_t* pixels, int w, int h, int stride) {
  Impl& d = *mImpl;
  if (!d.alive || !pixels || w <= 0 || h <= 0 || stride < 4 * w) return 0;
  GpuImage img;
  img.width = w;
  img.height = h;
  glGenTextures(1, &img.texture);
  glBindTexture(GL_TEXTURE_2D, img.texture);
  // OpenGL counts the row length in pixels: a stride of 1040 bytes is 260. It is set back to 0
  // below because it is context state and ResetAtlas uploads rows without padding.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // No filter is set here: SetPaintUniforms sets both before each use, without which the default
  // mipmap filter would leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Ids count upwards and are not given out again on deletion, so a stale id finds nothing instead
  // of another image.
  const int32_t id = d.nextImage++;
  d.images[id] = img;
  return id;
}

void VectorRenderer::UpdateImage(int32_t image, const uint32_t* pixels, int w, int h, int stride) {
  Impl& d = *mImpl;
  auto it = d.images.find(image);
  if (!d.alive || it == d.images.end() || !pixels || stride < 4 * w) return;
  glBindTexture(GL_TEXTURE_2D, it->second.texture);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
  // The texture keeps its size: a larger update is cropped, and a smaller one replaces the top
  // left part. The row length still comes from the caller's stride.
  const int uw = std::min(w, it->second.width), uh = std::min(h, it->second.height);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, uw, uh, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void VectorRenderer::DeleteImage(int32_t image) {
  Impl& d = *mImpl;
  auto it = d.images.find(image);
  if (it == d.images.end()) return;
  if (d.alive) glDeleteTextures(1, &it->second.texture);
  d.images.erase(it);
}

// BGRA with the reversed packed type puts alpha in the top byte of each value on any byte order,
// as cairo's ARGB32 does: opaque red reads 0xFFFF0000. Rows come top first. An error pending from
// earlier commands also makes the result false.
bool VectorRenderer::ReadPixels(const DrawSurface* s, uint32_t* out, int stride) {
  Impl& d = *mImpl;
  if (!d.alive || !s || !s->framebuffer || !out || stride < 4 * s->pixelWidth) return false;
  const auto* fb = static_cast<const GpuFramebuffer*>(s->framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fb->fbo);
  glPixelStorei(GL_PACK_ROW_LENGTH, stride / 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, fb->width, fb->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(d.defaultFramebuffer));
  return glGetError() == GL_NO_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Frames

void VectorRenderer::BeginFrame(DrawContext* c) {
  Impl& d = *mImpl;
  if (!d.alive || !c || !c->target || !c->target->framebuffer) return;
  // Cover, PaintBox and ShowGlyphs set attributes without binding a vertex array themselves, so
  // this one must be bound for the frame.
  glBindVertexArray(d.vao);
}

void VectorRenderer::EndFrame(DrawContext* c, int x, int y, int w, int h) {
  // A target that is not primary keeps its picture in its own texture, ready to be a source.
  // Errors from the frame's draws are gathered here into mErrors instead of being checked per
  // draw.
  Impl& d = *mImpl;
  if (!d.alive || !c || !c->target || !c->target->framebuffer) return;
  auto* fb = static_cast<GpuFramebuffer*>(c->target->framebuffer);
  if (c->target->primary) {
    // The whole frame goes to the window's back buffer (its rows run bottom up).
    glDisable(GL_SCISSOR_TEST);
    // Scissoring clips blits too, which is why it is switched off first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(d.defaultFramebuffer));
    // The destination runs from fb->height to 0, which turns the top-first texture into the
    // window's bottom-up rows. Sizes match, so each pixel is copied once.
    glBlitFramebuffer(0, 0, fb->width, fb->height, 0, fb->height, fb->width, 0,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(d.defaultFramebuffer));
  }
  (void)x;
  (void)y;
  (void)w;
  (void)h;
  while (glGetError() != GL_NO_ERROR) ++mErrors;
}

// ---------------------------------------------------------------------------------------------
// Painting

namespace {

// Null when the context, its target or the target's framebuffer is missing; the public drawing
// methods test this before Cover or PaintBox dereferences it.
GpuFramebuffer* TargetOf(DrawContext* c) {
  return c && c->target ? static_cast<GpuFramebuffer*>(c->target->framebuffer) : nullptr;
}

// Whole pixels, with x1 and y1 just past the last one.
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Pixel box around the triangles, cut to the target and the clip. The margin of 1 leaves room for
// sample offsets of up to half a pixel: x from 10.4 to 20.2 becomes 9..22.
Box Bounds(const std::vector<float>& tri, int w, int h, const DrawState& st) {
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (size_t i = 0; i + 1 < tri.size(); i += 2) {
    if (!std::isfinite(tri[i]) || !std::isfinite(tri[i + 1])) continue;
    minX = std::min(minX, tri[i]);
    maxX = std::max(maxX, tri[i]);
    minY = std::min(minY, tri[i + 1]);
    maxY = std::max(maxY, tri[i + 1]);
  }
  Box b;
  // Still true when no vertex was finite; the default box is empty.
  if (minX > maxX) return b;
  const double x0 = std::max<double>({minX - 1.0, 0.0, std::floor(st.deviceClipX0)});
  const double y0 = std::max<double>({minY - 1.0, 0.0, std::floor(st.deviceClipY0)});
  const double x1 = std::min<double>({maxX + 1.0, static_cast<double>(w), std::ceil(st.deviceClipX1)});
  const double y1 = std::min<double>({maxY + 1.0, static_cast<double>(h), std::ceil(st.deviceClipY1)});
  if (!(x1 > x0) || !(y1 > y0)) return b;
  // Both ends now lie within 0 and the target size, so the conversions to int cannot overflow.
  b.x0 = static_cast<int>(std::floor(x0));
  b.y0 = static_cast<int>(std::floor(y0));
  b.x1 = static_cast<int>(std::ceil(x1));
  b.y1 = static_cast<int>(std::ceil(y1));
  return b;
}

}  // namespace

// Coverage modes of the stencil pass.
enum CoverRule { kRuleWinding = 0, kRuleEvenOdd = 1, kRuleUnion = 2 };

namespace {

// Loads the context's source into the paint program, which must be in use already. The callers set
// coverage, clip and view themselves. When `drawable` comes back false the source has no texture
// and the caller must skip its draw.
void SetPaintUniforms(VectorRenderer* self, DrawContext* c, const auto& pu, std::map<int32_t, GpuImage>& images,
                      double alpha, bool fill, bool& drawable) {
  (void)self;
  drawable = true;
  const DrawGpuSource& src = c->gpuSource;
  const DrawPattern& p = src.pattern;
  cairo_matrix_t inv = src.toDevice;
  // A singular matrix has no inverse; the zero matrix sends each pixel to pattern point (0,0),
  // which gives one uniform colour.
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_scale(&inv, 0, 0);
  // Pattern space = pattern matrix x user space.
  if ((p.kind == kDrawPatternLinear || p.kind == kDrawPatternRadial) && p.transformPending) {
    cairo_matrix_t pm;
    cairo_matrix_init(&pm, p.xx, p.yx, p.xy, p.yy, p.x0, p.y0);
    // cairo applies the first operand first: device to user, then user to pattern. With a device
    // scale of 2 and pattern xx = 0.1, device x = 20 becomes 10 and then 1.
    cairo_matrix_multiply(&inv, &inv, &pm);
  }
  // Column by column, as OpenGL expects when the transpose flag is false.
  const float m3[9] = {static_cast<float>(inv.xx), static_cast<float>(inv.yx), 0.f,
                       static_cast<float>(inv.xy), static_cast<float>(inv.yy), 0.f,
                       static_cast<float>(inv.x0), static_cast<float>(inv.y0), 1.f};
  glUniformMatrix3fv(pu.deviceToPattern, 1, GL_FALSE, m3);
  glUniform1f(pu.opacity, static_cast<float>(src.opacity));
  glUniform1f(pu.alpha, static_cast<float>(alpha));
  switch (p.kind) {
    case kDrawPatternLinear:
    case kDrawPatternRadial: {
      glUniform1i(pu.paint, p.kind == kDrawPatternLinear ? 1 : 2);
      glUniform4f(pu.linear, static_cast<float>(p.lx0), static_cast<float>(p.ly0),
                  static_cast<float>(p.lx1), static_cast<float>(p.ly1));
      glUniform3f(pu.radial0, static_cast<float>(p.cx0), static_cast<float>(p.cy0), static_cast<float>(p.r0));
      glUniform3f(pu.radial1, static_cast<float>(p.cx1), static_cast<float>(p.cy1), static_cast<float>(p.r1));
      // More stops than the program holds are resampled evenly over the gradient.
      std::vector<float> offsets, colors;
      const size_t n = p.stops.size();
      auto add = [&](const ColorStop& s) {
        offsets.push_back(static_cast<float>(s.offset));
        colors.insert(colors.end(), {static_cast<float>(s.r), static_cast<float>(s.g),
                                     static_cast<float>(s.b), static_cast<float>(s.a)});
      };
      if (n <= static_cast<size_t>(kMaxStops)) {
        for (const ColorStop& s : p.stops) add(s);
      } else {
        // Picks by index: with 191 stops, i * 190 / 95 takes stops 0, 2, 4 up to 190, so the first
        // and last are kept.
        for (int i = 0; i < kMaxStops; ++i) add(p.stops[i * (n - 1) / (kMaxStops - 1)]);
      }
      glUniform1i(pu.stopCount, static_cast<GLint>(offsets.size()));
      if (!offsets.empty()) {
        glUniform1fv(pu.stopOffsets, static_cast<GLsizei>(offsets.size()), offsets.data());
        glUniform4fv(pu.stopColors, static_cast<GLsizei>(offsets.size()), colors.data());
      }
      break;
    }
    case kDrawPatternSurface: {
      DrawSurface* s = p.surface;
      GLuint tex = 0;
      int tw = 0, th = 0;
      double scale = 1;
      if (s && s->kind == kDrawSurfaceGLPixels) {
        auto it = images.find(s->nvgImage);
        if (it != images.end()) {
          tex = it->second.texture;
          tw = it->second.width;
          th = it->second.height;
        }
        // The two kinds of surface use `scale` in opposite directions: with a scale of 2, a
        // pattern unit is half a texel in an image but two texels in a framebuffer.
        scale = s->scale != 0 ? 1.0 / s->scale : 1.0;
      } else if (s && s->framebuffer && s != c->target) {
        // The target itself is excluded by the condition above, because reading a texture while
        // drawing into it is undefined in OpenGL.
        const auto* fb = static_cast<const GpuFramebuffer*>(s->framebuffer);
        tex = fb->texture;
        tw = fb->width;
        th = fb->height;
        scale = s->scale > 0 ? s->scale : 1.0;
      }
      if (!tex) {
        drawable = false;
        return;
      }
      glUniform1i(pu.paint, 3);
      // Unit 0 is kept for the coverage texture or the atlas. It is made active again afterwards,
      // since the other binds in this code do not choose a unit.
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, tex);
      // Filtering belongs to the texture, which another surface may have used with a different
      // `smooth`, so it is set on each use.
      const GLint filter = s->smooth ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(pu.image, 1);
      glUniform2f(pu.imageScale, static_cast<float>(scale), static_cast<float>(scale));
      glUniform2f(pu.imageSize, static_cast<float>(tw), static_cast<float>(th));
      // A surface fill paints with the state's opacity; strokes paint it as it is.
      if (!fill) glUniform1f(pu.opacity, 1.f);
      break;
    }
    default: {
      // Premultiplied here: red at alpha 0.5 is sent as (0.5, 0, 0, 0.5). The shader applies
      // uOpacity to gradients and images but not to this colour.
      const double a = src.color[3];
      glUniform1i(pu.paint, 0);
      glUniform4f(pu.color, static_cast<float>(src.color[0] * a), static_cast<float>(src.color[1] * a),
                  static_cast<float>(src.color[2] * a), static_cast<float>(a));
      break;
    }
  }
}

}  // namespace

static void Cover(VectorRenderer* self, VectorRenderer::Impl& d, DrawContext* c,
                  const std::vector<float>& tri, int rule, bool antialias, double alpha, bool fill);
static void PaintBox(VectorRenderer* self, VectorRenderer::Impl& d, DrawContext* c, double x0, double y0,
                     double x1, double y1, bool antialias, double alpha, bool fill);

// Copies the path, so it stays in c->cairo. Points are in user units, hence the tolerance divided
// by the scale: 0.1 device pixels at scale 2 is 0.05 units. A failed copy flattens to nothing.
void VectorRenderer::Fill(DrawContext* c, double alpha) {
  Impl& d = *mImpl;
  if (!d.alive || !TargetOf(c) || !c->cairo) return;
  cairo_matrix_t m;
  c->GetDeviceMatrix(m);
  cairo_path_t* path = cairo_copy_path(c->cairo);
  const std::vector<Polyline> lines = FlattenPath(path, kTolerance / MatrixScale(m));
  cairo_path_destroy(path);
  const bool antialias = cairo_get_antialias(c->cairo) != CAIRO_ANTIALIAS_NONE;
  double x0, y0, x1, y1;
  // One rectangle fills alike under both fill rules, so the rule is not read on this route.
  if (AxisAlignedBox(lines, m, x0, y0, x1, y1)) {
    PaintBox(this, d, c, x0, y0, x1, y1, antialias, alpha, true);
    return;
  }
  d.scratch.clear();
  AppendFillFans(lines, d.scratch, m);
  const int rule = cairo_get_fill_rule(c->cairo) == CAIRO_FILL_RULE_EVEN_ODD ? kRuleEvenOdd : kRuleWinding;
  Cover(this, d, c, d.scratch, rule, cairo_get_antialias(c->cairo) != CAIRO_ANTIALIAS_NONE, alpha, true);
}

// Width, miter limit and tolerance are all in user units, as the outline is built before the
// transform. Passing false for `fill` makes a surface source ignore the state's opacity.
void VectorRenderer::Stroke(DrawContext* c) {
  Impl& d = *mImpl;
  if (!d.alive || !TargetOf(c) || !c->cairo) return;
  cairo_matrix_t m;
  c->GetDeviceMatrix(m);
  const double tol = kTolerance / MatrixScale(m);
  cairo_path_t* path = cairo_copy_path(c->cairo);
  const std::vector<Polyline> lines = FlattenPath(path, tol);
  cairo_path_destroy(path);
  StrokeStyle st;
  st.width = cairo_get_line_width(c->cairo);
  st.cap = cairo_get_line_cap(c->cairo) == CAIRO_LINE_CAP_ROUND    ? 1
           : cairo_get_line_cap(c->cairo) == CAIRO_LINE_CAP_SQUARE ? 2
                                                                    : 0;
  st.join = cairo_get_line_join(c->cairo) == CAIRO_LINE_JOIN_ROUND   ? 1
            : cairo_get_line_join(c->cairo) == CAIRO_LINE_JOIN_BEVEL ? 2
                                                                      : 0;
  st.miterLimit = cairo_get_miter_limit(c->cairo);
  const bool antialias = cairo_get_antialias(c->cairo) != CAIRO_ANTIALIAS_NONE;
  double x0, y0, x1, y1;
  if (AxisAlignedStrokeBox(lines, st, m, x0, y0, x1, y1)) {
    PaintBox(this, d, c, x0, y0, x1, y1, antialias, 1.0, false);
    return;
  }
  d.scratch.clear();
  AppendStrokePieces(lines, st, tol, d.scratch, m);
  // Overlapping pieces need the union rule whatever fill rule the context has.
  Cover(this, d, c, d.scratch, kRuleUnion, cairo_get_antialias(c->cairo) != CAIRO_ANTIALIAS_NONE, 1.0,
        false);
}

static void Cover(VectorRenderer* self, VectorRenderer::Impl& d, DrawContext* c,
                  const std::vector<float>& tri, int rule, bool antialias, double alpha, bool fill) {
  // Six floats make one triangle. The negated test also stops a NaN alpha.
  if (tri.size() < 6 || !(alpha > 0)) return;
  GpuFramebuffer* fb = TargetOf(c);
  const DrawState& st = c->Top();
  const Box box = Bounds(tri, fb->width, fb->height, st);
  if (box.Empty()) return;
  const float view[2] = {static_cast<float>(fb->width), static_cast<float>(fb->height)};

  // 1. Coverage: per sample offset, stencil the winding, then add 1/n where the rule passes.
  glBindFramebuffer(GL_FRAMEBUFFER, d.coverageFbo);
  // The viewport has the target's size even where the coverage texture is larger, so a pixel has
  // the same coordinates in both passes and the shader can fetch coverage by gl_FragCoord.
  glViewport(0, 0, fb->width, fb->height);
  glEnable(GL_SCISSOR_TEST);
  // Limits the clear and all following draws to the box, and stays on through the paint pass.
  glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  glClearColor(0, 0, 0, 0);
  glClearStencil(0);
  // Clearing obeys the stencil and colour masks, so both are opened first.
  glStencilMask(0xff);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glUseProgram(d.constantProgram);
  glUniform2fv(d.cu.viewSize, 1, view);
  auto quadOf = [](float x0, float y0, float x1, float y1, float* q) {
    const float v[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
    std::memcpy(q, v, sizeof v);
  };
  // Geometry, the cover quad and the paint quad share one buffer. The cover quad is the clip
  // box itself (within the bounds), sampled like the path: a sample counts when it lies in
  // both, so a path edge on a clip edge is covered by their intersection, as cairo does.
  std::vector<float> verts(tri.size() + 24);
  // The buffer holds the path's triCount vertices, then 6 for the cover quad and 6 for the paint
  // quad; the extra 24 floats are those two. The draws below start at 0, triCount and triCount +
  // 6.
  std::memcpy(verts.data(), tri.data(), tri.size() * sizeof(float));
  quadOf(static_cast<float>(std::max<double>(box.x0, st.deviceClipX0)),
         static_cast<float>(std::max<double>(box.y0, st.deviceClipY0)),
         static_cast<float>(std::min<double>(box.x1, st.deviceClipX1)),
         static_cast<float>(std::min<double>(box.y1, st.deviceClipY1)), verts.data() + tri.size());
  // Whole pixels, unlike the cover quad, so that partly covered edge pixels are painted too.
  quadOf(static_cast<float>(box.x0), static_cast<float>(box.y0), static_cast<float>(box.x1),
         static_cast<float>(box.y1), verts.data() + tri.size() + 12);
  d.Upload(verts.data(), verts.size());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDisableVertexAttribArray(1);
  glVertexAttrib2f(1, 0.f, 0.f);
  const GLsizei triCount = static_cast<GLsizei>(tri.size() / 2);
  // Without anti-aliasing one sample at the pixel centre decides, and it adds the full value of 1.
  const int samples = antialias ? kSamples : 1;
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_ONE, GL_ONE);
  glUniform1f(d.cu.value, 1.0f / static_cast<float>(samples));
  for (int i = 0; i < samples; ++i) {
    float ox = 0, oy = 0;
    if (samples > 1) {
      // The geometry moves and the sample stays at the pixel centre. ox runs from 0.484 down to
      // -0.484. For a shape whose left edge is at x = 10.25, pixel 10 passes when ox < 0.25, which
      // holds for i from 8 to 31: 24 of 32 samples, a coverage of 0.75.
      ox = 0.5f - (static_cast<float>(i) + 0.5f) / kSamples;
      oy = 0.5f - (static_cast<float>((i * kSampleStep) % kSamples) + 0.5f) / kSamples;
    }
    glUniform2f(d.cu.offset, ox, oy);
    // The triangles change the stencil alone; colour is written by the quad that follows.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    if (rule == kRuleWinding) {
      // Opposite directions cancel to 0. Wrapping matters because the count may dip below 0 before
      // later triangles raise it; a clamped decrement would lose that.
      glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
      glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    } else if (rule == kRuleEvenOdd) {
      // Each triangle flips all the bits, so bit 0 tells whether the count is odd, and the test
      // below looks at that bit alone.
      glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    } else {
      // Stops at 255, so many overlapping pieces cannot wrap round to 0 and punch a hole.
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    }
    glDrawArrays(GL_TRIANGLES, 0, triCount);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (rule == kRuleEvenOdd)
      glStencilFunc(GL_NOTEQUAL, 0, 0x01);
    else
      glStencilFunc(GL_NOTEQUAL, 0, 0xff);
    // Zero on each outcome, pass or fail, so the pixels this quad touches are cleared for the next
    // sample in the same draw.
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    glDrawArrays(GL_TRIANGLES, triCount, 6);
  }
  glDisable(GL_STENCIL_TEST);

  // 2. Paint the source through the coverage onto the target.
  glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  glViewport(0, 0, fb->width, fb->height);
  glUseProgram(d.paintProgram);
  glUniform2fv(d.pu.viewSize, 1, view);
  glUniform2f(d.pu.offset, 0.f, 0.f);
  glUniform1i(d.pu.coverage, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, d.coverageTex);
  glUniform1i(d.pu.coverageTex, 0);
  glUniform4f(d.pu.clip, -1e7f, -1e7f, 1e7f, 1e7f);  // the coverage holds the clip already
  bool drawable = true;
  // Comes after glUseProgram, since uniforms go to the program in use.
  SetPaintUniforms(self, c, d.pu, d.images, alpha, fill, drawable);
  if (drawable) {
    GLenum sf, df;
    BlendOf(st.op, sf, df);
    glBlendFuncSeparate(sf, df, sf, df);
    glDrawArrays(GL_TRIANGLES, triCount + 6, 6);
  }
  // PaintBox and ShowGlyphs do not set scissoring, so leaving it on would cut their drawing to
  // this box.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}

// A box along the device axes covers each pixel by their overlap: the paint pass computes it
// exactly (as it does for the clip box), with no coverage passes.
static void PaintBox(VectorRenderer* self, VectorRenderer::Impl& d, DrawContext* c, double x0, double y0,
                     double x1, double y1, bool antialias, double alpha, bool fill) {
  if (!(alpha > 0)) return;
  GpuFramebuffer* fb = TargetOf(c);
  const DrawState& st = c->Top();
  if (!antialias) {
    // Without anti-aliasing a pixel is in when its centre is.
    x0 = std::round(x0);
    // A box from 10.4 to 12.6 becomes 10 to 13: the centres 10.5, 11.5 and 12.5 all lie inside the
    // original.
    y0 = std::round(y0);
    x1 = std::round(x1);
    y1 = std::round(y1);
  }
  const double cx0 = std::max(x0, st.deviceClipX0), cy0 = std::max(y0, st.deviceClipY0);
  const double cx1 = std::min(x1, st.deviceClipX1), cy1 = std::min(y1, st.deviceClipY1);
  // The quad spans each touched pixel and the shader scales it by overlap. A box from 10.25 to
  // 20.5 draws pixels 10 to 20, with 0.75 on the first and 0.5 on the last.
  const double bx0 = std::max(0.0, std::floor(cx0)), by0 = std::max(0.0, std::floor(cy0));
  const double bx1 = std::min<double>(fb->width, std::ceil(cx1)), by1 = std::min<double>(fb->height, std::ceil(cy1));
  if (!(bx1 > bx0) || !(by1 > by0)) return;
  const float q[12] = {static_cast<float>(bx0), static_cast<float>(by0), static_cast<float>(bx1),
                       static_cast<float>(by0), static_cast<float>(bx1), static_cast<float>(by1),
                       static_cast<float>(bx0), static_cast<float>(by0), static_cast<float>(bx1),
                       static_cast<float>(by1), static_cast<float>(bx0), static_cast<float>(by1)};
  glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  glViewport(0, 0, fb->width, fb->height);
  glUseProgram(d.paintProgram);
  const float view[2] = {static_cast<float>(fb->width), static_cast<float>(fb->height)};
  glUniform2fv(d.pu.viewSize, 1, view);
  glUniform2f(d.pu.offset, 0.f, 0.f);
  glUniform1i(d.pu.coverage, 0);
  // The clip uniform carries the box already cut to the clip, so one overlap calculation covers
  // both.
  glUniform4f(d.pu.clip, static_cast<float>(cx0), static_cast<float>(cy0), static_cast<float>(cx1),
              static_cast<float>(cy1));
  bool drawable = true;
  SetPaintUniforms(self, c, d.pu, d.images, alpha, fill, drawable);
  // Blending is not enabled yet, so there is nothing to undo.
  if (!drawable) return;
  d.Upload(q, 12);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDisableVertexAttribArray(1);
  glEnable(GL_BLEND);
  GLenum sf, df;
  BlendOf(st.op, sf, df);
  glBlendFuncSeparate(sf, df, sf, df);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------------
// Text

void VectorRenderer::ShowGlyphs(DrawContext* c, const cairo_glyph_t* glyphs, int count) {
  // Looks up or rasterises each glyph, collects one textured quad per visible glyph and draws the
  // run in a single call. Positions are rounded to whole pixels, so one bitmap serves a glyph
  // wherever it appears.
  Impl& d = *mImpl;
  GpuFramebuffer* fb = TargetOf(c);
  if (!d.alive || !fb || !c->cairo || count <= 0) return;
  // Borrowed from the cairo context; a reference of our own is taken below, when a glyph of this
  // font is first cached.
  cairo_scaled_font_t* sf = cairo_get_scaled_font(c->cairo);
  if (cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_t m;
  c->GetDeviceMatrix(m);
  cairo_matrix_t linear = m;
  // Without translation, glyph size and bitmap do not depend on where the text stands.
  linear.x0 = linear.y0 = 0;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(c->cairo, options);
  cairo_matrix_t fontMatrix;
  cairo_get_font_matrix(c->cairo, &fontMatrix);

  std::vector<float> verts;
  verts.reserve(static_cast<size_t>(count) * 24);
  // The second pass runs only if the first found the cache full. Quads gathered before the reset
  // point at erased cells, so the list is cleared and the run starts over. If the run alone fills
  // the atlas, the second pass keeps the glyphs placed so far.
  for (int pass = 0; pass < 2; ++pass) {
    verts.clear();
    bool full = false;
    for (int i = 0; i < count; ++i) {
      GlyphKey key{sf, glyphs[i].index};
      auto it = d.glyphs.find(key);
      if (it == d.glyphs.end()) {
        // Rasterise the glyph as cairo does on an image: origin on a whole pixel.
        cairo_glyph_t g = {glyphs[i].index, 0, 0};
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(sf, &g, 1, &ext);
        double bx0 = DBL_MAX, by0 = DBL_MAX, bx1 = -DBL_MAX, by1 = -DBL_MAX;
        const double xs[2] = {ext.x_bearing, ext.x_bearing + ext.width};
        const double ys[2] = {ext.y_bearing, ext.y_bearing + ext.height};
        // All four corners are transformed, because under rotation any of them may be the
        // outermost.
        for (double px : xs)
          for (double py : ys) {
            double x = px, y = py;
            cairo_matrix_transform_point(&linear, &x, &y);
            bx0 = std::min(bx0, x);
            by0 = std::min(by0, y);
            bx1 = std::max(bx1, x);
            by1 = std::max(by1, y);
          }
        GlyphEntry e;
        if (ext.width > 0 && ext.height > 0) {
          // Leaves two empty pixels round the glyph. With bx0 = -0.3 and bx1 = 7.2 the origin sits
          // at column 3 and the cell is 8 + 3 + 2 = 13 wide.
          e.originX = 2 - static_cast<int>(std::floor(bx0));
          e.originY = 2 - static_cast<int>(std::floor(by0));
          e.w = static_cast<int>(std::ceil(bx1)) + e.originX + 2;
          e.h = static_cast<int>(std::ceil(by1)) + e.originY + 2;
          if (e.w > kAtlasSize || e.h > kAtlasSize) {
            e.w = 0;  // larger than the atlas: not drawn
          } else {
            // No room left in this row: the next one starts below its tallest cell.
            if (d.atlasX + e.w > kAtlasSize) {
              d.atlasX = 0;
              d.atlasY += d.atlasRow;
              d.atlasRow = 0;
            }
            if (d.atlasY + e.h > kAtlasSize) {
              full = true;
              break;
            }
            e.x = d.atlasX;
            e.y = d.atlasY;
            d.atlasX += e.w;
            d.atlasRow = std::max(d.atlasRow, e.h);
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_A8, e.w, e.h);
            cairo_t* cr = cairo_create(img);
            cairo_set_font_face(cr, cairo_scaled_font_get_font_face(sf));
            cairo_set_font_matrix(cr, &fontMatrix);
            cairo_set_font_options(cr, options);
            // Puts the glyph's origin at originX, originY of the cell, the point that is later set
            // on the rounded text position.
            cairo_matrix_t place = linear;
            place.x0 = e.originX;
            place.y0 = e.originY;
            cairo_set_matrix(cr, &place);
            cairo_set_scaled_font(cr, sf);
            cairo_show_glyphs(cr, &g, 1);
            cairo_destroy(cr);
            // Pending drawing has to reach the image before its bytes are read.
            cairo_surface_flush(img);
            glBindTexture(GL_TEXTURE_2D, d.atlasTex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // One byte per pixel, so cairo's byte stride is the row length as it stands; a 13
            // pixel row is padded to 16.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, cairo_image_surface_get_stride(img));
            glTexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, e.w, e.h, GL_RED, GL_UNSIGNED_BYTE,
                            cairo_image_surface_get_data(img));
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            cairo_surface_destroy(img);
          }
        }
        // The reference is taken before the entry is stored, so the map holds no key whose font
        // could be freed.
        if (std::find(d.fonts.begin(), d.fonts.end(), sf) == d.fonts.end()) {
          // Fonts are held while their glyphs are cached; many sizes start the cache afresh.
          if (d.fonts.size() >= 256) {
            full = true;
            break;
          }
          d.fonts.push_back(cairo_scaled_font_reference(sf));
        }
        it = d.glyphs.emplace(key, e).first;
      }
      const GlyphEntry& e = it->second;
      if (e.w == 0) continue;
      double px = glyphs[i].x, py = glyphs[i].y;
      cairo_matrix_transform_point(&m, &px, &py);
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      // With px = 20.6 and originX = 3 the quad starts at 21 - 3 = 18. Whole pixels make texels
      // and pixels coincide, which nearest filtering needs to copy the bitmap unchanged.
      const float x0 = static_cast<float>(std::floor(px + 0.5) - e.originX);
      const float y0 = static_cast<float>(std::floor(py + 0.5) - e.originY);
      const float x1 = x0 + static_cast<float>(e.w), y1 = y0 + static_cast<float>(e.h);
      const float u0 = static_cast<float>(e.x) / kAtlasSize, v0 = static_cast<float>(e.y) / kAtlasSize;
      const float u1 = static_cast<float>(e.x + e.w) / kAtlasSize;
      const float v1 = static_cast<float>(e.y + e.h) / kAtlasSize;
      const float q[24] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                           x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
      verts.insert(verts.end(), q, q + 24);
    }
    if (full && pass == 0) {
      // The atlas is full: start it afresh and draw the whole run again from it.
      d.ResetAtlas();
      continue;
    }
    break;
  }
  cairo_font_options_destroy(options);
  // A run of blanks ends here without a draw.
  if (verts.empty()) return;

  const DrawState& st = c->Top();
  glBindFramebuffer(GL_FRAMEBUFFER, fb->fbo);
  glViewport(0, 0, fb->width, fb->height);
  glUseProgram(d.paintProgram);
  const float view[2] = {static_cast<float>(fb->width), static_cast<float>(fb->height)};
  glUniform2fv(d.pu.viewSize, 1, view);
  glUniform2f(d.pu.offset, 0.f, 0.f);
  glUniform1i(d.pu.coverage, 2);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, d.atlasTex);
  glUniform1i(d.pu.coverageTex, 0);
  // There is no coverage pass for text, so the shader applies the clip. Limiting it to 1e7 keeps
  // an unbounded clip finite in the shader's subtraction.
  glUniform4f(d.pu.clip, static_cast<float>(std::max(st.deviceClipX0, -1e7)),
              static_cast<float>(std::max(st.deviceClipY0, -1e7)),
              static_cast<float>(std::min(st.deviceClipX1, 1e7)),
              static_cast<float>(std::min(st.deviceClipY1, 1e7)));
  bool drawable = true;
  SetPaintUniforms(this, c, d.pu, d.images, 1.0, false, drawable);
  if (!drawable) return;
  // The upload binds vbo, which must happen before the attribute pointers are set.
  d.Upload(verts.data(), verts.size());
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  // Each vertex is 16 bytes: position first, atlas coordinates from byte 8.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnable(GL_BLEND);
  GLenum sfac, dfac;
  BlendOf(st.op, sfac, dfac);
  glBlendFuncSeparate(sfac, dfac, sfac, dfac);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 4));
  glDisable(GL_BLEND);
  glDisableVertexAttribArray(1);
}
