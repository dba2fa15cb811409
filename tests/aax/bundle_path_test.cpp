// The bundle path lookup from inside a shared object in a bundle layout.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

using ProbeFn = const char* (*)();
using ProbeIDFn = const char* (*)(const char*);

// Loads the probe object with dlopen and asks it, through two functions found by name, where its
// bundle and resources lie. The expected folder goes through realpath first, so that links or
// relative parts in PROBE_BUNDLE do not upset the string comparison; a path that cannot be
// resolved becomes an empty string, which the test rejects.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

TEST(BundlePath, AnObjectInsideABundleFindsItsFolderAndResources)
{
    void* handle = dlopen(PROBE_OBJECT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto bundlePath = reinterpret_cast<ProbeFn>(dlsym(handle, "ProbeBundlePath"));
    auto resourcesPath = reinterpret_cast<ProbeIDFn>(dlsym(handle, "ProbeResourcesPath"));
    ASSERT_TRUE(bundlePath && resourcesPath);

    const std::string bundle = RealPath(PROBE_BUNDLE);
    ASSERT_FALSE(bundle.empty());
    EXPECT_EQ(bundlePath(), bundle);
    EXPECT_EQ(resourcesPath("com.example.aax.Probe"), bundle + "/Contents/Resources");
    EXPECT_STREQ(resourcesPath("com.example.aax.Other"), "");
    // The returned pointers refer to static strings inside the object, so they may be read only
    // before this unload.
    dlclose(handle);
}

} // namespace
