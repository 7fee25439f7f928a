#include "platform/sdl/sdl_shell.h"

#include <SDL.h>

#include "platform/services/log.h"

namespace keldrim {

void SdlShell::KeepScreenOn() { SDL_DisableScreenSaver(); }

bool SdlShell::OpenUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 &&
      url.rfind("file://", 0) != 0) {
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
