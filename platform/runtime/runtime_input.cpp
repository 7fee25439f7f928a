// Input delivery: hit testing, hover, press and release, drag, focus, text, keys, wheel.
#include <functional>
#include <utility>
#include <vector>

#include "platform/runtime/pointer_input.h"
#include "platform/runtime/runtime.h"

namespace keldrim {
namespace {

// Visits shown elements under `position`, topmost first (later children above earlier
// ones, children above their parent), until `visit` returns true.
Element* TopmostWhere(Element& e, Vec2 position, const std::function<bool(Element&)>& visit) {
  if (!e.IsShownSelf()) return nullptr;
  const auto& children = e.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (Element* hit = TopmostWhere(**it, position, visit)) return hit;
  if (e.ContainsScreenPoint(position) && visit(e)) return &e;
  return nullptr;
}

// The components on `e` that take pointer notifications, copied: a handler may add more.
void NotifyComponents(Element& e, void (PointerHandler::*method)(const PointerEvent&),
                      const PointerEvent& ev) {
  std::vector<PointerHandler*> handlers;
  for (Component* c : e.Components())
    if (auto* h = dynamic_cast<PointerHandler*>(c)) handlers.push_back(h);
  for (PointerHandler* h : handlers) (h->*method)(ev);
}

// Calls the built-in behaviour, then the bound handler (copied: it may rebind itself), then
// the components' notification.
void Notify(Element& e, void (Element::*builtIn)(const PointerEvent&),
            std::function<void(const PointerEvent&)> Element::*bound,
            void (PointerHandler::*component)(const PointerEvent&), const PointerEvent& ev) {
  (e.*builtIn)(ev);
  if (auto handler = e.*bound) handler(ev);
  if (component) NotifyComponents(e, component, ev);
}

}  // namespace

void Runtime::PostPointer(PointerAction action, Vec2 position) {
  InputEvent e{};
  e.type = InputEvent::Pointer;
  e.action = action;
  e.position = position;
  input_.push_back(std::move(e));
}

void Runtime::PostText(std::string utf8) {
  InputEvent e{};
  e.type = InputEvent::Text;
  e.text = std::move(utf8);
  input_.push_back(std::move(e));
}

void Runtime::PostKey(Element::Key key) {
  InputEvent e{};
  e.type = InputEvent::Key;
  e.key = key;
  input_.push_back(std::move(e));
}

void Runtime::PostWheel(Vec2 position, float amount) {
  InputEvent e{};
  e.type = InputEvent::Wheel;
  e.position = position;
  e.amount = amount;
  input_.push_back(std::move(e));
}

Element* Runtime::KeyboardFocus() {
  Element* focus = scene_ ? scene_->Focused() : nullptr;
  // A field whose panel was closed takes nothing typed, and gives the focus up.
  if (focus && (!focus->IsShown() || !focus->WantsKeyboard())) {
    scene_->SetFocus(nullptr);
    return nullptr;
  }
  return focus;
}

Element* Runtime::HitTest(Vec2 position) const {
  if (!scene_) return nullptr;
  return TopmostWhere(scene_->Root(), position, [](Element& e) { return e.raycastTarget; });
}

void Runtime::Deliver(const InputEvent& in) {
  switch (in.type) {
    case InputEvent::Pointer: {
      PointerEvent ev{in.position, in.position - pointer_};
      pointer_ = in.position;
      Element* hit = HitTest(in.position);
      if (hit != hovered_) {
        Element* left = hovered_;
        hovered_ = hit;
        if (left)
          Notify(*left, &Element::PointerExit, &Element::onPointerExit,
                 &PointerHandler::PointerLeft, ev);
        if (hit)
          Notify(*hit, &Element::PointerEnter, &Element::onPointerEnter,
                 &PointerHandler::PointerEntered, ev);
      }
      if (in.action == PointerAction::Move) {
        if (held_) Notify(*held_, &Element::Drag, &Element::onDrag, nullptr, ev);
      } else if (in.action == PointerAction::Down) {
        // A press without a release first (a lost pointer) lets go of the old element.
        if (Element* old = std::exchange(held_, nullptr)) {
          old->PointerUp(ev, false);
          NotifyComponents(*old, &PointerHandler::PointerReleased, ev);
        }
        held_ = hit;
        if (hit)
          Notify(*hit, &Element::PointerDown, &Element::onPointerDown,
                 &PointerHandler::PointerPressed, ev);
        scene_->SetFocus(hit && hit->WantsKeyboard() ? hit : nullptr);
      } else if (Element* h = std::exchange(held_, nullptr)) {
        bool over = h->IsShown() && h->ContainsScreenPoint(in.position);
        h->PointerUp(ev, over);
        if (auto handler = h->onPointerUp) handler(ev);
        NotifyComponents(*h, &PointerHandler::PointerReleased, ev);
      }
      break;
    }
    case InputEvent::Text:
      if (Element* focus = KeyboardFocus()) focus->TextTyped(in.text);
      break;
    case InputEvent::Key: {
      Element* focus = KeyboardFocus();
      bool taken = focus && focus->KeyPressed(in.key);
      if (!taken && scene_->onKey) {
        auto handler = scene_->onKey;  // a copy: the handler may rebind it
        handler(in.key);
      }
      break;
    }
    case InputEvent::Wheel:
      if (scene_) {
        // A bound handler takes the wheel only on the element a press would hit: a knob
        // under a panel is not turned through it.
        Element* hit = HitTest(in.position);
        TopmostWhere(scene_->Root(), in.position, [amount = in.amount, hit](Element& e) {
          return e.Wheel(amount) || (&e == hit && e.onWheel && e.onWheel(amount));
        });
      }
      break;
  }
}

}  // namespace keldrim
