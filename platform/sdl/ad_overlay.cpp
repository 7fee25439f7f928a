/*
 * Draws the shown ads over the scene and takes the input that belongs to them. Update reads the
 * display into banners_ and card_ and sums them up in the key shown_. Draw then lays the parts out
 * again only if that key differs from laidOut_, and copies their textures to the output. Layout
 * works in two passes: the Draw* helpers record ops into the last part, then Render replays each
 * part into a texture. So Update must come before Draw and Bands, which use what it read, while
 * Handle asks the display afresh.
 */
#include "platform/sdl/ad_overlay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/draw/text_layout.h"
#include "platform/elements/label.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/render_target.h"

namespace keldrim {
namespace {

// Ad sizes are density-independent points of a 360-point-wide handset screen, which the
// canvas's width stands for.
constexpr float kCanvasPerPoint = Scene::kCanvasWidth / 360;

const Color kCardBack = Color::Rgb(14, 16, 20);
const Color kCardFace = Color::Rgb(30, 34, 42);
const Color kBannerFace = Color::Rgb(24, 27, 33);
const Color kInk = Color::Rgb(236, 238, 242);
const Color kMuted = Color::Rgb(168, 174, 186);
const Color kDark = Color::Rgb(16, 18, 22);
const Color kKeyIdle = Color::Rgb(70, 76, 88);

// The canvas has y going up and pixels have y going down, so the top-left pixel corner comes from
// (x, y + h). Edges are rounded first and the size is their difference, so rectangles that share a
// canvas edge share a pixel edge: edges at 10.4 and 20.6 give x 10 and width 11, where rounding
// the width alone would give 10.
SDL_Rect CanvasRect(const CanvasView& view, float x, float y, float w, float h) {
  Vec2 a = view.CanvasToPixel({x, y + h});
  Vec2 b = view.CanvasToPixel({x + w, y});
  int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
  return {x0, y0, static_cast<int>(std::lround(b.x)) - x0, static_cast<int>(std::lround(b.y)) - y0};
}

// Never below 1, so a tiny window still gives a usable font size or gap.
int Px(const CanvasView& view, float canvasUnits) {
  return std::max(1, static_cast<int>(std::lround(canvasUnits * view.Scale())));
}

// Adding a half before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps
// the cast within a byte.
std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

// Rounds up, so 0.2 still reads 1 and the count reaches 0 only when closableIn does.
int Countdown(double closableIn) { return static_cast<int>(std::ceil(closableIn)); }

}  // namespace

// Centred across the canvas and flush with its top or bottom edge; y 0 is the bottom.
SDL_Rect AdOverlay::BannerRect(const CanvasView& view, const ShownBanner& banner) {
  const float w = banner.size.width * kCanvasPerPoint, h = banner.size.height * kCanvasPerPoint;
  const float x = (view.CanvasWidth() - w) / 2;
  const float y = banner.position == AdPosition::Top ? view.CanvasHeight() - h : 0;
  return CanvasRect(view, x, y, w, h);
}

// Leaves 40 units to the right edge (340 - 300) and 50 to the top edge (170 - 120).
SDL_Rect AdOverlay::CloseKeyRect(const CanvasView& view) {
  return CanvasRect(view, view.CanvasWidth() - 340, view.CanvasHeight() - 170, 300, 120);
}

// The offsets repeat DrawCard's layout: the card starts at (80, 300) and the key lies 70 in from
// its sides and 80 above its bottom. Moving the card there means changing these numbers too.
SDL_Rect AdOverlay::ActionKeyRect(const CanvasView& view) {
  return CanvasRect(view, 80 + 70, 300 + 80, view.CanvasWidth() - 160 - 140, 140);
}

// Banners on the same edge overlap rather than stack, so the larger extent counts, not the sum.
// Each band runs from the output's edge, so it includes a bar between the output's edge and the
// canvas.
void AdOverlay::Bands(const CanvasView& view, int& top, int& bottom) const {
  top = bottom = 0;
  for (const ShownBanner& b : banners_) {
    const SDL_Rect r = BannerRect(view, b);
    if (b.position == AdPosition::Top)
      top = std::max(top, r.y + r.h);
    else
      bottom = std::max(bottom, view.OutputHeight() - r.y);
  }
}

// The key holds each ad's id, place and size and the card's countdown as a whole number, so a
// running countdown asks for a new drawing once per step and not every frame. For example, one
// 320x50 banner at the bottom with id "a" on a 1080x1920 output gives "b:a_320x50;@1080x1920".
bool AdOverlay::Update(const CanvasView& view) {
  banners_.clear();
  hasCard_ = false;
  shown_.clear();
  if (display_) {
    banners_ = display_->ShownBanners();
    hasCard_ = display_->ShownCard(card_);
  }
  for (const ShownBanner& b : banners_)
    shown_ += "b:" + b.card.id + (b.position == AdPosition::Top ? "^" : "_") +
              std::to_string(b.size.width) + "x" + std::to_string(b.size.height) + ";";
  if (hasCard_) shown_ += "i:" + card_.card.id + "/" + std::to_string(Countdown(card_.closableIn));
  // The output size is added only when something is shown, so an empty key keeps meaning that
  // nothing is.
  if (!shown_.empty())
    shown_ += "@" + std::to_string(view.OutputWidth()) + "x" + std::to_string(view.OutputHeight());
  return shown_ != drawn_;
}

// The textures belong to the renderer, which must still exist here.
AdOverlay::~AdOverlay() { FreeParts(); }

void AdOverlay::FreeParts() {
  for (Part& p : parts_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  parts_.clear();
}

// Clearing laidOut_ makes the next Draw with an ad shown lay everything out again. drawn_ stays as
// it is, so Update does not report a change because of a Reset; the caller has to call Draw
// itself.
void AdOverlay::Reset() {
  FreeParts();
  laidOut_.clear();
}

void AdOverlay::Draw(const CanvasView& view) {
  // From here on Update returns false until the key changes again, also after an ad has gone and
  // the key is empty.
  drawn_ = shown_;
  if (shown_.empty()) {
    Reset();  // nothing shown keeps nothing
    return;
  }
  if (laidOut_ != shown_) Layout(view);
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (const Part& p : parts_) {
    // A part without a texture is replayed at its own place in the output, which gives the same
    // picture at a higher cost.
    if (p.texture)
      SDL_RenderCopy(renderer_, p.texture, nullptr, &p.rect);
    else
      Replay(p, 0, 0);
  }
}

std::vector<SDL_Rect> AdOverlay::DrawnRects() const {
  std::vector<SDL_Rect> rects;
  if (drawn_.empty()) return rects;
  for (const Part& p : parts_) rects.push_back(p.rect);
  return rects;
}

// The card is recorded after the banners, so it is drawn over them.
void AdOverlay::Layout(const CanvasView& view) {
  laidOut_ = shown_;
  FreeParts();
  for (const ShownBanner& b : banners_) DrawBanner(view, b);
  if (hasCard_) DrawCard(view);
  for (Part& p : parts_) Render(p);
}

// Fill, ClipTo and Text append to parts_.back(), so a part must be begun before any of them is
// called.
void AdOverlay::BeginPart(const SDL_Rect& rect) { parts_.push_back({rect, {}, nullptr}); }

void AdOverlay::Render(Part& part) {
  // Leaving the texture null, here or when its creation fails, makes Draw replay the ops instead.
  if (part.rect.w <= 0 || part.rect.h <= 0) return;
  part.texture = CreateTargetTexture(renderer_, part.rect.w, part.rect.h);
  if (!part.texture) return;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, part.texture);
  // Ops hold output pixels; the negative offset moves the part's corner to the texture's origin.
  // In a part at (300, 1800), an op at (320, 1810) lands at (20, 10).
  Replay(part, -part.rect.x, -part.rect.y);
  SDL_SetRenderTarget(renderer_, previous);
}

void AdOverlay::Replay(const Part& part, int dx, int dy) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (const Op& op : part.ops) {
    const SDL_Rect r{op.rect.x + dx, op.rect.y + dy, op.rect.w, op.rect.h};
    switch (op.kind) {
      case Op::Fill:
        // Without blending and with alpha 255 a fill replaces what was there, which keeps the
        // parts opaque whatever alpha the colour has.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, Channel(op.color.r), Channel(op.color.g),
                               Channel(op.color.b), 255);
        SDL_RenderFillRect(renderer_, &r);
        break;
      case Op::Text:
        // The op keeps the string and not the texture, so the cache may have dropped the texture
        // since the layout.
        if (TextTexture tex = texts_.Get(op.text, op.face, op.px, op.color); tex.texture)
          SDL_RenderCopy(renderer_, tex.texture, nullptr, &r);
        break;
      case Op::Clip:
        SDL_RenderSetClipRect(renderer_, &r);
        break;
      case Op::Unclip:
        SDL_RenderSetClipRect(renderer_, nullptr);
        break;
    }
  }
  // A clip left set would cut off whatever is drawn next.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void AdOverlay::Fill(const SDL_Rect& r, Color c) {
  parts_.back().ops.push_back({Op::Fill, r, c, {}, {}, 0});
}

void AdOverlay::ClipTo(const SDL_Rect* r) {
  parts_.back().ops.push_back({r ? Op::Clip : Op::Unclip, r ? *r : SDL_Rect{}, {}, {}, {}, 0});
}

// Records nothing for an empty string. The returned width lets Wrapped place the next run right
// after this one.
int AdOverlay::Text(std::string_view text, FontFace face, int px, Color color, int x, int y) {
  if (text.empty()) return 0;
  const TextTexture tex = texts_.Get(text, face, px, color);
  parts_.back().ops.push_back({Op::Text, {x, y, tex.w, tex.h}, color, std::string(text), face, px});
  return tex.w;
}

// LayoutLine breaks the text into rows no wider than `width` as measured by the font library; each
// row is then recorded run by run from the left. The rows are one font height apart, and with no
// rows `top` comes back unchanged.
int AdOverlay::Wrapped(const std::string& text, FontFace face, int px, Color color, int x, int top,
                       int width) {
  std::vector<TextRow> rows;
  MeasureFn measure = [this, face](std::string_view t, float size) {
    return static_cast<float>(fonts_.Measure(face, static_cast<int>(size), t));
  };
  LayoutLine({TextRun{text, static_cast<float>(px)}}, static_cast<float>(width), true,
             static_cast<float>(px), measure, rows);
  const int step = fonts_.Height(face, px);
  for (const TextRow& row : rows) {
    int cx = x;
    for (const TextRun& run : row.runs) cx += Text(run.text, face, px, color, cx, top);
    top += step;
  }
  return top;
}

// All sizes derive from the banner's pixel height, so it looks alike at any scale. At 150 pixels
// the edge is 6, the padding 25, the badge 60x40, the action text 39, the headline 45 and the body
// 33.
void AdOverlay::DrawBanner(const CanvasView& view, const ShownBanner& banner) {
  const SDL_Rect r = BannerRect(view, banner);
  BeginPart(r);
  const Color accent = banner.card.accent;
  Fill(r, accent);
  const int edge = std::max(1, r.h / 25);
  const SDL_Rect face{r.x + edge, r.y + edge, r.w - 2 * edge, r.h - 2 * edge};
  Fill(face, kBannerFace);

  // The "Ad" mark, the two text lines, and the call to action at the right.
  const int pad = r.h / 6;
  const int badgePx = std::max(1, r.h / 5);
  const SDL_Rect badge{face.x + pad, face.y + pad, badgePx * 2, badgePx + badgePx / 3};
  Fill(badge, accent);
  Text("Ad", FontFace::SansBold, badgePx, kDark, badge.x + badgePx / 3, badge.y);

  const int actionPx = std::max(1, r.h * 26 / 100);
  // The key is as wide as its text plus padding, and the headline and body get what is left
  // between it and the badge.
  const int actionW = fonts_.Measure(FontFace::SansBold, actionPx, banner.card.action) + 2 * pad;
  const SDL_Rect action{face.x + face.w - pad - actionW, face.y + pad, actionW, face.h - 2 * pad};
  Fill(action, accent);
  Text(banner.card.action, FontFace::SansBold, actionPx, kDark, action.x + pad,
       action.y + (action.h - fonts_.Height(FontFace::SansBold, actionPx)) / 2);

  const int textX = badge.x + badge.w + pad;
  const int clipW = action.x - pad - textX;
  // A long action text can leave no room; the banner then goes without headline and body, and no
  // clip has been opened yet.
  if (clipW <= 0) return;
  const SDL_Rect clip{textX, face.y, clipW, face.h};
  // The two lines are not wrapped, so without the clip a long headline would run over the action
  // key.
  ClipTo(&clip);
  const int headPx = std::max(1, r.h * 30 / 100), bodyPx = std::max(1, r.h * 22 / 100);
  Text(banner.card.headline, FontFace::SansBold, headPx, kInk, textX, face.y + pad / 2);
  Text(banner.card.body, FontFace::Sans, bodyPx, kMuted, textX,
       face.y + pad / 2 + fonts_.Height(FontFace::SansBold, headPx));
  ClipTo(nullptr);
}

// The part spans the whole output, not just the canvas, so nothing of the scene stays visible
// around the card. CanvasRect takes units measured upwards, while the text positions below are
// pixels counted down from card.y.
void AdOverlay::DrawCard(const CanvasView& view) {
  const SDL_Rect window{0, 0, view.OutputWidth(), view.OutputHeight()};
  BeginPart(window);
  Fill(window, kCardBack);
  const AdCard& c = card_.card;
  const float cw = view.CanvasWidth(), ch = view.CanvasHeight();
  const SDL_Rect card = CanvasRect(view, 80, 300, cw - 160, ch - 600);
  Fill(card, kCardFace);
  Fill(CanvasRect(view, 80, ch - 300 - 28, cw - 160, 28), c.accent);

  const int pad = Px(view, 70);
  const int tagPx = Px(view, 34);
  Text("Advertisement", FontFace::Sans, tagPx, kMuted, card.x + pad, card.y + Px(view, 60));
  int y = card.y + Px(view, 180);
  // The body starts below however many rows the headline took.
  y = Wrapped(c.headline, FontFace::SansBold, Px(view, 96), kInk, card.x + pad, y,
              card.w - 2 * pad);
  y += Px(view, 50);
  Wrapped(c.body, FontFace::Sans, Px(view, 50), kMuted, card.x + pad, y, card.w - 2 * pad);

  const SDL_Rect action = ActionKeyRect(view);
  Fill(action, c.accent);
  const int actionPx = Px(view, 54);
  const int aw = fonts_.Measure(FontFace::SansBold, actionPx, c.action);
  Text(c.action, FontFace::SansBold, actionPx, kDark, action.x + (action.w - aw) / 2,
       action.y + (action.h - fonts_.Height(FontFace::SansBold, actionPx)) / 2);

  // The close key: a countdown first, then "Close".
  const SDL_Rect key = CloseKeyRect(view);
  const int left = Countdown(card_.closableIn);
  Fill(key, left > 0 ? kKeyIdle : kInk);
  const std::string label = left > 0 ? "Close in " + std::to_string(left) : "Close";
  const int keyPx = Px(view, 44);
  const int kw = fonts_.Measure(FontFace::SansBold, keyPx, label);
  Text(label, FontFace::SansBold, keyPx, left > 0 ? kMuted : kDark, key.x + (key.w - kw) / 2,
       key.y + (key.h - fonts_.Height(FontFace::SansBold, keyPx)) / 2);
}

// Right and bottom edges are excluded: x 10 with width 5 takes 10 up to but not including 15, and
// an empty rectangle is never hit.
bool AdOverlay::Hits(const SDL_Rect& r, Vec2 p) const {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.w && p.y < r.y + r.h;
}

void AdOverlay::CancelScenePress(Runtime& runtime) {
  // A press that began on the scene before the card came up ends nowhere, so it clicks
  // nothing under the card.
  if (runtime.PointerHeld()) runtime.PostPointer(Runtime::PointerAction::Up, {-1e6f, -1e6f});
}

// The display is asked again on each event, so an ad that has gone since the last Update takes no
// input.
bool AdOverlay::Handle(const SDL_Event& e, SDL_Window* window, const CanvasView& view,
                       Runtime& runtime) {
  if (!display_) return false;
  // Output pixels of the event's point; false for events without one.
  auto where = [&](Vec2& out) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    // Mouse events come in window units, which on a high-density screen are larger than output
    // pixels: an 800-wide window with a 1600-wide output gives a factor of 2. The lower bound of 1
    // avoids a division by zero.
    Vec2 pointPx{view.OutputWidth() / static_cast<float>(std::max(ww, 1)),
                 view.OutputHeight() / static_cast<float>(std::max(wh, 1))};
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL also reports touches as mouse events under this id; the finger event already gives
        // the point.
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        out = {e.button.x * pointPx.x, e.button.y * pointPx.y};
        return true;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
        // SDL gives finger positions as fractions of the window, so they scale by the output size
        // directly.
        out = {e.tfinger.x * view.OutputWidth(), e.tfinger.y * view.OutputHeight()};
        return true;
      default:
        return false;
    }
  };
  const bool down = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN;
  const bool up = e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP;
  ShownInterstitial shown;
  if (display_->ShownCard(shown)) {
    const bool pointer = e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION ||
                         e.type == SDL_MOUSEWHEEL || down || up;
    const bool escape = e.type == SDL_KEYDOWN &&
                        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK);
    // Typing would reach a field under the card; shortcuts (with Ctrl, Alt or the system
    // key, or a function key) stay the app's.
    const bool shortcut = (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
                          ((e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0 ||
                           (e.key.keysym.sym >= SDLK_F1 && e.key.keysym.sym <= SDLK_F12));
    const bool typing = e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING ||
                        ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && !shortcut);
    // Window events and shortcuts pass on to the app even under a card. Escape held with Ctrl
    // counts as a shortcut and so does not close it.
    if (!pointer && !typing) return false;
    if (pointer) CancelScenePress(runtime);
    Vec2 p;
    const bool located = up && where(p);
    // The countdown is not checked here, so turning down an early close is up to the display.
    if (escape || (located && Hits(CloseKeyRect(view), p)))
      display_->CloseInterstitial();
    else if (located && Hits(ActionKeyRect(view), p))
      display_->OpenInterstitial();
    // A banner press begun before the card came up is dropped, so its release cannot open the
    // banner later.
    pressOnBanner_ = false;
    return true;
  }
  Vec2 p;
  if (down && where(p)) {
    for (const ShownBanner& b : display_->ShownBanners())
      if (Hits(BannerRect(view, b), p)) {
        // Kept by position, as the banner list is fetched anew at the release.
        pressedBanner_ = b.position;
        return pressOnBanner_ = true;
      }
    return false;
  }
  if (up && pressOnBanner_) {
    pressOnBanner_ = false;
    if (where(p))
      for (const ShownBanner& b : display_->ShownBanners())
        if (b.position == pressedBanner_ && Hits(BannerRect(view, b), p))
          display_->OpenBanner(b.position);
    // Taken even when released off the banner, since the scene never got the press.
    return true;
  }
  return false;
}

}  // namespace keldrim
