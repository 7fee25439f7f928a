/*
 * Translates SDL events one at a time into pointer, wheel, text and key posts on the runtime.
 * Mouse and finger events meet in one lambda that converts the window point to canvas space and
 * keeps it in last_, which wheel events then reuse as their position. fingerDown_ and finger_ tie
 * the pointer to one finger from its press to its release.
 */
#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <optional>

namespace keldrim {
namespace {

// Keys without a mapping give nullopt, so Handle posts nothing for them yet still reports the
// event as input.
std::optional<Element::Key> MapKey(const SDL_Keysym& keysym) {
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  switch (keysym.sym) {
    case SDLK_a:
      // Without Ctrl this key is no command: its character arrives through SDL_TEXTINPUT instead.
      if (ctrl) return Element::Key::SelectAll;
      return std::nullopt;
    case SDLK_DELETE:
      return Element::Key::Delete;
    case SDLK_LEFT:
      return Element::Key::Left;
    case SDLK_RIGHT:
      return Element::Key::Right;
    case SDLK_BACKSPACE:
      return Element::Key::Backspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Element::Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Element::Key::Escape;
    case SDLK_UP:
      return Element::Key::Up;
    case SDLK_DOWN:
      return Element::Key::Down;
    case SDLK_PAGEUP:
      return Element::Key::PageUp;
    case SDLK_PAGEDOWN:
      return Element::Key::PageDown;
    case SDLK_HOME:
      return Element::Key::Home;
    case SDLK_END:
      return Element::Key::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool SdlInput::Handle(const SDL_Event& e, SDL_Window* window, const CanvasView& view,
                      Runtime& runtime) {
  using Action = Runtime::PointerAction;
  auto pointer = [&](Action action, Vec2 windowPoint) {
    last_ = view.WindowToCanvas(windowPoint);
    if (action != Action::Move) runtime.PostPointer(Action::Move, last_);  // enter before press
    runtime.PostPointer(action, last_);
  };
  // SDL gives finger positions as fractions of the window, so 0.5 in a window 800 wide becomes
  // 400, in the same units as mouse coordinates.
  auto fingerPoint = [&](const SDL_TouchFingerEvent& t) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return Vec2{t.x * w, t.y * h};
  };
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      pointer(Action::Move, {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      pointer(e.type == SDL_MOUSEBUTTONDOWN ? Action::Down : Action::Up,
              {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      return true;
    case SDL_FINGERDOWN:
      if (fingerDown_) return true;  // one pointer: later fingers are ignored
      fingerDown_ = true;
      finger_ = e.tfinger.fingerId;
      pointer(Action::Down, fingerPoint(e.tfinger));
      return true;
    case SDL_FINGERMOTION:
      if (fingerDown_ && e.tfinger.fingerId == finger_)
        pointer(Action::Move, fingerPoint(e.tfinger));
      return true;
    case SDL_FINGERUP:
      // Only the finger that made the press may release it. Once fingerDown_ is cleared the next
      // finger to touch down takes over, while those already resting stay ignored.
      if (!fingerDown_ || e.tfinger.fingerId != finger_) return true;
      fingerDown_ = false;
      pointer(Action::Up, fingerPoint(e.tfinger));
      return true;
    case SDL_MOUSEWHEEL: {
      float amount = e.wheel.preciseY;
      // A flipped wheel reports the opposite sign, so 1.5 becomes -1.5 and the runtime sees one
      // sign convention.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
      if (amount != 0) runtime.PostWheel(last_, amount);
      return true;
    }
    case SDL_TEXTINPUT:
      runtime.PostText(e.text.text);
      return true;
    case SDL_KEYDOWN:
      if (auto key = MapKey(e.key.keysym)) runtime.PostKey(*key);
      return true;
    default:
      return false;
  }
}

}  // namespace keldrim
