#pragma once

// The base of every control: its bounds in UI units, the normalised value bound to a parameter,
// the action function, and the input and drawing hooks. All calls run on the main thread.

#include <functional>
#include <string>

#include "IGraphicsStructs.h"

namespace iplug {
class IParam;
class IGEditorDelegate;
}  // namespace iplug

namespace iplug::igraphics {

class IGraphics;
class IControl;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
 public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Drawing, inside IGraphics::Draw only.
  virtual void Draw(IGraphics& g) = 0;

  // Mouse input, in UI units. The graphics object calls these on the control under the pointer
  // (or the one holding the press), after the host and the delegate have had their say.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // By default a double-click is one more press.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // The pointer moved over the control (first call: it entered), or left it.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // Fills the context menu of a right-click; the default adds nothing.
  virtual void CreateContextMenu(IPopupMenu& menu);

  // The screen scale changed: images are loaded again for it.
  virtual void OnRescale() {}
  // The window's size or draw scale changed.
  virtual void OnResize() {}
  // Once per redraw tick; dt is the time since the previous tick, in seconds.
  virtual void Animate(double dt);

  // The normalised value, 0..1 for a bound control.
  double GetValue() const { return mValue; }
  void SetValue(double value) { mValue = value; }
  // A value from the plug-in, the host or a restore: shown, never sent back, no action.
  virtual void SetValueFromDelegate(double value);
  // Marks the control for redrawing. With triggerAction the value first goes to the bound
  // parameter and the host, then the action function runs.
  void SetDirty(bool triggerAction = true);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  int GetParamIdx() const { return mParamIdx; }
  // The bound parameter, or nullptr (no parameter, or not attached).
  const IParam* GetParam() const;

  void SetActionFunction(IActionFunction action) { mActionFunc = std::move(action); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }

  bool IsHidden() const { return mHide; }
  void Hide(bool hide);
  bool IsDisabled() const { return mDisabled; }
  void SetDisabled(bool disabled) { mDisabled = disabled; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetMouseIsOver() const { return mMouseIsOver; }

  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }

  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const;

  // Called by the graphics object when it takes the control over.
  void OnAttached(IGraphics* graphics, int tag, const char* group);

 protected:
  IRECT mRECT;
  int mParamIdx;
  double mValue = 0.0;
  IActionFunction mActionFunc;
  bool mDirty = true;
  bool mHide = false;
  bool mDisabled = false;
  bool mIgnoreMouse = false;
  bool mMouseIsOver = false;
  int mTag = kNoTag;
  std::string mGroup;
  IGraphics* mGraphics = nullptr;
};

}  // namespace iplug::igraphics
