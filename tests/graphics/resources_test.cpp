// Resource lookup: the bundle registry, the shared folder under the Music folder, the name as a
// path, and how the Music folder itself is found.

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "IGraphicsResources.h"

using namespace iplug::igraphics;
using gfxtest::ScopedEnv;
using gfxtest::TempDir;
using gfxtest::WriteText;

namespace {

// Registering, lookup and unregistering must all use this same key.
constexpr const char* kBundle = "com.example.aax.LookupTest";

// Builds a bundle folder and a shared folder in a temporary directory, so each test decides which
// of the two holds a file. The music variable points into that directory, which makes the shared
// folder resolve there and not in the real Music folder.
class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundleDir = tmp.path / "Bundle.aaxplugin" / "Contents" / "Resources";
    sharedDir = tmp.path / "Music" / "DORVANT" / "Resources";
    std::filesystem::create_directories(bundleDir);
    std::filesystem::create_directories(sharedDir);
    RegisterBundleResources(kBundle, bundleDir.c_str());
  }
  // The registration lives outside the fixture, so it is removed here before the temporary folder
  // goes. One test has already unregistered the bundle by then, so a second call must be harmless.
  void TearDown() override { UnregisterBundleResources(kBundle); }

  EResourceLocation Find(const char* name, const char* type, std::string& path) {
    return LocateResource(name, type, path, kBundle, "DORVANT");
  }

  // Must stay declared before the music variable, whose initialiser reads this path. Members are
  // destroyed in reverse order, so the variable also goes first.
  TempDir tmp;
  ScopedEnv music{"XDG_MUSIC_DIR", (tmp.path / "Music").string()};
  std::filesystem::path bundleDir, sharedDir;
};

TEST_F(LookupTest, BundleThenSharedFolderThenPath) {
  WriteText(bundleDir / "BG.png", "bundle");
  // BG.png exists in both folders, so the expected path shows which is tried first; KNOB.png
  // exists only in the shared one.
  WriteText(sharedDir / "BG.png", "shared");
  WriteText(sharedDir / "KNOB.png", "shared");
  const std::string loose = (tmp.path / "loose.png").string();
  WriteText(loose, "loose");

  struct Case {
    std::string name;
    EResourceLocation where;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"BG.png", EResourceLocation::InBundle, (bundleDir / "BG.png").string()},
      {"KNOB.png", EResourceLocation::InSharedFolder, (sharedDir / "KNOB.png").string()},
      {loose, EResourceLocation::AbsolutePath, loose},
      {"MIX.png", EResourceLocation::NotFound, ""},
      {"", EResourceLocation::NotFound, ""},
  };
  for (const Case& c : cases) {
    // Starts with leftover text to show that a failed lookup empties the path and does not leave
    // the old one in place.
    std::string path = "stale";
    EXPECT_EQ(Find(c.name.c_str(), "png", path), c.where) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
}

TEST_F(LookupTest, ExtensionTestIgnoresCaseAndUsesTheRequiredExtension) {
  WriteText(bundleDir / "Font.ttf", "font");
  std::string path;
  // The name's extension matches ignoring case; the file is looked for with the required one.
  EXPECT_EQ(Find("Font.TTF", "ttf", path), EResourceLocation::InBundle);
  EXPECT_EQ(path, (bundleDir / "Font.ttf").string());
  // Another extension skips the bundle and the shared folder.
  EXPECT_EQ(Find("Font.otf", "ttf", path), EResourceLocation::NotFound);
  // A name without an extension is a mismatch as well; the required one is not appended.
  EXPECT_EQ(Find("Font", "ttf", path), EResourceLocation::NotFound);
}

TEST_F(LookupTest, SharedFolderTakesTheLastPathComponent) {
  WriteText(sharedDir / "KNOB.png", "shared");
  std::string path;
  // The bundle has no art folder yet, so the search moves on and drops the folder part of the
  // name.
  EXPECT_EQ(Find("art/KNOB.png", "png", path), EResourceLocation::InSharedFolder);
  EXPECT_EQ(path, (sharedDir / "KNOB.png").string());
  // In the bundle the sub-folder is kept.
  WriteText(bundleDir / "art" / "KNOB.png", "bundle");
  EXPECT_EQ(Find("art/KNOB.png", "png", path), EResourceLocation::InBundle);
  EXPECT_EQ(path, (bundleDir / "art" / "KNOB.png").string());
}

TEST_F(LookupTest, FoldersAndUnregisteredBundlesFindNothing) {
  std::filesystem::create_directories(bundleDir / "SW.png");  // a folder, not a file
  std::string path;
  // An entry of the right name is not enough: it has to be a file.
  EXPECT_EQ(Find("SW.png", "png", path), EResourceLocation::NotFound);

  WriteText(bundleDir / "BG.png", "bundle");
  // The file stays on disk, so the failed lookup below comes from the missing registration alone.
  UnregisterBundleResources(kBundle);
  EXPECT_EQ(Find("BG.png", "png", path), EResourceLocation::NotFound);
  EXPECT_EQ(GetBundleResourcesFolder(kBundle), "");
}

TEST(MusicFolder, EnvironmentThenUserDirsThenHomeMusic) {
  TempDir tmp;
  const std::string home = (tmp.path / "home").string();
  const std::string config = (tmp.path / "config").string();
  ScopedEnv homeEnv("HOME", home);
  ScopedEnv configEnv("XDG_CONFIG_HOME", config);
  // Unset for the first steps, because a value from the machine running the test would win over
  // the file and the default.
  ScopedEnv musicEnv("XDG_MUSIC_DIR", std::nullopt);

  // Neither the variable nor a user-dirs.dirs file exists yet, which leaves the default under the
  // home folder.
  EXPECT_EQ(GetUserMusicFolder(), home + "/Music");

  WriteText(tmp.path / "config" / "user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  // The comment line and the desktop entry are passed over, and $HOME is expanded.
  EXPECT_EQ(GetUserMusicFolder(), home + "/Tunes");

  WriteText(tmp.path / "config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"/srv/audio/\"\n");
  // The trailing slash is dropped, so that callers can append to the folder.
  EXPECT_EQ(GetUserMusicFolder(), "/srv/audio");

  // A music directory equal to the home folder means switched off.
  WriteText(tmp.path / "config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/\"\n");
  EXPECT_EQ(GetUserMusicFolder(), home + "/Music");

  // The file from the previous step is still there, so this shows the variable taking precedence
  // over it.
  ScopedEnv musicSet("XDG_MUSIC_DIR", "/data/music");
  EXPECT_EQ(GetUserMusicFolder(), "/data/music");
}

TEST(ResourcePaths, NameParts) {
  EXPECT_EQ(GetFileExtension("KNOB.png"), "png");
  // A dot in a folder name does not start an extension; only the last path component counts.
  EXPECT_EQ(GetFileExtension("a.b/KNOB"), "");
  EXPECT_EQ(RemoveFileExtension("a.b/KNOB"), "a.b/KNOB");
  EXPECT_EQ(RemoveFileExtension("art/KNOB.png"), "art/KNOB");
  EXPECT_EQ(GetFileName("art/KNOB.png"), "KNOB.png");
  EXPECT_TRUE(EqualsIgnoringCase("JpEg", "jpeg"));
  // Only case is ignored: the two spellings of the same image type remain different.
  EXPECT_FALSE(EqualsIgnoringCase("jpg", "jpeg"));
}

}  // namespace
