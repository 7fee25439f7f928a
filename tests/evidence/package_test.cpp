// Session packages as real zip files from a real SQLite archive and a real WAV recording:
// packaged and verified, then tampered with in every way --verify must refuse; a missing or
// damaged recording said so; a full disk leaving no partial package; an archive of an
// earlier version packaged as unchained.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "evidence/session_package.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_review_marks.h"
#include "platform/zip/zip_package_tools.h"
#include "recording/recorder.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::int64_t kStart = 1767322000000;  // ms since 1970 UTC

// The date and time texts are fixed and do not follow atMs; only utcMillis moves. Code that needs
// a word's moment has to take it from there.
ArchiveRecord Make(RecordKind kind, std::string word, std::int64_t atMs) {
  ArchiveRecord r;
  r.period = 1;
  r.kind = kind;
  r.word = word;
  r.session = "Night session";
  r.location = "attic";
  r.date = "01/02/2026";
  r.time = "3:04:05 AM";
  r.utcMillis = kStart + atMs;
  r.seed = 7;
  r.text = kind == RecordKind::Word ? "01/02/2026 3:04:05 AM: " + word : "on/off";
  if (kind == RecordKind::PowerOn) r.targets = "moon\nwater";
  return r;
}

// 16-bit mono at 44100 Hz with a cue chunk after its data, as a completed recording has.
std::string Wav(int frames, const std::vector<std::uint32_t>& cues = {}) {
  // Writes the lowest n bytes of v, low byte first, as RIFF wants its numbers: 44100 is 0xAC44 and
  // comes out as 44 AC 00 00.
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Two bytes a frame: three seconds are 132300 frames and 264600 bytes.
  const std::uint32_t data = static_cast<std::uint32_t>(frames) * 2;
  std::string cue;
  if (!cues.empty()) {
    // The chunk size covers the count and 24 bytes for each point but not the 8 bytes of its own
    // header: three cues give 4 + 72 = 76.
    cue = "cue " + le(static_cast<std::uint32_t>(4 + 24 * cues.size()), 4) +
          le(static_cast<std::uint32_t>(cues.size()), 4);
    // Each point is six fields of 4 bytes, with ids from 1. The position stands in the second
    // field and again in the last, which is the one the tampering test changes.
    for (std::size_t i = 0; i < cues.size(); ++i)
      cue += le(static_cast<std::uint32_t>(i + 1), 4) + le(cues[i], 4) + "data" + le(0, 4) +
             le(0, 4) + le(cues[i], 4);
  }
  // The RIFF size leaves out the first 8 bytes of the file, so the 44 header bytes count as 36.
  // The cue text is added whole, with its own header.
  std::string w = "RIFF" + le(static_cast<std::uint32_t>(36 + data + cue.size()), 4) + "WAVE" +
                  "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) + le(88200, 4) +
                  le(2, 2) + le(16, 2) + "data" + le(data, 4);
  // A rising pattern that wraps at 65536, so the sound isn't all zeros and a shifted copy would
  // show. The product fits an int: the longest recording here has 882000 frames and reaches about
  // 32.6 million.
  for (int i = 0; i < frames; ++i) w += le(static_cast<std::uint32_t>((i * 37) & 0xFFFF), 2);
  return w + cue;
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// when the function returns.
void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that can't be opened reads as an empty string and raises no error, so comparisons with a
// known text still fail as they should.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A data folder: the store file with one on-period (targets "moon", "water"; words moon,
// key, moon), a reviewer's marks and, unless told otherwise, its recording with markers.
struct Session {
  // The folder comes first because the paths below are built from it, and members are initialised
  // in the order they are declared.
  TempDir dir;
  fs::path store = dir.Path() / "store.sqlite3";
  fs::path recordings = dir.Path() / "recordings";
  fs::path wav;

  explicit Session(bool withRecording = true, int frames = 44100 * 3) {
    auto archive = OpenSqliteArchive(store);
    archive->Append(Make(RecordKind::PowerOn, "", 0));
    archive->Append(Make(RecordKind::Word, "moon", 1000));
    archive->Append(Make(RecordKind::Word, "key", 2000));
    archive->Append(Make(RecordKind::Word, "moon", 2500));
    archive->Append(Make(RecordKind::PowerOff, "", 3000));
    auto marks = OpenSqliteReviewMarks(store);
    // Both reviewers mark records 2 and 3, which are "moon" and "key". They agree on the first and
    // differ on the second, which gives the agreement of 0.5 tested later.
    marks->Put({1, 2, "ann", ReviewMark::HeardVoice, kStart + 9000});
    marks->Put({1, 3, "ann", ReviewMark::Nothing, kStart + 9100});
    marks->Put({1, 2, "bob", ReviewMark::HeardVoice, kStart + 9200});
    marks->Put({1, 3, "bob", ReviewMark::Unclear, kStart + 9300});
    fs::create_directories(recordings);
    // Without a recording the wav path stays empty, while the recordings folder still exists.
    if (!withRecording) return;
    // The file name is made from local time, so the start is converted in whatever time zone the
    // test runs in. The start is a whole second, so the division loses nothing.
    const std::time_t t = kStart / 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0.
    const LocalDateTime start{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                              tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    wav = recordings / (RecordingStem(start) + ".wav");
    // The samples are 0.9, 1.9 and 2.4 seconds at 44100 Hz, each 0.1 s before the time logged for
    // its word. That gap lets a test tell the marker's time from the log's.
    WriteFile(wav, Wav(frames, {39690, 83790, 105840}));
    json markers = {{"audio", wav.filename().string()},
                    {"rate", 44100},
                    {"markers",
                     {{{"word", "moon"}, {"time", 0.9}, {"sample", 39690}},
                      {{"word", "key"}, {"time", 1.9}, {"sample", 83790}},
                      {{"word", "moon"}, {"time", 2.4}, {"sample", 105840}}}}};
    // The extension is replaced on a copy, so wav still names the sound file.
    WriteFile(fs::path(wav).replace_extension(".json"), markers.dump());
  }

  // Opens the store anew at each call, so changes a test made to the files since the constructor
  // are seen. Returns the command's exit code: 0 when the package is written, 2 in the test where
  // the disk is full.
  int Package(const fs::path& file, std::string* err = nullptr) {
    auto archive = OpenSqliteArchive(store);
    auto marks = OpenSqliteReviewMarks(store);
    PackageSettings settings;
    settings.appVersion = "test";
    settings.voice = "device";
    settings.culture = "en-US";
    settings.knobs["volume"] = 0.5;
    std::ostringstream out, error;
    // No period is named; the store holds only one.
    const int code = PackageCommand(*archive, marks.get(), ZipPackageTools(), std::nullopt,
                                    recordings, settings, file, out, error);
    if (err) *err = error.str();
    return code;
  }
};

// An empty answer means the package verified. The report is handed over in either case.
std::string Verify(const fs::path& file, VerifyReport* report = nullptr) {
  PackageTools tools = ZipPackageTools();
  VerifyReport r;
  std::string failure = VerifyPackage(tools, file, r);
  if (report) *report = r;
  return failure;
}

using Entries = std::map<std::string, std::string>;

// A zip that can't be opened gives an empty map and no failure of its own, so the lookups that
// follow are what fail.
Entries ReadZip(const fs::path& file) {
  PackageTools tools = ZipPackageTools();
  std::string error;
  auto zip = tools.openZip(file, error);
  Entries out;
  if (!zip) return out;
  for (std::size_t i = 0; i < zip->Entries().size(); ++i) {
    std::string& bytes = out[zip->Entries()[i].name];
    zip->Read(i, 1ull << 32, [&bytes](std::string_view b) { bytes.append(b); });
  }
  return out;
}

// The entries go in by name order, as the map keeps them, and not in the order of the first
// package. A failed ASSERT here leaves only this helper, and the calling test goes on.
void WriteZip(const fs::path& file, const Entries& entries) {
  fs::remove(file);
  PackageTools tools = ZipPackageTools();
  std::string error;
  auto zip = tools.createZip(file, error);
  ASSERT_TRUE(zip) << error;
  for (const auto& [name, bytes] : entries) ASSERT_TRUE(zip->AddBytes(name, bytes)) << name;
  ASSERT_TRUE(zip->Close([](double) { return true; })) << zip->Error();
}

// The manifest brought up to date with the entries, as a forger would.
void Remanifest(Entries& e) {
  // Only files the manifest already lists are brought up to date, so an added file stays unlisted.
  // One that was erased from the map would come back empty through the lookup.
  PackageTools tools = ZipPackageTools();
  json manifest = json::parse(e["manifest.json"]);
  for (json& f : manifest["files"]) {
    const std::string& bytes = e[f["name"].get<std::string>()];
    auto h = tools.sha256();
    h->Update(bytes);
    f["sha256"] = HashHex(h->Finish());
    f["size"] = bytes.size();
  }
  e["manifest.json"] = manifest.dump();
}

TEST(SessionPackage, HoldsTheSessionAndVerifies) {
  Session s;
  const fs::path file = s.dir.Path() / "out.zip";
  std::string err;
  ASSERT_EQ(s.Package(file, &err), 0) << err;
  VerifyReport report;
  EXPECT_EQ(Verify(file, &report), "");
  EXPECT_EQ(report.chained, 5);
  EXPECT_EQ(report.unchained, 0);
  EXPECT_EQ(report.markers, 3);
  EXPECT_EQ(report.cues, 3);
  EXPECT_EQ(report.recording, "complete");

  Entries e = ReadZip(file);
  for (const char* name : {"manifest.json", "session.json", "words.json", "words.csv", "marks.json",
                           "recording.wav", "recording.json"})
    EXPECT_TRUE(e.count(name)) << name;
  // The sound goes into the package byte for byte, cue chunk included.
  EXPECT_EQ(e["recording.wav"], ReadFile(s.wav));
  json words = json::parse(e["words.json"]);
  ASSERT_EQ(words["records"].size(), 5u);
  EXPECT_EQ(words["records"][2]["word"], "key");
  // The offset is the marker's 1.9 s and not the logged 2.0 s. A power-on has no marker, so its
  // offset is null.
  EXPECT_DOUBLE_EQ(words["records"][2]["offset"].get<double>(), 1.9);
  EXPECT_TRUE(words["records"][0]["offset"].is_null());
  json session = json::parse(e["session.json"]);
  EXPECT_EQ(session["voice"], "device");
  EXPECT_EQ(session["knobs"]["values"]["volume"], 0.5);
  // The targets are "moon" and "water" and the words shown are moon, key, moon: two hits in three.
  EXPECT_EQ(session["chance"]["hits"], 2);
  EXPECT_EQ(session["chance"]["words_shown"], 3);
  EXPECT_EQ(json::parse(e["marks.json"]).size(), 4u);
  // The two reviewers agree on one of their two words.
  EXPECT_EQ(session["agreement"]["words"], 2);
  EXPECT_DOUBLE_EQ(session["agreement"]["observed"].get<double>(), 0.5);
  EXPECT_EQ(session["agreement"]["reviewers"], json({"ann", "bob"}));
  EXPECT_NE(e["words.csv"].find("3,word,key,"), std::string::npos);
  // No temporary is left beside the package.
  for (auto& entry : fs::directory_iterator(s.dir.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  // The blank in "Night session" becomes a hyphen in the file name. Searching backwards from
  // position 0 can only match at the start, so this is a starts-with test.
  EXPECT_EQ(
      PackageFileName(*GatherPackage(*OpenSqliteArchive(s.store), nullptr, 1, s.recordings, {}))
          .rfind("Night-session-", 0),
      0u);
}

TEST(SessionPackage, VerifyRefusesEveryTampering) {
  Session s;
  const fs::path good = s.dir.Path() / "good.zip";
  ASSERT_EQ(s.Package(good), 0);
  const Entries original = ReadZip(good);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> tamper;
    const char* failure;
  };
  // Each case changes its own copy of the original entries, so no case sees the damage of another.
  // The change is captured by value because the inner function outlives this call.
  auto rezip = [&original](std::function<void(Entries&)> change) {
    return [&original, change](const fs::path& file) {
      Entries e = original;
      change(e);
      WriteZip(file, e);
    };
  };
  // Both records move whole and neither is altered, so only the order is wrong and the link to the
  // record before has to reveal it.
  auto swapWords = [](Entries& e) {
    json words = json::parse(e["words.json"]);
    std::swap(words["records"][1], words["records"][2]);
    e["words.json"] = words.dump();
  };
  const std::vector<Case> cases = {
      {"a byte of the file flipped",
       [&good](const fs::path& file) {
         std::string bytes = ReadFile(good);
         // The search finds the sound inside the raw zip, which works because it is stored
         // uncompressed. 4000 bytes on is well past the 44-byte header and among the samples.
         const std::size_t at = bytes.find("RIFF") + 4000;  // inside the stored sound
         bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
         WriteFile(file, bytes);
       },
       "recording.wav"},
      {"a word changed", rezip([](Entries& e) {
         // The new word is as long as the old one, so the size still agrees and only the digest
         // can differ.
         e["words.json"].replace(e["words.json"].find("\"key\""), 5, "\"kez\"");
       }),
       "words.json does not match its SHA-256"},
      {"a word changed and the manifest redone", rezip([](Entries& e) {
         e["words.json"].replace(e["words.json"].find("\"key\""), 5, "\"kez\"");
         // With the manifest redone the file digests agree again, so the record's own hash has to
         // catch the change.
         Remanifest(e);
       }),
       "does not match its contents"},
      {"a missing file", rezip([](Entries& e) { e.erase("marks.json"); }),
       "missing file: marks.json"},
      {"a reordered log", rezip([&swapWords](Entries& e) {
         swapWords(e);
         Remanifest(e);
       }),
       "the chain is broken"},
      {"a file beside the manifest", rezip([](Entries& e) { e["extra.txt"] = "hi"; }),
       "extra.txt is not in the manifest"},
      {"a .. path", rezip([](Entries& e) { e["../evil.txt"] = "x"; }), "unsafe name"},
      {"an absolute path", rezip([](Entries& e) { e["/tmp/evil.txt"] = "x"; }), "unsafe name"},
      {"a marker moved", rezip([](Entries& e) {
         json m = json::parse(e["recording.json"]);
         // The manifest is redone, so the refusal must come from comparing 1.7 with the 1.9 in the
         // word log.
         m["markers"][1]["time"] = 1.7;
         e["recording.json"] = m.dump();
         Remanifest(e);
       }),
       "does not match the word log"},
      {"a cue point moved", rezip([](Entries& e) {
         std::string& wav = e["recording.wav"];
         // The cue chunk is the last in the file, so the search runs from the end and can't stop
         // at sample bytes that happen to look the same.
         const std::size_t cue = wav.rfind("cue ");
         // Skips the chunk header and the count (12 bytes), the first point (24) and five fields
         // of the second (20), and so reaches the low byte of its sample offset. 83790 becomes
         // 83791: a move of one sample must be noticed.
         wav[cue + 12 + 24 + 20] = static_cast<char>(wav[cue + 12 + 24 + 20] + 1);
         Remanifest(e);
       }),
       "cue points do not match"},
      {"a foreign zip", rezip([](Entries& e) {
         e = {{"readme.txt", "hello"}};
       }),
       "no manifest.json"},
      {"not a zip", [](const fs::path& file) { WriteFile(file, "just some text"); },
       "not a zip file"},
      {"an entry claiming a huge size",
       [&original](const fs::path& file) {
         // Stored entries, then the size fields of words.csv in both of its headers set
         // to 3 GiB: consistent, so only the claim gives it away.
         WriteZip(file, original);
         std::string bytes = ReadFile(file);
         const std::string name = "words.csv";
         // The name stands in the local header, in the central directory and perhaps in other
         // text, so each place found is tested for a header signature before it.
         for (std::size_t at = bytes.find(name); at != std::string::npos;
              at = bytes.find(name, at + 1)) {
           std::size_t header;
           std::size_t field;
           // A local header has 30 bytes before the name and a central one 46, with the
           // uncompressed size at 22 and 24. The test on at comes first so the unsigned
           // subtraction can't wrap.
           if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) {
             header = at - 30;
             field = header + 22;
           } else if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) {
             header = at - 46;
             field = header + 24;
           } else {
             continue;
           }
           // Low byte first this is 0xC0000000, or 3 times 2^30.
           const char huge[4] = {0, 0, 0, '\xC0'};
           std::memcpy(&bytes[field], huge, 4);
         }
         WriteFile(file, bytes);
       },
       "claims"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = s.dir.Path() / "tampered.zip";
    c.tamper(file);
    const std::string failure = Verify(file);
    EXPECT_NE(failure, "");
    // The reason is checked as well as the refusal, so a case can't pass because some other check
    // happened to fail first.
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    std::ostringstream out, err;
    EXPECT_EQ(VerifyCommand(ZipPackageTools(), file, out, err), 1);
    fs::remove(file);
  }
  // Nothing was extracted anywhere near.
  EXPECT_FALSE(fs::exists(s.dir.Path().parent_path() / "evil.txt"));
  // The two evil.txt places are where the ".." and absolute entries would land if their names were
  // followed.
  EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
}

TEST(SessionPackage, AMissingOrDamagedRecordingIsSaidAndTheRestVerifies) {
  struct Case {
    const char* name;
    std::function<void(Session&)> harm;
    const char* state;
  };
  // The harm is done after the session is complete and before it is packaged. Removing the sound
  // leaves its markers file behind, and the state is still "none"; halving the file leaves a
  // header that promises more data than there is.
  for (const Case& c : std::vector<Case>{
           {"none made", [](Session& s) { fs::remove(s.wav); }, "none"},
           {"truncated", [](Session& s) { fs::resize_file(s.wav, fs::file_size(s.wav) / 2); },
            "damaged: truncated"},
           {"not a WAV", [](Session& s) { WriteFile(s.wav, "garbage garbage garbage"); },
            "damaged: not a WAV file"},
           {"no markers file",
            [](Session& s) { fs::remove(fs::path(s.wav).replace_extension(".json")); },
            "markers file is missing"},
       }) {
    SCOPED_TRACE(c.name);
    Session s;
    c.harm(s);
    const fs::path file = s.dir.Path() / "out.zip";
    std::string err;
    // Packaging succeeds in all four cases; the trouble with the recording is only told in the
    // report.
    ASSERT_EQ(s.Package(file, &err), 0) << err;
    VerifyReport report;
    EXPECT_EQ(Verify(file, &report), "");
    EXPECT_NE(report.recording.find(c.state), std::string::npos) << report.recording;
  }
}

TEST(SessionPackage, AFullDiskLeavesNoPartialPackageAndTheOldOneStands) {
  // 882000 frames make about 1.76 million bytes, far over the limit of 262144 set below, so the
  // writing has to fail partway.
  Session s(true, 44100 * 20);  // a recording of 1.7 MB
  const fs::path file = s.dir.Path() / "out.zip";
  WriteFile(file, "the package of before");
  // Writes past 256 KiB fail as on a full disk (EFBIG instead of ENOSPC).
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again afterwards.
  rlimit small = old;
  small.rlim_cur = 256 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string err;
  const int code = s.Package(file, &err);
  // The limit holds for the whole process, so it is lifted before anything is checked or read
  // back.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(code, 2);
  EXPECT_NE(err, "");
  EXPECT_EQ(ReadFile(file), "the package of before");
  // The leftover looked for has a dot before the package's name. The old out.zip doesn't contain
  // ".out.zip", so it isn't mistaken for one.
  for (auto& entry : fs::directory_iterator(s.dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".out.zip"), std::string::npos) << entry.path();
}

TEST(SessionPackage, ACancelledPackagingLeavesNothing) {
  Session s;
  const fs::path file = s.dir.Path() / "out.zip";
  auto source = GatherPackage(*OpenSqliteArchive(s.store), nullptr, 1, s.recordings, {});
  ASSERT_TRUE(source);
  // The recording was found, so the job had real work to give up.
  EXPECT_EQ(source->recording, s.wav);
  PackageJob job(ZipPackageTools(), std::move(*source), file);
  // Cancelled before Run starts, so the outcome doesn't depend on how fast the packaging goes.
  job.Cancel();
  EXPECT_EQ(job.Run(), PackageJob::State::Cancelled);
  EXPECT_FALSE(fs::exists(file));
  for (auto& entry : fs::directory_iterator(s.dir.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(SessionPackage, AnArchiveOfAnEarlierVersionPackagesAsUnchained) {
  Session s(false);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(s.store.c_str(), &db), SQLITE_OK);
  // The file as an earlier version left it: no chain table.
  ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER archive_chain_erase; DROP TABLE archive_chain;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const fs::path file = s.dir.Path() / "out.zip";
  ASSERT_EQ(s.Package(file), 0);
  VerifyReport report;
  EXPECT_EQ(Verify(file, &report), "");
  // All five records lose their links, and with no link in the file none of them counts as broken.
  EXPECT_EQ(report.unchained, 5);
  EXPECT_EQ(report.chained, 0);
}

}  // namespace
}  // namespace keldrim::test
