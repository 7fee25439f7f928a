#pragma once
#include <string>
#include <vector>

#include "platform/elements/image.h"

namespace keldrim {

class Dropdown : public Image {
 public:
  using Image::Image;
  ElementKind Kind() const override { return ElementKind::Dropdown; }
  std::vector<std::string> options;
  int value = 0;
};

}  // namespace keldrim
