#pragma once

// Plain value types of the graphics toolkit: rectangles in UI units, colours, text styles,
// mouse modifiers and the small enumerations that controls take.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace iplug::igraphics {

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;

enum class EDirection { Vertical = 0, Horizontal = 1 };

// How a bitmap is composited onto what lies beneath it. Default is source-over.
enum class EBlend { Default = 0, Clobber, Add };

// Scale: the corner grip changes the draw scale and keeps the layout's units.
// Size: the grip changes the width and height in units at the current scale.
enum class EUIResizerMode { Scale = 0, Size = 1 };

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

// Where LocateResource found a file.
enum class EResourceLocation { NotFound = 0, InBundle, InSharedFolder, AbsolutePath };

struct IColor {
  int A = 255, R = 0, G = 0, B = 0;  // each 0..255

  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_TRANSLUCENT{10, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};

// A rectangle in UI units: left, top, right, bottom. Right and bottom are exclusive for hit tests.
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
  static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return 0.5f * (L + R); }
  constexpr float MH() const { return 0.5f * (T + B); }
  constexpr bool Empty() const { return !(R > L && B > T); }
  constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
  constexpr bool Intersects(const IRECT& o) const {
    return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
  }
  constexpr IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  constexpr bool operator==(const IRECT&) const = default;
};

// A text style: size in UI units, colour, the ID of a font loaded with IGraphics::LoadFont.
struct IText {
  float mSize = 14.f;
  IColor mFGColor = COLOR_BLACK;
  std::string mFont = "Roboto-Regular";
  EAlign mAlign = EAlign::Center;
  EVAlign mVAlign = EVAlign::Middle;
  float mAngle = 0.f;
  IColor mTextEntryBGColor = COLOR_WHITE;
  IColor mTextEntryFGColor = COLOR_BLACK;
};

inline const IText DEFAULT_TEXT{};

// Mouse buttons and modifier keys of one mouse event.
struct IMouseMod {
  bool L = false;    // left button
  bool R = false;    // right button
  bool S = false;    // shift
  bool C = false;    // control
  bool A = false;    // alt / option
  bool Cmd = false;  // command (the Super key on X11)

  // Bits of the host's mouse-down query: 1 shift, 2 control, 4 alt/option, 8 command.
  constexpr uint32_t ModifierBits() const {
    return (S ? 1u : 0u) | (C ? 2u : 0u) | (A ? 4u : 0u) | (Cmd ? 8u : 0u);
  }
  // Shift or Control: fine adjustment.
  constexpr bool Fine() const { return S || C; }
};

// A context menu under construction. The controls of this toolkit add nothing to it, and an
// empty menu is never shown.
class IPopupMenu {
 public:
  void AddItem(std::string text) { mItems.push_back(std::move(text)); }
  int NItems() const { return static_cast<int>(mItems.size()); }
  const std::string& GetItem(int i) const { return mItems.at(static_cast<size_t>(i)); }

 private:
  std::vector<std::string> mItems;
};

}  // namespace iplug::igraphics
