#pragma once
// A hint ("no records yet") shown while the history label's text is empty.
#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

class EmptyHistoryHint final : public Component {
 public:
  EmptyHistoryHint(const Label& history, Element& hint);

  void Tick() override;

 private:
  const Label& history_;
  Element& hint_;
};

}  // namespace keldrim
