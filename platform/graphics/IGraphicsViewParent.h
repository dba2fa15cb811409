#pragma once

// What a host hands to the editor as its parent view on this platform (the parent of
// AAX_IEffectGUI::CreateViewContainer and of IGEditorDelegate::OpenWindow): this record, or
// nullptr for a top-level window of the process's default back end. The host owns the record
// and keeps it alive while the view is open. Plain data and C function pointers only, so a host
// that loads the bundle as a shared object can use it without linking the graphics layer.

#include <cstdint>

namespace iplug::igraphics {

inline constexpr uint32_t kViewParentMagic = 0x44565650u;  // "DVVP"

enum EViewParentBackend : int32_t {
  kViewParentX11 = 0,        // a window on the X display
  kViewParentOffscreen = 1,  // an image in memory
};

struct ViewParent {
  // Filled by the host.
  uint32_t magic = kViewParentMagic;
  uint32_t structSize = sizeof(ViewParent);
  int32_t backend = kViewParentX11;
  uint64_t x11ParentWindow = 0;  // X11: the host's window to open inside; 0 for a top-level window

  // Filled by the bundle while the view is open, cleared when it closes. Every call: main thread.
  void* view = nullptr;
  // Serves the view's events and redraw timer, waiting at most maxWaitSeconds for them.
  void (*runOnce)(void* view, double maxWaitSeconds) = nullptr;
  // Draws the whole window afresh and hands it to write as PNG bytes, in as many calls as it
  // takes (each answers 0 to go on); 0 on success.
  int32_t (*writePNG)(void* view, int32_t (*write)(void* closure, const unsigned char* data, uint32_t length),
                      void* closure) = nullptr;
  // Non-zero once the user asked to close the top-level window.
  int32_t (*closeRequested)(void* view) = nullptr;
  // The image's size in device pixels.
  void (*imageSize)(void* view, int32_t* width, int32_t* height) = nullptr;
};

class IGraphics;

// The record behind parent, or nullptr when parent is null or not such a record.
ViewParent* AsViewParent(void* parent);
// Fills the bundle's part of the record for an open graphics object, and clears it again.
void AttachViewParent(ViewParent& parent, IGraphics& graphics);
void DetachViewParent(ViewParent& parent);

}  // namespace iplug::igraphics
