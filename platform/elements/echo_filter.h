#pragma once
#include "platform/runtime/element.h"

namespace keldrim {

// The echo effect's settings; its wet level is the mixer parameter "WetMix".
class EchoFilter : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::EchoFilter; }
  float delaySeconds = 0.25f;
  float decay = 0.5f;
};

}  // namespace keldrim
