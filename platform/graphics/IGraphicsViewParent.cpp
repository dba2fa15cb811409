/*
 * Puts C-style functions on an IGraphics object so that a host can drive the editor through a
 * plain ViewParent record. AsViewParent checks the host's pointer, AttachViewParent stores the
 * object and the functions, and the host passes the stored view back on each call, where it is
 * cast to IGraphics again. DetachViewParent nulls the same fields.
 */
#include "IGraphicsViewParent.h"

#include <cairo.h>

#include "IGraphics.h"
#include "IRunLoop.h"

namespace iplug::igraphics {

namespace {

// The view goes unused: one process-wide loop serves whatever is registered with it.
void RunOnce(void*, double maxWaitSeconds) { IRunLoop::Main().RunOnce(maxWaitSeconds); }

struct PNGSink {
  int32_t (*write)(void* closure, const unsigned char* data, uint32_t length);
  void* closure;
};

cairo_status_t WriteChunk(void* sink, const unsigned char* data, unsigned int length) {
  const auto* s = static_cast<const PNGSink*>(sink);
  return s->write(s->closure, data, length) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

int32_t WritePNG(void* view, int32_t (*write)(void* closure, const unsigned char* data, uint32_t length),
                 void* closure) {
  cairo_surface_t* image = static_cast<IGraphics*>(view)->RenderImage();
  if (!image || !write) return -1;
  PNGSink sink{write, closure};
  return cairo_surface_write_to_png_stream(image, WriteChunk, &sink) == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

int32_t CloseRequested(void* view) { return static_cast<IGraphics*>(view)->CloseRequested() ? 1 : 0; }

void ImageSize(void* view, int32_t* width, int32_t* height) {
  const auto* graphics = static_cast<const IGraphics*>(view);
  if (width) *width = graphics->ImageWidth();
  if (height) *height = graphics->ImageHeight();
}

}  // namespace

ViewParent* AsViewParent(void* parent) {
  auto* record = static_cast<ViewParent*>(parent);
  // The magic is tested before the size is read, and a larger structSize passes, so a record with
  // fields added at its end is still accepted.
  if (!record || record->magic != kViewParentMagic || record->structSize < sizeof(ViewParent)) return nullptr;
  return record;
}

void AttachViewParent(ViewParent& parent, IGraphics& graphics) {
  // Held as an IGraphics pointer, the exact type the functions cast back to.
  parent.view = &graphics;
  parent.runOnce = RunOnce;
  parent.writePNG = WritePNG;
  parent.closeRequested = CloseRequested;
  parent.imageSize = ImageSize;
}

void DetachViewParent(ViewParent& parent) {
  parent.view = nullptr;
  parent.runOnce = nullptr;
  parent.writePNG = nullptr;
  parent.closeRequested = nullptr;
  parent.imageSize = nullptr;
}

}  // namespace iplug::igraphics
