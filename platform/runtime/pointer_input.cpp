/*
 * Finds the scene's shown input module and turns screen points into element-local ones, by way of
 * canvas coordinates.
 */
#include "platform/runtime/pointer_input.h"

#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim {

const EventCamera* PointerRaycaster::eventCamera() const { return &GetRuntime().Screen(); }

StandaloneInputModule* FindActiveInputModule(const Scene& scene) {
  for (Component* c : scene.Components())
    if (auto* module = dynamic_cast<StandaloneInputModule*>(c))
      if (module->GetElement().IsShown()) return module;
  return nullptr;
}

bool ScreenPointToLocalPointInRectangle(const Element& rect, Vec2 screen, const EventCamera* camera,
                                        Vec2& local) {
  // Stands in for a null camera and goes through the same Valid check.
  const ScreenMapping identity;
  const ScreenMapping& map = camera ? *camera : identity;
  if (!map.Valid()) return false;
  local = rect.ScreenToLocal(map.ScreenToCanvas(screen));
  return true;
}

}  // namespace keldrim
