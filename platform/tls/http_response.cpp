/*
 * Parses one HTTP/1.x response from bytes that arrive in pieces of whatever size. Feed() passes
 * them to FeedHead() until the empty line, ParseHead() then picks the framing, and FeedBody()
 * collects the body by length, by chunks or until the connection closes. The state moves from Head
 * to Body to Done, or to Failed, and Feed() takes nothing more in the last two. The owner must
 * report the end of the connection through Closed(), since a body without length or chunks ends
 * only there.
 */
#include "platform/tls/http_response.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace keldrim {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kMaxLine = 4 * 1024;

std::string Lower(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because std::tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// True when the comma-separated list `value` holds `token` (case-insensitive).
bool HasToken(std::string_view value, std::string_view token) {
  // Only `value` is lowered, so `token` must be given in lower case. "gzip, Chunked" is tried as
  // "gzip" and "chunked"; whole items are compared, so "chunkedx" does not match.
  const std::string lower = Lower(value);
  std::size_t start = 0;
  while (start <= lower.size()) {
    std::size_t end = lower.find(',', start);
    if (end == std::string::npos) end = lower.size();
    if (Trim(std::string_view(lower).substr(start, end - start)) == token) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

HttpResponseReader::HttpResponseReader(std::size_t maxBodyBytes, bool bodyForbidden)
    : cap_(maxBodyBytes), bodyForbidden_(bodyForbidden) {}

// Returns how many bytes belong to this response; the caller keeps the rest. A count below
// bytes.size() means that the response is done or has failed.
std::size_t HttpResponseReader::Feed(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size() && (state_ == State::Head || state_ == State::Body)) {
    std::string_view rest = bytes.substr(used);
    used += state_ == State::Head ? FeedHead(rest) : FeedBody(rest);
  }
  return used;
}

// Only a body framed by the close is complete here; one with a length or chunks still lacks its
// end.
void HttpResponseReader::Closed() {
  if (state_ == State::Done || state_ == State::Failed) return;
  if (state_ == State::Body && framing_ == Framing::UntilClose) {
    state_ = State::Done;
    return;
  }
  Fail(started_ ? "connection closed early (response cut short)"
                : "connection closed early (no response)");
}

void HttpResponseReader::Fail(std::string error) {
  state_ = State::Failed;
  error_ = std::move(error);
}

std::size_t HttpResponseReader::FeedHead(std::string_view bytes) {
  started_ = true;
  // The head ends at the first empty line; it may arrive split anywhere.
  const std::size_t before = head_.size();
  // Takes at most 64 KiB plus the four closing bytes. `before` cannot exceed 64 KiB, as a larger
  // head has already failed, so the subtraction does not wrap.
  head_.append(bytes.substr(0, std::min(bytes.size(), kMaxHead + 4 - before)));
  // Starts three bytes back because the end mark may be split. With 20 bytes held that end in CR
  // LF CR, and LF arriving, the search starts at 17, finds the mark there, and `used` is 17 + 4 -
  // 20 = 1.
  std::size_t end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
  if (end == std::string::npos) {
    if (head_.size() > kMaxHead) Fail("response head larger than 64 KiB");
    return head_.size() - before;
  }
  const std::size_t used = end + 4 - before;
  // Keeps the last line's CR LF, so ParseHead() finds a line end even when there are no header
  // fields.
  head_.resize(end + 2);
  if (!ParseHead()) return used;
  head_.clear();
  return used;
}

bool HttpResponseReader::ParseHead() {
  std::string_view head = head_;
  const std::size_t eol = head.find("\r\n");
  std::string_view statusLine = head.substr(0, eol);
  // "HTTP/1.1 200 OK"
  if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ') {
    Fail("not an HTTP response");
    return false;
  }
  const bool http10 = statusLine[7] == '0';
  int status = 0;
  auto [ptr, ec] = std::from_chars(statusLine.data() + 9, statusLine.data() + 12, status);
  // All three characters must be digits: "20 " stops the parser early and is refused.
  if (ec != std::errc() || ptr != statusLine.data() + 12 || status < 100 || status > 999) {
    Fail("not an HTTP response");
    return false;
  }
  // An interim answer (100 Continue, 103 Early Hints): the real one follows.
  if (status >= 100 && status < 200 && status != 101) {
    // The state stays Head, so the bytes that follow are read as a new head. 101 is not skipped,
    // since the connection leaves HTTP after it.
    head_.clear();
    return true;
  }
  status_ = status;
  // HTTP/1.1 connections persist unless told otherwise, HTTP/1.0 ones do not; a Connection field
  // below can change either.
  keepAlive_ = !http10;
  bool chunked = false;
  bool haveLength = false;
  std::size_t length = 0;
  std::size_t start = eol + 2;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      std::size_t n = 0;
      auto [p, e] = std::from_chars(value.data(), value.data() + value.size(), n);
      // An empty, overflowing or partly numeric value fails. A repeated field passes only with the
      // same number, as two lengths would leave the body's end in doubt.
      if (e != std::errc() || p != value.data() + value.size() || (haveLength && n != length)) {
        Fail("invalid Content-Length");
        return false;
      }
      haveLength = true;
      length = n;
    } else if (name == "transfer-encoding") {
      chunked = HasToken(value, "chunked");
    } else if (name == "connection") {
      if (HasToken(value, "close")) keepAlive_ = false;
      if (HasToken(value, "keep-alive")) keepAlive_ = true;
    } else if (name == "location") {
      location_ = std::string(value);
    }
  }
  state_ = State::Body;
  if (bodyForbidden_ || status == 204 || status == 304) {
    framing_ = Framing::None;
    // Done at once, whatever length the head names; bytes after it stay with the caller.
    state_ = State::Done;
  } else if (chunked) {
    framing_ = Framing::Chunked;
  } else if (haveLength) {
    framing_ = Framing::Length;
    remaining_ = length;
    // Refused before a body byte is stored.
    if (length > cap_) {
      tooLarge_ = true;
      Fail("body larger than " + std::to_string(cap_) + " bytes");
      return false;
    }
    // Feed() calls FeedBody() only when there are bytes, so an empty body must end here.
    if (length == 0) state_ = State::Done;
  } else {
    framing_ = Framing::UntilClose;
    // The close marks the end of the body, so the connection cannot serve another request.
    keepAlive_ = false;
  }
  return true;
}

std::size_t HttpResponseReader::FeedBody(std::string_view bytes) {
  switch (framing_) {
    case Framing::Length: {
      const std::size_t take = std::min(remaining_, bytes.size());
      AppendBody(bytes.substr(0, take));
      remaining_ -= take;
      if (remaining_ == 0 && state_ == State::Body) state_ = State::Done;
      return take;
    }
    case Framing::Chunked:
      return FeedChunked(bytes);
    case Framing::UntilClose:
      AppendBody(bytes);
      return bytes.size();
    case Framing::None:
      break;
  }
  state_ = State::Done;
  return 0;
}

// Gathers a line in line_ across calls: "1" and then "a\r\n" give "1a". False means either that
// more bytes are needed or that the line was too long; `used` has moved on in both cases, so the
// caller's loop ends.
bool HttpResponseReader::TakeLine(std::string_view bytes, std::size_t& used, std::string& line) {
  const std::size_t lf = bytes.find('\n', used);
  const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
  line_.append(bytes.substr(used, end - used));
  used = end;
  if (line_.size() > kMaxLine) {
    Fail("chunk line too long");
    return false;
  }
  if (lf == std::string_view::npos) return false;
  line = Trim(std::string_view(line_).substr(0, line_.size() - 1));
  line_.clear();
  return true;
}

// Steps through size line, data, line end, and after size 0 the trailer. "4\r\nWiki\r\n0\r\n\r\n"
// uses 3 + 4 + 2 + 3 + 2 = 14 bytes and leaves "Wiki" in the body. chunkPart_ and remaining_ carry
// the position from one call to the next.
std::size_t HttpResponseReader::FeedChunked(std::string_view bytes) {
  std::size_t used = 0;
  std::string line;
  while (used < bytes.size() && state_ == State::Body) {
    switch (chunkPart_) {
      case ChunkPart::Size: {
        if (!TakeLine(bytes, used, line)) break;
        // Anything after ';' is a chunk extension and is ignored: "1a;x=y" gives 26.
        std::string_view size = std::string_view(line).substr(0, line.find(';'));
        size = Trim(size);
        std::size_t n = 0;
        auto [p, e] = std::from_chars(size.data(), size.data() + size.size(), n, 16);
        if (size.empty() || e != std::errc() || p != size.data() + size.size()) {
          Fail("invalid chunk size");
          break;
        }
        remaining_ = n;
        chunkPart_ = n == 0 ? ChunkPart::Trailer : ChunkPart::Data;
        break;
      }
      case ChunkPart::Data: {
        const std::size_t take = std::min(remaining_, bytes.size() - used);
        AppendBody(bytes.substr(used, take));
        used += take;
        remaining_ -= take;
        if (remaining_ == 0) chunkPart_ = ChunkPart::DataEnd;
        break;
      }
      case ChunkPart::DataEnd:
        if (!TakeLine(bytes, used, line)) break;
        // Data longer than the announced size shows up here, as the line is then not empty.
        if (!line.empty()) {
          Fail("invalid chunk end");
          break;
        }
        chunkPart_ = ChunkPart::Size;
        break;
      case ChunkPart::Trailer:
        if (!TakeLine(bytes, used, line)) break;
        // Trailer fields are read and dropped; the empty line ends the response.
        if (line.empty()) state_ = State::Done;
        break;
    }
  }
  return used;
}

void HttpResponseReader::AppendBody(std::string_view data) {
  if (state_ != State::Body) return;
  // body_ never exceeds cap_, so the difference cannot wrap. With a cap of 10, 8 bytes held and 5
  // arriving, 2 are kept and the response fails; filling the cap exactly is allowed.
  if (data.size() > cap_ - body_.size()) {
    body_.append(data.substr(0, cap_ - body_.size()));
    tooLarge_ = true;
    Fail("body larger than " + std::to_string(cap_) + " bytes");
    return;
  }
  body_.append(data);
}

}  // namespace keldrim
