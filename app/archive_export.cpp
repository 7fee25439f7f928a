/*
 * Turns archive records into one string of CSV, JSON or plain text and delivers it to a file, a
 * stream or, in a browser build, a download. One way in picks a free dated name in the documents
 * folder, the other takes its destination from the command line. Both build the whole content in
 * memory first and share the same write-then-rename step for files, so a failure before the rename
 * leaves an earlier file as it was. Errors travel as text, with an empty string meaning success.
 */
#include "app/archive_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/documents_dir.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_page.h"
#endif

namespace keldrim {
namespace {

namespace fs = std::filesystem;

// A CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180).
void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // A quote inside a quoted field is doubled: say "hi" is written as "say ""hi""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string SeedText(const ArchiveRecord& r) { return r.seed ? std::to_string(*r.seed) : ""; }

std::string Csv(const std::vector<ArchiveRecord>& records) {
  // The column names here and the fields array below must keep the same order and number, as
  // nothing else ties them together.
  std::string out = "id,period,kind,word,session,location,date,time,utc,seed,record\r\n";
  for (const ArchiveRecord& r : records) {
    const std::string fields[] = {std::to_string(r.id),
                                  std::to_string(r.period),
                                  std::string(RecordKindName(r.kind)),
                                  r.word,
                                  r.session,
                                  r.location,
                                  r.date,
                                  r.time,
                                  UtcText(r.utcMillis),
                                  SeedText(r),
                                  r.text};
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      first = false;
      AppendCsvField(out, f);
    }
    out += "\r\n";
  }
  return out;
}

std::string Json(const std::vector<ArchiveRecord>& records) {
  // The ordered variant writes keys in the order they are assigned; the plain json type would sort
  // them by name.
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
    // As text: a 64-bit seed does not survive readers that hold numbers as doubles.
    j["seed"] = r.seed ? nlohmann::ordered_json(SeedText(r)) : nlohmann::ordered_json(nullptr);
    j["record"] = r.text;
    list.push_back(std::move(j));
  }
  nlohmann::ordered_json doc;
  doc["app"] = "keldrim-itc";
  doc["records"] = std::move(list);
  // Typed text is not checked for UTF-8 on its way in; a bad byte becomes U+FFFD here.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string Text(const std::vector<ArchiveRecord>& records) {
  std::string out;
  for (const ArchiveRecord& r : records) {
    out += r.text;
    out += '\n';
  }
  return out;
}

// Call this straight after the failing call, since later library calls may overwrite errno.
std::string Errno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::optional<ExportFormat> ExportFormatFromName(std::string_view name) {
  if (name == "csv") return ExportFormat::Csv;
  if (name == "json") return ExportFormat::Json;
  if (name == "text") return ExportFormat::Text;
  return std::nullopt;
}

std::string_view ExportExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::Csv:
      return "csv";
    case ExportFormat::Json:
      return "json";
    case ExportFormat::Text:
      return "txt";
  }
  return "txt";
}

std::string UtcText(std::int64_t utcMillis) {
  // Rounds down for times before 1970 too, so that millis stays within 0 to 999. For -1 this gives
  // second -1 and 999 ms, which is 1969-12-31T23:59:59.999Z; plain division would give second 0
  // and -1 ms.
  std::int64_t seconds = utcMillis >= 0 ? utcMillis / 1000 : (utcMillis - 999) / 1000;
  int millis = static_cast<int>(utcMillis - seconds * 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // This text stays in place when gmtime_r cannot represent the time.
  char text[40] = "1970-01-01T00:00:00";
  if (gmtime_r(&t, &utc) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", text, millis);
  return out;
}

std::string ExportArchive(const std::vector<ArchiveRecord>& records, ExportFormat format) {
  switch (format) {
    case ExportFormat::Csv:
      return Csv(records);
    case ExportFormat::Json:
      return Json(records);
    case ExportFormat::Text:
      return Text(records);
  }
  return {};
}

std::string WriteFileAtomically(const fs::path& file, std::string_view content) {
  fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // The temporary file sits in the target's own folder because rename cannot move a file across
  // file systems.
  std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkstemp replaces the six X in temp with the name it chose, so from here on temp is the real
  // path.
  int fd = mkstemp(temp.data());
  if (fd < 0) return Errno("cannot create a file in", folder);
  const char* p = content.data();
  std::size_t left = content.size();
  std::string error;
  // A write may take only part of the data, so p and left advance by what was accepted. An
  // interrupted call is repeated, and a result of zero ends the loop as an error instead of
  // spinning.
  while (left > 0 && error.empty()) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = Errno("cannot write", temp);
    else {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // pointing at incomplete content.
  if (error.empty() && ::fsync(fd) != 0) error = Errno("cannot sync", temp);
  // mkstemp makes the file private; an export is an ordinary document.
  if (error.empty()) ::fchmod(fd, 0644);
  // The descriptor is closed even after an earlier error, and that earlier error is the one kept.
  if (::close(fd) != 0 && error.empty()) error = Errno("cannot close", temp);
  if (error.empty() && std::rename(temp.c_str(), file.c_str()) != 0)
    error = Errno("cannot rename the new file to", file);
  // Every failure after mkstemp ends here, so no temporary file is left beside the target.
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return error;
  }
  // The rename itself is durable once the folder is synced.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

fs::path DatedExportFile(const fs::path& folder, ExportFormat format, const LocalDateTime& now,
                         std::optional<std::int64_t> period) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  std::string base = std::string("keldrim-itc-") + stamp;
  if (period) base += "-period-" + std::to_string(*period);
  std::string extension = "." + std::string(ExportExtension(format));
  // The first candidate has no number; the next ones end in -2, -3 and so on, before the
  // extension.
  for (int n = 1;; ++n) {
    fs::path candidate = folder / (base + (n == 1 ? "" : "-" + std::to_string(n)) + extension);
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling symbolic link still counts as a taken
    // name.
    if (!fs::exists(fs::symlink_status(candidate, ignored))) return candidate;
  }
}

std::optional<fs::path> ExportToDocuments(SessionArchive& archive, ExportFormat format,
                                          std::optional<std::int64_t> period,
                                          const LocalDateTime& now, std::string& error) {
  fs::path folder = DocumentsDir() / "keldrim-itc";
  std::error_code code;
  // A folder that already exists is not an error here.
  fs::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return std::nullopt;
  }
  fs::path file = DatedExportFile(folder, format, now, period);
  const std::string content = ExportArchive(archive.Records(period), format);
  // On success this also clears whatever message the caller's string held before.
  error = WriteFileAtomically(file, content);
  if (!error.empty()) return std::nullopt;
#ifdef __EMSCRIPTEN__
  // In a browser the folder is the page's own: the file goes to the user as a download.
  web::Download(file.filename().string(), content,
                format == ExportFormat::Csv    ? "text/csv"
                : format == ExportFormat::Json ? "application/json"
                                               : "text/plain");
#endif
  return file;
}

int ExportCommand(SessionArchive& archive, const std::string& format, const std::string& file,
                  std::ostream& out, std::ostream& err) {
  constexpr int kUsageError = 2;
  std::optional<ExportFormat> f = ExportFormatFromName(format);
  if (!f) {
    err << "keldrim-itc: --export: unknown format \"" << format
        << "\" (expected csv, json or text)\n";
    return kUsageError;
  }
  std::string content = ExportArchive(archive.Records(std::nullopt), *f);
  if (file == "-") {
    out << content;
    // Flushing before the test brings out failures, such as a full disk, that buffered output
    // would still hide.
    out.flush();
    if (!out) {
      err << "keldrim-itc: --export: writing to standard output failed\n";
      return kUsageError;
    }
    return 0;
  }
  if (std::string error = WriteFileAtomically(file, content); !error.empty()) {
    err << "keldrim-itc: --export: " << error << "\n";
    return kUsageError;
  }
  return 0;
}

}  // namespace keldrim
