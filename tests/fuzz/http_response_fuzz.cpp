// Any bytes as the answer to a speech request, split where the first byte says: nothing
// crashes, the body never passes the cap, and a finished answer stays finished.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/tls/http_response.h"
#include "platform/tls/https_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  constexpr std::size_t kCap = 4096;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  keldrim::HttpResponseReader reader(kCap);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t used = reader.Feed(bytes.substr(at, piece));
    if (used == 0) break;  // finished or failed: the rest is not this answer's
    at += used;
  }
  reader.Closed();
  if (reader.Body().size() > kCap) std::abort();
  using State = keldrim::HttpResponseReader::State;
  if (reader.GetState() != State::Done && reader.GetState() != State::Failed) std::abort();
  // The same bytes as a URL and as a redirect from one.
  const keldrim::HttpsUrl url = keldrim::ParseUrl(std::string(bytes));
  if (url.valid) {
    for (char c : url.target) {
      if (static_cast<unsigned char>(c) <= 0x20) std::abort();  // would break the request line
    }
    (void)keldrim::ResolveLocation(url, std::string(bytes.substr(bytes.size() / 2)));
  }
  return 0;
}
