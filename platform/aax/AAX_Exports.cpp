// The bundle's exported entry points; compiled into the bundle itself so the linker keeps them.

#include "AAX_Exports.h"

#include <string>

#include "AAX_BundlePath.h"
#include "AAX_CHostServices.h"
#include "AAX_Register.h"
#include "CACFUnknown.h"
#include "IGraphicsResources.h"

extern "C" {

AAX_Result ACFStartup(AAX_IHost* host)
{
    if (host == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_CHostServices::Set(host);
    // The editor finds its images and font in this bundle's resources folder by its identifier.
    const std::string resources = AAX_GetBundleResourcesPath(DORVANT_BUNDLE_ID);
    if (!resources.empty()) {
        iplug::igraphics::RegisterBundleResources(DORVANT_BUNDLE_ID, resources.c_str());
    }
    return AAX_SUCCESS;
}

AAX_Result ACFShutdown()
{
    AAXReleaseRegistration();
    iplug::igraphics::UnregisterBundleResources(DORVANT_BUNDLE_ID);
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(const AAX_SPlugInDefinition** definition)
{
    return AAXRegisterPlugin(definition);
}

AAX_Result ACFRegisterComponent(uint32_t index, const AAX_SComponentDefinition** component)
{
    return AAXRegisterComponent(index, component);
}

AAX_Result ACFGetClassFactory(uint32_t effectIndex, AAX_CProcPtrID id, AAX_CProcPtr* factory)
{
    return AAXGetCreationFunction(effectIndex, id, factory);
}

AAX_Result ACFCanUnloadNow()
{
    return CACFUnknown::ActiveObjects() == 0 ? AAX_SUCCESS : AAX_ERROR_PLUGIN_BUSY;
}

AAX_Result ACFGetSDKVersion(uint64_t* version)
{
    if (version == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    *version = kAAX_InterfaceVersion;
    return AAX_SUCCESS;
}

} // extern "C"
