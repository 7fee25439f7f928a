/*
 * Queues weak references to requests and fails those still owned at the next pump, so waiters get
 * an error.
 */
#include "platform/services/web.h"

namespace keldrim {

std::shared_ptr<WebRequest> OfflineWebClient::Get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  pending_.push_back(request);
  return request;
}

void OfflineWebClient::Pump(std::uint64_t frame) {
  std::vector<std::weak_ptr<WebRequest>> pending;
  // Emptying the queue first means no later pump completes these requests again.
  pending.swap(pending_);
  for (const auto& weak : pending) {
    if (auto request = weak.lock()) {
      WebResult result;
      result.error = "no network: offline web client";
      request->Complete(std::move(result), frame);
    }
  }
}

}  // namespace keldrim
