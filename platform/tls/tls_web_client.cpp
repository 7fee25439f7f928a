#include "platform/tls/tls_web_client.h"

#include <gnutls/gnutls.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "platform/services/log.h"
#include "platform/tls/chain_check.h"
#include "platform/tls/http_response.h"
#include "platform/tls/https_url.h"
#include "platform/tls/tls_connection.h"

namespace keldrim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxRedirects = 5;
constexpr std::size_t kMaxIdleConnections = 4;
constexpr std::size_t kReceiveSlice = 64 * 1024;

bool IsHttps(const std::string& scheme) {
  std::string lower = scheme;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c | 0x20); });
  return lower == "https";
}

std::string RequestText(const HttpsUrl& url) {
  return "GET " + url.target + " HTTP/1.1\r\nHost: " + url.authority +
         "\r\nAccept: */*\r\nUser-Agent: keldrim-itc\r\n\r\n";
}

}  // namespace

struct TlsWebClient::Impl {
  struct Transfer {
    std::weak_ptr<WebRequest> request;
    std::string logHost;  // the host of the URL asked for, named in the warning
    HttpsUrl url;
    Clock::time_point started;
    std::unique_ptr<TlsConnection> connection;
    bool opened = false;
    bool reused = false;  // taken from the kept connections: may have been closed by now
    std::string text;     // the request
    std::size_t sent = 0;
    std::string received;
    std::optional<HttpResponseReader> reader;
    int redirects = 0;
    std::optional<WebResult> result;  // set when finished; completed at the next pump
  };

  const WebClientSettings& settings;
  gnutls_certificate_credentials_t credentials = nullptr;
  std::string authorities;  // the PEM file of the trusted authorities
  std::string trustError;   // why no authority is trusted, when none is
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::vector<std::unique_ptr<TlsConnection>> idle;
  std::uint64_t lastFrame = 0;

  explicit Impl(const WebClientSettings& s) : settings(s) {
    if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS) {
      credentials = nullptr;
      trustError = "TLS could not be set up";
      return;
    }
    // Each connection checks its server's chain itself, against only the authorities
    // that issued it (chain_check.h), rather than credentials that hold them all.
    gnutls_certificate_set_verify_function(credentials, &TlsConnection::VerifyPeer);
    authorities = settings.caFile.empty() ? SystemAuthoritiesFile() : settings.caFile;
    if (!settings.caFile.empty() && !HoldsCertificates(settings.caFile)) {
      trustError = "no authority read from " + settings.caFile;
      Log::Warning("web: " + trustError + "; every request will fail");
    }
  }
  ~Impl() {
    transfers.clear();
    idle.clear();
    if (credentials) gnutls_certificate_free_credentials(credentials);
  }

  void Finish(Transfer& t, WebResult result) {
    t.result = std::move(result);
    t.connection.reset();
  }
  void Fail(Transfer& t, std::string error) {
    const long status = t.reader ? t.reader->Status() : 0;
    std::string body = t.reader ? t.reader->TakeBody() : std::string();
    Finish(t, WebResult{false, status, std::move(body), std::move(error)});
  }

  // Aims the transfer at `url`: a kept connection to its host when there is one.
  void Aim(Transfer& t, const std::string& url) {
    t.url = ParseUrl(url);
    if (!t.url.valid) return Fail(t, "malformed URL");
    if (!IsHttps(t.url.scheme)) return Fail(t, "scheme not allowed (https only): " + t.url.scheme);
    if (!trustError.empty()) return Fail(t, "certificate not trusted (" + trustError + ")");
    t.text = RequestText(t.url);
    t.sent = 0;
    t.received.clear();
    t.reader.emplace(settings.maxBodyBytes);
    t.reused = false;
    t.opened = false;
    t.connection.reset();
    auto kept = std::find_if(idle.begin(), idle.end(), [&](const auto& c) {
      return c->Host() == t.url.host && c->Port() == t.url.port;
    });
    if (kept != idle.end()) {
      t.connection = std::move(*kept);
      idle.erase(kept);
      t.reused = true;
      t.opened = true;
    } else {
      t.connection =
          std::make_unique<TlsConnection>(t.url.host, t.url.port, credentials, authorities);
    }
  }

  // A kept connection the server closed before answering: the request goes again on a
  // new one, once.
  bool Retry(Transfer& t) {
    if (!t.reused || t.reader->Started()) return false;
    t.reused = false;
    t.opened = false;
    t.sent = 0;
    t.reader.emplace(settings.maxBodyBytes);
    t.connection =
        std::make_unique<TlsConnection>(t.url.host, t.url.port, credentials, authorities);
    return true;
  }

  // Moves one transfer as far as it goes without waiting.
  void Step(Transfer& t, Clock::time_point now) {
    while (!t.result) {
      const auto elapsed = now - t.started;
      if (elapsed >= settings.totalTimeout) {
        return Fail(t, "timed out (no answer within " +
                           std::to_string(settings.totalTimeout.count()) + " ms)");
      }
      if (!t.opened) {
        if (elapsed >= settings.connectTimeout) {
          return Fail(t, "timed out (no connection within " +
                             std::to_string(settings.connectTimeout.count()) + " ms)");
        }
        const TlsConnection::Progress p = t.connection->Open();
        if (p == TlsConnection::Progress::Waiting) return;
        if (p == TlsConnection::Progress::Failed) return Fail(t, t.connection->Error());
        t.opened = true;
      }
      if (t.sent < t.text.size()) {
        const TlsConnection::Progress p = t.connection->Send(t.text, t.sent);
        if (p == TlsConnection::Progress::Failed) {
          if (Retry(t)) continue;
          return Fail(t, t.connection->Error());
        }
        if (p == TlsConnection::Progress::Waiting) return;
      }
      // Read in bounded slices, each fed before the next: a body that never ends fails at
      // the reader's cap instead of filling memory.
      const TlsConnection::Progress p = t.connection->Receive(t.received, kReceiveSlice);
      const bool full = t.received.size() >= kReceiveSlice;
      const std::size_t used = t.reader->Feed(t.received);
      const bool leftover = used < t.received.size();
      t.received.clear();
      const bool underWay = t.reader->GetState() == HttpResponseReader::State::Head ||
                            t.reader->GetState() == HttpResponseReader::State::Body;
      if (p == TlsConnection::Progress::Failed && underWay) {
        if (Retry(t)) continue;
        return Fail(t, t.connection->Error());
      }
      if (p == TlsConnection::Progress::Ready && underWay) {  // the server closed
        t.reader->Closed();
        if (t.reader->GetState() == HttpResponseReader::State::Failed && Retry(t)) continue;
      }
      switch (t.reader->GetState()) {
        case HttpResponseReader::State::Head:
        case HttpResponseReader::State::Body:
          if (full && p == TlsConnection::Progress::Waiting) continue;
          return;
        case HttpResponseReader::State::Failed:
          return Fail(t, t.reader->Error());
        case HttpResponseReader::State::Done:
          break;
      }
      const bool keep = p == TlsConnection::Progress::Waiting && t.reader->KeepAlive() && !leftover;
      return Answered(t, keep);
    }
  }

  // A whole response has arrived: follow a redirect, or finish.
  void Answered(Transfer& t, bool keepConnection) {
    if (keepConnection) {
      if (idle.size() >= kMaxIdleConnections) idle.erase(idle.begin());
      idle.push_back(std::move(t.connection));
    }
    t.connection.reset();
    const long status = t.reader->Status();
    const bool redirect =
        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        !t.reader->Location().empty();
    if (redirect) {
      if (++t.redirects > kMaxRedirects) {
        return Fail(t,
                    "transfer failed (more than " + std::to_string(kMaxRedirects) + " redirects)");
      }
      return Aim(t, ResolveLocation(t.url, t.reader->Location()));
    }
    WebResult result;
    result.status = status;
    result.body = t.reader->TakeBody();
    if (status < 200 || status > 299) {
      result.error = "HTTP status " + std::to_string(status);
    } else {
      result.ok = true;
    }
    Finish(t, std::move(result));
  }
};

TlsWebClient::TlsWebClient(Settings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>(settings_)) {}

TlsWebClient::~TlsWebClient() {
  for (auto& t : impl_->transfers) {
    auto request = t->request.lock();
    if (!request) continue;
    if (t->result) {
      request->Complete(std::move(*t->result), impl_->lastFrame);
    } else {
      request->Complete(WebResult{false, 0, {}, "client shut down"}, impl_->lastFrame);
    }
  }
}

std::shared_ptr<WebRequest> TlsWebClient::Get(const std::string& url) {
  auto request = std::make_shared<WebRequest>(url);
  auto transfer = std::make_unique<Impl::Transfer>();
  transfer->request = request;
  transfer->started = Clock::now();
  const HttpsUrl parts = ParseUrl(url);
  transfer->logHost = parts.valid ? parts.host : url;
  impl_->Aim(*transfer, url);
  // Sent now rather than at the next pump: on a kept connection the request leaves at
  // once and the answer is often in by the next frame. What finishes is read at the pump.
  impl_->Step(*transfer, transfer->started);
  impl_->transfers.push_back(std::move(transfer));
  return request;
}

void TlsWebClient::Pump(std::uint64_t frame) {
  Impl& impl = *impl_;
  impl.lastFrame = frame;
  // Nobody waits for these any more: stop them before they move on.
  std::erase_if(impl.transfers,
                [](const std::unique_ptr<Impl::Transfer>& t) { return t->request.expired(); });
  std::erase_if(impl.idle, [](const std::unique_ptr<TlsConnection>& c) { return c->Stale(); });
  const Clock::time_point now = Clock::now();
  std::vector<std::unique_ptr<Impl::Transfer>> finished;
  std::erase_if(impl.transfers, [&](std::unique_ptr<Impl::Transfer>& t) {
    impl.Step(*t, now);
    if (!t->result) return false;
    finished.push_back(std::move(t));
    return true;
  });
  for (auto& t : finished) {
    auto request = t->request.lock();
    if (!request) continue;
    if (!t->result->ok)
      Log::Warning("web: request to " + t->logHost + " failed: " + t->result->error);
    request->Complete(std::move(*t->result), frame);
  }
}

std::size_t TlsWebClient::ActiveTransfers() const {
  return static_cast<std::size_t>(
      std::count_if(impl_->transfers.begin(), impl_->transfers.end(),
                    [](const std::unique_ptr<Impl::Transfer>& t) { return !t->result; }));
}

}  // namespace keldrim
