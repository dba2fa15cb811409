/*
 * Ties an editor object to a scope: the bundle creates it, it is initialised with the instance's
 * effect, and destruction removes its view before uninitialising and releasing it.
 */
#include "EditorView.h"

#include "HostBundle.h"
#include "HostError.h"
#include "HostInstance.h"

namespace dorvant_host {

EditorView::EditorView(const HostBundle& bundle, HostInstance& instance)
{
    mGUI = bundle.EffectGUICreator(instance.Component().effectIndex)();
    if (mGUI == nullptr) {
        throw HostError("the bundle could not create an editor");
    }
    if (mGUI->Initialize(&instance.Effect()) != AAX_SUCCESS) {
        // The destructor does not run when a constructor throws.
        mGUI->Release();
        throw HostError("the bundle's editor does not take the instance");
    }
}

EditorView::~EditorView()
{
    mGUI->DeleteViewContainer();
    mGUI->Uninitialize();
    mGUI->Release();
}

} // namespace dorvant_host
