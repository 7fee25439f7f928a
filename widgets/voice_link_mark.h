#pragma once
// A mark shown while the latest request to the speech host failed (as the platform's link
// states tell) or was given up unanswered (as the builder's `timedOut` reading tells).
#include <functional>
#include <string>

#include "platform/runtime/component.h"
#include "platform/runtime/element.h"

namespace keldrim {

class VoiceLinkMark final : public Component {
 public:
  VoiceLinkMark(std::function<bool()> timedOut, std::string host, Element& mark);

  void Tick() override;

 private:
  std::function<bool()> timedOut_;
  std::string host_;
  Element& mark_;
};

}  // namespace keldrim
