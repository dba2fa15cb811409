#pragma once

// Shared by the toolkit's tests: a recording editor delegate, a temporary folder, synthetic
// film strips written with Cairo, and pixel reads from a rendered image.

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "IPlugEditorDelegate.h"

namespace gfxtest {

// An editor delegate that logs what the toolkit tells it. Parameters: 0 a percentage knob
// (0..100, "%"), 1 a two-state switch with display texts, 2 a millisecond knob (1.5..100).
class RecordingDelegate : public iplug::IGEditorDelegate {
 public:
  RecordingDelegate() : iplug::IGEditorDelegate(3) {
    GetParam(0)->InitDouble("Mix", 100., 0., 100., 1., "%");
    GetParam(1)->InitInt("Oversample", 0, 0, 1);
    GetParam(1)->SetDisplayText(0., "Off");
    GetParam(1)->SetDisplayText(1., "On");
    GetParam(2)->InitDouble("Attack", 10., 1.5, 100., 0.5, "ms");
    SetEditorSizeLimits(365, 1462, 127, 508);
  }

  void SendParameterValueFromUI(int idx, double normalized) override {
    log.push_back("value " + std::to_string(idx));
    values.push_back(normalized);
    iplug::IGEditorDelegate::SendParameterValueFromUI(idx, normalized);
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { log.push_back("touch " + std::to_string(idx)); }
  void EndInformHostOfParamChangeFromUI(int idx) override { log.push_back("release " + std::to_string(idx)); }
  bool HostHandlesParameterMouseDown(int idx, uint32_t modifiers) override {
    log.push_back("query " + std::to_string(idx) + " " + std::to_string(modifiers));
    return hostTakesPresses;
  }
  bool EditorResizeFromUI(int w, int h, bool) override {
    log.push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }

  std::vector<std::string> log;
  std::vector<double> values;  // normalised values sent from the editor, in order
  bool hostTakesPresses = false;
};

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dorvant-gfx-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;
};

// The colour of frame k (0-based) of a synthetic strip: red carries k, green the file's scale.
inline uint32_t StripColour(int frame, int scale) {
  return 0xFF000000u | (static_cast<uint32_t>(frame & 0xFF) << 16) | (static_cast<uint32_t>(scale * 40) << 8) | 0x20u;
}

// A vertical film strip of nFrames frames, each frameW x frameH units, at the given scale
// (pixels per unit), each frame filled with StripColour.
inline void WriteStrip(const std::filesystem::path& file, int frameW, int frameH, int nFrames, int scale = 1) {
  std::filesystem::create_directories(file.parent_path());
  const int w = frameW * scale, fh = frameH * scale;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, fh * nFrames);
  cairo_t* cr = cairo_create(s);
  for (int k = 0; k < nFrames; ++k) {
    const uint32_t c = StripColour(k, scale);
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    cairo_rectangle(cr, 0, k * fh, w, fh);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, file.c_str());
  cairo_surface_destroy(s);
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The pixel at device coordinates (x, y) of an ARGB32 image.
inline uint32_t PixelAt(cairo_surface_t* image, int x, int y) {
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride))[x];
}

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : mName(name) {
    if (const char* old = getenv(name)) mOld = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (mOld) setenv(mName.c_str(), mOld->c_str(), 1);
    else unsetenv(mName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string mName;
  std::optional<std::string> mOld;
};

// The Roboto face that Debian's fonts-roboto-unhinted installs.
inline const char* kSystemRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

}  // namespace gfxtest
