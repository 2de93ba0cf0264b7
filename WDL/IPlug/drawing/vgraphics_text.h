#pragma once
// The text engine of the GUI and of the exports: registers fonts with a DrawContext, measures
// text and fonts, places a line in a rectangle by alignment, wraps text into lines and draws
// single lines and wrapped blocks. On cairo, text is drawn run by run with font fallback: a run
// the current font cannot render goes to the font's fallbacks; a character no font has is drawn
// as the primary font's replacement box and the rest of the text is still drawn. Each run is
// converted to glyphs once, and the fallback that has a character is remembered in the context's
// font cache, so the fallbacks are searched for a character only the first time it is drawn.
//
// A line is font size x 1.215 high; wrapped lines are spaced by that height times the line
// spacing (1.2 unless changed). Every operation runs on the thread that owns the DrawContext
// (the GUI thread, or an export's thread); none of them blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"

class DrawContext;
class IGraphics;

struct TextExtents {
  double xBearing = 0, yBearing = 0, width = 0, height = 0, xAdvance = 0, yAdvance = 0;
};

struct FontExtents {
  double ascent = 0, descent = 0, height = 0, maxXAdvance = 0, maxYAdvance = 0;
};

// Returns true when every byte of 0x80 or more starts a complete, well-formed sequence
// (110xxxxx + 1, 1110xxxx + 2, 11110xxx + 3 continuation bytes 0x80..0xBF) and no encoded
// surrogate (0xED followed by 0xA0..0xBF) occurs. Any thread.
bool IsValidUtf8(const char* text, size_t length);
inline bool IsValidUtf8(const std::string& text) { return IsValidUtf8(text.data(), text.size()); }

// Returns the byte length of the UTF-8 character starting at text[pos] (1 for a stray byte),
// never more than the bytes that remain. Any thread.
size_t Utf8CharLength(const std::string& text, size_t pos);

// One line of text as ShowText draws it: the text, its measured (ink) width and the rectangle
// it was laid out in, both in the user units of the drawing.
struct DrawnTextLine {
  std::string text;
  double width = 0;
  Rect rect;
};
// Installs the function told of every line of text drawn from now on (none: nullptr), for tests
// that hold each drawn text against its rectangle. GUI thread; costs nothing while unset.
using DrawnTextObserver = void (*)(void* user, const DrawnTextLine& line);
void SetDrawnTextObserver(DrawnTextObserver observer, void* user);
// Whether an observer is installed: kept pictures are then drawn afresh, so that it is told of
// their text too.
bool DrawnTextObserved();

class vgraphics_text {
 public:
  // Defaults: line spacing 1.2, aligns centre, no font, size 10. owner may be none.
  explicit vgraphics_text(IGraphics* owner = nullptr);
  ~vgraphics_text();
  vgraphics_text(const vgraphics_text&) = delete;
  vgraphics_text& operator=(const vgraphics_text&) = delete;

  // ---- Font registration (with the context's font cache) ----

  // Returns true when the font is already registered with the context or was found among the
  // carried fonts and registered.
  bool LoadFontResource(DrawContext* context, const char* name);
  // Returns true when the font is registered (data borrowed: it must outlive the context).
  bool AddFontFromMemory(DrawContext* context, const char* name, const void* data, int size);
  // Returns true when the font file at path is registered under name.
  bool AddFontFromFile(DrawContext* context, const char* name, const char* path);
  // Links fallback to the registered base font (adding the fallback from data, from the file
  // `resourceOrPath`, or from the carried fonts when neither is given). False when the base font
  // is not registered or the fallback cannot be made.
  bool AddFallbackFont(DrawContext* context, const char* base, const char* fallback,
                       const void* data, int size, const char* resourceOrPath);

  // ---- Font state ----

  // Returns false without a font (id -1 or beyond the context's cache); else selects it.
  bool ApplyFont(DrawContext* context);
  // Sets the back end's font size and the stored size.
  void SetFontSize(DrawContext* context, double size);
  // Measures one line (zeros without a font or context).
  void TextExtents(DrawContext* context, const std::string& text, ::TextExtents& out);
  // Metrics of the current font; height = size x 1.215.
  void FontExtents(DrawContext* context, ::FontExtents& out);

  // ---- Lines ----

  // Stores rect and both aligns and computes the drawing position of source's text.
  void Layout(DrawContext* context, vgraphics_text& source, const Rect& rect, int hAlign,
              int vAlign);
  // Draws source's text at the position of the last Layout (nothing for an empty text).
  void ShowText(DrawContext* context, vgraphics_text& source);
  // One line of text in rect (shortened with "..." when the fit flag is set).
  void DrawText(DrawContext* context, const std::string& text, double size, const Color& color,
                const Rect& rect, int hAlign, int vAlign);
  // Returns text when it fits width, else the longest prefix (cut at a character boundary)
  // followed by "..." that fits, an empty text when not even one character with "..." fits.
  std::string FitWithEllipsis(DrawContext* context, const std::string& text, double width);

  // ---- Wrapped blocks ----

  // Fills the lines with text wrapped to rect's width (cached by text, rect, font and size).
  void WrapLines(DrawContext* context, const std::string& text, const Rect& rect);
  // width = text-extents width of source's text, height = size x 1.215 (zeros without a font).
  void MeasureLine(DrawContext* context, vgraphics_text& source, double size, double& width,
                   double& height);
  // Wraps text into rect; count lines, height = count x size x 1.215 x line spacing, width =
  // the widest line.
  void MeasureWrapped(DrawContext* context, const std::string& text, double size, const Rect& rect,
                      double& width, double& height, int& lineCount);
  // The area the wrapped lines occupy (union of the line spans).
  void MeasureWrappedArea(DrawContext* context, const std::string& text, double size,
                          const Rect& rect, int hAlign, int placement, Rect& out);
  // Draws the current lines into the wrap rect with the block align and placement.
  void DrawLines(DrawContext* context);
  // Wraps and draws (placement 0 top, 1 middle, 2 bottom).
  void DrawTextWrapped(DrawContext* context, const std::string& text, double size,
                       const Color& color, const Rect& rect, int hAlign, int placement);

  // ---- Fields ----

  const std::string& GetText() const { return mText; }
  void SetText(const std::string& text) { mText = text; }
  const std::string& GetWrappedText() const { return mWrappedText; }
  void SetWrappedText(const std::string& text) { mWrappedText = text; }
  const std::vector<std::string>& GetLines() const { return mLines; }
  const Rect& GetLayoutRect() const { return mLayoutRect; }
  const Rect& GetWrapRect() const { return mWrapRect; }
  void SetWrapRect(const Rect& rect) { mWrapRect = rect; }
  const Rect& GetUsedArea() const { return mUsedArea; }
  double GetLineSpacing() const { return mLineSpacing; }
  void SetLineSpacing(double spacing) { mLineSpacing = spacing; }
  int GetHAlign() const { return mHAlign; }
  int GetVAlign() const { return mVAlign; }
  int GetBlockHAlign() const { return mBlockHAlign; }
  int GetBlockPlacement() const { return mBlockPlacement; }
  void SetBlockAlign(int hAlign, int placement) {
    mBlockHAlign = hAlign;
    mBlockPlacement = placement;
  }
  const ::TextExtents& GetTextExtentsRecord() const { return *mTextExtents; }
  const ::FontExtents& GetFontExtentsRecord() const { return *mFontExtents; }
  double GetX() const { return mX; }
  double GetY() const { return mY; }
  int GetFontId() const { return mFontId; }
  void SetFontId(int id) { mFontId = id; }
  double GetFontSize() const { return mFontSize; }
  bool GetSnap() const { return mSnap; }
  void SetSnap(bool snap) { mSnap = snap; }
  bool GetFit() const { return mFit; }
  void SetFit(bool fit) { mFit = fit; }
  IGraphics* GetTextOwner() const { return mTextOwner; }
  void SetTextOwner(IGraphics* owner) { mTextOwner = owner; }

 protected:
  std::string mText;
  std::string mWrappedText;
  std::vector<std::string> mLines;
  Rect mLayoutRect;
  Rect mWrapRect;
  Rect mUsedArea;
  double mLineSpacing = 1.2;
  int32_t mHAlign = 1;
  int32_t mVAlign = 1;
  int32_t mBlockHAlign = 1;
  int32_t mBlockPlacement = 1;
  std::unique_ptr<::TextExtents> mTextExtents;
  std::unique_ptr<::FontExtents> mFontExtents;
  double mX = 0;
  double mY = 0;
  int32_t mFontId = -1;
  double mFontSize = 10;
  bool mSnap = false;
  bool mFit = false;
  IGraphics* mTextOwner = nullptr;

 private:
  // Font and size of the last wrap: part of the wrap cache's key, so that the same text in the
  // same rect is wrapped again at another size or in another font.
  int32_t mWrapFontId = -1;
  double mWrapFontSize = -1;
  // Measures (out != nullptr) or draws text with the primary font and its fallbacks.
  void RunFallback(DrawContext* context, const std::string& text, ::TextExtents* out);
  void ShowSnapped(DrawContext* context, const std::string& text);
  // Applies the font and size, wraps text into rect and stores the block's rect, text and
  // alignments for DrawLines. False (nothing changed) when the font cannot be applied.
  bool PrepareWrappedBlock(DrawContext* context, const std::string& text, double size,
                           const Rect& rect, int hAlign, int placement);
};
