#pragma once
// Pointer input as components see it: notifications to the components on an element, the
// canvas's pointer raycaster with its event camera, the scene's input module, the drag
// binding and the conversion of a screen point into a rectangle's local space.
#include <string>

#include "platform/runtime/component.h"
#include "platform/runtime/element.h"
#include "platform/runtime/screen_mapping.h"

namespace keldrim {

// A component on a raycast-target element that wants the pointer's notifications. The
// runtime delivers them in the order the pointer produced them; a release goes to the
// element the press began on, even when the pointer has left it.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void PointerEntered(const PointerEvent& eventData) { (void)eventData; }
  virtual void PointerLeft(const PointerEvent& eventData) { (void)eventData; }
  virtual void PointerPressed(const PointerEvent& eventData) { (void)eventData; }
  virtual void PointerReleased(const PointerEvent& eventData) { (void)eventData; }
};

// The event camera of a canvas drawn as a screen overlay: it maps screen pixels onto the
// canvas.
using EventCamera = ScreenMapping;

// Marks an element (normally the canvas's root) as a canvas whose elements the pointer hits.
class PointerRaycaster : public Component {
 public:
  const EventCamera* eventCamera() const;
};

// Present in a scene that takes pointer input from a mouse or touch screen.
class StandaloneInputModule : public Component {};

// The first active input module among the elements of the loaded scene, or null.
StandaloneInputModule* FindActiveInputModule(const Scene& scene);

// Converts a screen point into a point relative to `rect`'s pivot, in its unrotated frame
// (x right, y up), through `camera`. False, leaving `local` as it was, when the camera
// cannot map points (a window of no size).
bool ScreenPointToLocalPointInRectangle(const Element& rect, Vec2 screen, const EventCamera* camera,
                                        Vec2& local);

// Calls `method` of `component` for each drag movement on `element`.
template <class T>
void BindDrag(Element& element, T& component, void (T::*method)()) {
  T* c = &component;
  element.onDrag = [c, method](const PointerEvent&) { (c->*method)(); };
}

}  // namespace keldrim
