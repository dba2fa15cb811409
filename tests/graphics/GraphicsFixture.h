/*
 * Gives a test an editor that renders in memory, with images generated for it. SetUp writes the
 * film strips, registers their folder under the bundle ID and installs a callback that leads to
 * Layout. The control pointers are null until Layout has run, and g is null until Open, so a test
 * calls Open before the mouse helpers, which use both.
 */
#pragma once

// An open off-screen editor with a small layout: background, a knob on parameter 0, a switch on
// parameter 1, a knob on parameter 2, a meter strip on parameter 1, the corner grip and the bubble.

#include <gtest/gtest.h>

#include <memory>

#include "GraphicsTestSupport.h"
#include "IControls.h"
#include "IGraphicsOffscreen.h"
#include "IGraphicsResources.h"

namespace gfxtest {

using namespace iplug::igraphics;

inline constexpr const char* kFixtureBundle = "com.example.aax.GraphicsFixture";

class EditorFixture : public ::testing::Test {
 protected:
  static constexpr float kKnobX = 100, kKnobY = 150, kSwitchX = 300, kSwitchY = 100;
  static constexpr float kKnob2X = 500, kKnob2Y = 30, kMeterX = 600, kMeterY = 150;

  void SetUp() override {
    res = tmp.path / "Resources";
    WriteStrip(res / "BG.png", 731, 254, 1);
    WriteStrip(res / "KNOB.png", 60, 60, 101);
    // Only the knob gets a 2x file; the other images fall back to their plain file at higher
    // scales.
    WriteStrip(res / "KNOB@2x.png", 60, 60, 101, 2);
    WriteStrip(res / "SW.png", 52, 30, 2);
    WriteStrip(res / "NEEDLE.png", 40, 20, 61);
    RegisterBundleResources(kFixtureBundle, res.c_str());
    // The callback counts its runs and calls the virtual Layout, so a derived fixture can supply
    // its own controls.
    dlg.mLayoutFunc = [this](IGraphics* ui) {
      ++layouts;
      Layout(*ui);
    };
  }
  void TearDown() override {
    // The editor goes first, while its delegate and the registered resources still exist.
    g.reset();
    UnregisterBundleResources(kFixtureBundle);
  }

  virtual void Layout(IGraphics& ui) {
    ui.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.f);
    ui.AttachBackground("BG.png");
    ui.EnableMouseOver(true);
    ui.EnableMultiTouch(ui.PlatformSupportsMultiTouch());
    ui.AttachBubbleControl(DEFAULT_TEXT);
    ui.LoadFont("Roboto-Regular", kSystemRoboto);
    knob = ui.AttachControl(new IBKnobControl(kKnobX, kKnobY, ui.LoadBitmap("KNOB.png", 101), 0));
    knob->SetActionFunction([this](IControl*) { ++actions; });
    sw = ui.AttachControl(new IBSwitchControl(kSwitchX, kSwitchY, ui.LoadBitmap("SW.png", 2), 1));
    sw->SetActionFunction([this](IControl*) { ++actions; });
    knob2 = ui.AttachControl(new IBKnobControl(kKnob2X, kKnob2Y, ui.LoadBitmap("KNOB.png", 101), 2));
    meter = ui.AttachControl(new IBitmapControl(kMeterX, kMeterY, ui.LoadBitmap("NEEDLE.png", 61), 1));
  }

  IGraphicsOffscreen& Open(float scale = 1.f) {
    g = std::make_unique<IGraphicsOffscreen>(dlg, 731, 254, 60, scale);
    // The ID has to be set before the window opens, because LoadBitmap finds the strips through
    // it.
    g->SetBundleID(kFixtureBundle);
    g->SetSharedResourcesSubPath("DORVANT");
    EXPECT_NE(g->OpenWindow(nullptr), nullptr);
    // Drops whatever opening logged, so a test sees only the events it causes; dlg.values is left
    // as it is.
    dlg.log.clear();
    return *g;
  }

  static IMouseMod Left() {
    IMouseMod m;
    m.L = true;
    return m;
  }
  static IMouseMod With(bool shift, bool control, bool alt = false, bool cmd = false) {
    IMouseMod m = Left();
    m.S = shift;
    m.C = control;
    m.A = alt;
    m.Cmd = cmd;
    return m;
  }
  static float CX(const IControl* c) { return c->GetRECT().MW(); }
  static float CY(const IControl* c) { return c->GetRECT().MH(); }

  void Press(IControl* c, const IMouseMod& mod = Left()) { g->OnMouseDown(CX(c), CY(c), mod); }
  void Release(IControl* c, const IMouseMod& mod = Left()) { g->OnMouseUp(CX(c), CY(c), mod); }
  void Click(IControl* c, const IMouseMod& mod = Left()) {
    Press(c, mod);
    Release(c, mod);
  }
  // The second press arrives as OnMouseDblClick in place of OnMouseDown, so the order is down, up,
  // double click, up.
  void DoubleClick(IControl* c) {
    Click(c);
    g->OnMouseDblClick(CX(c), CY(c), Left());
    Release(c);
  }
  // Moves in a single step of dY, where a negative dY goes up, and releases at the centre of the
  // control, not where the drag ended.
  void Drag(IControl* c, float dY, const IMouseMod& mod = Left()) {
    Press(c, mod);
    g->OnMouseDrag(CX(c), CY(c) + dY, 0.f, dY, mod);
    Release(c, mod);
  }

  TempDir tmp;
  std::filesystem::path res;
  RecordingDelegate dlg;
  std::unique_ptr<IGraphicsOffscreen> g;
  IControl* knob = nullptr;
  IControl* sw = nullptr;
  IControl* knob2 = nullptr;
  IControl* meter = nullptr;
  // Counts the action functions of knob and sw only; knob2 and meter have none.
  int actions = 0;
  int layouts = 0;
};

}  // namespace gfxtest
