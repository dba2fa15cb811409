#pragma once

// The off-screen back end: the view is an image in memory. Tests drive it with synthetic mouse
// calls and redraw ticks; the host's snapshot writes its image. Main thread only.

#include "IGraphics.h"

namespace iplug::igraphics {

class IGraphicsOffscreen : public IGraphics {
 public:
  IGraphicsOffscreen(IGEditorDelegate& dlg, int width, int height, int fps, float scale);
  ~IGraphicsOffscreen() override;

  // [main] The screen scale that off-screen views take when they open (process-wide, 1 at first),
  // standing in for a screen's backing scale.
  static void SetDefaultScreenScale(float scale);
  static float GetDefaultScreenScale();

  // The image as last drawn (no redraw), nullptr while closed.
  cairo_surface_t* GetImage() const { return GetSurface(); }

 protected:
  void* PlatformOpenWindow(void* parent) override;
  void PlatformCloseWindow() override {}
};

}  // namespace iplug::igraphics
