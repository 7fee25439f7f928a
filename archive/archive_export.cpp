/*
 * Turns archive records into CSV, JSON or plain text and puts the result in a file or a stream. A
 * writer appends each record to a string; a job pulls records from its reader, passes them through
 * the writer into one buffer, and sends the buffer on in large chunks. The job opens its output
 * lazily on the first step, and every way of ending it goes through one function that settles the
 * target, the error and the state. Stepping belongs to a single thread, while the atomics and the
 * mutex let other threads watch or cancel. The same job serves the background thread, the
 * documents folder and the command line.
 */
#include "archive/archive_export.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>

#include "archive/documents_dir.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;

// Bytes gathered before they go to the file.
constexpr std::size_t kChunk = 256 * 1024;

// A cell a spreadsheet would read as a formula (or as one after trimming) starts with one
// of these; a leading apostrophe makes it text.
bool RunsAsFormula(std::string_view cell) {
  // The empty test must come first, since front() needs a character. Plain values count too: a
  // cell of "-5" gets the apostrophe.
  return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// A CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180).
void AppendCsvField(std::string& out, std::string_view raw, std::string& scratch) {
  // The view may be switched to point into `scratch`, so `scratch` must stay untouched until the
  // field has been appended. Pure ASCII skips that copy.
  std::string_view field = raw;
  const bool ascii = std::all_of(raw.begin(), raw.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    scratch.clear();
    AppendValidUtf8(scratch, raw);
    field = scratch;
  }
  // Tested on the repaired text, since that is what a spreadsheet sees. The mark goes inside the
  // quotes when there are any: =A1,"x" comes out as "'=A1,""x""".
  const std::string_view mark = RunsAsFormula(field) ? "'" : "";
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += mark;
    out += field;
    return;
  }
  out += '"';
  out += mark;
  for (std::size_t at = 0;;) {
    std::size_t quote = field.find('"', at);
    if (quote == std::string_view::npos) {
      out.append(field.substr(at));
      break;
    }
    // Copies up to and including the quote, then adds a second one. A quote at the very end leaves
    // `at` equal to the size, where substr still gives an empty view.
    out.append(field.substr(at, quote + 1 - at));
    out += '"';
    at = quote + 1;
  }
  out += '"';
}

// A JSON string as nlohmann::json dumps it (no ASCII escaping, bad UTF-8 replaced), written
// here for the common case and left to the library for ill-formed text.
void AppendJsonString(std::string& out, std::string_view text) {
  // One pass decides the path: `plain` text needs no escapes and is appended whole, and the UTF-8
  // check is paid for just when `high` saw a byte above 0x7F.
  bool plain = true, high = false;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    high |= c >= 0x80;
    plain &= c >= 0x20 && c != '"' && c != '\\';
  }
  if (high && !IsValidUtf8(text)) {
    // The library's dump brings its own surrounding quotes, so this returns before any are added
    // here.
    out += nlohmann::ordered_json(std::string(text))
               .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return;
  }
  out += '"';
  if (plain) {
    out += text;
  } else {
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
          } else {
            out += ch;
          }
      }
    }
  }
  out += '"';
}

// Text output: valid UTF-8 without C0 controls (but tab and line feed), DEL, or C1
// controls, which a terminal would act on.
void AppendPrintable(std::string& out, std::string_view raw, std::string& scratch) {
  // Repair comes before filtering: in valid UTF-8 a 0xC2 byte is a lead byte, so looking at the
  // one after it is enough to spot a C1 control. 0xC2 0xA0, the no-break space, is kept.
  scratch.clear();
  AppendValidUtf8(scratch, raw);
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    const auto c = static_cast<unsigned char>(scratch[i]);
    // Carriage returns are dropped here as well, so a CR LF pair in a record becomes a single line
    // feed.
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) continue;
    if (c == 0xC2 && i + 1 < scratch.size() && static_cast<unsigned char>(scratch[i + 1]) <= 0x9F) {
      ++i;  // U+0080..U+009F
      continue;
    }
    out += scratch[i];
  }
}

void AppendDecimal(std::string& out, std::int64_t n) {
  // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run out
  // of room.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void AppendSeed(std::string& out, const ArchiveRecord& r) {
  // A record without a seed adds nothing, which leaves its CSV cell empty.
  if (!r.seed) return;
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, *r.seed).ptr;
  out.append(digits, end);
}

// Fills from the right and pads with zeros: 7 at width 3 gives 007. Digits beyond `width` are
// lost, and `width` must not exceed the 8 byte buffer.
void AppendDigits(std::string& out, unsigned value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, static_cast<std::size_t>(width));
}

// "2026-12-24T01:02:03.456Z" without the C library's locale and time zone machinery (which
// costs more than the rest of a record); the years 1970 to 9999, the rest through UtcText.
void AppendUtc(std::string& out, std::int64_t ms) {
  constexpr std::int64_t kDayMs = 86'400'000, kYear10000 = 253'402'300'800'000;
  // The arithmetic below relies on this range: negative times would round toward zero and break
  // the unsigned casts, and later years need more than four digits.
  if (ms < 0 || ms >= kYear10000) {
    out += UtcText(ms);
    return;
  }
  // Days to the civil date (the proleptic Gregorian calendar, eras of 400 years).
  const std::int64_t z = ms / kDayMs + 719468;
  // Years are counted from 1 March, which puts the leap day last. For 2026-12-24, z is 740279, so
  // era is 5 and doe 9794; then yoe is 26, doy 298 and mp 9, which gives day 24, month 12 and year
  // 26 + 5 * 400 = 2026.
  const std::int64_t era = z / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began the March before, hence the extra one.
  const auto year = static_cast<unsigned>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  const auto inDay = static_cast<unsigned>(ms % kDayMs);
  AppendDigits(out, year, 4);
  out += '-';
  AppendDigits(out, month, 2);
  out += '-';
  AppendDigits(out, day, 2);
  out += 'T';
  AppendDigits(out, inDay / 3'600'000, 2);
  out += ':';
  AppendDigits(out, inDay / 60'000 % 60, 2);
  out += ':';
  AppendDigits(out, inDay / 1000 % 60, 2);
  out += '.';
  AppendDigits(out, inDay % 1000, 3);
  out += 'Z';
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
  // Reached just by a value outside the enumeration; the switch has no default.
  return "txt";
}

fs::path DatedExportFile(const fs::path& folder, ExportFormat format, const LocalDateTime& now,
                         std::optional<std::int64_t> period) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  std::string base = std::string("keldrim-itc-") + stamp;
  if (period) base += "-period-" + std::to_string(*period);
  std::string extension = "." + std::string(ExportExtension(format));
  // The first try has no number and the next ones end in -2, -3 and so on, before the extension.
  for (int n = 1;; ++n) {
    fs::path candidate = folder / (base + (n == 1 ? "" : "-" + std::to_string(n)) + extension);
    std::error_code ignored;
    // symlink_status looks at the link itself, so a name held by a dangling link counts as taken.
    if (!fs::exists(fs::symlink_status(candidate, ignored))) return candidate;
  }
}

void ExportWriter::Begin(std::string& out) {
  // Resetting here lets one writer produce several documents in turn.
  first_ = true;
  switch (format_) {
    case ExportFormat::Csv:
      // The columns must stay in the order in which Add writes them.
      out += "id,period,kind,word,session,location,date,time,utc,seed,record\r\n";
      break;
    case ExportFormat::Json:
      // No line break follows the bracket: Add puts one before each record, so an archive without
      // records closes as [].
      out += "{\n  \"app\": \"keldrim-itc\",\n  \"records\": [";
      break;
    case ExportFormat::Text:
      break;
  }
}

void ExportWriter::Add(const ArchiveRecord& r, std::string& out) {
  // Kept between calls to spare an allocation per field; its content matters just until the field
  // at hand is appended.
  thread_local std::string scratch;
  switch (format_) {
    case ExportFormat::Csv: {
      AppendDecimal(out, r.id);
      out += ',';
      AppendDecimal(out, r.period);
      out += ',';
      // Goes in without quoting, here and in the JSON below, so a kind's name must need no
      // escaping in either format.
      out += RecordKindName(r.kind);
      for (const std::string* field : {&r.word, &r.session, &r.location, &r.date, &r.time}) {
        out += ',';
        AppendCsvField(out, *field, scratch);
      }
      out += ',';
      AppendUtc(out, r.utcMillis);
      out += ',';
      AppendSeed(out, r);
      out += ',';
      AppendCsvField(out, r.text, scratch);
      out += "\r\n";
      break;
    }
    case ExportFormat::Json: {
      // As nlohmann::ordered_json dumps the document with an indent of 2.
      out += first_ ? "\n    {\n      \"id\": " : ",\n    {\n      \"id\": ";
      AppendDecimal(out, r.id);
      out += ",\n      \"period\": ";
      AppendDecimal(out, r.period);
      out += ",\n      \"kind\": \"";
      out += RecordKindName(r.kind);
      out += "\",\n      \"word\": ";
      AppendJsonString(out, r.word);
      out += ",\n      \"session\": ";
      AppendJsonString(out, r.session);
      out += ",\n      \"location\": ";
      AppendJsonString(out, r.location);
      out += ",\n      \"date\": ";
      AppendJsonString(out, r.date);
      out += ",\n      \"time\": ";
      AppendJsonString(out, r.time);
      out += ",\n      \"utc\": \"";
      AppendUtc(out, r.utcMillis);
      // As text: a 64-bit seed does not survive readers that hold numbers as doubles.
      out += "\",\n      \"seed\": ";
      if (r.seed) {
        out += '"';
        AppendSeed(out, r);
        out += '"';
      } else {
        out += "null";
      }
      out += ",\n      \"record\": ";
      AppendJsonString(out, r.text);
      out += "\n    }";
      break;
    }
    case ExportFormat::Text:
      AppendPrintable(out, r.text, scratch);
      out += '\n';
      break;
  }
  // From now on a JSON record is preceded by a comma, and End puts the closing bracket on its own
  // line.
  first_ = false;
}

void ExportWriter::End(std::string& out) {
  if (format_ == ExportFormat::Json) out += first_ ? "]\n}\n" : "\n  ]\n}\n";
}

std::string ExportArchive(const std::vector<ArchiveRecord>& records, ExportFormat format) {
  std::string out;
  ExportWriter writer(format);
  writer.Begin(out);
  for (const ArchiveRecord& r : records) writer.Add(r, out);
  writer.End(out);
  return out;
}

std::string WriteFileAtomically(const fs::path& file, std::string_view content,
                                const AtomicFileMaker& files) {
  std::unique_ptr<AtomicFile> target = files();
  // Each step runs just when the one before reported no error, so a failed write is not committed.
  // `files` must hold a callable.
  std::string error = target->Open(file);
  if (error.empty()) error = target->Write(content);
  if (error.empty()) error = target->Commit();
  return error;
}

ExportJob::ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format)
    : reader_(std::move(reader)), writer_(format), format_(format) {}

ExportJob::ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format, fs::path file,
                     AtomicFileMaker files)
    : ExportJob(std::move(reader), format) {
  // With `folder_` left empty, Start takes this path as it stands.
  file_ = std::move(file);
  files_ = std::move(files);
}

ExportJob::ExportJob(std::unique_ptr<ArchiveReader> reader, ExportFormat format, std::ostream& out)
    : ExportJob(std::move(reader), format) {
  // The stream is borrowed and must outlive the job. A set `stream_` makes Start, Flush and Step
  // bypass the atomic file.
  stream_ = &out;
}

std::unique_ptr<ExportJob> ExportJob::IntoFolder(std::unique_ptr<ArchiveReader> reader,
                                                 ExportFormat format, fs::path folder,
                                                 const LocalDateTime& now,
                                                 std::optional<std::int64_t> period,
                                                 AtomicFileMaker files) {
  // Plain new, because make_unique cannot reach the private constructor.
  std::unique_ptr<ExportJob> job(new ExportJob(std::move(reader), format));
  job->files_ = std::move(files);
  job->folder_ = std::move(folder);
  job->now_ = now;
  job->period_ = period;
  return job;
}

ExportJob::~ExportJob() = default;

std::string ExportJob::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

fs::path ExportJob::File() const {
  std::lock_guard lock(mutex_);
  // Start sets `file_` before anything is complete, so the path is given out just once the job is
  // Saved.
  return state_ == State::Saved ? file_ : fs::path();
}

// Opens the target, counts the records and buffers the format's opening. Returns true when the job
// has ended, which here means it failed.
bool ExportJob::Start() {
  started_ = true;
  if (!stream_) {
    if (!folder_.empty()) {
      std::error_code code;
      fs::create_directories(folder_, code);
      if (code)
        return End(State::Failed, "cannot create " + folder_.string() + ": " + code.message());
      // File() may be reading the path from another thread.
      std::lock_guard lock(mutex_);
      file_ = DatedExportFile(folder_, format_, now_, period_);
    }
    // A job made without a way to write files fails instead of writing nowhere.
    if (!files_) return End(State::Failed, "no atomic files to write " + file_.string() + " with");
    target_ = files_();
    if (std::string error = target_->Open(file_); !error.empty()) return End(State::Failed, error);
  }
  const std::int64_t total = reader_->Count();
  // A negative count is the reader's sign of failure; the target is open by now, and End abandons
  // it.
  if (total < 0) return End(State::Failed, reader_->Error());
  total_ = total;
  // The buffer passes kChunk by up to one record before it is flushed, and the extra 64 KiB
  // absorbs that without growing for records of ordinary size.
  buffer_.reserve(kChunk + 64 * 1024);
  writer_.Begin(buffer_);
  return false;
}

// Returns true to go on and false when the write failed and ended the job, the reverse of End,
// hence the negations. Without `all`, less than 262,144 bytes stays buffered.
bool ExportJob::Flush(bool all) {
  if (buffer_.empty() || (!all && buffer_.size() < kChunk)) return true;
  if (stream_) {
    stream_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!*stream_) return !End(State::Failed, "writing to standard output failed");
  } else if (std::string error = target_->Write(buffer_); !error.empty()) {
    return !End(State::Failed, error);
  }
  buffer_.clear();
  return true;
}

// Returns true in every case, so that callers can end the job and report it in one statement.
bool ExportJob::End(State state, std::string error) {
  // There is no target yet when the job fails before opening one, or when it writes to a stream.
  if (target_ && state != State::Saved) target_->Abandon();
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    if (target_ && state == State::Saved) file_ = target_->File();
  }
  // Set after the error and path, so a thread that sees the job ended also finds its results in
  // place.
  state_ = state;
  return true;
}

// The first call also starts the job. The end shows when the reader has nothing more to give: with
// exactly 4096 records, Step(4096) returns false and the next call finishes.
bool ExportJob::Step(std::int64_t records) {
  if (state_ != State::Running) return true;
  if (!started_ && Start()) return true;
  for (std::int64_t n = 0; n < records; ++n) {
    // Checked before each record, so a large slice does not delay a cancel. Once the reader has
    // run out there is no further check, and the job runs to its end.
    if (cancel_) return End(State::Cancelled);
    if (!reader_->Next(record_)) {
      // Next returns false both at the end and on a failure; the error text tells them apart, so a
      // broken read is not saved as a complete export.
      if (std::string error = reader_->Error(); !error.empty()) return End(State::Failed, error);
      writer_.End(buffer_);
      if (!Flush(true)) return true;
      if (stream_) {
        // A stream may hold bytes back, so some write errors show up just at the flush.
        stream_->flush();
        if (!*stream_) return End(State::Failed, "writing to standard output failed");
        return End(State::Saved);
      }
      if (std::string error = target_->Commit(); !error.empty()) return End(State::Failed, error);
      return End(State::Saved);
    }
    writer_.Add(record_, buffer_);
    // Counts records formatted, which can be ahead of what has reached the file.
    ++written_;
    if (!Flush(false)) return true;
  }
  return false;
}

ExportJob::State ExportJob::Run() {
  while (!Step(4096)) {
  }
  return state_;
}

BackgroundExport::BackgroundExport(std::unique_ptr<ExportJob> job) : job_(std::move(job)) {
  // Started in the body, when `job_` is already set. The thread holds `this`, so the object must
  // stay where it is.
  thread_ = std::thread([this] { job_->Run(); });
}

BackgroundExport::~BackgroundExport() {
  // Cancelling first keeps the wait short. The join is needed because destroying a joinable
  // std::thread terminates the program.
  job_->Cancel();
  Wait();
}

void BackgroundExport::Wait() {
  // After a join the thread is no longer joinable, so a second Wait, such as the destructor's,
  // returns at once.
  if (thread_.joinable()) thread_.join();
}

std::optional<fs::path> ExportToDocuments(SessionArchive& archive, ExportFormat format,
                                          std::optional<std::int64_t> period,
                                          const LocalDateTime& now, std::string& error,
                                          const AtomicFileMaker& files) {
  auto job = ExportJob::IntoFolder(archive.Reader(period), format, DocumentsDir() / "keldrim-itc",
                                   now, period, files);
  // Runs on the calling thread until done; `error` is left alone on success.
  if (job->Run() != ExportJob::State::Saved) {
    error = job->Error();
    return std::nullopt;
  }
  return job->File();
}

int ExportCommand(SessionArchive& archive, const std::string& format, const std::string& file,
                  std::ostream& out, std::ostream& err, const AtomicFileMaker& files) {
  constexpr int kUsageError = 2;
  // The format is checked before a reader or file is touched, so a mistyped one leaves the target
  // as it was.
  std::optional<ExportFormat> f = ExportFormatFromName(format);
  if (!f) {
    err << "keldrim-itc: --export: unknown format \"" << format
        << "\" (expected csv, json or text)\n";
    return kUsageError;
  }
  // Both readers take no period and so cover them all. A named file is used as given, without a
  // dated name.
  std::unique_ptr<ExportJob> job =
      file == "-"
          ? std::make_unique<ExportJob>(archive.Reader(std::nullopt), *f, out)
          : std::make_unique<ExportJob>(archive.Reader(std::nullopt), *f, fs::path(file), files);
  if (job->Run() != ExportJob::State::Saved) {
    err << "keldrim-itc: --export: " << job->Error() << "\n";
    return kUsageError;
  }
  return 0;
}

}  // namespace keldrim
