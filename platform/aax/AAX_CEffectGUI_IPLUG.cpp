/*
 * Binds the host's effect object to the plug-in's editor delegate and forwards opening, closing
 * and sizing of the editor to it. Initialize has to succeed first: it takes the one reference and
 * fills mEffect, mPlugin and mDelegate together, and Uninitialize clears the three together. In
 * between, mView tells whether an editor window is open.
 */
#include "AAX_CEffectGUI_IPLUG.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AAX_IEffectParameters.h"
#include "IPlugPluginBase.h"

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create()
{
    return new (std::nothrow) AAX_CEffectGUI_IPLUG();
}

AAX_CEffectGUI_IPLUG::AAX_CEffectGUI_IPLUG() = default;

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
    Uninitialize();
}

AAX_Result AAX_CEffectGUI_IPLUG::Initialize(AAX_IEffectParameters* effect)
{
    if (effect == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Every instance of this bundle is a plug-in of the framework; anything else is refused.
    auto* plugin = dynamic_cast<iplug::IPluginBase*>(effect);
    if (plugin == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // Both checks come before this, so a refused effect leaves the current binding and its open
    // window alone.
    Uninitialize();
    effect->AddRef();
    mEffect = effect;
    mPlugin = plugin;
    mDelegate = plugin;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::Uninitialize()
{
    // The window closes first because closing needs mDelegate, which is cleared below.
    DeleteViewContainer();
    if (mEffect != nullptr) {
        AAX_IEffectParameters* effect = mEffect;
        mEffect = nullptr;
        mPlugin = nullptr;
        mDelegate = nullptr;
        effect->Release();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer(void* parent)
{
    if (mDelegate == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    // A repeated call keeps the open window and ignores the new parent.
    if (mView != nullptr) {
        return AAX_SUCCESS;
    }
    if (!mPlugin->HasUI()) {
        return AAX_ERROR_NULL_OBJECT;
    }
    mView = mDelegate->OpenWindow(parent);
    return mView != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
    if (mView != nullptr && mDelegate != nullptr) {
        // Cleared before the call, so a nested DeleteViewContainer during the close finds nothing
        // to close.
        mView = nullptr;
        mDelegate->CloseWindow();
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(float* width, float* height) const
{
    if (width == nullptr || height == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    if (mPlugin == nullptr) {
        *width = 0.0f;
        *height = 0.0f;
        return AAX_ERROR_NULL_OBJECT;
    }
    int w = 0;
    int h = 0;
    float scale = 0.0f;
    mDelegate->GetEditorState(w, h, scale);
    // Without a usable size the editor opens at its configured one.
    if (w == 0 || h == 0 || scale == 0.0f || !std::isfinite(scale)) {
        w = mPlugin->GetConfigEditorWidth();
        h = mPlugin->GetConfigEditorHeight();
        scale = 1.0f;
    }
    // The size the view will open at: the remembered one clamped as the editor's resize clamps it
    // (the editor's limits, and half to twice the initial draw scale of 1).
    if (const int maxW = mDelegate->GetMaxEditorWidth(); maxW > 0) {
        w = std::clamp(w, mDelegate->GetMinEditorWidth(), maxW);
    }
    // A maximum of zero or less leaves the height unclamped.
    if (const int maxH = mDelegate->GetMaxEditorHeight(); maxH > 0) {
        h = std::clamp(h, mDelegate->GetMinEditorHeight(), maxH);
    }
    // With a width of 801 and a remembered scale of 0.4, the scale becomes 0.5 and the width of
    // 400.5 is cut to 400.
    scale = std::clamp(scale, 0.5f, 2.0f);
    *width = static_cast<float>(static_cast<int>(static_cast<float>(w) * scale));
    *height = static_cast<float>(static_cast<int>(static_cast<float>(h) * scale));
    return AAX_SUCCESS;
}
