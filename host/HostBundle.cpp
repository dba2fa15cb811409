/*
 * Loads a plug-in bundle's shared object and keeps what it registers. The constructor takes fixed
 * steps: find the object, load it, look up the entry points, compare interface versions, start the
 * bundle, register the plug-in and collect its components; a failure after loading shuts down what
 * was started, unloads and throws. FindComponent then chooses by channel count, and the creator
 * methods ask the class factory for the functions that make effects and editors. Those definitions
 * and functions live in the loaded object and must not be used after it is unloaded.
 */
#include "HostBundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

#include "HostError.h"

#ifndef DORVANT_BUNDLE_ARCH
#define DORVANT_BUNDLE_ARCH "x86_64-linux"
#endif

namespace dorvant_host {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "…/DORVANT.aaxplugin" → "…/DORVANT.aaxplugin/Contents/<arch>/DORVANT.so"
std::string SharedObjectOf(const std::string& bundle)
{
    // Trailing slashes go first, or the name after the last one would be empty: "/x/A.aaxplugin/"
    // still leads to A.so.
    std::string folder = bundle;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
    // name.
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::string suffix = ".aaxplugin";
    // The strict comparison keeps a folder called just ".aaxplugin" from being cut to an empty
    // name.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
    }
    return folder + "/Contents/" DORVANT_BUNDLE_ARCH "/" + name + ".so";
}

std::string ResultText(AAX_Result result)
{
    return "AAX result " + std::to_string(result);
}

} // namespace

void HostServices::Trace(const char* message)
{
    std::fprintf(stderr, "dorvant-host: bundle trace: %s\n", message ? message : "");
}

void HostServices::HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags)
{
    std::fprintf(stderr, "dorvant-host: bundle check failed at %s:%d: %s%s\n", file ? file : "?",
                 static_cast<int>(line), note ? note : "", (flags & 1) ? "" : " (fatal)");
}

HostBundle::HostBundle(const std::string& path) : mPath(path)
{
    if (IsDirectory(path)) {
        mObjectPath = SharedObjectOf(path);
        if (!IsFile(mObjectPath)) {
            throw HostError("bundle " + path + " holds no shared object for " DORVANT_BUNDLE_ARCH
                            " (looked for " + mObjectPath + ")");
        }
    } else if (IsFile(path)) {
        mObjectPath = path;
    } else {
        throw HostError("bundle " + path + " does not exist");
    }

    // A path without a slash would make dlopen search the library path instead.
    const std::string openPath = mObjectPath.find('/') == std::string::npos ? "./" + mObjectPath : mObjectPath;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
    // RTLD_LOCAL keeps the bundle's symbols from resolving those of libraries loaded later.
    mHandle = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* why = dlerror();
        throw HostError("bundle " + path + " does not load: " + (why ? why : "unknown reason"));
    }

    try {
        // Every entry point is required: Lookup throws for a missing one before any of them has
        // been called.
        mStartup = reinterpret_cast<ACFStartupProc>(Lookup("ACFStartup"));
        mShutdown = reinterpret_cast<ACFShutdownProc>(Lookup("ACFShutdown"));
        mRegisterPlugin = reinterpret_cast<ACFRegisterPluginProc>(Lookup("ACFRegisterPlugin"));
        mRegisterComponent = reinterpret_cast<ACFRegisterComponentProc>(Lookup("ACFRegisterComponent"));
        mGetClassFactory = reinterpret_cast<ACFGetClassFactoryProc>(Lookup("ACFGetClassFactory"));
        mCanUnloadNow = reinterpret_cast<ACFCanUnloadNowProc>(Lookup("ACFCanUnloadNow"));
        mGetSDKVersion = reinterpret_cast<ACFGetSDKVersionProc>(Lookup("ACFGetSDKVersion"));

        uint64_t version = 0;
        // Only the upper 32 bits have to agree: 0x0000000200000005 and 0x0000000200000001 both
        // count as version 2. The check precedes the startup, so a bundle that does not match is
        // never started.
        if (mGetSDKVersion(&version) != AAX_SUCCESS || (version >> 32) != (kAAX_InterfaceVersion >> 32)) {
            throw HostError("bundle " + path + " was built for another host interface (version " +
                            std::to_string(version >> 32) + ", this host speaks " +
                            std::to_string(kAAX_InterfaceVersion >> 32) + ")");
        }

        AAX_Result result = mStartup(&mServices);
        if (result != AAX_SUCCESS) {
            throw HostError("bundle " + path + " refused to start: " + ResultText(result));
        }
        // From here on a failure also owes the bundle a shutdown; the catch block goes by this
        // flag.
        mStarted = true;

        result = mRegisterPlugin(&mDefinition);
        if (result != AAX_SUCCESS || mDefinition == nullptr) {
            throw HostError("bundle " + path + " failed to register: " + ResultText(result));
        }
        for (int32_t i = 0; i < mDefinition->numComponents; ++i) {
            const AAX_SComponentDefinition* component = nullptr;
            result = mRegisterComponent(static_cast<uint32_t>(i), &component);
            if (result != AAX_SUCCESS || component == nullptr) {
                throw HostError("bundle " + path + " lists component " + std::to_string(i) +
                                " but does not hand it out: " + ResultText(result));
            }
            // The pointer is stored, not a copy of the definition, so it depends on the object
            // staying loaded.
            mComponents.push_back(component);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the cleanup is done here.
        // Shutdown precedes dlclose because its code is in the object being unloaded.
        if (mStarted) {
            mShutdown();
        }
        dlclose(mHandle);
        throw;
    }
}

HostBundle::~HostBundle()
{
    // Needs no look at mStarted: a constructor that finished has started the bundle.
    mShutdown();
    // A bundle with live objects stays loaded: unloading it would pull their code away.
    if (mCanUnloadNow() == AAX_SUCCESS) {
        dlclose(mHandle);
    }
}

void* HostBundle::Lookup(const char* name)
{
    dlerror();
    void* symbol = dlsym(mHandle, name);
    if (symbol == nullptr) {
        throw HostError("bundle " + mPath + " lacks the entry point " + name);
    }
    return symbol;
}

const AAX_SComponentDefinition* HostBundle::FindComponent(int nChannels) const
{
    // The first match in registration order wins. It needs nChannels both in and out and a render
    // callback; with no match the result is null, which the caller must check.
    for (const AAX_SComponentDefinition* component : mComponents) {
        if (AAX_StemFormatChannelCount(InputStemFormat(*component)) == nChannels &&
            AAX_StemFormatChannelCount(OutputStemFormat(*component)) == nChannels &&
            component->renderCallback != nullptr) {
            return component;
        }
    }
    return nullptr;
}

AAX_CProcPtr HostBundle::Creator(int effectIndex, AAX_CProcPtrID id, const char* what) const
{
    AAX_CProcPtr proc = nullptr;
    // A negative index is refused before the cast, which would turn -1 into 4294967295.
    const AAX_Result result = effectIndex < 0 ? AAX_ERROR_INVALID_ARGUMENT
                                              : mGetClassFactory(static_cast<uint32_t>(effectIndex), id, &proc);
    // Success without a function counts as a failure too, so the callers never receive null.
    if (result != AAX_SUCCESS || proc == nullptr) {
        throw HostError("bundle " + mPath + " registered no " + what + " creation function: " +
                        ResultText(result));
    }
    return proc;
}

AAX_CreateEffectParametersProc HostBundle::EffectParametersCreator(int effectIndex) const
{
    // The id and the cast must name the same kind of function: the factory's pointer is generic,
    // so the compiler would accept a mismatch.
    return reinterpret_cast<AAX_CreateEffectParametersProc>(
        Creator(effectIndex, kAAX_ProcPtrID_Create_EffectParameters, "effect"));
}

AAX_CreateEffectGUIProc HostBundle::EffectGUICreator(int effectIndex) const
{
    return reinterpret_cast<AAX_CreateEffectGUIProc>(
        Creator(effectIndex, kAAX_ProcPtrID_Create_EffectGUI, "editor"));
}

AAX_EStemFormat InputStemFormat(const AAX_SComponentDefinition& component)
{
    // A component that lacks the property counts as having no stem format; it is not an error.
    AAX_CPropertyValue value = 0;
    return AAX_FindProperty(component, AAX_eProperty_InputStemFormat, &value)
               ? static_cast<AAX_EStemFormat>(static_cast<uint32_t>(value))
               : AAX_eStemFormat_None;
}

AAX_EStemFormat OutputStemFormat(const AAX_SComponentDefinition& component)
{
    AAX_CPropertyValue value = 0;
    return AAX_FindProperty(component, AAX_eProperty_OutputStemFormat, &value)
               ? static_cast<AAX_EStemFormat>(static_cast<uint32_t>(value))
               : AAX_eStemFormat_None;
}

} // namespace dorvant_host
