/*
 * Tests a store that opens its backing store and reads one chosen key ahead, away from the calling
 * thread. Opened supplies the opener, which fills a CountingStore directly through `values` so
 * that filling leaves the counts alone, and notes the thread it ran on. Comparing the counts after
 * each read tells a value served from the read ahead from one fetched afterwards.
 */
#include "platform/local/prefetching_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace keldrim::test {
namespace {

// A memory store that counts reads of each key and records the thread that opened it.
class CountingStore final : public KeyValueStore {
 public:
  explicit CountingStore(std::map<std::string, int>* reads) : reads_(reads) {}
  std::string GetString(std::string_view key, std::string_view fallback) override {
    ++(*reads_)[std::string(key)];
    return values.GetString(key, fallback);
  }
  bool SetString(std::string_view key, std::string_view value) override {
    return values.SetString(key, value);
  }
  MemoryStore values;

 private:
  std::map<std::string, int>* reads_;
};

struct Opened {
  std::map<std::string, int> reads;
  std::thread::id openedOn;
  PrefetchingStore::Opener Opener(std::map<std::string, std::string> initial) {
    // The lambda keeps `this`, so an Opened must outlive the store that uses its opener; the tests
    // declare it first for that reason. `initial` is copied because the opener may run after the
    // caller's map has gone.
    return [this, initial] {
      openedOn = std::this_thread::get_id();
      auto store = std::make_unique<CountingStore>(&reads);
      for (const auto& [k, v] : initial) store->values.SetString(k, v);
      return store;
    };
  }
};

TEST(PrefetchingStoreTest, OpensAndReadsAheadOffTheCallerThenHandsTheValueOutOnce) {
  Opened o;
  PrefetchingStore store(o.Opener({{"h", "history"}, {"other", "x"}}), "h");
  EXPECT_EQ(store.GetString("h", "none"), "history");
  EXPECT_NE(o.openedOn, std::this_thread::get_id());
  EXPECT_EQ(o.reads["h"], 1) << "the first read is the one made ahead";
  EXPECT_EQ(store.GetString("h", "none"), "history");
  EXPECT_EQ(o.reads["h"], 2) << "later reads go to the store";
  EXPECT_EQ(store.GetString("other", "none"), "x");
  EXPECT_EQ(store.GetString("absent", "none"), "none");
}

TEST(PrefetchingStoreTest, AWriteBeforeTheFirstReadWins) {
  Opened o;
  PrefetchingStore store(o.Opener({{"h", "old"}}), "h");
  EXPECT_TRUE(store.SetString("h", "new"));
  EXPECT_EQ(store.GetString("h", "none"), "new");
  EXPECT_TRUE(store.SetString("other", "y"));  // another key leaves the read ahead alone
}

TEST(PrefetchingStoreTest, MissingKeysGiveTheFallbackAndOddValuesSurvive) {
  for (const std::string value : {"", "\x01", "text"}) {
    Opened o;
    std::map<std::string, std::string> initial;
    // An empty value leaves the key out altogether, so that case expects "fallback". Reading twice
    // covers both the value read ahead and a later read.
    if (value != "") initial["h"] = value;
    PrefetchingStore store(o.Opener(initial), "h");
    EXPECT_EQ(store.GetString("h", "fallback"), value.empty() ? "fallback" : value);
    EXPECT_EQ(store.GetString("h", "fallback"), value.empty() ? "fallback" : value);
  }
}

}  // namespace
}  // namespace keldrim::test
