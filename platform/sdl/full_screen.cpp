/*
 * Switches the window in and out of desktop full screen and takes the switch back when the window
 * never grew. Toggle saves the windowed size and place, asks SDL and starts a countdown; Check,
 * called once a frame, compares SDL's size with the one X11 reports until they agree or the count
 * runs out. Leave restores the saved values on both paths, so they must be read before the
 * request.
 */
#include "platform/sdl/full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "platform/modules/module.h"
#include "platform/services/log.h"

namespace keldrim {

FullScreen::FullScreen(SDL_Window* window) : window_(window) {}

FullScreen::~FullScreen() = default;

void FullScreen::Toggle() {
  if (on_) {
    Leave();
    return;
  }
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  SDL_GetWindowPosition(window_, &windowX_, &windowY_);
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Log::Warning(std::string("cannot switch full screen: ") + SDL_GetError());
    return;
  }
  on_ = true;
  framesLeft_ = kCheckFrames;
}

void FullScreen::Leave() {
  on_ = false;
  framesLeft_ = 0;
  if (SDL_SetWindowFullscreen(window_, 0) != 0)
    Log::Warning(std::string("cannot leave full screen: ") + SDL_GetError());
  // The size and place from before: SDL may still hold the full-screen size.
  if (windowW_ > 0 && windowH_ > 0) SDL_SetWindowSize(window_, windowW_, windowH_);
  SDL_SetWindowPosition(window_, windowX_, windowY_);
}

bool FullScreen::Check() {
  if (framesLeft_ <= 0) return false;
  int realW = 0, realH = 0;
  if (!RealSize(realW, realH)) {
    framesLeft_ = 0;  // nothing to check against: SDL's word stands
    return false;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  // Agreement alone proves nothing while both still give the old windowed size, so the size must
  // also differ from the saved one.
  if (realW == w && realH == h && (w != windowW_ || h != windowH_)) {
    framesLeft_ = 0;  // the window manager made it full screen
    return false;
  }
  // Starting from 45, the first 44 unsettled calls return here and the 45th falls through to
  // Leave.
  if (--framesLeft_ > 0) return false;
  Log::Warning("full screen did not take (no window manager resized the window): back to " +
               std::to_string(windowW_) + "x" + std::to_string(windowH_));
  Leave();
  return true;
}

bool FullScreen::WindowedSize(int& width, int& height) const {
  if (on_) {
    width = windowW_;
    height = windowH_;
    return width > 0 && height > 0;
  }
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))
    return false;
  SDL_GetWindowSize(window_, &width, &height);
  return true;
}

bool FullScreen::RealSize(int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version field set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // Xlib is SDL's, loaded already; it is looked up rather than linked.
  if (!x11Tried_) {
    // Set before the load, so that a failed one is neither tried nor logged again.
    x11Tried_ = true;
    std::string error;
    x11_ = LoadedModule::OpenFile("libX11.so.6", &error);
    if (!x11_) Log::Info("full screen is not checked: " + error);
  }
  using GetAttributes = int(Display*, Window, XWindowAttributes*);
  auto* get = x11_ ? x11_->Function<GetAttributes>("XGetWindowAttributes") : nullptr;
  XWindowAttributes attributes{};
  if (!get || get(info.info.x11.display, info.info.x11.window, &attributes) == 0) return false;
  // Points, as SDL gives them on X11.
  width = attributes.width;
  height = attributes.height;
  return true;
#else
  (void)width;
  (void)height;
  return false;
#endif
}

}  // namespace keldrim
