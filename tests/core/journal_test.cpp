// The receiver's journal: one typed record beside every history entry, made from the
// receiver's own fields, so a session name that reads like a record's lines stays whole.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

TEST(ReceiverJournal, EveryHistoryEntryHasItsTypedRecord) {
  TempDir temp;
  RigOptions options;
  options.location = "Attic\nDate: 01/01/2000";
  ReceiverRig rig(temp.Path() / "store.sqlite", options);
  rig.itc->journal.seed = 99;
  std::int64_t utc = 1000;
  rig.itc->journal.utcNow = [&] { return utc++; };
  const std::string session = "a\nLocation: b";
  rig.SetSession(session);
  Journal::Cursor reader = rig.itc->journal.End();
  rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});  // "be"
  rig.random.QueueCycle(0, 0);                    // nothing shown
  rig.PowerOn();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->history.size() == 2; }, 5));
  const std::uint64_t wordFrame = rig.runtime->Time().frame;
  rig.Step(90);
  rig.PowerOffAndWait();

  const std::span<const JournalRecord> records = rig.itc->journal.Read(reader).records;
  ASSERT_EQ(records.size(), rig.itc->history.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].text, rig.itc->history[i]);
    EXPECT_EQ(records[i].sequence, i + 1);
    EXPECT_EQ(records[i].utcMillis, static_cast<std::int64_t>(1000 + i));
    EXPECT_EQ(records[i].seed, 99u);
    EXPECT_EQ(records[i].session, session);
    EXPECT_EQ(records[i].location, options.location);
    if (i > 0) {
      EXPECT_GT(records[i].realTime, records[i - 1].realTime);
    }
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].kind, RecordKind::PowerOn);
  EXPECT_EQ(records[0].date, "03/07/2024");
  EXPECT_EQ(records[0].time, "2:05:09 PM");
  EXPECT_EQ(records[0].word, "");
  EXPECT_EQ(records[1].kind, RecordKind::Word);
  EXPECT_EQ(records[1].word, "be");
  EXPECT_EQ(records[1].date, "03/07/2024");
  EXPECT_EQ(records[1].time, "2:05:09 PM");
  EXPECT_EQ(records[1].frame, wordFrame);
  EXPECT_EQ(records[2].kind, RecordKind::PowerOff);
  EXPECT_EQ(records[2].date, "");
  EXPECT_EQ(records[2].time, "");

  // A clear empties the journal with the history; a reader is told once, and numbering
  // goes on.
  rig.itc->ClearHistory();
  EXPECT_TRUE(rig.itc->journal.Records().empty());
  rig.random.QueueCycle(0, 0);
  rig.PowerOn();
  const Journal::Batch after = rig.itc->journal.Read(reader);
  EXPECT_TRUE(after.cleared);
  ASSERT_EQ(after.records.size(), 1u);
  EXPECT_EQ(after.records[0].sequence, 4u);
  EXPECT_EQ(after.records[0].text, rig.itc->history[0]);
}

}  // namespace
}  // namespace keldrim::test
