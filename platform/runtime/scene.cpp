/*
 * Builds a scene's root element, holds its components and takes both apart in a fixed order. An
 * owning list and a raw-pointer list of components grow and shrink together, index for index. Name
 * lookup and the cached list of advancing elements start from the root.
 */
#include "platform/runtime/scene.h"

#include <utility>

#include "platform/runtime/runtime.h"

namespace keldrim {
namespace {

// Appends in pre-order: a parent comes before its children.
void CollectAdvancing(Element& e, std::vector<Element*>& out) {
  if (e.AdvancesEveryFrame()) out.push_back(&e);
  for (const auto& child : e.Children()) CollectAdvancing(*child, out);
}

}  // namespace

Scene::Scene(Runtime& runtime, std::string name)
    : runtime_(&runtime),
      name_(std::move(name)),
      root_(std::make_unique<Element>(*this, "Canvas")) {
  root_->SetRect(0, 0, kCanvasWidth, kCanvasHeight);
}

Scene::~Scene() {
  // Components go first, newest first, while every element they point at still exists;
  // each stops its own sequences as it goes.
  while (!components_.empty()) {
    // Taken off both lists before it is destroyed, so a destructor that walks the scene's
    // components does not meet itself.
    std::unique_ptr<Component> last = std::move(components_.back());
    components_.pop_back();
    order_.pop_back();
    last.reset();
  }
  focused_ = nullptr;
  root_.reset();
}

Services& Scene::Svc() const { return runtime_->Svc(); }

Element* Scene::Find(std::string_view name) const {
  if (root_->Name() == name) return root_.get();
  return root_->FindChild(name);
}

const std::vector<Element*>& Scene::Advancing() const {
  if (advancingStale_) {
    advancing_.clear();
    CollectAdvancing(*root_, advancing_);
    advancingStale_ = false;
  }
  return advancing_;
}

void Scene::SetFocus(Element* element) {
  if (focused_ == element) return;
  // Stored before either callback runs, so Focused() already returns the new element inside them.
  Element* old = std::exchange(focused_, element);
  if (old) old->FocusChanged(false);
  if (element) element->FocusChanged(true);
}

Component* Scene::Own(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  components_.push_back(std::move(c));
  order_.push_back(raw);
  return raw;
}

}  // namespace keldrim
