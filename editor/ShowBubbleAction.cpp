/*
 * Reads the calling control's parameter as text and shows it in a bubble at the control's top
 * edge, giving up quietly if the control, its graphics object or its parameter is null.
 */
#include "ShowBubbleAction.h"

#include <string>

#include "IGraphics.h"
#include "IPlugParameter.h"

namespace iplug::igraphics {

void ShowBubbleVerticalActionFuncSTD(IControl* caller) {
  if (!caller) return;
  IGraphics* graphics = caller->GetUI();
  const IParam* param = caller->GetParam();
  if (!graphics || !param) return;

  const IRECT& bounds = caller->GetRECT();
  std::string text;
  // With true, a value that has its own display text shows that text instead of its number.
  param->GetDisplayWithLabel(text, true);
  // Anchored at the middle of the top edge.
  const float x = (bounds.L + bounds.R) * 0.5f;
  const float y = bounds.T;
  graphics->ShowBubbleControl(caller, x, y, text.c_str(), EDirection::Vertical, IRECT(0.f, 0.f, 50.f, 20.f));
}

}  // namespace iplug::igraphics
