#pragma once
// The base of every component: scene-start and frame steps, timed sequences, lookups.
#include <string>
#include <string_view>

#include "platform/runtime/scheduler.h"
#include "platform/services/services.h"

namespace keldrim {

class Element;
class Scene;
class Runtime;

class Component {
 public:
  Component() = default;
  virtual ~Component();  // stops this component's sequences
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Called once before the component's first frame step.
  virtual void OnSceneStart() {}
  // Called once every frame while the component's element is shown.
  virtual void Tick() {}
  // Called once when the app ends while the scene runs, before anything is torn down:
  // the last chance to keep what the user would otherwise lose.
  virtual void OnQuit() {}
  // Called every frame after the sequences resumed, while the element is shown.
  virtual void LateTick() {}

  Element& GetElement() const { return *element_; }
  Scene& GetScene() const { return *scene_; }
  Runtime& GetRuntime() const;
  Services& Svc() const;

  // Timed sequences owned by this component.
  void StartSequence(Sequence sequence);
  void StartSequence(std::string name, Sequence sequence);
  void StopSequence(std::string_view name);
  void StopAllSequences();

  // The frame's times.
  float DeltaTime() const;
  double Time() const;
  bool IsPlaying() const;

 private:
  friend class Element;
  Element* element_ = nullptr;
  Scene* scene_ = nullptr;
};

}  // namespace keldrim
