// The window side of the editor delegate: the graphics object the factory makes is opened in
// the host's parent view, sized to what was remembered, and closed again; values from the
// plug-in reach its controls. With empty factory and layout slots there is no editor and
// nothing happens.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "IGraphics.h"
#include "IGraphicsViewParent.h"
#include "IPlugEditorDelegate.h"

namespace iplug {

using igraphics::IGraphics;

namespace {

// The factory makes graphics of the process's back end; a host's parent record may ask for
// another one for the object made during one open.
class ScopedBackend {
public:
    explicit ScopedBackend(const igraphics::ViewParent* parent) : mPrevious(igraphics::GetGraphicsBackend())
    {
        if (parent) {
            igraphics::SetGraphicsBackend(parent->backend == igraphics::kViewParentOffscreen
                                              ? igraphics::EGraphicsBackend::Offscreen
                                              : igraphics::EGraphicsBackend::X11);
        }
    }
    ~ScopedBackend() { igraphics::SetGraphicsBackend(mPrevious); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    igraphics::EGraphicsBackend mPrevious;
};

// A scale that is no finite number counts as none remembered.
float UsableScale(float scale)
{
    return std::isfinite(scale) ? scale : 0.0f;
}

} // namespace

IGEditorDelegate::IGEditorDelegate(int nParams) : IEditorDelegate(nParams) {}

IGEditorDelegate::~IGEditorDelegate()
{
    // A host closes the view first; this only keeps a forgotten one from leaking.
    IGraphics* graphics = mGraphics;
    mGraphics = nullptr;
    if (graphics) {
        graphics->CloseWindow();
        delete graphics;
    }
}

IGraphics* IGEditorDelegate::CreateGraphics()
{
    return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr;
}

void IGEditorDelegate::LayoutUI(IGraphics* graphics)
{
    if (graphics && mLayoutFunc) {
        mLayoutFunc(graphics);
    }
}

void* IGEditorDelegate::OpenWindow(void* parent)
{
    if (mGraphics && mGraphics->WindowIsOpen()) {
        return mGraphics->GetWindow();
    }
    igraphics::ViewParent* record = igraphics::AsViewParent(parent);
    if (parent && !record) {
        return nullptr;  // a parent is named only by a view-parent record; anything else opens nothing
    }
    if (!mGraphics) {
        ScopedBackend backend(record);
        mGraphics = CreateGraphics();
    }
    if (!mGraphics) {
        return nullptr;
    }

    // The remembered size, from the last close or a restore, is applied before the view exists.
    const float scale = UsableScale(mEditorScale);
    if (mEditorWidth != 0 && mEditorHeight != 0 && scale != 0.0f) {
        mGraphics->Resize(mEditorWidth, mEditorHeight, scale, false);
    }

    void* platformParent = record ? reinterpret_cast<void*>(static_cast<uintptr_t>(record->x11ParentWindow)) : nullptr;
    // Opening runs the layout and OnUIOpen.
    void* view = mGraphics->OpenWindow(platformParent);
    if (!view) {
        delete mGraphics;
        mGraphics = nullptr;
        return nullptr;
    }
    if (record) {
        mGraphics->SetViewParent(record);
    }
    return view;
}

void IGEditorDelegate::CloseWindow()
{
    IGraphics* graphics = mGraphics;
    if (!graphics) {
        return;
    }
    SetEditorSize(graphics->Width(), graphics->Height(), graphics->GetDrawScale());
    mGraphics = nullptr;
    graphics->CloseWindow();
    delete graphics;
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
    if (!param || std::isnan(value) || !mGraphics || !mGraphics->WindowIsOpen()) {
        return;
    }
    // Controls take normalised values; a value outside the range reaches them at its end.
    const double n = normalized ? std::clamp(value, 0.0, 1.0) : param->ToNormalized(value);
    mGraphics->SetControlValuesFromDelegate(paramIdx, n);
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

void IGEditorDelegate::GetEditorState(int& width, int& height, float& scale) const
{
    if (mGraphics) {
        width = mGraphics->Width();
        height = mGraphics->Height();
        scale = mGraphics->GetDrawScale();
    } else {
        width = mEditorWidth;
        height = mEditorHeight;
        scale = mEditorScale;
    }
}

void IGEditorDelegate::SetEditorState(int width, int height, float scale)
{
    if (!mGraphics) {
        SetEditorSize(width, height, scale);
        return;
    }
    if (width != 0 && height != 0 && UsableScale(scale) != 0.0f) {
        // Resize clamps, does nothing without a change and otherwise asks the host for the view.
        mGraphics->Resize(width, height, scale, true);
    }
}

} // namespace iplug
