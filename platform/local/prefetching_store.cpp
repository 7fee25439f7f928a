#include "platform/local/prefetching_store.h"

#include <utility>

namespace keldrim {
PrefetchingStore::PrefetchingStore(Opener open, std::string key) : key_(std::move(key)) {
  auto work = [this, open = std::move(open)] {
    inner_ = open();
    // A missing key gives back the fallback: two different ones tell it from a value.
    std::string value = inner_->GetString(key_, "\x01");
    if (value == "\x01" && inner_->GetString(key_, "").empty())
      missing_ = true;
    else
      value_ = std::move(value);
  };
#ifdef __EMSCRIPTEN__
  work();  // the browser build has no threads: opened here, before the first frame
#else
  thread_ = std::thread(std::move(work));
#endif
}

PrefetchingStore::~PrefetchingStore() { Join(); }

void PrefetchingStore::Join() const {
  if (thread_.joinable()) thread_.join();
}

KeyValueStore& PrefetchingStore::Ready() {
  Join();
  return *inner_;
}

std::string PrefetchingStore::GetString(std::string_view key, std::string_view fallback) {
  KeyValueStore& store = Ready();
  if (key == key_ && (value_ || missing_)) {
    missing_ = false;
    if (!value_) return std::string(fallback);
    return *std::exchange(value_, std::nullopt);
  }
  return store.GetString(key, fallback);
}

bool PrefetchingStore::SetString(std::string_view key, std::string_view value) {
  KeyValueStore& store = Ready();
  if (key == key_) {
    value_.reset();
    missing_ = false;
  }
  return store.SetString(key, value);
}

std::string PrefetchingStore::Notice() const {
  Join();
  return inner_->Notice();
}

}  // namespace keldrim
