// The mouse path: host query, touch and release around a press, and what knobs, switches and
// the meter strip do with presses, drags, double-clicks and the wheel.

#include <gtest/gtest.h>

#include "GraphicsFixture.h"

using namespace iplug::igraphics;
using gfxtest::EditorFixture;
using Log = std::vector<std::string>;

namespace {

using MouseTest = EditorFixture;

TEST_F(MouseTest, KnobDragOfFourFrameHeightsSweepsTheRange) {
  Open();
  // A knob's bounds are one frame of its strip, so their height is the unit in which the drags
  // below are measured.
  const float fh = knob->GetRECT().H();
  ASSERT_EQ(fh, 60.f);

  struct Case {
    IMouseMod mod;
    double expected;
  };
  const Case cases[] = {
      {Left(), 1.0},                  // gearing 4: 4 frame heights from 0 to 1
      {With(true, false), 0.1},       // Shift: ten times finer
      {With(false, true), 0.1},       // Control: the same
  };
  // Every case starts from 0 because a drag moves the value relative to where it stands. Upward
  // movement is negative: 4 frames of 60 give -240 units, and 240 / (60 * 4) is the full range of
  // 1.0. With Shift or Control the same movement gives 0.1.
  for (const Case& c : cases) {
    knob->SetValueFromDelegate(0.0);
    Drag(knob, -4.f * fh, c.mod);
    EXPECT_EQ(knob->GetValue(), c.expected);
    EXPECT_EQ(dlg.values.back(), c.expected);
  }

  // Dragging further up stays at 1; dragging down from there comes straight back.
  knob->SetValueFromDelegate(0.0);
  Press(knob);
  g->OnMouseDrag(0, 0, 0, -4.f * fh, Left());
  // The value is already 1 here, and the extra frame height must not be remembered. Two frames
  // down are 120 of 240 units, so the value lands on 0.5; with the overshoot stored it would end
  // at 0.75.
  g->OnMouseDrag(0, 0, 0, -fh, Left());
  EXPECT_EQ(knob->GetValue(), 1.0);
  g->OnMouseDrag(0, 0, 0, 2.f * fh, Left());
  EXPECT_EQ(knob->GetValue(), 0.5);
  Release(knob);
}

TEST_F(MouseTest, TouchAndReleaseFrameAPressAndTheWheelHasNeither) {
  Open();
  Drag(knob, -30.f);
  // The order matters: the host is asked first, the touch opens the edit before the first value,
  // and the release closes it after the last one.
  EXPECT_EQ(dlg.log, (Log{"query 0 0", "touch 0", "value 0", "release 0"}));

  dlg.log.clear();
  g->OnMouseWheel(CX(knob), CY(knob), IMouseMod(), 1.f);
  EXPECT_EQ(dlg.log, (Log{"value 0"}));

  dlg.log.clear();
  // The last number of the query entry carries the modifiers of the press: 0 for a plain left
  // press, 7 with these three set.
  Click(sw, With(true, true, true));
  EXPECT_EQ(dlg.log, (Log{"query 1 7", "touch 1", "value 1", "release 1"}));
}

TEST_F(MouseTest, APressTheHostTakesEndsThere) {
  Open();
  // From here the host claims each press at the query. No control is captured, so the movement and
  // release that follow reach nobody, and neither a touch nor a release is logged.
  dlg.hostTakesPresses = true;
  Drag(knob, -60.f);
  Click(sw);
  EXPECT_EQ(dlg.log, (Log{"query 0 0", "query 1 0"}));
  EXPECT_EQ(knob->GetValue(), 0.0);
  EXPECT_EQ(sw->GetValue(), 0.0);
  EXPECT_EQ(g->GetCapturedControl(), nullptr);
  EXPECT_FALSE(g->IsCursorHidden());
}

TEST_F(MouseTest, RightButtonAndCommandOpenNothing) {
  Open();
  IMouseMod right;
  right.R = true;
  Click(sw, right);
  Click(knob, With(false, false, false, true));
  // Not even a query is logged, so these presses are dropped before the host is asked.
  EXPECT_TRUE(dlg.log.empty());
  EXPECT_EQ(sw->GetValue(), 0.0);
}

TEST_F(MouseTest, KnobPressAndDoubleClickChangeNothingAndHideThePointer) {
  Open();
  // A value away from both ends of the range, so that a jump to either end or to the middle would
  // show.
  knob->SetValueFromDelegate(0.25);
  Press(knob);
  EXPECT_TRUE(g->IsCursorHidden());
  Release(knob);
  EXPECT_FALSE(g->IsCursorHidden());
  DoubleClick(knob);
  EXPECT_EQ(knob->GetValue(), 0.25);
  // Setting the value through the delegate call above is not reported back, so the list is still
  // empty.
  EXPECT_TRUE(dlg.values.empty());
  EXPECT_EQ(actions, 0);

  // The switch leaves the pointer alone.
  Press(sw);
  EXPECT_FALSE(g->IsCursorHidden());
  Release(sw);
}

TEST_F(MouseTest, ActionRunsOnEveryDragMovementAndWheelStep) {
  Open();
  Press(knob);
  // The press alone does not run the action; only the movements after it count.
  EXPECT_EQ(actions, 0);
  g->OnMouseDrag(0, 0, 0, -1.f, Left());
  g->OnMouseDrag(0, 0, 0, 0.f, Left());  // no movement of the value: the action still runs
  EXPECT_EQ(actions, 2);
  Release(knob);
  EXPECT_EQ(actions, 2);
  g->OnMouseWheel(CX(knob), CY(knob), IMouseMod(), 1.f);
  EXPECT_EQ(actions, 3);
}

TEST_F(MouseTest, WheelStepsOnKnobsOnly) {
  Open();
  struct Case {
    IMouseMod mod;
    float d;
    double expected;
  };
  const Case cases[] = {
      {IMouseMod(), 1.f, 0.01}, {With(true, false), 1.f, 0.001}, {With(false, true), 1.f, 0.001},
      {IMouseMod(), -1.f, 0.0},  // clamped at 0
  };
  // Each case starts from 0, so one wheel step is the resulting value itself, and the downward
  // step shows the lower clamp.
  for (const Case& c : cases) {
    knob->SetValueFromDelegate(0.0);
    g->OnMouseWheel(CX(knob), CY(knob), c.mod, c.d);
    EXPECT_EQ(knob->GetValue(), c.expected);
  }
  // The knob steps above filled this list. Emptying it leaves only what the switch and the meter
  // might report.
  dlg.values.clear();
  g->OnMouseWheel(CX(sw), CY(sw), IMouseMod(), 1.f);
  g->OnMouseWheel(CX(meter), CY(meter), IMouseMod(), 1.f);
  EXPECT_EQ(sw->GetValue(), 0.0);
  EXPECT_TRUE(dlg.values.empty());
}

TEST_F(MouseTest, SwitchPressesToggleAndADoubleClickCountsTwice) {
  Open();
  IBSwitchControl* s = static_cast<IBSwitchControl*>(sw);
  // Frames are numbered from 1: value 0 shows frame 1 and value 1 shows frame 2 of the two-frame
  // strip.
  EXPECT_EQ(s->GetFrameForValue(s->GetValue()), 1);
  Click(sw);
  EXPECT_EQ(sw->GetValue(), 1.0);
  EXPECT_EQ(s->GetFrameForValue(s->GetValue()), 2);
  Click(sw);
  EXPECT_EQ(sw->GetValue(), 0.0);

  dlg.values.clear();
  DoubleClick(sw);
  EXPECT_EQ(sw->GetValue(), 0.0);
  // Both presses are reported, so a double-click ends on the value it began with but still sends
  // two changes.
  EXPECT_EQ(dlg.values, (std::vector<double>{1.0, 0.0}));

  // Dragging over a switch does nothing.
  Drag(sw, -100.f);
  EXPECT_EQ(sw->GetValue(), 1.0);  // the press of the drag toggled it once
}

TEST_F(MouseTest, MeterStripTakesNoMouse) {
  Open();
  meter->SetValueFromDelegate(0.5);
  Drag(meter, -50.f);
  DoubleClick(meter);
  EXPECT_TRUE(dlg.log.empty());
  EXPECT_EQ(meter->GetValue(), 0.5);
  // The lookup gives null over the meter; it does not fall through to the background lying
  // beneath.
  EXPECT_EQ(g->GetMouseControl(CX(meter), CY(meter)), nullptr);
}

TEST_F(MouseTest, DelegateValuesReachBoundControlsWithoutTheAction) {
  Open();
  // The switch and the meter are both bound to parameter 1 and both follow. The knob on parameter
  // 0 stays put, and the log stays empty because a value from the delegate is not echoed to it.
  g->SetControlValuesFromDelegate(1, 1.0);
  EXPECT_EQ(sw->GetValue(), 1.0);
  EXPECT_EQ(meter->GetValue(), 1.0);
  EXPECT_EQ(knob->GetValue(), 0.0);
  EXPECT_EQ(actions, 0);
  EXPECT_TRUE(dlg.log.empty());
}

TEST_F(MouseTest, LaterControlsAndTheGripTakeTheMouseFirst) {
  Open();
  // A second switch on top of the first one.
  IControl* top = g->AttachControl(new IBSwitchControl(kSwitchX + 10, kSwitchY + 5, g->LoadBitmap("SW.png", 2), 2));
  // The second switch is shifted by 10 and 5 units, so this point lies in both frames and the
  // later control wins. The next point, 2 units in, lies in the first switch only.
  EXPECT_EQ(g->GetMouseControl(kSwitchX + 20, kSwitchY + 10), top);
  EXPECT_EQ(g->GetMouseControl(kSwitchX + 2, kSwitchY + 2), sw);

  IControl* corner = g->AttachControl(new IBSwitchControl(700, 230, g->LoadBitmap("SW.png", 2), 2));
  // The grip covers 711 to 731 by 234 to 254 and wins here although the switch was attached after
  // it. At 702, 232 only the switch is left.
  EXPECT_EQ(g->GetMouseControl(728, 251), g->GetCornerResizer());
  EXPECT_EQ(g->GetMouseControl(702, 232), corner);

  // Hidden and disabled controls are passed over.
  top->Hide(true);
  EXPECT_EQ(g->GetMouseControl(kSwitchX + 20, kSwitchY + 10), sw);
  // With the upper switch hidden and the lower one disabled, only the background is left at this
  // point, and that yields null.
  sw->SetDisabled(true);
  EXPECT_EQ(g->GetMouseControl(kSwitchX + 20, kSwitchY + 10), nullptr);
}

TEST_F(MouseTest, MouseOverTracksTheFrontmostControlButNotTheBackground) {
  Open();
  g->OnMouseOver(CX(knob), CY(knob), IMouseMod());
  EXPECT_EQ(g->GetMouseOverControl(), knob);
  EXPECT_TRUE(knob->GetMouseIsOver());
  // One move does both halves: the control left behind loses its flag and the new one gains it.
  g->OnMouseOver(CX(sw), CY(sw), IMouseMod());
  EXPECT_FALSE(knob->GetMouseIsOver());
  EXPECT_TRUE(sw->GetMouseIsOver());
  g->OnMouseOver(5, 5, IMouseMod());  // only the background lies there
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
  EXPECT_FALSE(sw->GetMouseIsOver());

  g->OnMouseOver(729, 252, IMouseMod());
  ICornerResizerControl* grip = g->GetCornerResizer();
  EXPECT_EQ(grip->GetCurrentColor(), COLOR_BLACK);
  // Leaving the window must clear the hover state too, or the grip would stay highlighted.
  g->OnMouseOut();
  EXPECT_EQ(grip->GetCurrentColor(), COLOR_TRANSLUCENT);

  // Nothing is hovered after the pointer left, so a null result below means that the move onto the
  // knob was ignored.
  g->EnableMouseOver(false);
  g->OnMouseOver(CX(knob), CY(knob), IMouseMod());
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
}

TEST_F(MouseTest, MultiTouchStaysOff) {
  Open();
  EXPECT_FALSE(g->PlatformSupportsMultiTouch());
  // The request is accepted without effect, since the platform reports no support.
  g->EnableMultiTouch(true);
  EXPECT_FALSE(g->MultiTouchEnabled());
}

}  // namespace
