// The editor of the plug-in: the factory, the layout on the built artwork, the bubble action,
// and the delegate's open, close and remembered size.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>

#include "DORVANTEditor.h"
#include "EditorTestSupport.h"
#include "ShowBubbleAction.h"

using namespace iplug::igraphics;
using editortest::EditorTest;
using editortest::PartialResources;

namespace {

// Calls the factory directly, so the graphics object exists without a window and the test owns it.
// The scale limits of 0.5 and 2 are the ones that remembered sizes are later clamped to.
TEST_F(EditorTest, FactoryMakesTheStandardEditor) {
  std::unique_ptr<IGraphics> g(plug->mMakeGraphicsFunc());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Width(), 731);
  EXPECT_EQ(g->Height(), 254);
  EXPECT_EQ(g->FPS(), 60);
  EXPECT_EQ(g->GetDrawScale(), 1.f);
  EXPECT_EQ(g->GetMinScale(), 0.5f);
  EXPECT_EQ(g->GetMaxScale(), 2.f);
  EXPECT_STREQ(g->GetBundleID(), dorvant::kBundleID);
  EXPECT_STREQ(g->GetSharedResourcesSubPath(), "DORVANT");
  EXPECT_FALSE(g->WindowIsOpen());
}

TEST_F(EditorTest, NoEditorOpensOrLaysOutUntilAsked) {
  int made = 0, laidOut = 0;
  // Copies of the originals, taken before the members are replaced; calling the members from
  // inside the wrappers would recurse without end.
  auto factory = plug->mMakeGraphicsFunc;
  auto layout = plug->mLayoutFunc;
  plug->mMakeGraphicsFunc = [&] { ++made; return factory(); };
  plug->mLayoutFunc = [&](IGraphics* g) { ++laidOut; layout(g); };
  EXPECT_EQ(plug->GetUI(), nullptr);
  for (int i = 1; i <= 3; ++i) {
    Open();
    EXPECT_EQ(made, i);
    EXPECT_EQ(laidOut, i);
    plug->CloseWindow();
    EXPECT_EQ(plug->GetUI(), nullptr);
  }
}

TEST_F(EditorTest, AParentThatIsNoViewParentRecordOpensNothing) {
  // A stale or foreign record (wrong magic, or smaller than this one) is refused, not used as a window.
  ViewParent stale{};
  stale.backend = kViewParentOffscreen;
  // Everything else equals the record Open() builds, so the size alone must cause the refusal.
  stale.structSize = sizeof(ViewParent) - 1;
  ViewParent foreign{};
  foreign.magic = 0;
  for (ViewParent* p : {&stale, &foreign}) {
    EXPECT_EQ(plug->OpenWindow(p), nullptr);
    EXPECT_EQ(plug->GetUI(), nullptr);
  }
  Open();  // a proper record still opens the editor
}

TEST_F(EditorTest, LayoutAttachesTwelveControlsInOrder) {
  IGraphics& g = Open();
  struct Row {
    int param;
    float x, y;
    int frames;
    const char* kind;
  };
  // Listed in attach order, which is also the index in the graphics object. Positions are top left
  // corners at scale 1, and the kind decides which class the control must have. A knob's 101
  // frames give one picture per percent.
  const Row rows[] = {
      {kNoParameter, 0, 0, 1, "bitmap"},  // the background
      {kBypass, 188, 134, 2, "switch"},      {kExternalSidechain, 491, 134, 2, "switch"},
      {kRatio, 151, 39, 101, "knob"},        {kThreshold, 29, 39, 101, "knob"},
      {kMakeUp, 90, 129, 101, "knob"},       {kRelease, 520, 39, 101, "knob"},
      {kAttack, 642, 39, 101, "knob"},       {kKnee, 581, 129, 101, "knob"},
      {kMix, 356, 154, 101, "knob"},         {kOversample, 250, 221, 2, "switch"},
      {kMeter, 282, 20, 61, "bitmap"},
  };
  ASSERT_EQ(g.NControls(), 12);
  EXPECT_EQ(g.GetControl(0), g.GetBackgroundControl());
  for (int i = 0; i < 12; ++i) {
    const Row& r = rows[i];
    IControl* c = g.GetControl(i);
    EXPECT_EQ(c->GetParamIdx(), r.param) << i;
    EXPECT_EQ(c->GetRECT().L, r.x) << i;
    EXPECT_EQ(c->GetRECT().T, r.y) << i;
    EXPECT_EQ(c->GetTag(), kNoTag) << i;
    EXPECT_EQ(c->GetGroup(), "") << i;
    // Stays null when the control is not of the expected class, which the assertion after the
    // branches catches before the bitmap is read.
    const IBitmapBase* strip = nullptr;
    if (std::string(r.kind) == "knob") {
      auto* knob = dynamic_cast<IBKnobControl*>(c);
      ASSERT_NE(knob, nullptr) << i;
      EXPECT_EQ(knob->GetDirection(), EDirection::Vertical);
      // With a gearing of 4, a drag over four frame heights covers the whole range; the drag test
      // below relies on it.
      EXPECT_EQ(knob->GetGearing(), 4.0);
      strip = knob;
    } else if (std::string(r.kind) == "switch") {
      strip = dynamic_cast<IBSwitchControl*>(c);
    } else {
      strip = dynamic_cast<IBitmapControl*>(c);
    }
    ASSERT_NE(strip, nullptr) << i;
    EXPECT_EQ(strip->GetBitmap().N(), r.frames) << i;
    // One frame as the bounds.
    EXPECT_EQ(c->GetRECT().W(), strip->GetBitmap().FW()) << i;
    EXPECT_EQ(c->GetRECT().H(), strip->GetBitmap().FH()) << i;
    // The bubble action on the knobs and the Oversample switch only.
    const bool bubble = std::string(r.kind) == "knob" || r.param == kOversample;
    EXPECT_EQ(static_cast<bool>(c->GetActionFunction()), bubble) << i;
  }
  // The artwork's widths.
  EXPECT_EQ(Control(kRatio)->GetRECT().W(), 60.f);
  EXPECT_EQ(Control(kMix)->GetRECT().W(), 19.f);
  EXPECT_EQ(Control(kBypass)->GetRECT().W(), 52.f);
  EXPECT_EQ(Control(kOversample)->GetRECT().W(), 231.f);
  EXPECT_EQ(Control(kMeter)->GetRECT().W(), 167.f);

  ASSERT_NE(g.GetCornerResizer(), nullptr);
  // A 20 by 20 square in the bottom right corner: 731 - 20 = 711 and 254 - 20 = 234.
  EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(711, 234, 731, 254));
  EXPECT_EQ(g.NBubbles(), 1);
  EXPECT_TRUE(g.MouseOverIsEnabled());
  EXPECT_FALSE(g.MultiTouchEnabled());
  EXPECT_TRUE(g.HasFont("Roboto-Regular"));
}

TEST_F(EditorTest, ControlsOpenShowingTheCurrentValues) {
  // Set before the editor exists, so the controls can only get these values while opening. Mix
  // runs from 0 to 100, so 50 shows as 0.5.
  plug->GetParam(kMix)->Set(50.0);
  plug->GetParam(kOversample)->Set(1.0);
  Open();
  EXPECT_EQ(Control(kMix)->GetValue(), 0.5);
  EXPECT_EQ(Control(kOversample)->GetValue(), 1.0);
  EXPECT_EQ(Control(kRatio)->GetValue(), plug->GetParam(kRatio)->GetNormalized());
  EXPECT_EQ(Control(kMeter)->GetValue(), 0.0);
  EXPECT_FALSE(Bubble()->IsShowing());
}

TEST_F(EditorTest, FramesFollowTheValues) {
  Open();
  // The frame lookup belongs to the bitmap base class, not to the general control, hence the cast.
  const auto frame = [](IControl* c) { return dynamic_cast<IBitmapBase*>(c)->GetFrameForValue(c->GetValue()); };
  struct Case {
    int param;
    double value;
    int frame;
  };
  // The frames are 1 + value * (count - 1), rounded to the nearest. Mix at 0.006 gives 0.6, so
  // frame 2; the meter at 0.99 gives 59.4, so frame 60 of 61. Values outside 0 to 1 stay on the
  // first or last frame.
  const Case cases[] = {
      {kMix, 0.0, 1},      {kMix, 0.006, 2},    {kMix, 0.5, 51},     {kMix, 0.99, 100},   {kMix, 1.0, 101},
      {kMeter, 0.0, 1},    {kMeter, 0.01, 2},   {kMeter, 0.5, 31},   {kMeter, 0.99, 60},  {kMeter, 1.0, 61},
      {kMeter, 1.3, 61},   {kMeter, -0.2, 1},   {kBypass, 0.0, 1},   {kBypass, 1.0, 2},
  };
  for (const Case& c : cases) {
    plug->SendParameterValueFromDelegate(c.param, c.value, true);
    EXPECT_EQ(frame(Control(c.param)), c.frame) << c.param << " " << c.value;
  }
  // A needle level in its own unit reaches the needle clamped to 0..1.
  plug->SendParameterValueFromDelegate(kMeter, 1.3, false);
  EXPECT_EQ(Control(kMeter)->GetValue(), 1.0);
  plug->SendParameterValueFromDelegate(kMeter, -0.2, false);
  EXPECT_EQ(Control(kMeter)->GetValue(), 0.0);
  // The hand-off leaves the parameter's own value alone.
  EXPECT_EQ(plug->GetParam(kMeter)->Value(), 0.0);
}

// A stored needle value reaches the control only when OnIdle runs. It is display data, so nothing
// may be posted to the host, not even for a level above full scale.
TEST_F(EditorTest, NeedleIsFedThroughIdle) {
  Open();
  plug->needleValue.store(0.5);
  plug->OnIdle();
  EXPECT_EQ(Control(kMeter)->GetValue(), 0.5);
  plug->needleValue.store(1.3);
  plug->OnIdle();
  EXPECT_EQ(dynamic_cast<IBitmapControl*>(Control(kMeter))->GetFrameForValue(Control(kMeter)->GetValue()), 61);
  EXPECT_TRUE(host.posted.empty());
}

TEST_F(EditorTest, KnobDragsAndWheelStepsReachTheParameterAndTheHost) {
  Open();
  IControl* ratio = Control(kRatio);
  const float fh = ratio->GetRECT().H();
  struct Case {
    IMouseMod mod;
    double expected;
  };
  // Four frame heights upwards is the full range; shift or control cuts the same movement to a
  // tenth.
  for (const Case& c : {Case{Left(), 1.0}, Case{Left(true, false), 0.1}, Case{Left(false, true), 0.1}}) {
    // Each case starts again from 0. The log is cleared afterwards, so only the drag is compared.
    plug->SendParameterValueFromDelegate(kRatio, 0.0, true);
    host.log.clear();
    Drag(ratio, 0.f, -4.f * fh, c.mod);
    EXPECT_EQ(ratio->GetValue(), c.expected);
    EXPECT_EQ(plug->GetParam(kRatio)->Value(), plug->GetParam(kRatio)->FromNormalized(c.expected));
    const uint32_t mods = c.mod.ModifierBits();
    // The order matters to the host: the press is offered first, then the change is framed by
    // touch and release. Ids are the parameter numbers as text, so Ratio is 2.
    EXPECT_EQ(host.log, (std::vector<std::string>{"mousedown 2 " + std::to_string(mods), "touch 2", "set 2", "release 2"}));
  }

  IControl* mix = Control(kMix);
  plug->SendParameterValueFromDelegate(kMix, 0.0, true);
  host.log.clear();
  Wheel(mix, 1.f);
  EXPECT_EQ(mix->GetValue(), 0.01);
  EXPECT_EQ(plug->GetParam(kMix)->Value(), 1.0);
  Wheel(mix, 1.f, Left(true, false));
  // Written as a sum because the comparison is exact: two wheel steps add up in double just like
  // this, and the literal 0.011 might differ in the last bit.
  EXPECT_EQ(mix->GetValue(), 0.01 + 0.001);
  // A wheel step has no press, so it sends a bare set without touch or release.
  EXPECT_EQ(host.log, (std::vector<std::string>{"set 7", "set 7"}));
}

TEST_F(EditorTest, SwitchesToggleAndAPressTheHostTakesEndsThere) {
  Open();
  IControl* bypass = Control(kBypass);
  Click(bypass);
  EXPECT_EQ(plug->GetParam(kBypass)->Value(), 1.0);
  // The change must also reach the plug-in's own bypass flag, not just the parameter.
  EXPECT_EQ(plug->bypass.load(), 1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"mousedown 9 0", "touch 9", "set 9", "release 9"}));

  // A double-click: two changes, both to the host, back where it was.
  host.posted.clear();
  // Bypass is on at this point, so the click posts 0 and the double-click event posts 1. The
  // second press of a double-click arrives as its own event and must toggle like a normal one.
  Click(bypass);
  plug->GetUI()->OnMouseDblClick(bypass->GetRECT().MW(), bypass->GetRECT().MH(), Left());
  Release(bypass);
  EXPECT_EQ(plug->GetParam(kBypass)->Value(), 1.0);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].normalized, 0.0);
  EXPECT_EQ(host.posted[1].normalized, 1.0);

  host.takesPresses = true;
  host.log.clear();
  Click(Control(kOversample));
  // The press is offered to the host and goes no further: no touch, no value change and no bubble.
  EXPECT_EQ(host.log, (std::vector<std::string>{"mousedown 11 0"}));
  EXPECT_EQ(plug->GetParam(kOversample)->Value(), 0.0);
  EXPECT_FALSE(Bubble()->IsShowing());
}

TEST_F(EditorTest, NeedleTakesNothingFromTheMouse) {
  Open();
  IControl* needle = Control(kMeter);
  Drag(needle, 0.f, -40.f);
  Wheel(needle, 1.f);
  // Not even a mousedown entry is logged, so the press never gets as far as being offered to the
  // host.
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(plug->GetParam(kMeter)->Value(), 0.0);
}

TEST_F(EditorTest, BubbleShowsTheDisplayTextWithItsLabel) {
  Open();
  IControl* over = Control(kOversample);
  Click(over);
  EXPECT_EQ(Bubble()->GetText(), "Oversampling On");
  Click(over);
  EXPECT_EQ(Bubble()->GetText(), "Oversampling Off");

  // Attack at 10.3 (set by the host), then a sideways movement with the button held.
  plug->UpdateParameterNormalizedValue("5", plug->GetParam(kAttack)->ToNormalized(10.3));
  // Delivers the queued host value to the knob; without it the drag would start from the old
  // position.
  plug->OnTimer();
  // The knob is vertical, so the sideways movement leaves 10.3 as it is, yet the action still runs
  // and shows the bubble.
  Drag(Control(kAttack), 5.f, 0.f);
  EXPECT_EQ(Bubble()->GetText(), "10.3 ms");

  Drag(Control(kMix), 0.f, -12.f);
  const std::string mixText = Bubble()->GetText();
  // With a shorter text, size() - 2 would wrap around and substr would throw.
  ASSERT_GE(mixText.size(), 2u);
  EXPECT_EQ(mixText.substr(mixText.size() - 2), " %");
  std::string expected;
  plug->GetParam(kMix)->GetDisplayWithLabel(expected, true);
  EXPECT_EQ(mixText, expected);
}

TEST_F(EditorTest, BubbleGoesBelowTheTopRowAndAboveTheRest) {
  Open();
  // These four knobs sit at y 39, near the top edge, so their bubble hangs from the control's
  // lower edge. The others start at y 129 or lower and carry it on their upper edge.
  for (const int param : {kRatio, kThreshold, kRelease, kAttack}) {
    IControl* c = Control(param);
    Wheel(c, 1.f);
    EXPECT_EQ(Bubble()->GetCaller(), c);
    EXPECT_EQ(Bubble()->GetRECT().T, c->GetRECT().B) << param;
    // Centres are computed by halving, so this comparison allows a few rounding steps while the
    // edges must match exactly.
    EXPECT_FLOAT_EQ(Bubble()->GetRECT().MW(), c->GetRECT().MW()) << param;
  }
  for (const int param : {kMakeUp, kKnee, kMix}) {
    IControl* c = Control(param);
    Wheel(c, 1.f);
    EXPECT_EQ(Bubble()->GetRECT().B, c->GetRECT().T) << param;
  }
  IControl* over = Control(kOversample);
  Click(over);
  EXPECT_EQ(Bubble()->GetRECT().B, over->GetRECT().T);
  // 50 is the minimum width; longer text may widen the bubble, but the height stays 20.
  EXPECT_GE(Bubble()->GetContentBounds().W(), 50.f);
  EXPECT_EQ(Bubble()->GetContentBounds().H(), 20.f);
}

TEST_F(EditorTest, NoBubbleForTheBypassSwitchesTheHostOrARestore) {
  Open();
  // These two switches were attached without an action, so even a real click shows no bubble.
  Click(Control(kBypass));
  Click(Control(kExternalSidechain));
  EXPECT_FALSE(Bubble()->IsShowing());

  // Host automation reaches the knob through the idle queue, without the action.
  plug->UpdateParameterNormalizedValue("2", 0.75);
  plug->OnTimer();
  EXPECT_EQ(Control(kRatio)->GetValue(), 0.75);
  EXPECT_FALSE(Bubble()->IsShowing());

  // A restore refreshes the controls, also without it.
  plug->GetParam(kMix)->Set(25.0);
  // Setting the parameter alone does not move the knob; this call makes the controls read their
  // parameters again.
  plug->OnRestoreState();
  EXPECT_EQ(Control(kMix)->GetValue(), 0.25);
  EXPECT_FALSE(Bubble()->IsShowing());
}

TEST_F(EditorTest, ActionWithoutAParameterShowsNothing) {
  Open();
  IGraphics& g = *plug->GetUI();
  // The background is bound to no parameter, so there is no value to show. The next call checks
  // that a null control is accepted as well.
  ShowBubbleVerticalActionFuncSTD(g.GetBackgroundControl());
  ShowBubbleVerticalActionFuncSTD(nullptr);
  EXPECT_FALSE(Bubble()->IsShowing());
}

// In each block the reduced resources are registered before the editor opens, and the window is
// closed before the full set returns at the end of the scope. One missing image may cost one
// control, leaving 11 of 12, and the rest must still be attached.
TEST_F(EditorTest, MissingArtworkLeavesOutWhatItWouldDraw) {
  {
    // Every variant of the Mix strip, or it is found at another scale.
    PartialResources partial({"MIX.png", "MIX@2x.png"});
    IGraphics& g = Open();
    EXPECT_EQ(g.NControls(), 11);
    EXPECT_EQ(Control(kMix), nullptr);
    EXPECT_NE(Control(kKnee), nullptr);
    EXPECT_NE(g.GetBackgroundControl(), nullptr);
    plug->CloseWindow();
  }
  {
    PartialResources partial({"BG.png", "BG@2x.png"});
    IGraphics& g = Open();
    EXPECT_EQ(g.NControls(), 11);
    EXPECT_EQ(g.GetBackgroundControl(), nullptr);
    // Without a background the list moves up by one, so code must not assume that index 0 is the
    // background.
    EXPECT_EQ(g.GetControl(0)->GetParamIdx(), kBypass);
    plug->CloseWindow();
  }
  {
    PartialResources partial({"Roboto-Regular.ttf"});
    IGraphics& g = Open();
    EXPECT_FALSE(g.HasFont("Roboto-Regular"));
    Wheel(Control(kMakeUp), 1.f);
    EXPECT_TRUE(Bubble()->IsShowing());
    // Without the font the bubble still appears, at its minimum width.
    EXPECT_EQ(Bubble()->GetContentBounds().W(), 50.f);
    EXPECT_EQ(Bubble()->GetContentBounds().H(), 20.f);
    plug->CloseWindow();
  }
}

TEST_F(EditorTest, ReopeningAppliesTheRememberedSize) {
  IGraphics* g = &Open();
  // Keeps the layout size and changes only the scale. Closing the window is what makes the plug-in
  // remember all three values.
  g->Resize(731, 254, 1.5f);
  plug->CloseWindow();
  EXPECT_EQ(plug->GetEditorWidth(), 731);
  EXPECT_EQ(plug->GetEditorHeight(), 254);
  EXPECT_EQ(plug->GetEditorScale(), 1.5f);

  // The earlier graphics object is gone after CloseWindow, so the pointer has to be taken again.
  g = &Open();
  EXPECT_EQ(g->GetDrawScale(), 1.5f);
  // 731 * 1.5 is 1096.5 and the half pixel is dropped; 254 * 1.5 is exactly 381. The rendered
  // image must have the same size as the window.
  EXPECT_EQ(g->WindowWidth(), 1096);
  EXPECT_EQ(g->WindowHeight(), 381);
  cairo_surface_t* image = g->RenderImage();
  EXPECT_EQ(cairo_image_surface_get_width(image), 1096);
  EXPECT_EQ(cairo_image_surface_get_height(image), 381);
  // Controls keep their units at every scale.
  EXPECT_EQ(Control(kRatio)->GetRECT().L, 151.f);
}

TEST_F(EditorTest, RememberedValuesOutOfRangeAreClampedOrIgnored) {
  struct Case {
    int w, h;
    float scale;
    int expectW, expectH;
    float expectScale;
  };
  // Sizes that are too large are clamped: scale 3 becomes 2, and width 2000 becomes 1462, twice
  // 731. A zero in any field, or a scale that is not finite, discards the whole record, so a valid
  // 1.5 or 900 next to it is dropped too.
  const Case cases[] = {
      {731, 254, 3.0f, 731, 254, 2.0f},
      {2000, 254, 1.0f, 1462, 254, 1.0f},
      {0, 254, 1.5f, 731, 254, 1.0f},
      {731, 0, 1.5f, 731, 254, 1.0f},
      {731, 254, 0.0f, 731, 254, 1.0f},
      {900, 300, std::nanf(""), 731, 254, 1.0f},
      {900, 300, INFINITY, 731, 254, 1.0f},
  };
  for (const Case& c : cases) {
    plug->SetEditorSize(c.w, c.h, c.scale);
    IGraphics& g = Open();
    EXPECT_EQ(g.Width(), c.expectW) << c.w << " " << c.h << " " << c.scale;
    EXPECT_EQ(g.Height(), c.expectH) << c.w << " " << c.h << " " << c.scale;
    EXPECT_EQ(g.GetDrawScale(), c.expectScale) << c.w << " " << c.h << " " << c.scale;
    plug->CloseWindow();
  }
}

TEST_F(EditorTest, GripScalesTheEditorAndTheHostIsTold) {
  IGraphics& g = Open();
  ICornerResizerControl* grip = g.GetCornerResizer();
  // The point lies inside the grip square, 6 units from the right edge and 4 from the bottom.
  // Dragging it to 1.5 times its coordinates asks for a scale of 1.5.
  g.OnMouseDown(725, 250, Left());
  g.OnMouseDrag(725 * 1.5f, 250 * 1.5f, 0, 0, Left());
  // Released far away from the grip, which must still end the drag without changing the scale.
  g.OnMouseUp(0, 0, Left());
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
  // A single request, in whole window pixels, and no parameter traffic.
  EXPECT_EQ(host.log, (std::vector<std::string>{"view 1096x381"}));
  // Double-click: back to 1.
  g.OnMouseDblClick(grip->GetRECT().MW(), grip->GetRECT().MH(), Left());
  g.OnMouseUp(0, 0, Left());
  EXPECT_EQ(g.GetDrawScale(), 1.f);
}

}  // namespace
