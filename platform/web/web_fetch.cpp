/*
 * Ties C++ requests to fetches that live in the page's table, by an integer id. Get starts a fetch
 * and files its id with a weak reference; Pump polls each entry, copies a finished body and error
 * text out of the page and completes the request. A request whose last owner let go is cancelled
 * at the next Pump. Outside a browser the id stays 0, so each request fails there.
 */
#include "platform/web/web_fetch.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
// The fetch's id (0: none could start).
EM_JS(int, keldrim_js_fetch_start, (const char* url), {
  var k = Module['keldrim'];
  return k ? k.fetchStart(UTF8ToString(url)) : 0;
});
// 0 while under way, 1 done; *status the HTTP status (0 none), *size the body's bytes.
EM_JS(int, keldrim_js_fetch_state, (int id, int* status, int* size), {
  var f = Module['keldrim'] ? Module['keldrim'].fetches[id] : null;
  if (!f) { HEAP32[status >> 2] = 0; HEAP32[size >> 2] = 0; return 1; }
  if (!f.done) return 0;
  HEAP32[status >> 2] = f.status;
  HEAP32[size >> 2] = f.body ? f.body.length : 0;
  return 1;
});
// Copies the body into `into` and the error text (allocated) back; forgets the fetch.
EM_JS(char*, keldrim_js_fetch_take, (int id, char* into), {
  var k = Module['keldrim'];
  var f = k ? k.fetches[id] : null;
  if (!f) return allocateUTF8('the request was lost');
  if (f.body && f.body.length) HEAPU8.set(f.body, into);
  delete k.fetches[id];
  return allocateUTF8(f.error || "");
});
EM_JS(void, keldrim_js_fetch_cancel, (int id), {
  var k = Module['keldrim'];
  if (k) k.fetchCancel(id);
});
// clang-format on
#endif

namespace keldrim::web {

FetchWebClient::~FetchWebClient() {
#ifdef __EMSCRIPTEN__
  for (const auto& [id, request] : pending_) keldrim_js_fetch_cancel(id);
#endif
}

std::shared_ptr<WebRequest> FetchWebClient::Get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  // 0 stands for a fetch that never started. Get does not report it; the next Pump completes the
  // request as a failure.
  int id = 0;
#ifdef __EMSCRIPTEN__
  id = keldrim_js_fetch_start(url.c_str());
#endif
  pending_.emplace_back(id, request);
  return request;
}

void FetchWebClient::Pump(std::uint64_t frame) {
  // The index moves on only past an unfinished entry, because erase slides the next one into its
  // place: with ids 5, 6, 7 and 6 finished, 7 is looked at next, at index 1.
  for (std::size_t i = 0; i < pending_.size();) {
    auto& [id, weak] = pending_[i];
    std::shared_ptr<WebRequest> request = weak.lock();
    WebResult result;
    bool done = true;
    if (id == 0) {
      result.error = "the browser started no request";
    } else {
#ifdef __EMSCRIPTEN__
      if (!request) {
        keldrim_js_fetch_cancel(id);  // nobody waits for it any more
      } else {
        int status = 0, size = 0;
        done = keldrim_js_fetch_state(id, &status, &size) != 0;
        if (done) {
          result.status = status;
          // The room must be there before the take call, which copies the whole body to this
          // address and then forgets the fetch, so it works once per id.
          result.body.resize(static_cast<std::size_t>(size));
          char* error = keldrim_js_fetch_take(id, result.body.data());
          result.error = error ? error : "";
          std::free(error);
          // Status 204 passes; 404 without an error text becomes "HTTP status 404".
          result.ok = result.error.empty() && status >= 200 && status < 300;
          if (!result.ok && result.error.empty())
            result.error = "HTTP status " + std::to_string(status);
        }
      }
#endif
    }
    if (!done) {
      ++i;
      continue;
    }
    if (request) request->Complete(std::move(result), frame);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace keldrim::web
