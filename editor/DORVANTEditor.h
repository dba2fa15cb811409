#pragma once

// The editor: the graphics factory and the layout that the plug-in installs in its editor
// delegate. Both run on the main thread, each time the host opens the window.

#include <functional>

#include "IGraphics.h"

namespace iplug::igraphics {

// The platform's graphics object for dlg (the back end chosen by SetGraphicsBackend), with the
// plug-in bundle's identifier and the shared-resources sub-folder set for resource lookup.
IGraphics* MakeGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale);

}  // namespace iplug::igraphics

namespace dorvant {

// The name of the shared resources folder under the user's Music folder.
inline constexpr const char* kSharedResourcesSubPath = "DORVANT";

// The graphics factory: holds a reference to the plug-in and makes a 731 x 254 editor at 60
// frames per second and draw scale 1.0 each time it is called. The caller owns the result.
std::function<iplug::igraphics::IGraphics*()> MakeGraphicsFactory(iplug::IGEditorDelegate& plug);

// The layout: corner grip, background, mouse-over, multi-touch, bubble, font, then the eleven
// film-strip controls. A control whose image yields no frames is left out.
void LayoutEditor(iplug::igraphics::IGraphics* graphics);

}  // namespace dorvant
