#pragma once

// The graphics object of one open editor: its size and scales, resources, the controls it owns,
// the mouse path to the delegate and the controls, and drawing into an image with Cairo.
// The platform back ends (off-screen image, X11 window) derive from it and add the view.
// Everything here runs on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IBitmap.h"
#include "IControl.h"
#include "IGraphicsFont.h"
#include "IGraphicsStructs.h"

typedef struct _cairo cairo_t;

namespace iplug {
class IGEditorDelegate;
}

namespace iplug::igraphics {

class IBubbleControl;
class ICornerResizerControl;
struct ViewParent;

class IGraphics {
 public:
  // width and height in UI units; fps redraws per second; scale the initial draw scale, from
  // which the allowed range of half to twice that is taken.
  IGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // --- The view -------------------------------------------------------------------------------
  // Opens the view in parent (the back end says what parent is), sets up drawing and the screen
  // scale, runs the delegate's layout, lets the controls take their parameters' values and
  // shows the view. Returns the view handle, nullptr when the view cannot be made.
  void* OpenWindow(void* parent);
  // Stops the timer, removes the view and deletes every control, grip and bubble.
  void CloseWindow();
  bool WindowIsOpen() const { return mWindowOpen; }
  void* GetWindow() const { return mView; }
  // Called when the user asks to close a top-level window. It must not close the view itself
  // (the view is inside its own event handling); it flags the request for the host's loop.
  void SetCloseRequestFunc(std::function<void()> func) { mCloseRequestFunc = std::move(func); }
  // True once the user asked to close the window.
  bool CloseRequested() const { return mCloseRequested; }
  // The host's parent record of the open view: filled now, cleared when the view closes.
  void SetViewParent(ViewParent* parent);

  // --- Size and scale -------------------------------------------------------------------------
  int Width() const { return mWidth; }    // UI units
  int Height() const { return mHeight; }
  int WindowWidth() const { return static_cast<int>(mWidth * mDrawScale); }   // points
  int WindowHeight() const { return static_cast<int>(mHeight * mDrawScale); }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  // Device pixels per point; independent of the draw scale.
  float GetScreenScale() const { return mScreenScale; }
  float GetTotalScale() const { return mDrawScale * mScreenScale; }
  IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }

  // Width and height clamped to the delegate's editor limits, the scale to the allowed range (a
  // scale that is not finite keeps the current one). Nothing happens when nothing changes;
  // otherwise the view follows and, while open, the new size in points is reported to the host.
  void Resize(int width, int height, float scale, bool needsPlatformResize = true);
  // A new screen scale: the bitmaps are loaded again for it.
  void SetScreenScale(float scale);

  // --- Resources ------------------------------------------------------------------------------
  void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
  const char* GetBundleID() const { return mBundleID.c_str(); }
  void SetSharedResourcesSubPath(const char* path) { mSharedResourcesSubPath = path ? path : ""; }
  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.c_str(); }
  EResourceLocation LocateResource(const char* name, const char* type, std::string& path) const;

  // A film strip of nStates frames. targetScale 0 is the screen scale rounded up. The candidate
  // scales are tried in the order of GetScaleSearchOrder, each name looked up through
  // LocateResource; the first readable png, jpg or jpeg wins. 0 frames when nothing is found.
  virtual IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false,
                             int targetScale = 0);
  // Registers the font file under fontID; false when it cannot be found or read.
  virtual bool LoadFont(const char* fontID, const char* fileNameOrResID);
  bool HasFont(const std::string& fontID) const { return mFonts.count(fontID) != 0; }

  // --- Controls -------------------------------------------------------------------------------
  // Takes ownership and returns the control. Refused (deleted, nullptr returned) only for a tag
  // already in use.
  IControl* AttachControl(IControl* control, int ctrlTag = kNoTag, const char* group = "");
  // A one-frame bitmap at (0, 0), put at the front of the control list; nothing when the file
  // yields no frames.
  void AttachBackground(const char* fileName);
  void AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                           const IColor& mouseOverColor, const IColor& dragColor, float size);
  void AttachBubbleControl(const IText& text = DEFAULT_TEXT);
  void RemoveAllControls();

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IControl* GetControlWithTag(int tag) const;
  IControl* GetBackgroundControl() const { return mBackground; }
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  int NBubbles() const { return static_cast<int>(mBubbles.size()); }
  IBubbleControl* GetBubbleControl(int idx = 0) const;

  // The first attached bubble takes the text and the caller (see IBubbleControl::ShowBubble);
  // nothing without a bubble.
  void ShowBubbleControl(IControl* caller, float x, float y, const char* str, EDirection dir,
                         IRECT minimumContentBounds);

  void EnableMouseOver(bool enable);
  bool MouseOverIsEnabled() const { return mMouseOverEnabled; }
  // Stays off where the platform does not support it.
  void EnableMultiTouch(bool enable) { mMultiTouchEnabled = enable && PlatformSupportsMultiTouch(); }
  bool MultiTouchEnabled() const { return mMultiTouchEnabled; }
  virtual bool PlatformSupportsMultiTouch() const { return false; }

  // A value from the delegate to every control bound to paramIdx, without the action.
  void SetControlValuesFromDelegate(int paramIdx, double normalizedValue);

  IGEditorDelegate& GetDelegate() const { return mDelegate; }

  // --- Mouse, in UI units ---------------------------------------------------------------------
  // A press: the right button or Command asks the control under the pointer for its context
  // menu. Otherwise a press on a bound control is first offered to the host with the modifier
  // bits (when the host takes it, it ends there), then the edit is announced (touch), then the
  // control gets it; the release follows the button's release.
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // Movement with the button held, to the control holding the press.
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  // The second press of a double-click, in place of OnMouseDown.
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  // The wheel: no touch, no release.
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Movement with no button held (mouse-over tracking), and the pointer leaving the view.
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();

  // The grip first, then the list from the last control to the first; hidden and disabled
  // controls and those that ignore the mouse are passed over.
  IControl* GetMouseControl(float x, float y) const;
  IControl* GetCapturedControl() const { return mMouseCapture; }
  IControl* GetMouseOverControl() const { return mMouseOver; }
  void HideMouseCursor(bool hide);
  bool IsCursorHidden() const { return mCursorHidden; }

  // --- Drawing --------------------------------------------------------------------------------
  // One redraw tick: advances the animations by the time since the last tick, then draws and
  // presents the dirty area. now is a monotonic time in seconds.
  void OnTimerTick(double now);
  // Draws the area of the dirty controls (and areas they vacated) into the image; false, drawing
  // nothing, when nothing is dirty.
  bool Draw();
  void SetAllControlsDirty();
  // An area (UI units) to redraw at the next draw, such as one a control moved away from.
  void SetRectDirty(const IRECT& area);
  bool IsDirty() const;
  // The area the last Draw covered, in UI units.
  const IRECT& GetLastDrawnArea() const { return mLastDrawn; }
  // The whole window drawn afresh into the image; nullptr while closed. Pixels are
  // WindowWidth() x WindowHeight() times the screen scale.
  cairo_surface_t* RenderImage();
  // The image's size in device pixels (0 while closed).
  int ImageWidth() const;
  int ImageHeight() const;
  // RenderImage written as a PNG file; false on failure.
  bool WriteImagePNG(const char* path);

  // Drawing operations for controls, valid inside Draw; coordinates in UI units.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, EBlend blend = EBlend::Default);
  void FillRect(const IColor& color, const IRECT& rect);
  void FillRoundRect(const IColor& color, const IRECT& rect, float radius);
  void DrawRoundRect(const IColor& color, const IRECT& rect, float radius, float thickness);
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3);
  // Draws text aligned in rect as the style says; nothing when its font was not loaded.
  void DrawText(const IText& text, const std::string& str, const IRECT& rect);
  // Fills bounds with the text's extent (width by ascent + descent) at bounds' top-left; an
  // empty rectangle when the font was not loaded. Returns the width.
  float MeasureText(const IText& text, const std::string& str, IRECT& bounds) const;
  // Everything drawn between these is composited with the given opacity.
  void BeginLayer();
  void EndLayer(float opacity);

 protected:
  // Back-end hooks. PlatformOpenWindow makes the view and sets the screen scale; it returns the
  // view handle or nullptr.
  virtual void* PlatformOpenWindow(void* parent) = 0;
  // The view is ready (layout done): show it and start the redraw timer.
  virtual void PlatformShowWindow() {}
  virtual void PlatformCloseWindow() = 0;
  virtual void PlatformResize() {}
  // The area (UI units) of the image that changed, to be put on screen.
  virtual void PlatformPresent(const IRECT& area) { static_cast<void>(area); }
  virtual void PlatformHideCursor(bool hide) { static_cast<void>(hide); }
  void RequestClose() {
    mCloseRequested = true;
    if (mCloseRequestFunc) mCloseRequestFunc();
  }
  cairo_surface_t* GetSurface() const { return mSurface; }

 private:
  void CreateSurface();
  void DestroySurface();
  const APIFont* FindFont(const std::string& fontID) const;
  void ForEachDrawable(const std::function<void(IControl&)>& fn) const;
  void ReleaseCapture();
  // A press on a bound control is offered to the host first; unless the host takes it, the edit
  // begins (touch) and the control holds the mouse. False when the host took the press.
  bool CapturePress(IControl& control, const IMouseMod& mod);

  IGEditorDelegate& mDelegate;
  int mWidth, mHeight, mFPS;
  float mDrawScale, mMinScale, mMaxScale;
  float mScreenScale = 1.f;
  std::string mBundleID;
  std::string mSharedResourcesSubPath;

  bool mWindowOpen = false;
  void* mView = nullptr;
  std::function<void()> mCloseRequestFunc;
  bool mCloseRequested = false;
  ViewParent* mViewParent = nullptr;

  std::vector<std::unique_ptr<IControl>> mControls;
  IControl* mBackground = nullptr;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  bool mLayoutOnResize = false;
  std::vector<std::unique_ptr<IBubbleControl>> mBubbles;
  std::map<std::string, std::shared_ptr<const APIFont>> mFonts;

  bool mMouseOverEnabled = false;
  bool mMultiTouchEnabled = false;
  IControl* mMouseCapture = nullptr;
  int mTouchedParam = kNoParameter;  // the parameter whose edit the host was told of
  IControl* mMouseOver = nullptr;
  bool mCursorHidden = false;

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;  // valid inside Draw
  cairo_surface_t* mMeasureSurface = nullptr;
  cairo_t* mMeasureContext = nullptr;
  std::vector<IRECT> mPendingDirty;
  IRECT mLastDrawn;
  double mLastTick = -1.0;
};

// Which platform class MakePlatformGraphics creates.
enum class EGraphicsBackend {
  X11,        // a real window on the X display (the default)
  Offscreen,  // an image in memory, for tests and snapshots
};

// [main] Chooses the back end for graphics objects made from now on (process-wide).
void SetGraphicsBackend(EGraphicsBackend backend);
EGraphicsBackend GetGraphicsBackend();

// [main] A new graphics object of the chosen back end; the caller owns it.
IGraphics* MakePlatformGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale);

}  // namespace iplug::igraphics
