#pragma once

#include "IControl.h"

namespace iplug::igraphics {

// [main] The action of a control that shows its parameter's value in the bubble: the display
// text with its label, centred above the control (or below it where there is no room), in a
// bubble whose content is at least 50 x 20 units. Nothing for a control without a parameter.
void ShowBubbleVerticalActionFuncSTD(IControl* caller);

}  // namespace iplug::igraphics
