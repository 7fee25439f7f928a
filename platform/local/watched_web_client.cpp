/*
 * Watches requests without holding them: Get hands each one to the inner client and keeps a weak
 * reference, and Pump turns the finished ones into one state per host. LastOutcome reads that map
 * alone.
 */
#include "platform/local/watched_web_client.h"

#include <algorithm>

namespace keldrim {

std::string UrlHost(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  url.remove_prefix(scheme + 3);
  // The path goes first, so that an '@' inside it is not taken for the end of a user name.
  url = url.substr(0, url.find_first_of("/?#"));
  if (std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

std::shared_ptr<WebRequest> WatchedWebClient::Get(const std::string& url) {
  std::shared_ptr<WebRequest> request = inner_.Get(url);
  if (request) pending_.push_back(request);
  return request;
}

void WatchedWebClient::Pump(std::uint64_t frame) {
  // The inner client runs first, so that requests it finishes now are noted in this same call.
  inner_.Pump(frame);
  std::erase_if(pending_, [this](const std::weak_ptr<WebRequest>& weak) {
    std::shared_ptr<WebRequest> r = weak.lock();
    if (!r) return true;  // given up by its waiter: says nothing about the link
    if (!r->IsDone()) return false;
    last_[UrlHost(r->Url())] = r->Result().ok ? LinkState::Ok : LinkState::Failed;
    return true;
  });
}

LinkState WatchedWebClient::LastOutcome(std::string_view host) const {
  auto it = last_.find(std::string(host));
  return it == last_.end() ? LinkState::Unknown : it->second;
}

}  // namespace keldrim
