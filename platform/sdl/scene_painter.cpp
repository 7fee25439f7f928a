#include "platform/sdl/scene_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace keldrim {
namespace {

std::vector<SDL_Vertex> gVertices;  // reused between meshes; drawing is single-threaded

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

Color Tinted(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

constexpr Color kHoverTint{0.96f, 0.96f, 0.96f, 1};

}  // namespace

void ScenePainter::Paint(const Scene& scene, const CanvasView& view) {
  view_ = &view;
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  Vec2 topLeft = view.CanvasToPixel({0, view.CanvasHeight()});
  Vec2 bottomRight = view.CanvasToPixel({view.CanvasWidth(), 0});
  SDL_Rect canvas{static_cast<int>(std::lround(topLeft.x)),
                  static_cast<int>(std::lround(topLeft.y)),
                  static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                  static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
  SDL_RenderSetClipRect(renderer_, &canvas);
  const Color& bg = scene.background;
  SDL_SetRenderDrawColor(renderer_, Channel(bg.r), Channel(bg.g), Channel(bg.b), 255);
  SDL_RenderFillRect(renderer_, &canvas);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  PaintTree(scene.Root());
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void ScenePainter::PaintTree(const Element& e) {
  if (!e.IsShownSelf()) return;
  Vec2 corners[4];
  e.WorldCorners(corners);
  Frame f;
  f.origin = corners[0];
  f.degrees = e.WorldRotation();
  float rad = f.degrees * std::numbers::pi_v<float> / 180;
  f.cosA = std::cos(rad);
  f.sinA = std::sin(rad);
  PaintElement(e, f);
  for (const auto& child : e.Children()) PaintTree(*child);
}

void ScenePainter::PaintElement(const Element& e, const Frame& f) {
  switch (e.Kind()) {
    case ElementKind::Image:
    case ElementKind::FillImage:
      PaintImage(static_cast<const Image&>(e), f, Color::White());
      break;
    case ElementKind::Button: {
      const auto& b = static_cast<const Button&>(e);
      Color tint = !b.Interactable() ? b.disabledTint
                   : b.Pressed()     ? b.pressedTint
                   : b.Hovered()     ? kHoverTint
                                     : Color::White();
      PaintImage(b, f, tint);
      break;
    }
    case ElementKind::Label:
      PaintLabel(static_cast<const Label&>(e), f);
      break;
    case ElementKind::Slider:
      PaintSlider(static_cast<const Slider&>(e), f);
      break;
    case ElementKind::ScrollBar:
      PaintScrollBar(static_cast<const ScrollBar&>(e), f);
      break;
    case ElementKind::TextInput:
      PaintTextInput(static_cast<const TextInput&>(e), f);
      break;
    case ElementKind::Dropdown:
      PaintDropdown(static_cast<const Dropdown&>(e), f);
      break;
    default:  // containers and non-visual kinds
      break;
  }
}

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

void ScenePainter::DrawMesh(const Frame& f, const Mesh& mesh, Vec2 offset) {
  if (mesh.empty()) return;
  // SDL's software renderer takes two consecutive single-coloured triangles that share an
  // edge for a rectangle when they line up with the axes, and then fills their bounding
  // box, which is wrong for some (the halves of a square turned by 45 degrees). Drawing
  // every other triangle first, then an empty one far off, then the rest, leaves no two
  // neighbours sharing an edge.
  std::size_t triangles = mesh.size() / 3;
  gVertices.resize((triangles + 1) * 3);
  auto put = [&](std::size_t slot, const MeshVertex& m) {
    Vec2 p = view_->CanvasToPixel(f.ToCanvas(m.pos + offset));
    gVertices[slot] = {
        {p.x, p.y},
        {Channel(m.color.r), Channel(m.color.g), Channel(m.color.b), Channel(m.color.a)},
        {0, 0}};
  };
  std::size_t slot = 0;
  for (int parity = 0; parity < 2; ++parity) {
    for (std::size_t t = parity; t < triangles; t += 2)
      for (int k = 0; k < 3; ++k) put(slot++, mesh[t * 3 + k]);
    if (parity == 0)
      for (int k = 0; k < 3; ++k) gVertices[slot++] = {{-64.0f - k, -64.0f}, {0, 0, 0, 0}, {0, 0}};
  }
  SDL_RenderGeometry(renderer_, nullptr, gVertices.data(), static_cast<int>(slot), nullptr, 0);
}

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
    int row1 = std::min(outH - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (row1 < row0) continue;
    std::size_t rows = static_cast<std::size_t>(row1 - row0 + 1);
    left_.assign(rows, 1e30f);
    right_.assign(rows, -1e30f);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      Vec2 a = pixels_[i], b = pixels_[(i + 1) % pixels_.size()];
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
  bool opaque = color.a >= 1;
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, Channel(color.r), Channel(color.g), Channel(color.b),
                         Channel(color.a));
  SDL_RenderFillRects(renderer_, spans_.data(), static_cast<int>(spans_.size()));
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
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
    SliceInteriors(parts, color, parts.edges);
  }
  DrawMesh(f, parts.edges, offset);
  // Drawn apart: DrawMesh reorders triangles, which must not mix layers that overlap.
  if (extra) DrawMesh(f, *extra, offset);
}

void ScenePainter::FillShape(const Frame& f, const ShapeSpec& spec, Color color, Vec2 offset) {
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  DrawParts(f, parts, color, nullptr, offset);
}

void ScenePainter::PaintImage(const Image& img, const Frame& f, Color tint) {
  const RectTransform& r = img.Rect();
  ShapeSpec spec = Spec(img.GetShape(), r.w, r.h, img.CornerRadius(), img.RingThickness());
  Color color = Tinted(img.GetColor(), tint);
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  if (img.Kind() == ElementKind::FillImage) {
    const auto& fill = static_cast<const FillImage&>(img);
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

float ScenePainter::TextWidth(FontFace face, float size, std::string_view text) {
  int px = PixelSize(size);
  if (px < 1) return 0;
  return fonts_.Measure(face, px, text) / view_->Scale();
}

MeasureFn ScenePainter::Measurer(FontFace face) {
  return [this, face](std::string_view text, float size) { return TextWidth(face, size, text); };
}

float ScenePainter::DrawRun(std::string_view text, FontFace face, float size, Color color,
                            Vec2 topLeft, const Frame& f, int cropLeft) {
  int px = PixelSize(size);
  if (px < 1 || text.empty()) return 0;
  TextTexture tex = texts_.Get(text, face, px, color);
  float scale = view_->Scale();
  if (!tex.texture) return tex.w / scale;
  cropLeft = std::clamp(cropLeft, 0, tex.w);
  int shownW = tex.w - cropLeft;
  float tw = shownW / scale, th = tex.h / scale;
  Vec2 centre = view_->CanvasToPixel(f.ToCanvas({topLeft.x + tw / 2, topLeft.y - th / 2}));
  SDL_Rect src{cropLeft, 0, shownW, tex.h};
  if (f.degrees == 0) {
    // Whole pixels keep unrotated text crisp.
    SDL_Rect dst{static_cast<int>(std::lround(centre.x - shownW / 2.0f)),
                 static_cast<int>(std::lround(centre.y - tex.h / 2.0f)), shownW, tex.h};
    SDL_RenderCopy(renderer_, tex.texture, &src, &dst);
  } else {
    SDL_FRect dst{centre.x - shownW / 2.0f, centre.y - tex.h / 2.0f, static_cast<float>(shownW),
                  static_cast<float>(tex.h)};
    SDL_RenderCopyExF(renderer_, tex.texture, &src, &dst, -f.degrees, nullptr, SDL_FLIP_NONE);
  }
  return tw;
}

void ScenePainter::DrawRows(const std::vector<TextRow>& rows, FontFace face, Color color,
                            float lineSpacing, Vec2 origin, float w, float h, HAlign ha, VAlign va,
                            const Frame& f) {
  float scale = view_->Scale();
  float total = 0;
  for (const TextRow& row : rows) total += row.maxSize * lineSpacing;
  float top = va == VAlign::Top ? h : va == VAlign::Middle ? (h + total) / 2 : total;
  top += origin.y;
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
    float baseline = rowTop - (rowH - maxHeight) / 2 - maxAscent;
    float x = origin.x + (ha == HAlign::Left     ? 0
                          : ha == HAlign::Center ? (w - row.width) / 2
                                                 : w - row.width);
    for (const TextRun& run : row.runs) {
      int px = std::max(PixelSize(run.size), 1);
      float runTop = baseline + fonts_.Ascent(face, px) / scale;
      x += DrawRun(run.text, face, run.size, color, {x, runTop}, f);
    }
  }
}

bool ScenePainter::LabelRows(const Label& label, std::vector<TextRow>& rows) {
  rows.clear();
  const RectTransform& r = label.Rect();
  MeasureFn measure = Measurer(label.Face());
  float size = label.FontSize();
  const ScrollBar* bar = label.Scroll();
  std::size_t n = label.LineCount();
  float rowH = std::max(size * label.LineSpacing(), 1e-3f);
  std::size_t visible = std::max<std::size_t>(1, static_cast<std::size_t>(r.h / rowH));
  if (!bar || n <= visible) {
    for (const auto& line : ParseRuns(label.Text(), size, label.RichText()))
      LayoutLine(line, r.w, label.Wrap(), size, measure, rows);
    return false;
  }
  // Only the lines the bar selects are parsed and wrapped (value 0: the end of the text).
  std::size_t maxFirst = n - visible;
  double from = (1.0 - std::clamp(bar->Value(), 0.0f, 1.0f)) * static_cast<double>(maxFirst);
  std::size_t first = std::min(maxFirst, static_cast<std::size_t>(std::llround(from)));
  auto layout = [&](std::size_t i, std::vector<TextRow>& out) {
    for (const auto& line : ParseRuns(label.Line(i), size, label.RichText()))
      LayoutLine(line, r.w, label.Wrap(), size, measure, out);
  };
  if (first == maxFirst) {
    // At the end: fill upwards from the last line so that it stays in view when wrapped.
    std::vector<TextRow> line;
    for (std::size_t i = n; i-- > 0 && rows.size() < visible;) {
      line.clear();
      layout(i, line);
      rows.insert(rows.begin(), std::make_move_iterator(line.begin()),
                  std::make_move_iterator(line.end()));
    }
    if (rows.size() > visible) rows.erase(rows.begin(), rows.end() - visible);
  } else {
    for (std::size_t i = first; i < n && rows.size() < visible; ++i) layout(i, rows);
    if (rows.size() > visible) rows.resize(visible);
  }
  return true;
}

void ScenePainter::PaintLabel(const Label& label, const Frame& f) {
  if (label.GetColor().a <= 0 || label.Text().empty()) return;
  // A scrolled view fills the rectangle from its top edge.
  bool scrolled = LabelRows(label, rows_);
  const RectTransform& r = label.Rect();
  VAlign va = scrolled ? VAlign::Top : label.VAlignment();
  DrawRows(rows_, label.Face(), label.GetColor(), label.LineSpacing(), {0, 0}, r.w, r.h,
           label.HAlignment(), va, f);
}

// ---- controls ----

void ScenePainter::PaintSlider(const Slider& s, const Frame& f) {
  const RectTransform& r = s.Rect();
  ShapeSpec track = Spec(Shape::RoundedRect, r.w, r.h, r.h / 2);
  FillShape(f, track, s.background);
  float n = std::clamp(s.Normalized(), 0.0f, 1.0f);
  ShapeParts fill;
  AppendShapeParts(track, s.fillColor, fill);
  ClipPartsToFill(fill, r.w, r.h, FillMethod::Horizontal, n, 0, true);
  DrawParts(f, fill, s.fillColor, nullptr);
  if (s.interactable) {
    float d = r.h * 1.6f;
    FillShape(f, Spec(Shape::Circle, d, d), s.handleColor, {n * r.w - d / 2, (r.h - d) / 2});
  }
}

void ScenePainter::PaintScrollBar(const ScrollBar& s, const Frame& f) {
  const RectTransform& r = s.Rect();
  FillShape(f, Spec(Shape::RoundedRect, r.w, r.h, r.w / 2), s.trackColor);
  float hh = std::clamp(s.Size(), 0.05f, 1.0f) * r.h;
  float y = std::clamp(s.Value(), 0.0f, 1.0f) * (r.h - hh);
  FillShape(f, Spec(Shape::RoundedRect, r.w, hh, r.w / 2), s.handleColor, {0, y});
}

void ScenePainter::PaintTextInput(const TextInput& t, const Frame& f) {
  PaintImage(t, f, Color::White());
  const RectTransform& r = t.Rect();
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
    float x = l.HAlignment() == HAlign::Left     ? tw
              : l.HAlignment() == HAlign::Center ? (lr.w + tw) / 2
                                                 : lr.w;
    float ch = l.FontSize();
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
  if (!empty && tw > inner) crop = static_cast<int>(std::lround((tw - inner) * view_->Scale()));
  float top = (r.h + th) / 2;
  float drawn = DrawRun(text, FontFace::Sans, t.fontSize, color, {pad, top}, f, crop);
  if (t.Focused()) {
    float x = pad + (empty ? 0 : drawn);
    FillShape(f, Spec(Shape::Rect, caretW, t.fontSize), t.textColor, {x, (r.h - t.fontSize) / 2});
  }
}

void ScenePainter::PaintDropdown(const Dropdown& d, const Frame& f) {
  PaintImage(d, f, Color::White());
  const RectTransform& r = d.Rect();
  const Color& box = d.GetColor();
  float luminance = 0.299f * box.r + 0.587f * box.g + 0.114f * box.b;
  Color ink = luminance > 0.5f ? Color::Black() : Color::White();
  float size = r.h * 0.45f;
  float pad = size * 0.5f;
  if (d.value >= 0 && static_cast<std::size_t>(d.value) < d.options.size()) {
    int px = std::max(PixelSize(size), 1);
    float th = fonts_.Height(FontFace::Sans, px) / view_->Scale();
    DrawRun(d.options[static_cast<std::size_t>(d.value)], FontFace::Sans, size, ink,
            {pad, (r.h + th) / 2}, f);
  }
  // The down arrow at the right.
  float a = size * 0.6f;
  Vec2 c{r.w - pad - a / 2, r.h / 2};
  Mesh arrow{{{c.x - a / 2, c.y + a / 4}, ink},
             {{c.x, c.y - a / 4}, ink},
             {{c.x + a / 2, c.y + a / 4}, ink}};
  DrawMesh(f, arrow);
}

}  // namespace keldrim
