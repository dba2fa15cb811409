/*
 * Gives controls their default input handling and carries their value to the bound parameter and
 * the action function. SetDirty is the centre: with triggerAction it sends mValue out, without it
 * the control is only marked for redrawing. Hover changes and values from the delegate use the
 * second form, so they are not echoed back. The delegate and the parameter are reached through
 * mGraphics, which is null until OnAttached.
 */
#include "IControl.h"

#include "IGraphics.h"
#include "IPlugEditorDelegate.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(action)) {}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseUp(float, float, const IMouseMod&) {}

void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
  // Only the first move after entering marks the control; later moves cost no redraw.
  if (!mMouseIsOver) {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut() {
  if (mMouseIsOver) {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::CreateContextMenu(IPopupMenu&) {}

void IControl::Animate(double) {}

void IControl::SetValueFromDelegate(double value) {
  if (value != mValue) {
    mValue = value;
    SetDirty(false);
  }
}

void IControl::SetDirty(bool triggerAction) {
  mDirty = true;
  if (!triggerAction) return;
  // An unattached control sends nothing, yet its action function still runs.
  if (mParamIdx != kNoParameter && mGraphics) mGraphics->GetDelegate().SendParameterValueFromUI(mParamIdx, mValue);
  if (mActionFunc) mActionFunc(this);
}

const IParam* IControl::GetParam() const {
  if (mParamIdx == kNoParameter || !mGraphics) return nullptr;
  return static_cast<const IEditorDelegate&>(mGraphics->GetDelegate()).GetParam(mParamIdx);
}

void IControl::Hide(bool hide) {
  if (hide == mHide) return;
  mHide = hide;
  mDirty = true;
  if (mGraphics) mGraphics->SetRectDirty(mRECT);
}

IGEditorDelegate* IControl::GetDelegate() const { return mGraphics ? &mGraphics->GetDelegate() : nullptr; }

void IControl::OnAttached(IGraphics* graphics, int tag, const char* group) {
  mGraphics = graphics;
  mTag = tag;
  // A null group becomes an empty string, as a std::string cannot be assigned from null.
  mGroup = group ? group : "";
  mDirty = true;
}

}  // namespace iplug::igraphics
