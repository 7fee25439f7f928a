/*
 * Draws a scene into a kept texture and redraws only the areas whose elements changed. Paint walks
 * the element tree with Collect, which records each drawn element as a PaintList in output pixels,
 * reuses it while its signature stays equal, and gathers dirty rectangles. PaintRegion then
 * replays the lists in tree order inside each merged rectangle, skipping what opaque areas drawn
 * later hide. The Record methods add their ops through list_, which Collect sets just for that
 * call, and read view_, which Paint sets first. When the texture cannot be made, Paint draws the
 * whole scene straight to the output.
 */
#include "platform/sdl/scene_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/sdl/draw_signature.h"

namespace keldrim {
namespace {

// Behind the text of a field whose whole text is selected.
constexpr Color kSelection{0.25f, 0.5f, 1.0f, 0.35f};

// Clamps before scaling, so a value outside 0 to 1 cannot overflow the byte, and adds 0.5 to
// round: 0.5 gives 127.5 + 0.5 = 128.
std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

Color Tinted(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

constexpr Color kHoverTint{0.96f, 0.96f, 0.96f, 1};

// Must list the same kinds as the switch in Record: a kind absent here is never recorded, and one
// listed only here records an empty list. Either way its children are still collected.
bool Draws(ElementKind kind) {
  switch (kind) {
    case ElementKind::Image:
    case ElementKind::FillImage:
    case ElementKind::Button:
    case ElementKind::Label:
    case ElementKind::Slider:
    case ElementKind::ScrollBar:
    case ElementKind::TextInput:
    case ElementKind::Dropdown:
    case ElementKind::Waveform:
      return true;
    default:  // containers and non-visual kinds
      return false;
  }
}

// Whole pixels around a float box, with a pixel to spare for rounding in the rasteriser.
SDL_Rect PixelBounds(float x0, float y0, float x1, float y1) {
  // For 10.2 to 20.7 the left is floor(10.2) - 1 = 9 and the right is ceil(20.7) + 1 = 22, a width
  // of 13.
  int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
  int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

// Folds in the values that turn canvas points into pixels, along with the canvas and output sizes.
// Kept lists hold pixels, so Paint throws them away when this key changes. The shifts of h make
// the order of the values count, which tells a swapped width and height apart.
std::uint64_t ViewKey(const CanvasView& v) {
  std::uint64_t h = 1469598103934665603ull;
  for (float x : {v.Scale(), v.OffsetX(), v.OffsetY(), v.CanvasWidth(), v.CanvasHeight(),
                  static_cast<float>(v.OutputWidth()), static_cast<float>(v.OutputHeight())}) {
    h ^= static_cast<std::uint64_t>(std::hash<float>()(x)) + 0x9e3779b97f4a7c15ull + (h << 6) +
         (h >> 2);
  }
  return h;
}

}  // namespace

ScenePainter::~ScenePainter() {
  if (frame_) SDL_DestroyTexture(frame_);
}

// order_ points into drawings_, so both are emptied together. With scene_ null the next Paint sees
// a different scene and draws in full, into a new texture.
void ScenePainter::Reset() {
  drawings_.clear();
  order_.clear();
  scene_ = nullptr;
  frameValid_ = false;
  outputInSync_ = false;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  frameW_ = frameH_ = 0;
}

bool ScenePainter::EnsureFrameTexture() {
  int w = view_->OutputWidth(), h = view_->OutputHeight();
  // A failed creation leaves frame_ null with the size already set; testing frame_ first makes the
  // next call try again.
  if (frame_ && frameW_ == w && frameH_ == h) return true;
  if (frame_) SDL_DestroyTexture(frame_);
  // A new texture has no defined pixels, so the next paint must cover it whole.
  frameValid_ = false;
  frameW_ = w;
  frameH_ = h;
  // The window's own pixel format, so that blending gives the pixels it would on screen.
  Uint32 format = SDL_PIXELFORMAT_RGB888;
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
    Uint32 f = SDL_GetWindowPixelFormat(window);
    if (f != SDL_PIXELFORMAT_UNKNOWN) format = f;
  }
  frame_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (frame_) SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
  return frame_ != nullptr;
}

// Collect must run before any drawing, as it fills order_ and dirty_, which the regions are made
// from. `full` may be raised on the way, by a new view, scene, background or texture or by having
// no texture, but is not lowered.
void ScenePainter::Paint(const Scene& scene, const CanvasView& view, bool full) {
  view_ = &view;
  std::uint64_t key = ViewKey(view);
  if (key != viewKey_ || &scene != scene_) {
    // The old bounds go with the lists, so nothing is left to tell which pixels are stale and a
    // full paint is needed.
    drawings_.clear();
    viewKey_ = key;
    scene_ = &scene;
    full = true;
  }
  if (!(scene.background == background_)) {
    background_ = scene.background;
    full = true;
  }
  bool kept = EnsureFrameTexture();
  if (!kept || !frameValid_) full = true;

  for (auto& entry : drawings_) entry.second.seen = false;
  order_.clear();
  dirty_.clear();
  Collect(scene.Root(), nullptr);
  std::size_t unseen = 0;
  for (auto& entry : drawings_) {
    Drawing& d = entry.second;
    // The pixels of an element no longer shown must be redrawn without it. Its list stays, so
    // showing it again needs no new recording while its signature holds.
    if (!d.seen && d.present) dirty_.push_back(d.list.bounds);  // hidden since
    d.present = d.seen;
    unseen += d.seen ? 0 : 1;
  }
  // Hidden drawings are dropped only in bulk: with 100 shown, it takes 613 hidden ones. The erased
  // entries are the unseen ones, so order_ points at none of them.
  if (unseen > order_.size() + 512)
    std::erase_if(drawings_, [](const auto& e) { return !e.second.seen; });

  // Canvas y runs upwards and pixel y downwards, so the top-left corner lies at the canvas's full
  // height.
  Vec2 topLeft = view.CanvasToPixel({0, view.CanvasHeight()});
  Vec2 bottomRight = view.CanvasToPixel({view.CanvasWidth(), 0});
  SDL_Rect canvas{static_cast<int>(std::lround(topLeft.x)),
                  static_cast<int>(std::lround(topLeft.y)),
                  static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                  static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
  if (kept) SDL_SetRenderTarget(renderer_, frame_);
  if (full) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Black stays visible where the canvas does not fill the output, as PaintRegion is given no
    // more than the canvas.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    PaintRegion(canvas, scene.background);
  } else {
    regions_.clear();
    // Each region is built up again from the backdrop, since translucent ops blend with what lies
    // below and would grow denser if drawn over their own old pixels.
    for (const SDL_Rect& r : MergeRects(dirty_)) {
      SDL_Rect region = Intersection(r, canvas);
      if (IsEmpty(region)) continue;
      PaintRegion(region, scene.background);
      regions_.push_back(region);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (kept) {
    SDL_SetRenderTarget(renderer_, nullptr);
    // The software renderer keeps the output's pixels between presents, so only what was
    // drawn again needs copying once the whole frame went there.
    if (full || !outputInSync_) {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    } else {
      for (const SDL_Rect& r : regions_) SDL_RenderCopy(renderer_, frame_, &r, &r);
    }
    frameValid_ = true;
    outputInSync_ = true;
  }
}

// The upright box around the four corners, which for a turned frame is larger than the shape. The
// corners are rounded rather than the size, so neighbours that share an edge still share it in
// pixels: 10.4 to 20.6 becomes 10 to 21, and a box starting at 20.6 starts at 21.
SDL_Rect ScenePainter::PixelBox(const Frame& f, float w, float h) const {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (Vec2 local : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) {
    Vec2 p = view_->CanvasToPixel(f.ToCanvas(local));
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
  return {ix0, iy0, static_cast<int>(std::lround(x1)) - ix0,
          static_cast<int>(std::lround(y1)) - iy0};
}

// Visits parents before children, so order_ runs from back to front. A hidden element ends its
// branch; entries below it stay unseen and Paint marks their pixels dirty. `clip` is the
// intersection of the clipping ancestors' boxes, or null when there are none.
void ScenePainter::Collect(const Element& e, const SDL_Rect* clip) {
  if (!e.IsShownSelf()) return;
  Frame f;
  bool framed = false;
  // Worked out on first need and at most once, so a plain container costs no corner or
  // trigonometry work. corners[0] is the lower-left corner, where the element's own coordinates
  // start.
  auto frame = [&] {
    if (framed) return;
    framed = true;
    Vec2 corners[4];
    e.WorldCorners(corners);
    f.origin = corners[0];
    f.degrees = e.WorldRotation();
    float rad = f.degrees * std::numbers::pi_v<float> / 180;
    f.cosA = std::cos(rad);
    f.sinA = std::sin(rad);
  };
  if (Draws(e.Kind())) {
    frame();
    std::uint64_t signature = DrawSignature(e, f.origin, f.degrees);
    // The list is cut to the clip when recorded, so a clip that moved must count as a change even
    // if the element did not.
    if (clip) {
      for (int v : {clip->x, clip->y, clip->w, clip->h})
        signature = (signature ^ static_cast<std::uint32_t>(v)) * 0x100000001b3ull;
    }
    // The key is the element's address. order_ keeps &d while later elements are still being
    // added, so drawings_ must be a map whose entries do not move.
    auto [it, added] = drawings_.try_emplace(&e);
    Drawing& d = it->second;
    if (added || d.signature != signature) {
      // The old bounds must be queued before Clear empties the list, and the new ones after
      // recording: an element that moves from x 10 to x 50 leaves pixels to repair at 10 and
      // others to draw at 50.
      if (d.present) dirty_.push_back(d.list.bounds);
      d.list.Clear();
      list_ = &d.list;
      Record(e, f);
      if (clip) d.list.ClipTo(*clip);
      list_ = nullptr;
      d.signature = signature;
      dirty_.push_back(d.list.bounds);
    } else if (!d.present) {
      // Unchanged but absent from the last paint: the kept list still holds, and just its pixels
      // need drawing.
      dirty_.push_back(d.list.bounds);
    }
    d.seen = true;
    order_.push_back(&d);
  }
  SDL_Rect inner;
  if (e.clipsChildren) {
    frame();
    const RectTransform& r = e.Rect();
    // `inner` limits the children and not the element itself, whose list was cut to the ancestors'
    // clip above. It is a local of this call, which outlasts the recursion that reads it through
    // `clip`.
    inner = PixelBox(f, r.w, r.h);
    if (clip) inner = Intersection(inner, *clip);
    clip = &inner;
  }
  for (const auto& child : e.Children()) Collect(*child, clip);
}

void ScenePainter::PaintRegion(const SDL_Rect& region, const Color& background) {
  SDL_RenderSetClipRect(renderer_, &region);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // The opaque areas in the region, by drawing order: what lies wholly under one drawn
  // later is never seen.
  covers_.clear();
  later_.clear();
  for (std::size_t i = 0; i < order_.size(); ++i) {
    SDL_Rect c = Intersection(order_[i]->list.cover, region);
    if (IsEmpty(c)) continue;
    covers_.push_back({i, c});
    later_.push_back(c);
  }
  // The backdrop, where no opaque area comes over it.
  PaintList backdrop;
  backdrop.Add(SpanOp{
      {Channel(background.r), Channel(background.g), Channel(background.b), 255}, true, {region}});
  DrawList(renderer_, texts_, backdrop, region, later_);
  // covers_ is in drawing order, so one index moving forward is enough. With covers from elements
  // 2 and 5, at i = 2 it has passed the first, leaving only element 5's to hide element 2.
  std::size_t nextCover = 0;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    while (nextCover < covers_.size() && covers_[nextCover].first <= i) ++nextCover;
    const PaintList& list = order_[i]->list;
    SDL_Rect shown = Intersection(list.bounds, region);
    if (IsEmpty(shown)) continue;
    later_.clear();
    bool hidden = false;
    for (std::size_t k = nextCover; k < covers_.size(); ++k) {
      const SDL_Rect& c = covers_[k].second;
      SDL_Rect over = Intersection(c, shown);
      if (IsEmpty(over)) continue;
      // One later cover must hide the whole shown part for the element to be skipped; partial ones
      // are passed to DrawList instead.
      if (Contains(c, shown)) {
        hidden = true;
        break;
      }
      later_.push_back(over);
    }
    if (hidden) continue;
    DrawList(renderer_, texts_, list, region, later_);
  }
}

// Runs with list_ pointing at the element's emptied list, to which the methods below add ops from
// back to front.
void ScenePainter::Record(const Element& e, const Frame& f) {
  switch (e.Kind()) {
    case ElementKind::Image:
    case ElementKind::FillImage:
      RecordImage(static_cast<const Image&>(e), f, Color::White());
      break;
    case ElementKind::Button: {
      const auto& b = static_cast<const Button&>(e);
      // The first state that holds wins, so a disabled button ignores being pressed or hovered.
      Color tint = !b.Interactable() ? b.disabledTint
                   : b.Pressed()     ? b.pressedTint
                   : b.Hovered()     ? kHoverTint
                                     : Color::White();
      RecordImage(b, f, tint);
      break;
    }
    case ElementKind::Label:
      RecordLabel(static_cast<const Label&>(e), f);
      break;
    case ElementKind::Slider:
      RecordSlider(static_cast<const Slider&>(e), f);
      break;
    case ElementKind::ScrollBar:
      RecordScrollBar(static_cast<const ScrollBar&>(e), f);
      break;
    case ElementKind::TextInput:
      RecordTextInput(static_cast<const TextInput&>(e), f);
      break;
    case ElementKind::Dropdown:
      RecordDropdown(static_cast<const Dropdown&>(e), f);
      break;
    case ElementKind::Waveform:
      RecordWaveform(static_cast<const Waveform&>(e), f);  // waveform_painter.cpp
      break;
    default:
      break;
  }
}

void ScenePainter::DrawMesh(const Frame& f, const Mesh& mesh, Vec2 offset) {
  if (mesh.empty()) return;
  // SDL's software renderer takes two consecutive single-coloured triangles that share an
  // edge for a rectangle when they line up with the axes, and then fills their bounding
  // box, which is wrong for some (the halves of a square turned by 45 degrees). Drawing
  // every other triangle first, then an empty one far off, then the rest, leaves no two
  // neighbours sharing an edge.
  std::size_t triangles = mesh.size() / 3;
  MeshOp op;
  // Room for the triangles plus the empty one. Five triangles are written as 0, 2, 4, empty, 1, 3,
  // which makes 18 vertices.
  op.vertices.resize((triangles + 1) * 3);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  auto put = [&](std::size_t slot, const MeshVertex& m) {
    Vec2 p = view_->CanvasToPixel(f.ToCanvas(m.pos + offset));
    op.vertices[slot] = {{p.x, p.y}, ToSdl(m.color), {0, 0}};
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  std::size_t slot = 0;
  for (int parity = 0; parity < 2; ++parity) {
    for (std::size_t t = parity; t < triangles; t += 2)
      for (int k = 0; k < 3; ++k) put(slot++, mesh[t * 3 + k]);
    // Written directly and not through `put`, so that the far-off points do not stretch the
    // bounds.
    if (parity == 0)
      for (int k = 0; k < 3; ++k)
        op.vertices[slot++] = {{-64.0f - k, -64.0f}, {0, 0, 0, 0}, {0, 0}};
  }
  op.vertices.resize(slot);
  op.bounds = PixelBounds(x0, y0, x1, y1);
  list_->Add(std::move(op));
}

// Fills each polygon row by row with one span from its leftmost to its rightmost edge crossing.
// The polygons must therefore be convex: a dent in a side would be filled.
void ScenePainter::FillSpans(const Frame& f, const std::vector<std::vector<Vec2>>& polys,
                             Color color, Vec2 offset) {
  spans_.clear();
  int outH = view_->OutputHeight();
  for (const auto& poly : polys) {
    pixels_.clear();
    float minY = 1e30f, maxY = -1e30f;
    for (Vec2 p : poly) {
      Vec2 q = view_->CanvasToPixel(f.ToCanvas(p + offset));
      pixels_.push_back(q);
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
    }
    // Rows whose pixel centres lie inside; each row's span from the edges crossing it.
    int row0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    // For y from 10.2 to 12.6 the rows are ceil(9.7) = 10 to floor(12.1) = 12, with centres at
    // 10.5 to 12.5. Clamping to the output keeps a tall shape from costing rows that are not
    // there.
    int row1 = std::min(outH - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (row1 < row0) continue;
    std::size_t rows = static_cast<std::size_t>(row1 - row0 + 1);
    // A row that no edge crosses keeps left > right and is skipped below.
    left_.assign(rows, 1e30f);
    right_.assign(rows, -1e30f);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      Vec2 a = pixels_[i], b = pixels_[(i + 1) % pixels_.size()];
      // A level edge would divide by zero in the slope; the edges at its two ends give the span.
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      int j0 = std::max(row0, static_cast<int>(std::ceil(a.y - 0.5f)));
      int j1 = std::min(row1, static_cast<int>(std::floor(b.y - 0.5f)));
      float slope = (b.x - a.x) / (b.y - a.y);
      for (int j = j0; j <= j1; ++j) {
        float x = a.x + (j + 0.5f - a.y) * slope;
        std::size_t k = static_cast<std::size_t>(j - row0);
        left_[k] = std::min(left_[k], x);
        right_[k] = std::max(right_[k], x);
      }
    }
    for (std::size_t k = 0; k < rows; ++k) {
      if (left_[k] > right_[k]) continue;
      // Columns follow the same centre rule as rows: a span from 3.2 to 7.9 takes pixels 3 to 7.
      int x0 = static_cast<int>(std::ceil(left_[k] - 0.5f));
      int x1 = static_cast<int>(std::floor(right_[k] - 0.5f));
      if (x1 < x0) continue;
      int y = row0 + static_cast<int>(k);
      if (!spans_.empty()) {
        SDL_Rect& last = spans_.back();
        if (last.x == x0 && last.w == x1 - x0 + 1 && last.y + last.h == y) {
          ++last.h;  // rows alike stack into one rectangle
          continue;
        }
      }
      spans_.push_back({x0, y, x1 - x0 + 1, 1});
    }
  }
  if (spans_.empty()) return;
  SpanOp op;
  op.color = ToSdl(color);
  op.opaque = color.a >= 1;
  // Copied, not moved, so that spans_ keeps its memory for the next shape.
  op.rects = spans_;
  list_->Add(std::move(op));
}

// Records one run of text as a texture copy and returns its width in canvas units, by which
// DrawRows places the next run. `topLeft` is in the element's own coordinates, where y runs
// upwards; `cropLeft` is in pixels and cuts off the start of the text. A texture 120 wide with a
// crop of 20 at scale 2 shows 100 pixels and returns 50.
float ScenePainter::DrawRun(std::string_view text, FontFace face, float size, Color color,
                            Vec2 topLeft, const Frame& f, int cropLeft) {
  int px = PixelSize(size);
  if (px < 1 || text.empty()) return 0;
  TextTexture tex = texts_.Get(text, face, px, color);
  float scale = view_->Scale();
  // Without a texture there is nothing to record, but the width still moves the following runs
  // along.
  if (!tex.texture) return tex.w / scale;
  cropLeft = std::clamp(cropLeft, 0, tex.w);
  int shownW = tex.w - cropLeft;
  float tw = shownW / scale, th = tex.h / scale;
  // Placed by its centre, because a turned copy is rotated about it.
  Vec2 centre = view_->CanvasToPixel(f.ToCanvas({topLeft.x + tw / 2, topLeft.y - th / 2}));
  TextOp op;
  op.text = std::string(text);
  op.face = face;
  op.pixelSize = px;
  op.color = color;
  op.src = {cropLeft, 0, shownW, tex.h};
  if (f.degrees == 0) {
    // Whole pixels keep unrotated text crisp.
    op.upright = true;
    op.dst = {static_cast<int>(std::lround(centre.x - shownW / 2.0f)),
              static_cast<int>(std::lround(centre.y - tex.h / 2.0f)), shownW, tex.h};
    op.bounds = op.dst;
  } else {
    op.upright = false;
    op.fdst = {centre.x - shownW / 2.0f, centre.y - tex.h / 2.0f, static_cast<float>(shownW),
               static_cast<float>(tex.h)};
    // Frame angles grow counter-clockwise, SDL's clockwise.
    op.angle = -f.degrees;
    float c = std::abs(f.cosA), s = std::abs(f.sinA);
    // Half the size of the upright box around the turned text: 100 by 20 at 90 degrees gives hw =
    // 10 and hh = 50.
    float hw = (shownW * c + tex.h * s) / 2, hh = (shownW * s + tex.h * c) / 2;
    op.bounds =
        PixelBounds(centre.x - hw - 1, centre.y - hh - 1, centre.x + hw + 1, centre.y + hh + 1);
  }
  list_->Add(std::move(op));
  return tw;
}

// Sizes are canvas units, while the fineness of a curve follows its size in pixels. A 40 by 20
// rounded rectangle with radius 15 is held to 10, and at scale 2 CircleSegments gets 20. The
// feather comes to one output pixel at any scale.
ShapeSpec ScenePainter::Spec(Shape shape, float w, float h, float radius, float thickness) const {
  ShapeSpec s;
  s.shape = shape;
  s.w = w;
  s.h = h;
  s.cornerRadius = radius;
  s.ringThickness = thickness;
  float scale = view_->Scale();
  s.feather = 1 / scale;
  float r = shape == Shape::RoundedRect ? std::min(radius, std::min(w, h) / 2) : std::max(w, h) / 2;
  s.segments = CircleSegments(r * scale);
  return s;
}

void ScenePainter::DrawParts(const Frame& f, ShapeParts& parts, Color color, Mesh* extra,
                             Vec2 offset) {
  // The insides of upright shapes are rectangles per row of pixels, which a software
  // renderer fills several times faster than triangles (opaque ones without blending);
  // the soft edges stay triangles around them. Rows take the pixels whose centres are
  // inside, as the triangles do, so the two meet without overlap.
  if (f.degrees == 0) {
    FillSpans(f, parts.interiors, color, offset);
  } else {
    // A turned shape's inside goes into the same mesh as its edges, so `parts` is changed here and
    // must not be drawn a second time.
    SliceInteriors(parts, color, parts.edges);
  }
  DrawMesh(f, parts.edges, offset);
  // Drawn apart: DrawMesh reorders triangles, which must not mix layers that overlap.
  if (extra) DrawMesh(f, *extra, offset);
}

// `offset` moves the shape within the element's own coordinates, before the frame's turn and
// origin apply.
void ScenePainter::FillShape(const Frame& f, const ShapeSpec& spec, Color color, Vec2 offset) {
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  DrawParts(f, parts, color, nullptr, offset);
}

void ScenePainter::RecordImage(const Image& img, const Frame& f, Color tint) {
  const RectTransform& r = img.Rect();
  ShapeSpec spec = Spec(img.GetShape(), r.w, r.h, img.CornerRadius(), img.RingThickness());
  Color color = Tinted(img.GetColor(), tint);
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  if (img.Kind() == ElementKind::FillImage) {
    const auto& fill = static_cast<const FillImage&>(img);
    // Only the shape is cut to the fill level; the outline built below still follows the whole
    // shape.
    ClipPartsToFill(parts, r.w, r.h, fill.Method(), fill.Fill(), fill.StartAngle(),
                    fill.Clockwise());
  }
  Mesh outline;
  if (img.OutlineWidth() > 0)
    AppendOutline(spec, Tinted(img.OutlineColor(), tint), img.OutlineWidth(), outline);
  DrawParts(f, parts, color, &outline);
}

// ---- text ----

int ScenePainter::PixelSize(float size) const {
  return static_cast<int>(std::lround(size * view_->Scale()));
}

// Measures at the rounded pixel size that is drawn and divides back, so wrapping agrees with the
// glyphs on screen.
float ScenePainter::TextWidth(FontFace face, float size, std::string_view text) {
  int px = PixelSize(size);
  if (px < 1) return 0;
  return fonts_.Measure(face, px, text) / view_->Scale();
}

// The returned function holds `this` and reads view_ at each call, so it must not outlive the
// painter or the view.
MeasureFn ScenePainter::Measurer(FontFace face) {
  return [this, face](std::string_view text, float size) { return TextWidth(face, size, text); };
}

// Lays the rows downwards from `top` and returns the block's top and bottom, which also count
// empty rows and rows skipped as off the canvas. RecordLabel builds its clip from the two.
std::pair<float, float> ScenePainter::DrawRows(const std::vector<TextRow>& rows, FontFace face,
                                               Color color, float lineSpacing, Vec2 origin, float w,
                                               float h, HAlign ha, VAlign va, const Frame& f,
                                               Color halo, float haloWidth) {
  float scale = view_->Scale();
  float total = 0;
  for (const TextRow& row : rows) total += row.maxSize * lineSpacing;
  // With h = 100 and rows 40 high in total, Top starts at 100, Middle at 70 and the last case at
  // 40. A centred block higher than its box spills equally at both ends: h = 30 gives 35 down to
  // -5.
  float top = va == VAlign::Top ? h : va == VAlign::Middle ? (h + total) / 2 : total;
  top += origin.y;
  const std::pair<float, float> extent{top, top - total};
  bool upright = f.degrees == 0;
  for (const TextRow& row : rows) {
    float rowH = row.maxSize * lineSpacing;
    float rowTop = top;
    top -= rowH;
    if (row.runs.empty()) continue;
    if (upright) {  // rows off the canvas cost nothing
      float canvasTop = f.origin.y + rowTop, canvasBottom = f.origin.y + rowTop - rowH;
      if (canvasBottom > view_->CanvasHeight() || canvasTop < 0) continue;
    }
    float maxAscent = 0, maxHeight = 0;
    for (const TextRun& run : row.runs) {
      int px = std::max(PixelSize(run.size), 1);
      maxAscent = std::max(maxAscent, fonts_.Ascent(face, px) / scale);
      maxHeight = std::max(maxHeight, fonts_.Height(face, px) / scale);
    }
    // The tallest font line is centred in the row, and runs of mixed sizes share one baseline.
    // With rowTop 70, rowH 30, maxHeight 24 and maxAscent 18 it is 70 - 3 - 18 = 49; a run with
    // ascent 12 then starts at 61.
    float baseline = rowTop - (rowH - maxHeight) / 2 - maxAscent;
    float x = origin.x + (ha == HAlign::Left     ? 0
                          : ha == HAlign::Center ? (w - row.width) / 2
                                                 : w - row.width);
    for (const TextRun& run : row.runs) {
      int px = std::max(PixelSize(run.size), 1);
      float runTop = baseline + fonts_.Ascent(face, px) / scale;
      if (haloWidth > 0 && halo.a > 0) {
        // Eight copies around the glyphs, faint enough that they add up to a soft rim.
        const float d = haloWidth, k = 0.7071f * haloWidth;
        // Recorded before the run itself, so that its glyphs lie on top. The factor 0.7071 puts
        // the diagonal copies at the same distance as the straight ones.
        for (Vec2 o : {Vec2{d, 0}, Vec2{-d, 0}, Vec2{0, d}, Vec2{0, -d}, Vec2{k, k}, Vec2{-k, k},
                       Vec2{k, -k}, Vec2{-k, -k}})
          DrawRun(run.text, face, run.size, halo, {x + o.x, runTop + o.y}, f);
      }
      x += DrawRun(run.text, face, run.size, color, {x, runTop}, f);
    }
  }
  return extent;
}

// Fills `rows` with what fits the label's box. True means they are a scroll bar's window onto the
// text, which RecordLabel then aligns to the top.
bool ScenePainter::LabelRows(const Label& label, std::vector<TextRow>& rows) {
  rows.clear();
  const RectTransform& r = label.Rect();
  MeasureFn measure = Measurer(label.Face());
  float size = label.FontSize();
  // The Segment face has no ellipsis; its dots are cells of their own.
  std::string_view ellipsis = label.Face() == FontFace::Segment ? "..." : "\u2026";
  LineWindow window = ScrolledLines(label);
  if (!window.scrolled) {
    for (const auto& line : ParseRuns(label.Text(), size, label.RichText()))
      LayoutLine(line, r.w, label.Wrap(), size, measure, rows);
    FitRows(rows, r.w, r.h, label.LineSpacing(), ellipsis, measure);
    return false;
  }
  // Only the lines the bar selects are parsed and wrapped (its draw signature reads the
  // same lines).
  std::size_t visible = window.count, first = window.first;
  auto layout = [&](std::size_t i, std::vector<TextRow>& out) {
    for (const auto& line : ParseRuns(label.Line(i), size, label.RichText()))
      LayoutLine(line, r.w, label.Wrap(), size, measure, out);
  };
  if (window.atEnd) {
    // At the end: fill upwards from the last line so that it stays in view when wrapped.
    std::vector<TextRow> line;
    // The test comes before the decrement, so i runs from first + visible - 1 down to first and
    // cannot wrap below 0. With 10 lines and 4 visible it visits 9, 8, 7 and 6, stopping early
    // once wrapped lines fill the window.
    for (std::size_t i = first + visible; i-- > first && rows.size() < visible;) {
      line.clear();
      layout(i, line);
      rows.insert(rows.begin(), std::make_move_iterator(line.begin()),
                  std::make_move_iterator(line.end()));
    }
    // The line added last may bring more rows than fit; the surplus is cut from the top here and
    // from the bottom in the other branch.
    if (rows.size() > visible) rows.erase(rows.begin(), rows.end() - visible);
  } else {
    for (std::size_t i = first; i < first + visible && rows.size() < visible; ++i) layout(i, rows);
    if (rows.size() > visible) rows.resize(visible);
  }
  FitRows(rows, r.w, r.h, label.LineSpacing(), ellipsis, measure);
  return true;
}

void ScenePainter::RecordLabel(const Label& label, const Frame& f) {
  // The list stays empty, yet Collect still stores the signature, so the label is not recorded
  // again until it changes.
  if (label.GetColor().a <= 0 || label.Text().empty()) return;
  // A scrolled view fills the rectangle from its top edge.
  bool scrolled = LabelRows(label, rows_);
  const RectTransform& r = label.Rect();
  VAlign va = scrolled ? VAlign::Top : label.VAlignment();
  auto [top, bottom] =
      DrawRows(rows_, label.Face(), label.GetColor(), label.LineSpacing(), {0, 0}, r.w, r.h,
               label.HAlignment(), va, f, label.HaloColor(), label.HaloWidth());
  // Never past the box's sides, but for the few pixels by which shaped glyphs overhang
  // their measured width; above and below only as far as the rows kept reach, so a row a
  // little taller than its box keeps its glyphs whole.
  float y0 = std::min(0.0f, bottom - label.HaloWidth()),
        y1 = std::max(r.h, top + label.HaloWidth());
  // PixelBox measures from a frame's origin, so the origin is moved to y0. With r.h = 20 and rows
  // from 22 to -2 without a halo, the clip runs from -2 to 22, a height of 24.
  Frame box = f;
  box.origin = f.ToCanvas({0, y0});
  SDL_Rect clip = PixelBox(box, r.w, y1 - y0);
  constexpr int kOverhang = 3;
  list_->ClipTo({clip.x - kOverhang, clip.y, clip.w + 2 * kOverhang, clip.h});
}

// ---- controls ----

void ScenePainter::RecordSlider(const Slider& s, const Frame& f) {
  const RectTransform& r = s.Rect();
  ShapeSpec track = Spec(Shape::RoundedRect, r.w, r.h, r.h / 2);
  FillShape(f, track, s.background);
  float n = std::clamp(s.Normalized(), 0.0f, 1.0f);
  ShapeParts fill;
  AppendShapeParts(track, s.fillColor, fill);
  // The fill is the track's own shape cut at n, so its left end keeps the track's curve.
  ClipPartsToFill(fill, r.w, r.h, FillMethod::Horizontal, n, 0, true);
  DrawParts(f, fill, s.fillColor, nullptr);
  if (s.interactable) {
    // On a track 200 by 10 at n = 0.5 the handle is 16 across, from x 92 to 108 and y -3 to 13. At
    // either end half of it hangs past the track.
    float d = r.h * 1.6f;
    FillShape(f, Spec(Shape::Circle, d, d), s.handleColor, {n * r.w - d / 2, (r.h - d) / 2});
  }
}

void ScenePainter::RecordScrollBar(const ScrollBar& s, const Frame& f) {
  const RectTransform& r = s.Rect();
  FillShape(f, Spec(Shape::RoundedRect, r.w, r.h, r.w / 2), s.trackColor);
  // The handle is at least a twentieth of the bar's height. Value 0 puts it at the bottom and 1 at
  // the top: a bar 200 high with size 0.25 has a handle of 50, whose y goes from 0 to 150.
  float hh = std::clamp(s.Size(), 0.05f, 1.0f) * r.h;
  float y = std::clamp(s.Value(), 0.0f, 1.0f) * (r.h - hh);
  FillShape(f, Spec(Shape::RoundedRect, r.w, hh, r.w / 2), s.handleColor, {0, y});
}

// With a textLabel only the selection and caret are added here, in the label's frame; otherwise
// the field draws its text or placeholder as well. Caret() is used as a byte offset and must not
// exceed the text's length, or the substr that starts at it throws.
void ScenePainter::RecordTextInput(const TextInput& t, const Frame& f) {
  RecordImage(t, f, Color::White());
  const RectTransform& r = t.Rect();
  // At least two output pixels wide, so the caret stays visible at small scales.
  float caretW = std::max(2 / view_->Scale(), t.fontSize * 0.06f);
  if (t.textLabel) {
    if (!t.Focused() || !t.textLabel->IsShown()) return;
    // The caret after the label's text, in the label's own frame.
    const Label& l = *t.textLabel;
    Vec2 corners[4];
    l.WorldCorners(corners);
    Frame lf = f;
    lf.origin = corners[0];
    lf.degrees = l.WorldRotation();
    float rad = lf.degrees * std::numbers::pi_v<float> / 180;
    lf.cosA = std::cos(rad);
    lf.sinA = std::sin(rad);
    const RectTransform& lr = l.Rect();
    float tw = std::min(TextWidth(l.Face(), l.FontSize(), t.Text()), lr.w);
    float left = l.HAlignment() == HAlign::Left     ? 0
                 : l.HAlignment() == HAlign::Center ? (lr.w - tw) / 2
                                                    : lr.w - tw;
    float before =
        TextWidth(l.Face(), l.FontSize(), std::string_view(t.Text()).substr(0, t.Caret()));
    // Held to the shown width, so a caret beyond it stands at the text's right edge.
    float x = left + std::min(before, tw);
    float ch = l.FontSize();
    if (t.AllSelected())
      FillShape(lf, Spec(Shape::Rect, tw, ch), kSelection, {left, (lr.h - ch) / 2});
    FillShape(lf, Spec(Shape::Rect, caretW, ch), l.GetColor(), {x, (lr.h - ch) / 2});
    return;
  }
  float pad = t.fontSize * 0.3f;
  float inner = std::max(0.0f, r.w - 2 * pad);
  bool empty = t.Text().empty();
  const std::string& text = empty ? t.placeholder : t.Text();
  Color color = empty ? t.placeholderColor : t.textColor;
  int px = std::max(PixelSize(t.fontSize), 1);
  float th = fonts_.Height(FontFace::Sans, px) / view_->Scale();
  float tw = TextWidth(FontFace::Sans, t.fontSize, text);
  int crop = 0;
  // Cuts off the start so that the end stays in view: a width of 130 in a space of 100 at scale 2
  // crops 60 pixels. A placeholder is not cropped.
  if (!empty && tw > inner) crop = static_cast<int>(std::lround((tw - inner) * view_->Scale()));
  float top = (r.h + th) / 2;
  float drawn = DrawRun(text, FontFace::Sans, t.fontSize, color, {pad, top}, f, crop);
  if (t.Focused()) {
    // The drawn run ends at the text's end; the caret sits back by what follows it.
    float after =
        empty ? 0
              : TextWidth(FontFace::Sans, t.fontSize, std::string_view(t.Text()).substr(t.Caret()));
    // With 100 drawn and 30 after the caret it stands at pad + 70; a caret within the cropped part
    // is held at the left edge.
    float x = pad + std::max(0.0f, (empty ? 0 : drawn) - after);
    float y = (r.h - t.fontSize) / 2;
    if (t.AllSelected()) FillShape(f, Spec(Shape::Rect, drawn, t.fontSize), kSelection, {pad, y});
    FillShape(f, Spec(Shape::Rect, caretW, t.fontSize), t.textColor, {x, y});
  }
}

void ScenePainter::RecordDropdown(const Dropdown& d, const Frame& f) {
  RecordImage(d, f, Color::White());
  const RectTransform& r = d.Rect();
  const Color& box = d.GetColor();
  float luminance = 0.299f * box.r + 0.587f * box.g + 0.114f * box.b;
  // Ink that contrasts with the box: yellow (1, 1, 0) has 0.886 and gets black, blue (0, 0, 1) has
  // 0.114 and gets white.
  Color ink = luminance > 0.5f ? Color::Black() : Color::White();
  float size = r.h * 0.45f;
  float pad = size * 0.5f;
  // A value outside the options, such as -1, leaves the box and arrow without a word.
  if (d.value >= 0 && static_cast<std::size_t>(d.value) < d.options.size()) {
    int px = std::max(PixelSize(size), 1);
    float th = fonts_.Height(FontFace::Sans, px) / view_->Scale();
    DrawRun(d.options[static_cast<std::size_t>(d.value)], FontFace::Sans, size, ink,
            {pad, (r.h + th) / 2}, f);
  }
  // The down arrow at the right.
  float a = size * 0.6f;
  Vec2 c{r.w - pad - a / 2, r.h / 2};
  // y runs upwards, so the middle point, with the lowest y, is the tip.
  Mesh arrow{{{c.x - a / 2, c.y + a / 4}, ink},
             {{c.x, c.y - a / 4}, ink},
             {{c.x + a / 2, c.y + a / 4}, ink}};
  DrawMesh(f, arrow);
}

}  // namespace keldrim
