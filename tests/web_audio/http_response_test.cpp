// Reading responses and URLs as the HTTPS client meets them: split anywhere, framed by a
// length, by chunks or by the close, and bounded.
#include "platform/tls/http_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tls/https_url.h"

namespace keldrim::test {
namespace {

using State = HttpResponseReader::State;

// One row of the table below. For Failed rows `body` is what had been gathered before the failure,
// and `keepAlive` is not compared.
struct ResponseCase {
  const char* name;
  std::string bytes;
  bool closeAfter;  // the server closes the connection after the bytes
  State state;
  // Stays 0 when no status line was accepted, as in the rows "closed before any byte" and "not
  // HTTP".
  long status;
  std::string body;
  bool keepAlive;
  std::string error;  // start of Error() when Failed
};

TEST(HttpResponseReader, ReadsEachFramingWhereverTheBytesAreSplit) {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // The rows are worked against a cap of 16 bytes. The chunked row takes sizes 3 and 2, giving
  // "hel" and "lo", and drops the extension and the trailer. In the last row the hex size 10 is 16
  // bytes, which just fits, so the body is kept and the next one-byte chunk fails. A declared
  // length of 17 fails at the head, before any body byte.
  std::vector<ResponseCase> cases = {
      {"length", ok + "Content-Length: 5\r\n\r\nhello", false, State::Done, 200, "hello", true, ""},
      {"length, header case and spaces", ok + "content-LENGTH:   5  \r\n\r\nhello", false,
       State::Done, 200, "hello", true, ""},
      {"empty by length", ok + "Content-Length: 0\r\n\r\n", false, State::Done, 200, "", true, ""},
      {"chunked with extension and trailer",
       ok + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\nX-T: 1\r\n\r\n",
       false, State::Done, 200, "hello", true, ""},
      {"chunked, upper-case hex",
       ok + "Transfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", false, State::Done,
       200, "0123456789", true, ""},
      {"until the close", ok + "\r\nhello", true, State::Done, 200, "hello", false, ""},
      {"no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Done, 204, "", true, ""},
      {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok",
       false, State::Done, 200, "ok", true, ""},
      {"HTTP/1.0 closes", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, State::Done, 200,
       "ok", false, ""},
      {"Connection: close", ok + "Connection: close\r\nContent-Length: 2\r\n\r\nok", false,
       State::Done, 200, "ok", false, ""},
      {"404 keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnah", false,
       State::Done, 404, "nah", true, ""},
      {"cut short by length", ok + "Content-Length: 9\r\n\r\nhello", true, State::Failed, 200,
       "hello", true, "connection closed early (response cut short)"},
      {"cut short in a chunk", ok + "Transfer-Encoding: chunked\r\n\r\n9\r\nhel", true,
       State::Failed, 200, "hel", true, "connection closed early"},
      {"closed before any byte", "", true, State::Failed, 0, "", true,
       "connection closed early (no response)"},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, 0, "", true,
       "not an HTTP response"},
      {"two lengths that differ", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nok", false,
       State::Failed, 200, "", true, "invalid Content-Length"},
      {"negative length", ok + "Content-Length: -1\r\n\r\n", false, State::Failed, 200, "", true,
       "invalid Content-Length"},
      {"bad chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Failed, 200,
       "", true, "invalid chunk size"},
      {"declared over the cap", ok + "Content-Length: 17\r\n\r\n", false, State::Failed, 200, "",
       true, "body larger than 16 bytes"},
      {"chunks over the cap",
       ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n1\r\nX\r\n", false,
       State::Failed, 200, "0123456789abcdef", true, "body larger than 16 bytes"},
  };
  for (const ResponseCase& c : cases) {
    // Whole, then byte by byte: a response may arrive split at any byte.
    for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}}) {
      // For the row without bytes both sizes come out as 1, so both of its passes carry the "byte
      // by byte" label and neither calls Feed.
      SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", byte by byte" : ", whole"));
      // A new reader for each pass, since a finished or failed one keeps its state.
      HttpResponseReader reader(16);
      // A piece one byte longer than the input makes the loop run once, as substr cuts the piece
      // to what is left.
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        // Feeding goes on after the reader has failed. With two differing lengths the head is
        // refused, yet the "ok" behind it is still fed in the byte by byte pass and must not reach
        // the body.
        reader.Feed(std::string_view(c.bytes).substr(at, piece));
      }
      // The close comes after all the bytes. It completes a body that has no declared length, but
      // fails one that still owes bytes, such as 5 of 9.
      if (c.closeAfter) reader.Closed();
      EXPECT_EQ(reader.GetState(), c.state) << reader.Error();
      EXPECT_EQ(reader.Status(), c.status);
      EXPECT_EQ(reader.Body(), c.body);
      if (c.state == State::Done) {
        EXPECT_EQ(reader.KeepAlive(), c.keepAlive);
      }
      // Compares only the start of the text; the empty string of the Done rows matches anything.
      EXPECT_TRUE(reader.Error().starts_with(c.error)) << reader.Error();
    }
  }
}

TEST(HttpResponseReader, LeavesTheBytesOfTheNextResponseAndBoundsTheHead) {
  HttpResponseReader reader(1024);
  const std::string two = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\naHTTP/1.1 200 OK\r\n";
  // Feed returns how many bytes it took. The first lower-case 'a' is the body itself, at index 38,
  // so 39 bytes are taken and the 17 of the second status line are left to the caller.
  EXPECT_EQ(reader.Feed(two), two.find('a') + 1);
  EXPECT_EQ(reader.GetState(), State::Done);
  EXPECT_EQ(reader.Body(), "a");

  // The 1024 here caps the body; the head has a limit of its own, which this reader must hit.
  HttpResponseReader endless(1024);
  std::string header = "HTTP/1.1 200 OK\r\n";
  endless.Feed(header);
  // Each line is 10 + 1000 + 2 = 1012 bytes. With the 17 of the status line, 64 lines make 64785
  // bytes and the 65th brings 65797, past 64 KiB (65536). No blank line is sent, so the head
  // cannot end in any other way.
  const std::string line = "X-Filler: " + std::string(1000, 'x') + "\r\n";
  // The count of 100 ends the loop even if the reader never refuses the head; the state check
  // below then fails instead of the test hanging.
  for (int i = 0; i < 100 && endless.GetState() == State::Head; ++i) endless.Feed(line);
  EXPECT_EQ(endless.GetState(), State::Failed);
  EXPECT_EQ(endless.Error(), "response head larger than 64 KiB");
}

TEST(HttpsUrl, ReadsTheRequestTargetAndResolvesRedirects) {
  struct UrlCase {
    std::string url;
    bool valid;
    std::string host;
    int port;
    std::string target;
    std::string authority;
  };
  // Port 443 is left out of the authority and other ports are written. IPv6 brackets are stripped
  // from the host but stay in the authority. User info and fragment are dropped, and a missing
  // path becomes "/", also in front of a query. Spaces and line breaks make a URL invalid, since
  // the target goes into the request head, where a line break would start a new header.
  std::vector<UrlCase> cases = {
      {"https://translate.example/translate_tts?q=don't", true, "translate.example", 443,
       "/translate_tts?q=don't", "translate.example"},
      {"HTTPS://Host.Example:8443", true, "Host.Example", 8443, "/", "Host.Example:8443"},
      {"https://user:pw@127.0.0.1:9/a#frag", true, "127.0.0.1", 9, "/a", "127.0.0.1:9"},
      {"https://[::1]:8443/x?y", true, "::1", 8443, "/x?y", "[::1]:8443"},
      {"https://host?q=1", true, "host", 443, "/?q=1", "host"},
      {"::nonsense::", false, "", 0, "", ""},
      {"https://", false, "", 0, "", ""},
      {"https://host:0/", false, "", 0, "", ""},
      {"https://host:65536/", false, "", 0, "", ""},
      {"https://host:12ab/", false, "", 0, "", ""},
      {"https://ho st/", false, "", 0, "", ""},
      {"https://host/a b", false, "", 0, "", ""},
      {"https://host/a\r\nX-Injected: 1", false, "", 0, "", ""},
      {"https://[::1/", false, "", 0, "", ""},
      {"1ttp://host/", false, "", 0, "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.url);
    HttpsUrl parts = ParseUrl(c.url);
    // ASSERT ends the whole test here, so the rows after a wrong verdict are not run.
    ASSERT_EQ(parts.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.target, c.target);
    EXPECT_EQ(parts.authority, c.authority);
  }
  // The base has its own port, a directory and a query, so each form shows what it inherits:
  // "//c.example/y" only the scheme, "/root" also host and port, and "other?z" the directory too,
  // replacing "page?q=1".
  const HttpsUrl base = ParseUrl("https://a.example:8443/dir/page?q=1");
  EXPECT_EQ(ResolveLocation(base, "https://b.example/x"), "https://b.example/x");
  EXPECT_EQ(ResolveLocation(base, "//c.example/y"), "https://c.example/y");
  EXPECT_EQ(ResolveLocation(base, "/root"), "https://a.example:8443/root");
  EXPECT_EQ(ResolveLocation(base, "other?z"), "https://a.example:8443/dir/other?z");
}

}  // namespace
}  // namespace keldrim::test
