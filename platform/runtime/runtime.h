#pragma once
// The runtime: scenes by name, the frame loop, time, input delivery, services.
//
// One frame (Frame(realDelta)):
//   1. a scene requested before the first frame is built;
//   2. OnSceneStart of components that have not started yet;
//   3. queued input is delivered (pointer enter/exit/press/release/click/drag, text, keys);
//   4. web requests are pumped (a completion seen here resumes its waiter in this frame);
//   5. Tick of every component whose element is shown, in scene order;
//   6. the sequences whose waits have ended resume, in the order they started;
//   6b. LateTick of every component whose element is shown, in scene order;
//   7. the elements that advance every frame (animation players) advance;
//   7b. the ad SDK is pumped with the frame's real time;
//   8. a scene change requested during the frame is carried out.
// A web request is sent when it is made, not at the next pump.
// Drawing is the backend's: it asks TakeRedraw() after the frame and draws the scene.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/scene.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/screen_mapping.h"
#include "platform/services/services.h"

namespace keldrim {

class Runtime {
 public:
  // Null services are replaced by stand-ins owned by the runtime: the system wall
  // clock, a randomly seeded source, a memory store, an offline web client, no audio,
  // no decoder, the logging ad SDK, a null shell, mains power, no microphone and
  // preferences held in memory.
  explicit Runtime(Services services = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  using SceneBuilder = std::function<std::unique_ptr<Scene>(Runtime&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the current scene at the end of the current frame (or at the start of the
  // first frame when called before it). An unknown name logs a warning and does nothing.
  void LoadScene(std::string_view name);
  Scene* CurrentScene() const { return scene_.get(); }
  // Names of the scenes loaded so far, oldest first.
  const std::vector<std::string>& SceneHistory() const { return sceneHistory_; }

  // Runs one frame; `realDelta` is the real time since the previous frame in seconds.
  void Frame(double realDelta);

  const FrameTime& Time() const { return time_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale);  // negative counts as 0
  // False once quitting has begun.
  bool IsPlaying() const { return playing_; }
  void Quit() { playing_ = false; }
  // The app ends: OnQuit of every started component of the current scene, once per run,
  // whatever ended it (window closed, signal, Quit(), a time limit).
  void EndRun();

  Scheduler& Sequences() { return scheduler_; }
  Services& Svc() { return services_; }

  // Input, in canvas coordinates (origin bottom-left, y up). Queued and delivered at the
  // start of the next frame.
  enum class PointerAction { Move, Down, Up };
  void PostPointer(PointerAction action, Vec2 position);
  void PostText(std::string utf8);
  void PostKey(Element::Key key);
  void PostWheel(Vec2 position, float amount);
  Vec2 PointerPosition() const { return pointer_; }  // canvas coordinates
  // The pointer in window pixels, origin bottom-left, y up.
  Vec2 PointerScreenPosition() const { return screen_.CanvasToScreen(pointer_); }
  // How the canvas lies on the window; set by the backend when the window's size changes.
  const ScreenMapping& Screen() const { return screen_; }
  void SetScreenMapping(ScreenMapping mapping) { screen_ = mapping; }
  bool PointerHeld() const { return held_ != nullptr; }
  Element* Focused() const { return scene_ ? scene_->Focused() : nullptr; }
  // The topmost shown raycast target under a canvas point.
  Element* HitTest(Vec2 position) const;

  // True when the scene changed visibly since the last call.
  bool TakeRedraw();
  // Real seconds from this frame until the next one has timed work: a sequence's wait
  // ends (at the current time scale); 0 while input or a scene change waits, an animation
  // plays or a sequence waits frame by frame; infinity when nothing is scheduled. The
  // components' own Tick steps are not counted: a loop that sleeps on this still wakes
  // at the period they need.
  double NextDueIn() const;

 private:
  struct InputEvent {
    enum Type { Pointer, Text, Key, Wheel } type;
    PointerAction action = PointerAction::Move;
    Vec2 position;
    std::string text;
    Element::Key key = Element::Key::Enter;
    float amount = 0;
  };
  void Deliver(const InputEvent& e);
  Element* KeyboardFocus();
  void StartNewComponents();
  void SwitchScene(const std::string& name);
  void ForgetElements();

  Services services_;
  std::vector<std::shared_ptr<void>> fallbacks_;
  FrameTime time_;
  Scheduler scheduler_{time_};
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::unique_ptr<Scene> scene_;
  std::string pendingScene_;
  bool hasPending_ = false;
  bool sceneChanged_ = true;
  std::vector<std::string> sceneHistory_;
  float timeScale_ = 1;
  bool playing_ = true;
  bool ended_ = false;
  std::deque<InputEvent> input_;
  Vec2 pointer_;
  ScreenMapping screen_;
  Element* hovered_ = nullptr;
  Element* held_ = nullptr;
};

// Steps a runtime frame by frame on a virtual clock (tests, benchmarks, headless runs).
class FrameDriver {
 public:
  explicit FrameDriver(Runtime& runtime, double frameSeconds = 1.0 / 60)
      : runtime_(runtime), dt_(frameSeconds) {}
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_.Frame(dt_);
  }
  // Steps until `seconds` of real time have passed (rounded up to whole frames).
  void RunFor(double seconds);
  // Steps until `done()` holds or `maxSeconds` have passed; true when it held.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

 private:
  Runtime& runtime_;
  double dt_;
};

}  // namespace keldrim
