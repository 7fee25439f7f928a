#include "platform/runtime/runtime.h"

#include <cmath>
#include <exception>
#include <utility>

#include "platform/services/log.h"

namespace keldrim {
namespace {

template <class T, class Base>
void FillWith(Base*& slot, std::vector<std::shared_ptr<void>>& owned) {
  if (slot) return;
  auto made = std::make_shared<T>();
  slot = made.get();
  owned.push_back(std::move(made));
}

// Runs one component step; a step that throws is reported and the frame goes on.
template <class F>
void Guarded(const char* what, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    Log::Warning(std::string(what) + " threw: " + e.what() + "; the frame goes on");
  } catch (...) {
    Log::Warning(std::string(what) + " threw an unknown exception; the frame goes on");
  }
}

}  // namespace

Runtime::Runtime(Services services) : services_(std::move(services)) {
  FillWith<SystemWallClock>(services_.clock, fallbacks_);
  FillWith<SeededRandom>(services_.random, fallbacks_);
  FillWith<MemoryStore>(services_.store, fallbacks_);
  FillWith<OfflineWebClient>(services_.web, fallbacks_);
  FillWith<LoggingAdSdk>(services_.ads, fallbacks_);
  FillWith<NullShell>(services_.shell, fallbacks_);
  FillWith<FixedBattery>(services_.battery, fallbacks_);
  FillWith<NoMicrophone>(services_.microphone, fallbacks_);
  FillWith<MemoryPreferences>(services_.preferences, fallbacks_);
  FillWith<MemoryArchive>(services_.archive, fallbacks_);
  FillWith<MemoryReviewMarks>(services_.reviewMarks, fallbacks_);
}

Runtime::~Runtime() {
  // The scene goes while the scheduler and the stand-in services it may use still exist.
  ForgetElements();
  scene_.reset();
}

void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool Runtime::HasScene(std::string_view name) const { return builders_.contains(name); }

void Runtime::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Warning("no scene named '" + std::string(name) + "' is registered; the scene stays");
    return;
  }
  pendingScene_ = std::string(name);
  hasPending_ = true;
}

void Runtime::SetTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }

void Runtime::Frame(double realDelta) {
  if (!(realDelta > 0) || !std::isfinite(realDelta)) realDelta = 0;
  double delta = realDelta * timeScale_;
  ++time_.frame;
  time_.realTime += realDelta;
  time_.time += delta;
  time_.realDeltaTime = static_cast<float>(realDelta);
  time_.deltaTime = static_cast<float>(delta);

  // A request made during a frame is carried out at that frame's end, so one still
  // pending here came before the first frame or between frames.
  if (hasPending_) SwitchScene(pendingScene_);

  // Scene-start steps come before input, so that no press reaches a component that has
  // not set itself up (the power button of a scene is locked at its start).
  StartNewComponents();

  // An empty frame allocates nothing (a deque's constructor does).
  if (!input_.empty()) {
    std::deque<InputEvent> events;
    events.swap(input_);  // input posted while delivering waits for the next frame
    if (scene_)
      for (const InputEvent& e : events) Deliver(e);
  }

  StartNewComponents();  // any a handler added

  // The platform's own work is pumped before the frame steps, so a request that
  // completed since the last frame resumes its waiting sequence in this frame.
  if (services_.web) services_.web->Pump(time_.frame);

  if (Scene* scene = scene_.get()) {
    const std::size_t count = scene->order_.size();
    for (std::size_t i = 0; i < count && i < scene->order_.size(); ++i) {
      Component* c = scene->order_[i];
      if (c->GetElement().IsShown()) Guarded("Tick", [c] { c->Tick(); });
    }
  }

  scheduler_.ResumeDue();

  // Late steps see what this frame's sequences did, in the same frame.
  if (Scene* scene = scene_.get()) {
    const std::size_t count = scene->order_.size();
    for (std::size_t i = 0; i < count && i < scene->order_.size(); ++i) {
      Component* c = scene->order_[i];
      if (c->GetElement().IsShown()) Guarded("LateTick", [c] { c->LateTick(); });
    }
  }

  if (scene_)
    for (Element* element : scene_->Advancing()) element->Advance(time_.deltaTime);

  if (services_.ads) services_.ads->Pump(time_.realTime);

  if (hasPending_) SwitchScene(pendingScene_);
}

void Runtime::EndRun() {
  if (std::exchange(ended_, true)) return;
  playing_ = false;
  Scene* scene = scene_.get();
  if (!scene) return;
  for (std::size_t i = 0; i < scene->startedCount_ && i < scene->order_.size(); ++i) {
    Component* c = scene->order_[i];
    Guarded("OnQuit", [c] { c->OnQuit(); });
  }
}

void Runtime::StartNewComponents() {
  Scene* scene = scene_.get();
  if (!scene) return;
  // Components added during this step start in the same loop.
  while (scene->startedCount_ < scene->order_.size()) {
    Component* c = scene->order_[scene->startedCount_++];
    Guarded("OnSceneStart", [c] { c->OnSceneStart(); });
  }
  scene->started_ = true;
}

void Runtime::SwitchScene(const std::string& name) {
  hasPending_ = false;
  std::string wanted = name;  // `name` may be pendingScene_, which a builder could change
  auto it = builders_.find(wanted);
  if (it == builders_.end()) {
    Log::Warning("no scene named '" + wanted + "' is registered; the scene stays");
    return;
  }
  // The old scene goes first: its components (and their sequences), then its elements.
  ForgetElements();
  scene_.reset();
  sceneChanged_ = true;
  SceneBuilder builder = it->second;
  scene_ = builder(*this);
  if (!scene_) {
    Log::Warning("the builder of scene '" + wanted + "' made no scene; nothing is shown");
    return;
  }
  sceneHistory_.push_back(wanted);
}

void Runtime::ForgetElements() {
  hovered_ = nullptr;
  held_ = nullptr;
}

bool Runtime::TakeRedraw() {
  bool redraw = std::exchange(sceneChanged_, false);
  if (scene_ && scene_->TakeDirty()) redraw = true;
  return redraw;
}

double Runtime::NextDueIn() const {
  if (!input_.empty() || hasPending_) return 0;
  if (scene_)
    for (const Element* element : scene_->Advancing())
      if (element->Advancing()) return 0;
  return scheduler_.SecondsToNextDue(timeScale_);
}

void FrameDriver::RunFor(double seconds) {
  if (!(dt_ > 0) || !(seconds > 0)) return;
  // The tolerance keeps 1.0 / (1.0 / 60) from rounding up to 61 frames.
  Step(static_cast<int>(std::ceil(seconds / dt_ - 1e-9)));
}

bool FrameDriver::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  if (done()) return true;
  if (!(dt_ > 0)) return false;
  const long long frames = static_cast<long long>(std::ceil(maxSeconds / dt_ - 1e-9));
  for (long long i = 0; i < frames; ++i) {
    Step();
    if (done()) return true;
  }
  return false;
}

}  // namespace keldrim
