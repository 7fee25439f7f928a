#pragma once
// The web client of the real app: libcurl's multi interface, moved on once per frame by
// Pump and never blocking. HTTPS only, certificates always verified, every transfer
// bounded in time and size so that a hung or endless response completes as a failure.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/web.h"

namespace keldrim {

struct CurlWebSettings {
  // PEM file of the only authorities to trust; empty: the system's store.
  std::string caFile;
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  // A body larger than this fails the request (checked as it arrives, chunked or not).
  std::size_t maxBodyBytes = 8u * 1024 * 1024;
};

class CurlWebClient final : public WebClient {
 public:
  using Settings = CurlWebSettings;

  explicit CurlWebClient(Settings settings = {});
  // Requests still under way complete as failures ("client shut down").
  ~CurlWebClient() override;
  CurlWebClient(const CurlWebClient&) = delete;
  CurlWebClient& operator=(const CurlWebClient&) = delete;

  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  // Moves transfers on without waiting, drops transfers nobody waits for any more, and
  // completes finished requests stamped with `frame`. Each failure logs one warning.
  void Pump(std::uint64_t frame) override;

  // Transfers handed to libcurl and not yet finished or dropped.
  std::size_t ActiveTransfers() const;
  const Settings& GetSettings() const { return settings_; }

 private:
  struct Impl;
  Settings settings_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace keldrim
