#pragma once

#include "AAX.h"
#include "IACFUnknown.h"

class AAX_IEffectParameters;

// The editor view of one instance: made by the creation function registered under
// kAAX_ProcPtrID_Create_EffectGUI, which hands its one reference to the host. The host binds it to
// an instance, opens and closes the view any number of times, then uninitialises and releases it
// before it releases the instance.
class AAX_IEffectGUI : public IACFUnknown {
public:
    // [main] The instance the view shows; the view holds a reference to it until Uninitialize.
    // AAX_ERROR_NULL_OBJECT when it is null or not an instance of this bundle.
    virtual AAX_Result Initialize(AAX_IEffectParameters* effect) = 0;
    // [main] Closes an open view and lets go of the instance.
    virtual AAX_Result Uninitialize() = 0;

    // [main] Opens the editor inside the host's parent view. What parent is depends on the
    // graphics back end the bundle was built with.
    virtual AAX_Result CreateViewContainer(void* parent) = 0;
    // [main] Closes the editor; nothing happens while none is open.
    virtual AAX_Result DeleteViewContainer() = 0;
    // [main] The editor's size in points: the open view's, else the one it would open at.
    virtual AAX_Result GetViewSize(float* width, float* height) const = 0;

protected:
    ~AAX_IEffectGUI() = default;
};
