/*
 * Runs HTTPS GET requests on libcurl's multi interface without blocking the frame. Get checks the
 * URL, then either starts a transfer or queues a refusal; in both cases the request comes back
 * unfinished and is completed by Pump or by the destructor. The client holds requests weakly, so a
 * caller cancels simply by letting go. Each easy handle belongs to its transfer entry and must
 * leave the multi handle before it is freed.
 */
#include "platform/curl/curl_web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/services/log.h"

namespace keldrim {
namespace {

// A sixth redirect in a row fails the transfer.
constexpr long kMaxRedirects = 5;

// libcurl's global setup is per process, while several clients may be constructed.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  bool valid = false;
  std::string scheme;
  std::string host;
};

// Unknown schemes still parse, so Get can refuse them by name instead of calling them malformed.
// Text without any scheme, such as "host/page", doesn't parse and comes back invalid.
UrlParts ParseUrl(const std::string& url) {
  UrlParts parts;
  CURLU* u = curl_url();
  if (!u) return parts;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts.valid = true;
      parts.scheme = scheme;
      parts.host = host;
    }
    // Freed outside the test because the scheme may have been allocated when the host lookup
    // failed; curl_free accepts null.
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return parts;
}

// A short name for what failed, followed by libcurl's own detail.
std::string DescribeCurlError(CURLcode code, const char* detail) {
  std::string what;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      what = "timed out";
      break;
    case CURLE_COULDNT_CONNECT:
      what = "connection failed";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      what = "host not found";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      what = "certificate not trusted";
      break;
    case CURLE_SSL_CONNECT_ERROR:
      what = "TLS handshake failed";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      what = "scheme not allowed (https only)";
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      what = "connection closed early";
      break;
    default:
      what = "transfer failed";
      break;
  }
  what += " (";
  // libcurl doesn't fill the error buffer for every failure, so the code's generic text stands in
  // when it is empty.
  what += (detail && *detail) ? detail : curl_easy_strerror(code);
  what += ')';
  return what;
}

}  // namespace

struct CurlWebClient::Impl {
  // Kept behind a unique_ptr because libcurl stores raw pointers to it and to its error buffer.
  // Growing the vector then moves only the owners, never the transfer itself.
  struct Transfer {
    std::weak_ptr<WebRequest> request;
    CURL* easy = nullptr;
    std::string host;
    std::string body;
    std::size_t cap = 0;
    bool capExceeded = false;
    char error[CURL_ERROR_SIZE] = {};
  };
  // A request that never reached libcurl; it fails at the next pump.
  struct Refused {
    std::weak_ptr<WebRequest> request;
    std::string host;
    std::string error;
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::vector<Refused> refused;
  // Stamps the requests that the destructor completes, as no frame number is passed there.
  std::uint64_t lastFrame = 0;

  // Called by libcurl for each piece of body. The body never grows past the cap, so the
  // subtraction cannot wrap. With a cap of 100 and 90 bytes held, a piece of 20 adds 10, sets
  // capExceeded and aborts; a body of exactly 100 passes.
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // CURLOPT_MAXFILESIZE only sees a declared length; a chunked body is capped here.
    if (bytes > t->cap - t->body.size()) {
      t->body.append(data, t->cap - t->body.size());
      t->capExceeded = true;
      return 0;  // anything but `bytes` aborts the transfer
    }
    t->body.append(data, bytes);
    return bytes;
  }

  // libcurl requires this order: detach from the multi handle, then free. The entry stays in the
  // list, and the caller erases it.
  void Remove(Transfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
};

CurlWebClient::CurlWebClient(Settings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
  InitCurlOnce();
  impl_->multi = curl_multi_init();
  if (!impl_->multi) Log::Warning("web: libcurl failed to initialise; every request will fail");
}

// Each transfer is detached before its request completes, and the multi handle goes last, once no
// easy handle is attached. Whatever part of the body had arrived is passed on.
CurlWebClient::~CurlWebClient() {
  for (auto& t : impl_->transfers) {
    impl_->Remove(*t);
    if (auto request = t->request.lock()) {
      request->Complete(WebResult{false, 0, std::move(t->body), "client shut down"},
                        impl_->lastFrame);
    }
  }
  for (auto& r : impl_->refused) {
    if (auto request = r.request.lock()) {
      request->Complete(WebResult{false, 0, {}, r.error}, impl_->lastFrame);
    }
  }
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

// Never returns null and never a failed request: refusals go through the queue, so callers see one
// path for every outcome.
std::shared_ptr<WebRequest> CurlWebClient::Get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  UrlParts parts = ParseUrl(url);
  // When parsing failed there is no host to name, so the whole URL text takes its place in the
  // log.
  auto refuse = [&](std::string error) {
    impl_->refused.push_back({request, parts.valid ? parts.host : url, std::move(error)});
    return request;
  };
  if (!parts.valid) return refuse("malformed URL");
  std::string scheme = parts.scheme;
  // Setting bit 0x20 lowercases ASCII letters ('H' 0x48 becomes 'h' 0x68) and leaves the digits,
  // '+', '-' and '.' a scheme may hold unchanged.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(c | 0x20); });
  if (scheme != "https") return refuse("scheme not allowed (https only): " + parts.scheme);
  if (!impl_->multi) return refuse("libcurl not initialised");

  auto transfer = std::make_unique<Impl::Transfer>();
  transfer->request = request;
  transfer->host = parts.host;
  transfer->cap = settings_.maxBodyBytes;
  CURL* easy = curl_easy_init();
  if (!easy) return refuse("libcurl could not create a transfer");
  transfer->easy = easy;
  bool ok = true;
  // After the first rejected option the rest are skipped, so the single check of ok below covers
  // them all. A transfer must not start with, say, its protocol limit missing.
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.caFile.empty()) {
    // CAINFO alone adds to the default CA path; clearing CAPATH trusts this file only.
    set(CURLOPT_CAINFO, settings_.caFile.c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connectTimeout.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.totalTimeout.count()));
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_WRITEFUNCTION, &Impl::Write);
  set(CURLOPT_WRITEDATA, static_cast<void*>(transfer.get()));
  set(CURLOPT_ERRORBUFFER, static_cast<char*>(transfer->error));
  set(CURLOPT_PRIVATE, static_cast<void*>(transfer.get()));
  // Transfer has no destructor that frees its easy handle, so each early exit from here on has to
  // do it.
  if (!ok) {
    curl_easy_cleanup(easy);
    return refuse("libcurl rejected the transfer options");
  }
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    curl_easy_cleanup(easy);
    return refuse("libcurl could not start the transfer");
  }
  impl_->transfers.push_back(std::move(transfer));
  // Sent now rather than at the next pump: on a kept connection the request leaves at
  // once and the answer is often in by the next frame. What finishes is read at the pump.
  int running = 0;
  // Even a transfer that finishes in this call stays in libcurl's message queue, so the request is
  // still incomplete on return.
  curl_multi_perform(impl_->multi, &running);
  return request;
}

void CurlWebClient::Pump(std::uint64_t frame) {
  Impl& impl = *impl_;
  impl.lastFrame = frame;

  // The queue is emptied before the loop, so each refusal is reported once and additions made
  // meanwhile wait for the next pump.
  for (auto& r : std::exchange(impl.refused, {})) {
    if (auto request = r.request.lock()) {
      Log::Warning("web: request to " + r.host + " failed: " + r.error);
      request->Complete(WebResult{false, 0, {}, r.error}, frame);
    }
  }

  // Nobody waits for these any more: stop them before they move on.
  std::erase_if(impl.transfers, [&](const std::unique_ptr<Impl::Transfer>& t) {
    // The caller held the only lasting reference, so an expired one means the result has no
    // reader.
    if (!t->request.expired()) return false;
    impl.Remove(*t);
    return true;
  });
  // Also the way out when the multi handle is null, since Get then never adds a transfer.
  if (impl.transfers.empty()) return;

  int running = 0;
  curl_multi_perform(impl.multi, &running);

  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Copied out now because the message is no longer valid once its handle is removed from the
    // multi handle.
    CURL* easy = msg->easy_handle;
    CURLcode code = msg->data.result;
    auto it = std::find_if(impl.transfers.begin(), impl.transfers.end(),
                           [easy](const auto& t) { return t->easy == easy; });
    if (it == impl.transfers.end()) continue;
    // Taken off the list before completion, so the entry is already gone when the request learns
    // its result.
    std::unique_ptr<Impl::Transfer> t = std::move(*it);
    impl.transfers.erase(it);

    long status = 0;
    // Has to precede Remove, which frees the handle. The status stays 0 if no response came.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    impl.Remove(*t);

    WebResult result;
    result.status = status;
    // Tested first because stopping in Write reaches us as a general write error. The second case
    // is a declared length over the limit.
    if (t->capExceeded || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = "body larger than " + std::to_string(t->cap) + " bytes";
    } else if (code != CURLE_OK) {
      result.error = DescribeCurlError(code, t->error);
    } else if (status < 200 || status > 299) {
      result.error = "HTTP status " + std::to_string(status);
    } else {
      result.ok = true;
    }
    // The body is kept on failure too: a 404 gives ok false, status 404 and the page the server
    // sent.
    result.body = std::move(t->body);
    auto request = t->request.lock();
    // Dropped since the sweep above: no completion and no warning.
    if (!request) continue;
    if (!result.ok) Log::Warning("web: request to " + t->host + " failed: " + result.error);
    request->Complete(std::move(result), frame);
  }
}

// Refused requests are not counted, as they never become transfers.
std::size_t CurlWebClient::ActiveTransfers() const { return impl_->transfers.size(); }

}  // namespace keldrim
