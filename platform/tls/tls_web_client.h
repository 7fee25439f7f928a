#pragma once
// The web client of the real app: HTTPS GET over GnuTLS on non-blocking sockets, moved on
// once per frame by Pump and never blocking. HTTPS only, certificates and host names
// always verified, every transfer bounded in time and size so that a hung or endless
// response completes as a failure. Connections are kept per host for the next request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/web.h"
#include "platform/tls/web_settings.h"

namespace keldrim {

class TlsWebClient final : public WebClient {
 public:
  using Settings = WebClientSettings;

  explicit TlsWebClient(Settings settings = {});
  // Requests still under way complete as failures ("client shut down").
  ~TlsWebClient() override;
  TlsWebClient(const TlsWebClient&) = delete;
  TlsWebClient& operator=(const TlsWebClient&) = delete;

  // Starts the request and sends it as far as it can go without waiting: on a kept
  // connection the request leaves inside this call.
  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  // Moves transfers on without waiting, drops transfers nobody waits for any more, and
  // completes finished requests stamped with `frame`. Each failure logs one warning.
  void Pump(std::uint64_t frame) override;

  // Transfers under way (not yet finished or dropped).
  std::size_t ActiveTransfers() const;
  const Settings& GetSettings() const { return settings_; }

 private:
  struct Impl;
  Settings settings_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace keldrim
