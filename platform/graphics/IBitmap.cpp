/*
 * Decodes image files into premultiplied Cairo surfaces, shares them through a process-wide cache,
 * and works out film-strip frames and scaled file names. LoadImageFile checks the extension and
 * the file, looks up path and scale under the lock, and calls Decode on a miss. The cache holds
 * weak pointers, so a bitmap lives only as long as someone outside holds it. The frame,
 * scale-order and name helpers touch neither the cache nor the disk.
 */
#include "IBitmap.h"

#include <cairo.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "IGraphicsResources.h"

namespace iplug::igraphics {

APIBitmap::APIBitmap(cairo_surface_t* surface, int widthPx, int heightPx, int scale)
    : mSurface(surface), mWidth(widthPx), mHeight(heightPx), mScale(scale) {}

// Gives back the surface reference taken over at construction; copying is deleted, so this happens
// once.
APIBitmap::~APIBitmap() { cairo_surface_destroy(mSurface); }

int FrameForValue(int nFrames, double value) {
  if (nFrames < 2) return 1;
  // Adding 0.5 rounds to the nearest step: with 5 frames, 0.5 gives t = 2.5 and frame 3, and 1.0
  // gives t = 4.5 and frame 5.
  const double t = (nFrames - 1) * value + 0.5;
  if (!(t >= 0.0)) return 1;  // negative values and NaN
  // Must come before the cast, since converting a double too large for int is undefined.
  if (t >= nFrames) return nFrames;
  return std::min(static_cast<int>(t) + 1, nFrames);
}

void GetScaleSearchOrder(int targetScale, int (&order)[3]) {
  switch (std::clamp(targetScale, 1, 3)) {
    case 1: order[0] = 1; order[1] = 3; order[2] = 2; break;
    case 2: order[0] = 2; order[1] = 3; order[2] = 1; break;
    default: order[0] = 3; order[1] = 2; order[2] = 1; break;
  }
}

std::string GetScaledResourceName(const std::string& name, int scale) {
  if (scale == 1) return name;
  const std::string ext = GetFileExtension(name);
  const std::string stem = RemoveFileExtension(name);
  const std::string dotExt = ext.empty() ? std::string() : "." + ext;
  const int n = std::snprintf(nullptr, 0, "%s@%dx%s", stem.c_str(), scale, dotExt.c_str());
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  std::snprintf(out.data(), out.size() + 1, "%s@%dx%s", stem.c_str(), scale, dotExt.c_str());
  return out;
}

namespace {

// Largest side Cairo's image surfaces take.
constexpr int kMaxImageSide = 32767;

// The scale belongs to the key because the bitmap stores it: one path asked for at two scales
// gives two entries.
struct CacheKey {
  std::string path;
  int scale;
  bool operator<(const CacheKey& o) const { return path != o.path ? path < o.path : scale < o.scale; }
};

struct CacheEntry {
  std::weak_ptr<const APIBitmap> bitmap;
  off_t size;
  int64_t mtimeNs;
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}

std::map<CacheKey, CacheEntry>& Cache() {
  static std::map<CacheKey, CacheEntry> c;
  return c;
}

bool ReadableImageExtension(const std::string& path) {
  const std::string ext = GetFileExtension(path);
  return EqualsIgnoringCase(ext, "png") || EqualsIgnoringCase(ext, "jpg") || EqualsIgnoringCase(ext, "jpeg");
}

std::shared_ptr<const APIBitmap> Decode(const std::string& path, int scale) {
  int w = 0, h = 0, channels = 0;
  // The final 4 forces four channels whatever the file holds, which the 4 * x indexing below
  // relies on.
  stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    stbi_image_free(pixels);
    return nullptr;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo reports failure through the status of a non-null surface, so even a failed one is
  // destroyed.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    stbi_image_free(pixels);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  // Cairo may pad its rows, so they are stepped by stride, while the decoded rows are packed at w
  // * 4 bytes.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const stbi_uc* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (int x = 0; x < w; ++x) {
      // Cairo wants premultiplied alpha in a native-endian 32-bit word.
      const uint32_t r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2], a = src[4 * x + 3];
      // Rounds c * a / 255 to the nearest whole number: 200 at alpha 128 gives (25600 + 127) / 255
      // = 100, and alpha 255 leaves c unchanged.
      const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
    }
  }
  // Cairo requires this after direct pixel writes, as it does the flush before them.
  cairo_surface_mark_dirty(surface);
  stbi_image_free(pixels);
  return std::make_shared<const APIBitmap>(surface, w, h, scale);
}

}  // namespace

std::shared_ptr<const APIBitmap> LoadImageFile(const std::string& path, int scale) {
  if (!ReadableImageExtension(path)) return nullptr;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Taken before decoding, so if the file changes meanwhile the stored stamp is the older one and
  // the next call decodes again.
  const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;

  // Held during decoding too: a second request for the same file waits and then finds the entry,
  // but requests for other files wait as well.
  std::lock_guard lock(CacheMutex());
  auto& cache = Cache();
  const CacheKey key{path, scale};
  if (auto it = cache.find(key); it != cache.end()) {
    if (it->second.size == st.st_size && it->second.mtimeNs == mtimeNs) {
      if (auto live = it->second.bitmap.lock()) return live;
    }
    cache.erase(it);
  }
  // Entries whose bitmaps every editor has let go of are dropped as we pass.
  for (auto it = cache.begin(); it != cache.end();) {
    it = it->second.bitmap.expired() ? cache.erase(it) : std::next(it);
  }
  auto decoded = Decode(path, scale);
  // Failures are not stored, so the next call tries the file again.
  if (decoded) cache[key] = CacheEntry{decoded, st.st_size, mtimeNs};
  return decoded;
}

}  // namespace iplug::igraphics
