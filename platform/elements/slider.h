#pragma once
#include <functional>
#include <string>

#include "platform/runtime/element.h"

namespace keldrim {

// A horizontal slider with a value in [min, max].
class Slider : public Element {
 public:
  Slider(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Slider; }
  float Value() const { return value_; }
  void SetValue(float v);  // clamped to [min, max]
  float Min() const { return min_; }
  float Max() const { return max_; }
  void SetRange(float min, float max);
  float Normalized() const;
  const Color& Background() const { return background_; }
  const Color& FillColor() const { return fillColor_; }
  const Color& HandleColor() const { return handleColor_; }
  void SetColors(Color background, Color fill, Color handle);
  // Dragged by the pointer, with a handle drawn; a progress bar by default.
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  std::function<void(float)> onValueChanged;
  void PointerDown(const PointerEvent& e) override;
  void Drag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  float value_ = 0, min_ = 0, max_ = 1;
  Color background_ = Color::Rgb(40, 40, 40);
  Color fillColor_ = Color::Rgb(60, 200, 90);
  Color handleColor_ = Color::White();
  bool interactable_ = false;
};

}  // namespace keldrim
