#pragma once
// How the latest requests to each host ended, for a panel that shows a failing link. The app
// wires in a web client that watches its requests (platform/local/watched_web_client.h);
// components ask through this interface only.
#include <string_view>

namespace keldrim {

enum class LinkState { Unknown, Ok, Failed };

class LinkStatus {
 public:
  virtual ~LinkStatus() = default;
  // How the latest finished request to `host` (a URL's host[:port]) ended; Unknown until
  // one has finished.
  virtual LinkState LastOutcome(std::string_view host) const = 0;
};

}  // namespace keldrim
