/*
 * Keeps the screen awake and passes URLs to the system through SDL, checking the scheme first.
 */
#include "platform/sdl/sdl_shell.h"

#include <SDL.h>

#include <cctype>
#include <string>

#include "platform/services/log.h"

namespace keldrim {

bool HasOpenableScheme(std::string_view url) {
  // The scheme is what precedes the first "://", so "mailto:x" has none and is refused.
  std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 can give.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "https" || scheme == "http" || scheme == "file";
}

void SdlShell::KeepScreenOn() { SDL_DisableScreenSaver(); }

bool SdlShell::OpenUrl(const std::string& url) {
  if (!HasOpenableScheme(url)) {
    Log::Warning("not opening '" + url + "': only http, https and file addresses are opened");
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning("cannot open " + url + ": " + SDL_GetError());
    return false;
  }
  Log::Info("handed " + url + " to the system's URL opener");
  return true;
}

}  // namespace keldrim
