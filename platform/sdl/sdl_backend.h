#pragma once
// The SDL video and input backend: a resizable portrait window that scales the fixed
// canvas, draws the runtime's current scene when it changed, and turns SDL's events into
// runtime input. This header stays free of SDL's own headers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/geometry.h"
#include "platform/runtime/runtime.h"
#include "platform/services/ads.h"

namespace keldrim {

struct SdlOptions {
  int width = 450;  // window size in screen points (9:16)
  int height = 800;
  std::string title = "KELDRIM ITC";
  bool night = false;  // the night tint from the first frame
};

class SdlBackend {
 public:
  // Initialises SDL video, opens the window and the software renderer, loads the fonts.
  // Null (and *error set, e.g. naming a missing font package) when that fails.
  static std::unique_ptr<SdlBackend> Create(const SdlOptions& options, std::string* error);
  virtual ~SdlBackend() = default;

  // Delivers pending SDL events to the runtime; false once the window was closed.
  virtual bool PollInput(Runtime& runtime) = 0;
  // Draws the current scene if it changed since the last draw (or `force`) and presents.
  // Only the parts whose drawing changed are drawn again; `force` draws every pixel
  // afresh. True when it drew.
  virtual bool DrawIfNeeded(Runtime& runtime, bool force = false) = 0;
  // Runs `hook` once, right after the first frame is presented: work that can wait until
  // the window shows (opening the audio device).
  virtual void AfterFirstPresent(std::function<void()> hook) = 0;
  // Runs `hook` in every frame of Run, right after the runtime's frame (so it sees the
  // sounds the frame started) and before drawing: the audio device's standby check.
  virtual void EachFrame(std::function<void(Runtime&)> hook) = 0;
  // The last drawn frame as RGBA bytes, row by row from the top.
  virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;
  virtual bool SavePng(const std::string& path, std::string* error) = 0;
  // Canvas point (origin bottom-left, y up) <-> window pixel (origin top-left), through
  // the current logical scaling; for tests that push SDL events.
  virtual void CanvasToWindow(Vec2 canvas, int& x, int& y) const = 0;
  virtual Vec2 WindowToCanvas(int x, int y) const = 0;
  // The ads to draw above the scene (null: none); the display must outlive the backend
  // or be unset first.
  virtual void SetAdDisplay(AdDisplay* display) = 0;
  // The night panel: everything drawn from now on in dim red on black (night_tint.h).
  virtual void SetNight(bool on) = 0;
  // The window's size in screen points, the windowed one while full screen; false while
  // it is maximised.
  virtual bool WindowSize(int& width, int& height) const = 0;
  // Frames at most 60 times a second until the window closes (or SDL quits, Ctrl+Q,
  // SIGINT or SIGTERM), runtime.Quit(), or `quitAfter` real seconds (0: no limit); draws
  // only on change. Once frames have changed nothing for half a second, sleeps until the
  // runtime's next due time (Runtime::NextDueIn), input, or the wall clock's next second.
  // Ends with runtime.EndRun() in every case.
  virtual int Run(Runtime& runtime, double quitAfterSeconds) = 0;
};

}  // namespace keldrim
