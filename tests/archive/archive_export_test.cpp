// Export of the archive: CSV and JSON read back by Python's parsers equal the archive,
// files are written whole into the documents folder, --export's exit codes, targets that
// are not regular files, modes, leftover temporaries, cells safe to open, valid UTF-8,
// and a job stepped record by record and cancelled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "archive/archive_export.h"
#include "archive/documents_dir.h"
#include "platform/posix/posix_files.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

// Exports archives built in memory and checks the results by independent means: Python's parsers,
// nlohmann's dump of a whole document, the file system and a forked process. TrickyArchive and
// ArchiveOf supply the records, ExportArchive renders them to a string, and ExportToDocuments,
// ExportCommand and ExportJob carry them to a file through a maker of atomic files. Several tests
// compare the bytes on disk with ExportArchive's string, so the format itself is tested apart from
// the writing. ExportTest gives its tests a temporary directory and holds the environment
// variables they change.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names with commas, quotes, line feeds, a carriage return and non-Latin text.
MemoryArchive TrickyArchive() {
  // Period 1 has a power-on, a word and a power-off, period 2 a single word, so an export of one
  // period differs from an export of all. The seeds cover the largest 64-bit value, none and zero,
  // which must not be taken for none.
  MemoryArchive a;
  const std::string session = "Attic, \"north\" wing\nsecond line \xE5\x8C\x97\xE3\x81\xAE";
  const std::string location = "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2, \"old\"\r\nmill";
  auto add = [&](std::int64_t period, RecordKind kind, std::string word, std::string text,
                 std::optional<std::uint64_t> seed) {
    ArchiveRecord r;
    r.period = period;
    r.kind = kind;
    r.word = std::move(word);
    r.session = session;
    r.location = location;
    // A power-off record keeps date and time empty, which puts empty cells in the middle of a CSV
    // row.
    if (kind != RecordKind::PowerOff) {
      r.date = "12/24/2026";
      r.time = "11:59:59 PM";
    }
    // Period 1 falls at 2026-12-25T00:00:00.123Z, a day after the local date in the record, so
    // mixing up the two clocks would show.
    r.utcMillis = 1798156799123 + period * 1000;
    r.seed = seed;
    r.text = std::move(text);
    a.Append(r);
  };
  // The largest unsigned 64-bit seed. A reader that holds JSON numbers as doubles would round it
  // to 18446744073709551616, so the exports carry seeds as text.
  add(1, RecordKind::PowerOn, "",
      "Session: " + session + "\nLocation: " + location +
          "\nDate: 12/24/2026\nTime: 11:59:59 PM\n***SYSTEM ON***",
      18446744073709551615ull);
  add(1, RecordKind::Word, "be, \"it\"", "12/24/2026 11:59:59 PM: be, \"it\"",
      18446744073709551615ull);
  add(1, RecordKind::PowerOff, "", "0 Minutes 3 Seconds\n***SYSTEM OFF***", std::nullopt);
  add(2, RecordKind::Word, "\xF0\x9F\x91\xBB", "12/24/2026 11:59:59 PM: \xF0\x9F\x91\xBB", 0);
  return a;
}

// Numbers are turned into strings because CSV cells have no types; that way one expected value
// serves both formats, and the Python script has to print the same shape for each. A missing seed
// stays null, distinct from "0".
nlohmann::json Expected(const std::vector<ArchiveRecord>& records) {
  nlohmann::json list = nlohmann::json::array();
  for (const ArchiveRecord& r : records) {
    list.push_back({{"id", std::to_string(r.id)},
                    {"period", std::to_string(r.period)},
                    {"kind", std::string(RecordKindName(r.kind))},
                    {"word", r.word},
                    {"session", r.session},
                    {"location", r.location},
                    {"date", r.date},
                    {"time", r.time},
                    {"utc", UtcText(r.utcMillis)},
                    {"seed", r.seed ? nlohmann::json(std::to_string(*r.seed)) : nullptr},
                    {"record", r.text}});
  }
  return list;
}

// The document as the export wrote it before it streamed: nlohmann's dump of the whole.
std::string JsonAsOneDocument(const std::vector<ArchiveRecord>& records) {
  // ordered_json keeps keys in the order they are added. Plain json sorts them, and the
  // byte-for-byte comparison would fail.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ArchiveRecord& r : records) {
    nlohmann::ordered_json j;
    j["id"] = r.id;
    j["period"] = r.period;
    j["kind"] = RecordKindName(r.kind);
    j["word"] = r.word;
    j["session"] = r.session;
    j["location"] = r.location;
    j["date"] = r.date;
    j["time"] = r.time;
    j["utc"] = UtcText(r.utcMillis);
    j["seed"] =
        r.seed ? nlohmann::ordered_json(std::to_string(*r.seed)) : nlohmann::ordered_json(nullptr);
    j["record"] = r.text;
    list.push_back(std::move(j));
  }
  nlohmann::ordered_json doc;
  doc["app"] = "keldrim-itc";
  doc["records"] = std::move(list);
  // Indents by two and leaves non-Latin text unescaped. The replace handler puts U+FFFD for
  // damaged UTF-8, where the default handler would throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Runs the script on the file and parses what it prints. A pipe that cannot be opened gives null
// and unparsable output gives a discarded value instead of an exception, so the caller's
// comparison fails with a message.
nlohmann::json ParsedByPython(const char* kind, const fs::path& file) {
  std::string command =
      std::string("python3 " KELDRIM_SOURCE_DIR "/tests/archive/parse_export.py ") + kind + " '" +
      file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return nullptr;
  std::string out;
  char buffer[4096];
  // Reads to the end before pclose; closing early could break the pipe under the script and turn
  // its exit status into a failure.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return nlohmann::json::parse(out, nullptr, false);
}

class ExportTest : public ::testing::Test {
 protected:
  TempDir dir;
  // The variables that steer DocumentsDir, named here because the tests set or unset them for the
  // whole process.
  SavedEnvironment env{"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "HOME"};
};

TEST_F(ExportTest, CsvAndJsonReadBackByPythonEqualTheArchive) {
  PutEnv("XDG_DOCUMENTS_DIR", dir.Path().string());
  MemoryArchive archive = TrickyArchive();
  // A fixed clock makes the file name predictable: 0:01:02 on this day becomes 2026-12-25-000102.
  const LocalDateTime now{2026, 12, 25, 0, 1, 2};
  struct Case {
    ExportFormat format;
    const char* parser;
    std::optional<std::int64_t> period;
  };
  for (const Case& c : {Case{ExportFormat::Csv, "csv", std::nullopt},
                        Case{ExportFormat::Json, "json", std::nullopt},
                        Case{ExportFormat::Csv, "csv", 1}, Case{ExportFormat::Json, "json", 2}}) {
    SCOPED_TRACE(std::string(c.parser) + (c.period ? " one period" : " all"));
    std::string error;
    std::optional<fs::path> file =
        ExportToDocuments(archive, c.format, c.period, now, error, NewPosixAtomicFile);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->parent_path(), dir.Path() / "keldrim-itc");
    // Only the start of the name is compared, since two of the cases export CSV at the same second
    // and the names must still differ somewhere after it.
    EXPECT_TRUE(file->filename().string().starts_with("keldrim-itc-2026-12-25-000102"));
    EXPECT_EQ(ParsedByPython(c.parser, *file), Expected(archive.Records(c.period)));
  }
  // Two exports in the same second keep both files.
  std::string error;
  auto first =
      ExportToDocuments(archive, ExportFormat::Text, std::nullopt, now, error, NewPosixAtomicFile);
  auto second =
      ExportToDocuments(archive, ExportFormat::Text, std::nullopt, now, error, NewPosixAtomicFile);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Checks the second file's content as well, so a different name on an empty or partial file
  // would not pass.
  EXPECT_EQ(ReadAll(*second), ExportArchive(archive.Records(std::nullopt), ExportFormat::Text));
  // CSV lines end in CRLF, quoted line feeds stay inside their field.
  const std::string csv = ExportArchive(archive.Records(1), ExportFormat::Csv);
  EXPECT_TRUE(
      csv.starts_with("id,period,kind,word,session,location,date,time,utc,seed,record\r\n"));
}

TEST_F(ExportTest, AtomicWriteReplacesWholeOrFailsLeavingNothing) {
  const fs::path file = dir.Path() / "out.csv";
  EXPECT_EQ(WriteFileAtomically(file, "old", NewPosixAtomicFile), "");
  EXPECT_EQ(WriteFileAtomically(file, "new content", NewPosixAtomicFile), "");
  EXPECT_EQ(ReadAll(file), "new content");
  // One entry after two writes: the second replaced the first and no temporary file stayed beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  std::string error =
      WriteFileAtomically(dir.Path() / "missing" / "out.csv", "x", NewPosixAtomicFile);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // A folder in the way of the rename: the old folder stays, no temporary file is left.
  fs::create_directory(dir.Path() / "taken");
  // Something inside makes the folder non-empty, so it could not be quietly removed to make room
  // for the file either.
  fs::create_directory(dir.Path() / "taken" / "inner");
  EXPECT_NE(WriteFileAtomically(dir.Path() / "taken", "x", NewPosixAtomicFile), "");
  EXPECT_TRUE(fs::is_directory(dir.Path() / "taken"));
  // The two entries are out.csv from above and the folder itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Goes from the weakest source to the strongest: Documents under HOME, user-dirs.dirs under HOME's
// .config, the same file under XDG_CONFIG_HOME, then XDG_DOCUMENTS_DIR itself. Earlier sources
// stay in place at each step, so each new answer shows that the later source wins.
TEST_F(ExportTest, DocumentsFolderFollowsTheXdgUserDirs) {
  const fs::path home = dir.Path() / "home";
  fs::create_directories(home / ".config");
  PutEnv("HOME", home.string());
  PutEnv("XDG_CONFIG_HOME", std::nullopt);
  PutEnv("XDG_DOCUMENTS_DIR", std::nullopt);
  EXPECT_EQ(DocumentsDir(), home / "Documents");

  // A comment and another folder's line come first, so the reader has to find the right key, and
  // $HOME has to be expanded. Papiere is not created here: the lookup names a folder without
  // needing it to exist.
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
  EXPECT_EQ(DocumentsDir(), home / "Papiere");

  const fs::path config = dir.Path() / "config";
  fs::create_directories(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
  PutEnv("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ(DocumentsDir(), fs::path("/srv/docs"));

  PutEnv("XDG_DOCUMENTS_DIR", (dir.Path() / "env").string());
  EXPECT_EQ(DocumentsDir(), dir.Path() / "env");
}

TEST_F(ExportTest, ExportCommandExitCodes) {
  MemoryArchive archive = TrickyArchive();
  struct Case {
    std::string format, file;
    int exit;
    std::string errorHas;
  };
  const Case cases[] = {
      {"json", "-", 0, ""},
      {"csv", (dir.Path() / "all.csv").string(), 0, ""},
      {"xml", "-", 2, "unknown format"},
      {"text", (dir.Path() / "no" / "such" / "folder.txt").string(), 2, "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.file);
    std::ostringstream out, err;
    EXPECT_EQ(ExportCommand(archive, c.format, c.file, out, err, NewPosixAtomicFile), c.exit);
    EXPECT_NE(err.str().find(c.errorHas), std::string::npos) << err.str();
    // "-" sends the export to the output stream. The one successful case that uses it is JSON, so
    // the format can be fixed here.
    if (c.file == "-" && c.exit == 0) {
      EXPECT_EQ(out.str(), ExportArchive(archive.Records(std::nullopt), ExportFormat::Json));
    }
  }
  EXPECT_EQ(ReadAll(dir.Path() / "all.csv"),
            ExportArchive(archive.Records(std::nullopt), ExportFormat::Csv));

  // The command line: two values, a known format.
  struct Flag {
    std::vector<std::string> args;
    int exit;
    std::string format, file;
  };
  // -1 means the program goes on to run and 2 a usage error. The last case gives one value where
  // the option takes two.
  const Flag flags[] = {
      {{"--export", "csv", "-"}, -1, "csv", "-"},
      {{"--export", "text", "out.txt"}, -1, "text", "out.txt"},
      {{"--export", "xml", "-"}, 2, "", ""},
      {{"--export", "csv"}, 2, "", ""},
  };
  for (const Flag& f : flags) {
    std::vector<std::string> words = {"keldrim-itc"};
    words.insert(words.end(), f.args.begin(), f.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    AppSettings settings;
    // Streams of the test's own collect what the parser prints, so the error text can be shown
    // when an exit code differs.
    std::ostringstream message, error;
    EXPECT_EQ(
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, message, error),
        f.exit)
        << error.str();
    EXPECT_EQ(settings.exportFormat, f.format);
    EXPECT_EQ(settings.exportFile, f.file);
  }
}

// Puts each text into all four free-text fields of a record of its own, so one input exercises
// each of those columns. The records share period 1, seed 7 and a fixed time, values that other
// tests search for or overwrite.
MemoryArchive ArchiveOf(const std::vector<std::string>& texts) {
  MemoryArchive a;
  for (const std::string& t : texts) {
    ArchiveRecord r;
    r.period = 1;
    r.word = t;
    r.session = t;
    r.location = t;
    r.date = "12/24/2026";
    r.time = "1:02:03 AM";
    r.utcMillis = 1798156799123;
    r.seed = 7;
    r.text = t;
    a.Append(r);
  }
  return a;
}

// Streamed record by record, the JSON is byte for byte the document dumped whole, for
// escapes, control characters, non-Latin text and damaged UTF-8 alike, and when empty.
TEST(ExportFormats, JsonStreamedEqualsTheWholeDocument) {
  // The empty archive matters because the dump writes [] on one line, while a streamed array would
  // tend to open a line for its first record. In the last group a quote and a line feed follow a
  // bad byte: replacing that byte must not swallow them or leave them unescaped.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"plain"},
      {"quote \" back\\slash /", "\b\f\n\r\t\x01\x1f\x7f", "\xE5\x8C\x97 \xF0\x9F\x91\xBB"},
      {"cut \xE5\x8C", "lone \x80 byte", "overlong \xC0\xAF", "surrogate \xED\xA0\x80",
       "beyond \xF4\x90\x80\x80", "\xF0\x9F\x91", "mixed \xFF\"\n\xE5\x8C\x97"},
  };
  for (const auto& texts : cases) {
    MemoryArchive a = ArchiveOf(texts);
    std::vector<ArchiveRecord> records = a.Records(std::nullopt);
    EXPECT_EQ(ExportArchive(records, ExportFormat::Json), JsonAsOneDocument(records));
  }
  MemoryArchive tricky = TrickyArchive();
  EXPECT_EQ(ExportArchive(tricky.Records(std::nullopt), ExportFormat::Json),
            JsonAsOneDocument(tricky.Records(std::nullopt)));
}

// The export's own calendar arithmetic gives the C library's text for every moment.
TEST(ExportFormats, UtcTimesMatchTheCalendar) {
  // Picks the edges: the last millisecond of the first day, a leap day in a century year that has
  // one, the day after February in one that has not, and the first moment of year 10000. Before
  // 1970 division has to round down: -1 is 1969-12-31T23:59:59.999, while rounding towards zero
  // would land on 1970-01-01.
  std::vector<std::int64_t> moments = {0,
                                       999,
                                       86'399'999,
                                       951'782'400'000,      // 2000-02-29
                                       4'107'542'400'000,    // 2100-03-01
                                       253'402'300'799'999,  // 9999-12-31T23:59:59.999
                                       253'402'300'800'000,
                                       -1,
                                       -86'400'001};
  // A xorshift generator with a fixed start gives the same 2000 moments on each run, so a failure
  // can be repeated. The start must not be zero, which would stay zero; the remainder keeps the
  // moments from 1970 to the end of 9999.
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    moments.push_back(static_cast<std::int64_t>(x % 253'402'300'800'000ull));
  }
  for (std::int64_t ms : moments) {
    MemoryArchive a = ArchiveOf({"w"});
    std::vector<ArchiveRecord> records = a.Records(std::nullopt);
    // Overwrites the fixed time that ArchiveOf gives its records.
    records[0].utcMillis = ms;
    const std::string csv = ExportArchive(records, ExportFormat::Csv);
    // The comma before and the seed 7 after pin the whole cell, so a time with something extra at
    // either end is not accepted.
    EXPECT_NE(csv.find("," + UtcText(ms) + ",7,"), std::string::npos) << ms << "\n" << csv;
  }
}

TEST(ExportFormats, BadUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  // A sequence that begins well and is cut short becomes one replacement; a byte that cannot start
  // or continue a sequence gets one of its own. So E5 8C gives one, but ED A0 80 gives three,
  // because A0 may not follow ED and neither A0 nor 80 can start a character. After a cut the next
  // character is read afresh, as the case with two F0 bytes shows.
  const Case cases[] = {
      {"ok \xE5\x8C\x97\xF0\x9F\x91\xBB", "ok \xE5\x8C\x97\xF0\x9F\x91\xBB"},
      {"a\x80z", "a" + r + "z"},            // a lone continuation byte
      {"\xE5\x8C", r},                      // cut at the end: one
      {"\xE5\x8Cz", r + "z"},               // cut before an ASCII byte
      {"\xC0\xAF", r + r},                  // overlong
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF0\x9F\x91\xF0\x9F\x91\xBB", r + "\xF0\x9F\x91\xBB"},
      {"\xFF\xFE", r + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ValidUtf8(c.in), c.out);
    MemoryArchive a = ArchiveOf({c.in});
    // CSV (its word cell) and text carry the same replacement.
    const std::string csv = ExportArchive(a.Records(std::nullopt), ExportFormat::Csv);
    // No input here has a comma, quote or line end, so the cell is written unquoted and can be
    // found between two commas.
    EXPECT_NE(csv.find("," + c.out + ","), std::string::npos) << csv;
    EXPECT_EQ(ExportArchive(a.Records(std::nullopt), ExportFormat::Text), c.out + "\n");
  }
}

// Cells a spreadsheet would run get a leading apostrophe, quoted or not; Python's reader
// sees the apostrophe and the text after it unchanged.
TEST_F(ExportTest, FormulaCellsAreNeutralised) {
  struct Case {
    std::string cell, read;
  };
  // What counts is the first character: = + - @ tab or carriage return. An equals sign further on
  // changes nothing, and a cell that already starts with an apostrophe gets no second one. The
  // first case also holds commas and quotes, so the apostrophe has to end up inside the quoted
  // field.
  const Case cases[] = {
      {"=HYPERLINK(\"http://example.invalid\",\"Click\")",
       "'=HYPERLINK(\"http://example.invalid\",\"Click\")"},
      {"+1+2", "'+1+2"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\t=1", "'\t=1"},
      {"\r=1", "'\r=1"},
      {"a=1", "a=1"},
      {"", ""},
      {"'quoted", "'quoted"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) texts.push_back(c.cell);
  MemoryArchive a = ArchiveOf(texts);
  const fs::path file = dir.Path() / "cells.csv";
  ASSERT_EQ(WriteFileAtomically(file, ExportArchive(a.Records(std::nullopt), ExportFormat::Csv),
                                NewPosixAtomicFile),
            "");
  nlohmann::json rows = ParsedByPython("csv", file);
  // Stops the test on a wrong row count, because the loop below indexes rows by position.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].cell);
    for (const char* column : {"word", "session", "location", "record"})
      EXPECT_EQ(rows[i][column], cases[i].read) << column;
    // Ids count from 1 in the order the records were appended.
    EXPECT_EQ(rows[i]["id"], std::to_string(i + 1));  // other cells untouched
  }
}

TEST(ExportFormats, TextKeepsNoControlCharactersButTabAndLineFeed) {
  struct Case {
    std::string in, out;
  };
  // Only the control characters go: without its ESC, the colour code [31m stays as plain text. The
  // range U+0080 to U+009F is two bytes in UTF-8, C2 and then 80 to 9F, and both must go, while C2
  // A0 and C3 A9 are ordinary characters and stay. The c1 literal is split because the digits 31
  // would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"\x1B]0;title\x07\x1B[31mred\x1B[0m", "]0;title[31mred[0m"},
      {"tab\there\nnext line", "tab\there\nnext line"},
      {"cr\r\nlf", "cr\nlf"},
      {"del\x7F nul\x01", "del nul"},
      {"c1 \xC2\x9B"
       "31m \xC2\x85 kept \xC2\xA0\xC3\xA9",
       "c1 31m  kept \xC2\xA0\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ExportArchive(ArchiveOf({c.in}).Records(std::nullopt), ExportFormat::Text),
              c.out + "\n");
  }
}

// The mask drops the file type and keeps the permission and special bits. Links are followed, and
// a file that cannot be read about gives 0, which matches none of the modes expected below.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A target that exists and is not a regular file is refused and left as it is; a link to a
// file updates that file and stays a link; a replaced file keeps its mode.
TEST_F(ExportTest, SpecialTargetsAreRefusedAndModesKept) {
  MemoryArchive archive = TrickyArchive();
  const std::string csv = ExportArchive(archive.Records(std::nullopt), ExportFormat::Csv);
  const fs::path fifo = dir.Path() / "fifo";
  // Nobody reads from this fifo, so an export that opened it for writing in the ordinary way would
  // block and hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socketFile = dir.Path() / "socket";
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketFile.c_str());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir.Path() / "folder");
  // A link to nothing: asking whether the target exists answers no, yet a link stands there and
  // must not be replaced.
  fs::create_symlink(dir.Path() / "missing", dir.Path() / "dangling");
  struct Refused {
    fs::path target;
    fs::file_type type;
  };
  for (const Refused& r :
       {Refused{"/dev/null", fs::file_type::character}, Refused{fifo, fs::file_type::fifo},
        Refused{socketFile, fs::file_type::socket},
        Refused{dir.Path() / "folder", fs::file_type::directory},
        Refused{dir.Path() / "dangling", fs::file_type::symlink}}) {
    SCOPED_TRACE(r.target.string());
    std::ostringstream out, err;
    EXPECT_EQ(ExportCommand(archive, "csv", r.target.string(), out, err, NewPosixAtomicFile), 2);
    EXPECT_NE(err.str().find(r.target.string()), std::string::npos) << err.str();
    // symlink_status looks at the link itself; following the dangling one would report that
    // nothing is there.
    EXPECT_EQ(fs::symlink_status(r.target).type(), r.type);
  }
  ::close(sock);

  struct Kept {
    std::string name;
    mode_t mode;
  };
  // Replacing a file atomically puts a new file in its place, so the old mode has to be carried
  // over. Three different modes make sure that no single default passes.
  for (const Kept& k :
       {Kept{"private.csv", 0600}, Kept{"shared.csv", 0640}, Kept{"open.csv", 0664}}) {
    SCOPED_TRACE(k.name);
    const fs::path file = dir.Path() / k.name;
    std::ofstream(file) << "old";
    // Set by chmod because the mode a stream creates a file with is narrowed by the umask.
    ASSERT_EQ(::chmod(file.c_str(), k.mode), 0);
    std::ostringstream out, err;
    EXPECT_EQ(ExportCommand(archive, "csv", file.string(), out, err, NewPosixAtomicFile), 0)
        << err.str();
    EXPECT_EQ(ModeOf(file), k.mode);
    EXPECT_EQ(ReadAll(file), csv);
  }
  // A new file gets the mode new files get under the umask.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  std::ostringstream out, err;
  EXPECT_EQ(ExportCommand(archive, "csv", (dir.Path() / "new.csv").string(), out, err,
                          NewPosixAtomicFile),
            0);
  // The umask can be read only by setting it, hence the two calls above. With a mask of 022 this
  // expects 0644.
  EXPECT_EQ(ModeOf(dir.Path() / "new.csv"), 0666 & ~mask);

  // Through a link: the file it names is replaced, the link stays a link.
  std::ofstream(dir.Path() / "real.csv") << "old";
  fs::create_symlink(dir.Path() / "real.csv", dir.Path() / "link.csv");
  EXPECT_EQ(ExportCommand(archive, "csv", (dir.Path() / "link.csv").string(), out, err,
                          NewPosixAtomicFile),
            0);
  // Renaming onto the link's own path would have replaced the link and left real.csv with its old
  // content.
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.csv"));
  EXPECT_EQ(ReadAll(dir.Path() / "real.csv"), csv);
}

// A temporary file left by a killed export goes at the next export to that folder; one
// still being written (locked), and hidden files that only look alike, stay.
TEST_F(ExportTest, LeftoverTemporariesOfAKilledExportAreRemoved) {
  const fs::path folder = dir.Path();
  // Two patterns count as leftovers: a hidden name ending in keldrim-partial- and six characters,
  // and a hidden export name followed by six characters. The fourth name has only three at its end
  // and the fifth has no such ending. The second belongs to a different target than all.csv, so
  // the sweep covers the folder and not just the file being written.
  const fs::path killed = folder / ".all.csv.keldrim-partial-a1b2c3";
  const fs::path earlier = folder / ".keldrim-itc-2026-12-24-010203.csv.Xy12Zq";
  const fs::path writing = folder / ".other.json.keldrim-partial-zz9zz9";
  const fs::path alike = folder / ".notes.keldrim-partial-abc";
  const fs::path mine = folder / ".keldrim-itc.conf";
  for (const fs::path& p : {killed, earlier, writing, alike, mine}) std::ofstream(p) << "part";
  // A flock belongs to the opening of the file, not to the process, so the export meets this lock
  // as a foreign one although it runs in the same process. It must stay held until the write below
  // is over.
  int held = ::open(writing.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(WriteFileAtomically(folder / "all.csv", "new", NewPosixAtomicFile), "");
  ::close(held);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(earlier));
  for (const fs::path& p : {writing, alike, mine}) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(ReadAll(folder / "all.csv"), "new");
}

// A job handed no way to write files fails with the reason and leaves the target alone.
TEST_F(ExportTest, JobWithoutAtomicFilesFailsAndWritesNothing) {
  MemoryArchive archive = TrickyArchive();
  const fs::path file = dir.Path() / "out.json";
  std::ofstream(file) << "old";
  ExportJob job(archive.Reader(std::nullopt), ExportFormat::Json, file, AtomicFileMaker());
  EXPECT_EQ(job.Run(), ExportJob::State::Failed);
  // The message has to name the target, as it is what the user gets to see.
  EXPECT_NE(job.Error().find(file.string()), std::string::npos) << job.Error();
  EXPECT_EQ(ReadAll(file), "old");
}

// A job stepped a record at a time reports its progress; cancelled half way it leaves the
// old file as it was and no temporary file.
TEST_F(ExportTest, SteppedJobCountsRecordsAndCancelLeavesTheTargetAlone) {
  MemoryArchive archive = TrickyArchive();
  const fs::path file = dir.Path() / "out.json";
  std::ofstream(file) << "old";
  {
    ExportJob job(archive.Reader(std::nullopt), ExportFormat::Json, file, NewPosixAtomicFile);
    // The count is unknown, shown as -1, until the first Step; from then on it is the four records
    // of TrickyArchive.
    EXPECT_EQ(job.Total(), -1);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_FALSE(job.Step(1));
      EXPECT_EQ(job.Written(), i);
      EXPECT_EQ(job.Total(), 4);
    }
    job.Cancel();
    // True means the job has ended, not that it succeeded: a cancelled job returns it as a saved
    // one does, and only GetState tells them apart.
    EXPECT_TRUE(job.Step(1));
    EXPECT_EQ(job.GetState(), ExportJob::State::Cancelled);
    EXPECT_EQ(job.File(), fs::path());
  }
  EXPECT_EQ(ReadAll(file), "old");
  // Only the old out.json is left. The count is taken after the block, when the cancelled job is
  // gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  ExportJob job(archive.Reader(std::nullopt), ExportFormat::Json, file, NewPosixAtomicFile);
  int steps = 0;
  while (!job.Step(1)) ++steps;
  // Four calls write one record each and return false; the fifth finds the end, puts the file in
  // place and returns true, so it is not counted.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(job.GetState(), ExportJob::State::Saved);
  EXPECT_EQ(job.File(), file);
  EXPECT_EQ(ReadAll(file), ExportArchive(archive.Records(std::nullopt), ExportFormat::Json));
}

// Dropped while its thread is writing (the app quitting), a job either finished the file
// whole or was cancelled: never a partial file or a temporary left behind.
TEST_F(ExportTest, BackgroundExportDroppedMidWayLeavesNoPartialFile) {
  MemoryArchive archive;
  ArchiveRecord r = ArchiveOf({"lantern"}).Records(std::nullopt)[0];
  // Enough records that a job dropped straight away is likely to be still writing. The timing is
  // not certain, so the checks accept a whole file or none.
  for (int i = 0; i < 50000; ++i) archive.Append(r);
  const std::string whole = ExportArchive(archive.Records(std::nullopt), ExportFormat::Json);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const fs::path file = dir.Path() / ("out" + std::to_string(round) + ".json");
    {
      // The block's end destroys the job, and the checks after it rely on the thread having
      // stopped touching the folder by then.
      BackgroundExport job(std::make_unique<ExportJob>(
          archive.Reader(std::nullopt), ExportFormat::Json, file, NewPosixAtomicFile));
      if (round == 2) job.Wait();  // the last one is let finish
    }
    if (fs::exists(file)) {
      EXPECT_EQ(ReadAll(file), whole);
    }
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
  // Without a round that must finish, a job that gave up each time would pass the checks above.
  EXPECT_TRUE(fs::exists(dir.Path() / "out2.json"));
}

// A process killed in the middle of an export leaves its hidden temporary file; while it
// runs the file is its own, and the next export to that folder removes it.
TEST_F(ExportTest, AKilledExportsTemporaryGoesAtTheNextExport) {
  MemoryArchive archive = ArchiveOf({"a", "b", "c", "d"});
  // The pipe lets the child say that it is half way through its export, so the parent need not
  // guess with a delay.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const fs::path target = dir.Path() / "all.csv";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not leave this branch, or it would run the rest of the test as a second copy.
  // Two of the four records are written, then it waits with the job still open.
  if (child == 0) {
    ExportJob job(archive.Reader(std::nullopt), ExportFormat::Csv, target, NewPosixAtomicFile);
    job.Step(2);
    char one = 1;
    (void)!::write(ready[1], &one, 1);
    ::pause();
    ::_exit(0);
  }
  char got = 0;
  // Blocks until the child has taken its step; looking earlier could find no temporary file yet.
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  // Counts names that begin with a dot. The iterator itself leaves out the entries for the folder
  // and its parent.
  auto hidden = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      n += entry.path().filename().string().starts_with(".");
    return n;
  };
  EXPECT_EQ(hidden(), 1);
  // Still being written: another export beside it leaves it alone.
  EXPECT_EQ(WriteFileAtomically(dir.Path() / "other.csv", "x", NewPosixAtomicFile), "");
  EXPECT_EQ(hidden(), 1);
  ::kill(child, SIGKILL);
  // Waiting matters for more than tidiness: the child's lock goes when the system closes its
  // files, so the export below must not start before the child has ended.
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // SIGKILL runs no destructors, so the temporary file is still there, now without a lock.
  EXPECT_EQ(hidden(), 1);
  std::ostringstream out, err;
  EXPECT_EQ(ExportCommand(archive, "csv", target.string(), out, err, NewPosixAtomicFile), 0)
      << err.str();
  EXPECT_EQ(hidden(), 0);
  EXPECT_EQ(ReadAll(target), ExportArchive(archive.Records(std::nullopt), ExportFormat::Csv));
}

}  // namespace
}  // namespace keldrim::test
