#pragma once
// HTTPS GET requests that timed sequences wait on. The client does its work while the
// frame loop goes on; the runtime pumps it once per frame, before the frame steps, and
// never blocks on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace keldrim {

struct WebResult {
  bool ok = false;    // transfer completed with a 2xx status
  long status = 0;    // HTTP status, 0 when no response arrived
  std::string body;   // the body as received (possibly partial on failure)
  std::string error;  // what failed, empty when ok
};

// One request. Owned by whoever waits for it (shared with the client, which holds it
// weakly: dropping the last owner cancels a transfer still under way).
class WebRequest {
 public:
  explicit WebRequest(std::string url) : url_(std::move(url)) {}
  const std::string& Url() const { return url_; }
  bool IsDone() const { return done_; }
  const WebResult& Result() const { return result_; }
  // Frame in which the runtime's pump saw the completion; its waiters resume in that frame.
  std::uint64_t CompletedFrame() const { return completedFrame_; }
  // Called by clients (and tests) exactly once.
  void Complete(WebResult result, std::uint64_t frame) {
    result_ = std::move(result);
    completedFrame_ = frame;
    done_ = true;
  }

 private:
  std::string url_;
  bool done_ = false;
  WebResult result_;
  std::uint64_t completedFrame_ = 0;
};

class WebClient {
 public:
  virtual ~WebClient() = default;
  // Starts a GET and sends it at once. Never blocks; a request that cannot even start
  // completes as a failure at the next pump.
  virtual std::shared_ptr<WebRequest> Get(const std::string& url) = 0;
  // Moves transfers on and completes finished requests, stamping them with `frame`.
  virtual void Pump(std::uint64_t frame) = 0;
};

// A client with no network: every request fails at the next pump.
class OfflineWebClient final : public WebClient {
 public:
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  void Pump(std::uint64_t frame) override;

 private:
  std::vector<std::weak_ptr<WebRequest>> pending_;
};

}  // namespace keldrim
