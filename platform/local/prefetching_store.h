#pragma once
// A store opened and one of its values read ahead on a thread of its own, while the app
// shows its first frames: opening checks the whole file, and a long history takes tens of
// milliseconds to read, which would otherwise stall the frame that first asks for it.
//
// Every call waits for that thread first, so the store behind is only ever used by one
// thread at a time. The value read ahead is handed out once, to the first GetString of
// its key, unless a SetString of that key came before.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services/store.h"

namespace keldrim {

class PrefetchingStore final : public KeyValueStore {
 public:
  using Opener = std::function<std::unique_ptr<KeyValueStore>()>;
  // Starts the thread: it calls `open` (which must not return null) and reads `key`.
  PrefetchingStore(Opener open, std::string key);
  ~PrefetchingStore() override;
  PrefetchingStore(const PrefetchingStore&) = delete;
  PrefetchingStore& operator=(const PrefetchingStore&) = delete;

  std::string GetString(std::string_view key, std::string_view fallback) override;
  bool SetString(std::string_view key, std::string_view value) override;
  // The opened store's notice (a store that cannot be written, say).
  std::string Notice() const override;
  // Waits until the thread has opened the store, and gives it.
  KeyValueStore& Ready();

 private:
  std::string key_;
  std::unique_ptr<KeyValueStore> inner_;
  std::optional<std::string> value_;  // the value read ahead, until handed out
  bool missing_ = false;              // the key was not there
  // Joined by the first call of any kind, const ones included.
  mutable std::thread thread_;
  void Join() const;
};

}  // namespace keldrim
