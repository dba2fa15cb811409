// Choosing the platform class that graphics objects are made of.

#include <atomic>

#include "IGraphics.h"
#include "IGraphicsOffscreen.h"
#include "IGraphicsX11.h"

namespace iplug::igraphics {

namespace {
std::atomic<EGraphicsBackend> sBackend{EGraphicsBackend::X11};  // relaxed: a setting
}

void SetGraphicsBackend(EGraphicsBackend backend) { sBackend.store(backend, std::memory_order_relaxed); }

EGraphicsBackend GetGraphicsBackend() { return sBackend.load(std::memory_order_relaxed); }

IGraphics* MakePlatformGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale) {
  if (GetGraphicsBackend() == EGraphicsBackend::Offscreen) return new IGraphicsOffscreen(dlg, width, height, fps, scale);
  return new IGraphicsX11(dlg, width, height, fps, scale);
}

}  // namespace iplug::igraphics
