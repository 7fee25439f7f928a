/*
 * Packs the records of one on-period into a zip file and checks such files again. GatherPackage()
 * collects records, chain links, marks and a matching recording into a PackageSource;
 * PackageJob::Run() turns that into JSON and CSV, hashes it, and writes the zip under a temporary
 * name before renaming it. VerifyPackage() goes the other way: names and sizes, hashes, then the
 * chain, the CSV and the markers against each other. Both directions share the record and CSV
 * functions, so a change there affects packages already written. BackgroundPackage runs a job on
 * its own thread, and the two command functions report to streams.
 */
#include "evidence/session_package.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <set>

#include "core/itc_mod.h"
#include "evidence/chance.h"
#include "evidence/markers.h"
#include "evidence/record_text.h"
#include "platform/services/log.h"
#include "recording/recorder.h"
#include "review/kappa.h"

namespace keldrim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// VerifyPackage() demands this text and kVersion in the manifest, so changing either makes it
// refuse packages already written.
constexpr const char* kFormat = "keldrim-itc session package";
constexpr int kVersion = 1;
// What a package's entries may hold: the recording (a 16-bit mono hour is 318 MB), and
// every other file, which --verify reads into memory.
constexpr std::uint64_t kRecordingCap = 4ull << 30;
// Also limits the markers file read while packaging and the cue chunk that WavCues keeps in
// memory.
constexpr std::uint64_t kFileCap = 64ull << 20;
// Checked by VerifyPackage() before it looks at the names. Run() itself writes at most seven
// entries: the manifest, four files made from the records, the recording and its markers.
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kReadChunk = 1 << 20;

const std::vector<std::string> kNames = {"manifest.json", "session.json", "words.json",
                                         "words.csv",     "marks.json",   "recording.wav",
                                         "recording.json"};

std::string HashOf(PackageTools& tools, std::string_view bytes) {
  auto hasher = tools.sha256();
  hasher->Update(bytes);
  return HashHex(hasher->Finish());
}

// A text field kept byte for byte: as a string when it is UTF-8, else as hex under
// "<key>_hex" (JSON holds only UTF-8, and the chain hashes the bytes).
void PutText(json& j, const std::string& key, const std::string& value) {
  // The text is valid UTF-8 exactly when the repair changes nothing. Otherwise the bytes go out as
  // two digits each, high half first: byte E9 becomes "e9".
  if (ValidUtf8(value) == value) {
    j[key] = value;
    return;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : value) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  j[key + "_hex"] = hex;
}

// Undoes PutText(): the plain key is tried first, then the hex one. False means neither key holds
// a string, or the hex has an odd length or a pair that does not parse; out may then hold part of
// the text.
bool GetText(const json& j, const std::string& key, std::string& out) {
  if (auto it = j.find(key); it != j.end() && it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  auto it = j.find(key + "_hex");
  if (it == j.end() || !it->is_string()) return false;
  const std::string hex = it->get<std::string>();
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + i, "%2x", &value) != 1) return false;
    out += static_cast<char>(value);
  }
  return true;
}

// A word's place in the recording, copied from its marker. Records without a marker hold nullopt,
// not zero, because 0 s is a real position.
struct Offset {
  double seconds = 0;
  std::uint64_t sample = 0;
};

// RecordFromJson() reads these keys back and VerifyPackage() checks the chain on the result, so
// the two functions must change together. "utc" is there for people; only "utc_ms" is read again.
// A missing seed, link or offset is written as null.
json RecordJson(const ArchiveRecord& r, const std::optional<ChainLink>& link,
                const std::optional<Offset>& offset) {
  json j;
  j["id"] = r.id;
  j["period"] = r.period;
  j["kind"] = std::string(RecordKindName(r.kind));
  PutText(j, "word", r.word);
  PutText(j, "session", r.session);
  PutText(j, "location", r.location);
  PutText(j, "date", r.date);
  PutText(j, "time", r.time);
  j["utc_ms"] = r.utcMillis;
  j["utc"] = UtcText(r.utcMillis);
  // Written as text because many JSON readers hold numbers as doubles, which are exact only up to
  // 2^53: 9007199254740993 would come back as 9007199254740992.
  j["seed"] = r.seed ? json(std::to_string(*r.seed)) : json(nullptr);
  PutText(j, "text", r.text);
  PutText(j, "targets", r.targets);
  j["offset"] = offset ? json(offset->seconds) : json(nullptr);
  j["sample"] = offset ? json(offset->sample) : json(nullptr);
  j["prev"] = link ? json(HashHex(link->prev)) : json(nullptr);
  j["hash"] = link ? json(HashHex(link->hash)) : json(nullptr);
  return j;
}

// The record back from its JSON; false when a field is missing or malformed.
bool RecordFromJson(const json& j, ArchiveRecord& r, std::optional<ChainLink>& link,
                    std::optional<Offset>& offset) {
  if (!j.is_object()) return false;
  // Accepts JSON integers only; a number written with a fraction or as a string makes the record
  // malformed.
  auto integer = [&j](const char* key, std::int64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
  };
  std::string kind, seed;
  if (!integer("id", r.id) || !integer("period", r.period) || !integer("utc_ms", r.utcMillis) ||
      !GetText(j, "kind", kind) || !GetText(j, "word", r.word) ||
      !GetText(j, "session", r.session) || !GetText(j, "location", r.location) ||
      !GetText(j, "date", r.date) || !GetText(j, "time", r.time) || !GetText(j, "text", r.text) ||
      !GetText(j, "targets", r.targets))
    return false;
  auto parsedKind = RecordKindFromName(kind);
  if (!parsedKind) return false;
  r.kind = *parsedKind;
  r.seed.reset();
  if (auto it = j.find("seed"); it != j.end() && it->is_string()) {
    // stoull throws when there are no digits or the value is out of range, and stops at the first
    // character that does not fit: "12x" gives used = 2 against a size of 3, so the record is
    // refused.
    try {
      std::size_t used = 0;
      const std::string s = it->get<std::string>();
      r.seed = std::stoull(s, &used);
      if (used != s.size()) return false;
    } catch (const std::exception&) {
      return false;
    }
  }
  link.reset();
  auto hash = j.find("hash");
  auto prev = j.find("prev");
  // Without a pair of strings the link stays empty, which is how the nulls of an unchained record
  // come back. A string that HashFromHex() does not accept fails the whole record instead.
  if (hash != j.end() && hash->is_string() && prev != j.end() && prev->is_string()) {
    auto h = HashFromHex(hash->get<std::string>());
    auto p = HashFromHex(prev->get<std::string>());
    if (!h || !p) return false;
    // The link takes its targets from the record, so they must have been read before this point.
    link = ChainLink{r.id, *p, *h, r.targets};
  }
  offset.reset();
  // Null means the word had no marker. An offset without an unsigned sample keeps sample at 0.
  if (auto it = j.find("offset"); it != j.end() && it->is_number()) {
    Offset o;
    o.seconds = it->get<double>();
    if (auto s = j.find("sample"); s != j.end() && s->is_number_unsigned())
      o.sample = s->get<std::uint64_t>();
    offset = o;
  }
  return true;
}

// Makes one CSV field. Text starting with a character that a spreadsheet takes for a formula gets
// an apostrophe in front, and this happens before quoting so that the apostrophe ends up inside
// the quotes: =a,b becomes "'=a,b". Quotes within the text are doubled.
std::string CsvCell(const std::string& text) {
  std::string cell = ValidUtf8(text);
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos)
    cell.insert(0, 1, '\'');
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Six decimals, so 1.5 becomes 1.500000. The format is part of the CSV that VerifyPackage()
// compares byte for byte.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The three vectors run in parallel: index i is the same record in each. VerifyPackage() builds
// this text again from words.json and compares it with the packaged file, so changing a column, a
// number format or a line end makes existing packages fail.
std::string WordsCsv(const std::vector<ArchiveRecord>& records,
                     const std::vector<std::optional<ChainLink>>& links,
                     const std::vector<std::optional<Offset>>& offsets) {
  std::string out = "id,kind,word,date,time,utc,offset_seconds,sample,prev,hash\r\n";
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ArchiveRecord& r = records[i];
    out += std::to_string(r.id) + "," + std::string(RecordKindName(r.kind)) + "," +
           CsvCell(r.word) + "," + CsvCell(r.date) + "," + CsvCell(r.time) + "," +
           UtcText(r.utcMillis) + ",";
    // A missing offset still writes the comma between its two empty fields, and a missing link
    // does the same below, so the row keeps its ten columns.
    if (offsets[i])
      out += NumberText(offsets[i]->seconds) + "," + std::to_string(offsets[i]->sample);
    else
      out += ",";
    out += ",";
    if (links[i])
      out += HashHex(links[i]->prev) + "," + HashHex(links[i]->hash);
    else
      out += ",";
    out += "\r\n";
  }
  return out;
}

// One entry of the markers file. Word and time are required by ParseMarkers(); sample stays 0 when
// the file gives none.
struct Marker {
  std::string word;
  double seconds = 0;
  std::uint64_t sample = 0;
};

// The markers file beside a recording: {"audio", "rate", "markers": [{"word", "time",
// "sample"}]}. nullopt when it cannot be read.
std::optional<std::vector<Marker>> ParseMarkers(const std::string& text, std::string& why) {
  // The false turns exceptions off: bad JSON comes back as a discarded value, which the next test
  // catches.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("markers") || !j["markers"].is_array()) {
    why = "its markers are not a markers file";
    return std::nullopt;
  }
  std::vector<Marker> out;
  for (const json& m : j["markers"]) {
    if (!m.is_object() || !m.contains("word") || !m["word"].is_string() || !m.contains("time") ||
        !m["time"].is_number()) {
      why = "a marker is malformed";
      return std::nullopt;
    }
    Marker& marker = out.emplace_back();
    marker.word = m["word"].get<std::string>();
    marker.seconds = m["time"].get<double>();
    if (m.contains("sample") && m["sample"].is_number_unsigned())
      marker.sample = m["sample"].get<std::uint64_t>();
  }
  return out;
}

bool ReadWhole(const fs::path& file, std::uint64_t cap, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.clear();
  char buffer[64 * 1024];
  // The last read is usually short and fails, yet gcount() still tells how much arrived, so the
  // tail is kept: 100000 bytes come as 65536 and then 34464. The cap is tested after each block,
  // and on failure out holds what was read so far.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    out.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (out.size() > cap) return false;
  }
  return true;
}

std::uint32_t Le32(const unsigned char* p) {
  // Only the top byte needs the cast: from 0x80 up, shifting it by 24 would reach the sign bit of
  // an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Empty when `file` is a whole RIFF WAVE file (a format chunk, a data chunk that fits),
// else what is wrong with it.
std::string WavFault(const fs::path& file, std::uint64_t size) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return "not a WAV file";
  std::uint64_t at = 12;
  bool format = false;
  // Walks the chunk headers, starting after the 12-byte file header, and seeks past the bodies, so
  // even a large recording costs only a few small reads.
  while (at + 8 <= size) {
    unsigned char chunk[8];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
    const std::uint64_t length = Le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) format = true;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format) return "its data comes before its format";
      // With size 1044 and the data chunk at 36, its body starts at 44: a length of 1000 just
      // fits, and 1001 is reported as truncated.
      if (at + 8 + length > size)
        return "truncated: its data claims " + std::to_string(length) + " bytes, the file holds " +
               std::to_string(size - at - 8);
      return {};
    }
    // Chunk bodies are padded to an even length, so a length of 5 moves on by 8 + 5 + 1 = 14
    // bytes.
    at += 8 + length + (length & 1);
  }
  return "it has no sound data";
}

// Drops the milliseconds and gives the local clock time, in the form RecordingStart() yields for a
// file name. nullopt when the system cannot convert the time.
std::optional<LocalDateTime> LocalOf(std::int64_t utcMillis) {
  const std::time_t t = static_cast<std::time_t>(utcMillis / 1000);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

std::int64_t LocalSeconds(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // Lets mktime() decide whether summer time applies, since a LocalDateTime does not say.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

// Reads errno, so call it straight after the failure, before clean-up such as removing a file can
// change it.
std::string Errno(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Finds the cue points of a WAV file fed a piece at a time: walks the chunks, skipping
// every chunk's bytes but those of the cue chunk (which is kept, up to a cap).
class WavCues {
 public:
  // The pieces may be cut anywhere, so progress is kept in the fields: head_ gathers a header
  // until it is whole, and skip_ counts the body bytes still to come. A chunk header that arrives
  // as 3 and then 5 bytes is acted on in the second call.
  void Feed(std::string_view bytes) {
    while (!bytes.empty() && !bad_) {
      if (skip_ > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(skip_, bytes.size()));
        if (inCue_) cue_.append(bytes.substr(0, n));
        skip_ -= n;
        bytes.remove_prefix(n);
        if (skip_ == 0 && inCue_) ReadCue();
        continue;
      }
      // The file header is 12 bytes (RIFF, a size, WAVE); the chunk headers after it are 8 (a name
      // and a size).
      const std::size_t need = started_ ? 8 : 12;
      const std::size_t n = std::min(need - head_.size(), bytes.size());
      head_.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
      if (head_.size() < need) continue;
      const auto* h = reinterpret_cast<const unsigned char*>(head_.data());
      if (!started_) {
        bad_ = head_.compare(0, 4, "RIFF") != 0 || head_.compare(8, 4, "WAVE") != 0;
        started_ = true;
      } else {
        const std::uint64_t size = Le32(h + 4);
        // A cue chunk above the cap is passed over like the other chunks, so cues_ stays empty.
        inCue_ = head_.compare(0, 4, "cue ") == 0 && size <= kFileCap;
        skip_ = size + (size & 1);
        if (inCue_) {
          // No pad byte is counted here: a cue chunk is a 4-byte count and 24-byte points, which
          // is even.
          skip_ = size;
          cue_.clear();
        }
        // An empty chunk never enters the skipping branch above, so it has to be closed here. The
        // result is an empty list, not nullopt.
        if (inCue_ && size == 0) ReadCue();
      }
      head_.clear();
    }
  }
  // The cue points' sample offsets in the order the chunk gives them; nullopt when the file
  // has no cue chunk (a recording that was not completed).
  const std::optional<std::vector<std::uint32_t>>& Cues() const { return cues_; }

 private:
  void ReadCue() {
    inCue_ = false;
    const auto* p = reinterpret_cast<const unsigned char*>(cue_.data());
    std::vector<std::uint32_t> out;
    if (cue_.size() >= 4) {
      const std::uint32_t n = Le32(p);
      // Stops at the count or at the last whole point, whichever comes first, so a count too large
      // for the chunk reads nothing beyond it. A chunk of 52 bytes holds two points: 4 + 24 * 2.
      // The sample offset is the last four bytes of a point.
      for (std::uint32_t i = 0; i < n && 4 + 24 * (i + 1) <= cue_.size(); ++i)
        out.push_back(Le32(p + 4 + 24 * i + 20));
    }
    cues_ = std::move(out);
  }

  // bad_ is set when the first 12 bytes are no RIFF WAVE header; Feed() then ignores the rest of
  // the file and cues_ stays empty.
  bool started_ = false, bad_ = false, inCue_ = false;
  std::string head_, cue_;
  // 64 bits wide because a 32-bit chunk size plus its pad byte can reach 2^32.
  std::uint64_t skip_ = 0;
  std::optional<std::vector<std::uint32_t>> cues_;
};

// Accepts relative names with forward slashes. Each part must be non-empty and neither "." nor
// "..", so "/a", "a//b", "a/" and "../a" are refused, as are backslashes, colons and control
// characters.
bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '/' || name.find('\\') != std::string::npos ||
      name.find(':') != std::string::npos)
    return false;
  std::size_t at = 0;
  while (at <= name.size()) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::optional<PackageSource> GatherPackage(SessionArchive& archive, ReviewMarks* marks,
                                           std::int64_t period, const fs::path& recordings,
                                           PackageSettings settings) {
  PackageSource source;
  source.period = period;
  source.records = archive.Records(period);
  // Run() relies on this: it takes the first and last record without testing for an empty list.
  if (source.records.empty()) return std::nullopt;
  std::map<std::int64_t, ChainLink> byId;
  for (ChainLink& link : archive.ChainLinks(period)) byId[link.id] = std::move(link);
  for (ArchiveRecord& r : source.records) {
    // Adds one link slot per record, empty for an unchained one, so links and records keep the
    // same indices.
    auto it = byId.find(r.id);
    if (it == byId.end()) {
      source.links.emplace_back();
      continue;
    }
    // Run() takes the targets from the record, for the JSON and for the chance figures, so the
    // copy held with the link is put there.
    r.targets = it->second.targets;
    source.links.emplace_back(it->second);
  }
  if (marks) source.marks = marks->ForPeriod(period);
  source.settings = std::move(settings);
  // The recording made during the on-period: the first whose start (its name's local time)
  // lies between the period's first and last records, a few seconds either side.
  const std::int64_t first = source.records.front().utcMillis / 1000 - 2;
  const std::int64_t last = source.records.back().utcMillis / 1000 + 2;
  auto firstLocal = LocalOf(first * 1000), lastLocal = LocalOf(last * 1000);
  std::error_code ec;
  std::optional<std::pair<std::int64_t, fs::path>> best;
  if (firstLocal && lastLocal && !recordings.empty()) {
    // A recording's name holds local time without a zone. The period's ends therefore go through
    // local time as well, and the three values are turned into seconds in the same way before they
    // are compared.
    const std::int64_t from = LocalSeconds(*firstLocal), to = LocalSeconds(*lastLocal);
    // With the error code, a folder that is missing or cannot be read ends the search instead of
    // throwing; the package is then made without a recording.
    for (auto it = fs::directory_iterator(recordings, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (it->path().extension() != ".wav") continue;
      auto start = RecordingStart(name);
      if (!start) continue;
      const std::int64_t at = LocalSeconds(*start);
      if (at < from || at > to) continue;
      // A directory lists its files in no fixed order, so equal start times are settled by the
      // smaller path and the same folder gives the same choice.
      if (!best || at < best->first || (at == best->first && it->path() < best->second))
        best = std::pair(at, it->path());
    }
  }
  if (best) source.recording = best->second;
  return source;
}

// Builds the suggested name from the first record's session and local time. A run of characters
// other than ASCII letters, digits, "-" and "_" becomes one dash, with none added at the front and
// trailing dashes cut: "Room 4: attic" becomes "Room-4-attic". If nothing is left, "session" is
// used.
std::string PackageFileName(const PackageSource& source) {
  std::string session;
  std::string date = "unknown-time";
  if (!source.records.empty()) {
    const ArchiveRecord& head = source.records.front();
    for (char c : head.session) {
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (keep)
        session += c;
      else if (!session.empty() && session.back() != '-')
        session += '-';
    }
    while (!session.empty() && session.back() == '-') session.pop_back();
    if (auto t = LocalOf(head.utcMillis)) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", t->year, t->month, t->day,
                    t->hour, t->minute, t->second);
      date = text;
    }
  }
  if (session.empty()) session = "session";
  return session + "-" + date + ".zip";
}

PackageJob::PackageJob(PackageTools tools, PackageSource source, fs::path file)
    : tools_(std::move(tools)), source_(std::move(source)), file_(std::move(file)) {}

// Returns a copy made under the lock, since the job may be running on another thread and set the
// text meanwhile.
std::string PackageJob::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// The inner block ends the lock before Error() takes mutex_ again. The state is set last, so
// whoever sees Failed or Cancelled finds the reason already stored. Run() calls this before a
// comma and state_.load(), which makes sure the state is read after it was set.
bool PackageJob::Fail(std::string why) {
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(why);
  }
  Log::Warning("package " + file_.string() + ": " + Error());
  state_ = cancel_ ? State::Cancelled : State::Failed;
  return false;
}

// Needs a source with at least one record, as GatherPackage() delivers. The order is fixed by the
// hashes: the contents must be final before the manifest can list them, and the manifest before
// the zip is written.
PackageJob::State PackageJob::Run() {
  const PackageSource& s = source_;
  // The target: a regular file or a new one.
  std::error_code statError;
  // Tested before the long work starts, because the rename at the end would put the package in
  // place of whatever has this name. A path that does not exist yet passes.
  if (const fs::file_status st = fs::status(file_, statError);
      !statError && fs::exists(st) && !fs::is_regular_file(st)) {
    Fail(file_.string() + " is not a regular file");
    return state_;
  }
  // The recording and its markers.
  std::string recordingState = "none: no recording was made during this on-period";
  std::uint64_t wavBytes = 0;
  std::string markersText;
  std::optional<std::vector<Marker>> markers;
  bool withWav = false;
  if (!s.recording.empty()) {
    std::error_code ec;
    wavBytes = fs::file_size(s.recording, ec);
    if (ec) {
      recordingState = "missing: " + s.recording.filename().string() + " cannot be read";
    } else if (wavBytes > kRecordingCap) {
      recordingState = "left out: " + s.recording.filename().string() + " is larger than 4 GiB";
    } else {
      // A damaged recording is packed all the same, with the fault noted beside it.
      withWav = true;
      const std::string fault = WavFault(s.recording, wavBytes);
      recordingState = fault.empty() ? "complete" : "damaged: " + fault;
      fs::path sidecar = s.recording;
      sidecar.replace_extension(".json");
      std::string why;
      if (!ReadWhole(sidecar, kFileCap, markersText)) {
        markersText.clear();
        recordingState += "; its markers file is missing";
      } else if (!(markers = ParseMarkers(markersText, why))) {
        recordingState += "; " + why;
      }
    }
  }
  // Offsets: the markers lined up with the word records.
  std::vector<std::optional<Offset>> offsets(s.records.size());
  std::vector<std::string> logWords, shown;
  // Leads from a position in logWords back to the record, since other kinds of record lie between
  // the words. With the records power-on, word, word it is {1, 2}, so a marker aligned to log word
  // 1 sets offsets[2].
  std::vector<std::size_t> wordIndex;
  for (std::size_t i = 0; i < s.records.size(); ++i) {
    if (s.records[i].kind != RecordKind::Word) continue;
    logWords.push_back(s.records[i].word);
    wordIndex.push_back(i);
  }
  int unmatched = 0;
  if (markers) {
    std::vector<std::string> markerWords;
    for (const Marker& m : *markers) markerWords.push_back(m.word);
    auto aligned = AlignMarkers(logWords, markerWords);
    for (std::size_t m = 0; m < aligned.size(); ++m) {
      if (!aligned[m]) {
        // A marker without a word is only counted and noted; the words it might have meant keep an
        // empty offset.
        ++unmatched;
        continue;
      }
      offsets[wordIndex[*aligned[m]]] = Offset{(*markers)[m].seconds, (*markers)[m].sample};
    }
    if (unmatched > 0)
      recordingState += "; " + std::to_string(unmatched) + " markers match no word of the log";
  }
  // The words and the session.
  json words;
  words["format"] = kFormat;
  words["period"] = s.period;
  words["records"] = json::array();
  for (std::size_t i = 0; i < s.records.size(); ++i)
    words["records"].push_back(RecordJson(s.records[i], s.links[i], offsets[i]));
  json marks = json::array();
  for (const ReviewEntry& e : s.marks) {
    json m;
    m["record_id"] = e.recordId;
    PutText(m, "reviewer", e.reviewer);
    m["mark"] = std::string(ReviewMarkName(e.mark));
    m["utc"] = UtcText(e.utcMillis);
    marks.push_back(std::move(m));
  }
  int chained = 0, unchainedCount = 0;
  // Both counters are plain ints, so the conditional yields the variable itself and the increment
  // reaches it.
  for (const auto& link : s.links) (link ? chained : unchainedCount)++;
  std::string vocabulary;
  // The line feed marks where an entry ends: without it the lists "ab", "c" and "a", "bc" would
  // have the same hash.
  for (const std::string& w : Vocabulary()) vocabulary += w + "\n";
  json session;
  session["format"] = kFormat;
  session["version"] = kVersion;
  session["app_version"] = s.settings.appVersion;
  session["period"] = s.period;
  const ArchiveRecord& head = s.records.front();
  PutText(session, "session", head.session);
  PutText(session, "location", head.location);
  session["start"] = UtcText(head.utcMillis);
  session["end"] = UtcText(s.records.back().utcMillis);
  session["seed"] = head.seed ? json(std::to_string(*head.seed)) : json(nullptr);
  session["voice"] = s.settings.voice;
  session["culture"] = s.settings.culture;
  session["vocabulary"] = {
      {"entries", Vocabulary().size()},
      {"drawn_from_first", kWordDrawRange},
      {"sha256", HashOf(tools_, vocabulary)},
      {"hashed_as", "every entry in index order, each followed by a line feed"}};
  session["knobs"] = {{"source", s.settings.knobsSource}, {"values", s.settings.knobs}};
  session["recording"] = {
      {"state", recordingState},
      {"name", s.recording.empty() ? json(nullptr) : json(s.recording.filename().string())},
      {"markers", markers ? json(markers->size()) : json(nullptr)}};
  session["chain"] = {{"chained", chained}, {"unchained", unchainedCount}};
  // Chance: the targets entered before the power-on, against the words shown.
  std::vector<std::string> targets;
  // The first power-on record with targets text decides, even if none of its words is in the
  // vocabulary; the chance is then null.
  for (const ArchiveRecord& r : s.records) {
    if (r.kind == RecordKind::PowerOn && !r.targets.empty()) {
      targets = ParseTargets(r.targets, Vocabulary());
      break;
    }
  }
  if (targets.empty()) {
    session["chance"] = nullptr;
  } else {
    for (std::size_t i : wordIndex) shown.push_back(s.records[i].word);
    const ChanceFigures f = Chance(shown, targets, Vocabulary(), kWordDrawRange);
    session["chance"] = {{"targets", targets},
                         {"words_shown", f.drawn},
                         {"hits", f.hits},
                         {"target_entries", f.targetEntries},
                         {"drawn_from", f.range},
                         {"per_word_probability", f.perWord},
                         {"expected_hits", f.expected},
                         {"p_at_least_hits", f.pAtLeast},
                         {"summary", ChanceText(f)}};
  }
  // Agreement between the two reviewers who marked the most words in common.
  if (const std::optional<Agreement> a = PeriodAgreement(s.marks)) {
    session["agreement"] = {{"reviewers", {a->first, a->second}},
                            {"words", a->words},
                            {"observed", a->observed},
                            {"kappa", a->kappa},
                            {"summary", AgreementText(s.marks)}};
  } else {
    session["agreement"] = nullptr;
  }
  // Holds everything but the recording in memory. A map is ordered by name, so the manifest and
  // the zip list the files in the same order each time.
  std::map<std::string, std::string> files;
  files["words.json"] = words.dump(1) + "\n";
  files["words.csv"] = WordsCsv(s.records, s.links, offsets);
  files["marks.json"] = marks.dump(1) + "\n";
  files["session.json"] = session.dump(1) + "\n";
  if (!markersText.empty()) files["recording.json"] = markersText;
  // The recording's hash, streamed (the bulk of the work: half the progress).
  std::string wavHash;
  if (withWav) {
    std::ifstream in(s.recording, std::ios::binary);
    auto hasher = tools_.sha256();
    std::vector<char> buffer(kReadChunk);
    std::uint64_t done = 0;
    // Reads up to the size measured at the start. A file that has grown since is hashed to that
    // length, the one also given to AddFile(); a file that has become shorter fails below.
    while (done < wavBytes && in) {
      if (cancel_) return Fail("cancelled"), state_.load();
      const auto want =
          static_cast<std::streamsize>(std::min<std::uint64_t>(buffer.size(), wavBytes - done));
      in.read(buffer.data(), want);
      const auto got = static_cast<std::uint64_t>(in.gcount());
      if (got == 0) break;
      hasher->Update(std::string_view(buffer.data(), got));
      done += got;
      progress_ = 0.5 * static_cast<double>(done) / static_cast<double>(wavBytes);
    }
    if (done != wavBytes)
      return Fail("cannot read the recording " + s.recording.string()), state_.load();
    wavHash = HashHex(hasher->Finish());
  }
  json manifest;
  manifest["format"] = kFormat;
  manifest["version"] = kVersion;
  manifest["files"] = json::array();
  // The manifest does not list itself, since it cannot contain its own hash; VerifyPackage()
  // exempts it by name.
  for (const auto& [name, bytes] : files)
    manifest["files"].push_back(
        {{"name", name}, {"size", bytes.size()}, {"sha256", HashOf(tools_, bytes)}});
  if (withWav)
    manifest["files"].push_back(
        {{"name", "recording.wav"}, {"size", wavBytes}, {"sha256", wavHash}});
  // Written into a temporary beside the target, renamed over it when complete.
  const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
  std::random_device random;
  const fs::path temp = folder / ("." + file_.filename().string() + ".keldrim-partial-" +
                                  std::to_string(random() % 1000000));
  std::string error;
  std::unique_ptr<ZipWriter> zip = tools_.createZip(temp, error);
  if (!zip) return Fail("cannot create " + temp.string() + " (" + error + ")"), state_.load();
  bool added = zip->AddBytes("manifest.json", manifest.dump(1) + "\n");
  // The contents are moved out of the map, which is possible only because their sizes and hashes
  // are already in the manifest. After a failed add the remaining ones are not attempted.
  for (auto& [name, bytes] : files) added = added && zip->AddBytes(name, std::move(bytes));
  if (withWav) added = added && zip->AddFile("recording.wav", s.recording, wavBytes);
  const double hashed = withWav ? 0.5 : 0;
  // The callback returns false to stop once a cancel was asked for. Writing fills what hashing
  // left of the progress: at done = 0.4 it shows 0.7 with a recording and 0.4 without.
  const bool closed = added && zip->Close([this, hashed](double done) {
    progress_ = hashed + (1 - hashed) * done;
    return !cancel_.load();
  });
  if (!closed) {
    // The reason is copied first because it comes from the writer, which is released before its
    // unfinished file is removed.
    const std::string why = zip->Error();
    zip.reset();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return Fail(cancel_ ? "cancelled" : "cannot write the package (" + why + ")"), state_.load();
  }
  zip.reset();
  // The sync comes before the rename: the other way round, a crash could leave the final name on a
  // file whose contents never reached the disk. An older package of that name stays whole until
  // the rename replaces it.
  if (!tools_.sync(temp) || std::rename(temp.c_str(), file_.c_str()) != 0) {
    const std::string why = Errno("cannot complete", file_);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return Fail(why), state_.load();
  }
  // The rename itself is on disk once the folder is synced.
  tools_.sync(folder);
  // Set before the state, so that a watcher who sees Saved also finds the progress complete.
  progress_ = 1;
  state_ = State::Saved;
  Log::Info("package written to " + file_.string());
  return state_;
}

// Returns empty text when the package holds together, else the first fault found. The report is
// filled in along the way, so after a failure it covers only the steps passed. Entry names and
// claimed sizes are checked before contents are read, and hashes before the JSON other than the
// manifest is parsed.
std::string VerifyPackage(PackageTools& tools, const fs::path& file, VerifyReport& report) {
  std::string error;
  std::unique_ptr<ZipReader> zip = tools.openZip(file, error);
  if (!zip) return "not a zip file (" + error + ")";
  const std::vector<ZipEntry>& entries = zip->Entries();
  if (entries.size() > kMaxEntries)
    return "too many entries (" + std::to_string(entries.size()) + ")";
  std::map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    if (!SafeName(e.name)) return "entry \"" + ValidUtf8(e.name) + "\" has an unsafe name";
    // Names are looked up through byName from here on, so a second entry of the same name would go
    // unnoticed without this test.
    if (!byName.emplace(e.name, i).second) return "entry " + e.name + " appears twice";
    const std::uint64_t cap = e.name == "recording.wav" ? kRecordingCap : kFileCap;
    if (e.size > cap)
      return "entry " + e.name + " claims " + std::to_string(e.size) +
             " bytes, more than a package holds";
  }
  // The name must be in byName, as at() throws otherwise; hence the test for manifest.json before
  // the first call.
  auto read = [&](const std::string& name, std::string& out) -> std::string {
    out.clear();
    if (!zip->Read(byName.at(name), kFileCap, [&out](std::string_view b) { out.append(b); }))
      return "cannot read " + name + " (" + zip->Error() + ")";
    return {};
  };
  if (!byName.count("manifest.json")) return "not a session package: it has no manifest.json";
  std::string text;
  if (std::string why = read("manifest.json", text); !why.empty()) return why;
  json manifest = json::parse(text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object() || manifest.value("format", "") != kFormat ||
      !manifest.contains("files") || !manifest["files"].is_array())
    return "not a session package: manifest.json is not a package manifest";
  if (manifest.value("version", 0) != kVersion)
    return "a package of another version (" + manifest["version"].dump() + ")";
  std::set<std::string> listed;
  std::map<std::string, std::string> contents;  // the files read into memory
  WavCues cues;                                 // of the recording, as it streams past
  for (const json& f : manifest["files"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("sha256") ||
        !f["sha256"].is_string() || !f.contains("size") || !f["size"].is_number_unsigned())
      return "manifest.json has a malformed entry";
    const std::string name = f["name"].get<std::string>();
    if (!SafeName(name)) return "manifest.json names an unsafe path";
    listed.insert(name);
    auto at = byName.find(name);
    if (at == byName.end()) return "missing file: " + name;
    const std::uint64_t size = f["size"].get<std::uint64_t>();
    if (entries[at->second].size != size)
      return name + " holds " + std::to_string(entries[at->second].size) +
             " bytes, the manifest says " + std::to_string(size);
    auto hasher = tools.sha256();
    // The recording may be gigabytes long, so it is never kept: one pass feeds both the hasher and
    // the cue finder. The other files are kept for the comparisons below.
    const bool keep = name != "recording.wav";
    std::string& kept = contents[name];
    const std::uint64_t cap = keep ? kFileCap : kRecordingCap;
    if (!zip->Read(at->second, cap, [&](std::string_view b) {
          hasher->Update(b);
          if (keep)
            kept.append(b);
          else
            cues.Feed(b);
        }))
      return "cannot read " + name + " (" + zip->Error() + ")";
    if (HashHex(hasher->Finish()) != f["sha256"].get<std::string>())
      return name + " does not match its SHA-256 in the manifest (changed)";
    ++report.files;
  }
  // The loop above found a zip entry for each name in the manifest; this is the other direction,
  // so nothing unlisted can ride along.
  for (const ZipEntry& e : entries)
    if (e.name != "manifest.json" && !listed.count(e.name))
      return "file " + e.name + " is not in the manifest";
  // The recording and its markers are not in this list because a period may have neither.
  for (const char* needed : {"session.json", "words.json", "words.csv", "marks.json"})
    if (!listed.count(needed)) return "missing file: " + std::string(needed);
  // The word log and its chain.
  json words = json::parse(contents["words.json"], nullptr, false);
  if (words.is_discarded() || !words.is_object() || !words.contains("records") ||
      !words["records"].is_array())
    return "words.json is not a word log";
  std::vector<ArchiveRecord> records;
  std::vector<std::optional<ChainLink>> links;
  std::vector<std::optional<Offset>> offsets;
  for (const json& j : words["records"]) {
    ArchiveRecord& r = records.emplace_back();
    // One slot is added to each vector per record, which keeps the three parallel as WordsCsv()
    // needs. The size after adding is the record's number counted from 1.
    if (!RecordFromJson(j, r, links.emplace_back(), offsets.emplace_back()))
      return "words.json: record " + std::to_string(records.size()) + " is malformed";
  }
  // A fresh hasher is made for each call, so one record's bytes do not run into the next one's
  // hash.
  ChainCheck chain = CheckChain(records, links, [&tools](std::string_view bytes) {
    auto hasher = tools.sha256();
    hasher->Update(bytes);
    return hasher->Finish();
  });
  if (!chain.ok) return "words.json: " + chain.failure;
  report.chained = chain.chained;
  report.unchained = chain.unchained;
  // The CSV is not parsed: the JSON is written out again as CSV and must give the same bytes.
  if (WordsCsv(records, links, offsets) != contents["words.csv"])
    return "words.csv does not match words.json";
  json session = json::parse(contents["session.json"], nullptr, false);
  if (session.is_discarded() || !session.is_object()) return "session.json is not a session";
  if (session.contains("recording") && session["recording"].is_object())
    report.recording = session["recording"].value("state", "");
  // The markers against the log: each marker the word at its offset, in order.
  if (listed.count("recording.json")) {
    std::string why;
    auto markers = ParseMarkers(contents["recording.json"], why);
    if (!markers) return "recording.json: " + why;
    // The words that carry an offset, in log order. Except for markers that match no word, the
    // markers must name exactly these in this order.
    std::vector<std::pair<std::string, double>> marked;
    for (std::size_t i = 0; i < records.size(); ++i)
      if (offsets[i]) marked.emplace_back(records[i].word, offsets[i]->seconds);
    std::size_t next = 0;
    for (const Marker& m : *markers) {
      // next is the first marked word still waiting for its marker. Times are compared with a
      // small tolerance, not for equality, because they are doubles.
      if (next < marked.size() && marked[next].first == m.word &&
          std::abs(marked[next].second - m.seconds) < 1e-6) {
        ++next;
        ++report.markers;
        continue;
      }
      // A marker the log has no word for (noted in session.json when packaged) is skipped;
      // one that disagrees with the log's offsets is not.
      bool inLog = false;
      // With words at 1 s and 3 s, a marker at 2 s fits neither and is skipped. A marker at 3 s
      // arriving while 1 s still waits is found here, and the check fails because a marker was
      // left out or moved.
      for (std::size_t k = next; k < marked.size(); ++k)
        if (std::abs(marked[k].second - m.seconds) < 1e-6) inLog = true;
      if (inLog)
        return "recording.json: the marker \"" + m.word + "\" at " + NumberText(m.seconds) +
               " s does not match the word log";
    }
    if (next != marked.size())
      return "words.json: the word \"" + marked[next].first + "\" at " +
             NumberText(marked[next].second) + " s has no marker in recording.json";
    // A completed recording's cue points are its markers' samples, in order.
    if (const auto& points = cues.Cues(); points && listed.count("recording.wav")) {
      std::vector<std::uint32_t> samples;
      // Cue points hold 32-bit sample numbers, so the markers' 64-bit ones are cut to the same
      // width before comparing.
      for (const Marker& m : *markers) samples.push_back(static_cast<std::uint32_t>(m.sample));
      if (*points != samples)
        return "recording.wav: its cue points do not match the markers in recording.json";
      report.cues = static_cast<int>(points->size());
    }
  } else {
    // An offset can only come from a marker, so without a markers file no record may have one.
    for (std::size_t i = 0; i < records.size(); ++i)
      if (offsets[i]) return "words.json gives offsets but the package has no recording.json";
  }
  return {};
}

// The thread starts here and uses job_ at once, so job_ must be declared before thread_ in the
// class: members are initialised in the order of declaration.
BackgroundPackage::BackgroundPackage(std::unique_ptr<PackageJob> job)
    : job_(std::move(job)), thread_([this] { job_->Run(); }) {}

BackgroundPackage::~BackgroundPackage() {
  // Asks the job to stop first, so the wait lasts only until Run() next looks at cancel_ or ends.
  // Destroying a std::thread that has not been joined would end the program.
  job_->Cancel();
  Wait();
}

void BackgroundPackage::Wait() {
  // The test allows repeated calls, such as the destructor's after an explicit Wait().
  if (thread_.joinable()) thread_.join();
}

std::string ChanceLine(const std::vector<ArchiveRecord>& records) {
  std::vector<std::string> targets, shown;
  for (const ArchiveRecord& r : records) {
    // The first power-on record whose targets include a vocabulary word decides; later ones are
    // ignored. Without such a record the result is empty text.
    if (targets.empty() && r.kind == RecordKind::PowerOn && !r.targets.empty())
      targets = ParseTargets(r.targets, Vocabulary());
    if (r.kind == RecordKind::Word) shown.push_back(r.word);
  }
  if (targets.empty()) return {};
  std::string names;
  for (const std::string& t : targets) names += (names.empty() ? "" : ", ") + t;
  // One figure a line: the detail's lines do not wrap.
  std::string figures = ChanceText(Chance(shown, targets, Vocabulary(), kWordDrawRange));
  // ChanceText() has two such separators, so the figures take three lines. The loop ends because
  // the replacement does not contain the text searched for.
  for (std::size_t at; (at = figures.find("; ")) != std::string::npos;)
    figures.replace(at, 2, "\n");
  return "Targets: " + names + "\n" + figures;
}

int PackageCommand(SessionArchive& archive, ReviewMarks* marks, PackageTools tools,
                   std::optional<std::int64_t> period, const fs::path& recordings,
                   PackageSettings settings, const fs::path& file, std::ostream& out,
                   std::ostream& err) {
  // 0 stands for no period chosen yet. If the search finds no period starting with a power-on
  // record, LastPeriod() is used instead, and if that has no records GatherPackage() returns
  // nullopt.
  std::int64_t which = period.value_or(0);
  if (!period) {
    // The newest on-period that has a power-on record.
    for (const PeriodSummary& p : archive.PeriodPage(0, 50)) {
      const auto records = archive.Records(p.period);
      if (!records.empty() && records.front().kind == RecordKind::PowerOn) {
        which = p.period;
        break;
      }
    }
    if (which == 0) which = archive.LastPeriod();
  }
  auto source = GatherPackage(archive, marks, which, recordings, std::move(settings));
  if (!source) {
    err << "keldrim-itc: no on-period " << which << " in the archive\n";
    return 2;
  }
  PackageJob job(std::move(tools), std::move(*source), file);
  // Runs on the calling thread, so the outcome is known on return. Both failures of this command
  // give exit code 2.
  if (job.Run() != PackageJob::State::Saved) {
    err << "keldrim-itc: " << job.Error() << "\n";
    return 2;
  }
  out << "package of on-period " << which << " written to " << file.string() << "\n";
  return 0;
}

// Exit code 1 means the package did not pass, 0 that it did. The fault goes to err and the summary
// to out, so a script can tell them apart.
int VerifyCommand(PackageTools tools, const fs::path& file, std::ostream& out, std::ostream& err) {
  VerifyReport report;
  const std::string failure = VerifyPackage(tools, file, report);
  if (!failure.empty()) {
    err << "keldrim-itc: " << file.string() << ": " << failure << "\n";
    return 1;
  }
  out << file.string() << ": verified: " << report.files << " files match the manifest; "
      << report.chained << " records chained";
  if (report.unchained > 0) out << ", " << report.unchained << " unchained (kept before chaining)";
  out << "; " << report.markers << " markers match the log";
  if (report.cues > 0) out << " and the recording's " << report.cues << " cue points";
  if (!report.recording.empty()) out << "; recording: " << report.recording;
  out << "\n";
  return 0;
}

}  // namespace keldrim
