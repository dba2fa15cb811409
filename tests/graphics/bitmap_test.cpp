// Bitmaps: the frame chosen for a value, the "@sx" variants and their search order, what is
// readable, and the geometry of a film strip in UI units.

#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "IBitmap.h"
#include "IGraphicsOffscreen.h"
#include "IGraphicsResources.h"

using namespace iplug::igraphics;
using gfxtest::TempDir;
using gfxtest::WriteStrip;
using gfxtest::WriteText;

namespace {

TEST(FrameForValue, ChosenFramesOfStripsOfEverySize) {
  struct Case {
    int n;
    double value;
    int frame;
  };
  const Case cases[] = {
      // knobs
      {101, 0.0, 1}, {101, 0.006, 2}, {101, 0.5, 51}, {101, 0.99, 100}, {101, 1.0, 101},
      // needle, with levels outside 0..1
      {61, 0.0, 1}, {61, 0.01, 2}, {61, 0.5, 31}, {61, 0.99, 60}, {61, 1.0, 61}, {61, 1.3, 61}, {61, -0.2, 1},
      // switches
      {2, 0.0, 1}, {2, 0.49, 1}, {2, 0.5, 2}, {2, 1.0, 2},
      // a single frame, and values that are no number at all
      {1, 0.7, 1}, {0, 0.7, 1}, {101, std::nan(""), 1}, {101, 1e300, 101},
  };
  for (const Case& c : cases) {
    // Oracle: i = trunc((n - 1) v + 0.5), frame i + 1 within 1..n.
    if (c.n >= 2 && std::isfinite(c.value) && std::abs(c.value) < 10) {
      const int i = static_cast<int>((c.n - 1) * c.value + 0.5);
      EXPECT_EQ(std::clamp(i + 1, 1, c.n), c.frame) << c.n << " " << c.value;
    }
    EXPECT_EQ(FrameForValue(c.n, c.value), c.frame) << c.n << " " << c.value;
  }
}

TEST(ScaleSearch, OrderAndNames) {
  const int expected[4][3] = {{1, 3, 2}, {1, 3, 2}, {2, 3, 1}, {3, 2, 1}};
  for (int target = 0; target <= 3; ++target) {
    int order[3];
    GetScaleSearchOrder(target, order);
    EXPECT_EQ(order[0], expected[target][0]);
    EXPECT_EQ(order[1], expected[target][1]);
    EXPECT_EQ(order[2], expected[target][2]);
  }
  EXPECT_EQ(GetScaledResourceName("KNOB.png", 1), "KNOB.png");
  EXPECT_EQ(GetScaledResourceName("KNOB.png", 2), "KNOB@2x.png");
  EXPECT_EQ(GetScaledResourceName("art/MIX.jpeg", 3), "art/MIX@3x.jpeg");
}

class LoadBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tmp.path / "Resources";
    std::filesystem::create_directories(dir);
    RegisterBundleResources("com.example.aax.BitmapTest", dir.c_str());
    g.SetBundleID("com.example.aax.BitmapTest");
  }
  void TearDown() override { UnregisterBundleResources("com.example.aax.BitmapTest"); }

  TempDir tmp;
  std::filesystem::path dir;
  gfxtest::RecordingDelegate dlg;
  IGraphicsOffscreen g{dlg, 731, 254, 60, 1.f};
};

TEST_F(LoadBitmapTest, VariantsAreTriedInTheScaleOrder) {
  // Only the plain file and a 3x variant: scale 1 takes the plain file, 2 the 3x variant.
  WriteStrip(dir / "KNOB.png", 60, 60, 3, 1);
  WriteStrip(dir / "KNOB@3x.png", 60, 60, 3, 3);
  EXPECT_EQ(g.LoadBitmap("KNOB.png", 3, false, 1).GetScale(), 1);
  EXPECT_EQ(g.LoadBitmap("KNOB.png", 3, false, 2).GetScale(), 3);
  EXPECT_EQ(g.LoadBitmap("KNOB.png", 3, false, 3).GetScale(), 3);

  // Only a 2x variant: every target falls back to it.
  WriteStrip(dir / "SW@2x.png", 52, 30, 2, 2);
  for (int target = 1; target <= 3; ++target) {
    const IBitmap b = g.LoadBitmap("SW.png", 2, false, target);
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetScale(), 2);
    // Sizes in units do not depend on the variant.
    EXPECT_EQ(b.W(), 52);
    EXPECT_EQ(b.FH(), 30);
  }
}

TEST_F(LoadBitmapTest, TargetZeroFollowsTheScreenScaleRoundedUp) {
  WriteStrip(dir / "OVER.png", 20, 10, 2, 1);
  WriteStrip(dir / "OVER@2x.png", 20, 10, 2, 2);
  EXPECT_EQ(g.LoadBitmap("OVER.png", 2).GetScale(), 1);
  g.SetScreenScale(1.5f);
  EXPECT_EQ(g.LoadBitmap("OVER.png", 2).GetScale(), 2);
}

TEST_F(LoadBitmapTest, UnreadableOrMissingGivesNoFrames) {
  WriteText(dir / "BROKEN.png", "not a png");
  WriteStrip(dir / "real.png", 4, 4, 1);
  std::filesystem::copy_file(dir / "real.png", dir / "GIF.gif");
  std::filesystem::copy_file(dir / "real.png", dir / "UPPER.PNG");
  std::filesystem::copy_file(dir / "real.png", dir / "photo.jpeg");

  struct Case {
    const char* name;
    int frames;
    bool valid;
  };
  const Case cases[] = {
      {"MISSING.png", 1, false}, {"BROKEN.png", 1, false}, {"GIF.gif", 1, false}, {"", 1, false},
      {"real.png", 0, false},  // a strip of no frames is not a bitmap
      {"UPPER.PNG", 1, true},  // the extension ignores case
      {"photo.jpeg", 1, true}, // the content decides how it is decoded, the name whether it is read
  };
  for (const Case& c : cases) {
    const IBitmap b = g.LoadBitmap(c.name, c.frames);
    EXPECT_EQ(b.IsValid(), c.valid) << c.name;
    if (!c.valid) {
      EXPECT_EQ(b.N(), 0) << c.name;
      EXPECT_EQ(b.FW(), 0) << c.name;
      EXPECT_EQ(b.FH(), 0) << c.name;
    }
  }
}

TEST_F(LoadBitmapTest, BrokenBestVariantFallsBackToTheNextReadableOne) {
  WriteText(dir / "MIX.png", "not a png");
  WriteStrip(dir / "MIX@2x.png", 19, 5, 4, 2);
  const IBitmap b = g.LoadBitmap("MIX.png", 4, false, 1);
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetScale(), 2);
}

TEST_F(LoadBitmapTest, FrameGeometryRoundsDown) {
  // 10 x 31 pixels of 3 frames: each frame 10 x 10 units; at scale 2, 5 x 15 units in all.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 31);
  cairo_surface_write_to_png(s, (dir / "odd.png").c_str());
  cairo_surface_write_to_png(s, (dir / "half@2x.png").c_str());
  cairo_surface_destroy(s);

  const IBitmap odd = g.LoadBitmap("odd.png", 3);
  EXPECT_EQ(odd.W(), 10);
  EXPECT_EQ(odd.H(), 31);
  EXPECT_EQ(odd.FW(), 10);
  EXPECT_EQ(odd.FH(), 10);
  const IBitmap horizontal = g.LoadBitmap("odd.png", 3, true);
  EXPECT_EQ(horizontal.FW(), 3);
  EXPECT_EQ(horizontal.FH(), 31);
  const IBitmap half = g.LoadBitmap("half.png", 1);
  EXPECT_EQ(half.GetScale(), 2);
  EXPECT_EQ(half.W(), 5);
  EXPECT_EQ(half.H(), 15);
}

TEST_F(LoadBitmapTest, CacheSharesImagesAndNoticesChangedFiles) {
  WriteStrip(dir / "BG.png", 8, 8, 1);
  const IBitmap a = g.LoadBitmap("BG.png");
  const IBitmap b = g.LoadBitmap("BG.png");
  EXPECT_EQ(a.GetAPIBitmap(), b.GetAPIBitmap());

  // A different file at the same path is decoded afresh.
  std::filesystem::remove(dir / "BG.png");
  WriteStrip(dir / "BG.png", 16, 4, 1);
  std::filesystem::last_write_time(dir / "BG.png",
                                   std::filesystem::last_write_time(dir / "BG.png") + std::chrono::seconds(5));
  const IBitmap c = g.LoadBitmap("BG.png");
  EXPECT_EQ(c.W(), 16);
  EXPECT_EQ(a.W(), 8);  // the old handle keeps its image
}

}  // namespace
