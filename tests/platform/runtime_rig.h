#pragma once
// A runtime on the virtual clock with one test scene whose contents each test builds.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim::test {

// A component that does nothing itself; tests start sequences on it.
class Host : public Component {};

// Records its scene-start and frame steps as "<name> start@<frame>" / "<name> tick@<frame>".
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void OnSceneStart() override { Write("start"); }
  void Tick() override {
    Write("tick");
    if (onTick) onTick();
  }
  void Write(const std::string& what) {
    log_->push_back(name_ + " " + what + "@" + std::to_string(GetRuntime().Time().frame));
  }
  std::function<void()> onTick;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

struct Rig {
  explicit Rig(Services services = {}) : runtime(std::move(services)), driver(runtime) {
    runtime.RegisterScene("Test", [this](Runtime& rt) {
      auto scene = std::make_unique<Scene>(rt, "Test");
      host = &scene->Root().AddComponent<Host>();
      if (setup) setup(*scene);
      return scene;
    });
    runtime.RegisterScene("Other",
                          [](Runtime& rt) { return std::make_unique<Scene>(rt, "Other"); });
  }
  // Loads the test scene built by `build` and runs its first frame.
  Scene& Load(std::function<void(Scene&)> build = {}) {
    setup = std::move(build);
    runtime.LoadScene("Test");
    driver.Step();
    return *runtime.CurrentScene();
  }
  std::uint64_t Frame() const { return runtime.Time().frame; }

  Runtime runtime;
  FrameDriver driver;
  std::function<void(Scene&)> setup;
  Host* host = nullptr;
};

}  // namespace keldrim::test
