#pragma once

// The toolkit's controls: film-strip bitmap, knob and switch, the corner grip and the value bubble.

#include <string>

#include "IBitmap.h"
#include "IControl.h"

namespace iplug::igraphics {

// Shared by the film-strip controls: the strip, its blend, and drawing the frame for a value.
class IBitmapBase {
 public:
  IBitmapBase(const IBitmap& bitmap, EBlend blend) : mBitmap(bitmap), mBlend(blend) {}

  const IBitmap& GetBitmap() const { return mBitmap; }
  // The 1-based frame shown for a normalised value.
  int GetFrameForValue(double value) const { return FrameForValue(mBitmap.N(), value); }

 protected:
  // Draws the frame for value centred in bounds.
  void DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value) const;
  // Loads the strip again by name for the graphics' current screen scale.
  void ReloadBitmap(IGraphics& g);

  IBitmap mBitmap;
  EBlend mBlend;
};

// Bounds of one frame of a film strip placed with its top-left corner at (x, y).
IRECT FrameBounds(float x, float y, const IBitmap& bitmap);

// A film strip showing a value; it takes nothing from the mouse.
class IBitmapControl : public IControl, public IBitmapBase {
 public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// A film-strip knob. Dragging along its direction moves the value by the drag distance over
// gearing x the frame's height (or width); ten times finer with Shift or Control. The wheel
// moves it by 0.01 per unit of travel, 0.001 fine. The pointer is hidden while it is held.
class IBKnobControl : public IControl, public IBitmapBase {
 public:
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineFactor = 10.0;

  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx,
                EDirection direction = EDirection::Vertical, double gearing = 4.0);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }

 private:
  EDirection mDirection;
  double mGearing;
};

// A film-strip switch: each press steps to the next frame, wrapping round (0 -> 1 -> 0 for two
// frames). Dragging and the wheel do nothing.
class IBSwitchControl : public IControl, public IBitmapBase {
 public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

// The grip in the window's bottom-right corner, a square of `size` screen points drawn as its
// lower-right triangle. Dragging it scales (or sizes) the editor; a double-click returns to
// scale 1.
class ICornerResizerControl : public IControl {
 public:
  ICornerResizerControl(float size, const IColor& color, const IColor& mouseOverColor,
                        const IColor& dragColor, EUIResizerMode mode);

  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;

  bool IsDragging() const { return mDragging; }
  const IColor& GetCurrentColor() const;

 private:
  float mSize;  // screen points
  IColor mColor, mMouseOverColor, mDragColor;
  EUIResizerMode mMode;
  bool mDragging = false;
  float mStartPoints = 0.f;  // window x + y of the press, in points
  float mStartScale = 1.f;
  int mStartW = 0, mStartH = 0;
};

// The value bubble: white with a black outline and the text, shown next to a control while it
// is changed. It fades in, stays while the control is held and a moment after, then fades out.
class IBubbleControl : public IControl {
 public:
  static constexpr float kPadding = 10.f;      // UI units between content and edge, each side
  static constexpr float kRoundness = 4.f;     // corner radius, UI units
  static constexpr double kFadeInTime = 0.1;   // seconds
  static constexpr double kHoldTime = 0.5;     // seconds after the last change, once released
  static constexpr double kFadeOutTime = 0.25; // seconds

  explicit IBubbleControl(const IText& text = DEFAULT_TEXT, const IColor& fillColor = COLOR_WHITE,
                          const IColor& strokeColor = COLOR_BLACK);

  // Shows (or moves and retitles) the bubble for caller, anchored at (x, y) in UI units.
  // Vertical: centred on x with its lower edge at y; when its top would leave the window it goes
  // below the caller instead. Horizontal: its left edge at x, centred on y; when its right edge
  // would leave the window it goes to the caller's left.
  void ShowBubble(IControl* caller, float x, float y, const std::string& text, EDirection dir,
                  const IRECT& minimumContentBounds);

  void Draw(IGraphics& g) override;
  void Animate(double dt) override;

  bool IsShowing() const { return mState != EState::Hidden; }
  float GetOpacity() const { return mOpacity; }
  const std::string& GetText() const { return mText; }
  const IText& GetTextStyle() const { return mTextStyle; }
  IControl* GetCaller() const { return mCaller; }
  // The content rectangle (text area, at least the minimum) and the whole bubble around it.
  const IRECT& GetContentBounds() const { return mContent; }

 private:
  enum class EState { Hidden, FadingIn, Shown, FadingOut };

  IText mTextStyle;
  IColor mFill, mStroke;
  std::string mText;
  IControl* mCaller = nullptr;
  IRECT mContent;
  EState mState = EState::Hidden;
  float mOpacity = 0.f;
  double mHoldLeft = 0.0;
};

}  // namespace iplug::igraphics
