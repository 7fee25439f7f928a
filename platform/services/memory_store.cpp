/*
 * Looks keys up by string view in a sorted map, so a key string is built only for a first
 * insertion.
 */
#include "platform/services/store.h"

#include <utility>

namespace keldrim {

MemoryStore::MemoryStore(Values values, std::string notice)
    : values_(std::move(values)), notice_(std::move(notice)) {}

std::string MemoryStore::GetString(std::string_view key, std::string_view fallback) {
  auto it = values_.find(key);
  // A stored empty string is returned as it is; only a missing key gives the fallback.
  return it == values_.end() ? std::string(fallback) : it->second;
}

bool MemoryStore::SetString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), std::string(value));
  else
    it->second.assign(value);
  return true;
}

}  // namespace keldrim
