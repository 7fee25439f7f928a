#pragma once
// F11's full screen for the window. Full screen is asked of the window manager; where
// there is none (a bare X server), SDL takes the request as done while the window keeps
// its size, and would draw a full-screen frame into the old window. So a request is
// checked against the window's real size for a while, and given up when the window
// manager never resized it. Leaving full screen always restores the windowed size, and
// only that size is ever reported for keeping.
#include <memory>

struct SDL_Window;

namespace keldrim {

class LoadedModule;

class FullScreen {
 public:
  // Frames (PollInput calls) a window manager has to carry a request out.
  static constexpr int kCheckFrames = 45;

  explicit FullScreen(SDL_Window* window);
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // Into full screen, or back to the window at the size and place it had.
  void Toggle();
  // Once a frame while a request is checked; true when it was given up and the window is
  // back (its size changed).
  bool Check();
  bool On() const { return on_; }
  // The size the window has, or had before full screen (screen points); false while it
  // is maximised.
  bool WindowedSize(int& width, int& height) const;

 private:
  void Leave();
  // The window's size as the windowing system has it; false where it cannot be read.
  bool RealSize(int& width, int& height);

  SDL_Window* window_;
  bool on_ = false;
  int windowW_ = 0, windowH_ = 0, windowX_ = 0, windowY_ = 0;
  int framesLeft_ = 0;  // > 0: the request is being checked
  std::unique_ptr<LoadedModule> x11_;
  bool x11Tried_ = false;
};

}  // namespace keldrim
