#pragma once

// Bitmaps: decoded images held in a process-wide cache, and film-strip handles into them.

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

// One decoded image: a Cairo image surface (premultiplied ARGB) and the scale of the file it
// came from (1 for the plain file, s for an "@sx" variant). Immutable once made.
class APIBitmap {
 public:
  APIBitmap(cairo_surface_t* surface, int widthPx, int heightPx, int scale);  // takes the surface
  ~APIBitmap();
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  cairo_surface_t* GetSurface() const { return mSurface; }
  int WidthPixels() const { return mWidth; }
  int HeightPixels() const { return mHeight; }
  int GetScale() const { return mScale; }

 private:
  cairo_surface_t* mSurface;
  int mWidth, mHeight, mScale;
};

// A film strip: a shared handle into the image cache with its frame count and orientation.
// A default-constructed bitmap, or one that nothing was found for, has 0 frames.
class IBitmap {
 public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const APIBitmap> api, int nFrames, bool framesAreHorizontal, std::string name)
      : mAPI(std::move(api)), mN(mAPI ? nFrames : 0), mHorizontal(framesAreHorizontal), mName(std::move(name)) {}

  bool IsValid() const { return mAPI && mN > 0; }
  int N() const { return mN; }
  // Size in UI units: pixels divided by the file's scale, rounded down.
  int W() const { return mAPI ? mAPI->WidthPixels() / mAPI->GetScale() : 0; }
  int H() const { return mAPI ? mAPI->HeightPixels() / mAPI->GetScale() : 0; }
  // One frame in UI units, rounded down.
  int FW() const { return mN > 0 ? (mHorizontal ? W() / mN : W()) : 0; }
  int FH() const { return mN > 0 ? (mHorizontal ? H() : H() / mN) : 0; }
  int GetScale() const { return mAPI ? mAPI->GetScale() : 0; }
  bool GetFramesAreHorizontal() const { return mHorizontal; }
  // The name the bitmap was asked for, used to load it again for another screen scale.
  const std::string& GetResourceName() const { return mName; }
  const APIBitmap* GetAPIBitmap() const { return mAPI.get(); }

 private:
  std::shared_ptr<const APIBitmap> mAPI;
  int mN = 0;
  bool mHorizontal = false;
  std::string mName;
};

// The 1-based frame that a film strip of n frames shows for the normalised value v: frame 1 for
// fewer than two frames; otherwise trunc((n - 1) * v + 0.5) + 1, at least 1 and at most n.
int FrameForValue(int nFrames, double value);

// The candidate scales tried for a target screen scale, best first: 1 -> 1, 3, 2;
// 2 -> 2, 3, 1; 3 -> 3, 2, 1. Targets outside 1..3 are clamped into that range.
void GetScaleSearchOrder(int targetScale, int (&order)[3]);

// The file name tried for one scale: the plain name for 1, else "%s@%dx%s" from the name
// without its extension, the scale and the extension with its dot.
std::string GetScaledResourceName(const std::string& name, int scale);

// [any thread] Decodes a png, jpg or jpeg file through the process-wide image cache (shared by
// every open editor and guarded by its own lock). nullptr when the extension is another one or
// the file cannot be read.
std::shared_ptr<const APIBitmap> LoadImageFile(const std::string& path, int scale);

}  // namespace iplug::igraphics
