#pragma once
// The platform-independent GUI object of one plug-in instance. It owns the controls, the trees
// of control groups and the font table, keeps the list of registered animations and the current
// drawing transform, and runs the two halves of every GUI frame: CollectDirtyRect (called by the
// window's 6 ms timer: ticks controls and animations, reports the pixel region to repaint) and
// DrawDirty (called when the window paints: grows that region over touching controls and draws
// every control that meets it). It turns window mouse and key events into calls on the right
// control and keeps parameter values and control values in step.
//
// The class is abstract: the platform window (and the headless painter used by the command-line
// tool and the tests) derive from it and supply the window, timer, text entry, dialogs, fonts and
// the other platform services through the virtual operations below. The whole GUI is built
// before any window exists, without a display server.
//
// Coordinates: controls, groups, drawing and mouse positions given to controls are GUI units;
// the window works in pixels. Pixels = GUI units x GUI scale x screen scale.
//
// Threads: GUI thread only; no lock. Parameter values reach the plug-in through the plug-in base,
// whose parameter store is atomic.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WDL/IPlug/gui/IControl.h"
#include "WDL/IPlug/plugin/IPlugEditor.h"
#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/util/WDL_String.h"

class IPlugBase;
class ControlGroup;
class AnimationNode;
class DrawContext;
class DrawSurface;
class WindowRenderTarget;
class GLContext;
class PlatformFont;
class vgraphics_text;
struct StrokeOptions;
struct FillOptions;

// One font name known to the GUI (the font table of the drawing API).
struct FontEntry {
  std::string name;                 // the name drawing code asks for, e.g. "OpenSans-SemiBold"
  std::string path;                 // file path when added from a file, else empty
  bool fromMemory = false;
  const void* data = nullptr;       // borrowed font bytes (must outlive the GUI)
  int32_t size = 0;                 // byte count of data
  bool fallbackOnly = false;        // registered only as another font's fallback
  std::vector<std::string> fallbacks;  // names of other entries, in the order added
};

// Callbacks of the platform choosers.
using FileChooserCallback = std::function<void(const WDL_String& fileName, const WDL_String& folder)>;
using ColorChooserCallback = std::function<void(const Color& color)>;

class IGraphics : public IPlugEditor {
public:
  // Defaults everywhere; plug is the owner (may be null in tests). GUI thread.
  explicit IGraphics(IPlugBase* plug);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Virtual operations, in slot order (platform services) ----

  // The window's render target; none in the base.
  virtual WindowRenderTarget* GetRenderTarget() { return nullptr; }
  // A query nothing calls.
  virtual bool ReservedQuery() { return false; }
  // Shows a message box (text and caption UTF-8); callback (may be empty) gets the answer.
  // While a message-box control is registered and its use is switched on, the four values go to
  // that control's ShowMessageBox (the in-window box answers later, on the GUI thread);
  // otherwise to the platform's box (ShowPlatformMessageBox). Every window shares this routing.
  virtual void ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                              MessageBoxCallback callback);
  // Opens an in-window text entry over rect (GUI units) for control; the committed text is
  // delivered to control->OnTextEntryCompleted on a later tick.
  virtual void CreateTextEntry(IControl* control, const TextStyle& style, const Rect& rect,
                               int maxLength, const char* text) = 0;
  // Platform font services (owned by the caller; none on failure).
  virtual PlatformFont* CreatePlatformFont(int fontId, const char* family, int style) = 0;
  virtual bool LoadPlatformFontFromMemory(PlatformFont** outFont, const char* name,
                                          const void* data, int size) = 0;
  virtual bool LoadPlatformFontFromResource(PlatformFont** outFont, const char* name,
                                            const char* path) = 0;
  virtual void CacheScaledFont(const char* name, PlatformFont* font) = 0;
  // Requests a cancel of the open text entry.
  virtual void EndTextEntry() = 0;
  // When (width, height) differs from the stored window size, asks the plug-in to resize the host
  // window and returns its answer, else false; stores the size either way.
  virtual bool Resize(int width, int height);
  // Whether GetWindow gives a window.
  virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
  // Name of the drawing back end; empty in the base.
  virtual std::string GetDrawingApiName() { return std::string(); }
  // Captured control index -1, last mouse position (-1, -1).
  virtual void ReleaseMouseCapture() = 0;
  // Folders (out text, empty on failure).
  virtual void GetHostFolder(WDL_String& out) = 0;
  virtual void GetModuleFolder(WDL_String& out) = 0;
  virtual void GetDesktopFolder(WDL_String& out) = 0;
  virtual void GetDocumentsFolder(WDL_String& out) = 0;
  void GetAppDataFolder(WDL_String& out, bool common) override = 0;
  virtual void GetUserAppDataFolder(WDL_String& out) = 0;
  // Shows path in the file manager; false in the base.
  virtual bool RevealInExplorer(const char* path, bool select);
  // Choosers. action 1 = save, anything else = open.
  virtual void PromptForFile(WDL_String& fileName, WDL_String& folder, int action,
                             const char* extensions, FileChooserCallback callback) = 0;
  virtual void PromptForDirectory(WDL_String& folder, FileChooserCallback callback) = 0;
  virtual bool PromptForColor(Color& color, const char* title, ColorChooserCallback callback) = 0;
  // Hands a web address to the desktop; true when it was handed over.
  virtual bool OpenURL(const char* url, const char* title, const char* confirmText,
                       const char* errorText) = 0;
  // Downloads url to path; true when downloaded. May be called from a worker thread.
  virtual bool DownloadFile(const char* url, const char* path) = 0;
  // A query nothing calls.
  virtual int ReservedQueryInt() { return 0; }
  // Opens the window as a child of parent; returns the window handle (none on failure).
  virtual void* OpenWindow(void* parent) = 0;
  virtual void ReservedOperation1() {}
  virtual void ReservedOperation2() {}
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;
  virtual void* GetParentWindow() { return nullptr; }
  virtual std::string GetHostExecutableName() { return std::string(); }
  // Window and monitor geometry in pixels.
  virtual Rect GetWindowBounds(bool scaled) = 0;
  virtual Rect GetTopLevelWindowBounds(bool scaled) = 0;
  virtual Rect GetMonitorBounds(bool scaled) = 0;
  virtual Rect GetWorkArea(bool scaled) = 0;
  virtual Rect CenterInWorkArea(const Rect& rect, bool scaled) = 0;
  virtual Rect KeepOnScreen(const Rect& rect, float xPercent, float yPercent, bool scaled) = 0;
  virtual bool GetClipboardText(WDL_String& out) = 0;
  virtual bool SetClipboardText(const char* text) = 0;
  virtual void EnableFileDrop(bool enable) = 0;
  // Deletes the key-handler control, then every control in list order, then every root group.
  ~IGraphics() override;

  // ---- IPlugEditor ----
  IGraphics* Graphics() override { return this; }
  void AttachResizeControl(IPlugResizeState& resize) override;
  bool HoldsResizeControl(IPlugResizeState& resize) const override;
  virtual void* GetHInstance() { return nullptr; }
  virtual int ReservedQueryInt2() { return 0; }
  // Asks the window to repaint everything.
  virtual void Invalidate() = 0;
  virtual void SetMouseCursor(int cursorType);
  virtual void HideCursor();
  virtual void ShowCursor();
  virtual void ReservedOperation3() {}

  // ---- Controls, groups, animations ----

  // True while the destructor deletes the controls: a control that goes then must not reach
  // another control, which may be gone already.
  bool IsTearingDown() const { return mTearingDown; }
  // AttachToPlug, append to the list, OnInit, join the top open group of every root, rewrite
  // every control index. Takes ownership. Returns control.
  IControl* AttachControl(IControl* control);
  // The control at idx (unchecked: idx must be below GetControlCount()).
  IControl* GetControl(int idx) const { return mControls[static_cast<size_t>(idx)]; }
  int GetControlCount() const { return static_cast<int>(mControls.size()); }
  // Calls function with every attached control, in list order. GUI thread.
  void ForEachControl(const std::function<void(IControl*)>& function) const {
    // By index: a function that attaches controls must not invalidate the walk.
    for (size_t i = 0; i < mControls.size(); ++i) function(mControls[i]);
  }
  // A new root group owned by the GUI, appended to the group list.
  ControlGroup* CreateControlGroup();
  const std::vector<ControlGroup*>& GetGroups() const { return mGroups; }
  // Appends node to the animation list (not owned; must outlive the GUI's use of it).
  void RegisterAnimation(AnimationNode* node);
  int GetAnimationCount() const { return static_cast<int>(mAnimations.size()); }

  // The topmost control at (x, y) in GUI units that is neither grayed nor hidden, searching from
  // the last control down to the background; -1 when none.
  int FindTopmostHit(float x, float y);

  // ---- Parameters ----

  // SetControlsFromPlug, then the plug-in base's SetParamFromGui (normalised) or
  // SetParamAndNotify(value, source 2) (plain).
  void SetParameter(int paramIdx, double value, bool isNormalized);
  // Controls bound to paramIdx get SetValueFromPlug; controls listing it as auxiliary get
  // SetAuxValueFromPlug at its first position. A plain value is normalised first.
  void SetControlsFromPlug(int paramIdx, double value, bool isNormalized) override;
  // Every control bound to paramIdx whose value differs gets SetValue, then SetDirty(true).
  void SetControlsFromGui(int paramIdx, double normalised);
  // Applies a stored value (preset file, app session, global settings, restored defaults):
  // the parameter takes Constrain(shape(normalised)) atomically, the plug-in's ParamChanged runs
  // with source, and every control bound to paramIdx whose value differs takes normalised and is
  // marked dirty without push. The host is not told. (IGraphicsStoredValues.cpp)
  void SetParamFromNormalized(int paramIdx, double normalised, int source) override;
  void SetControlValuesFromParams() override;
  // SetDirty(false) on every control; with invalidateWindow, Invalidate once until the next
  // drawing pass clears the request.
  void SetAllControlsDirty(bool invalidateWindow);

  // ---- The frame ----

  // One GUI tick: ticks every control and animation, collects the dirty region. Returns true and
  // the pixel rect to repaint when something is dirty; false when idle (OnIdle reaches every
  // control on the 101st consecutive idle tick). Allocates nothing.
  bool CollectDirtyRect(Rect& pixelRect);
  // The dirty region of the last CollectDirtyRect that reported one, as a short list of pixel
  // rects: the dirty controls' rects, each merged with those it overlaps; when there are more
  // than kMaxDirtyRegions, a rect joins the one it grows least. Their union is pixelRect.
  static constexpr int kMaxDirtyRegions = 8;
  int GetDirtyRegionCount() const { return mDirtyRegionCount; }
  const Rect* GetDirtyRegions() const { return mDirtyRegions; }
  // One drawing pass over rect (pixels): grows it over touching controls and draws every control
  // that meets it, and every draw-always control, in list order.
  void DrawDirty(const Rect& pixelRect);
  // One drawing pass over several rects (pixels) that the window presents one by one: every
  // control that meets one of them (and every draw-always control) is drawn once, whole, in list
  // order; the background covers each of them. Unlike DrawDirty the rects do not grow over the
  // controls they touch, so the controls between them, and a control that only touches such a
  // neighbour, are not drawn; the presented pixels are the same.
  void DrawDirtyRegions(const Rect* pixelRects, int count);

  // ---- Input (pixel coordinates relative to the client area) ----
  void OnMouseDown(float x, float y, const MouseMod& mod);
  void OnMouseUp(float x, float y, const MouseMod& mod);
  // Pointer moves without a button. True when the window should ask for a leave notification.
  bool OnMouseOver(float x, float y, const MouseMod& mod);
  // True when the double-click was taken as a mouse-down (the window then captures the mouse).
  bool OnMouseDblClick(float x, float y, const MouseMod& mod);
  // (x, y): pointer position. True when some control handled the key.
  bool OnKeyDown(float x, float y, int key);
  // The window's own dispatch, shared by every window: drags (button held, mouse captured) go to
  // the captured control when the pointer moved; the wheel to the captured control or the
  // topmost hit (delta in notches); leave, file drag and drop are broadcast.
  void OnMouseDrag(float x, float y, const MouseMod& mod);
  void OnMouseWheel(float x, float y, const MouseMod& mod, float delta);
  void OnMouseLeave();
  void OnFileDragOver(float x, float y);
  void OnFileDragLeave();
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<int32_t>& isDirectory);

  // ---- State ----
  IPlugBase* GetPlug() const { return mPlug; }
  float GetGUIScale() const { return mGUIScale; }
  void SetGUIScale(float scale) { mGUIScale = scale; }
  float GetScreenScale() const { return mScreenScale; }
  void SetScreenScale(float scale) { mScreenScale = scale; }
  // Window size in pixels.
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  float GetDesignWidth() const { return mDesignWidth; }
  float GetDesignHeight() const { return mDesignHeight; }
  void SetDesignSize(float width, float height) { mDesignWidth = width; mDesignHeight = height; }
  int GetIdleCount() const { return mIdleCount; }
  int GetCapturedIdx() const { return mCapturedIdx; }
  int GetMouseOverIdx() const { return mMouseOverIdx; }
  float GetLastMouseX() const { return mLastMouseX; }
  float GetLastMouseY() const { return mLastMouseY; }
  bool GetMouseOverEvents() const { return mMouseOverEvents; }
  void SetMouseOverEvents(bool on) { mMouseOverEvents = on; }
  bool GetNativeTooltips() const { return mNativeTooltips; }
  void SetNativeTooltips(bool on) { mNativeTooltips = on; }
  // Takes ownership of control (the previous one is deleted).
  void SetKeyHandlerControl(IControl* control);
  // The control that gets every key first while it holds the keyboard (an open pop-up list),
  // wherever the pointer is; keys it does not take go the usual way. Null for none; the control
  // must clear it before it goes away. GUI thread.
  void SetKeyFocusControl(IControl* control) { mKeyFocus = control; }
  IControl* GetKeyFocusControl() const { return mKeyFocus; }
  IControl* GetKeyHandlerControl() const { return mKeyHandler; }
  void SetMessageBoxControl(IControl* control) { mMessageBoxControl = control; }
  IControl* GetMessageBoxControl() const { return mMessageBoxControl; }
  void SetUseMessageBoxControl(bool use) { mUseMessageBoxControl = use; }
  bool GetUseMessageBoxControl() const { return mUseMessageBoxControl; }
  bool GetInvalidateRequested() const { return mInvalidateRequested; }
  void ClearInvalidateRequested() { mInvalidateRequested = false; }
  int GetFirstControlIdx() const { return mFirstControlIdx; }
  void SetFirstControlIdx(int idx) { mFirstControlIdx = idx; }
  // The window's update region in pixels, stored just before DrawDirty.
  const Rect& GetPaintRect() const { return mPaintRect; }
  void SetPaintRect(const Rect& rect) { mPaintRect = rect; }
  const Rect& GetControlClipRect() const { return mControlClipRect; }
  DrawContext* GetCurrentDrawContext() const { return mDrawContext; }
  DrawSurface* GetCurrentDrawSurface() const { return mDrawSurface; }
  // The context's font id of the render target's default font name, resolved at every drawing
  // pass (-1 when unknown); controls take it in BindContext.
  int GetDefaultFontId() const { return mDefaultFontId; }

  // ---- drawing API (IGraphicsDrawing.cpp) ----
  // Fonts, text, paths, paints, clipping and the transform stack, in GUI units on the current
  // DrawContext of the render bindings (valid inside a drawing pass, or after BindDrawing).
  // GUI thread (or the thread that owns a bound export context).

  // Adds a font from bytes (borrowed: they must outlive the GUI). True, and nothing else, when
  // the name is already known.
  bool AddFontFromMemory(const char* name, const void* data, int size);
  // Adds a font from a file. True when the name is already known.
  bool AddFontFromFile(const char* name, const char* path);
  // Makes fallbackName a fallback of name, adding it (from data, else from path) as a
  // fallback-only entry when it is new. False when a name is missing, name is unknown, or a
  // new fallback can be made neither way.
  bool AddFallbackFont(const char* name, const char* fallbackName, const void* data, int size,
                       const char* path);
  // Position of the entry named exactly name, or -1.
  int FindFontIndex(const char* name) const;
  const std::vector<FontEntry>& GetFontTable() const { return mFonts; }
  // Registers every font (and its fallbacks) with context; nothing without a context.
  void LoadFonts(DrawContext* context);

  // Binds a context of the caller's own (an export page, an image) and the text layout to use
  // with it (nullptr: the GUI's own); nullptr context unbinds.
  void BindDrawing(DrawContext* context, vgraphics_text* textLayout = nullptr);

  // One line of text in rect by the style (alignment, rotation); nothing for an empty text or
  // an unknown font.
  void DrawText(const TextStyle& style, const char* text, const Rect& rect);
  // Returns the advance width and sets rect to the text box (0 and rect unchanged for an empty
  // text or an unknown font).
  float MeasureText(const TextStyle& style, const char* text, Rect& rect);
  // text when it fits width in style's font and size, else its longest start (cut at a
  // character boundary) with "..." that fits; text itself without a drawing context or font.
  std::string FitText(const TextStyle& style, const std::string& text, float width);
  // Wraps text into rect and draws it; area = the rect the lines cover.
  void DrawTextWrapped(Rect& area, const TextStyle& style, const char* text, const Rect& rect,
                       float lineSpacing);
  // The same measurement without drawing.
  void MeasureTextWrapped(Rect& area, const TextStyle& style, const char* text, const Rect& rect,
                          float lineSpacing);
  // With a non-zero angle: textRect becomes the bounding box of its rotated corners and
  // (dx, dy) the shift that aligns it with anchorRect by the style's alignment.
  void RotatedTextOffset(const TextStyle& style, const Rect& anchorRect, Rect& textRect,
                         float& dx, float& dy);

  void NewPath();
  void PathRect(const Rect& rect);
  // Radii top-left, top-right, bottom-right, bottom-left.
  void PathRoundRect(const Rect& rect, float tl, float tr, float br, float bl);
  // Degrees clockwise from twelve o'clock.
  void PathArc(float cx, float cy, float r, float startDeg, float endDeg);
  void PathCircle(float cx, float cy, float r);
  void PathStroke(const Pattern& pattern, float width, const StrokeOptions& options);
  void PathStroke(const Pattern& pattern, float width);
  void PathFill(const Pattern& pattern, const FillOptions& options);
  void PathFill(const Pattern& pattern);
  void SaveTransform();
  // Restores the context state saved by DrawContext::Save, then pops the saved transform.
  void Restore();
  void Rotate(float degrees);
  void SetTransform(const Matrix& matrix);
  const Matrix& GetTransform() const { return mTransform; }
  // Clips to the control clip rect (all-zero rect), to rect within it, or to nothing.
  void ClipToRect(const Rect& rect);

  void DrawLine(const Color& color, float x1, float y1, float x2, float y2, float thickness = 1.f);
  void DrawRect(const Color& color, const Rect& rect, float thickness = 1.f);
  void DrawRoundRect(const Color& color, const Rect& rect, float radius, float thickness = 1.f);
  void DrawCircle(const Color& color, float cx, float cy, float r, float thickness = 1.f);
  void FillRect(const Color& color, const Rect& rect);
  void FillRoundRect(const Color& color, const Rect& rect, float radius);
  void FillRoundRectCorners(const Color& color, const Rect& rect, float tl, float tr, float br,
                            float bl);
  void FillCircle(const Color& color, float cx, float cy, float r);

 private:
  vgraphics_text* DrawingText();
  std::unique_ptr<vgraphics_text> mOwnDrawingText;  // made on first use
 public:
  // ---- end drawing API ----

protected:
  // The platform's own message box (or its stand-in), used when no in-window box takes the
  // request; callback (may be empty) gets the answer.
  virtual void ShowPlatformMessageBox(const char* text, const char* caption, MessageBoxType type,
                                      MessageBoxCallback callback) = 0;
  // Pixels to GUI units for the input entry points.
  float PixelsToGui() const;
  // Takes the render bindings from the render target and registers the font table with its
  // context, resolving the default font for the controls (step of every drawing pass).
  void RefreshRenderBindings();
  // Whether control meets region r: both non-empty, intersecting, and the control not hidden.
  static bool TouchesRegion(IControl* control, const Rect& r);

  // Render bindings, refreshed at the start of every drawing pass; borrowed.
  GLContext* mGLContext = nullptr;
  vgraphics_text* mRenderText = nullptr;
  DrawContext* mDrawContext = nullptr;
  DrawSurface* mDrawSurface = nullptr;
  float mGUIScale = 1.0f;
  Rect mControlClipRect;
  Matrix mTransform;
  std::deque<Matrix> mSavedTransforms;
  std::vector<FontEntry> mFonts;
  std::vector<IControl*> mControls;
  std::vector<ControlGroup*> mGroups;
  IPlugBase* mPlug = nullptr;
  IControl* mMessageBoxControl = nullptr;
  bool mUseMessageBoxControl = false;
  bool mTearingDown = false;  // set while the destructor deletes the controls
  Rect mPaintRect;
  int32_t mCursorHidden = -1;
  int32_t mHiddenCursorX = -1;
  int32_t mHiddenCursorY = -1;
  float mLastMouseX = 0.0f;
  float mLastMouseY = 0.0f;
  float mScreenScale = 1.0f;
  int32_t mWidth = 1390;
  int32_t mHeight = 630;
  float mDesignWidth = 1390.0f;
  float mDesignHeight = 630.0f;
  int32_t mIdleCount = 0;
  int32_t mCapturedIdx = -1;
  int32_t mMouseOverIdx = -1;
  bool mMouseOverEvents = false;
  bool mNativeTooltips = false;
  IControl* mKeyHandler = nullptr;
  IControl* mKeyFocus = nullptr;
  bool mInvalidateRequested = false;
  int32_t mFirstControlIdx = 0;
  std::vector<AnimationNode*> mAnimations;
  int32_t mDefaultFontId = -1;
  // Scratch list of DrawDirty's second growing pass, kept to avoid an allocation per frame.
  std::vector<int> mDeferred;
  // The dirty region as a list (see GetDirtyRegions).
  Rect mDirtyRegions[kMaxDirtyRegions];
  int mDirtyRegionCount = 0;

 private:
  // Grows r (GUI units) over the visible controls that touch it, to a fixed point.
  Rect GrowRegion(Rect r);
  // Draws, in list order, every control that meets r (a grown region in GUI units) and every
  // draw-always control.
  void DrawRegion(const Rect& r);
  // Draws one control clipped to its draw rect.
  void DrawOneControl(IControl* c);
};
