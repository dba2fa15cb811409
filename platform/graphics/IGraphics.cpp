/*
 * Owns the controls, the drawing surface and the mouse state of one editor window, and paints
 * through cairo. Opening the window creates the surface and then asks the delegate to lay out the
 * controls; closing undoes this. Each timer tick animates the controls, gathers the dirty
 * rectangles, repaints just those and presents the result. Mouse events go to the control under
 * the pointer, or to the one that captured the press, with parameter gestures opened and closed
 * around the capture. The drawing methods paint into mContext, which is set only while Draw runs.
 */
#include "IGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "IControls.h"
#include "IGraphicsResources.h"
#include "IGraphicsViewParent.h"
#include "IPlugEditorDelegate.h"

namespace iplug::igraphics {

namespace {

void SetSourceColor(cairo_t* cr, const IColor& c) {
  // Cairo takes channels from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

void ApplyTextStyle(cairo_t* cr, const APIFont& font, const IText& text) {
  cairo_set_font_face(cr, font.GetFace());
  cairo_set_font_size(cr, text.mSize);
  // No hinting: text measures the same at every scale and draws the same on every run.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // Cairo keeps its own copy of the options, so this one must be freed here.
  cairo_font_options_destroy(options);
}

// Clobber replaces the destination along with its alpha, Add sums the two, and whatever else comes
// in is painted over the destination by its alpha.
cairo_operator_t OperatorFor(EBlend blend) {
  switch (blend) {
    case EBlend::Clobber: return CAIRO_OPERATOR_SOURCE;
    case EBlend::Add: return CAIRO_OPERATOR_ADD;
    case EBlend::Default: break;
  }
  return CAIRO_OPERATOR_OVER;
}

}  // namespace

// The scale given here also fixes the range for later resizes, from half to twice its value: a
// start at 1 allows 0.5 to 2. The one-pixel measuring surface lets MeasureText work outside Draw
// and before a window is open.
IGraphics::IGraphics(IGEditorDelegate& dlg, int width, int height, int fps, float scale)
    : mDelegate(dlg),
      mWidth(width),
      mHeight(height),
      mFPS(fps),
      mDrawScale(scale),
      mMinScale(scale / 2.f),
      mMaxScale(scale * 2.f) {
  mMeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  mMeasureContext = cairo_create(mMeasureSurface);
}

IGraphics::~IGraphics() {
  // A back end closes its own view in its destructor; what is left here is ours.
  RemoveAllControls();
  DestroySurface();
  cairo_destroy(mMeasureContext);
  cairo_surface_destroy(mMeasureSurface);
}

// --- The view ---------------------------------------------------------------------------------

void* IGraphics::OpenWindow(void* parent) {
  // Opening twice returns the existing view and doesn't lay out the controls again.
  if (mWindowOpen) return mView;
  void* view = PlatformOpenWindow(parent);
  if (!view) return nullptr;
  mView = view;
  mWindowOpen = true;
  mCloseRequested = false;
  // A negative time marks that no tick has happened yet, so the first one animates by zero seconds
  // and not by the time since an earlier window.
  mLastTick = -1.0;
  CreateSurface();
  mDelegate.LayoutUI(this);
  mDelegate.OnUIOpen();
  SetAllControlsDirty();
  // Shown last, once the controls are in place and marked for drawing.
  PlatformShowWindow();
  return mView;
}

void IGraphics::SetViewParent(ViewParent* parent) {
  // The old parent is detached before the new one is stored, so at most one is attached at a time.
  // Passing null only detaches.
  if (mViewParent) DetachViewParent(*mViewParent);
  mViewParent = parent;
  if (mViewParent) AttachViewParent(*mViewParent, *this);
}

void IGraphics::CloseWindow() {
  if (!mWindowOpen) return;
  if (mViewParent) DetachViewParent(*mViewParent);
  mViewParent = nullptr;
  // Runs while the platform view still exists, because it may have to bring back a hidden pointer.
  RemoveAllControls();
  PlatformCloseWindow();
  DestroySurface();
  mWindowOpen = false;
  mView = nullptr;
}

// --- Size and scale ---------------------------------------------------------------------------

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize) {
  const int maxW = mDelegate.GetMaxEditorWidth();
  const int maxH = mDelegate.GetMaxEditorHeight();
  // The limits on a dimension apply only when its maximum is positive. Should the minimum exceed
  // the maximum, the maximum wins, being applied last.
  if (maxW > 0) width = std::min(std::max(width, mDelegate.GetMinEditorWidth()), maxW);
  if (maxH > 0) height = std::min(std::max(height, mDelegate.GetMinEditorHeight()), maxH);
  width = std::max(width, 1);
  height = std::max(height, 1);
  // NaN would pass through the min and max below unchanged, so a scale that isn't finite falls
  // back to the current one.
  if (!std::isfinite(scale)) scale = mDrawScale;
  scale = std::min(std::max(scale, mMinScale), mMaxScale);
  // Compared after limiting, so a drag that pushes on past a limit does no work and doesn't notify
  // the delegate again.
  if (width == mWidth && height == mHeight && scale == mDrawScale) return;

  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  // With no window the new size is merely remembered; OpenWindow creates the surface from it.
  if (!mWindowOpen) return;

  CreateSurface();
  // Controls that depend on the window size, such as the corner grip, move here, before everything
  // is marked dirty at its new place.
  ForEachDrawable([](IControl& c) { c.OnResize(); });
  SetAllControlsDirty();
  if (needsPlatformResize) PlatformResize();
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize);
}

void IGraphics::SetScreenScale(float scale) {
  // Zero, negative and non-finite scales are ignored, which keeps the surface size meaningful.
  if (!std::isfinite(scale) || scale <= 0.f || scale == mScreenScale) return;
  mScreenScale = scale;
  if (!mWindowOpen) return;
  CreateSurface();
  // Only the pixel density has changed, so controls get OnRescale, where the film strips load
  // again, and not OnResize.
  ForEachDrawable([](IControl& c) { c.OnRescale(); });
  SetAllControlsDirty();
}

// --- Resources --------------------------------------------------------------------------------

EResourceLocation IGraphics::LocateResource(const char* name, const char* type, std::string& path) const {
  return igraphics::LocateResource(name, type, path, mBundleID.c_str(), mSharedResourcesSubPath.c_str());
}

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale) {
  if (!name || !*name || nStates < 1) return IBitmap({}, 0, framesAreHorizontal, name ? name : "");
  // Without an explicit target the screen scale is rounded up, so a 1.5 screen starts the search
  // from 2.
  const int target = targetScale > 0 ? targetScale : static_cast<int>(std::ceil(mScreenScale));
  int order[3];
  GetScaleSearchOrder(target, order);
  for (const int scale : order) {
    const std::string candidate = GetScaledResourceName(name, scale);
    std::string path;
    if (LocateResource(candidate.c_str(), GetFileExtension(candidate).c_str(), path) == EResourceLocation::NotFound)
      continue;
    // A file that is found but can't be read doesn't end the search; the next scale is tried. If
    // none loads, the result below has no image but keeps the name, and callers check IsValid.
    if (auto image = LoadImageFile(path, scale)) return IBitmap(std::move(image), nStates, framesAreHorizontal, name);
  }
  return IBitmap({}, 0, framesAreHorizontal, name);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID) {
  if (!fontID || !*fontID) return false;
  std::string path;
  if (LocateResource(fileNameOrResID, "ttf", path) == EResourceLocation::NotFound) return false;
  auto font = LoadFontFile(path);
  if (!font) return false;
  // Loading under an ID already in use replaces that font and frees the old one, so a pointer from
  // FindFont must not be kept across this call.
  mFonts[fontID] = std::move(font);
  return true;
}

const APIFont* IGraphics::FindFont(const std::string& fontID) const {
  const auto it = mFonts.find(fontID);
  return it == mFonts.end() ? nullptr : it->second.get();
}

// --- Controls ---------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group) {
  if (!control) return nullptr;
  if (ctrlTag != kNoTag && GetControlWithTag(ctrlTag)) {
    delete control;
    return nullptr;
  }
  control->OnAttached(this, ctrlTag, group);
  mControls.emplace_back(control);
  return control;
}

void IGraphics::AttachBackground(const char* fileName) {
  const IBitmap bitmap = LoadBitmap(fileName, 1, false, 0);
  if (!bitmap.IsValid()) return;
  auto background = std::make_unique<IBitmapControl>(0.f, 0.f, bitmap, kNoParameter, EBlend::Default);
  background->OnAttached(this, kNoTag, "");
  mBackground = background.get();
  // Placed at the front so that it is painted first, behind the rest. This moves the index of
  // controls attached earlier up by one.
  mControls.insert(mControls.begin(), std::move(background));
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size) {
  // The capture and hover pointers don't own the grip, so they are cleared before the assignment
  // below destroys the old one.
  if (mMouseCapture == mCornerResizer.get()) ReleaseCapture();
  if (mMouseOver == mCornerResizer.get()) mMouseOver = nullptr;
  mCornerResizer = std::make_unique<ICornerResizerControl>(size, color, mouseOverColor, dragColor, mode);
  mCornerResizer->OnAttached(this, kNoTag, "");
  // The grip is built with an empty rectangle; this call puts it in the corner without waiting for
  // a resize.
  mCornerResizer->OnResize();
  mLayoutOnResize = layoutOnResize;
}

void IGraphics::AttachBubbleControl(const IText& text) {
  auto bubble = std::make_unique<IBubbleControl>(text);
  bubble->OnAttached(this, kNoTag, "");
  mBubbles.push_back(std::move(bubble));
}

// Raw pointers are cleared and an open gesture is ended before the controls are destroyed.
// Pointers returned by the attach and get methods are invalid afterwards.
void IGraphics::RemoveAllControls() {
  ReleaseCapture();
  HideMouseCursor(false);
  mMouseOver = nullptr;
  mBackground = nullptr;
  mControls.clear();
  mCornerResizer.reset();
  mBubbles.clear();
  mPendingDirty.clear();
}

IControl* IGraphics::GetControl(int idx) const {
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IControl* IGraphics::GetControlWithTag(int tag) const {
  // Untagged controls all carry kNoTag, so without this test the first of them would be returned
  // as a match.
  if (tag == kNoTag) return nullptr;
  for (const auto& c : mControls) {
    if (c->GetTag() == tag) return c.get();
  }
  return nullptr;
}

IBubbleControl* IGraphics::GetBubbleControl(int idx) const {
  return idx >= 0 && idx < NBubbles() ? mBubbles[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::ShowBubbleControl(IControl* caller, float x, float y, const char* str, EDirection dir,
                                  IRECT minimumContentBounds) {
  if (mBubbles.empty() || !caller) return;
  // Only the first bubble is used, however many are attached. Null text becomes an empty string,
  // as std::string can't be built from null.
  mBubbles.front()->ShowBubble(caller, x, y, str ? str : "", dir, minimumContentBounds);
}

void IGraphics::EnableMouseOver(bool enable) {
  mMouseOverEnabled = enable;
  if (!enable) OnMouseOut();
}

void IGraphics::SetControlValuesFromDelegate(int paramIdx, double normalizedValue) {
  // Controls without a parameter share this index and would otherwise all take the value.
  if (paramIdx == kNoParameter) return;
  for (const auto& c : mControls) {
    if (c->GetParamIdx() == paramIdx) c->SetValueFromDelegate(normalizedValue);
  }
}

// This order is also the painting order: controls as attached, then the grip, then the bubbles on
// top.
void IGraphics::ForEachDrawable(const std::function<void(IControl&)>& fn) const {
  for (const auto& c : mControls) fn(*c);
  if (mCornerResizer) fn(*mCornerResizer);
  for (const auto& b : mBubbles) fn(*b);
}

// --- Mouse ------------------------------------------------------------------------------------

IControl* IGraphics::GetMouseControl(float x, float y) const {
  const auto takes = [x, y](const IControl* c) {
    return c && !c->IsHidden() && !c->IsDisabled() && !c->GetIgnoreMouse() && c->GetRECT().Contains(x, y);
  };
  if (takes(mCornerResizer.get())) return mCornerResizer.get();
  // Searched from the back, so that where controls overlap the one painted last gets the mouse.
  // The grip, painted above them, is tried first.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    if (takes(it->get())) return it->get();
  }
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (mMouseCapture) return;  // a second button while one is held
  IControl* control = GetMouseControl(x, y);
  if (!control) return;
  // Handled before CapturePress, so a context click neither captures the mouse nor opens a
  // gesture.
  if (mod.R || mod.Cmd) {
    IPopupMenu menu;
    control->CreateContextMenu(menu);
    // No control of this toolkit fills the menu, so there is never one to show.
    return;
  }
  if (!CapturePress(*control, mod)) return;
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  if (mMouseCapture) return;
  IControl* control = GetMouseControl(x, y);
  if (!control) return;
  if (mod.R || mod.Cmd) {
    OnMouseDown(x, y, mod);
    return;
  }
  // A double-click opens its own capture and gesture, which the following OnMouseUp closes like
  // those of a plain press.
  if (!CapturePress(*control, mod)) return;
  control->OnMouseDblClick(x, y, mod);
}

bool IGraphics::CapturePress(IControl& control, const IMouseMod& mod) {
  const int paramIdx = control.GetParamIdx();
  if (paramIdx != kNoParameter) {
    // When the host takes the press for itself, nothing is captured and no gesture is begun, so
    // there is none to end later.
    if (mDelegate.HostHandlesParameterMouseDown(paramIdx, mod.ModifierBits())) return false;
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    mTouchedParam = paramIdx;
  }
  mMouseCapture = &control;
  return true;
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  // The control hears of the release first, so a last change it makes still falls inside the
  // gesture.
  if (IControl* control = mMouseCapture) control->OnMouseUp(x, y, mod);
  ReleaseCapture();
}

void IGraphics::ReleaseCapture() {
  mMouseCapture = nullptr;
  if (mTouchedParam != kNoParameter) {
    const int paramIdx = mTouchedParam;
    // Cleared before the delegate is called, so a nested call to ReleaseCapture can't end the same
    // gesture twice.
    mTouchedParam = kNoParameter;
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
  }
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  // The captured control gets the drag wherever the pointer goes, even outside its rectangle.
  if (IControl* control = mMouseCapture) control->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
  if (mMouseCapture) return;
  if (IControl* control = GetMouseControl(x, y)) control->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (!mMouseOverEnabled || mMouseCapture) return;
  IControl* control = GetMouseControl(x, y);
  // Resting on the background counts as being over nothing.
  if (control == mBackground) control = nullptr;
  if (control != mMouseOver) {
    // The control being left is told before the new one is entered, so two are never hovered at
    // once.
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = control;
  }
  if (control) control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
  if (mMouseOver) mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::HideMouseCursor(bool hide) {
  // Repeated requests stop here, so each hide passed to the platform is matched by a single show.
  if (hide == mCursorHidden) return;
  mCursorHidden = hide;
  PlatformHideCursor(hide);
}

// --- Drawing ----------------------------------------------------------------------------------

void IGraphics::CreateSurface() {
  DestroySurface();
  // Rounded up so that a fractional size loses no edge: 301 points at screen scale 1.5 need 451.5
  // pixels and get 452. The new surface is blank, so an open window needs a full redraw
  // afterwards.
  const int w = std::max(1, static_cast<int>(std::ceil(WindowWidth() * mScreenScale)));
  const int h = std::max(1, static_cast<int>(std::ceil(WindowHeight() * mScreenScale)));
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

void IGraphics::DestroySurface() {
  if (mSurface) cairo_surface_destroy(mSurface);
  mSurface = nullptr;
}

void IGraphics::SetAllControlsDirty() {
  ForEachDrawable([](IControl& c) { c.SetDirty(false); });
  // The whole window is added as well, to cover places where no visible control stands.
  SetRectDirty(GetBounds());
}

void IGraphics::SetRectDirty(const IRECT& area) {
  if (!area.Empty()) mPendingDirty.push_back(area);
}

bool IGraphics::IsDirty() const {
  if (!mPendingDirty.empty()) return true;
  bool dirty = false;
  ForEachDrawable([&dirty](IControl& c) { dirty = dirty || c.IsDirty(); });
  return dirty;
}

void IGraphics::OnTimerTick(double now) {
  // A clock that steps backwards gives zero, so animations never run in reverse.
  const double dt = mLastTick < 0.0 ? 0.0 : std::max(0.0, now - mLastTick);
  mLastTick = now;
  // Animation comes before drawing, so what it changes is seen in the same tick.
  ForEachDrawable([dt](IControl& c) { c.Animate(dt); });
  if (Draw()) PlatformPresent(mLastDrawn);
}

bool IGraphics::Draw() {
  std::vector<IRECT> areas;
  // The pending list is emptied up front; an area marked while painting goes into the fresh list
  // and waits for the next pass.
  areas.swap(mPendingDirty);
  ForEachDrawable([&areas](IControl& c) {
    if (c.IsDirty() && !c.IsHidden()) areas.push_back(c.GetRECT());
    // Hidden controls lose their flag too. Otherwise IsDirty would go on answering true for
    // something that isn't painted.
    c.ClearDirty();
  });
  const IRECT window = GetBounds();
  IRECT total;
  for (IRECT& a : areas) {
    a = IRECT(std::max(a.L, window.L), std::max(a.T, window.T), std::min(a.R, window.R), std::min(a.B, window.B));
    total = total.Union(a);
  }
  if (!mSurface || total.Empty()) return false;

  cairo_t* cr = cairo_create(mSurface);
  const double s = GetTotalScale();
  // The clip is whole device pixels, so what lies outside it is left exactly as it was.
  for (const IRECT& a : areas) {
    if (a.Empty()) continue;
    // Edges are rounded outwards. At a total scale of 1.5, an area from 10.5 to 20.5 covers 15.75
    // to 30.75 and is clipped to pixels 15 to 31.
    const double l = std::floor(a.L * s), t = std::floor(a.T * s);
    cairo_rectangle(cr, l, t, std::ceil(a.R * s) - l, std::ceil(a.B * s) - t);
  }
  cairo_clip(cr);
  // The area is emptied first, since translucent parts painted over their old selves would grow
  // denser with each redraw.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Scaling comes after the clip, whose rectangles are already in device pixels. From here on
  // controls draw in units.
  cairo_scale(cr, s, s);

  mContext = cr;
  // Rounding the clip outwards may have cleared a sliver beyond the area, so neighbours within one
  // unit are repainted too. Controls lying between separate areas may also be called; the clip
  // keeps their drawing out of pixels that weren't cleared.
  const IRECT reach = total.GetPadded(1.f);
  ForEachDrawable([this, &reach](IControl& c) {
    if (!c.IsHidden() && c.GetRECT().Intersects(reach)) {
      // Each control draws inside its own save and restore, so its transform, clip or colour
      // doesn't leak into the next.
      cairo_save(mContext);
      c.Draw(*this);
      cairo_restore(mContext);
    }
  });
  mContext = nullptr;
  cairo_destroy(cr);
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(mSurface);
  mLastDrawn = total;
  return true;
}

// Repaints the whole window, not just what is dirty. The surface still belongs to this object and
// is destroyed by the next resize, change of screen scale or close, so callers must neither free
// nor keep it.
cairo_surface_t* IGraphics::RenderImage() {
  if (!mSurface) return nullptr;
  SetAllControlsDirty();
  Draw();
  return mSurface;
}

int IGraphics::ImageWidth() const { return mSurface ? cairo_image_surface_get_width(mSurface) : 0; }

int IGraphics::ImageHeight() const { return mSurface ? cairo_image_surface_get_height(mSurface) : 0; }

bool IGraphics::WriteImagePNG(const char* path) {
  cairo_surface_t* image = RenderImage();
  return image && path && cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, EBlend blend) {
  const APIBitmap* api = bitmap.GetAPIBitmap();
  if (!mContext || !api || dest.Empty()) return;
  const int scale = api->GetScale();
  // The frame is cut out as its own surface so that filtering at fractional scales never
  // reaches into the neighbouring frames.
  const double x0 = static_cast<double>(srcX) * scale, y0 = static_cast<double>(srcY) * scale;
  const double w = std::min<double>(dest.W() * scale, api->WidthPixels() - x0);
  const double h = std::min<double>(dest.H() * scale, api->HeightPixels() - y0);
  if (x0 < 0 || y0 < 0 || w <= 0 || h <= 0) return;
  cairo_surface_t* frame = cairo_surface_create_for_rectangle(api->GetSurface(), x0, y0, w, h);
  cairo_t* cr = mContext;
  cairo_save(cr);
  // The clip is what bounds the picture, because the padded source below has no edge of its own
  // and cairo_paint fills all it can reach. It also confines Clobber to the frame.
  cairo_rectangle(cr, dest.L, dest.T, w / scale, h / scale);
  cairo_clip(cr);
  cairo_translate(cr, dest.L, dest.T);
  // One source pixel becomes 1 / scale units, so a bitmap of scale 2 appears at the same size with
  // twice the detail.
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(cr, frame, 0, 0);
  // Samples beyond the frame repeat its edge pixels; otherwise filtering would fade the border
  // into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, OperatorFor(blend));
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(frame);
}

void IGraphics::FillRect(const IColor& color, const IRECT& rect) {
  if (!mContext) return;
  SetSourceColor(mContext, color);
  cairo_rectangle(mContext, rect.L, rect.T, rect.W(), rect.H());
  cairo_fill(mContext);
}

namespace {
void RoundRectPath(cairo_t* cr, const IRECT& r, float radius) {
  // A radius over half the shorter side would make the corners overlap: on a 100 x 20 rectangle,
  // 15 becomes 10.
  const double rad = std::min<double>(radius, std::min(r.W(), r.H()) / 2.0);
  const double pi = 3.14159265358979323846;
  // Starts afresh, so no line is drawn from an earlier current point. Angles run clockwise on
  // screen because y points down, and cairo joins the four arcs with straight sides.
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.R - rad, r.T + rad, rad, -pi / 2, 0);
  cairo_arc(cr, r.R - rad, r.B - rad, rad, 0, pi / 2);
  cairo_arc(cr, r.L + rad, r.B - rad, rad, pi / 2, pi);
  cairo_arc(cr, r.L + rad, r.T + rad, rad, pi, 3 * pi / 2);
  cairo_close_path(cr);
}
}  // namespace

void IGraphics::FillRoundRect(const IColor& color, const IRECT& rect, float radius) {
  if (!mContext || rect.Empty()) return;
  SetSourceColor(mContext, color);
  RoundRectPath(mContext, rect, radius);
  cairo_fill(mContext);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& rect, float radius, float thickness) {
  if (!mContext || rect.Empty()) return;
  SetSourceColor(mContext, color);
  // The line is centred on the path, half its thickness on either side, so callers shrink the
  // rectangle to keep it inside.
  cairo_set_line_width(mContext, thickness);
  RoundRectPath(mContext, rect, radius);
  cairo_stroke(mContext);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3) {
  if (!mContext) return;
  SetSourceColor(mContext, color);
  cairo_move_to(mContext, x1, y1);
  cairo_line_to(mContext, x2, y2);
  cairo_line_to(mContext, x3, y3);
  cairo_close_path(mContext);
  cairo_fill(mContext);
}

// The left and top of bounds are input and stay put; only the right and bottom are set. The height
// comes from the font's ascent and descent, so it is the same for each string in one style. An
// unknown font or empty text gives a zero size.
float IGraphics::MeasureText(const IText& text, const std::string& str, IRECT& bounds) const {
  const APIFont* font = FindFont(text.mFont);
  if (!font || str.empty()) {
    bounds = IRECT(bounds.L, bounds.T, bounds.L, bounds.T);
    return 0.f;
  }
  cairo_save(mMeasureContext);
  ApplyTextStyle(mMeasureContext, *font, text);
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(mMeasureContext, str.c_str(), &te);
  cairo_font_extents(mMeasureContext, &fe);
  cairo_restore(mMeasureContext);
  // The advance is used, not the inked width, so trailing spaces count.
  const float w = static_cast<float>(te.x_advance);
  bounds = IRECT(bounds.L, bounds.T, bounds.L + w, bounds.T + static_cast<float>(fe.ascent + fe.descent));
  return w;
}

void IGraphics::DrawText(const IText& text, const std::string& str, const IRECT& rect) {
  const APIFont* font = FindFont(text.mFont);
  if (!mContext || !font || str.empty()) return;
  cairo_t* cr = mContext;
  cairo_save(cr);
  ApplyTextStyle(cr, *font, text);
  cairo_text_extents_t te;
  cairo_font_extents_t fe;
  cairo_text_extents(cr, str.c_str(), &te);
  cairo_font_extents(cr, &fe);
  if (text.mAngle != 0.f) {
    // Moving to the centre, turning and moving back rotates the text about the middle of its
    // rectangle. Positive angles turn clockwise.
    cairo_translate(cr, rect.MW(), rect.MH());
    cairo_rotate(cr, text.mAngle * 3.14159265358979323846 / 180.0);
    cairo_translate(cr, -rect.MW(), -rect.MH());
  }
  double x = rect.L;
  if (text.mAlign == EAlign::Center) x = rect.MW() - te.x_advance / 2.0;
  else if (text.mAlign == EAlign::Far) x = rect.R - te.x_advance;
  // Cairo places text by its baseline, so the top position lies one ascent down. For Middle, with
  // ascent 12, descent 4 and centre 50, the baseline is 54 and the text spans 42 to 58.
  double y = rect.T + fe.ascent;
  if (text.mVAlign == EVAlign::Middle) y = rect.MH() + (fe.ascent - fe.descent) / 2.0;
  else if (text.mVAlign == EVAlign::Bottom) y = rect.B - fe.descent;
  SetSourceColor(cr, text.mFGColor);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, str.c_str());
  cairo_restore(cr);
}

// Drawing after this goes to an off-screen group until EndLayer, which must follow within the same
// Draw call.
void IGraphics::BeginLayer() {
  if (mContext) cairo_push_group(mContext);
}

void IGraphics::EndLayer(float opacity) {
  if (!mContext) return;
  cairo_pop_group_to_source(mContext);
  // The finished group is painted once with the opacity, so overlapping shapes inside it fade as a
  // single picture.
  cairo_paint_with_alpha(mContext, std::clamp(opacity, 0.f, 1.f));
}

}  // namespace iplug::igraphics
