/*
 * Exercises four runtime services directly: the seeded random source, the log sink, the set of
 * services a Runtime ends up with, and the journal. The log tests swap a process-wide sink, so
 * each replacement has to be undone before the data it writes to goes away. The service tests
 * build a Runtime from no services or from chosen ones, then drive it with Frame, since web
 * requests complete there. The journal tests append records, read them through several cursors,
 * and compare what each cursor receives with what the journal still holds.
 */
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/services/journal.h"
#include "platform/services/log.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

TEST(SeededRandomTest, HalfOpenRangeAndEmptyRanges) {
  SeededRandom random(42);
  struct Case {
    int low, high, expected;
  };
  // With high at or below low the result is low, so {5, 2} gives 5. {0, 1} excludes its upper end
  // and can give only 0. In the last pair high - low does not fit an int, so a width computed in
  // int would overflow.
  const Case empty[] = {
      {3, 3, 3}, {5, 2, 5}, {0, 1, 0}, {-7, -7, -7}, {2147483647, -2147483647, 2147483647}};
  for (const Case& c : empty) EXPECT_EQ(random.Range(c.low, c.high), c.expected) << c.low;
  std::set<int> seen;
  // Five values are possible, -2 to 2. In 2000 draws missing one is vanishingly unlikely, and the
  // fixed seed makes each run repeat the same draws.
  for (int i = 0; i < 2000; ++i) {
    int v = random.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  SeededRandom a(7), b(7);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(LogTest, CaptureRecordsLinesAndRestoresThePreviousSink) {
  std::vector<std::string> outer;
  // SetSink hands back the sink it replaces. The new one holds a reference to `outer`, so it must
  // be replaced before this test returns.
  Log::Sink saved = Log::SetSink([&](LogLevel, std::string_view t) { outer.emplace_back(t); });
  {
    LogCapture capture;
    Log::Info("Turning on");
    {
      // The `true` passes lines on to the enclosing capture as well. `capture` was made without
      // it, so its two lines never reach `outer`, which ends up with "after" alone.
      LogCapture forwarding(true);
      Log::Warning("knob out of range");
      EXPECT_EQ(forwarding.Lines(), (std::vector<std::string>{"knob out of range"}));
    }
    EXPECT_EQ(capture.Entries(), (std::vector<LogEntry>{{LogLevel::Plain, "Turning on"},
                                                        {LogLevel::Warning, "knob out of range"}}));
  }
  Log::Info("after");
  EXPECT_EQ(outer, (std::vector<std::string>{"after"}));
  Log::SetSink(saved);
}

TEST(ServicesTest, MissingServicesGetStandIns) {
  Runtime rt;
  Services& s = rt.Svc();
  ASSERT_NE(s.clock, nullptr);
  ASSERT_NE(s.random, nullptr);
  ASSERT_NE(s.store, nullptr);
  ASSERT_NE(s.web, nullptr);
  ASSERT_NE(s.ads, nullptr);
  ASSERT_NE(s.shell, nullptr);
  EXPECT_EQ(s.audio, nullptr);
  EXPECT_EQ(s.decoder, nullptr);
  EXPECT_EQ(s.culture.decimalSeparator, InvariantCulture().decimalSeparator);
  EXPECT_EQ(s.culture.dateSeparator, InvariantCulture().dateSeparator);

  EXPECT_EQ(s.store->GetString("All_History", "none"), "none");
  EXPECT_TRUE(s.store->SetString("All_History", "a\nb"));
  EXPECT_EQ(s.store->GetString("All_History", "none"), "a\nb");

  // The offline client fails every request at the next pump.
  auto request = s.web->Get("https://example.invalid/");
  EXPECT_FALSE(request->IsDone());
  rt.Frame(0.1);
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Result().ok);
  EXPECT_FALSE(request->Result().error.empty());
  // The request completes inside Frame, not inside Get, and this was the runtime's first frame.
  EXPECT_EQ(request->CompletedFrame(), 1u);

  LogCapture capture;
  s.ads->Initialize("app");
  auto interstitial = s.ads->CreateInterstitial("unit");
  interstitial->LoadAd({});
  rt.Frame(10);
  EXPECT_FALSE(interstitial->IsLoaded());
  interstitial->Show();
  auto banner = s.ads->CreateBanner("banner", AdSize::Banner(), AdPosition::Top);
  banner->LoadAd({});
  banner->Show();
  // Without this check the loop below would pass on an empty log. rfind with position 0 tests only
  // for a prefix.
  ASSERT_FALSE(capture.Lines().empty());
  for (const std::string& line : capture.Lines()) EXPECT_EQ(line.rfind("ads: ", 0), 0u) << line;

  s.shell->KeepScreenOn();
  EXPECT_FALSE(s.shell->OpenUrl("https://example.invalid/"));
}

TEST(ServicesTest, GivenServicesAreKept) {
  // Services holds plain pointers to these, so they are declared before the runtime and destroyed
  // after it.
  MemoryStore store;
  SeededRandom random(1);
  Services given;
  given.store = &store;
  given.random = &random;
  given.culture.decimalSeparator = ",";
  Runtime rt(given);
  EXPECT_EQ(rt.Svc().store, &store);
  EXPECT_EQ(rt.Svc().random, &random);
  EXPECT_EQ(rt.Svc().culture.decimalSeparator, ",");
}

// Readers follow the journal each with a cursor of its own; a clear reaches every reader once,
// before the records that came after it.
TEST(JournalTest, CursorsReadWhatCameSinceAndSeeAClearOnce) {
  Journal journal;
  journal.seed = 7;
  std::int64_t utc = 50;
  journal.utcNow = [&] { return utc++; };
  // Text and sequence are joined, so "a1 b2 " checks content, order and numbering at once.
  auto texts = [](const Journal::Batch& b) {
    std::string out;
    for (const JournalRecord& r : b.records) out += r.text + std::to_string(r.sequence) + " ";
    return out;
  };
  auto append = [&](std::string text) {
    JournalRecord r;
    r.text = std::move(text);
    r.sequence = 999;  // the journal numbers records itself
    r.seed = 1;
    return journal.Append(std::move(r));
  };
  Journal::Cursor early = journal.End();
  // The lambda returns by value, so `first` is a copy kept alive by the reference and later
  // appends or clears cannot change it.
  const JournalRecord& first = append("a");
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(first.utcMillis, 50);
  EXPECT_EQ(first.seed, 7u);
  Journal::Cursor late = journal.End();
  append("b");
  EXPECT_EQ(texts(journal.Read(early)), "a1 b2 ");
  EXPECT_EQ(texts(journal.Read(early)), "");
  append("c");
  EXPECT_EQ(texts(journal.Read(late)), "b2 c3 ");
  EXPECT_EQ(texts(journal.Read(early)), "c3 ");

  // "d" is cleared before `early` reads it; `late` read it first.
  append("d");
  EXPECT_EQ(texts(journal.Read(late)), "d4 ");
  journal.Clear();
  EXPECT_TRUE(journal.Records().empty());
  append("e");
  const Journal::Batch afterClear = journal.Read(early);
  EXPECT_TRUE(afterClear.cleared);
  EXPECT_EQ(texts(afterClear), "e5 ");
  journal.Clear();
  journal.Clear();
  // `late` last read "d4". Three clears since then arrive as one flag, and "e5" is gone with them.
  const Journal::Batch twice = journal.Read(late);
  EXPECT_TRUE(twice.cleared);
  EXPECT_EQ(texts(twice), "");
  EXPECT_TRUE(journal.Read(early).cleared) << "two clears since its last read";
  append("f");
  const Journal::Batch quiet = journal.Read(late);
  EXPECT_FALSE(quiet.cleared);
  EXPECT_EQ(texts(quiet), "f6 ");
  const Journal::Cursor fresh = journal.End();
  // Six records, a to f, were appended. Clearing does not restart the numbering, so the next is 7.
  EXPECT_EQ(fresh.Next(), 7u);
}

// The journal keeps a record only while a following cursor has still to read it, so it stays
// short over a session of any length; the history keeps the text.
TEST(JournalTest, KeepsOnlyWhatAFollowerHasNotRead) {
  Journal journal;
  auto append = [&](const std::string& text) {
    JournalRecord r;
    r.text = text;
    journal.Append(std::move(r));
  };
  auto texts = [](std::span<const JournalRecord> records) {
    std::string out;
    for (const JournalRecord& r : records) out += r.text;
    return out;
  };
  // Nobody follows: only the newest is kept.
  for (const char* t : {"a", "b", "c"}) append(t);
  EXPECT_EQ(texts(journal.Records()), "c");
  // A cursor that never followed reads what is kept, then follows.
  Journal::Cursor lateComer;
  EXPECT_FALSE(lateComer.Following());
  EXPECT_EQ(texts(journal.Read(lateComer).records), "c");
  EXPECT_TRUE(lateComer.Following());
  // "c" was the third record, although "a" and "b" had already been dropped.
  EXPECT_EQ(lateComer.Next(), 4u);

  Journal::Cursor fast = journal.End(), slow = journal.End();
  for (int i = 0; i < 1000; ++i) {
    append("x");
    journal.Read(fast);
    journal.Read(lateComer);
    // `slow` reads halfway, taking the first 500 of the x records. The 500 appended afterwards
    // then wait for it alone, as the other two cursors read on each pass.
    if (i == 499) {
      EXPECT_EQ(journal.Read(slow).records.size(), 500u);
    }
  }
  EXPECT_EQ(journal.Records().size(), 500u) << "what `slow` has not read yet stays";
  EXPECT_EQ(journal.Read(slow).records.size(), 500u);
  append("y");
  EXPECT_EQ(texts(journal.Records()), "y") << "everyone read the rest";

  // A dropped cursor (or one that went with its reader) holds nothing back.
  slow = {};
  { Journal::Cursor gone = journal.End(); }
  append("z");
  EXPECT_EQ(texts(journal.Read(fast).records), "yz");
  EXPECT_EQ(texts(journal.Records()), "yz") << "`lateComer` has not read them";
  journal.Read(lateComer);
  // Both remaining followers are now past "z", so this append leaves only its own record.
  append("w");
  EXPECT_EQ(texts(journal.Records()), "w");

  // A cursor that has not seen a clear reads every record since it, so they stay.
  journal.Clear();
  for (const char* t : {"1", "2", "3"}) append(t);
  // `fast` has seen the clear and read three records, but `lateComer` has done neither, so nothing
  // may be dropped.
  journal.Read(fast);
  append("4");
  EXPECT_EQ(texts(journal.Records()), "1234");
  const Journal::Batch afterClear = journal.Read(lateComer);
  EXPECT_TRUE(afterClear.cleared);
  EXPECT_EQ(texts(afterClear.records), "1234");
  // a, b, c took 1 to 3, the thousand x records 4 to 1003, then y, z and w 1004 to 1006.
  EXPECT_EQ(afterClear.records.front().sequence, 1007u) << "numbering goes on across the clear";

  // A cursor may outlive its journal.
  Journal::Cursor survivor;
  {
    Journal shortLived;
    survivor = shortLived.End();
  }
  // `survivor` is also destroyed after its journal, so neither this query nor its destructor may
  // depend on the journal being alive.
  EXPECT_TRUE(survivor.Following());
}

}  // namespace
}  // namespace keldrim::test
