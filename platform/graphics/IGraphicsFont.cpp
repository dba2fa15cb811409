/*
 * Opens font files with FreeType, wraps each face in a Cairo font face and shares the result
 * through a cache of weak references keyed by path. LoadFontFile holds the cache lock across the
 * lookup and the load, and Open takes the FreeType lock inside it, so the cache lock comes first.
 * A font stays loaded only while someone holds it.
 */
#include "IGraphicsFont.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>

namespace iplug::igraphics {

namespace {

// FreeType's library object is not thread-safe: opening and closing faces share one lock.
std::mutex& FreeTypeMutex() {
  static std::mutex m;
  return m;
}

FT_Library FreeType() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// Cairo tells user data apart by the key's address; its content is not used.
const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) {
  std::lock_guard lock(FreeTypeMutex());
  FT_Done_Face(static_cast<FT_Face>(face));
}

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, std::weak_ptr<const APIFont>>& Cache() {
  static std::map<std::string, std::weak_ptr<const APIFont>> c;
  return c;
}

std::shared_ptr<const APIFont> Open(const std::string& path) {
  FT_Face face = nullptr;
  {
    std::lock_guard lock(FreeTypeMutex());
    FT_Library lib = FreeType();
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  // The FreeType face must live as long as Cairo's face, which may outlive our reference.
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS) {
    // The face was not attached to cf, so it is closed by hand. DoneFace takes the FreeType lock
    // itself, so this must stay outside the locked block above.
    cairo_font_face_destroy(cf);
    DoneFace(face);
    return nullptr;
  }
  return std::make_shared<const APIFont>(cf);
}

}  // namespace

APIFont::APIFont(cairo_font_face_t* face) : mFace(face) {}

APIFont::~APIFont() { cairo_font_face_destroy(mFace); }

std::shared_ptr<const APIFont> LoadFontFile(const std::string& path) {
  std::lock_guard lock(CacheMutex());
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) {
    // An entry whose font has been released yields null here; it is dropped and the file opened
    // again.
    if (auto live = it->second.lock()) return live;
    cache.erase(it);
  }
  auto font = Open(path);
  // Failures are not cached, so a later call tries the file again.
  if (font) cache[path] = font;
  return font;
}

}  // namespace iplug::igraphics
