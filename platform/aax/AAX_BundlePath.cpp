/*
 * Finds the bundle on disk by asking the dynamic loader which file holds this code, then climbing
 * from that file through the architecture folder and Contents to the bundle folder. The resources
 * path builds on this and is given only if the identifier in Info.plist matches the caller's. Each
 * failed step yields an empty string, not an exception.
 */
#include "AAX_BundlePath.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Any address inside this shared object names it to dladdr.
void Anchor() {}

// \"/a/b/c.so\" gives \"/a/b\". A path directly under the root, or one without a slash, gives an
// empty string, which then fails the folder checks.
std::string Parent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string AAX_GetBundlePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    char resolved[PATH_MAX];
    // Resolves symbolic links and relative parts first, so the climb follows the real folders.
    if (realpath(info.dli_fname, resolved) == nullptr) {
        return {};
    }
    const std::string object(resolved);
    const std::string archFolder = Parent(object);
    const std::string contents = Parent(archFolder);
    if (LastComponent(contents) != "Contents") {
        return {};
    }
    const std::string bundle = Parent(contents);
    const std::string name = LastComponent(bundle);
    const std::string suffix = ".aaxplugin";
    // The length test keeps the subtraction from wrapping and refuses a bare suffix.
    // \"DORVANT.aaxplugin\" has 17 characters, so the last 10 are compared from position 7.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return {};
    }
    return bundle;
}

std::string AAX_ReadBundleIdentifier(const std::string& plist)
{
    const std::string key = "<key>CFBundleIdentifier</key>";
    const std::size_t at = plist.find(key);
    if (at == std::string::npos) {
        return {};
    }
    std::size_t pos = at + key.size();
    // Only white space may stand between the key and its value.
    while (pos < plist.size() && (plist[pos] == ' ' || plist[pos] == '\t' || plist[pos] == '\n' || plist[pos] == '\r')) {
        ++pos;
    }
    const std::string open = "<string>";
    if (plist.compare(pos, open.size(), open) != 0) {
        return {};
    }
    pos += open.size();
    const std::size_t end = plist.find("</string>", pos);
    return end == std::string::npos ? std::string() : plist.substr(pos, end - pos);
}

std::string AAX_GetBundleResourcesPath(const char* bundleID)
{
    const std::string bundle = AAX_GetBundlePath();
    if (bundle.empty() || bundleID == nullptr) {
        return {};
    }
    std::ifstream file(bundle + "/Contents/Info.plist", std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (AAX_ReadBundleIdentifier(text.str()) != bundleID) {
        return {};
    }
    return bundle + "/Contents/Resources";
}
