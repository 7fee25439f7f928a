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
  Color background = Color::Rgb(40, 40, 40);
  Color fillColor = Color::Rgb(60, 200, 90);
  Color handleColor = Color::White();
  bool interactable = false;  // a progress bar by default
  std::function<void(float)> onValueChanged;
  void PointerDown(const PointerEvent& e) override;
  void Drag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  float value_ = 0, min_ = 0, max_ = 1;
};

}  // namespace keldrim
