#pragma once
#include <string>
#include <vector>

#include "platform/elements/image.h"

namespace keldrim {

class Dropdown : public Image {
 public:
  using Image::Image;
  ElementKind Kind() const override { return ElementKind::Dropdown; }
  const std::vector<std::string>& Options() const { return options_; }
  void SetOptions(std::vector<std::string> options);
  // The chosen option's index (none shown when out of range).
  int Value() const { return value_; }
  void SetValue(int index);

 private:
  std::vector<std::string> options_;
  int value_ = 0;
};

}  // namespace keldrim
