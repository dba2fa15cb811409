/*
 * Uses the object itself as the view handle and gives a view the process-wide default screen scale
 * when it opens.
 */
#include "IGraphicsOffscreen.h"

#include <atomic>

namespace iplug::igraphics {

namespace {
std::atomic<float> sDefaultScreenScale{1.f};  // relaxed: a setting, read when a view opens
}

IGraphicsOffscreen::IGraphicsOffscreen(IGEditorDelegate& dlg, int width, int height, int fps, float scale)
    : IGraphics(dlg, width, height, fps, scale) {}

// Closed here because virtual calls made from the base destructor no longer reach this class's
// overrides.
IGraphicsOffscreen::~IGraphicsOffscreen() { CloseWindow(); }

void IGraphicsOffscreen::SetDefaultScreenScale(float scale) {
  // Zero, negative and NaN scales leave the setting unchanged.
  if (scale > 0.f) sDefaultScreenScale.store(scale, std::memory_order_relaxed);
}

float IGraphicsOffscreen::GetDefaultScreenScale() { return sDefaultScreenScale.load(std::memory_order_relaxed); }

void* IGraphicsOffscreen::PlatformOpenWindow(void*) {
  SetScreenScale(GetDefaultScreenScale());
  return this;
}

}  // namespace iplug::igraphics
