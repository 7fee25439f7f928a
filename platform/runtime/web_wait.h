#pragma once
// A timed sequence's wait for a web request, one wait kind built on WaitFor.
#include <memory>
#include <utility>

#include "platform/runtime/sequence.h"
#include "platform/services/web.h"

namespace keldrim {

// Ends when the request has completed (successfully or not), in the frame whose pump (before
// the frame steps) saw the completion, and never in the frame it began in; a null request
// ends in the next frame.
class WebDone final : public WaitCondition {
 public:
  explicit WebDone(std::shared_ptr<WebRequest> request) : request_(std::move(request)) {}
  bool Ended(const FrameTime& now) const override {
    return !request_ || (request_->IsDone() && request_->CompletedFrame() <= now.frame);
  }

 private:
  std::shared_ptr<WebRequest> request_;
};

class WaitWeb : public WaitFor {
 public:
  explicit WaitWeb(std::shared_ptr<WebRequest> request)
      : WaitFor(std::make_shared<WebDone>(std::move(request))) {}
};

}  // namespace keldrim
