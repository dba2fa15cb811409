// The graphics object: window lifetime, the control list, drawing (frames, scales, dirty areas),
// resizing with its limits, the corner grip, the bubble and fonts.

#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsFixture.h"

using namespace iplug::igraphics;
using gfxtest::EditorFixture;
using gfxtest::PixelAt;
using gfxtest::StripColour;

namespace {

using GraphicsTest = EditorFixture;

int RedAt(cairo_surface_t* image, float x, float y, float scale) {
  return static_cast<int>((PixelAt(image, static_cast<int>(x * scale), static_cast<int>(y * scale)) >> 16) & 0xFF);
}

TEST_F(GraphicsTest, ControlListHasTheBackgroundFirstAndNeitherGripNorBubble) {
  Open();
  ASSERT_EQ(g->NControls(), 5);
  EXPECT_EQ(g->GetControl(0), g->GetBackgroundControl());
  EXPECT_EQ(g->GetControl(1), knob);
  EXPECT_EQ(g->GetControl(4), meter);
  EXPECT_NE(g->GetCornerResizer(), nullptr);
  EXPECT_EQ(g->NBubbles(), 1);
  for (int i = 0; i < g->NControls(); ++i) {
    EXPECT_NE(g->GetControl(i), static_cast<IControl*>(g->GetCornerResizer()));
    EXPECT_NE(g->GetControl(i), static_cast<IControl*>(g->GetBubbleControl()));
  }
  // Film-strip controls take one frame as their bounds.
  EXPECT_EQ(knob->GetRECT(), IRECT(kKnobX, kKnobY, kKnobX + 60, kKnobY + 60));
  EXPECT_EQ(sw->GetRECT(), IRECT(kSwitchX, kSwitchY, kSwitchX + 52, kSwitchY + 30));
}

TEST_F(GraphicsTest, MissingArtworkLeavesThingsOut) {
  std::filesystem::remove(res / "BG.png");
  Open();
  EXPECT_EQ(g->GetBackgroundControl(), nullptr);
  EXPECT_EQ(g->NControls(), 4);
  EXPECT_EQ(g->GetControl(0), knob);
}

TEST_F(GraphicsTest, AttachControlRefusesOnlyATagInUse) {
  Open();
  EXPECT_NE(g->AttachControl(new IBSwitchControl(0, 0, g->LoadBitmap("SW.png", 2), 1), 7), nullptr);
  EXPECT_EQ(g->AttachControl(new IBSwitchControl(0, 0, g->LoadBitmap("SW.png", 2), 1), 7), nullptr);
  EXPECT_NE(g->AttachControl(new IBSwitchControl(0, 0, g->LoadBitmap("SW.png", 2), 1), kNoTag), nullptr);
  EXPECT_NE(g->AttachControl(new IBSwitchControl(0, 0, g->LoadBitmap("SW.png", 2), 1), kNoTag), nullptr);
  EXPECT_EQ(g->NControls(), 8);
}

TEST_F(GraphicsTest, EachFrameIsCutFromItsPlaceInTheStrip) {
  Open();
  cairo_surface_t* image = g->RenderImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(cairo_image_surface_get_width(image), 731);
  ASSERT_EQ(cairo_image_surface_get_height(image), 254);
  for (const double v : {0.0, 0.006, 0.5, 0.99, 1.0}) {
    knob->SetValueFromDelegate(v);
    g->Draw();
    const int frame = FrameForValue(101, v);
    // Top and bottom rows of the frame, so a wrong offset by a row shows.
    EXPECT_EQ(PixelAt(image, static_cast<int>(kKnobX) + 30, static_cast<int>(kKnobY)), StripColour(frame - 1, 1)) << v;
    EXPECT_EQ(PixelAt(image, static_cast<int>(kKnobX) + 30, static_cast<int>(kKnobY) + 59), StripColour(frame - 1, 1)) << v;
  }
  // Outside every control the background shows.
  EXPECT_EQ(PixelAt(image, 10, 10), StripColour(0, 1));
}

TEST_F(GraphicsTest, DrawScaleSizesTheImageAndScreenScaleChoosesTheVariant) {
  Open(1.5f);
  cairo_surface_t* image = g->RenderImage();
  EXPECT_EQ(cairo_image_surface_get_width(image), 1096);
  EXPECT_EQ(cairo_image_surface_get_height(image), 381);
  knob->SetValueFromDelegate(0.5);
  image = g->RenderImage();
  EXPECT_EQ(RedAt(image, CX(knob), CY(knob), 1.5f), 50);

  // Screen scale 2: twice the pixels, the @2x strip (green carries its scale), same units.
  g->SetScreenScale(2.f);
  const IRECT before = knob->GetRECT();
  image = g->RenderImage();
  EXPECT_EQ(cairo_image_surface_get_width(image), 2192);
  EXPECT_EQ(knob->GetRECT(), before);
  const uint32_t px = PixelAt(image, static_cast<int>(CX(knob) * 3), static_cast<int>(CY(knob) * 3));
  EXPECT_EQ(px, StripColour(50, 2));
  EXPECT_EQ(static_cast<IBKnobControl*>(knob)->GetBitmap().GetScale(), 2);
  // The switch has no @2x file and keeps its plain strip.
  EXPECT_EQ(static_cast<IBSwitchControl*>(sw)->GetBitmap().GetScale(), 1);
}

TEST_F(GraphicsTest, OnlyDirtyAreasAreDrawn) {
  Open();
  EXPECT_TRUE(g->Draw());
  EXPECT_EQ(g->GetLastDrawnArea(), g->GetBounds());
  EXPECT_FALSE(g->Draw());
  EXPECT_FALSE(g->IsDirty());

  knob->SetValueFromDelegate(0.3);
  EXPECT_TRUE(g->IsDirty());
  EXPECT_TRUE(g->Draw());
  EXPECT_EQ(g->GetLastDrawnArea(), knob->GetRECT());
  // The same value again changes nothing.
  knob->SetValueFromDelegate(0.3);
  EXPECT_FALSE(g->Draw());
  // A redraw tick with nothing dirty draws nothing either.
  g->OnTimerTick(1.0);
  g->OnTimerTick(1.1);
  EXPECT_FALSE(g->IsDirty());
}

TEST_F(GraphicsTest, ResizeClampsAndReportsWhileOpen) {
  g = std::make_unique<IGraphicsOffscreen>(dlg, 731, 254, 60, 1.f);
  EXPECT_EQ(g->GetMinScale(), 0.5f);
  EXPECT_EQ(g->GetMaxScale(), 2.f);

  struct Case {
    int w, h;
    float scale;
    int expectW, expectH;
    float expectScale;
  };
  const Case cases[] = {
      {731, 254, 1.5f, 731, 254, 1.5f},  {731, 254, 3.f, 731, 254, 2.f},    {2000, 254, 1.f, 1462, 254, 1.f},
      {100, 50, 0.1f, 365, 127, 0.5f},   {731, 600, 1.f, 731, 508, 1.f},
      {731, 254, std::nanf(""), 731, 254, 1.f},  // keeps the scale it had
  };
  for (const Case& c : cases) {
    g->Resize(731, 254, 1.f);
    g->Resize(c.w, c.h, c.scale);
    EXPECT_EQ(g->Width(), c.expectW);
    EXPECT_EQ(g->Height(), c.expectH);
    EXPECT_EQ(g->GetDrawScale(), c.expectScale);
  }
  // Closed: nothing is reported to the host.
  EXPECT_TRUE(dlg.log.empty());

  g->Resize(731, 254, 1.f);
  g->OpenWindow(nullptr);
  dlg.log.clear();
  g->Resize(731, 254, 1.5f);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"resize 1096x381"}));
  g->Resize(731, 254, 1.5f);  // no change, no report
  EXPECT_EQ(dlg.log.size(), 1u);
  EXPECT_EQ(g->WindowWidth(), 1096);
  EXPECT_EQ(g->WindowHeight(), 381);
}

TEST_F(GraphicsTest, CornerGripScalesAndADoubleClickReturnsToOne) {
  Open();
  ICornerResizerControl* grip = g->GetCornerResizer();
  EXPECT_EQ(grip->GetRECT(), IRECT(711, 234, 731, 254));

  // Drag the corner out by half: x + y grows from 975 to 1462.5 points.
  g->OnMouseDown(725, 250, Left());
  EXPECT_TRUE(grip->IsDragging());
  EXPECT_EQ(grip->GetCurrentColor(), COLOR_BLACK);
  g->OnMouseDrag(725 * 1.5f, 250 * 1.5f, 0, 0, Left());
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  g->OnMouseUp(0, 0, Left());
  EXPECT_FALSE(grip->IsDragging());
  EXPECT_EQ(g->Width(), 731);
  EXPECT_EQ(g->Height(), 254);
  // 20 points at scale 1.5 are 13.33 units; the controls keep their units.
  // Edges are floats near 731, so the width carries their rounding.
  EXPECT_NEAR(grip->GetRECT().W(), 20.f / 1.5f, 1e-4);
  EXPECT_EQ(grip->GetRECT().R, 731.f);
  EXPECT_EQ(knob->GetRECT(), IRECT(kKnobX, kKnobY, kKnobX + 60, kKnobY + 60));
  EXPECT_EQ(layouts, 1);

  g->OnMouseDblClick(grip->GetRECT().MW(), grip->GetRECT().MH(), Left());
  g->OnMouseUp(0, 0, Left());
  EXPECT_EQ(g->GetDrawScale(), 1.f);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"resize 1096x381", "resize 731x254"}));
}

TEST_F(GraphicsTest, CloseDeletesEverythingAndReopenLaysOutAfresh) {
  Open();
  EXPECT_EQ(layouts, 1);
  g->CloseWindow();
  EXPECT_FALSE(g->WindowIsOpen());
  EXPECT_EQ(g->NControls(), 0);
  EXPECT_EQ(g->GetCornerResizer(), nullptr);
  EXPECT_EQ(g->NBubbles(), 0);
  EXPECT_EQ(g->RenderImage(), nullptr);
  g->OpenWindow(nullptr);
  EXPECT_EQ(layouts, 2);
  EXPECT_EQ(g->NControls(), 5);
}

TEST_F(GraphicsTest, ClosingDuringAPressReleasesTheEdit) {
  Open();
  Press(knob);
  g->CloseWindow();
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"query 0 0", "touch 0", "release 0"}));
}

TEST_F(GraphicsTest, FontsMeasureAndMissingOnesMeasureEmpty) {
  Open();
  IRECT bounds;
  EXPECT_GT(g->MeasureText(DEFAULT_TEXT, "10.3 ms", bounds), 20.f);
  EXPECT_GT(bounds.H(), 14.f);
  EXPECT_LT(bounds.H(), 20.f);

  EXPECT_FALSE(g->LoadFont("Other", "Missing.ttf"));
  EXPECT_FALSE(g->LoadFont("Other", (res / "BG.png").c_str()));  // not a font
  IText other = DEFAULT_TEXT;
  other.mFont = "Other";
  bounds = IRECT(3, 4, 9, 9);
  EXPECT_EQ(g->MeasureText(other, "10.3 ms", bounds), 0.f);
  EXPECT_EQ(bounds, IRECT(3, 4, 3, 4));
}

// --- The bubble -------------------------------------------------------------------------------

TEST_F(GraphicsTest, BubbleTakesTheTextAndGoesAboveOrBelow) {
  Open();
  IBubbleControl* bubble = g->GetBubbleControl();
  const IRECT minimum(0, 0, 50, 20);

  // Room above the knob: the lower edge sits on the anchor.
  g->ShowBubbleControl(knob, CX(knob), knob->GetRECT().T, "10.3 ms", EDirection::Vertical, minimum);
  EXPECT_TRUE(bubble->IsShowing());
  EXPECT_EQ(bubble->GetText(), "10.3 ms");
  EXPECT_EQ(bubble->GetCaller(), knob);
  EXPECT_EQ(bubble->GetRECT().B, knob->GetRECT().T);
  EXPECT_FLOAT_EQ(bubble->GetRECT().MW(), CX(knob));
  EXPECT_GE(bubble->GetContentBounds().W(), 50.f);
  EXPECT_EQ(bubble->GetContentBounds().H(), 20.f);
  EXPECT_EQ(bubble->GetRECT().H(), 40.f);

  // Knob 2's top is 30 units down: the bubble does not fit and goes below it.
  g->ShowBubbleControl(knob2, CX(knob2), knob2->GetRECT().T, "Off", EDirection::Vertical, minimum);
  EXPECT_EQ(bubble->GetRECT().T, knob2->GetRECT().B);
  EXPECT_EQ(bubble->GetText(), "Off");
  // A short text is widened to the minimum.
  EXPECT_EQ(bubble->GetContentBounds().W(), 50.f);

  // Horizontal: to the right of the anchor, centred on it.
  g->ShowBubbleControl(sw, sw->GetRECT().R, CY(sw), "On", EDirection::Horizontal, minimum);
  EXPECT_EQ(bubble->GetRECT().L, sw->GetRECT().R);
  EXPECT_FLOAT_EQ(bubble->GetRECT().MH(), CY(sw));
}

TEST_F(GraphicsTest, BubbleWithoutItsFontShowsAtTheMinimumSize) {
  Open();
  IBubbleControl* bubble = g->GetBubbleControl();
  // A bubble whose text style names a font nobody loaded.
  IText missing = DEFAULT_TEXT;
  missing.mFont = "Nowhere";
  g->RemoveAllControls();
  g->AttachBubbleControl(missing);
  bubble = g->GetBubbleControl();
  IControl* k = g->AttachControl(new IBKnobControl(kKnobX, kKnobY, g->LoadBitmap("KNOB.png", 101), 0));
  g->ShowBubbleControl(k, CX(k), kKnobY, "a long text that would be wide", EDirection::Vertical, IRECT(0, 0, 50, 20));
  EXPECT_EQ(bubble->GetContentBounds().W(), 50.f);
  EXPECT_EQ(bubble->GetContentBounds().H(), 20.f);
  g->OnTimerTick(0.0);
  g->OnTimerTick(1.0);
  EXPECT_NE(g->RenderImage(), nullptr);  // draws without text
}

TEST_F(GraphicsTest, BubbleFadesInStaysWhileHeldAndFadesOut) {
  Open();
  IBubbleControl* bubble = g->GetBubbleControl();
  g->OnTimerTick(10.0);
  Press(knob);
  g->ShowBubbleControl(knob, CX(knob), knob->GetRECT().T, "50 %", EDirection::Vertical, IRECT(0, 0, 50, 20));
  EXPECT_EQ(bubble->GetOpacity(), 0.f);
  g->OnTimerTick(10.05);
  EXPECT_GT(bubble->GetOpacity(), 0.f);
  EXPECT_LT(bubble->GetOpacity(), 1.f);
  g->OnTimerTick(10.2);
  EXPECT_EQ(bubble->GetOpacity(), 1.f);
  // Held for a long time: it stays.
  g->OnTimerTick(20.0);
  EXPECT_EQ(bubble->GetOpacity(), 1.f);
  // Once released it stays a moment, then fades out and hides.
  Release(knob);
  g->OnTimerTick(20.0 + IBubbleControl::kHoldTime / 2);
  EXPECT_EQ(bubble->GetOpacity(), 1.f);
  g->OnTimerTick(20.0 + IBubbleControl::kHoldTime + 0.01);
  g->OnTimerTick(20.0 + IBubbleControl::kHoldTime + 0.1);
  EXPECT_LT(bubble->GetOpacity(), 1.f);
  g->OnTimerTick(30.0);
  EXPECT_FALSE(bubble->IsShowing());
  EXPECT_EQ(bubble->GetOpacity(), 0.f);

  // The drawn bubble is white with a black outline.
  g->ShowBubbleControl(knob, CX(knob), knob->GetRECT().T, "", EDirection::Vertical, IRECT(0, 0, 50, 20));
  g->OnTimerTick(31.0);
  cairo_surface_t* image = g->RenderImage();
  const IRECT b = bubble->GetRECT();
  EXPECT_EQ(PixelAt(image, static_cast<int>(b.MW()), static_cast<int>(b.MH())), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(image, static_cast<int>(b.MW()), static_cast<int>(b.T)), 0xFF000000u);
}

}  // namespace
