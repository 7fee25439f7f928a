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
  // Writes durably in one transaction; false (with a warning logged) when it failed.
  virtual bool SetString(std::string_view key, std::string_view value) = 0;
};

// Keeps values in memory only; for tests and as the fallback when no file can be opened.
class MemoryStore final : public KeyValueStore {
 public:
  std::string GetString(std::string_view key, std::string_view fallback) override;
  bool SetString(std::string_view key, std::string_view value) override;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace keldrim
