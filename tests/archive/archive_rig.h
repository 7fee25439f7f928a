#pragma once
// The main scene on the virtual clock with the session archive in a real SQLite file.
// Everything is deterministic: the seed, the wall clock (one second per 60 frames) and the
// UTC clock (one millisecond per frame step of 1/60 s, rounded), so two runs of the same
// steps file the same records.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "archive/session_archiver.h"
#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/sqlite/sqlite_writer.h"
#include "tests/app/main_scene_rig.h"

namespace keldrim::test {

// A culture whose date separator and designators hold spaces and dots.
inline Culture SpacedCulture() { return Culture{"xx_XX", ". ", "a. m.", "p. m.", ","}; }

class ArchiveRig {
 public:
  static constexpr std::uint64_t kSeed = 18446744073709551557ull;  // beyond int64

  // `file` empty: the archive lives in memory. `throughWriter`: the store and the archive
  // write through a writer sealed after every frame, as the app does.
  explicit ArchiveRig(const std::filesystem::path& file, bool throughWriter = false) {
    if (!file.empty()) {
      SqliteOpenOptions options;
      if (throughWriter) options.writer = (writer_ = std::make_unique<SqliteWriter>(file)).get();
      store_ = OpenSqliteStore(file, options);
      archive_ = OpenSqliteArchive(file, options);
    } else {
      store_ = std::make_unique<MemoryStore>();
      archive_ = std::make_unique<MemoryArchive>();
    }
    Services s;
    s.store = store_.get();
    s.archive = archive_.get();
    s.clock = &clock;
    s.random = &random;
    s.culture = SpacedCulture();
    runtime = std::make_unique<Runtime>(s);
    AppSettings settings;
    settings.ttsHost = "127.0.0.1:9";
    settings.seed = kSeed;
    runtime->RegisterScene("Main",
                           [settings](Runtime& rt) { return BuildMainScene(rt, settings, false); });
    runtime->LoadScene("Main");
    driver = std::make_unique<FrameDriver>(*runtime);
    Step();
    Itc().journal.utcNow = [this] { return utc; };
  }

  Scene& S() { return *runtime->CurrentScene(); }
  ITCmod& Itc() { return Receiver(S()); }
  SessionArchiver& Archiver() { return *S().FindComponent<SessionArchiver>(); }
  SessionArchive& Archive() { return *archive_; }
  SqliteWriter* Writer() { return writer_.get(); }
  void Press(std::string_view name) {
    Tick();
    Tap(*runtime, *driver, Named(S(), name));
    Seal();
    Watch();
  }
  // One frame, with the clocks moved on first.
  void Step() {
    Tick();
    driver->Step();
    Seal();
    Watch();
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Names the session and the location through their panels; short scans.
  void SetUp(const std::string& session, const std::string& location) {
    Itc().sessionText->SetText(session);
    Press("sessionSet");
    Press("locationBtn");
    static_cast<TextInput&>(Named(S(), "locationField")).SetText(location);
    Press("locationSet");
    Itc().sensitivityFill->SetFill(0.03f);
  }
  // Steps until `n` more word records were appended.
  bool RunWords(int n, int maxFrames = 60 * 120) {
    auto words = [&] {
      return std::count_if(expected.begin(), expected.end(),
                           [](const ArchiveRecord& r) { return r.kind == RecordKind::Word; });
    };
    const auto target = words() + n;
    return RunUntil([&] { return words() >= target; }, maxFrames);
  }
  void PowerOn() {
    Press("start");
    RunUntil([&] { return Itc().isStarted; }, 4 * 60);
  }
  void PowerOff() {
    Press("start");
    // The power key works again once the session keys are back.
    RunUntil([&] { return Itc().startBtn->IsShown() && Itc().sessionBtns->IsShown(); }, 10 * 60);
  }

  // The records as the receiver made them, from its fields and the clocks at the frame
  // they appeared (not from their text); `period` counts power-ons.
  std::vector<ArchiveRecord> expected;
  std::int64_t period = 0;
  void ExpectClear() {
    expected.clear();
    seen_ = Itc().history.size();
  }

 private:
  void Seal() {
    if (writer_) writer_->Seal();
  }
  std::unique_ptr<SqliteWriter> writer_;  // goes after the store and the archive
  std::unique_ptr<KeyValueStore> store_;
  std::unique_ptr<SessionArchive> archive_;

 public:
  FixedWallClock clock{LocalDateTime{2026, 12, 24, 23, 59, 30}};
  SeededRandom random{kSeed};
  std::int64_t utc = 1'798'156'800'000;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<FrameDriver> driver;

  // Notes the records appended since the last look.
  void Watch() {
    ITCmod& c = Itc();
    for (; seen_ < c.history.size(); ++seen_) {
      const std::string& text = c.history[seen_];
      ArchiveRecord r;
      r.text = text;
      r.seed = kSeed;
      r.utcMillis = utc;
      if (text.ends_with("***SYSTEM ON***")) {
        r.kind = RecordKind::PowerOn;
        ++period;
        session_ = c.sessionName;
        location_ = c.locationText->Text();
        r.date = FormatDate(clock.Now(), SpacedCulture());
        r.time = FormatTimeLong(clock.Now(), SpacedCulture());
      } else if (text.ends_with("***SYSTEM OFF***")) {
        r.kind = RecordKind::PowerOff;
      } else {
        r.kind = RecordKind::Word;
        r.word = c.currentWord;
        r.date = FormatDate(clock.Now(), SpacedCulture());
        r.time = FormatTimeLong(clock.Now(), SpacedCulture());
      }
      r.period = period;
      r.session = session_;
      r.location = location_;
      expected.push_back(std::move(r));
    }
  }

 private:
  std::size_t seen_ = 0;
  std::string session_, location_;

  void Tick() {
    ++frames_;
    utc += 17;
    if (frames_ % 60 == 0) {
      LocalDateTime t = clock.Now();
      if (++t.second == 60) {
        t.second = 0;
        if (++t.minute == 60) {
          t.minute = 0;
          t.hour = (t.hour + 1) % 24;
        }
      }
      clock.Set(t);
    }
  }
  long long frames_ = 0;
};

}  // namespace keldrim::test
