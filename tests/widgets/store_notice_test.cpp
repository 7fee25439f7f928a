#include "widgets/store_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/elements/label.h"
#include "platform/services/archive.h"
#include "platform/services/store.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

// A store whose notice the test sets, as a store that fails and recovers mid-run tells it.
class NoticeStore final : public KeyValueStore {
 public:
  std::string GetString(std::string_view, std::string_view fallback) override {
    return std::string(fallback);
  }
  bool SetString(std::string_view, std::string_view) override { return true; }
  std::string Notice() const override { return notice; }
  std::string notice;
};

// The first notice that has something wins, the store's before the archive's before the
// builder's own; the strip shows while one stands and goes once all are empty.
TEST(StoreNotice, ShowsTheFirstNoticeThatStandsAndGoesWhenNoneDoes) {
  struct Case {
    const char* store;
    const char* archive;  // null: no archive
    const char* other;    // null: no reading of its own
    const char* shown;
  };
  const Case cases[] = {
      {"", nullptr, nullptr, ""},
      {"Disk full", "Archive in memory", "Recording stopped", "Disk full"},
      {"", "Archive in memory", "Recording stopped", "Archive in memory"},
      {"", "", "Recording stopped", "Recording stopped"},
      {"", nullptr, "Recording stopped", "Recording stopped"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    NoticeStore store;
    MemoryArchive archive(c.archive ? c.archive : "");
    Services services;
    services.store = &store;
    services.archive = c.archive ? &archive : nullptr;
    std::string other = c.other ? c.other : "";
    Rig rig(services);
    StoreNotice* watch = nullptr;
    rig.Load([&](Scene& s) {
      watch = &s.Root().AddChild<Element>("watch").AddComponent<StoreNotice>();
      watch->strip = &s.Root().AddChild<Element>("strip");
      watch->text = &watch->strip->AddChild<Label>("text");
      if (c.other) watch->otherNotice = [&other] { return other; };
    });
    store.notice = c.store;
    rig.driver.Step();
    EXPECT_EQ(watch->text->Text(), c.shown);
    EXPECT_EQ(watch->strip->IsShownSelf(), *c.shown != '\0');

    // Writes succeed again: the store's and the builder's notices go (the stand-in
    // archive's stays).
    store.notice.clear();
    other.clear();
    rig.driver.Step();
    const std::string left = c.archive ? c.archive : "";
    EXPECT_EQ(watch->text->Text(), left);
    EXPECT_EQ(watch->strip->IsShownSelf(), !left.empty());
  }
}

}  // namespace
}  // namespace keldrim::test
