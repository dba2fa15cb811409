#pragma once

#include "AAX_IEffectGUI.h"
#include "CACFUnknown.h"

namespace iplug {
class IGEditorDelegate;
class IPluginBase;
} // namespace iplug

// The framework's editor view object: it opens and closes the instance's editor through the
// instance's editor delegate.
class AAX_CEffectGUI_IPLUG : public AAX_IEffectGUI, public CACFUnknown {
public:
    // [main] The creation function the host description registers: a new view object with one
    // reference for the caller, or nullptr when it could not be made.
    static AAX_IEffectGUI* Create();

    AAX_CEffectGUI_IPLUG();
    ~AAX_CEffectGUI_IPLUG() override;

    uint32_t AddRef() override { return InternalAddRef(); }
    uint32_t Release() override { return InternalRelease(); }

    AAX_Result Initialize(AAX_IEffectParameters* effect) override;
    AAX_Result Uninitialize() override;
    // Opens the editor only for a plug-in whose Config says it has one.
    AAX_Result CreateViewContainer(void* parent) override;
    AAX_Result DeleteViewContainer() override;
    AAX_Result GetViewSize(float* width, float* height) const override;

    // [main] The open editor's view, nullptr while none is open.
    void* GetView() const { return mView; }

private:
    AAX_IEffectParameters* mEffect = nullptr;   // one reference held while initialised
    iplug::IGEditorDelegate* mDelegate = nullptr;
    iplug::IPluginBase* mPlugin = nullptr;
    void* mView = nullptr;
};
