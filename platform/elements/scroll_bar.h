#pragma once
#include <functional>
#include <string>

#include "platform/runtime/element.h"

namespace keldrim {

// A vertical scroll bar: value 0 at the bottom, 1 at the top; `size` is the handle's
// share of the track.
class ScrollBar : public Element {
 public:
  ScrollBar(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::ScrollBar; }
  float Value() const { return value_; }
  void SetValue(float v);  // clamped to 0..1
  float Size() const { return size_; }
  void SetSize(float s);
  const Color& TrackColor() const { return trackColor_; }
  const Color& HandleColor() const { return handleColor_; }
  void SetColors(Color track, Color handle);
  std::function<void(float)> onValueChanged;
  void PointerDown(const PointerEvent& e) override;
  void Drag(const PointerEvent& e) override;

 private:
  void SetFromPointer(Vec2 screen);
  float value_ = 0, size_ = 1;
  Color trackColor_ = Color::Rgb(30, 30, 30);
  Color handleColor_ = Color::Rgb(150, 150, 150);
};

}  // namespace keldrim
