// The editor through dorvant-host and the bundle: snapshots, and the real window under a private
// Xvfb, clicked with XTest.

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioFile.h"
#include "DemoSignal.h"
#include "StateFile.h"
#include "XvfbServer.h"

// Xlib's macros (None, Bool, Status) must come after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// Runs dorvant-host as a child process and judges it by its exit code, its stderr and the files it
// leaves behind. The snapshot tests read the written PNGs back through cairo and compare sizes or
// pixels. The edit tests start the editor without a usable display, or on a private X server where
// a second connection finds the window, clicks it and asks it to close, after which the saved
// state file is parsed. In each test the TempDir is declared before the HostProcess, so the child
// is killed and reaped before its directory is removed.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Owns a fresh directory for one test and deletes it with its contents at scope end. If mkdtemp
// fails, path stays empty.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "dorvant-host-editor-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string's own buffer, so pattern holds the
    // real name afterwards.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// dorvant-host run as a child process with the given display (none: DISPLAY unset); its output
// goes to files in dir.
class HostProcess {
 public:
  // Spawns at once, and a failure shows only through Started(). File names in args may be
  // relative, because the child changes into dir before it runs.
  HostProcess(const std::vector<std::string>& args, const fs::path& dir, std::optional<std::string> display) {
    mOut = dir / "host.out";
    mErr = dir / "host.err";
    std::vector<std::string> argv = {DORVANT_HOST_EXE, "--bundle", DORVANT_TEST_BUNDLE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // cargv points into the strings of argv, so argv must not change or go out of scope before the
    // spawn; env and cenv are tied in the same way.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      // An inherited DISPLAY is dropped in both cases, so the child sees the given display or
      // none, whatever the developer's session has. The eight compared characters include the
      // equals sign, so longer names that start with DISPLAY are kept.
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    }
    if (display) env.push_back("DISPLAY=" + *display);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they were added: both output files are opened
    // before the change of directory.
    posix_spawn_file_actions_addopen(&actions, 1, mOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // After a failed spawn the pid is unspecified, so it is set back to 0, which Started() and the
    // destructor read as no child.
    if (posix_spawn(&mPid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) != 0) mPid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HostProcess() {
    // A child that Wait() has already reaped must be left alone, as its pid may belong to another
    // process by now. The test for a positive pid matters too, since kill with pid 0 would signal
    // the test's own process group.
    if (mPid > 0 && !mExited) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool Started() const { return mPid > 0; }
  // The exit code, or nothing when it has not ended within timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 10 ms without blocking. Once the child has been reaped the loop is skipped and
    // the stored code is returned, so calling Wait() again is fine.
    while (!mExited && std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(mPid, &status, WNOHANG) == mPid) {
        mExited = true;
        // Death by signal becomes 128 plus the signal number, for example 137 for SIGKILL (9), so
        // a crash does not look like exit code 0.
        mCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return mExited ? std::optional<int>(mCode) : std::nullopt;
  }
  std::string Out() const { return Read(mOut); }
  std::string Err() const { return Read(mErr); }

 private:
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  pid_t mPid = 0;
  bool mExited = false;
  // Meaningful only once mExited is true.
  int mCode = -1;
  fs::path mOut, mErr;
};

// Pixels are stored row after row without padding, so At() needs only the width. It does not check
// bounds.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// When the PNG cannot be read the result stays 0 by 0 with no pixels, so the callers' size checks
// fail. cairo returns an error surface rather than null, hence the destroy on both paths.
Image ReadPNG(const fs::path& file) {
  Image img;
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < img.height; ++y) {
      // Rows in a cairo surface lie stride bytes apart, which may be more than width * 4, so the
      // row start is computed in bytes and just width pixels are copied.
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
      img.pixels.insert(img.pixels.end(), row, row + img.width);
    }
  }
  cairo_surface_destroy(s);
  return img;
}

// The parameter values and editor record of the plug-in's chunk in a host state file.
struct SavedPlugState {
  int32_t width = 0, height = 0;
  float scale = 0.f;
  std::vector<double> values;
};

SavedPlugState ReadPlugState(const fs::path& file) {
  SavedPlugState state;
  for (const auto& chunk : dorvant_host::ReadStateFile(file.string())) {
    // The layout read here is 12 bytes of record (two int32 and a float) followed by 12 doubles,
    // 12 + 96 = 108 bytes. Shorter chunks are passed over, and if several are long enough the last
    // one wins. With no match, values stays empty.
    if (chunk.data.size() < 108) continue;
    std::memcpy(&state.width, chunk.data.data(), 4);
    std::memcpy(&state.height, chunk.data.data() + 4, 4);
    std::memcpy(&state.scale, chunk.data.data() + 8, 4);
    state.values.resize(12);
    std::memcpy(state.values.data(), chunk.data.data() + 12, 96);
  }
  return state;
}

// Position in SavedPlugState::values, counted from 0; in the chunk that is byte 12 + 8 * 8 = 76.
constexpr int kBypassIndex = 8;
// The Bypass switch: SW.png is 52 wide with square frames, at (188, 134).
constexpr int kBypassX = 188 + 26, kBypassY = 134 + 13;
// The needle's bounds: NEEDLE.png is 167 wide, 61 frames of 100, at (282, 20).
constexpr int kNeedleL = 282, kNeedleT = 20, kNeedleR = 282 + 167, kNeedleB = 20 + 100;

// Fractions of a pixel are dropped: 731 * 1.5 = 1096.5 gives 1096 and 731 * 0.5 = 365.5 gives 365.
// The cases also cover both spellings, "--scale 1.5" and "--scale=0.5", and run without a display.
TEST(HostSnapshot, WritesTheWindowAtItsScale) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int width, height;
  };
  const Case cases[] = {
      {{"snapshot", "one.png"}, 731, 254},
      {{"snapshot", "big.png", "--scale", "1.5"}, 1096, 381},
      {{"snapshot", "small.png", "--scale=0.5", "--set", "Oversample=1"}, 365, 127},
  };
  for (const Case& c : cases) {
    HostProcess host(c.args, dir.path, std::nullopt);
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(host.Wait(), 0) << host.Err();
    // The output name must stay the second argument of each case, because it is read back from
    // there.
    const Image img = ReadPNG(dir.path / c.args[1]);
    EXPECT_EQ(img.width, c.width) << c.args[1];
    EXPECT_EQ(img.height, c.height) << c.args[1];
  }
}

TEST(HostSnapshot, AfterRenderingTheNeedleShowsTheLevel) {
  TempDir dir;
  {
    dorvant_host::PendingFile wav((dir.path / "in.wav").string());
    dorvant_host::WriteAudioFile(wav, dorvant_host::MakeDemoSignal());
    wav.Commit();
  }
  // Both runs get the same settings, so the audio input is the only difference between the two
  // pictures.
  const std::vector<std::string> heavy = {"--set", "Threshold=-15", "--set", "Ratio=10"};
  std::vector<std::string> still = {"snapshot", "still.png"};
  std::vector<std::string> moved = {"snapshot", "moved.png", "--input", "in.wav"};
  still.insert(still.end(), heavy.begin(), heavy.end());
  moved.insert(moved.end(), heavy.begin(), heavy.end());
  for (const auto& args : {still, moved}) {
    HostProcess host(args, dir.path, std::nullopt);
    ASSERT_EQ(host.Wait(), 0) << host.Err();
  }
  const Image a = ReadPNG(dir.path / "still.png");
  const Image b = ReadPNG(dir.path / "moved.png");
  // An unreadable PNG has width 0, and the loops below would then compare nothing or read past the
  // pixels.
  ASSERT_EQ(a.width, 731);
  ASSERT_EQ(b.width, 731);
  int inside = 0, outside = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      // Left and top are inside, right and bottom are not: x runs from 282 to 448 and y from 20 to
      // 119.
      const bool needle = x >= kNeedleL && x < kNeedleR && y >= kNeedleT && y < kNeedleB;
      if (a.At(x, y) != b.At(x, y)) ++(needle ? inside : outside);
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// Exit code 2 stands for a command line that is wrong in itself, 1 for one that parses but fails
// on a parameter name, a value range or a file. Messages are matched as substrings, so the text
// around them may change.
TEST(HostSnapshot, BadArgumentsAreReported) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {{"snapshot"}, 2, "one output file"},
      {{"snapshot", "a.png", "--scale", "3"}, 2, "--scale takes a number from 0.5 to 2"},
      {{"snapshot", "a.png", "--scale", "big"}, 2, "--scale takes a number"},
      {{"snapshot", "a.png", "--set", "Nothing=1"}, 1, "unknown parameter \"Nothing\""},
      {{"snapshot", "a.png", "--set", "Ratio=20"}, 1, "out of range"},
      {{"snapshot", "a.png", "--input", "missing.wav"}, 1, "missing.wav"},
      {{"snapshot", "no/such/folder/a.png"}, 1, "cannot write"},
  };
  for (const Case& c : cases) {
    HostProcess host(c.args, dir.path, std::nullopt);
    EXPECT_EQ(host.Wait(), c.code) << c.args.back();
    EXPECT_NE(host.Err().find(c.message), std::string::npos) << host.Err();
  }
  // None of the failed runs may leave its output behind.
  EXPECT_FALSE(fs::exists(dir.path / "a.png"));
}

TEST(HostEdit, AMissingDisplayGetsAClearMessage) {
  TempDir dir;
  {
    HostProcess host({"edit"}, dir.path, std::nullopt);
    EXPECT_EQ(host.Wait(), 1);
    EXPECT_NE(host.Err().find("DISPLAY is not set"), std::string::npos) << host.Err();
  }
  {
    // A display nobody serves.
    HostProcess host({"edit", "--save-state", "s.state"}, dir.path, std::string(":64999"));
    EXPECT_EQ(host.Wait(), 1);
    EXPECT_NE(host.Err().find("cannot open the editor's window on the X display \":64999\""), std::string::npos)
        << host.Err();
    EXPECT_FALSE(fs::exists(dir.path / "s.state"));
  }
}

// The window dorvant-host opened: a top-level window named after the plug-in.
Window FindEditorWindow(Display* x) {
  Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(x, root, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      // An unmapped window is not accepted, since a click at its position would not reach it.
      if (XFetchName(x, children[i], &name) && name && std::strcmp(name, "DORVANT") == 0 &&
          XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable) {
        found = children[i];
      }
      if (name) XFree(name);
    }
    if (children) XFree(children);
  }
  return found;
}

TEST(HostEdit, AClickOnTheRealWindowChangesTheParameter) {
  if (!gfxtest::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  gfxtest::XvfbServer server;
  ASSERT_TRUE(server.Started()) << "Xvfb did not start";
  TempDir dir;
  HostProcess host({"edit", "--save-state", "edited.state"}, dir.path, server.DisplayName());
  ASSERT_TRUE(host.Started());

  Display* x = XOpenDisplay(server.DisplayName().c_str());
  ASSERT_NE(x, nullptr);
  Window window = 0;
  // The predicate also stores the window it found; it is tried again every 20 ms for up to 20
  // seconds.
  ASSERT_TRUE(gfxtest::WaitFor([&] { return (window = FindEditorWindow(x)) != 0; },
                               [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); },
                               std::chrono::seconds(20)))
      << host.Err();
  int left = 0, top = 0;
  Window child = 0;
  // XTest moves the pointer in root coordinates, while kBypassX and kBypassY count from the
  // window's corner, so the window's origin must be added.
  XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);

  // One click on Bypass, then the close button: the host sees them in this order.
  XTestFakeMotionEvent(x, DefaultScreen(x), left + kBypassX, top + kBypassY, 0);
  XTestFakeButtonEvent(x, 1, True, 0);
  XTestFakeButtonEvent(x, 1, False, 0);
  // Waits until the server has handled the fake click, so the close message sent next cannot
  // overtake it.
  XSync(x, False);
  XEvent e{};
  // Builds the message a window manager would send for the close button. With an empty event mask
  // XSendEvent delivers it to the client that created the window.
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  XSendEvent(x, window, False, NoEventMask, &e);
  XSync(x, False);

  // The state file is read only after the process has ended, so it cannot be seen half written.
  ASSERT_EQ(host.Wait(), 0) << host.Err();
  XCloseDisplay(x);
  const SavedPlugState state = ReadPlugState(dir.path / "edited.state");
  // Must stop the test on failure, as a missing or short chunk leaves values empty and index 8
  // would be out of range.
  ASSERT_EQ(state.values.size(), 12u);
  EXPECT_EQ(state.values[kBypassIndex], 1.0);
  // The editor record of the closed window.
  EXPECT_EQ(state.width, 731);
  EXPECT_EQ(state.height, 254);
  EXPECT_EQ(state.scale, 1.0f);
}

}  // namespace
