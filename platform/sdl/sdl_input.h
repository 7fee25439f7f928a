#pragma once
// Turns SDL's mouse, touch, wheel, text and key events into runtime input in canvas
// coordinates. Touch drives the same single pointer as the mouse; the mouse events SDL
// synthesises from touch are ignored so that a tap counts once.
#include <cstdint>

#include "platform/draw/canvas_view.h"
#include "platform/runtime/runtime.h"

union SDL_Event;
struct SDL_Window;

namespace keldrim {

class SdlInput {
 public:
  // Handles the input events among SDL's; false for events that are not input.
  bool Handle(const SDL_Event& event, SDL_Window* window, const CanvasView& view, Runtime& runtime);

 private:
  Vec2 last_;
  bool fingerDown_ = false;
  std::int64_t finger_ = 0;
};

}  // namespace keldrim
