#pragma once
// The base of every element of the GUI: meters, graphs, knobs, buttons, menus, panels, the
// background and the resize corner are all IControls. A control holds its rectangles (in GUI
// units), its normalised value and the parameter it is bound to, its state flags, its tooltip,
// text style and text-entry settings, and the fixed table of virtual operations through which
// the graphics object (IGraphics) and the window talk to it.
//
// Every control is also a vgraphics_control: the drawing mix-in that binds it to the window's
// render target at draw time and carries its own text layout and drop-shadow settings.
//
// Threads: controls live on the GUI thread only. The value pushed by SetDirty(true) reaches the
// parameter through the plug-in base, whose parameter store is atomic.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WDL/IPlug/util/IPlugStructs.h"
#include "WDL/IPlug/util/MessageBoxes.h"
#include "WDL/IPlug/util/WDL_String.h"
#include "WDL/IPlug/drawing/vgraphics_text.h"

class IPlugBase;
class IGraphics;
class IControl;
class ControlGroup;
class DrawContext;
class DrawSurface;
class WindowRenderTarget;

// ---- Event records shared by the graphics object, the window and the controls ----

// Modifier record passed with every mouse event: left button, right button, shift, control and
// alt. The two further fields are reserved and always 0. The middle button has no flag.
struct MouseMod {
  bool L = false;
  bool R = false;
  bool S = false;
  bool C = false;
  bool A = false;
  int64_t reserved64 = 0;
  int32_t reserved32 = 0;

  MouseMod() = default;
  MouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};

// Key values handed to IGraphics::OnKeyDown and IControl::OnKeyDown.
enum KeyCode : int32_t {
  kKeySpace = 0,
  kKeyUpArrow = 1,
  kKeyDownArrow = 2,
  kKeyLeftArrow = 3,
  kKeyRightArrow = 4,
  kKeyDigit0 = 5,   // '0'..'9' are 5..14
  kKeyDigit9 = 14,
  kKeyA = 15,       // 'A'..'Z' are 15..40
  kKeyZ = 40,
  kKeyEscape = 41,
  kKeyEnter = 42,
  kKeyHome = 43,
  kKeyEnd = 44,
};

// Mouse cursor shapes set with IGraphics::SetMouseCursor; 0 and every unknown value is the arrow.
enum CursorType : int32_t {
  kCursorArrow = 0,
  kCursorIBeam = 1,
  kCursorWait = 2,
  kCursorCross = 3,
  kCursorUpArrow = 4,
  kCursorSizeNWSE = 5,
  kCursorSizeNESW = 6,
  kCursorSizeWE = 7,
  kCursorSizeNS = 8,
  kCursorSizeAll = 9,
  kCursorNo = 10,
  kCursorHand = 11,
  kCursorAppStarting = 12,
  kCursorHelp = 13,
};

// ---- The drawing mix-in ----

// A further drawing base with no behaviour of its own; its fields stay zero.
struct vgraphics {
  double mReserved[4] = {0.0, 0.0, 0.0, 0.0};
};

// Drop-shadow settings that every control carries. The shadow drawing itself belongs to the
// drawing helpers, which read these fields.
struct vgraphics_panel_shadow {
  double mShadowOpacity = static_cast<double>(0.3f);
  double mShadowBlur = 20.0;
  double mShadowDistance = 0.0;
  double mShadowAngle = 90.0;
  double mShadowOffsetX = 0.0;
  double mShadowOffsetY = 0.0;
};

// Binds a control to the window's render target at draw time. Its one virtual operation is the
// first entry of the IControl table.
class vgraphics_control : public vgraphics, public vgraphics_text, public vgraphics_panel_shadow {
public:
  vgraphics_control();
  virtual ~vgraphics_control();

  vgraphics_control(const vgraphics_control&) = delete;
  vgraphics_control& operator=(const vgraphics_control&) = delete;

  // Remembers the owner control and the graphics object, takes the graphics object's render
  // target (none while it has none) and makes the graphics object the owner of the text layout.
  // GUI thread.
  virtual void AttachGraphics(IGraphics* graphics, IControl* owner);

  // Takes the render target's current DrawContext/DrawSurface pair and its default font id;
  // with the clip-to-rect flag it also resets the context's clip and clips to the owner's draw
  // rect. Called before each Draw and by controls that draw outside the drawing pass. GUI thread.
  void BindContext();

  DrawContext* GetDrawContext() const { return mDrawContext; }
  DrawSurface* GetDrawSurface() const { return mDrawSurface; }
  WindowRenderTarget* GetRenderTarget() const { return mRenderTarget; }
  bool GetClipToRect() const { return mClipToRect; }
  void SetClipToRect(bool clip) { mClipToRect = clip; }

protected:
  DrawContext* mDrawContext = nullptr;
  DrawSurface* mDrawSurface = nullptr;
  IControl* mOwnerControl = nullptr;
  IGraphics* mBoundGraphics = nullptr;
  WindowRenderTarget* mRenderTarget = nullptr;
  bool mClipToRect = false;
};

// A further parameter a control follows: its normalised value and its parameter index.
struct AuxParam {
  double mValue = 0.0;
  int32_t mParamIdx = -1;
};

// ---- The control base ----

class IControl : public vgraphics_control {
public:
  // A control over rect (GUI units), bound to paramIdx (-1: no parameter). It is dirty and not
  // attached. GUI thread.
  explicit IControl(const Rect& rect, int paramIdx = -1);
  ~IControl() override;

  // Virtual operations in their fixed order (the first, AttachGraphics, comes from the mix-in).
  // x and y are GUI units. The ...Anywhere operations are broadcasts to every control from
  // index 1, hit or not. Every base version described "nothing" does nothing.
  virtual void OnMouseDown(float x, float y, const MouseMod& mod);
  virtual void OnMouseUp(float x, float y, const MouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dx, float dy, const MouseMod& mod);
  // With a default value (>= 0) the value returns to it and the control is marked dirty with a
  // push to the plug-in.
  virtual void OnMouseDblClick(float x, float y, const MouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const MouseMod& mod, float delta);
  // Returns true when the key was handled; the base handles none.
  virtual bool OnKeyDown(float x, float y, int key);
  virtual void OnMouseDownAnywhere(float x, float y, const MouseMod& mod);
  virtual void OnMouseUpAnywhere(float x, float y, const MouseMod& mod);
  virtual void OnMouseDragAnywhere(float x, float y, float dx, float dy, const MouseMod& mod);
  virtual void OnMouseDblClickAnywhere(float x, float y, const MouseMod& mod);
  virtual void OnMouseWheelAnywhere(float x, float y, const MouseMod& mod, float delta);
  virtual bool OnKeyDownAnywhere(float x, float y, int key);
  virtual void OnMouseOver(float x, float y, const MouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnMouseOverAnywhere(float x, float y, const MouseMod& mod);
  virtual void OnMouseOutAnywhere();
  virtual void OnFileDragOver(float x, float y);
  virtual void OnFileDragLeave();
  // paths: UTF-8; isDirectory: one flag per path (1 folder, 0 file).
  virtual void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                              const std::vector<int32_t>& isDirectory);
  // False for an all-zero target rect; else left <= x < right and top <= y < bottom.
  virtual bool IsHit(float x, float y);
  // Draw rect = rect, then OnRectChanged.
  virtual void SetDrawRect(const Rect& rect);
  // Target rect = rect.
  virtual void SetTargetRect(const Rect& rect);
  // Both rects = rect, then OnRectChanged.
  virtual void SetTargetAndDrawRects(const Rect& rect);
  // Moves the draw rect to (max(0, x), max(0, y)) keeping its size; the target rect moves by the
  // same offset.
  virtual void SetPosition(float x, float y);
  // Keeps left and top; right = left + max(0, width), bottom = top + max(0, height); both rects.
  virtual void SetSize(float width, float height);
  // Called on every control at every GUI tick.
  virtual void OnTimerTick();
  // Clamps the value to 0..1 and marks the control dirty; with push, a plug-in and a parameter,
  // hands the value to the plug-in base's SetParamFromGui.
  virtual void SetDirty(bool push = true);
  // Dirty flag = false; called right before Draw.
  virtual void ClearDirty();
  // Grayed flag and grayed alpha (0.25 grayed, 1.0 not); marks dirty without push.
  virtual void SetGrayed(bool grayed);
  virtual bool IsGrayed();
  // Hidden flag; marks dirty without push.
  virtual void SetHidden(bool hidden);
  virtual bool IsHidden();
  virtual void SetSpareFlag(bool flag);
  virtual bool GetSpareFlag();
  virtual void SetDrawAlways(bool drawAlways);
  virtual bool IsDrawAlways();
  virtual void SetTooltip(const char* text);
  // The tooltip, an empty text (never null) when none was set.
  virtual const char* GetTooltip();
  virtual bool IsDirty();
  // Paints the control; every concrete control implements it. The base draws nothing.
  virtual void Draw(IGraphics* graphics);
  virtual void OnWindowOpen();
  virtual void OnWindowClose();
  // Called on every control on the 101st consecutive idle GUI tick.
  virtual void OnIdle();
  virtual void OnAttached();
  virtual void OnRectChanged();
  virtual void OnAttaching();
  virtual void OnInit();
  // surfaceReady: whether the render target's current context and surface exist and are ready.
  virtual void OnPaint(bool surfaceReady);
  virtual void OnShutdown();
  // The in-window message box operation. The base shows nothing and answers the callback at
  // once with the button that changes nothing, so a caller is never left waiting.
  virtual void ShowMessageBox(const char* text, const char* caption, MessageBoxType type,
                              MessageBoxCallback callback);
  // Value = normalised, no dirty marking.
  virtual void SetValue(double normalised);
  virtual void Reserved();
  // Plug-in and GUI pointers, AttachGraphics, then OnAttaching, OnRectChanged, OnAttached.
  virtual void AttachToPlug(IPlugBase* plug);
  // scale: GUI scale x screen scale.
  virtual void OnScaleChanged(float scale);
  virtual void OnWindowResized();
  // The first call (default < 0) makes normalised the value and the default; afterwards a
  // different value is taken and the control marked dirty without push.
  virtual void SetValueFromPlug(double normalised);
  // text: UTF-8, the committed text of an entry opened for this control.
  virtual void OnTextEntryCompleted(const char* text);
  // When the auxiliary entry at position holds a different value: takes it, marks dirty.
  virtual void SetAuxValueFromPlug(int position, double normalised);

  // ---- Plain accessors (GUI thread) ----
  IPlugBase* GetPlug() const { return mPlug; }
  IGraphics* GetGUI() const { return mGraphics; }
  const Rect& GetDrawRect() const { return mDrawRect; }
  const Rect& GetTargetRect() const { return mTargetRect; }
  double GetValue() const { return mValue; }
  double GetDefaultValue() const { return mDefaultValue; }
  void SetDefaultValue(double value) { mDefaultValue = value; }
  int ParamIdx() const { return mParamIdx; }
  int GetControlIdx() const { return mControlIdx; }
  void SetControlIdx(int idx) { mControlIdx = idx; }
  float GetGrayedAlpha() const { return mGrayedAlpha; }
  bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
  const TextStyle& GetTextStyle() const { return mTextStyle; }
  void SetTextStyle(const TextStyle& style) { mTextStyle = style; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  // Characters a text entry for this control accepts (deny false) or refuses (deny true); an
  // empty list accepts everything.
  void SetTextEntryFilter(const char* chars, bool deny);
  const char* GetTextEntryFilterChars() const { return mTextEntryChars.Get(); }
  bool GetTextEntryFilterDeny() const { return mTextEntryDeny; }

  // A control that is visible but paints nothing for now (an idle overlay, a marker with nothing
  // to close) can stand aside from painting: the frame neither collects it as dirty, nor grows
  // a region over it, nor draws it. Mouse, drop and tick handling are unchanged.
  void SetOutOfPaint(bool out) { mOutOfPaint = out; }
  bool IsOutOfPaint() const { return mOutOfPaint; }

  // Auxiliary parameters.
  void AddAuxParam(int paramIdx);
  int NAuxParams() const { return static_cast<int>(mAuxParams.size()); }
  AuxParam* GetAuxParam(int position) { return &mAuxParams[static_cast<size_t>(position)]; }
  // Position of the first auxiliary entry bound to paramIdx, -1 when none.
  int FindAuxParam(int paramIdx) const;

  // The groups this control was added to, in order (not owned).
  const std::vector<ControlGroup*>& GetGroups() const { return mGroups; }
  void AddGroup(ControlGroup* group) { mGroups.push_back(group); }

protected:
  // The graphics object completes the attachment of a control whose plug-in has no GUI pointer
  // (controls built for a GUI without a plug-in, as in the command-line tool's tests).
  friend class IGraphics;

  IPlugBase* mPlug = nullptr;
  IGraphics* mGraphics = nullptr;
  Rect mDrawRect;
  Rect mTargetRect;
  double mValue = 0.0;
  double mDefaultValue = -1.0;
  bool mDirty = true;
  bool mHidden = false;
  bool mGrayed = false;
  bool mSpareFlag = false;
  bool mDblAsSingleClick = false;
  bool mDrawAlways = false;
  bool mOutOfPaint = false;
  int32_t mTextEntryLength = 7;
  WDL_String mTooltip;
  TextStyle mTextStyle;
  float mGrayedAlpha = 1.0f;
  int32_t mParamIdx = -1;
  int32_t mControlIdx = -1;
  std::vector<AuxParam> mAuxParams;
  bool mTextEntryDeny = false;
  WDL_String mTextEntryChars;
  std::vector<ControlGroup*> mGroups;
};
