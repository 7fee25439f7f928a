/*
 * Declares a scene element that stores float parameters by name and shares them with the audio
 * output.
 */
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/runtime/element.h"

namespace keldrim {

// The mixer's exposed float parameters ("WetMix").
class AudioMixer : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::AudioMixer; }
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

 private:
  // std::less<> allows lookup by string_view without building a string.
  std::map<std::string, float, std::less<>> values_;
};

}  // namespace keldrim
