/*
 * Tests how sequences, which are coroutines owned by a component, are started, resumed, stopped
 * and destroyed by the runtime's scheduler. The coroutines here report through pointers to
 * variables of the test, usually the frame they resumed in or a count of steps, and the test
 * compares these after stepping the virtual clock. Rig's Load runs frame 1, so sequences started
 * right after it log their first step in that frame. Since the coroutines hold bare pointers,
 * whatever they write to must outlive the rig or at least the sequence's last step. Sentinel shows
 * when a coroutine's frame is destroyed, which is how the tests tell a stopped sequence from one
 * that merely waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/web_wait.h"
#include "platform/services/log.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

// Marks a sequence that has not resumed; no frame number in these tests comes near it.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Waits once in the given way and records the frame it resumed in.
Sequence WaitOnce(const Runtime* rt, WaitKind kind, double seconds,
                  std::shared_ptr<WebRequest> request, std::uint64_t* resumedAt) {
  // A sequence that passes through here with WaitKind::None writes its frame straight away, inside
  // the start call. `request` is a parameter by value, so the coroutine keeps its own share of it
  // for the whole wait.
  switch (kind) {
    case WaitKind::ScaledSeconds:
      co_await WaitSeconds(seconds);
      break;
    case WaitKind::RealSeconds:
      co_await WaitRealSeconds(seconds);
      break;
    case WaitKind::Frame:
      co_await NextFrame();
      break;
    case WaitKind::Condition:
      co_await WaitWeb(request);
      break;
    case WaitKind::None:
      break;
  }
  *resumedAt = rt->Time().frame;
}

// Writes "<tag> <step>@<frame>" for each step, waiting a frame between steps.
Sequence Steps(const Runtime* rt, std::vector<std::string>* log, std::string tag, int steps) {
  // The wait also follows the last entry, so a sequence of n steps stays alive until the frame
  // after that entry. With 2 steps started in frame 1 it writes in frames 1 and 2 and ends in
  // frame 3.
  for (int i = 0; i < steps; ++i) {
    log->push_back(tag + " " + std::to_string(i) + "@" + std::to_string(rt->Time().frame));
    co_await NextFrame();
  }
}

// Counts destructions of the sequence frame that holds it.
struct Sentinel {
  // Made as a local of a coroutine, it is destroyed when the coroutine finishes or when its
  // suspended frame is destroyed, so the count rises in either case.
  explicit Sentinel(int* destroyed) : destroyed_(destroyed) {}
  ~Sentinel() { ++*destroyed_; }
  int* destroyed_;
};

Sequence LongWait(int* destroyed, bool* finished) {
  Sentinel sentinel(destroyed);
  // Far longer than the tests step the clock, so the line after it is reached only if a sequence
  // is wrongly resumed instead of destroyed.
  co_await WaitSeconds(1000);
  *finished = true;
}

TEST(SchedulerTest, FirstStepRunsInsideTheStartCall) {
  Rig rig;
  rig.Load();
  std::vector<std::string> log;
  rig.host->StartSequence(Steps(&rig.runtime, &log, "a", 2));
  EXPECT_EQ(log, (std::vector<std::string>{"a 0@1"}));
  rig.driver.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a 0@1", "a 1@2"}));
  rig.driver.Step();
  // The second step has run, and this third frame only ends the wait after it; the finished
  // sequence must then no longer be counted.
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 0u);
}

struct WaitCase {
  const char* name;
  WaitKind kind;
  double seconds;
  float timeScale;
  // The table of the NextDueIn test uses this field more loosely: 0 for due at once, 1 for due
  // after a finite time, and kNever for no due time at all.
  std::uint64_t framesLater;  // frames after the start frame it resumes in; kNever: never
};

TEST(SchedulerTest, WaitsEndInTheFirstLaterFrameWhoseTimeHasPassed) {
  const WaitCase cases[] = {
      {"0 s resumes next frame", WaitKind::ScaledSeconds, 0, 1, 1},
      {"negative counts as 0", WaitKind::ScaledSeconds, -3, 1, 1},
      {"0 s at time scale 0", WaitKind::ScaledSeconds, 0, 0, 1},
      {"sixty frames of 1/60 make one second", WaitKind::ScaledSeconds, 1, 1, 60},
      {"half a second", WaitKind::ScaledSeconds, 0.5, 1, 30},
      {"stretched by scale 0.5", WaitKind::ScaledSeconds, 1, 0.5f, 120},
      {"shortened by scale 2", WaitKind::ScaledSeconds, 1, 2, 30},
      {"never at time scale 0", WaitKind::ScaledSeconds, 1, 0, kNever},
      {"real time ignores the scale", WaitKind::RealSeconds, 1, 2, 60},
      {"real time runs at scale 0", WaitKind::RealSeconds, 1, 0, 60},
      {"real 0 s", WaitKind::RealSeconds, 0, 1, 1},
      {"one frame", WaitKind::Frame, 0, 1, 1},
      {"one frame at scale 0", WaitKind::Frame, 0, 0, 1},
  };
  // A wait of one second must end on exactly the 60th frame, although 1/60 cannot be held exactly
  // and the frame times are summed. If rounding left the sum a hair short and the wait compared
  // strictly, the result here would be 61.
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Load();
    rig.runtime.SetTimeScale(c.timeScale);
    rig.driver.Step(7);  // away from the clock's zero
    const std::uint64_t start = rig.Frame();
    std::uint64_t resumed = kNever;
    rig.host->StartSequence(WaitOnce(&rig.runtime, c.kind, c.seconds, nullptr, &resumed));
    // The limit of 400 frames lies well past the longest finite case, 120 frames, and lets the
    // case that never resumes come to an end.
    for (int i = 0; i < 400 && resumed == kNever; ++i) rig.driver.Step();
    // kNever is compared as it is, since taking the start frame from it would give a number that
    // matches nothing in the table.
    EXPECT_EQ(resumed == kNever ? kNever : resumed - start, c.framesLater);
  }
}

// A loop that sleeps: one frame after NextDueIn() real seconds is the frame the wait ends
// in, and a frame a little earlier is not; waits that end in the next frame say 0.
TEST(SchedulerTest, NextDueInIsTheRealTimeToTheFrameAWaitEndsIn) {
  const double inf = std::numeric_limits<double>::infinity();
  const WaitCase cases[] = {
      {"one second", WaitKind::ScaledSeconds, 1, 1, 1},
      {"stretched by scale 0.5", WaitKind::ScaledSeconds, 1, 0.5f, 1},
      {"shortened by scale 4", WaitKind::ScaledSeconds, 3, 4, 1},
      {"real time ignores the scale", WaitKind::RealSeconds, 2, 3, 1},
      {"never at time scale 0", WaitKind::ScaledSeconds, 1, 0, kNever},
      {"a frame wait is due at once", WaitKind::Frame, 0, 1, 0},
      {"0 s is due at once", WaitKind::ScaledSeconds, 0, 1, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Load();
    rig.runtime.SetTimeScale(c.timeScale);
    rig.driver.Step(7);
    EXPECT_EQ(rig.runtime.NextDueIn(), inf);  // nothing waits
    std::uint64_t resumed = kNever;
    rig.host->StartSequence(WaitOnce(&rig.runtime, c.kind, c.seconds, nullptr, &resumed));
    const double due = rig.runtime.NextDueIn();
    if (c.framesLater == kNever) {
      EXPECT_EQ(due, inf);
      continue;
    }
    if (c.framesLater == 0) {
      EXPECT_EQ(due, 0);
      // Nothing is due later than at once, so an ordinary frame is enough to resume the sequence.
      rig.runtime.Frame(1.0 / 60);
      EXPECT_NE(resumed, kNever);
      continue;
    }
    // A scaled wait is turned into real seconds by dividing by the scale: 3 s at scale 4 is due in
    // 0.75 s, and 1 s at scale 0.5 in 2 s. Scale 0 left the loop above, so it never divides here.
    const double expected = c.kind == WaitKind::RealSeconds ? c.seconds : c.seconds / c.timeScale;
    EXPECT_NEAR(due, expected, 1e-9);
    // The due time is split into two frames. The first, 99% of it, must leave the sequence
    // waiting; the second covers the rest plus a microsecond, which keeps rounding from leaving
    // the sum just short.
    rig.runtime.Frame(due * 0.99);
    EXPECT_EQ(resumed, kNever);
    rig.runtime.Frame(due * 0.01 + 1e-6);
    EXPECT_EQ(resumed, rig.Frame());
    EXPECT_EQ(rig.runtime.NextDueIn(), inf);
  }
  // Input waiting for its frame is due at once.
  Rig rig;
  // No sequence is started here, so the 0 can come only from the queued key.
  rig.Load();
  rig.driver.Step();
  rig.runtime.PostKey(Element::Key::Enter);
  EXPECT_EQ(rig.runtime.NextDueIn(), 0);
}

TEST(SchedulerTest, WaitStartedInsideAFrameCountsFromThatFrame) {
  // Started from a frame step: one second later is the 60th frame after it.
  Rig rig;
  std::vector<std::string> log;
  std::uint64_t startedAt = 0;
  std::uint64_t resumed = kNever;
  rig.Load([&](Scene& s) {
    auto& r = s.Root().AddComponent<Recorder>(&log, "r");
    // `rp` is copied into the lambda because the local `r` is gone by the time a tick runs. The
    // other captures refer to variables of the test body.
    r.onTick = [&, rp = &r] {
      // Ticks come every frame, and this lets only the first start a sequence. Frame numbers begin
      // at 1 here, so 0 can stand for not started yet.
      if (startedAt) return;
      startedAt = rig.Frame();
      rp->StartSequence(WaitOnce(&rig.runtime, WaitKind::ScaledSeconds, 1, nullptr, &resumed));
    };
  });
  rig.driver.Step(70);
  EXPECT_EQ(startedAt, 1u);
  // Started during frame 1, the wait does not count that frame's own delta: 60 frames later is 61,
  // where counting it would give 60.
  EXPECT_EQ(resumed, 61u);
}

// A client whose requests complete at the pump after the test marks them ready.
class FakeWebClient final : public WebClient {
 public:
  // The client keeps a share of each request it hands out, so that Pump can complete it later.
  std::shared_ptr<WebRequest> Get(const std::string& url) override {
    requests.push_back(std::make_shared<WebRequest>(url));
    return requests.back();
  }
  void Pump(std::uint64_t frame) override {
    ++pumps;
    // Requests already done are passed over, so each is completed once and keeps the number of the
    // frame it was completed in.
    for (auto& r : requests)
      if (ready && !r->IsDone()) r->Complete({true, 200, "body", ""}, frame);
  }
  std::vector<std::shared_ptr<WebRequest>> requests;
  bool ready = false;
  int pumps = 0;
};

TEST(SchedulerTest, WebWaitResumesInTheFrameWhosePumpSawCompletion) {
  FakeWebClient web;
  Services services;
  services.web = &web;
  Rig rig(services);
  std::vector<std::string> log;
  std::vector<bool> doneSeenByTick;
  std::shared_ptr<WebRequest> request;
  rig.Load([&](Scene& s) {
    auto& r = s.Root().AddComponent<Recorder>(&log, "r");
    // Load runs the first tick before `request` is assigned, hence the check for null.
    r.onTick = [&] { doneSeenByTick.push_back(request && request->IsDone()); };
  });
  std::uint64_t resumed = kNever;
  request = web.Get("https://example.invalid/x");
  rig.host->StartSequence(WaitOnce(&rig.runtime, WaitKind::Condition, 0, request, &resumed));
  rig.driver.Step(5);
  EXPECT_EQ(resumed, kNever);
  // Drops the answers from the frames before completion, so the list ends up holding just the tick
  // of the frame that completes the request.
  doneSeenByTick.clear();
  web.ready = true;
  rig.driver.Step();  // the pump at the start of this frame completes it
  const std::uint64_t completed = rig.Frame();
  EXPECT_EQ(request->CompletedFrame(), completed);
  EXPECT_EQ(resumed, completed);
  // The frame steps of that frame already see the completion.
  EXPECT_EQ(doneSeenByTick, std::vector<bool>{true});

  // A request that has already completed resumes its waiter in the next frame, never in
  // the frame the wait began in.
  std::uint64_t again = kNever;
  // The request is done before this wait begins, yet `again` must still be kNever right after the
  // call: a wait that is already over does not let the start call run on.
  rig.host->StartSequence(WaitOnce(&rig.runtime, WaitKind::Condition, 0, request, &again));
  const std::uint64_t start = rig.Frame();
  EXPECT_EQ(again, kNever);
  rig.driver.Step();
  EXPECT_EQ(again, start + 1);
  EXPECT_GT(web.pumps, 0);
}

// A wait kind of its own, as a caller outside the runtime writes one: ends once the frame
// count reaches a mark, and says when it was asked.
class FrameMark final : public WaitCondition {
 public:
  FrameMark(std::uint64_t mark, std::vector<std::uint64_t>* asked) : mark_(mark), asked_(asked) {}
  // Ended is const but can still record, because the list belongs to the test and is reached
  // through a pointer.
  bool Ended(const FrameTime& now) const override {
    asked_->push_back(now.frame);
    return now.frame >= mark_;
  }

 private:
  std::uint64_t mark_;
  std::vector<std::uint64_t>* asked_;
};

Sequence WaitForCondition(const Runtime* rt, std::shared_ptr<const WaitCondition> condition,
                          std::uint64_t* resumedAt) {
  // The coroutine owns its parameter, so moving from it hands the condition to the wait without
  // touching the caller's share.
  co_await WaitFor(std::move(condition));
  *resumedAt = rt->Time().frame;
}

TEST(SchedulerTest, ConditionWaitsAreAskedFromTheNextFrameUntilTheyHold) {
  struct Case {
    const char* name;
    std::uint64_t markAfterStart;  // frames after the start frame at which it holds
    bool null;                     // no condition at all
    std::uint64_t framesLater;
  };
  const Case cases[] = {
      {"holds at once: still the next frame", 0, false, 1},
      {"holds three frames later", 3, false, 3},
      {"a null condition ends in the next frame", 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.Load();
    rig.driver.Step(4);
    const std::uint64_t start = rig.Frame();
    std::vector<std::uint64_t> asked;
    std::shared_ptr<const WaitCondition> condition;
    // A null condition stays null here, to check that waiting on nothing costs one frame and does
    // not fail.
    if (!c.null) condition = std::make_shared<FrameMark>(start + c.markAfterStart, &asked);
    std::uint64_t resumed = kNever;
    rig.host->StartSequence(WaitForCondition(&rig.runtime, condition, &resumed));
    rig.driver.Step(6);
    // If the sequence never resumed, `resumed` would still be kNever and the difference far too
    // large to match.
    EXPECT_EQ(resumed - start, c.framesLater);
    if (!c.null) {
      // Asked once a frame, never in the frame the wait began in, and no more once it held.
      std::vector<std::uint64_t> want;
      // Load and Step(4) put the start at frame 5. A mark three frames later is therefore asked in
      // frames 6, 7 and 8, and the two further frames of Step(6) must add nothing.
      for (std::uint64_t f = start + 1; f <= start + c.framesLater; ++f) want.push_back(f);
      EXPECT_EQ(asked, want);
    }
  }
}

Sequence SetFlagAfterFrame(bool* flag) {
  co_await NextFrame();
  *flag = true;
}

TEST(SchedulerTest, FrameStepsRunBeforeResumedSequences) {
  Rig rig;
  std::vector<std::string> log;
  bool flag = false;
  std::vector<bool> seenByTick;
  Recorder* recorder = nullptr;
  rig.Load([&](Scene& s) {
    recorder = &s.Root().AddComponent<Recorder>(&log, "r");
    recorder->onTick = [&] { seenByTick.push_back(flag); };
  });
  // Removes the recorder's start and tick of frame 1. `seenByTick` is not cleared, so its first
  // entry is from frame 1 and the other two from frames 2 and 3.
  log.clear();
  rig.host->StartSequence(Steps(&rig.runtime, &log, "seq", 3));
  rig.host->StartSequence(SetFlagAfterFrame(&flag));
  rig.driver.Step(2);
  EXPECT_EQ(log,
            (std::vector<std::string>{"seq 0@1", "r tick@2", "seq 1@2", "r tick@3", "seq 2@3"}));
  // The flag set by the sequence in frame 2 is first seen by frame 3's step.
  EXPECT_EQ(seenByTick, (std::vector<bool>{false, false, true}));
}

TEST(SchedulerTest, SequencesResumeInStartOrderAndNewOnesWaitForTheNextFrame) {
  Rig rig;
  rig.Load();
  std::vector<std::string> log;
  rig.host->StartSequence(Steps(&rig.runtime, &log, "a", 3));
  // Started by name between two started without one, so the order below also shows that a name
  // makes no difference to a sequence's turn.
  rig.host->StartSequence("b", Steps(&rig.runtime, &log, "b", 3));
  rig.host->StartSequence(Steps(&rig.runtime, &log, "c", 3));
  rig.driver.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a 0@1", "b 0@1", "c 0@1", "a 1@2", "b 1@2", "c 1@2"}));
}

// Fixture for stopping: two components, each with named and handle-started sequences.
class StopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second Host sits on a child element, so the same sequence name can be used on two
    // separate components.
    rig.Load([this](Scene& s) { other = &s.Root().AddChild("o").AddComponent<Host>(); });
  }
  // Never ends by itself. It counts once inside the start call and once for each frame after it,
  // so a count that stands still means the sequence was stopped.
  Sequence Counting(int* count) {
    for (;;) {
      ++*count;
      co_await NextFrame();
    }
  }
  Rig rig;
  Host* other = nullptr;
};

TEST_F(StopTest, StopByNameStopsOnlyThatNameOnThatComponent) {
  int named1 = 0, named2 = 0, handle = 0, otherName = 0, otherComponent = 0;
  rig.host->StartSequence("X", Counting(&named1));
  rig.host->StartSequence("X", Counting(&named2));
  rig.host->StartSequence(Counting(&handle));
  rig.host->StartSequence("Y", Counting(&otherName));
  other->StartSequence("X", Counting(&otherComponent));
  // Counts reach 3 here: one from the start call and two from the frames. The two stopped
  // sequences stay at 3, and the others reach 6 after three more frames.
  rig.driver.Step(2);
  rig.host->StopSequence("X");
  rig.host->StopSequence("");  // an empty name names no sequence
  rig.driver.Step(3);
  EXPECT_EQ(named1, 3);
  EXPECT_EQ(named2, 3);
  EXPECT_EQ(handle, 6);
  EXPECT_EQ(otherName, 6);
  EXPECT_EQ(otherComponent, 6);
  // What remains on this component is the unnamed sequence and "Y"; the stop by name took both
  // called "X" and left the other component's "X" running.
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(rig.host), 2u);
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(other), 1u);
  rig.host->StopAllSequences();
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(rig.host), 0u);
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(other), 1u);
}

Sequence StopsItself(Host* host, std::vector<std::string>* log, int* destroyed, bool restart) {
  Sentinel sentinel(destroyed);
  log->push_back("first");
  co_await NextFrame();
  // The stop cannot destroy the coroutine while its own code is running, so it takes effect at the
  // next wait, and the lines up to there still run.
  host->StopSequence("Self");
  log->push_back("runs on to its next wait");
  // Comes after the stop on purpose: started earlier, the new sequence would bear the same name
  // and be stopped too. Passing false keeps the second one from starting a third.
  if (restart) host->StartSequence("Self", StopsItself(host, log, destroyed, false));
  co_await NextFrame();
  log->push_back("never");
}

TEST_F(StopTest, ASequenceStoppingItselfEndsAtItsNextWait) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "and starts itself afresh" : "alone");
    std::vector<std::string> log;
    int destroyed = 0;
    rig.host->StartSequence("Self", StopsItself(rig.host, &log, &destroyed, restart));
    rig.driver.Step();
    // The old coroutine's frame is gone by the end of the step in which it stopped itself. With a
    // restart, the new one is waiting by then and goes the same way a frame later, giving 2.
    EXPECT_EQ(destroyed, 1);
    if (restart) {
      EXPECT_EQ(log, (std::vector<std::string>{"first", "runs on to its next wait", "first"}));
      EXPECT_EQ(rig.runtime.Sequences().LiveCount(rig.host), 1u);
      rig.driver.Step();
      EXPECT_EQ(destroyed, 2);
    } else {
      EXPECT_EQ(log, (std::vector<std::string>{"first", "runs on to its next wait"}));
    }
    rig.driver.Step(2);
    EXPECT_EQ(rig.runtime.Sequences().LiveCount(rig.host), 0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "never"), 0);
  }
}

Sequence StopsOtherThenWaits(Host* target, std::string name, int* runs) {
  co_await NextFrame();
  ++*runs;
  target->StopSequence(name);
  co_await NextFrame();
}

TEST_F(StopTest, ASequenceStoppedByAnotherInTheSameFrameDoesNotResume) {
  int stopperRuns = 0, victim = 0, earlierVictim = 0;
  // Start order decides the outcome, as sequences resume in that order: "Early", the stopper of
  // "Late", the stopper of "Early", then "Late". "Early" thus counts to 2 before its stop, while
  // "Late" keeps the 1 from its start call.
  other->StartSequence("Early", Counting(&earlierVictim));
  rig.host->StartSequence(StopsOtherThenWaits(other, "Late", &stopperRuns));
  rig.host->StartSequence(StopsOtherThenWaits(other, "Early", &stopperRuns));
  other->StartSequence("Late", Counting(&victim));
  EXPECT_EQ(victim, 1);
  rig.driver.Step();
  // "Late" was due in this frame but was stopped before its turn; "Early" had run already.
  EXPECT_EQ(stopperRuns, 2);
  EXPECT_EQ(victim, 1);
  EXPECT_EQ(earlierVictim, 2);
  rig.driver.Step(3);
  EXPECT_EQ(victim, 1);
  EXPECT_EQ(earlierVictim, 2);
  // The stoppers had one more wait after their stop, which the extra frames let them finish.
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 0u);
}

TEST(SchedulerTest, SequencesDieWithTheirComponentAndScene) {
  Rig rig;
  rig.Load();
  int destroyed = 0;
  bool finished = false;
  rig.host->StartSequence(LongWait(&destroyed, &finished));
  rig.host->StartSequence("named", LongWait(&destroyed, &finished));
  rig.driver.Step(3);
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 2u);
  // The request takes effect during the next step, which destroys the old scene's component and
  // with it both sequences, named and unnamed alike.
  rig.runtime.LoadScene("Other");
  rig.driver.Step();
  EXPECT_EQ(rig.runtime.CurrentScene()->Name(), "Other");
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(finished);
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 0u);

  // A runtime destroyed with sequences still waiting destroys their frames too.
  destroyed = 0;
  {
    // The inner rig ends with the block while its sequence still waits. `destroyed` is declared
    // outside, so the Sentinel can still write to it during that teardown.
    Rig inner;
    inner.Load();
    inner.host->StartSequence(LongWait(&destroyed, &finished));
  }
  EXPECT_EQ(destroyed, 1);
}

Sequence Throws(bool inFirstStep, bool* after) {
  // Chooses where the exception arises: inside the start call itself, or in a later frame when the
  // scheduler resumes the sequence.
  if (!inFirstStep) co_await NextFrame();
  throw std::runtime_error("the lamp broke");
  *after = true;
  co_return;
}

TEST(SchedulerTest, AnExceptionEndsOnlyItsSequenceWithAWarning) {
  for (bool inFirstStep : {true, false}) {
    SCOPED_TRACE(inFirstStep ? "in the first step" : "after a wait");
    Rig rig;
    rig.Load();
    LogCapture capture;
    std::vector<std::string> log;
    bool after = false;
    rig.host->StartSequence(Steps(&rig.runtime, &log, "s", 3));
    // In the first case the exception is thrown during this very call, and nothing here catches
    // it, so it must not leave StartSequence.
    rig.host->StartSequence("t", Throws(inFirstStep, &after));
    rig.driver.Step(3);
    EXPECT_FALSE(after);
    // The neighbour started just before wrote all three of its steps, so the exception cost it
    // nothing. By the third step it has ended as well, which is why no live sequence is left.
    EXPECT_EQ(log.size(), 3u);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].level, LogLevel::Warning);
    EXPECT_NE(capture.Entries()[0].text.find("the lamp broke"), std::string::npos);
    EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 0u);
  }
}

TEST(SchedulerTest, AnEmptySequenceIsRefusedWithAWarning) {
  Rig rig;
  rig.Load();
  LogCapture capture;
  // A default-made Sequence has no coroutine behind it, so there is nothing to resume. It must be
  // turned away with one warning and not be counted as live.
  rig.host->StartSequence(Sequence());
  EXPECT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(rig.runtime.Sequences().LiveCount(), 0u);
}

}  // namespace
}  // namespace keldrim::test
