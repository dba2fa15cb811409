// The window side of the editor delegate. It never looks inside the graphics object: the
// graphics layer gives these functions their real work (opening the view, setting the bound
// controls). With empty factory and layout slots there is no editor and nothing happens.
#include <algorithm>

#include "IPlugEditorDelegate.h"

namespace iplug {

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate() = default;

igraphics::IGraphics* IGEditorDelegate::CreateGraphics()
{
    return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

void IGEditorDelegate::LayoutUI(igraphics::IGraphics* graphics)
{
    if (graphics && mLayoutFunc) {
        mLayoutFunc(graphics);
    }
}

void* IGEditorDelegate::OpenWindow(void*)
{
    if (!mGraphics) {
        mGraphics = CreateGraphics();
    }
    if (!mGraphics) {
        return nullptr;
    }
    LayoutUI(mGraphics);
    OnUIOpen();
    return mGraphics;
}

void IGEditorDelegate::CloseWindow()
{
    // The graphics object is destroyed by the graphics layer; only the size survives.
    mGraphics = nullptr;
}

void IGEditorDelegate::OnUIOpen()
{
    for (int i = 0; i < NParams(); ++i) {
        SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
    }
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    const IParam* param = GetParam(paramIdx);
    if (!param || !mGraphics) {
        return;
    }
    // Controls take normalised values; a value outside the range reaches them at its end.
    const double n = normalized ? std::clamp(value, 0.0, 1.0) : param->ToNormalized(value);
    // The graphics layer sets every control bound to paramIdx to n here; without it there are
    // no controls.
    static_cast<void>(n);
}

void IGEditorDelegate::OnRestoreState()
{
    if (!mGraphics) {
        return;
    }
    for (int i = 0; i < NParams(); ++i) {
        SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
    }
}

} // namespace iplug
