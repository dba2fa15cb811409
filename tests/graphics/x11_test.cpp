// The X11 back end on a private Xvfb: real pointer events through XTest reach the controls, the
// pointer hides while a knob is held, and the close button is reported.

#include <gtest/gtest.h>

#include "GraphicsFixture.h"
#include "IGraphicsX11.h"
#include "IRunLoop.h"
#include "XvfbServer.h"

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace iplug::igraphics;

namespace {

class X11Test : public gfxtest::EditorFixture {
 protected:
  void SetUp() override {
    if (!gfxtest::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    server = std::make_unique<gfxtest::XvfbServer>();
    ASSERT_TRUE(server->Started()) << "Xvfb did not start";
    display.emplace("DISPLAY", server->DisplayName());
    EditorFixture::SetUp();
    x = XOpenDisplay(server->DisplayName().c_str());
    ASSERT_NE(x, nullptr);
  }
  void TearDown() override {
    window.reset();
    if (x) XCloseDisplay(x);
    EditorFixture::TearDown();
    display.reset();
    server.reset();
  }

  void OpenX11() {
    window = std::make_unique<IGraphicsX11>(dlg, 731, 254, 60, 1.f);
    window->SetBundleID(gfxtest::kFixtureBundle);
    ASSERT_NE(window->OpenWindow(nullptr), nullptr);
    // Wait until the server shows the window.
    ASSERT_TRUE(gfxtest::WaitFor(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(x, window->GetXWindow(), &a) && a.map_state == IsViewable;
        },
        [] { IRunLoop::Main().RunOnce(0.01); }));
    dlg.log.clear();
  }

  // Pointer and buttons through XTest, at window coordinates (the window sits at the origin).
  void MoveTo(int px, int py) {
    XTestFakeMotionEvent(x, DefaultScreen(x), px, py, 0);
    XFlush(x);
  }
  void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(x, button, down ? True : False, 0);
    XFlush(x);
  }
  template <typename Pred>
  bool Until(Pred pred) {
    return gfxtest::WaitFor(pred, [] { IRunLoop::Main().RunOnce(0.01); });
  }

  std::unique_ptr<gfxtest::XvfbServer> server;
  std::optional<gfxtest::ScopedEnv> display;
  std::unique_ptr<IGraphicsX11> window;
  Display* x = nullptr;
};

TEST_F(X11Test, ClicksDragsAndTheWheelReachTheControls) {
  OpenX11();
  MoveTo(static_cast<int>(CX(sw)), static_cast<int>(CY(sw)));
  Button(1, true);
  Button(1, false);
  ASSERT_TRUE(Until([&] { return sw->GetValue() == 1.0; }));
  ASSERT_TRUE(Until([&] { return dlg.log.size() == 4; }));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"query 1 0", "touch 1", "value 1", "release 1"}));

  // Up by two frame heights (the window sits at the top of the screen): half the range, the
  // pointer hidden while held.
  const int kx = static_cast<int>(CX(knob)), ky = static_cast<int>(CY(knob));
  MoveTo(kx, ky);
  Button(1, true);
  ASSERT_TRUE(Until([&] { return window->IsCursorHidden(); }));
  for (int step = 1; step <= 4; ++step) MoveTo(kx, ky - 30 * step);
  ASSERT_TRUE(Until([&] { return knob->GetValue() == 0.5; }));
  Button(1, false);
  ASSERT_TRUE(Until([&] { return !window->IsCursorHidden(); }));

  // Wheel down over the knob: one step of 0.01.
  MoveTo(kx, ky);
  Button(5, true);
  Button(5, false);
  ASSERT_TRUE(Until([&] { return knob->GetValue() < 0.5; }));
  EXPECT_EQ(knob->GetValue(), 0.5 - 0.01);
}

TEST_F(X11Test, MotionAfterTheReleaseIsNoPartOfTheDrag) {
  OpenX11();
  const int kx = static_cast<int>(CX(knob)), ky = static_cast<int>(CY(knob));
  MoveTo(kx, ky);
  ASSERT_TRUE(Until([&] { return XPending(x) == 0; }));
  IRunLoop::Main().RunOnce(0.05);
  // All of it queued before the editor reads any: an eighth of a sweep up, the release, then on upwards.
  Button(1, true);
  MoveTo(kx, ky - 30);
  Button(1, false);
  MoveTo(kx, ky - 90);
  XSync(x, False);  // the server has sent every one of these events before the editor reads
  ASSERT_TRUE(Until([&] { return !window->IsCursorHidden() && !dlg.log.empty() && dlg.log.back() == "release 0"; }));
  for (int i = 0; i < 10; ++i) IRunLoop::Main().RunOnce(0.01);
  EXPECT_EQ(knob->GetValue(), 0.125);
}

TEST_F(X11Test, ADoubleClickOnASwitchCountsTwice) {
  OpenX11();
  MoveTo(static_cast<int>(CX(sw)), static_cast<int>(CY(sw)));
  for (int i = 0; i < 2; ++i) {
    Button(1, true);
    Button(1, false);
  }
  ASSERT_TRUE(Until([&] { return dlg.values.size() == 2; }));
  EXPECT_EQ(dlg.values, (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(sw->GetValue(), 0.0);
}

TEST_F(X11Test, TheCloseButtonIsReportedAndTheWindowGoesWithTheView) {
  OpenX11();
  bool asked = false;
  window->SetCloseRequestFunc([&] { asked = true; });
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window->GetXWindow();
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  XSendEvent(x, window->GetXWindow(), False, NoEventMask, &e);
  XFlush(x);
  ASSERT_TRUE(Until([&] { return asked; }));
  EXPECT_TRUE(window->CloseRequested());

  const unsigned long id = window->GetXWindow();
  window->CloseWindow();
  XSync(x, False);
  XWindowAttributes a{};
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  EXPECT_FALSE(XGetWindowAttributes(x, id, &a));
  XSetErrorHandler(nullptr);
}

}  // namespace
