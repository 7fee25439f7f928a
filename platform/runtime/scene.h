#pragma once
// A scene: a tree of elements under a root that covers the canvas, and the components
// its builder attached. The scene owns its components and destroys them (stopping their
// sequences) before its elements.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/component.h"
#include "platform/runtime/element.h"

namespace keldrim {

class Runtime;

class Scene {
 public:
  // The canvas every scene lays out on: portrait 9:16.
  static constexpr float kCanvasWidth = 1080;
  static constexpr float kCanvasHeight = 1920;

  Scene(Runtime& runtime, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  Runtime& GetRuntime() const { return *runtime_; }
  Services& Svc() const;
  Element& Root() const { return *root_; }
  Color background = Color::Black();

  // Components in the order they were added (the order of frame steps).
  const std::vector<Component*>& Components() const { return order_; }
  template <class T>
  T* FindComponent() const {
    for (Component* c : order_)
      if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // Depth-first search of the whole tree by element name.
  Element* Find(std::string_view name) const;
  template <class T>
  T& FindAs(std::string_view name) const;  // throws std::runtime_error naming what is missing

  // The elements that advance every frame (Element::AdvancesEveryFrame), in tree order.
  const std::vector<Element*>& Advancing() const;

  // Counts the visible changes and marks the scene dirty, which the backend's redraw
  // takes; elements stamp their changes with the count (element.h).
  std::uint64_t NoteChange() {
    dirty_ = true;
    return ++changes_;
  }
  std::uint64_t Changes() const { return changes_; }
  bool TakeDirty() {
    bool d = dirty_;
    dirty_ = false;
    return d;
  }
  bool Started() const { return started_; }

  // The element that takes typed text and editing keys; null for none. Focusing a text
  // field unfocuses the one before.
  Element* Focused() const { return focused_; }
  void SetFocus(Element* element);
  // Keys that no focused element took (Escape, Page Up/Down, ...); true when handled.
  std::function<bool(Element::Key)> onKey;

 private:
  friend class Element;
  friend class Runtime;
  Component* Own(std::unique_ptr<Component> c);
  Runtime* runtime_;
  std::string name_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<Component*> order_;
  std::uint64_t changes_ = 0;  // before root_: the root's construction counts as one
  std::unique_ptr<Element> root_;
  bool dirty_ = true;
  // Collected again after an element joins the tree (elements never leave it): the runtime
  // asks every frame.
  mutable std::vector<Element*> advancing_;
  mutable bool advancingStale_ = true;
  bool started_ = false;
  std::size_t startedCount_ = 0;  // components in order_ whose OnSceneStart has run
  Element* focused_ = nullptr;
};

// ---- element templates that need Scene and Component ----

template <class T, class... Args>
T& Element::AddComponent(Args&&... args) {
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  ref.element_ = this;
  ref.scene_ = scene_;
  AttachComponent(scene_->Own(std::move(owned)));
  return ref;
}

template <class T>
T* Element::GetComponent() const {
  for (Component* c : components_)
    if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

template <class T>
T* Element::GetComponentInParent() const {
  for (const Element* e = this; e; e = e->parent_)
    if (T* t = e->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Element::GetComponentInChildren() const {
  if (T* t = GetComponent<T>()) return t;
  for (const auto& child : children_)
    if (T* t = child->GetComponentInChildren<T>()) return t;
  return nullptr;
}

}  // namespace keldrim

#include <stdexcept>

template <class T>
T& keldrim::Scene::FindAs(std::string_view name) const {
  Element* e = Find(name);
  T* t = dynamic_cast<T*>(e);
  if (!t)
    throw std::runtime_error("scene '" + name_ + "': no element '" + std::string(name) +
                             (e ? "' of the expected kind" : "'"));
  return *t;
}
