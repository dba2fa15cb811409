/*
 * Turns a resource name and type into the path of an existing file. LocateResource tries the
 * folder registered for the bundle, then a shared folder below the user's music folder, then the
 * name as given. The bundle registry is process-wide and guarded by its own lock. The music folder
 * is worked out afresh on each call from the environment, the user's XDG settings file or the home
 * folder.
 */
#include "IGraphicsResources.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace iplug::igraphics {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::string>& Registry() {
  static std::map<std::string, std::string> r;
  return r;
}

// HOME wins when it is set and not empty, then the user database; the result is empty when neither
// gives a folder.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// Stops at one character so that the root folder survives: "/a//" becomes "/a", while "/" stays
// "/".
std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// One value of user-dirs.dirs: XDG_MUSIC_DIR="$HOME/Music" or an absolute path in quotes.
std::string MusicFolderFromUserDirs(const std::string& home) {
  std::string configHome;
  // A relative XDG_CONFIG_HOME is ignored, in favour of .config in the home folder.
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') configHome = c;
  else if (!home.empty()) configHome = home + "/.config";
  else return {};

  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_MUSIC_DIR=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // The first line with the key decides: a malformed value ends the search with an empty result,
    // and later lines are not read.
    if (value.size() < 2 || value.front() != '"') return {};
    const size_t close = value.find('"', 1);
    if (close == std::string::npos) return {};
    value = value.substr(1, close - 1);
    // The five characters of $HOME are replaced: with home /home/ann, "$HOME/Music" becomes
    // /home/ann/Music.
    if (value.rfind("$HOME", 0) == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    if (value.empty() || value.front() != '/') return {};
    // A music directory equal to the home folder means the entry is switched off.
    if (StripTrailingSlashes(value) == StripTrailingSlashes(home)) return {};
    return StripTrailingSlashes(value);
  }
  return {};
}

}  // namespace

void RegisterBundleResources(const char* bundleID, const char* resourcesDir) {
  if (!bundleID || !*bundleID || !resourcesDir) return;
  std::lock_guard lock(RegistryMutex());
  // Registering the same ID again replaces its folder.
  Registry()[bundleID] = StripTrailingSlashes(resourcesDir);
}

void UnregisterBundleResources(const char* bundleID) {
  if (!bundleID) return;
  std::lock_guard lock(RegistryMutex());
  Registry().erase(bundleID);
}

// Returns a copy made under the lock, so the caller can keep it while other threads change the
// registry. An unknown ID gives an empty string.
std::string GetBundleResourcesFolder(const char* bundleID) {
  if (!bundleID || !*bundleID) return {};
  std::lock_guard lock(RegistryMutex());
  const auto it = Registry().find(bundleID);
  return it == Registry().end() ? std::string() : it->second;
}

std::string GetUserMusicFolder() {
  if (const char* env = std::getenv("XDG_MUSIC_DIR"); env && *env == '/') return StripTrailingSlashes(env);
  const std::string home = HomeFolder();
  if (std::string fromFile = MusicFolderFromUserDirs(home); !fromFile.empty()) return fromFile;
  if (home.empty()) return {};
  return StripTrailingSlashes(home) + "/Music";
}

std::string GetFileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileExtension(const std::string& name) {
  // The folders are cut off first so that a dot in one is not taken for an extension: "a.b/knob"
  // has none.
  const std::string file = GetFileName(name);
  const size_t dot = file.find_last_of('.');
  return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

std::string RemoveFileExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // In "a.b/knob" the last dot (index 1) lies before the last slash (index 3), so the name is
  // returned whole.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name;
  return name.substr(0, dot);
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which a plain char can
    // hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsRegularFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// path is set only on success and is empty after NotFound.
EResourceLocation LocateResource(const char* name, const char* type, std::string& path,
                                 const char* bundleID, const char* sharedSubPath) {
  path.clear();
  if (!name || !*name) return EResourceLocation::NotFound;
  const std::string fileName = name;
  const std::string required = type ? type : "";
  const bool extensionMatches = EqualsIgnoringCase(GetFileExtension(fileName), required);

  if (extensionMatches) {
    const std::string bundleDir = GetBundleResourcesFolder(bundleID);
    if (!bundleDir.empty()) {
      // The extension is rewritten as type spells it: "img/knob.PNG" with type "png" looks for
      // img/knob.png in the bundle folder.
      const std::string candidate = bundleDir + "/" + RemoveFileExtension(fileName) + "." + required;
      if (IsRegularFile(candidate)) {
        path = candidate;
        return EResourceLocation::InBundle;
      }
    }
    const std::string music = GetUserMusicFolder();
    if (!music.empty() && sharedSubPath && *sharedSubPath) {
      // Unlike the bundle lookup, this one drops the name's folders: "img/knob.png" is sought as
      // knob.png directly in Resources.
      const std::string candidate = music + "/" + sharedSubPath + "/Resources/" +
                                    GetFileName(RemoveFileExtension(fileName)) + "." + required;
      if (IsRegularFile(candidate)) {
        path = candidate;
        return EResourceLocation::InSharedFolder;
      }
    }
  }

  // Also reached when the extension differs from type, which rules out only the two folder
  // lookups.
  if (IsRegularFile(fileName)) {
    path = fileName;
    return EResourceLocation::AbsolutePath;
  }
  return EResourceLocation::NotFound;
}

}  // namespace iplug::igraphics
