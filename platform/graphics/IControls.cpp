/*
 * Draws the toolkit's controls and turns mouse movement into values or window sizes. The
 * film-strip controls get their bounds from one frame and share IBitmapBase, which picks and
 * paints the frame for mValue; a change of screen scale makes them load the strip again. The
 * corner grip has no parameter and works by calling IGraphics::Resize, which in turn calls its
 * OnResize to put it back in the corner. The bubble is a small state machine: ShowBubble starts
 * it, Animate moves it through its fades, and Draw paints it at the current opacity.
 */
#include "IControls.h"

#include <algorithm>
#include <cstdint>

#include "IGraphics.h"

namespace iplug::igraphics {

// --- Film strips ------------------------------------------------------------------------------

IRECT FrameBounds(float x, float y, const IBitmap& bitmap) {
  return {x, y, x + static_cast<float>(bitmap.FW()), y + static_cast<float>(bitmap.FH())};
}

void IBitmapBase::DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value) const {
  if (!mBitmap.IsValid()) return;
  const int frame = GetFrameForValue(value);
  const int fw = mBitmap.FW(), fh = mBitmap.FH();
  // Half the leftover space goes on each side: a 48 unit frame in 60 unit bounds starts 6 units
  // in. A frame larger than the bounds gives a negative offset and overhangs equally.
  const float x = bounds.L + (bounds.W() - static_cast<float>(fw)) / 2.f;
  const float y = bounds.T + (bounds.H() - static_cast<float>(fh)) / 2.f;
  // Held in 64 bits like the products below, which multiply before dividing and so can't overflow
  // an int. Frame 3 of 4 in a strip 192 wide starts at 2 * 192 / 4 = 96.
  const int64_t n = mBitmap.N();
  // Offsets in whole units, by integer division of the strip's extent.
  const int srcX = mBitmap.GetFramesAreHorizontal() ? static_cast<int>((frame - 1) * int64_t{mBitmap.W()} / n) : 0;
  const int srcY = mBitmap.GetFramesAreHorizontal() ? 0 : static_cast<int>((frame - 1) * int64_t{mBitmap.H()} / n);
  g.DrawBitmap(mBitmap, IRECT::MakeXYWH(x, y, static_cast<float>(fw), static_cast<float>(fh)), srcX, srcY, mBlend);
}

void IBitmapBase::ReloadBitmap(IGraphics& g) {
  IBitmap reloaded = g.LoadBitmap(mBitmap.GetResourceName().c_str(), mBitmap.N(), mBitmap.GetFramesAreHorizontal(), 0);
  // A failed load leaves the old strip in place, so the control keeps drawing at the previous
  // resolution instead of vanishing.
  if (reloaded.IsValid()) mBitmap = std::move(reloaded);
}

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
    : IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap, blend) {
  // Shows a value; takes nothing from the mouse, so a press on it never reaches a parameter.
  mIgnoreMouse = true;
}

void IBitmapControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

void IBitmapControl::OnRescale() {
  if (mGraphics) ReloadBitmap(*mGraphics);
}

// --- Knob -------------------------------------------------------------------------------------

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap, EBlend::Default),
      mDirection(direction), mGearing(gearing) {}

void IBKnobControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

void IBKnobControl::OnRescale() {
  if (mGraphics) ReloadBitmap(*mGraphics);
}

// Paired with OnMouseUp. If the controls are removed during a press, IGraphics::RemoveAllControls
// shows the pointer again.
void IBKnobControl::OnMouseDown(float, float, const IMouseMod&) {
  if (mGraphics) mGraphics->HideMouseCursor(true);
}

void IBKnobControl::OnMouseUp(float, float, const IMouseMod&) {
  if (mGraphics) mGraphics->HideMouseCursor(false);
}

void IBKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
  const double gearing = mod.Fine() ? mGearing * kFineFactor : mGearing;
  const bool vertical = mDirection == EDirection::Vertical;
  // A full sweep takes gearing x the frame's extent; up (negative dY) raises the value.
  const double extent = vertical ? mRECT.H() : mRECT.W();
  const double travel = vertical ? -static_cast<double>(dY) : static_cast<double>(dX);
  // With a 48 unit frame and gearing 4 the full range takes 192 units, so dragging 19.2 units adds
  // 0.1, or 0.01 when fine. The test avoids dividing by zero for an empty rectangle or zero
  // gearing. Clamping at each step means that travel past an end isn't stored up: reversing the
  // drag moves the value at once.
  if (extent > 0.0 && gearing > 0.0) mValue = std::clamp(mValue + travel / (extent * gearing), 0.0, 1.0);
  SetDirty(true);
}

void IBKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
  constexpr double kFineWheelStep = 0.001;
  mValue = std::clamp(mValue + static_cast<double>(d) * (mod.Fine() ? kFineWheelStep : kWheelStep), 0.0, 1.0);
  SetDirty(true);
}

// --- Switch -----------------------------------------------------------------------------------

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap, EBlend::Default) {}

void IBSwitchControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

void IBSwitchControl::OnRescale() {
  if (mGraphics) ReloadBitmap(*mGraphics);
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&) {
  const int n = mBitmap.N();
  // With fewer than two frames there is nothing to step through, so the value flips between 0 and
  // 1. This branch also keeps n - 1 and the modulo below from dividing by zero.
  if (n < 2) {
    mValue = mValue < 0.5 ? 1.0 : 0.0;
  } else {
    // Frames count from 1, so the current frame's number is already the 0-based index of the next.
    // With three frames, frame 2 gives 2 and the value 2 / 2 = 1; frame 3 gives 0 and wraps to the
    // start.
    const int next = GetFrameForValue(mValue) % n;  // the frame after the current one, 0-based
    mValue = static_cast<double>(next) / (n - 1);
  }
  SetDirty(true);
}

// --- Corner grip ------------------------------------------------------------------------------

ICornerResizerControl::ICornerResizerControl(float size, const IColor& color, const IColor& mouseOverColor,
                                             const IColor& dragColor, EUIResizerMode mode)
    : IControl(IRECT(), kNoParameter), mSize(size), mColor(color), mMouseOverColor(mouseOverColor),
      mDragColor(dragColor), mMode(mode) {}

const IColor& ICornerResizerControl::GetCurrentColor() const {
  // Dragging wins over hovering, because the pointer can leave the grip while it is held.
  if (mDragging) return mDragColor;
  return mMouseIsOver ? mMouseOverColor : mColor;
}

void ICornerResizerControl::Draw(IGraphics& g) {
  g.FillTriangle(GetCurrentColor(), mRECT.R, mRECT.T, mRECT.R, mRECT.B, mRECT.L, mRECT.B);
}

void ICornerResizerControl::OnResize() {
  if (!mGraphics) return;
  // A fixed size in screen points, whatever the draw scale.
  const float units = mSize / mGraphics->GetDrawScale();
  const float w = static_cast<float>(mGraphics->Width()), h = static_cast<float>(mGraphics->Height());
  mRECT = IRECT(w - units, h - units, w, h);
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&) {
  if (!mGraphics) return;
  mDragging = true;
  mStartScale = mGraphics->GetDrawScale();
  // Kept in points because units change size as the drag alters the draw scale; points from the
  // press and from later moves stay comparable.
  mStartPoints = (x + y) * mStartScale;
  mStartW = mGraphics->Width();
  mStartH = mGraphics->Height();
  SetDirty(false);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) {
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
  if (!mGraphics || !mDragging) return;
  const float scale = mGraphics->GetDrawScale();
  if (mMode == EUIResizerMode::Scale) {
    // The corner follows the pointer along the diagonal: the scale grows with the pointer's
    // distance x + y from the window's origin, in points.
    if (mStartPoints > 0.f) {
      // Pointer positions arrive in units of the current scale, so they are converted with that
      // scale and not the one at the press. A press at 1000 points with scale 1, dragged to 1200,
      // asks for scale 1.2. Resize applies the limits.
      const float points = (x + y) * scale;
      mGraphics->Resize(mGraphics->Width(), mGraphics->Height(), mStartScale * points / mStartPoints);
    }
  } else {
    const float startX = mStartPoints / mStartScale;  // x + y in units at the press
    // Half of the growth goes to each dimension, measured from the size at the press so that
    // rounding doesn't add up over the drag. From 600 x 400, moving x + y from 1000 to 1040 gives
    // 620 x 420.
    const float grow = (x + y) - startX;
    mGraphics->Resize(mStartW + static_cast<int>(grow / 2.f), mStartH + static_cast<int>(grow / 2.f), scale);
  }
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&) {
  if (mGraphics) mGraphics->Resize(mGraphics->Width(), mGraphics->Height(), 1.f);
}

// --- Value bubble -----------------------------------------------------------------------------

IBubbleControl::IBubbleControl(const IText& text, const IColor& fillColor, const IColor& strokeColor)
    : IControl(IRECT(), kNoParameter), mTextStyle(text), mFill(fillColor), mStroke(strokeColor) {
  mIgnoreMouse = true;
  // The bubble starts hidden, so there is nothing to paint until ShowBubble is called.
  mDirty = false;
}

void IBubbleControl::ShowBubble(IControl* caller, float x, float y, const std::string& text, EDirection dir,
                                const IRECT& minimumContentBounds) {
  if (!mGraphics || !caller) return;
  IRECT measured;
  mGraphics->MeasureText(mTextStyle, text, measured);
  const float contentW = std::max(measured.W(), minimumContentBounds.W());
  const float contentH = std::max(measured.H(), minimumContentBounds.H());
  const float w = contentW + 2.f * kPadding, h = contentH + 2.f * kPadding;
  const IRECT& c = caller->GetRECT();

  IRECT bounds;
  if (dir == EDirection::Vertical) {
    bounds = IRECT(x - w / 2.f, y - h, x + w / 2.f, y);
    // The flipped position hangs from the caller's lower edge and not from y, so the bubble
    // doesn't cover the control.
    if (bounds.T < 0.f) bounds = IRECT(x - w / 2.f, c.B, x + w / 2.f, c.B + h);
  } else {
    bounds = IRECT(x, y - h / 2.f, x + w, y + h / 2.f);
    if (bounds.R > static_cast<float>(mGraphics->Width())) bounds = IRECT(c.L - w, y - h / 2.f, c.L, y + h / 2.f);
  }

  // Only a real change costs a redraw. The old rectangle is marked before mRECT is replaced;
  // otherwise a moved bubble would leave its former picture behind.
  if (!(bounds == mRECT) || text != mText || mState == EState::Hidden) {
    mGraphics->SetRectDirty(mRECT);
    mRECT = bounds;
    mText = text;
    SetDirty(false);
  }
  mContent = bounds.GetPadded(-kPadding);
  mCaller = caller;
  // A bubble that is fading out turns round from its present opacity without jumping to zero. One
  // already shown just has its hold time started afresh.
  if (mState == EState::Hidden || mState == EState::FadingOut) mState = EState::FadingIn;
  mHoldLeft = kHoldTime;
}

void IBubbleControl::Animate(double dt) {
  switch (mState) {
    case EState::Hidden:
      return;
    case EState::FadingIn:
      mOpacity = std::min(1.f, mOpacity + static_cast<float>(dt / kFadeInTime));
      if (mOpacity >= 1.f) mState = EState::Shown;
      SetDirty(false);
      return;
    case EState::Shown:
      // The bubble stays while its control is held, and a moment after the last change.
      if (mGraphics && mGraphics->GetCapturedControl() == mCaller) return;
      mHoldLeft -= dt;
      if (mHoldLeft <= 0.0) mState = EState::FadingOut;
      return;
    case EState::FadingOut:
      mOpacity = std::max(0.f, mOpacity - static_cast<float>(dt / kFadeOutTime));
      // The caller is forgotten once the bubble is gone. The SetDirty below still has to run, so
      // that the area is repainted without the bubble.
      if (mOpacity <= 0.f) {
        mState = EState::Hidden;
        mCaller = nullptr;
      }
      SetDirty(false);
      return;
  }
}

void IBubbleControl::Draw(IGraphics& g) {
  if (mState == EState::Hidden || mOpacity <= 0.f) return;
  // Fill, outline and text are painted into one layer and faded together. Faded one by one, the
  // fill would show through the outline and text.
  g.BeginLayer();
  const IRECT shape = mRECT.GetPadded(-0.5f);  // the outline's line falls inside the bounds
  g.FillRoundRect(mFill, shape, kRoundness);
  g.DrawRoundRect(mStroke, shape, kRoundness, 1.f);
  g.DrawText(mTextStyle, mText, mContent);
  g.EndLayer(mOpacity);
}

}  // namespace iplug::igraphics
