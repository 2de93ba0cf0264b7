#pragma once
// What the plug-in base needs of its editor, so that it links without the drawing and GUI
// layers: the graphics object implements IPlugEditor and the resize corner IPlugResizeState.
// The plug-in base owns the editor (deletes it) and, until it is attached, the resize corner.
//
// Threads: GUI thread, except where an operation says otherwise.
class IGraphics;
class IGraphicsResize;
class IParam;
class WDL_String;

// The resize corner as the plug-in base sees it: the private parameters it serialises ahead of
// the plug-in's own.
class IPlugResizeState
{
public:
  virtual ~IPlugResizeState() = default;
  // The number of private parameters and the one at index (null outside 0..NParams()-1).
  virtual int NParams() const = 0;
  virtual IParam* GetParam(int index) const = 0;
  // The control behind this state.
  virtual IGraphicsResize* ResizeControl() = 0;
};

class IPlugEditor
{
public:
  virtual ~IPlugEditor() = default;
  // The graphics object behind this editor.
  virtual IGraphics* Graphics() = 0;
  // Every control bound to paramIdx takes the value (plain or normalised).
  virtual void SetControlsFromPlug(int paramIdx, double value, bool isNormalized) = 0;
  // Attaches the corner's edge handles and the corner itself; the editor owns them afterwards.
  virtual void AttachResizeControl(IPlugResizeState& resize) = 0;
  // Whether the corner is one of the editor's attached controls (and so owned by it).
  virtual bool HoldsResizeControl(IPlugResizeState& resize) const = 0;
  // The route of a stored value (preset, global setting): the controls bound to paramIdx and
  // the parameter take it as a user's change with source.
  virtual void SetParamFromNormalized(int paramIdx, double normalised, int source) = 0;
  // Every control but the resize corner and its handles takes the normalised value of its
  // parameter (0 for a control bound to none).
  virtual void SetControlValuesFromParams() = 0;
  // The per-user (common: all users') application-data folder.
  virtual void GetAppDataFolder(WDL_String& out, bool common) = 0;
};
