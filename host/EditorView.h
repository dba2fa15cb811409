#pragma once

// The editor view of an instance, closed and released at the end of its scope. [main]

#include "AAX_IEffectGUI.h"

namespace dorvant_host {

class HostBundle;
class HostInstance;

class EditorView {
public:
    // Creates the bundle's editor object for the instance; throws HostError when it cannot.
    EditorView(const HostBundle& bundle, HostInstance& instance);
    ~EditorView();
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    AAX_IEffectGUI& GUI() { return *mGUI; }

private:
    AAX_IEffectGUI* mGUI = nullptr;
};

} // namespace dorvant_host
