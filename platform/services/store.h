#pragma once
// Persistent key-value store of strings.
#include <map>
#include <string>
#include <string_view>

namespace keldrim {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // The stored value, or `fallback` when the key is missing or the store cannot be read.
  virtual std::string GetString(std::string_view key, std::string_view fallback) = 0;
  // Writes durably in one transaction; false (with a warning logged) when it failed. A
  // store that writes on a thread of its own returns once the value is queued, commits it
  // with the other writes of the frame, and tells a later failure through Notice().
  virtual bool SetString(std::string_view key, std::string_view value) = 0;
  // What the user must be told about the store, in a short line for the panel (the
  // values live in memory only, for instance); empty when all is well.
  virtual std::string Notice() const { return {}; }
};

// Keeps values in memory only; for tests and as the fallback when no file can be used.
class MemoryStore final : public KeyValueStore {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;
  MemoryStore() = default;
  // Starts with `values`; `notice` is what Notice() tells the user.
  MemoryStore(Values values, std::string notice);
  std::string GetString(std::string_view key, std::string_view fallback) override;
  bool SetString(std::string_view key, std::string_view value) override;
  std::string Notice() const override { return notice_; }

 private:
  Values values_;
  std::string notice_;
};

}  // namespace keldrim
