#pragma once
// A table from pointers to small values, open-addressed with linear probing in one array:
// a lookup in a cold cache costs about one miss where std::unordered_map costs a bucket
// and a node. The painter looks up every element it walks, on every paint.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace keldrim {

template <class Value>
class PointerTable {
 public:
  // The value kept for `key`, or null. Valid until the next Put or Erase.
  Value* Find(const void* key) {
    if (entries_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      if (entries_[i].key == key) return &entries_[i].value;
      if (entries_[i].key == nullptr) return nullptr;
    }
  }

  void Put(const void* key, const Value& value) {
    if (2 * (size_ + 1) > entries_.size()) Grow();
    std::size_t i = Home(key);
    while (entries_[i].key != nullptr && entries_[i].key != key) i = (i + 1) & Mask();
    if (entries_[i].key == nullptr) ++size_;
    entries_[i] = {key, value};
  }

  void Erase(const void* key) {
    if (entries_.empty()) return;
    std::size_t hole = Home(key);
    while (entries_[hole].key != key) {
      if (entries_[hole].key == nullptr) return;
      hole = (hole + 1) & Mask();
    }
    // Moves back each later entry of the run that may no longer be reached past the hole.
    for (std::size_t j = (hole + 1) & Mask(); entries_[j].key != nullptr; j = (j + 1) & Mask()) {
      const std::size_t home = Home(entries_[j].key);
      if (((j - home) & Mask()) >= ((j - hole) & Mask())) {
        entries_[hole] = entries_[j];
        hole = j;
      }
    }
    entries_[hole] = {};
    --size_;
  }

  void Clear() {
    entries_.clear();
    size_ = 0;
  }
  std::size_t Size() const { return size_; }

 private:
  struct Entry {
    const void* key = nullptr;
    Value value{};
  };

  std::size_t Mask() const { return entries_.size() - 1; }
  std::size_t Home(const void* key) const {
    // Fibonacci hashing: the high bits of the product spread aligned addresses well.
    const auto h =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h >> (64 - bits_));
  }
  void Grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    bits_ = old.empty() ? 6 : bits_ + 1;
    entries_.assign(std::size_t{1} << bits_, Entry{});
    size_ = 0;
    for (const Entry& e : old)
      if (e.key != nullptr) Put(e.key, e.value);
  }

  std::vector<Entry> entries_;
  std::size_t size_ = 0;
  int bits_ = 0;
};

}  // namespace keldrim
