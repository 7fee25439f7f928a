#pragma once
// The link button's component: hands the configured address to the system browser.
#include <string>

#include "platform/runtime/component.h"

namespace keldrim {

class URLopener : public Component {
 public:
  std::string url;  // passed on unaltered

  void OpenUrl();
};

}  // namespace keldrim
