#pragma once

#include <string>

// Where the bundle that holds this code lies on disk. A bundle is a folder
//   <name>.aaxplugin/Contents/Info.plist
//   <name>.aaxplugin/Contents/<architecture>/<name>.so
//   <name>.aaxplugin/Contents/Resources/
// and the code finds its own shared object through the dynamic loader.

// [any] The bundle folder ("/…/DORVANT.aaxplugin"), or "" when this code was not loaded from a
// shared object inside a bundle's Contents/<architecture> folder (a test executable, say).
std::string AAX_GetBundlePath();

// [any] The bundle's resources folder ("/…/DORVANT.aaxplugin/Contents/Resources"), or "" when
// there is no bundle or its Info.plist does not declare bundleID as its identifier.
std::string AAX_GetBundleResourcesPath(const char* bundleID);

// The identifier an Info.plist text declares (the string after the CFBundleIdentifier key), or ""
// when it declares none.
std::string AAX_ReadBundleIdentifier(const std::string& plistText);
