// Draws the editor's film strips (frames stacked vertically, frame 1 = value 0) at screen
// scales 1 and 2, and checks a folder of them.
//
//   dorvant_artgen <output folder> <font.ttf>   write the twelve PNGs
//   dorvant_artgen --check <folder>             verify sizes, frame counts and the font copy
//
// All drawing is in editor units; the @2x files are the same drawing under cairo_scale(2).
// Hinting is off so that both scales lay text out identically.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

struct Strip {
  const char* name;
  int width, height, frames;  // one frame, in units
};

constexpr Strip kBg{"BG", 731, 254, 1};
constexpr Strip kKnob{"KNOB", 60, 60, 101};
constexpr Strip kMix{"MIX", 19, 19, 101};
constexpr Strip kSwitch{"SW", 52, 26, 2};
constexpr Strip kOver{"OVER", 231, 26, 2};
constexpr Strip kNeedle{"NEEDLE", 167, 100, 61};
const Strip* const kStrips[] = {&kBg, &kKnob, &kMix, &kSwitch, &kOver, &kNeedle};
constexpr int kScales[] = {1, 2};
constexpr const char* kFontFile = "Roboto-Regular.ttf";

struct Rect {
  double x0, y0, x1, y1;
  bool overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Rect at(double x, double y, const Strip& s) { return {x, y, x + s.width, y + s.height}; }

// Top-left corners of the editor's controls, in units.
const Rect kControls[] = {
    at(188, 134, kSwitch), at(491, 134, kSwitch), at(151, 39, kKnob), at(29, 39, kKnob),
    at(90, 129, kKnob),    at(520, 39, kKnob),    at(642, 39, kKnob),  at(581, 129, kKnob),
    at(356, 154, kMix),    at(250, 221, kOver),   at(282, 20, kNeedle)};
constexpr double kNeedleX = 282, kNeedleY = 20;
constexpr double kMid = 731 / 2.0;  // the layout is mirror-symmetric about this line

// Meter geometry, in needle-frame units. The needle level is 1 - linear gain, so a
// reduction of d dB sits at level 1 - 10^(-d/20); the needle turns linearly with the level.
constexpr double kPivotX = 83.5, kPivotY = 97, kSweepDeg = 52;
double meterAngle(double level) { return (-kSweepDeg + 2 * kSweepDeg * level) * kPi / 180; }
double levelOfDb(double db) { return 1 - std::pow(10.0, -db / 20); }

// Knob travel: 300 degrees, from 150 degrees left of top to 150 right. Cairo's angles run
// clockwise from +x, so the top is -90 degrees.
double knobAngle(double v) { return (-90 - 150 + 300 * v) * kPi / 180; }

struct Color {
  double r, g, b, a = 1;
};
constexpr Color hex(unsigned rgb, double a = 1) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}
void paint(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
void stop(cairo_pattern_t* p, double at, Color c) {
  cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
}

constexpr Color kAccent = hex(0xffad3a);
constexpr Color kLabel = hex(0xc9ced4);

// Sets a fresh vertical gradient from c0 at y0 to c1 at y1 as the source.
void vgradient(cairo_t* cr, double y0, double y1, Color c0, Color c1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  stop(p, 0, c0);
  stop(p, 1, c1);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// A soft glow: concentric strokes of falling alpha around the current path's shape.
void glow(cairo_t* cr, Color c, double width, int steps) {
  for (int i = steps; i >= 1; --i) {
    paint(cr, {c.r, c.g, c.b, c.a / steps});
    cairo_set_line_width(cr, width * i / steps);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

// Roboto through FreeType. Cairo's font caches may keep using the FT_Face after the last
// reference here is gone, so cairo itself frees the face (FT_Done_Face as the font face's
// destroy hook); the FreeType library outlives every cairo object (see main).
class Font {
 public:
  Font(FT_Library lib, const std::string& path) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
      throw std::runtime_error("cannot read font '" + path + "' (missing, unreadable or not a font)");
    face_ = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t key{};
    if (cairo_font_face_set_user_data(face_, &key, face, [](void* f) { FT_Done_Face(FT_Face(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face_);
      FT_Done_Face(face);
      throw std::runtime_error("cannot use font '" + path + "'");
    }
  }
  ~Font() { cairo_font_face_destroy(face_); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  cairo_font_face_t* face() const { return face_; }

 private:
  cairo_font_face_t* face_ = nullptr;
};

struct TextStyle {
  double size;
  Color color;
  double tracking = 0;  // extra space between letters, in units
  double embolden = 0;  // outline stroke width, in units
};

void useFont(cairo_t* cr, const Font& font, double size) {
  cairo_set_font_face(cr, font.face());
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

double advance(cairo_t* cr, std::string_view s, double tracking) {
  double w = 0;
  for (char ch : s) {
    const char one[2] = {ch, 0};
    cairo_text_extents_t e;
    cairo_text_extents(cr, one, &e);
    w += e.x_advance;
  }
  return w + tracking * (s.size() > 0 ? double(s.size() - 1) : 0);
}

// Draws ASCII text centred on cx with its baseline at y; returns the line's box
// (full ascent and descent) for the overlap check.
Rect text(cairo_t* cr, const Font& font, std::string_view s, double cx, double y, const TextStyle& st) {
  useFont(cr, font, st.size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double w = advance(cr, s, st.tracking);
  double x = cx - w / 2;
  cairo_new_path(cr);
  for (char ch : s) {
    const char one[2] = {ch, 0};
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, one);
    cairo_text_extents_t e;
    cairo_text_extents(cr, one, &e);
    x += e.x_advance + st.tracking;
  }
  paint(cr, st.color);
  if (st.embolden > 0) {
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, st.embolden);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
  return {cx - w / 2, y - fe.ascent, cx + w / 2, y + fe.descent};
}

// --- Background -----------------------------------------------------------------------

void drawMeterFace(cairo_t* cr, const Font& font) {
  // Bezel and backlit face; the needle strip draws only the needle and its hub on top.
  roundRect(cr, kNeedleX - 5, kNeedleY - 5, kNeedle.width + 10, kNeedle.height + 10, 7);
  vgradient(cr, kNeedleY - 5, kNeedleY + kNeedle.height + 5, hex(0x0c0d0f), hex(0x3a3e44));
  cairo_fill(cr);
  roundRect(cr, kNeedleX, kNeedleY, kNeedle.width, kNeedle.height, 4);
  cairo_pattern_t* face = cairo_pattern_create_radial(kNeedleX + kPivotX, kNeedleY + 70, 10,
                                                      kNeedleX + kPivotX, kNeedleY + 70, 110);
  stop(face, 0, hex(0xf7ebc9));
  stop(face, 0.7, hex(0xe6d3a1));
  stop(face, 1, hex(0xb9a373));
  cairo_set_source(cr, face);
  cairo_pattern_destroy(face);
  cairo_fill(cr);

  cairo_save(cr);
  cairo_translate(cr, kNeedleX + kPivotX, kNeedleY + kPivotY);
  const Color ink = hex(0x2b2620), red = hex(0xc2352b);
  const auto ray = [&](double level, double r0, double r1, double width, Color c) {
    const double a = meterAngle(level);
    cairo_move_to(cr, r0 * std::sin(a), -r0 * std::cos(a));
    cairo_line_to(cr, r1 * std::sin(a), -r1 * std::cos(a));
    cairo_set_line_width(cr, width);
    paint(cr, c);
    cairo_stroke(cr);
  };
  const auto arc = [&](double l0, double l1, double r, double width, Color c) {
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, r, meterAngle(l0) - kPi / 2, meterAngle(l1) - kPi / 2);
    cairo_set_line_width(cr, width);
    paint(cr, c);
    cairo_stroke(cr);
  };
  arc(0, 1, 68, 0.9, ink);
  arc(levelOfDb(10), 1, 71.5, 4.5, red);
  for (double db : {4.0, 5.0, 8.0, 15.0, 30.0}) ray(levelOfDb(db), 64, 73, 0.8, db > 10 ? red : ink);
  for (double db : {0.0, 1.0, 2.0, 3.0, 6.0, 10.0, 20.0}) {
    ray(levelOfDb(db), 61, 75, 1.3, db > 10 ? red : ink);
    const double a = meterAngle(levelOfDb(db));
    const std::string n = std::to_string(int(db));
    text(cr, font, n, 83 * std::sin(a), -83 * std::cos(a) + 3.3, {9.5, db > 10 ? red : ink});
  }
  text(cr, font, "GAIN REDUCTION", 0, -36, {7.5, hex(0x5a5043), 1});
  text(cr, font, "dB", 0, -26, {7.5, hex(0x5a5043)});
  cairo_restore(cr);

  // Glass: a faint highlight over the upper half of the face.
  roundRect(cr, kNeedleX, kNeedleY, kNeedle.width, kNeedle.height, 4);
  vgradient(cr, kNeedleY, kNeedleY + 50, hex(0xffffff, 0.22), hex(0xffffff, 0));
  cairo_fill(cr);
}

void drawPlate(cairo_t* cr, double x, double y, double w, double h) {
  roundRect(cr, x, y, w, h, 10);
  vgradient(cr, y, y + h, hex(0x32363c), hex(0x272a2f));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x000000, 0.55));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  roundRect(cr, x + 1, y + 1, w - 2, h - 2, 9);
  vgradient(cr, y, y + h, hex(0xffffff, 0.10), hex(0xffffff, 0.0));
  cairo_stroke(cr);
}

void drawBackground(cairo_t* cr, const Font& font) {
  vgradient(cr, 0, kBg.height, hex(0x2c3035), hex(0x17191c));
  cairo_paint(cr);

  constexpr double plateX = 14, plateW = 250, plateY = 12, plateH = 190;
  drawPlate(cr, plateX, plateY, plateW, plateH);
  drawPlate(cr, kBg.width - plateX - plateW, plateY, plateW, plateH);
  drawMeterFace(cr, font);

  struct Label {
    const char* name;
    double cx, baseline;
  };
  const Label labels[] = {
      {"Threshold", 59, 31},   {"Ratio", 181, 31},   {"Release", 550, 31},
      {"Attack", 672, 31},     {"Make-Up", 120, 121}, {"Knee", 611, 121},
      {"Bypass", 214, 126},    {"External Sidechain", 517, 126}, {"Mix", kMid, 148}};
  std::vector<Rect> placed;
  const auto check = [&](const Rect& r, const char* what) {
    for (const Rect& c : kControls)
      if (r.overlaps(c)) throw std::logic_error(std::string("label '") + what + "' overlaps a control");
    for (const Rect& p : placed)
      if (r.overlaps(p)) throw std::logic_error(std::string("label '") + what + "' overlaps another label");
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > kBg.width || r.y1 > kBg.height)
      throw std::logic_error(std::string("label '") + what + "' leaves the panel");
    placed.push_back(r);
  };
  for (const Label& l : labels) check(text(cr, font, l.name, l.cx, l.baseline, {11.5, kLabel}), l.name);

  // The maker and the product, one in each lower corner, clear of the corner grip (20 units).
  check(text(cr, font, "DORVANT", 134, 241, {22, hex(0xe9ebee), 4.5, 0.7}), "DORVANT");
  check(text(cr, font, "Brimvale", kBg.width - 134, 239, {14, hex(0xc7a066), 2.2}), "Brimvale");

  // A hairline highlight along the top edge and a shadow along the bottom.
  cairo_rectangle(cr, 0, 0, kBg.width, 1);
  paint(cr, hex(0xffffff, 0.08));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, kBg.height - 1, kBg.width, 1);
  paint(cr, hex(0x000000, 0.5));
  cairo_fill(cr);
}

// --- Controls -------------------------------------------------------------------------

struct KnobLook {
  double size, arcRadius, arcWidth, capRadius, pointerIn, pointerOut, pointerWidth;
};

void drawKnob(cairo_t* cr, double v, const KnobLook& k) {
  const double c = k.size / 2;
  // Shadow under the cap.
  cairo_pattern_t* sh = cairo_pattern_create_radial(c, c + k.size * 0.04, k.capRadius * 0.6, c,
                                                    c + k.size * 0.04, k.capRadius * 1.25);
  stop(sh, 0, hex(0x000000, 0.6));
  stop(sh, 1, hex(0x000000, 0));
  cairo_set_source(cr, sh);
  cairo_pattern_destroy(sh);
  cairo_arc(cr, c, c + k.size * 0.04, k.capRadius * 1.25, 0, 2 * kPi);
  cairo_fill(cr);

  // Track, then the lit part of the travel.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, k.arcWidth);
  cairo_arc(cr, c, c, k.arcRadius, knobAngle(0), knobAngle(1));
  paint(cr, hex(0x0e1012));
  cairo_stroke(cr);
  if (v > 0) {
    cairo_arc(cr, c, c, k.arcRadius, knobAngle(0), knobAngle(v));
    paint(cr, kAccent);
    cairo_stroke(cr);
  }

  // Cap: a lit rim over a slightly darker dished top.
  cairo_arc(cr, c, c, k.capRadius, 0, 2 * kPi);
  vgradient(cr, c - k.capRadius, c + k.capRadius, hex(0x6a7078), hex(0x202327));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x08090a));
  cairo_set_line_width(cr, k.size / 60);
  cairo_stroke(cr);
  cairo_arc(cr, c, c, k.capRadius * 0.84, 0, 2 * kPi);
  vgradient(cr, c - k.capRadius, c + k.capRadius, hex(0x2f3338), hex(0x464b52));
  cairo_fill(cr);

  const double a = knobAngle(v);
  cairo_move_to(cr, c + k.pointerIn * std::cos(a), c + k.pointerIn * std::sin(a));
  cairo_line_to(cr, c + k.pointerOut * std::cos(a), c + k.pointerOut * std::sin(a));
  cairo_set_line_width(cr, k.pointerWidth);
  paint(cr, hex(0xf4f4f2));
  cairo_stroke(cr);
}

constexpr KnobLook kBigKnob{60, 26.5, 3.2, 20.5, 7.5, 16, 2.6};
constexpr KnobLook kSmallKnob{19, 8.3, 1.6, 6.3, 1.8, 5.2, 1.3};

void drawSwitch(cairo_t* cr, bool on) {
  constexpr double x = 4, y = 5, w = 44, h = 16, r = h / 2;
  if (on) {
    roundRect(cr, x, y, w, h, r);
    glow(cr, hex(0xffad3a, 0.45), 7, 6);
  }
  roundRect(cr, x, y, w, h, r);
  if (on)
    vgradient(cr, y, y + h, hex(0xffc45e), hex(0xe08512));
  else
    vgradient(cr, y, y + h, hex(0x0c0d0f), hex(0x1f2226));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x000000, 0.7));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  const double tx = on ? x + w - r : x + r, ty = y + r, tr = r + 1.5;
  cairo_arc(cr, tx, ty + 1, tr, 0, 2 * kPi);
  paint(cr, hex(0x000000, 0.35));
  cairo_fill(cr);
  cairo_arc(cr, tx, ty, tr, 0, 2 * kPi);
  vgradient(cr, ty - tr, ty + tr, hex(0xe4e6e9), hex(0x8d9299));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x15171a));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

void drawOversample(cairo_t* cr, const Font& font, bool on) {
  constexpr double x = 2, y = 2.5, w = kOver.width - 4, h = kOver.height - 5;
  roundRect(cr, x, y, w, h, 5);
  vgradient(cr, y, y + h, on ? hex(0x4a3a22) : hex(0x3a3e44), on ? hex(0x2c2419) : hex(0x26292d));
  cairo_fill_preserve(cr);
  paint(cr, on ? hex(0xffad3a, 0.9) : hex(0x0a0b0c));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);

  // Indicator lamp at the left end.
  constexpr double lx = x + 14, ly = y + h / 2;
  if (on) {
    cairo_arc(cr, lx, ly, 3.5, 0, 2 * kPi);
    glow(cr, hex(0xffad3a, 0.6), 7, 6);
  }
  cairo_arc(cr, lx, ly, 3.5, 0, 2 * kPi);
  paint(cr, on ? hex(0xffd27a) : hex(0x4a3d2a));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x000000, 0.6));
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);

  text(cr, font, "OVERSAMPLING", kOver.width / 2.0, y + h / 2 + 4, {11, on ? hex(0xffc266) : hex(0x9aa0a6), 2.4});
}

void drawNeedle(cairo_t* cr, double level) {
  const double a = meterAngle(level), len = 74;
  const double tipX = kPivotX + len * std::sin(a), tipY = kPivotY - len * std::cos(a);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // A soft shadow cast down and to the right onto the face.
  cairo_move_to(cr, kPivotX + 1.2, kPivotY + 1.6);
  cairo_line_to(cr, tipX + 1.2, tipY + 1.6);
  cairo_set_line_width(cr, 1.8);
  paint(cr, hex(0x000000, 0.18));
  cairo_stroke(cr);
  cairo_move_to(cr, kPivotX, kPivotY);
  cairo_line_to(cr, tipX, tipY);
  cairo_set_line_width(cr, 1.3);
  paint(cr, hex(0x151515));
  cairo_stroke(cr);

  // Hub cover over the pivot, cut by the frame's lower edge.
  cairo_arc(cr, kPivotX, kPivotY, 9, 0, 2 * kPi);
  vgradient(cr, kPivotY - 9, kPivotY + 9, hex(0x4a4f56), hex(0x0d0e10));
  cairo_fill_preserve(cr);
  paint(cr, hex(0x000000, 0.8));
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

// --- Files ----------------------------------------------------------------------------

std::string fileName(const Strip& s, int scale) {
  std::string name = s.name;
  if (scale != 1) name += '@' + std::to_string(scale) + 'x';
  return name + ".png";
}

void drawFrame(cairo_t* cr, const Strip& s, double v, const Font& font) {
  if (&s == &kBg) drawBackground(cr, font);
  else if (&s == &kKnob) drawKnob(cr, v, kBigKnob);
  else if (&s == &kMix) drawKnob(cr, v, kSmallKnob);
  else if (&s == &kSwitch) drawSwitch(cr, v >= 0.5);
  else if (&s == &kOver) drawOversample(cr, font, v >= 0.5);
  else drawNeedle(cr, v);
}

void render(const Strip& s, int scale, const Font& font, const std::filesystem::path& dir) {
  // Owned so that a failed layout check, thrown mid-drawing, still releases both.
  const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width * scale, s.height * s.frames * scale),
      cairo_surface_destroy);
  const std::unique_ptr<cairo_t, void (*)(cairo_t*)> owner(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = owner.get();
  cairo_scale(cr, scale, scale);
  for (int f = 0; f < s.frames; ++f) {
    cairo_save(cr);
    cairo_translate(cr, 0, double(f) * s.height);
    cairo_rectangle(cr, 0, 0, s.width, s.height);
    cairo_clip(cr);
    drawFrame(cr, s, s.frames > 1 ? double(f) / (s.frames - 1) : 0.0, font);
    cairo_restore(cr);
  }
  const std::string path = (dir / fileName(s, scale)).string();
  cairo_status_t status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface.get(), path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write '" + path + "': " + cairo_status_to_string(status));
}

void generate(FT_Library lib, const std::filesystem::path& dir, const std::string& fontPath) {
  const Font font(lib, fontPath);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot create folder '" + dir.string() + "': " + ec.message());
  for (const Strip* s : kStrips)
    for (int scale : kScales) render(*s, scale, font, dir);
}

// Every file must be exactly its strip's size at its scale, with an opaque background and
// transparent corners on the film strips that sit over it; the font copy must load.
int check(FT_Library lib, const std::filesystem::path& dir) {
  int faults = 0;
  const auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "dorvant_artgen: %s\n", what.c_str());
    ++faults;
  };
  for (const Strip* strip : kStrips) {
    const Strip& s = *strip;
    for (int scale : kScales) {
      const std::string path = (dir / fileName(s, scale)).string();
      cairo_surface_t* img = cairo_image_surface_create_from_png(path.c_str());
      if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        fail("cannot read '" + path + "'");
      } else {
        const int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
        const int frameH = s.height * scale;
        if (w != s.width * scale || h != frameH * s.frames || h % s.frames != 0)
          fail(path + " is " + std::to_string(w) + " x " + std::to_string(h) + ", expected " +
               std::to_string(s.width * scale) + " x " + std::to_string(frameH * s.frames));
        else {
          const auto* px = cairo_image_surface_get_data(img);
          const int stride = cairo_image_surface_get_stride(img);
          const auto alpha = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(px + std::size_t(y) * stride)[x] >> 24;
          };
          if (&s == &kBg) {
            const auto opaque = [&] {
              for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                  if (alpha(x, y) != 255) return false;
              return true;
            };
            if (!opaque()) fail(path + " is not opaque");
          } else {
            for (int f = 0; f < s.frames; ++f)
              if (alpha(0, f * frameH) != 0 || alpha(w - 1, f * frameH) != 0) {
                fail(path + ": frame " + std::to_string(f + 1) + " has opaque corners");
                break;
              }
          }
        }
      }
      cairo_surface_destroy(img);
    }
  }
  try {
    const Font font(lib, (dir / kFontFile).string());
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "dorvant_artgen: cannot start FreeType\n");
    return 1;
  }
  int rc = 0;
  try {
    if (argc == 3 && std::string_view(argv[1]) == "--check") {
      rc = check(lib, argv[2]);
    } else if (argc == 3 && argv[1][0] != '-') {
      generate(lib, argv[1], argv[2]);
    } else {
      std::fprintf(stderr,
                   "usage: dorvant_artgen <output folder> <font.ttf>\n"
                   "       dorvant_artgen --check <folder>\n");
      rc = 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dorvant_artgen: %s\n", e.what());
    rc = 1;
  }
  // Emptying cairo's caches releases the last font faces and with them their FT_Faces;
  // only then may the library go.
  cairo_debug_reset_static_data();
  FT_Done_FreeType(lib);
  return rc;
}
