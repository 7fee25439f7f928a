#pragma once
// For tests of the real window: presses and typing sent as SDL events, each followed by a
// frame, and screenshots.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/runtime/element.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/app/main_scene_rig.h"

namespace keldrim::test {

// Writes the last drawn frame to `dir`/`name`; with KELDRIM_KEEP_SCREENSHOTS set, keeps a
// copy there for a person to look at.
inline void SaveShot(SdlBackend& backend, const std::filesystem::path& dir,
                     const std::string& name) {
  std::string error;
  const std::string path = (dir / name).string();
  ASSERT_TRUE(backend.SavePng(path, &error)) << error;
  ASSERT_GT(std::filesystem::file_size(path), 1000u);
  if (const char* keep = std::getenv("KELDRIM_KEEP_SCREENSHOTS"))
    std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                               std::filesystem::copy_options::overwrite_existing);
}

class WindowInput {
 public:
  virtual ~WindowInput() = default;

 protected:
  virtual SdlBackend& Window() = 0;
  // Polls the window, runs one frame and draws.
  virtual void Frame() = 0;

  void PushMouse(Uint32 type, Vec2 canvas) {
    int x = 0, y = 0;
    Window().CanvasToWindow(canvas, x, y);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      held = type == SDL_MOUSEBUTTONDOWN;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void ClickAt(Vec2 canvas) {
    PushMouse(SDL_MOUSEMOTION, canvas);
    PushMouse(SDL_MOUSEBUTTONDOWN, canvas);
    PushMouse(SDL_MOUSEBUTTONUP, canvas);
    Frame();
  }
  void Click(const Element& element) { ClickAt(CentreOf(element)); }
  void Type(const std::string& text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Frame();
  }

  bool held = false;
};

}  // namespace keldrim::test
