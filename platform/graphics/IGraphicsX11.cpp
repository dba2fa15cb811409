/*
 * Connects the toolkit to an X window: PlatformOpenWindow makes the connection, window, blank
 * cursor and Cairo surface, PlatformShowWindow maps the window and hooks it to the run loop, and
 * PlatformCloseWindow undoes both. Input flows from the run loop through ProcessEvents and
 * HandleEvent, which turns window pixels into UI units by dividing by the total scale, to the
 * mouse handlers of IGraphics. Drawing flows the other way: PlatformPresent copies the toolkit's
 * finished image to the window.
 */
#include "IGraphicsX11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "IPlugPluginBase.h"
#include "IRunLoop.h"

namespace iplug::igraphics {

namespace {

// X reports the state just before the event, so a press lacks its own button and a release still
// has it; HandleEvent therefore sets L and R itself for both.
IMouseMod ModFromState(unsigned int state) {
  IMouseMod mod;
  mod.L = (state & Button1Mask) != 0;
  mod.R = (state & Button3Mask) != 0;
  mod.S = (state & ShiftMask) != 0;
  mod.C = (state & ControlMask) != 0;
  mod.A = (state & Mod1Mask) != 0;
  mod.Cmd = (state & Mod4Mask) != 0;
  return mod;
}

}  // namespace

IGraphicsX11::IGraphicsX11(IGEditorDelegate& dlg, int width, int height, int fps, float scale)
    : IGraphics(dlg, width, height, fps, scale) {}

// Closes while this class's overrides can still be reached; from the base destructor a virtual
// call would no longer arrive here.
IGraphicsX11::~IGraphicsX11() { CloseWindow(); }

void* IGraphicsX11::PlatformOpenWindow(void* parent) {
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) return nullptr;
  // X screens have no backing scale: one device pixel per point.
  SetScreenScale(1.f);

  const int screen = DefaultScreen(mDisplay);
  mTopLevel = parent == nullptr;
  const Window parentWindow =
      mTopLevel ? RootWindow(mDisplay, screen) : static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(mDisplay, screen);
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
  // X refuses a window with a zero side, hence at least 1 pixel.
  const auto w = static_cast<unsigned>(std::max(1, WindowWidth()));
  const auto h = static_cast<unsigned>(std::max(1, WindowHeight()));
  mWindow = XCreateWindow(mDisplay, parentWindow, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWEventMask, &attributes);

  if (mTopLevel) {
    const auto* plugin = dynamic_cast<const IPluginBase*>(&GetDelegate());
    XStoreName(mDisplay, mWindow, plugin && *plugin->GetPluginName() ? plugin->GetPluginName() : "Editor");
    // Asks the window manager to send a message instead of cutting the connection when the user
    // closes the window; HandleEvent compares that message with the stored atom.
    Atom deleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(mDisplay, mWindow, &deleteAtom, 1);
    mDeleteAtom = deleteAtom;
    SetFixedSizeHints();
  }

  // A 1 x 1 cursor with nothing set stands for the hidden pointer.
  static const char kEmpty[1] = {0};
  Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, kEmpty, 1, 1);
  XColor black{};
  mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
  // The cursor stays valid without its pixmap.
  XFreePixmap(mDisplay, blank);

  mWindowSurface = cairo_xlib_surface_create(mDisplay, mWindow, DefaultVisual(mDisplay, screen),
                                             static_cast<int>(w), static_cast<int>(h));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow));
}

void IGraphicsX11::PlatformShowWindow() {
  XMapWindow(mDisplay, mWindow);
  XFlush(mDisplay);
  IRunLoop& loop = IRunLoop::Main();
  mWatchID = loop.AddFileDescriptor(ConnectionNumber(mDisplay), [this] { ProcessEvents(); });
  // Events that arrived during other round trips sit in Xlib's queue: every tick serves them too.
  mTimerID = loop.AddTimer(1.0 / std::max(1, FPS()), [this] {
    ProcessEvents();
    OnTimerTick(IRunLoop::Now());
  });
}

// Callbacks go first because they capture this object; the surface, cursor and window go before
// the connection they belong to. A second call finds no display and returns, and ids of 0, from a
// window never shown, match no entry.
void IGraphicsX11::PlatformCloseWindow() {
  if (!mDisplay) return;
  IRunLoop::Main().Remove(mTimerID);
  IRunLoop::Main().Remove(mWatchID);
  mTimerID = mWatchID = 0;
  if (mWindowSurface) cairo_surface_destroy(mWindowSurface);
  mWindowSurface = nullptr;
  if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
  mBlankCursor = 0;
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  mWindow = 0;
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void IGraphicsX11::SetFixedSizeHints() {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  // Equal minimum and maximum sizes keep the user from resizing the window by its frame.
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = WindowWidth();
  hints->min_height = hints->max_height = WindowHeight();
  XSetWMNormalHints(mDisplay, mWindow, hints);
  XFree(hints);
}

void IGraphicsX11::PlatformResize() {
  if (!mDisplay) return;
  // New limits come before the resize, or the window manager could hold the window to the old
  // size.
  if (mTopLevel) SetFixedSizeHints();
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(WindowWidth()), static_cast<unsigned>(WindowHeight()));
  cairo_xlib_surface_set_size(mWindowSurface, WindowWidth(), WindowHeight());
  XFlush(mDisplay);
}

void IGraphicsX11::PlatformPresent(const IRECT& area) {
  cairo_surface_t* image = GetSurface();
  if (!mWindowSurface || !image) return;
  const double s = GetTotalScale();
  cairo_t* cr = cairo_create(mWindowSurface);
  // Rounds outward so that partly covered pixels are refreshed too: at scale 1.5, a span from 3 to
  // 5 units is 4.5 to 7.5 pixels and becomes 4 to 8.
  const double l = std::floor(area.L * s), t = std::floor(area.T * s);
  cairo_rectangle(cr, l, t, std::ceil(area.R * s) - l, std::ceil(area.B * s) - t);
  cairo_clip(cr);
  cairo_set_source_surface(cr, image, 0, 0);
  // Replaces the window's pixels rather than blending over the previous frame.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mWindowSurface);
  XFlush(mDisplay);
}

void IGraphicsX11::PlatformHideCursor(bool hide) {
  if (!mDisplay || !mWindow) return;
  if (hide) XDefineCursor(mDisplay, mWindow, mBlankCursor);
  else XUndefineCursor(mDisplay, mWindow);
  XFlush(mDisplay);
}

void IGraphicsX11::ProcessEvents() {
  // Handling an event may close the view (the close-request function only flags it, so the
  // connection stays valid for the rest of this loop).
  while (mDisplay && XPending(mDisplay) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
    HandleEvent(&event);
  }
}

void IGraphicsX11::HandleEvent(void* xevent) {
  XEvent& e = *static_cast<XEvent*>(xevent);
  const float s = GetTotalScale();
  switch (e.type) {
    case Expose: {
      const IRECT area(e.xexpose.x / s, e.xexpose.y / s, (e.xexpose.x + e.xexpose.width) / s,
                       (e.xexpose.y + e.xexpose.height) / s);
      PlatformPresent(area);
      break;
    }
    case ButtonPress: {
      const XButtonEvent& b = e.xbutton;
      IMouseMod mod = ModFromState(b.state);
      const float x = b.x / s, y = b.y / s;
      // X delivers wheel steps as presses of buttons 4 and 5; their releases are dropped below.
      if (b.button == Button4 || b.button == Button5) {
        OnMouseWheel(x, y, mod, b.button == Button4 ? 1.f : -1.f);
        break;
      }
      if (b.button != Button1 && b.button != Button3) break;
      mod.L = b.button == Button1;
      mod.R = b.button == Button3;
      // The first drag delta is measured from the press.
      mLastX = b.x;
      mLastY = b.y;
      // Both limits are inclusive: with the same button, presses 350 ms and 3 pixels apart make a
      // double-click, presses 401 ms apart do not.
      const bool isDouble = b.button == mLastPressButton && b.time - mLastPressTime <= kDoubleClickMs &&
                            std::abs(b.x - mLastPressX) <= kDoubleClickPixels &&
                            std::abs(b.y - mLastPressY) <= kDoubleClickPixels;
      if (isDouble) {
        mLastPressButton = 0;  // a third press starts afresh
        OnMouseDblClick(x, y, mod);
      } else {
        mLastPressButton = b.button;
        mLastPressTime = b.time;
        mLastPressX = b.x;
        mLastPressY = b.y;
        OnMouseDown(x, y, mod);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& b = e.xbutton;
      if (b.button != Button1 && b.button != Button3) break;
      IMouseMod mod = ModFromState(b.state);
      mod.L = b.button == Button1;
      mod.R = b.button == Button3;
      OnMouseUp(b.x / s, b.y / s, mod);
      break;
    }
    case MotionNotify: {
      // Only the latest position of a burst of motion matters; a button event ends the burst, so
      // no motion after a release is taken as part of the drag.
      while (XPending(mDisplay) > 0) {
        XEvent next;
        // Peeking leaves a different event in the queue for ProcessEvents to take in order.
        XPeekEvent(mDisplay, &next);
        if (next.type != MotionNotify || next.xmotion.window != mWindow) break;
        XNextEvent(mDisplay, &e);
      }
      const XMotionEvent& m = e.xmotion;
      const IMouseMod mod = ModFromState(m.state);
      if (GetCapturedControl()) {
        // mLastX and mLastY still hold the position handled before the burst, so skipped motion is
        // included: from 100 through 104 to 112 at scale 2 gives a delta of 6 units.
        OnMouseDrag(m.x / s, m.y / s, (m.x - mLastX) / s, (m.y - mLastY) / s, mod);
      } else {
        OnMouseOver(m.x / s, m.y / s, mod);
      }
      mLastX = m.x;
      mLastY = m.y;
      break;
    }
    case LeaveNotify:
      // A drag goes on outside the window, so leaving counts only when no control holds the mouse.
      if (!GetCapturedControl()) OnMouseOut();
      break;
    case ClientMessage:
      if (mTopLevel && static_cast<unsigned long>(e.xclient.data.l[0]) == mDeleteAtom) RequestClose();
      break;
    default:
      break;
  }
}

}  // namespace iplug::igraphics
