// Export of the archive: CSV and JSON read back by Python's parsers equal the archive,
// files are written whole into the documents folder, and --export's exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/archive_export.h"
#include "app/cli.h"
#include "app/documents_dir.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

// Exports an in-memory archive of awkward text and checks the result by reading it back, through
// Python's parsers for CSV and JSON and byte for byte for the rest. Both formats are brought to
// the same JSON list, so one comparison against the archive's records serves them. Further tests
// cover the write to disk, the choice of the documents folder and the export command with its
// arguments. ReadAll opens files in binary so that line endings arrive unchanged.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names with commas, quotes, line feeds, a carriage return and non-Latin text.
MemoryArchive TrickyArchive() {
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
    // A power-off record has no date or time, so the export has to carry those fields empty.
    if (kind != RecordKind::PowerOff) {
      r.date = "12/24/2026";
      r.time = "11:59:59 PM";
    }
    // Period 1 gives 1798156800123, which is 2026-12-25 00:00:00.123 in UTC, a day after the date
    // text. An export that mixed up the two would be noticed.
    r.utcMillis = 1798156799123 + period * 1000;
    r.seed = seed;
    r.text = std::move(text);
    // The id is not set here; Expected takes it from the records the archive hands back.
    a.Append(r);
  };
  // The seed is the largest 64-bit unsigned value, which a signed integer or a double could not
  // carry exactly.
  add(1, RecordKind::PowerOn, "",
      "Session: " + session + "\nLocation: " + location +
          "\nDate: 12/24/2026\nTime: 11:59:59 PM\n***SYSTEM ON***",
      18446744073709551615ull);
  add(1, RecordKind::Word, "be, \"it\"", "12/24/2026 11:59:59 PM: be, \"it\"",
      18446744073709551615ull);
  add(1, RecordKind::PowerOff, "", "0 Minutes 3 Seconds\n***SYSTEM OFF***", std::nullopt);
  // Seed 0 is a seed like any other and must come out as the text 0, unlike the power-off's
  // missing seed, which becomes null.
  add(2, RecordKind::Word, "\xF0\x9F\x91\xBB", "12/24/2026 11:59:59 PM: \xF0\x9F\x91\xBB", 0);
  return a;
}

// Builds the list that the Python script must print for these records. The id, period and seed are
// strings, so CSV, which has only text, and JSON compare equal, and large seeds lose no digits.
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

// Runs the parser script on the file and returns the JSON it prints. If the script cannot be
// started the result is null, which equals no expected list, so the caller's comparison fails.
nlohmann::json ParsedByPython(const char* kind, const fs::path& file) {
  std::string command = std::string("python3 " KELDRIM_SOURCE_DIR "/tests/app/parse_export.py ") +
                        kind + " '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return nullptr;
  std::string out;
  char buffer[4096];
  // Reads to the end of the output before pclose; closing earlier could cut the script off while
  // it is still writing.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  // With exceptions turned off, output that is not JSON gives a discarded value, so the test fails
  // at its comparison instead of throwing.
  return nlohmann::json::parse(out, nullptr, false);
}

// Gives each test a folder of its own and names in env the three variables that decide where
// documents go, which the tests change.
class ExportTest : public ::testing::Test {
 protected:
  TempDir dir;
  SavedEnvironment env{"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "HOME"};
};

TEST_F(ExportTest, CsvAndJsonReadBackByPythonEqualTheArchive) {
  PutEnv("XDG_DOCUMENTS_DIR", dir.Path().string());
  MemoryArchive archive = TrickyArchive();
  // A fixed time makes the file name predictable: one minute and two seconds past midnight becomes
  // 000102.
  const LocalDateTime now{2026, 12, 25, 0, 1, 2};
  struct Case {
    ExportFormat format;
    const char* parser;
    std::optional<std::int64_t> period;
  };
  // The single-period rows check the filter: period 1 has three records, among them the one
  // without a seed, and period 2 has just the word with seed 0.
  for (const Case& c : {Case{ExportFormat::Csv, "csv", std::nullopt},
                        Case{ExportFormat::Json, "json", std::nullopt},
                        Case{ExportFormat::Csv, "csv", 1}, Case{ExportFormat::Json, "json", 2}}) {
    SCOPED_TRACE(std::string(c.parser) + (c.period ? " one period" : " all"));
    std::string error;
    std::optional<fs::path> file = ExportToDocuments(archive, c.format, c.period, now, error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->parent_path(), dir.Path() / "keldrim-itc");
    // Only the start of the name is compared, because exports made in the same second must differ
    // in the rest. The third row repeats the format and time of the first.
    EXPECT_TRUE(file->filename().string().starts_with("keldrim-itc-2026-12-25-000102"));
    EXPECT_EQ(ParsedByPython(c.parser, *file), Expected(archive.Records(c.period)));
  }
  // Two exports in the same second keep both files.
  std::string error;
  auto first = ExportToDocuments(archive, ExportFormat::Text, std::nullopt, now, error);
  auto second = ExportToDocuments(archive, ExportFormat::Text, std::nullopt, now, error);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ReadAll(*second), ExportArchive(archive.Records(std::nullopt), ExportFormat::Text));
  // CSV lines end in CRLF, quoted line feeds stay inside their field.
  const std::string csv = ExportArchive(archive.Records(1), ExportFormat::Csv);
  EXPECT_TRUE(
      csv.starts_with("id,period,kind,word,session,location,date,time,utc,seed,record\r\n"));
}

TEST_F(ExportTest, AtomicWriteReplacesWholeOrFailsLeavingNothing) {
  const fs::path file = dir.Path() / "out.csv";
  EXPECT_EQ(WriteFileAtomically(file, "old"), "");
  EXPECT_EQ(WriteFileAtomically(file, "new content"), "");
  EXPECT_EQ(ReadAll(file), "new content");
  // The one entry is out.csv itself, so neither of the two writes left a temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  std::string error = WriteFileAtomically(dir.Path() / "missing" / "out.csv", "x");
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  // A folder in the way of the rename: the old folder stays, no temporary file is left.
  fs::create_directory(dir.Path() / "taken");
  // With something inside it, the folder cannot be replaced as an empty one might be, so the final
  // rename has to fail.
  fs::create_directory(dir.Path() / "taken" / "inner");
  EXPECT_NE(WriteFileAtomically(dir.Path() / "taken", "x"), "");
  EXPECT_TRUE(fs::is_directory(dir.Path() / "taken"));
  // Counts out.csv and taken; a third entry would be a leftover of one of the failed writes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Works from the weakest source to the strongest, leaving the earlier ones in place so that each
// step proves precedence: the default under HOME, the file in .config, the file in
// XDG_CONFIG_HOME, then the environment variable.
TEST_F(ExportTest, DocumentsFolderFollowsTheXdgUserDirs) {
  const fs::path home = dir.Path() / "home";
  fs::create_directories(home / ".config");
  PutEnv("HOME", home.string());
  PutEnv("XDG_CONFIG_HOME", std::nullopt);
  PutEnv("XDG_DOCUMENTS_DIR", std::nullopt);
  EXPECT_EQ(DocumentsDir(), home / "Documents");

  // The unnamed stream is closed at the end of the statement, so the file is complete before
  // DocumentsDir reads it. The desktop entry has to be passed over and $HOME replaced by the home
  // folder.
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
    EXPECT_EQ(ExportCommand(archive, c.format, c.file, out, err), c.exit);
    EXPECT_NE(err.str().find(c.errorHas), std::string::npos) << err.str();
    // The only row that succeeds with '-' asks for JSON, so the stream is compared with the JSON
    // export.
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
  // An exit of -1 means that parsing succeeded and the program goes on. A refused command line
  // gives 2 and leaves both export settings unfilled, even when only the format was wrong.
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
    // The pointers lead into the strings of words, which must not grow or change from here until
    // the parser has returned.
    for (std::string& w : words) argv.push_back(w.data());
    AppSettings settings;
    std::ostringstream message, error;
    EXPECT_EQ(
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, message, error),
        f.exit)
        << error.str();
    EXPECT_EQ(settings.exportFormat, f.format);
    EXPECT_EQ(settings.exportFile, f.file);
  }
}

}  // namespace
}  // namespace keldrim::test
