// A shared object placed in a bundle layout, so the bundle path lookup can be tried from inside
// one.

#include <string>

#include "AAX_BundlePath.h"

extern "C" __attribute__((visibility("default"))) const char* ProbeBundlePath()
{
    static std::string path;
    path = AAX_GetBundlePath();
    return path.c_str();
}

extern "C" __attribute__((visibility("default"))) const char* ProbeResourcesPath(const char* bundleID)
{
    static std::string path;
    path = AAX_GetBundleResourcesPath(bundleID);
    return path.c_str();
}
