#pragma once

// Fonts: TrueType files read through FreeType and drawn by Cairo, held in a process-wide cache.

#include <memory>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug::igraphics {

// One font file made ready for Cairo. Immutable once made.
class APIFont {
 public:
  explicit APIFont(cairo_font_face_t* face);  // takes the reference
  ~APIFont();
  APIFont(const APIFont&) = delete;
  APIFont& operator=(const APIFont&) = delete;

  cairo_font_face_t* GetFace() const { return mFace; }

 private:
  cairo_font_face_t* mFace;
};

// [any thread] Reads a font file through the process-wide font cache (guarded by its own lock).
// nullptr when the file is not a font FreeType can scale.
std::shared_ptr<const APIFont> LoadFontFile(const std::string& path);

}  // namespace iplug::igraphics
