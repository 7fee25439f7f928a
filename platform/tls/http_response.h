#pragma once
// Reads an HTTP/1.1 response as its bytes arrive: the status line, the headers the client
// acts on, and the body, whether its end is given by Content-Length, by chunks or by the
// connection closing. Bounded: a head over 64 KiB or a body over the cap fails it.
#include <cstddef>
#include <string>
#include <string_view>

namespace keldrim {

class HttpResponseReader {
 public:
  enum class State { Head, Body, Done, Failed };

  // `bodyForbidden`: the request was HEAD (no body whatever the head says).
  explicit HttpResponseReader(std::size_t maxBodyBytes, bool bodyForbidden = false);

  // Takes the next bytes; returns how many it used (the rest belong to a later response
  // on the same connection). Nothing is used once Done or Failed.
  std::size_t Feed(std::string_view bytes);
  // The connection closed: a body delimited by the close is complete; anything else is
  // cut short and fails.
  void Closed();

  State GetState() const { return state_; }
  long Status() const { return status_; }
  const std::string& Body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }
  const std::string& Location() const { return location_; }
  // The server keeps the connection for another request.
  bool KeepAlive() const { return keepAlive_; }
  // What failed, when Failed; `BodyTooLarge` tells the cap apart from malformed bytes.
  const std::string& Error() const { return error_; }
  bool BodyTooLarge() const { return tooLarge_; }
  // Bytes of a head or chunk line seen and not yet complete: a close now cuts the
  // response short even before its body.
  bool Started() const { return started_; }

 private:
  enum class Framing { Length, Chunked, UntilClose, None };
  enum class ChunkPart { Size, Data, DataEnd, Trailer };

  std::size_t FeedHead(std::string_view bytes);
  std::size_t FeedBody(std::string_view bytes);
  std::size_t FeedChunked(std::string_view bytes);
  bool ParseHead();
  bool TakeLine(std::string_view bytes, std::size_t& used, std::string& line);
  void AppendBody(std::string_view data);
  void Fail(std::string error);

  std::size_t cap_;
  bool bodyForbidden_;
  State state_ = State::Head;
  Framing framing_ = Framing::None;
  ChunkPart chunkPart_ = ChunkPart::Size;
  std::string head_;
  std::string line_;
  std::size_t remaining_ = 0;  // of the declared length, or of the current chunk
  long status_ = 0;
  bool keepAlive_ = true;
  bool started_ = false;
  bool tooLarge_ = false;
  std::string body_;
  std::string location_;
  std::string error_;
};

}  // namespace keldrim
