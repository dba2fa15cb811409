#pragma once

#include <string>
#include <vector>

#include "AAX_Definitions.h"
#include "AAX_Exports.h"
#include "AAX_IHost.h"

namespace dorvant_host {

// The host's services for a loaded bundle: its trace lines and assertion reports go to stderr.
class HostServices final : public AAX_IHost {
public:
    void Trace(const char* message) override;                                  // [any]
    void HandleAssertFailure(const char* file, int32_t line, const char* note,
                             int32_t flags) override;                          // [any]
};

// One loaded bundle, registered. Everything here runs on the main thread; instances made from it
// must be gone before it is destroyed.
class HostBundle {
public:
    // Loads the bundle folder path (its Contents/<architecture>/<name>.so), or a shared object
    // named directly, starts it and registers it. Throws HostError with the reason.
    explicit HostBundle(const std::string& path);
    ~HostBundle();
    HostBundle(const HostBundle&) = delete;
    HostBundle& operator=(const HostBundle&) = delete;

    const std::string& SharedObjectPath() const { return mObjectPath; }
    const AAX_SPlugInDefinition& Definition() const { return *mDefinition; }
    const std::vector<const AAX_SComponentDefinition*>& Components() const { return mComponents; }

    // The component whose main input and output both have nChannels channels; nullptr when none.
    const AAX_SComponentDefinition* FindComponent(int nChannels) const;
    // The creation functions of an effect; throw HostError when it registered none.
    AAX_CreateEffectParametersProc EffectParametersCreator(int effectIndex) const;
    AAX_CreateEffectGUIProc EffectGUICreator(int effectIndex) const;

private:
    void* Lookup(const char* name);
    AAX_CProcPtr Creator(int effectIndex, AAX_CProcPtrID id, const char* what) const;

    std::string mPath;
    std::string mObjectPath;
    void* mHandle = nullptr;
    bool mStarted = false;
    HostServices mServices;
    ACFStartupProc mStartup = nullptr;
    ACFShutdownProc mShutdown = nullptr;
    ACFRegisterPluginProc mRegisterPlugin = nullptr;
    ACFRegisterComponentProc mRegisterComponent = nullptr;
    ACFGetClassFactoryProc mGetClassFactory = nullptr;
    ACFCanUnloadNowProc mCanUnloadNow = nullptr;
    ACFGetSDKVersionProc mGetSDKVersion = nullptr;
    const AAX_SPlugInDefinition* mDefinition = nullptr;
    std::vector<const AAX_SComponentDefinition*> mComponents;
};

// Reads the stem formats of a component's render callback; None when not declared.
AAX_EStemFormat InputStemFormat(const AAX_SComponentDefinition& component);
AAX_EStemFormat OutputStemFormat(const AAX_SComponentDefinition& component);

} // namespace dorvant_host
