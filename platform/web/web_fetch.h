#pragma once
// HTTPS GET through the browser's fetch: the request runs in the browser while frames go
// on, and Pump completes it in the frame that sees it finished. A host that refuses a
// cross-origin request (no Access-Control-Allow-Origin) fails like a network error; the
// browser does not say more than that.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/web.h"

namespace keldrim::web {

class FetchWebClient final : public WebClient {
 public:
  ~FetchWebClient() override;
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override;

 private:
  std::vector<std::pair<int, std::weak_ptr<WebRequest>>> pending_;  // fetch id, request
};

}  // namespace keldrim::web
