#pragma once

// Finding the editor's resource files: the loaded bundle's resources folder (through a
// process-wide registry of bundle identifiers), then the user's shared folder under the Music
// folder, then the name taken as a path.

#include <string>

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

// [any thread] Records where the resources of the bundle with this identifier live. The bundle's
// loader calls it when the bundle is loaded; a second call for the same identifier replaces the
// folder. Both strings are copied.
void RegisterBundleResources(const char* bundleID, const char* resourcesDir);

// [any thread] Forgets the bundle with this identifier (for example when it is unloaded).
void UnregisterBundleResources(const char* bundleID);

// [any thread] The resources folder registered for the identifier, or "" when none is.
std::string GetBundleResourcesFolder(const char* bundleID);

// [any thread] The user's Music folder: XDG's music directory (the XDG_MUSIC_DIR environment
// value, else the entry in user-dirs.dirs), else ~/Music. "" when no home folder is known.
std::string GetUserMusicFolder();

// [any thread] Looks for the resource `name` of the required extension `type` (without the dot):
//  1. an empty name finds nothing;
//  2. <bundle resources>/<name without extension>.<type>;
//  3. <Music>/<sharedSubPath>/Resources/<last component of name without extension>.<type>;
//  4. the name itself as a path.
// Steps 2 and 3 apply only when the name's own extension equals `type`, ignoring case, and
// each step needs an existing regular file. The first hit is written to `path`.
EResourceLocation LocateResource(const char* name, const char* type, std::string& path,
                                 const char* bundleID, const char* sharedSubPath);

// The extension of the last path component, without the dot ("" when it has none).
std::string GetFileExtension(const std::string& name);
// The name with the extension of its last path component (and its dot) removed.
std::string RemoveFileExtension(const std::string& name);
// The last path component.
std::string GetFileName(const std::string& path);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
bool IsRegularFile(const std::string& path);

}  // namespace iplug::igraphics
