/*
 * Builds the plug-in window in two stages. The factory creates a platform graphics object and
 * tells it where to look for resources; the layout then loads images through that object and
 * attaches the controls. The control table drives the second stage: each row names an image, a
 * position and a parameter, and its kind selects the control class.
 */
#include "DORVANTEditor.h"

#include "DORVANT.h"
#include "DorvantInfo.h"
#include "IControls.h"
#include "ShowBubbleAction.h"

namespace iplug::igraphics {

IGraphics* MakeGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale) {
  IGraphics* graphics = MakePlatformGraphics(dlg, width, height, fps, scale);
  // Inside a host the host is the main bundle; the plug-in's own bundle is found by its identifier.
  graphics->SetBundleID(dorvant::kBundleID);
  graphics->SetSharedResourcesSubPath(dorvant::kSharedResourcesSubPath);
  return graphics;
}

}  // namespace iplug::igraphics

namespace dorvant {

using namespace iplug::igraphics;

namespace {

enum class EKind { Switch, Knob, Needle };

// x and y place the control's top-left corner, and frames is the number of pictures in the strip:
// 101 frames give 100 steps of 1 % each. bubble asks for the value bubble when the control is
// used.
struct ControlRow {
  EKind kind;
  float x, y;
  const char* image;
  int frames;
  int param;
  bool bubble;
};

// In the order they are attached; later controls lie on top and take the mouse first.
constexpr ControlRow kControls[] = {
    {EKind::Switch, 188, 134, "SW.png", 2, kBypass, false},
    {EKind::Switch, 491, 134, "SW.png", 2, kExternalSidechain, false},
    {EKind::Knob, 151, 39, "KNOB.png", 101, kRatio, true},
    {EKind::Knob, 29, 39, "KNOB.png", 101, kThreshold, true},
    {EKind::Knob, 90, 129, "KNOB.png", 101, kMakeUp, true},
    {EKind::Knob, 520, 39, "KNOB.png", 101, kRelease, true},
    {EKind::Knob, 642, 39, "KNOB.png", 101, kAttack, true},
    {EKind::Knob, 581, 129, "KNOB.png", 101, kKnee, true},
    {EKind::Knob, 356, 154, "MIX.png", 101, kMix, true},
    {EKind::Switch, 250, 221, "OVER.png", 2, kOversample, true},
    {EKind::Needle, 282, 20, "NEEDLE.png", 61, kMeter, false},
};

// Divides the drag distance, so a larger number needs a longer drag for the same change.
constexpr double kKnobGearing = 4.0;
constexpr float kGripSize = 20.f;  // screen points

}  // namespace

// The lambda keeps a reference, so plug must outlive the returned function. No graphics object
// exists until that function is called.
std::function<IGraphics*()> MakeGraphicsFactory(iplug::IGEditorDelegate& plug) {
  return [&plug]() { return MakeGraphics(plug, kEditorWidth, kEditorHeight, kEditorFPS, kEditorScale); };
}

void LayoutEditor(IGraphics* graphics) {
  if (!graphics) return;
  IGraphics& g = *graphics;
  g.AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, kGripSize);
  g.AttachBackground("BG.png");
  g.EnableMouseOver(true);
  g.EnableMultiTouch(g.PlatformSupportsMultiTouch());
  g.AttachBubbleControl(DEFAULT_TEXT);
  // Without the font the bubble still shows, at its minimum size and without text.
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  // Each pass hands a new control to the graphics object, which owns it from then on, so nothing
  // is deleted here.
  for (const ControlRow& row : kControls) {
    const IBitmap bitmap = g.LoadBitmap(row.image, row.frames, false, 0);
    // Tested before anything is allocated, so a skipped row leaks nothing and the remaining rows
    // are still attached.
    if (!bitmap.IsValid()) continue;
    IControl* control = nullptr;
    switch (row.kind) {
      case EKind::Switch: control = new IBSwitchControl(row.x, row.y, bitmap, row.param); break;
      case EKind::Knob:
        control = new IBKnobControl(row.x, row.y, bitmap, row.param, EDirection::Vertical, kKnobGearing);
        break;
      case EKind::Needle: control = new IBitmapControl(row.x, row.y, bitmap, row.param, EBlend::Default); break;
    }
    IControl* attached = g.AttachControl(control, kNoTag, "");
    if (attached && row.bubble) attached->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  }
}

}  // namespace dorvant
