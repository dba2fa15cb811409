#pragma once

// The X11 back end: a real window on the X display, drawn from the toolkit's image. Its redraw
// timer and its display connection are served by IRunLoop::Main(). Main thread only.

#include <cstdint>

#include "IGraphics.h"

typedef struct _XDisplay Display;

namespace iplug::igraphics {

class IGraphicsX11 : public IGraphics {
 public:
  // Two presses of a button closer than this in time and distance make a double-click.
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickPixels = 4;

  IGraphicsX11(IGEditorDelegate& dlg, int width, int height, int fps, float scale);
  ~IGraphicsX11() override;

  Display* GetDisplay() const { return mDisplay; }
  unsigned long GetXWindow() const { return mWindow; }

  // Serves every event the display connection holds.
  void ProcessEvents();

 protected:
  // parent: the X window id (cast to a pointer) of the host's view to open inside, or nullptr for
  // a top-level window whose close button calls the close-request function. nullptr when no
  // display can be opened.
  void* PlatformOpenWindow(void* parent) override;
  void PlatformShowWindow() override;
  void PlatformCloseWindow() override;
  void PlatformResize() override;
  void PlatformPresent(const IRECT& area) override;
  void PlatformHideCursor(bool hide) override;

 private:
  void HandleEvent(void* xevent);
  void SetFixedSizeHints();

  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  bool mTopLevel = false;
  unsigned long mDeleteAtom = 0;
  unsigned long mBlankCursor = 0;
  cairo_surface_t* mWindowSurface = nullptr;
  int mTimerID = 0;
  int mWatchID = 0;

  // The last pointer position in window pixels, for drag deltas.
  int mLastX = 0, mLastY = 0;
  unsigned int mLastPressButton = 0;
  unsigned long mLastPressTime = 0;
  int mLastPressX = 0, mLastPressY = 0;
};

}  // namespace iplug::igraphics
