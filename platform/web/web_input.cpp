// What the phone's keyboard types into the page's hidden text field (page.js) arrives here
// and goes to the app as SDL's own text and key events.
#include <SDL.h>

#include <cstring>

#include "platform/web/web_page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define KELDRIM_WEB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define KELDRIM_WEB_EXPORT extern "C"
#endif

// UTF-8 text, cut into SDL's text events (each holds at most 31 bytes, whole characters).
KELDRIM_WEB_EXPORT void keldrim_web_text(const char* utf8) {
  if (!utf8) return;
  const std::size_t size = std::strlen(utf8);
  std::size_t at = 0;
  while (at < size) {
    std::size_t take = size - at < 31 ? size - at : 31;
    while (take > 0 && at + take < size &&
           (static_cast<unsigned char>(utf8[at + take]) & 0xC0) == 0x80)
      --take;
    if (take == 0) break;
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = 1;
    std::memcpy(e.text.text, utf8 + at, take);
    e.text.text[take] = '\0';
    SDL_PushEvent(&e);
    at += take;
  }
}

// 1: Backspace, 2: Enter, as a key press and release.
KELDRIM_WEB_EXPORT void keldrim_web_key(int which) {
  const SDL_Keycode sym = which == 1 ? SDLK_BACKSPACE : SDLK_RETURN;
  const SDL_Scancode code = which == 1 ? SDL_SCANCODE_BACKSPACE : SDL_SCANCODE_RETURN;
  for (Uint32 type : {static_cast<Uint32>(SDL_KEYDOWN), static_cast<Uint32>(SDL_KEYUP)}) {
    SDL_Event e{};
    e.key.type = type;
    e.key.windowID = 1;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }
}

namespace keldrim::web {

void ResizeWindow(int width, int height) {
  // The app has one window; SDL numbers it 1.
  if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_SetWindowSize(window, width, height);
  FitCanvas(width, height);
}

}  // namespace keldrim::web
