#pragma once
// Draws what an ad SDK has on screen above every scene element: an interstitial as a
// full-window card whose close key works once its countdown has run out, and banners
// at the top or bottom of the canvas, scaled with it. The window keeps the banners'
// bands free of the scene (Bands), so nothing of the panel is under one. While an
// interstitial is shown it takes the pointer and the typing (Escape is its close key;
// its call to action opens it); a press that starts on a banner is the banner's too, and
// released on it opens the banner.
//
// Everything it draws is opaque, so drawing it again over itself gives the same pixels;
// when what it shows changes, the caller must restore the frame under it first.
#include <SDL_rect.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/elements/label.h"
#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/text_cache.h"
#include "platform/services/ads.h"

union SDL_Event;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace keldrim {

class AdOverlay {
 public:
  AdOverlay(SDL_Renderer* renderer, FontLibrary& fonts, TextCache& texts)
      : renderer_(renderer), fonts_(fonts), texts_(texts) {}
  ~AdOverlay();
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  void SetDisplay(AdDisplay* display) { display_ = display; }
  // Reads what the SDK shows now; true when that differs from what was last drawn.
  bool Update(const CanvasView& view);
  void Draw(const CanvasView& view);
  // The output pixels the last Draw covered; each part is opaque, so a draw replaces them.
  std::vector<SDL_Rect> DrawnRects() const;
  // Render targets were lost: everything is laid out and rendered again.
  void Reset();
  // True when the event was the ads' and must not reach the scene.
  bool Handle(const SDL_Event& event, SDL_Window* window, const CanvasView& view, Runtime& runtime);

  // The output pixels from the top and from the bottom that the banners read at the last
  // Update take, as edges of `view`'s canvas scaled to the whole output (0: none).
  void Bands(const CanvasView& view, int& top, int& bottom) const;

  // Where the parts are drawn, in output pixels (for tests that click or look there).
  static SDL_Rect BannerRect(const CanvasView& view, const ShownBanner& banner);
  static SDL_Rect CloseKeyRect(const CanvasView& view);
  static SDL_Rect ActionKeyRect(const CanvasView& view);

 private:
  // Each part (a banner, the card) is laid out and rendered into a texture of its own
  // once per change of what is shown; a draw copies the textures. Drawing the parts
  // afresh every frame would measure and blend their text each time.
  struct Op {
    enum Kind { Fill, Text, Clip, Unclip } kind;
    SDL_Rect rect{};
    Color color;
    std::string text;
    FontFace face = FontFace::Sans;
    int px = 0;
  };
  struct Part {
    SDL_Rect rect{};
    std::vector<Op> ops;
    SDL_Texture* texture = nullptr;  // null: the ops are drawn straight to the output
  };
  void Layout(const CanvasView& view);
  void BeginPart(const SDL_Rect& rect);
  void Render(Part& part);
  void Replay(const Part& part, int dx, int dy);
  void FreeParts();
  void DrawBanner(const CanvasView& view, const ShownBanner& banner);
  void DrawCard(const CanvasView& view);
  void Fill(const SDL_Rect& r, Color c);
  void ClipTo(const SDL_Rect* r);
  // One line of text with its top-left at (x, y) pixels; returns its width.
  int Text(std::string_view text, FontFace face, int px, Color color, int x, int y);
  // Word-wrapped rows from `top`; returns the y below the last row.
  int Wrapped(const std::string& text, FontFace face, int px, Color color, int x, int top,
              int width);
  bool Hits(const SDL_Rect& r, Vec2 pixel) const;
  void CancelScenePress(Runtime& runtime);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  TextCache& texts_;
  AdDisplay* display_ = nullptr;
  std::vector<ShownBanner> banners_;
  bool hasCard_ = false;
  ShownInterstitial card_;
  std::string shown_, drawn_;  // what is on screen, as a key
  std::string laidOut_;
  std::vector<Part> parts_;
  bool pressOnBanner_ = false;
  AdPosition pressedBanner_ = AdPosition::Top;
};

}  // namespace keldrim
