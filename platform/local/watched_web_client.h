#pragma once
// A web client that passes every request on to another and notes how the latest finished
// request to each host ended, so that the panel can show a failing link.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/services/link_status.h"
#include "platform/services/web.h"

namespace keldrim {

class WatchedWebClient final : public WebClient, public LinkStatus {
 public:
  explicit WatchedWebClient(WebClient& inner) : inner_(inner) {}
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override;

  // How the latest request to `host` (the URL's host[:port]) that finished ended.
  LinkState LastOutcome(std::string_view host) const override;

 private:
  WebClient& inner_;
  std::vector<std::weak_ptr<WebRequest>> pending_;
  std::unordered_map<std::string, LinkState> last_;
};

// The host[:port] of an absolute URL; empty when it has none.
std::string UrlHost(std::string_view url);

}  // namespace keldrim
